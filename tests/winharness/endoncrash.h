// A crash in a test program or demo ends it with code 3 and the exception's
// code on stderr. Without a filter Wine starts its debugger, which waits for
// an answer nobody gives and hangs the run.
#pragma once
#include <windows.h>

#include <cstdio>

namespace winharness {

inline LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* pInfo) {
    const DWORD dwCode = pInfo && pInfo->ExceptionRecord ? pInfo->ExceptionRecord->ExceptionCode : 0;
    std::fprintf(stderr, "unhandled exception 0x%08lx\n", static_cast<unsigned long>(dwCode));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// For a program's first static, or the start of main: true.
inline bool EndProcessOnCrash() noexcept {
    SetUnhandledExceptionFilter(EndOnCrash);
    return true;
}

}  // namespace winharness
