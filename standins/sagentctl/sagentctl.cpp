// Stand-in for a driver's agent-control library (the printer-sharing status
// agent): records each call and answers as scripted. Under the current
// user's "Software\NORVA\LUM3Standin\SAgent":
//   scripted (DWORD, 0 when missing): "InstallResult", "StartResult",
//     "UninstallResult", "CheckResult" (the results), "State" (what
//     CheckSAgent reports), "DelayMs" (each call waits that long first);
//     "Fault" (text): the entry that, once its call is recorded, ends with
//     an access violation, the way a crashing driver component would
//   recorded: sub-key "<n>" per call (n = 1, 2, ...) with "Entry" (the
//     entry's name), "Name" (its text argument, from the ANSI code page),
//     "Arg" (StartSAgent's integer), "Thread" (the calling thread's id),
//     "Module" (this library's own path); then "Calls" = n, last.
// Built twice: sagentctl_standin.dll with the four entries, and
// sagentctl_standin_lack.dll without "UninstallSAgent".
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kKey[] = L"Software\\NORVA\\LUM3Standin\\SAgent";

HMODULE g_hSelf = nullptr;

DWORD Scripted(LPCWSTR pszName) {
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS) return 0;
    return dw;
}

void SetText(HKEY h, LPCWSTR pszName, const std::wstring& s) {
    RegSetValueExW(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                   DWORD((s.size() + 1) * sizeof(wchar_t)));
}

void SetDword(HKEY h, LPCWSTR pszName, DWORD dw) {
    RegSetValueExW(h, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
}

void Record(LPCWSTR pszEntry, const char* pszName, DWORD dwArg) {
    if (const DWORD dwDelay = Scripted(L"DelayMs")) Sleep(dwDelay);
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"LUM3Standin_SAgent");
    if (hMutex) WaitForSingleObject(hMutex, 10000);
    HKEY hRoot = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hRoot, nullptr) ==
        ERROR_SUCCESS) {
        DWORD dwCalls = 0, cb = sizeof dwCalls;
        RegQueryValueExW(hRoot, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwCalls), &cb);
        ++dwCalls;
        HKEY hCall = nullptr;
        if (RegCreateKeyExW(hRoot, std::to_wstring(dwCalls).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hCall,
                            nullptr) == ERROR_SUCCESS) {
            SetText(hCall, L"Entry", pszEntry);
            std::wstring sName;
            if (pszName) {
                const int n = MultiByteToWideChar(CP_ACP, 0, pszName, -1, nullptr, 0);
                if (n > 0) {
                    sName.resize(size_t(n));
                    MultiByteToWideChar(CP_ACP, 0, pszName, -1, sName.data(), n);
                    sName.resize(size_t(n - 1));
                }
            }
            SetText(hCall, L"Name", sName);
            SetDword(hCall, L"Arg", dwArg);
            SetDword(hCall, L"Thread", GetCurrentThreadId());
            wchar_t szSelf[MAX_PATH] = {};
            GetModuleFileNameW(g_hSelf, szSelf, MAX_PATH);
            SetText(hCall, L"Module", szSelf);
            RegCloseKey(hCall);
            SetDword(hRoot, L"Calls", dwCalls);
        }
        RegCloseKey(hRoot);
    }
    if (hMutex) {
        ReleaseMutex(hMutex);
        CloseHandle(hMutex);
    }
}

void MaybeFault(LPCWSTR pszEntry) {
    wchar_t sz[64] = {};
    DWORD cb = sizeof sz - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, L"Fault", RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS) return;
    if (wcscmp(sz, pszEntry) != 0) return;
    // A page that allows no access: a write to it faults on every system.
    static void* s_pNoAccess = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    int* volatile p = static_cast<int*>(s_pNoAccess);
    *p = 1;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) g_hSelf = hInstance;
    return TRUE;
}

__declspec(dllexport) int WINAPI InstallSAgent(const char* pszName) {
    Record(L"InstallSAgent", pszName, 0);
    MaybeFault(L"InstallSAgent");
    return int(Scripted(L"InstallResult"));
}

__declspec(dllexport) int WINAPI StartSAgent(const char* pszName, int nArg) {
    Record(L"StartSAgent", pszName, DWORD(nArg));
    MaybeFault(L"StartSAgent");
    return int(Scripted(L"StartResult"));
}

__declspec(dllexport) int WINAPI CheckSAgent(const char* pszName, int* pnState) {
    Record(L"CheckSAgent", pszName, 0);
    if (pnState) *pnState = int(Scripted(L"State"));   // a state given before the fault is no answer
    MaybeFault(L"CheckSAgent");
    return int(Scripted(L"CheckResult"));
}

#ifndef SAGENT_LACK_UNINSTALL
__declspec(dllexport) int WINAPI UninstallSAgent(const char* pszName) {
    Record(L"UninstallSAgent", pszName, 0);
    MaybeFault(L"UninstallSAgent");
    return int(Scripted(L"UninstallResult"));
}
#endif

}  // extern "C"
