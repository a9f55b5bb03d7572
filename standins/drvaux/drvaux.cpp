// Stand-in for the printer driver's auxiliary library. It exports twenty
// entries by ordinal only; 4, 11 and 7 open, query and close machine keys,
// but below a subtree of its own, so a test can tell a value that came
// through this library from one read from the registry directly.
#include <windows.h>

#include <string>

namespace {
constexpr wchar_t kRoot[] = L"Software\\NorvaStandins\\DrvAux\\";
}

extern "C" {

LONG WINAPI DrvAuxOpenKey(HKEY hRoot, LPWSTR pszSubKey, DWORD dwOptions, REGSAM sam, PHKEY phKey) {
    if (!pszSubKey || !phKey) return ERROR_INVALID_PARAMETER;
    if (hRoot != HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;   // only machine keys are answered
    const std::wstring sKey = std::wstring(kRoot) + pszSubKey;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, sKey.c_str(), dwOptions, sam, phKey);
}

LONG WINAPI DrvAuxQueryValue(HKEY hKey, LPCWSTR pszName, LPDWORD pReserved, LPDWORD pType, LPBYTE pData,
                             LPDWORD pcbData) {
    return RegQueryValueExW(hKey, pszName, pReserved, pType, pData, pcbData);
}

LONG WINAPI DrvAuxCloseKey(HKEY hKey) { return RegCloseKey(hKey); }

// The other entries are bound by the caller but never called.
#define LUM_AUX_STUB(n) \
    LONG WINAPI DrvAuxEntry##n(void) { return ERROR_CALL_NOT_IMPLEMENTED; }
LUM_AUX_STUB(1)
LUM_AUX_STUB(2)
LUM_AUX_STUB(3)
LUM_AUX_STUB(5)
LUM_AUX_STUB(6)
LUM_AUX_STUB(8)
LUM_AUX_STUB(9)
LUM_AUX_STUB(10)
LUM_AUX_STUB(12)
LUM_AUX_STUB(13)
LUM_AUX_STUB(14)
LUM_AUX_STUB(15)
LUM_AUX_STUB(16)
LUM_AUX_STUB(17)
LUM_AUX_STUB(18)
LUM_AUX_STUB(19)
LUM_AUX_STUB(20)
}
