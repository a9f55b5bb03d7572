// Stand-in print-progress service: serves the job-progress interface over
// local RPC (registered with the endpoint mapper) and over the named pipe
// "\pipe\<service>", answered by the same simulated interface as the
// stand-in library (see progsim.h).
//
//   lumprogsvc.exe /service <name> [/userkey <HKCU sub-key>] [/ready <event>] [/stop <event>]
//
// /userkey: the registry key that stands for the current user's (a test's
//           sandbox), so that the service sees the jobs the test scripts.
// /ready:   an event set once the service listens; /stop: an event that ends it.
#include <windows.h>
#include <rpc.h>

#include <cwchar>
#include <new>
#include <string>

#include "progresssvc.h"   // the server stubs widl makes from monitor/progresssvc.idl
#include "standins/progress/progsim.h"

extern "C" void* __RPC_USER midl_user_allocate(size_t cb) { return HeapAlloc(GetProcessHeap(), 0, cb ? cb : 1); }
extern "C" void __RPC_USER midl_user_free(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

namespace {

struct CServiceContext {
    std::wstring sPrinter;
    UINT_PTR hOpen = 0;
};

CServiceContext* Ctx(PROGIF_CONTEXT h) { return static_cast<CServiceContext*>(h); }

std::wstring Arg(int argc, wchar_t** argv, const wchar_t* pszName) {
    for (int i = 1; i + 1 < argc; ++i)
        if (_wcsicmp(argv[i], pszName) == 0) return argv[i + 1];
    return {};
}

}  // namespace

extern "C" {

LONG ProgIfReserved0(void) { return 0; }
LONG ProgIfReserved3(void) { return 0; }
LONG ProgIfReserved4(void) { return 0; }
LONG ProgIfReserved5(void) { return 0; }
LONG ProgIfReserved9(void) { return 0; }
LONG ProgIfReserved10(void) { return 0; }
LONG ProgIfReserved14(void) { return 0; }

LONG ProgIfLoad(PROGIF_CONTEXT* phContext, const wchar_t* pszPrinter, const wchar_t*) {
    auto* p = new (std::nothrow) CServiceContext;
    if (!p) return 0;
    p->sPrinter = pszPrinter ? pszPrinter : L"";
    *phContext = p;
    return 1;
}

LONG ProgIfFree(PROGIF_CONTEXT* phContext) {
    CServiceContext* p = Ctx(*phContext);
    if (!p) return 0;
    if (p->hOpen) ProgSimClose(p->hOpen);
    delete p;
    *phContext = nullptr;
    return 1;
}

LONG ProgIfOpen(PROGIF_CONTEXT hContext, const wchar_t* pszPrinter, const wchar_t* pszPort, ULONG dwLevel, ULONG,
                ULONG* pdwJobId) {
    CServiceContext* p = Ctx(hContext);
    if (!p || !pdwJobId) return 0;
    if (p->hOpen) ProgSimClose(p->hOpen);
    DWORD dwJob = *pdwJobId;
    p->hOpen = ProgSimOpen(pszPrinter, pszPort, dwLevel, &dwJob);
    *pdwJobId = dwJob;
    return LONG(p->hOpen);
}

LONG ProgIfClose(PROGIF_CONTEXT hContext) {
    CServiceContext* p = Ctx(hContext);
    if (!p || !p->hOpen) return 0;
    const BOOL f = ProgSimClose(p->hOpen);
    p->hOpen = 0;
    return f;
}

LONG ProgIfTest(PROGIF_CONTEXT hContext) { return Ctx(hContext) ? ProgSimTest(Ctx(hContext)->hOpen) : 0; }
LONG ProgIfGetCurrentJob(PROGIF_CONTEXT hContext) {
    return Ctx(hContext) ? LONG(ProgSimGetCurrentJob(Ctx(hContext)->hOpen)) : 0;
}
LONG ProgIfTestJob(PROGIF_CONTEXT hContext, ULONG dwJob) {
    return Ctx(hContext) ? ProgSimTestJob(Ctx(hContext)->hOpen, dwJob) : 0;
}
LONG ProgIfSetJobInfo(PROGIF_CONTEXT hContext, ULONG dwJob, ULONG dwInfo, ULONG cbData, const unsigned char* pbData) {
    return Ctx(hContext) ? ProgSimSetJobInfo(Ctx(hContext)->hOpen, dwJob, dwInfo, pbData, cbData) : 0;
}
LONG ProgIfGetJobInfo(PROGIF_CONTEXT hContext, ULONG dwJob, ULONG dwInfo, ULONG cbBuffer, unsigned char* pbBuffer,
                      ULONG* pcbData) {
    if (!Ctx(hContext)) return 0;
    DWORD cb = 0;
    const BOOL f = ProgSimGetJobInfo(Ctx(hContext)->hOpen, dwJob, dwInfo, pbBuffer, cbBuffer, &cb);
    if (pcbData) *pcbData = cb;
    return f;
}
LONG ProgIfStartProgress(PROGIF_CONTEXT hContext, ULONG dwJob) {
    if (Ctx(hContext)) ProgSimStartProgress(Ctx(hContext)->hOpen, dwJob);
    return 1;
}
LONG ProgIfEndProgress(PROGIF_CONTEXT hContext, ULONG dwJob) {
    if (Ctx(hContext)) ProgSimEndProgress(Ctx(hContext)->hOpen, dwJob);
    return 1;
}

// A client that went away without freeing its context.
void __RPC_USER PROGIF_CONTEXT_rundown(PROGIF_CONTEXT hContext) {
    PROGIF_CONTEXT h = hContext;
    ProgIfFree(&h);
}

}  // extern "C"

int wmain(int argc, wchar_t** argv) {
    const std::wstring sService = Arg(argc, argv, L"/service");
    const std::wstring sUserKey = Arg(argc, argv, L"/userkey");
    const std::wstring sReady = Arg(argc, argv, L"/ready");
    const std::wstring sStop = Arg(argc, argv, L"/stop");
    if (sService.empty() || wcspbrk(sService.c_str(), L"\\/")) return 2;
    HKEY hUser = nullptr;
    if (!sUserKey.empty()) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, sUserKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hUser,
                            nullptr) != ERROR_SUCCESS ||
            RegOverridePredefKey(HKEY_CURRENT_USER, hUser) != ERROR_SUCCESS)
            return 3;
    }
    const std::wstring sPipe = L"\\pipe\\" + sService;
    RPC_STATUS rc = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncacn_np")),
                                           RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                           reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(sPipe.c_str())), nullptr);
    if (rc != RPC_S_OK) return 4;
    rc = RpcServerUseProtseqW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                              RPC_C_PROTSEQ_MAX_REQS_DEFAULT, nullptr);
    if (rc != RPC_S_OK) return 5;
    rc = RpcServerRegisterIf(LumProgressIf_v1_0_s_ifspec, nullptr, nullptr);
    if (rc != RPC_S_OK) return 6;
    // Local clients bind without an endpoint: the endpoint mapper tells them ours.
    RPC_BINDING_VECTOR* pBindings = nullptr;
    rc = RpcServerInqBindings(&pBindings);
    if (rc != RPC_S_OK) return 7;
    // Without the endpoint mapper only the named pipe serves: said, not fatal.
    const bool fRegistered = RpcEpRegisterW(LumProgressIf_v1_0_s_ifspec, pBindings, nullptr, nullptr) == RPC_S_OK;
    if (!fRegistered) fwprintf(stderr, L"lumprogsvc: the endpoint mapper refused the registration\n");
    rc = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
    if (rc != RPC_S_OK) return 9;
    if (!sReady.empty()) {
        if (HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, sReady.c_str())) {
            SetEvent(h);
            CloseHandle(h);
        }
    }
    HANDLE hStop = sStop.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, sStop.c_str());
    if (hStop) {
        WaitForSingleObject(hStop, INFINITE);
        CloseHandle(hStop);
        RpcMgmtStopServerListening(nullptr);
    }
    RpcMgmtWaitServerListen();
    if (fRegistered) RpcEpUnregister(LumProgressIf_v1_0_s_ifspec, pBindings, nullptr);
    RpcBindingVectorFree(&pBindings);
    RpcServerUnregisterIf(nullptr, nullptr, FALSE);
    if (hUser) {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(hUser);
    }
    return 0;
}
