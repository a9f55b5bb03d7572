// Stand-in for a driver's ink-shop module: its close entry records the
// printer name it was called with under the current user's
// "Software\NORVA\LUM3Standin\Tavrim" ("Printer", and "Calls" counting
// the calls) and answers 1.
#include <windows.h>

#include <cwchar>

extern "C" __declspec(dllexport) int WINAPI FY07TavrimCloseExW(LPCWSTR pszPrinter) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3Standin\\Tavrim", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return 0;
    const wchar_t* psz = pszPrinter ? pszPrinter : L"";
    RegSetValueExW(hKey, L"Printer", 0, REG_SZ, reinterpret_cast<const BYTE*>(psz),
                   DWORD((wcslen(psz) + 1) * sizeof(wchar_t)));
    DWORD dwCalls = 0, cb = sizeof dwCalls;
    RegQueryValueExW(hKey, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwCalls), &cb);
    ++dwCalls;
    RegSetValueExW(hKey, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwCalls), sizeof dwCalls);
    RegCloseKey(hKey);
    return 1;
}
