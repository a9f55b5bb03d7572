/*
 * Builds the machine key name "Software\NORVA\<driver> IO_URL" for a driver and reads values from
 * it. Each reader first opens the key in the normal HKEY_LOCAL_MACHINE view and, only when that
 * fails, goes through the driver's auxiliary registry route. IoUrlKeyExists also tries the 32-bit
 * view before that route. IsInkOrderPopupOn puts a per-user printer value over the driver's value.
 */
#include "dialogs/iourl.h"

#include <cwchar>

#include "foundation/registrykey.h"

bool IoUrlKeyName(LPCWSTR pszDriver, CRefString& strKey) {
    wchar_t sz[MAX_PATH];
    // A driver name that does not fit names no key at all.
    const int n = _snwprintf(sz, MAX_PATH, L"Software\\NORVA\\%s IO_URL", pszDriver ? pszDriver : L"");
    if (n < 0 || n >= MAX_PATH) return false;
    sz[MAX_PATH - 1] = L'\0';
    strKey = sz;
    return true;
}

CRefString ReadIoUrlString(LPCWSTR pszDriver, LPCWSTR pszValue) {
    CRefString strKey;
    if (!IoUrlKeyName(pszDriver, strKey)) return CRefString();
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        if (key.IsOpen()) return key.QueryString(pszValue, L"", MAX_PATH * sizeof(wchar_t));
    }
    CDrvAuxRegKey aux(strKey, KEY_READ);
    if (!aux.IsOpen()) return CRefString();
    return aux.QueryString(pszValue, L"", MAX_PATH * sizeof(wchar_t));
}

DWORD ReadIoUrlDword(LPCWSTR pszDriver, LPCWSTR pszValue, DWORD dwNoKey) {
    CRefString strKey;
    if (!IoUrlKeyName(pszDriver, strKey)) return dwNoKey;
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        // Once the key opened, a missing value reads as 0, not as dwNoKey, so callers cannot tell
        // a missing value from a stored 0.
        if (key.IsOpen()) return key.QueryDWORD(pszValue, 0);
    }
    CDrvAuxRegKey aux(strKey, KEY_READ);
    if (!aux.IsOpen()) return dwNoKey;
    return aux.QueryDWORD(pszValue);
}

bool IoUrlKeyExists(LPCWSTR pszDriver) {
    CRefString strKey;
    if (!IoUrlKeyName(pszDriver, strKey)) return false;
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        if (key.IsOpen()) return true;
    }
    CRegistryKey key32;
    if (key32.OpenHklm32(strKey) && key32.IsOpen()) return true;
    CDrvAuxRegKey aux(strKey, KEY_READ);
    return aux.IsOpen();
}

bool IsInkOrderPopupOn(LPCWSTR pszPrinterKey, LPCWSTR pszDriver) {
    if (!pszPrinterKey || !*pszPrinterKey) return false;
    CRegistryKey key(HKEY_CURRENT_USER, pszPrinterKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return false;
    DWORD dw = key.QueryDWORD(L"IoEnablePopup", 0xFFFFFFFFu);
    // 0xFFFFFFFF marks "not set" at both levels. For example, printer value 0 is off without
    // asking the driver, and a missing printer value with no driver key stays 0xFFFFFFFF, which is
    // off.
    if (dw == 0xFFFFFFFFu) dw = ReadIoUrlDword(pszDriver, L"EnablePopup", 0xFFFFFFFFu);
    return dw == 1;
}
