/* Test-only C caller (see ccall.h). */
#include "tests/ccall/ccall.h"

#if defined(__i386__)
/* The arguments are pushed right to left and the stack pointer is compared
 * before and after the call, so that nothing a compiler adds around a call
 * can hide what the callee removed. */
int LumCCallWords(FARPROC pfn, const uintptr_t* args, int nArgs, int* pcbPopped);
__asm__(
    ".text\n"
    ".globl _LumCCallWords\n"
    "_LumCCallWords:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl %ebx\n"
    "    movl 12(%ebp), %esi\n"
    "    movl 16(%ebp), %ecx\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  movl %esp, %edi\n"
    "    call *8(%ebp)\n"
    "    movl %esp, %ecx\n"
    "    subl %edi, %ecx\n"
    "    movl 20(%ebp), %edx\n"
    "    movl %ecx, (%edx)\n"
    "    leal -12(%ebp), %esp\n"
    "    popl %ebx\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n");

int LumCCall(FARPROC pfn, const uintptr_t* args, int nArgs, int* pcbPopped) {
    if (nArgs < 0 || nArgs > LUM_CCALL_MAX_ARGS) return -1;
    return LumCCallWords(pfn, args, nArgs, pcbPopped);
}
#else
typedef uintptr_t W;
int LumCCall(FARPROC pfn, const uintptr_t* a, int nArgs, int* pcbPopped) {
    *pcbPopped = 0;
    switch (nArgs) {
    case 0: return ((int (*)(void))(void*)pfn)();
    case 1: return ((int (*)(W))(void*)pfn)(a[0]);
    case 2: return ((int (*)(W, W))(void*)pfn)(a[0], a[1]);
    case 3: return ((int (*)(W, W, W))(void*)pfn)(a[0], a[1], a[2]);
    case 4: return ((int (*)(W, W, W, W))(void*)pfn)(a[0], a[1], a[2], a[3]);
    case 5: return ((int (*)(W, W, W, W, W))(void*)pfn)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return ((int (*)(W, W, W, W, W, W))(void*)pfn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return ((int (*)(W, W, W, W, W, W, W))(void*)pfn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return ((int (*)(W, W, W, W, W, W, W, W))(void*)pfn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    default: return -1;
    }
}
#endif
