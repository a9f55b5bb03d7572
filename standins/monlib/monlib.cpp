// Stand-in for the model's monitor library: its PrSetRegDefaultValue records
// the arguments it receives under the current user's key
// "Software\NORVA\LUM3Standin\MonLib" (values "Printer", "Driver", "Port",
// "Model" as text or missing when null, "NullArgs" bit n set when argument
// 5+n was null, "Arg7", "Calls") and answers the DWORD "Result" of that key
// (0 when missing), so that tests can see how the system calls it.
#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kKey[] = L"Software\\NORVA\\LUM3Standin\\MonLib";

void SetText(HKEY hKey, LPCWSTR pszName, LPCWSTR pszText) {
    if (!pszText) {
        RegDeleteValueW(hKey, pszName);
        return;
    }
    RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                   DWORD((wcslen(pszText) + 1) * sizeof(wchar_t)));
}

void SetNumber(HKEY hKey, LPCWSTR pszName, DWORD dw) {
    RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
}

}  // namespace

extern "C" int __cdecl PrSetRegDefaultValue(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                            LPCWSTR pszProfile, void* pReserved, int nReserved) noexcept {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return 1;
    SetText(hKey, L"Printer", pszPrinter);
    SetText(hKey, L"Driver", pszDriver);
    SetText(hKey, L"Port", pszPort);
    SetText(hKey, L"Model", pszModel);
    SetNumber(hKey, L"NullArgs", (pszProfile ? 0u : 1u) | (pReserved ? 0u : 2u));
    SetNumber(hKey, L"Arg7", DWORD(nReserved));
    DWORD dwCalls = 0, cb = sizeof dwCalls;
    RegQueryValueExW(hKey, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwCalls), &cb);
    SetNumber(hKey, L"Calls", dwCalls + 1);
    DWORD dwResult = 0;
    cb = sizeof dwResult;
    RegQueryValueExW(hKey, L"Result", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwResult), &cb);
    RegCloseKey(hKey);
    return int(dwResult);
}
