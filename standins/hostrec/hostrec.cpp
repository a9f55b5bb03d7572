// Stand-in for the programs the tray program starts (the status-window host
// program, dependent programs, the driver-update program): records how it
// was started and ends. Each start adds the sub-key "<n>" (n = 1, 2, ...)
// under the current user's "Software\NORVA\LUM3Standin\HostRec" with
//   "Program"      this program's own path
//   "CommandLine"  the command line exactly as received
//   "ArgFile"      the bytes of the file named after "/FU" (missing when
//                  there is no such switch or file; at most 64 KiB)
//   "ArgFileName"  that file's name as given
// and sets the DWORD "Calls" to n, last, so a reader that sees n finds the
// whole record.
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";
constexpr DWORD kMaxFileBytes = 64 * 1024;

std::wstring ArgFileName(const std::wstring& sCmd) {
    const size_t at = sCmd.find(L"/FU");
    if (at == std::wstring::npos) return {};
    size_t i = at + 3;
    while (i < sCmd.size() && sCmd[i] == L' ') ++i;
    if (i < sCmd.size() && sCmd[i] == L'"') {
        const size_t end = sCmd.find(L'"', i + 1);
        return end == std::wstring::npos ? std::wstring() : sCmd.substr(i + 1, end - i - 1);
    }
    const size_t end = sCmd.find(L' ', i);
    return sCmd.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
}

bool ReadBytes(const std::wstring& sPath, std::vector<BYTE>& bytes) {
    HANDLE h = CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes.resize(kMaxFileBytes);
    DWORD cb = 0;
    const BOOL fOk = ReadFile(h, bytes.data(), kMaxFileBytes, &cb, nullptr);
    CloseHandle(h);
    bytes.resize(fOk ? cb : 0);
    return fOk != FALSE;
}

void SetText(HKEY hKey, LPCWSTR pszName, const std::wstring& s) {
    RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                   DWORD((s.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // One start at a time records, so that two quick starts get two numbers.
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"LUM3Standin_HostRec");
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
            wchar_t szSelf[MAX_PATH] = {};
            GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
            SetText(hCall, L"Program", szSelf);
            const std::wstring sCmd = GetCommandLineW();
            SetText(hCall, L"CommandLine", sCmd);
            const std::wstring sFile = ArgFileName(sCmd);
            std::vector<BYTE> bytes;
            if (!sFile.empty()) {
                SetText(hCall, L"ArgFileName", sFile);
                if (ReadBytes(sFile, bytes))
                    RegSetValueExW(hCall, L"ArgFile", 0, REG_BINARY, bytes.data(), DWORD(bytes.size()));
            }
            RegCloseKey(hCall);
            RegSetValueExW(hRoot, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwCalls), sizeof dwCalls);
        }
        RegCloseKey(hRoot);
    }
    if (hMutex) {
        ReleaseMutex(hMutex);
        CloseHandle(hMutex);
    }
    return 0;
}
