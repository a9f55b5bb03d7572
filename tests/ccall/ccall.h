/* Test-only C caller (ships in no DLL): calls an exported function the way a
 * C program built by another compiler does, with a given number of
 * pointer-sized arguments, and reports what the callee did to the stack. */
#pragma once
#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { LUM_CCALL_MAX_ARGS = 8 };

/* Calls pfn(args[0], ..., args[nArgs - 1]) and returns its int result.
 * *pcbPopped receives the bytes of arguments the callee removed from the
 * stack: 0 for the caller-cleans convention, 4 per argument for stdcall. On
 * x86-64 there is one convention and it is always 0. nArgs is at most
 * LUM_CCALL_MAX_ARGS. */
int LumCCall(FARPROC pfn, const uintptr_t* args, int nArgs, int* pcbPopped);

#ifdef __cplusplus
}
#endif
