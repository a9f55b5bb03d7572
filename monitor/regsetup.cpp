// Registry set-up exports and the defaults of a printer's per-user key.
#include "monitor/regsetup.h"

#include <cwchar>
#include <optional>
#include <string>

#include "foundation/handles.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/lumexports.h"

namespace {

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// Decimal text of a value (at most 260 units) of a current-user key; -1
// when the key or value is missing or empty.
int ReadDecimalValue(LPCWSTR pszKey, LPCWSTR pszValue) noexcept {
    CRegistryKey key(HKEY_CURRENT_USER, pszKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return -1;
    const CRefString s = key.QueryString(pszValue, L"", 260 * sizeof(wchar_t));
    return s.IsEmpty() ? -1 : _wtoi(s);
}

}  // namespace

int SetRegDefaultValue(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKeyPath) noexcept {
    CTraceLog log(L"SetRegDefaultValue");
    if (IsNoText(pszKeyPath)) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, pszKeyPath, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 1;
    for (LPCWSTR pszName : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"})
        key.SetDWORD(pszName, DWORD(GetModelProfileInt(pszProfile, pszModel, pszName, 0)));
    if (SetNotifyDefaults(pszKeyPath, pszModel, pszProfile) == 0) {
        log.Print(L"error : SetNotifyDefaults\n");
        return 4;
    }
    return 0;
}

extern "C" int LUMAPI PrSetRegDefaultValue(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                           LPCWSTR pszProfile) noexcept {
    CTraceLog log(L"PrSetRegDefaultValue");
    try {
        CRefString strProfile = pszProfile;
        if (strProfile.IsEmpty() && !IsNoText(pszModel)) {
            wchar_t sz[LUM_PATH_UNITS] = {};
            if (GetProfilePath(sz, LUM_PATH_UNITS, pszDriver, pszModel, pszPrinter) && sz[0]) strProfile = sz;
        }
        // Reached from the store's own target creation, this call works on a
        // store of its own: the outer export's printer information stays.
        CBaseInfo localInfo;
        CBaseInfo& info = LumIsStoreBusy() ? localInfo : BaseInfo();
        if (info.SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, strProfile, nullptr, nullptr) < 0)
            return 1;
        const bool fByPort = IsNoText(pszPrinter);
        const LPCWSTR pszName = fByPort ? pszPort : pszPrinter;
        if (IsNoText(pszName)) {
            log.Print(L"ERROR : PrinterName/PortName is NULL\n");
            return 1;
        }
        wchar_t szKey[kTargetPathUnits] = {};
        if (GetTargetPrnKey(pszName, fByPort, szKey, kTargetPathUnits) != 0) return 1;
        return SetRegDefaultValue(strProfile, pszModel, szKey);
    } catch (...) {
        return 1;
    }
}

extern "C" int LUMAPI PrReleaseRegistry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                        LPCWSTR pszModel) noexcept {
    CTraceLog log(L"PrReleaseRegistry");
    CBaseInfo localInfo;
    CBaseInfo& info = LumIsStoreBusy() ? localInfo : BaseInfo();
    return info.SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, nullptr, nullptr, nullptr) < 0 ? 1 : 0;
}

namespace {

// What CreateMonitoringReg does. A new key is nameless from its creation until "Name"
// is written: the target-key lock keeps every purge away meanwhile, and keeps
// two programs from both finding the same number free. Without the lock the
// key is made all the same (see AddTargetPrnKey). pOuter is the caller's own
// attempt at the lock, whose outcome stands for this step too: a second wait
// for a lock that was not had in time would only hold the caller (and
// whatever it holds itself) as long again. Null: the step takes the lock.
int MakeMonitoringTarget(LPCWSTR pszPrinter, LPWSTR pszOut, const CTargetKeyLock* pOuter) noexcept {
    CTraceLog log(L"CreateMonitoringReg");
    if (pszOut) pszOut[0] = L'\0';
    if (IsNoText(pszPrinter) || !pszOut) return -1;
    try {
        std::optional<CTargetKeyLock> ownLock;
        if (!pOuter) ownLock.emplace();
        // Every level of the root, from the second one on.
        const std::wstring sRoot = kLocalTargetRoot;
        for (size_t nPos = sRoot.find(L'\\'); ; nPos = sRoot.find(L'\\', nPos + 1)) {
            const std::wstring sLevel = nPos == std::wstring::npos ? sRoot : sRoot.substr(0, nPos);
            if (nPos != sRoot.find(L'\\')) {
                CRegistryKey probe(HKEY_CURRENT_USER, sLevel.c_str(), FALSE, KEY_READ);
                if (!probe.IsOpen()) {
                    CRegistryKey created(HKEY_CURRENT_USER, sLevel.c_str(), TRUE, KEY_ALL_ACCESS);
                    if (!created.IsOpen()) return -1;
                }
            }
            if (nPos == std::wstring::npos) break;
        }
        std::wstring sPath;
        CRegistryKey key;
        // Target numbers are bounded by what a key name can hold; no user has that many printers.
        for (unsigned n = 0; n < 100000; ++n) {
            wchar_t szName[24];
            _snwprintf(szName, 24, L"P%016u", n);
            szName[23] = L'\0';
            sPath = sRoot + L"\\" + szName;
            CRegistryKey probe(HKEY_CURRENT_USER, sPath.c_str(), FALSE, KEY_READ);
            if (probe.IsOpen()) {
                const CRefString strName = probe.QueryString(L"Name", L"", 520);
                if (!strName.IsEmpty() && strName.CompareNoCase(pszPrinter) == 0) {
                    probe.Close();
                    key.Create(HKEY_CURRENT_USER, sPath.c_str(), KEY_ALL_ACCESS);
                    break;
                }
                continue;
            }
            key.Create(HKEY_CURRENT_USER, sPath.c_str(), KEY_ALL_ACCESS);
            break;
        }
        if (!key.IsOpen()) return -1;
        if (!key.SetString(L"Name", pszPrinter) || !key.SetDWORD(L"Setting", 0) || !key.SetDWORD(L"Timer", 10))
            return -1;
        if (sPath.size() + 1 > size_t(kTargetPathUnits)) return -1;
        wcscpy(pszOut, sPath.c_str());
        return int(sPath.size());
    } catch (...) {
        return -1;
    }
}

}  // namespace

int CreateMonitoringReg(LPCWSTR pszPrinter, LPWSTR pszOut) noexcept {
    return MakeMonitoringTarget(pszPrinter, pszOut, nullptr);
}

int CreateDefaultRegistry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPort) noexcept {
    CTraceLog log(L"CreateDefaultRegistry");
    wchar_t szKey[kTargetPathUnits] = {};
    {
        // The purge and the creation under one attempt at the target-key
        // lock: one wait, however it ends. Without the lock no purge, but the
        // printer's target is made all the same.
        const CTargetKeyLock lock;
        PurgeTargetPrnKeysUnder(lock);
        if (MakeMonitoringTarget(pszPrinter, szKey, &lock) == -1) {
            log.Print(L"failed CreateMonitoringReg().\n");
            return 0;
        }
    }
    wchar_t szProfile[LUM_PATH_UNITS] = {};
    if (!GetProfilePath(szProfile, LUM_PATH_UNITS, pszDriver, pszModel, pszPrinter) || !szProfile[0]) return 0;
    PrSetRegDefaultValue(pszPrinter, pszDriver, pszPort, pszModel, szProfile);
    return 1;
}

int CheckIniFlagIC_JP(LPCWSTR pszDriver, int* pnEnvCheck) noexcept {
    CTraceLog log(L"CheckIniFlagIC_JP");
    try {
        const CRefString& strUserKey = BaseInfo().CurrentUserKey;
        if (strUserKey.IsEmpty() || IsNoText(pszDriver)) return 255;
        CRefString strIcKey;
        strIcKey.Format(L"%s\\IC_JP", static_cast<LPCWSTR>(strUserKey));
        {
            CRegistryKey existing(HKEY_CURRENT_USER, strIcKey, FALSE, KEY_READ);
            if (existing.IsOpen()) {
                if (pnEnvCheck) *pnEnvCheck = int(existing.QueryDWORD(L"EnvCheck", 1));
                return 1;
            }
        }
        const CRefString strMachine = CRefString(L"software\\NORVA\\") + pszDriver + L" IC_JP";
        CRegistryKey machine(HKEY_LOCAL_MACHINE, strMachine, FALSE, KEY_READ);
        // A driver installer of the other width may have written the flags in
        // the 32-bit view only.
        if (!machine.IsOpen() && !machine.OpenHklm32(strMachine)) return 255;
        const DWORD dwInitialize = machine.QueryDWORD(L"Initialize", 0);
        const DWORD dwDisable = machine.QueryDWORD(L"Disable", 0);
        CRegistryKey user(HKEY_CURRENT_USER, strIcKey, TRUE, KEY_ALL_ACCESS);
        if (!user.IsOpen()) {
            log.Print(L"Open error : HKCU IC_JP\n");
            return 255;
        }
        user.SetDWORD(L"Initialize", dwInitialize);
        user.SetDWORD(L"Disable", dwDisable);
        user.SetDWORD(L"EnvCheck", 1);
        if (pnEnvCheck) *pnEnvCheck = 1;
        if (user.QueryDWORD(L"Initialize", 0) != 0) {
            for (;;) {
                const CRefString strSub = user.EnumKey(0);
                if (strSub.IsEmpty() || !user.DeleteKeyTree(strSub)) break;
            }
            user.SetDWORD(L"Initialize", 0);
        }
        return 0;
    } catch (...) {
        return 255;
    }
}

int IsWow64() noexcept {
    using PFN_IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE hKernel = GetModuleHandleW(L"kernel32.dll");
    if (!hKernel) return 0;
    const auto pfn = reinterpret_cast<PFN_IsWow64Process>(
        reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process")));
    BOOL fWow64 = FALSE;
    if (!pfn || !pfn(GetCurrentProcess(), &fWow64)) return 0;
    return fWow64 ? 1 : 0;
}

int GetNation() noexcept {
    const int n = ReadDecimalValue(L"Software\\Norva\\LUM3\\Debug", L"Debug_Nation");
    return n != -1 ? n : ReadDecimalValue(L"Control Panel\\International\\Geo", L"Nation");
}
