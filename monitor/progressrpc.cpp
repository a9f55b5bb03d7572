#include "monitor/progressrpc.h"

#include <excpt.h>
#include <rpc.h>

#include <mutex>

#include "foundation/tracelog.h"
#include "progresssvc.h"   // the client stubs widl makes from progresssvc.idl

extern "C" void* __RPC_USER midl_user_allocate(size_t cb) { return HeapAlloc(GetProcessHeap(), 0, cb ? cb : 1); }
extern "C" void __RPC_USER midl_user_free(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

namespace {

// The stubs' implicit binding is one process-wide variable that only the
// load uses (every later call binds through its context handle): two
// followers loading at once must not swap bindings under each other.
std::mutex g_loadLock;

}  // namespace

#if defined(__x86_64__)
namespace {
thread_local DWORD t_dwRpcCode = 0;
}

// Filter of the scope __try1 opens below: every exception that reaches it
// ends the call; its code is the call's failure.
extern "C" LONG ProgressRpcFilter(EXCEPTION_POINTERS* pInfo, void*) {
    t_dwRpcCode = (pInfo && pInfo->ExceptionRecord) ? pInfo->ExceptionRecord->ExceptionCode : DWORD(-1);
    if (t_dwRpcCode == 0) t_dwRpcCode = DWORD(-1);
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace {
// One scope per function: __try1 places fixed local labels.
__attribute__((noinline)) DWORD GuardedFrame(void (*pfn)(void*), void* pContext) {
    t_dwRpcCode = 0;
    volatile DWORD dwCode = DWORD(-1);
    __try1(ProgressRpcFilter)
    pfn(pContext);
    dwCode = 0;
    __except1
    return dwCode == 0 ? 0 : t_dwRpcCode;
}
}  // namespace

DWORD ProgressRpcGuarded(void (*pfn)(void*), void* pContext) noexcept { return GuardedFrame(pfn, pContext); }

#elif defined(__i386__)
namespace {

// An i386 frame handler record (the two words the system reads, then ours):
// linked into fs:0 for the length of the call.
struct CRpcFrame {
    CRpcFrame* pPrev;
    void* pHandler;
    void* jmp[5];       // __builtin_setjmp buffer
    DWORD dwCode;
};

void* ReadChain() noexcept {
    void* p;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(p));
    return p;
}
void WriteChain(void* p) noexcept { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(p) : "memory"); }

}  // namespace

// Reached only for exceptions no inner frame handled: the inner frames
// (the run time's own clean-up) are unwound before the jump back.
extern "C" EXCEPTION_DISPOSITION __cdecl ProgressRpcFrameHandler(EXCEPTION_RECORD* pRecord, void* pFrame, CONTEXT*,
                                                                  void*) {
    if (pRecord->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    CRpcFrame* pRpcFrame = static_cast<CRpcFrame*>(pFrame);
    pRpcFrame->dwCode = pRecord->ExceptionCode ? pRecord->ExceptionCode : DWORD(-1);
    RtlUnwind(pFrame, nullptr, pRecord, nullptr);
    __builtin_longjmp(pRpcFrame->jmp, 1);
}

namespace {
__attribute__((noinline)) DWORD GuardedFrame(void (*pfn)(void*), void* pContext) {
    volatile CRpcFrame frame;
    frame.pPrev = static_cast<CRpcFrame*>(ReadChain());
    frame.pHandler = reinterpret_cast<void*>(&ProgressRpcFrameHandler);
    frame.dwCode = 0;
    if (__builtin_setjmp(const_cast<void**>(frame.jmp))) {
        WriteChain(frame.pPrev);
        return frame.dwCode;
    }
    WriteChain(const_cast<CRpcFrame*>(&frame));
    pfn(pContext);
    WriteChain(frame.pPrev);
    return 0;
}
}  // namespace

DWORD ProgressRpcGuarded(void (*pfn)(void*), void* pContext) noexcept { return GuardedFrame(pfn, pContext); }
#else
#error "the service road needs an exception guard for this processor"
#endif

namespace {

// Runs one client call; a failed call is traced and answers 0.
template <class TFn>
long Call(LPCWSTR pszName, TFn&& fn) noexcept {
    long nResult = 0;
    auto body = [&] { nResult = fn(); };
    using TBody = decltype(body);
    const DWORD dwCode = ProgressRpcGuarded([](void* p) { (*static_cast<TBody*>(p))(); }, &body);
    if (dwCode == 0) return nResult;
    CTraceLog log;
    log.Print(L"Exception Error : %s (%lu)\n", pszName, dwCode);
    SetLastError(dwCode);
    return 0;
}

}  // namespace

DWORD ProgressRpcBind(const CProgressBinding& binding, void** phBinding) noexcept {
    *phBinding = nullptr;
    RPC_WSTR pszString = nullptr;
    auto Str = [](const std::wstring& s) {
        return s.empty() ? nullptr : reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(s.c_str()));
    };
    RPC_STATUS rc = RpcStringBindingComposeW(nullptr, Str(binding.sProtocol), Str(binding.sServer),
                                             Str(binding.sEndpoint), nullptr, &pszString);
    if (rc == RPC_S_OK) {
        RPC_BINDING_HANDLE h = nullptr;
        rc = RpcBindingFromStringBindingW(pszString, &h);
        RpcStringFreeW(&pszString);
        if (rc == RPC_S_OK) *phBinding = h;
    }
    SetLastError(DWORD(rc));
    return DWORD(rc);
}

void ProgressRpcUnbind(void** phBinding) noexcept {
    if (!*phBinding) return;
    RPC_BINDING_HANDLE h = *phBinding;
    RpcBindingFree(&h);
    *phBinding = nullptr;
}

long ProgressRpcLoad(void* hBinding, void** phContext, LPCWSTR pszPrinter, LPCWSTR pszInterface) noexcept {
    std::lock_guard<std::mutex> hold(g_loadLock);
    hLumProgressBinding = hBinding;
    const long n = Call(L"ProgIfLoad", [&] { return ProgIfLoad(phContext, pszPrinter, pszInterface); });
    hLumProgressBinding = nullptr;
    return n;
}

long ProgressRpcFree(void** phContext) noexcept {
    const long n = Call(L"ProgIfFree", [&] { return ProgIfFree(phContext); });
    // A service that went away leaves the context behind: drop it here.
    if (*phContext) RpcSsDestroyClientContext(phContext);
    return n;
}

long ProgressRpcOpen(void* hContext, LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) noexcept {
    ULONG ulJob = pdwJobId ? *pdwJobId : 0;
    const long n = Call(L"ProgIfOpen", [&] { return ProgIfOpen(hContext, pszPrinter, pszPort, dwLevel, 4, &ulJob); });
    if (pdwJobId) *pdwJobId = ulJob;
    return n;
}

long ProgressRpcClose(void* hContext) noexcept {
    return Call(L"ProgIfClose", [&] { return ProgIfClose(hContext); });
}
long ProgressRpcTest(void* hContext) noexcept {
    return Call(L"ProgIfTest", [&] { return ProgIfTest(hContext); });
}
long ProgressRpcGetCurrentJob(void* hContext) noexcept {
    return Call(L"ProgIfGetCurrentJob", [&] { return ProgIfGetCurrentJob(hContext); });
}
long ProgressRpcTestJob(void* hContext, DWORD dwJob) noexcept {
    return Call(L"ProgIfTestJob", [&] { return ProgIfTestJob(hContext, dwJob); });
}
long ProgressRpcSetJobInfo(void* hContext, DWORD dwJob, DWORD dwInfo, DWORD cbData, const BYTE* pbData) noexcept {
    return Call(L"ProgIfSetJobInfo", [&] { return ProgIfSetJobInfo(hContext, dwJob, dwInfo, cbData, pbData); });
}
long ProgressRpcGetJobInfo(void* hContext, DWORD dwJob, DWORD dwInfo, DWORD cbBuffer, BYTE* pbBuffer,
                           DWORD* pcbData) noexcept {
    ULONG ulData = pcbData ? *pcbData : 0;
    const long n =
        Call(L"ProgIfGetJobInfo", [&] { return ProgIfGetJobInfo(hContext, dwJob, dwInfo, cbBuffer, pbBuffer, &ulData); });
    if (pcbData) *pcbData = ulData;
    return n;
}
long ProgressRpcStartProgress(void* hContext, DWORD dwJob) noexcept {
    return Call(L"ProgIfStartProgress", [&] { return ProgIfStartProgress(hContext, dwJob); });
}
long ProgressRpcEndProgress(void* hContext, DWORD dwJob) noexcept {
    return Call(L"ProgIfEndProgress", [&] { return ProgIfEndProgress(hContext, dwJob); });
}
