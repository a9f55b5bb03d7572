// Fault guards around calls into the communication library (see sehguard.h).
#include "monitor/sehguard.h"

#include <windows.h>
#include <excpt.h>

namespace {

// One guard frame per active vectored guard of a thread, innermost first.
struct CGuardFrame {
    void* jmp[5];          // __builtin_setjmp buffer
    CGuardFrame* pPrev;
    void* pExceptionList;  // the thread's frame-handler chain when the call began
};
thread_local CGuardFrame* t_pGuard = nullptr;

// The head of the thread's frame-handler chain (fs:0). Only i386 has one;
// x86-64 finds its handlers from unwind tables.
void* ReadHandlerChain() noexcept {
#if defined(__i386__)
    void* p;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(p));
    return p;
#else
    return nullptr;
#endif
}

void WriteHandlerChain([[maybe_unused]] void* p) noexcept {
#if defined(__i386__)
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(p) : "memory");
#endif
}

// Only failures end a guarded call: informational exceptions (debug output,
// thread names) and the C++ run time's own throws pass on untouched, and so
// does the Microsoft C++ exception, which a library may throw and catch
// inside itself.
bool IsFault(DWORD dwCode) noexcept {
    constexpr DWORD MSVC_CPP_EXCEPTION = 0xE06D7363;
    return (dwCode >> 30) == 3 && dwCode != MSVC_CPP_EXCEPTION;
}

LONG CALLBACK GuardVectoredHandler(EXCEPTION_POINTERS* pInfo) {
    CGuardFrame* pFrame = t_pGuard;
    if (!pFrame || !pInfo || !pInfo->ExceptionRecord || !IsFault(pInfo->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    t_pGuard = pFrame->pPrev;
    __builtin_longjmp(pFrame->jmp, 1);
}

void InstallVectoredHandler() noexcept {
    // Added on first use and removed when this module unloads, so the
    // handler never outlives its code.
    struct CHolder {
        void* h = AddVectoredExceptionHandler(1, GuardVectoredHandler);
        ~CHolder() {
            if (h) RemoveVectoredExceptionHandler(h);
        }
    };
    static CHolder s_holder;
}

}  // namespace

__attribute__((noinline)) bool LumGuardedCallVectored(void (*pfn)(void*), void* pContext) noexcept {
    InstallVectoredHandler();
    volatile CGuardFrame frame;
    frame.pPrev = t_pGuard;
    frame.pExceptionList = ReadHandlerChain();
    if (__builtin_setjmp(const_cast<void**>(frame.jmp))) {
        // Back from the handler: the call faulted. On i386 the library's own
        // handler records (fs:0 chain) lay in the stack just abandoned; the
        // chain must not point into it when the next exception is dispatched.
        WriteHandlerChain(frame.pExceptionList);
        return false;
    }
    t_pGuard = const_cast<CGuardFrame*>(&frame);
    pfn(pContext);
    t_pGuard = frame.pPrev;
    return true;
}

#if defined(__x86_64__)
// Filter of the scope that __try1 opens: every exception that reaches this
// frame (the library did not handle it) ends the call.
extern "C" LONG LumGuardFilter(EXCEPTION_POINTERS*, void*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace {
// One scope per function: __try1 places fixed local labels. The result lives
// in memory (volatile) because the jump to the end of the scope bypasses the
// compiler's view of the registers.
__attribute__((noinline)) bool GuardedFrameCall(void (*pfn)(void*), void* pContext) {
    volatile bool fDone = false;
    __try1(LumGuardFilter)
    pfn(pContext);
    fDone = true;
    __except1
    return fDone;
}
}  // namespace

bool LumGuardedCall(void (*pfn)(void*), void* pContext) noexcept {
    return GuardedFrameCall(pfn, pContext);
}
#else
bool LumGuardedCall(void (*pfn)(void*), void* pContext) noexcept {
    return LumGuardedCallVectored(pfn, pContext);
}
#endif
