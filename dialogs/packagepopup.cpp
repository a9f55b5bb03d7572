// The ink-purchase popup export (see packagepopup.h).
#include "dialogs/packagepopup.h"

#include <shlobj.h>

#include <string>

#include "dialogs/inkshop.h"
#include "dialogs/inkshoprules.h"
#include "foundation/datreader.h"
#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"

namespace {

// The driver's name is appended to this key and its values are read per printer through
// CDatReader.
constexpr wchar_t kDriverKey[] = L"Software\\NORVA\\LUM3\\Driver\\";
constexpr wchar_t kProfileKey[] = L"Software\\NORVA\\LUM3\\Profile";
constexpr wchar_t kSiteNoKey[] = L"software\\NORVA\\TAVRIM_JP";
// The size in UTF-16 units of the profile buffers and of the site-number registry query.
constexpr int kTextUnits = 260;

// Null and empty text are treated the same by every check of the callers.
bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// One popup per printer and cartridge across processes. The mutex is made
// first and owned by waiting on it: "already there" and "taken" both come
// from calls on our own handle, so two callers can never both pass.
class CPopupMutex {
public:
    explicit CPopupMutex(const std::wstring& sName) noexcept {
        // The mutex is created without initial ownership; ownership is taken by the zero-timeout
        // wait below instead.
        m_h.Reset(CreateMutexW(nullptr, FALSE, sName.c_str()));
        if (!m_h) return;
        // Another popup of the cartridge, in this process or another, holds it.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            m_fExists = true;
            return;
        }
        // The zero timeout never blocks. WAIT_ABANDONED still grants ownership, so a popup whose
        // process died without releasing does not block later popups.
        const DWORD dw = WaitForSingleObject(m_h.Get(), 0);
        m_fOwned = dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED;
        // If the wait did not take ownership, the caller sees the popup as already present and
        // returns without showing one.
        if (!m_fOwned) m_fExists = true;
    }
    ~CPopupMutex() {
        // The mutex is released only when this object took it, so a refused caller never releases
        // another popup's ownership.
        if (m_fOwned) ReleaseMutex(m_h.Get());
    }
    CPopupMutex(const CPopupMutex&) = delete;
    CPopupMutex& operator=(const CPopupMutex&) = delete;
    bool Exists() const noexcept { return m_fExists; }
    bool IsOwned() const noexcept { return m_fOwned; }

private:
    CKernelHandle m_h;
    bool m_fExists = false;
    bool m_fOwned = false;
};

// The dialog, string and bitmap modules point at the popup's libraries while
// it runs, and go back before the libraries are freed (the scope is made
// after the libraries' holders, so it ends first).
class CPopupModules {
public:
    CPopupModules(HMODULE hResource, HMODULE hBitmaps) noexcept
        : m_hDialog(LumDialogModule()), m_hString(GetLumResourceModule()), m_hBitmap(LumBitmapModule()) {
        LumSetDialogModule(hResource);
        // Strings come from the same resource library as the dialogs; the module test checks that
        // the two handles match.
        SetLumResourceModule(hResource);
        LumSetBitmapModule(hBitmaps);
    }
    ~CPopupModules() {
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
        LumSetBitmapModule(m_hBitmap);
    }
    CPopupModules(const CPopupModules&) = delete;
    CPopupModules& operator=(const CPopupModules&) = delete;

private:
    HMODULE m_hDialog, m_hString, m_hBitmap;
};

// The route through the driver's auxiliary library for one call; false when
// it could not be switched on.
class CPopupRoute {
public:
    explicit CPopupRoute(LPCWSTR pszDriver) noexcept {
        // An already active route is used but not owned, so the destructor leaves it running for
        // whoever began it.
        if (IsDrvAuxRegistryOn()) {
            m_fOn = true;
            return;
        }
        // Only a result of exactly 1 counts as switched on; any other result leaves both flags
        // false.
        m_fOn = m_fOwn = BeginDrvAuxRegistry(DRVAUX_BY_DRIVER, pszDriver) == 1;
    }
    ~CPopupRoute() {
        if (m_fOwn) EndDrvAuxRegistry();
    }
    CPopupRoute(const CPopupRoute&) = delete;
    CPopupRoute& operator=(const CPopupRoute&) = delete;
    bool IsOn() const noexcept { return m_fOn; }

private:
    bool m_fOn = false, m_fOwn = false;
};

// "<folder>\<file>", with one backslash between them whatever the folder ends with.
std::wstring JoinPath(const CRefString& strFolder, const std::wstring& sFile) {
    std::wstring s = strFolder.GetString();
    // Examples: "C:\Lum" plus "r.dll" gives "C:\Lum\r.dll", "C:\Lum\" gets no second backslash,
    // and an empty folder gives the bare file name.
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s + sFile;
}

std::wstring ProfileText(LPCWSTR pszProfile, LPCWSTR pszSection, LPCWSTR pszKey) {
    wchar_t sz[kTextUnits] = {};
    // The empty default makes a missing section or key come back as an empty string; longer text
    // is cut to 259 units.
    GetPrivateProfileStringW(pszSection, pszKey, L"", sz, kTextUnits, pszProfile);
    return sz;
}

HMODULE LoadPopupLibrary(const std::wstring& sPath) noexcept {
    return LumLoadLibrary(sPath.c_str());
}

bool HasResource(HMODULE hModule, UINT uId, LPCWSTR pszType) noexcept {
    return FindResourceW(hModule, MAKEINTRESOURCEW(uId), pszType) != nullptr;
}

// Runs the popup with the libraries loaded; the popup's result.
int RunPopup(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszInkNumber,
             LPCWSTR pszInkStatus, const CRefString& strTargetKey, const CRefString& strProfile,
             const CRefString& strInstallPath, const CRefString& strModelID, CTraceLog& log) {
    wchar_t szSection[kTextUnits] = {};
    int cchSection = kTextUnits;
    // The language section is chosen from the profile; if none is chosen, no popup is shown and
    // the result is 0.
    if (SelectLangSection(szSection, &cchSection, strProfile) != LANGSEL_OK) return 0;

    const std::wstring sResName = ProfileText(strProfile, szSection, L"RESDLL");
    if (sResName.empty()) return 0;
    CLibrary hResource(LoadPopupLibrary(JoinPath(strInstallPath, sResName)));
    if (!hResource) {
        log.Print(L"LoadLibrary (RESDLL) failed\n");
        return 0;
    }
    // The bitmap library's name is looked up under the section named by the model ID, not under
    // the language section.
    const std::wstring sBmpName = ProfileText(strProfile, strModelID, L"BMPDLL");
    if (sBmpName.empty()) return 0;
    CLibrary hBitmaps(LoadPopupLibrary(JoinPath(strInstallPath, sBmpName)));
    if (!hBitmaps) {
        log.Print(L"LoadLibrary (BMPDLL) failed\n");
        return 0;
    }
    // This object is declared after both CLibrary holders, so it is destroyed first and restores
    // the modules while the libraries are still loaded.
    CPopupModules modules(hResource.Get(), hBitmaps.Get());

    // The site number is looked up with the caller's model text, while the popup itself gets the
    // driver's model ID below.
    const CRefString strSite = GetTavrimSiteNo(pszPrinter, pszModel, strProfile);
    CRefString strAddress;
    strAddress.LoadString(IDS_POPUP_ADDRESS, hResource.Get());
    // Version 2 needs a site number, the address string and both the version-2 dialog and
    // ink-table resources in the resource library; if any is missing, version 1 is shown.
    const bool fVersion2 = !strSite.IsEmpty() && !strAddress.IsEmpty() &&
                           HasResource(hResource.Get(), IDD_PACKAGE_POPUP2, RT_DIALOG) &&
                           HasResource(hResource.Get(), IDR_POPUP_INKTABLE, RT_RCDATA);

    auto fill = [&](CMainFrameBase& popup) {
        popup.m_strTargetKey = strTargetKey;
        popup.m_strPrinterName = pszPrinter;
        popup.m_strDriverName = pszDriver;
        popup.m_strPortName = pszPort;
        popup.m_strInkNumber = pszInkNumber;
        // The same status can give different words in the two versions; in the tests, "LH" gives a
        // printable kind only in version 2.
        popup.m_strKind = PurchaseLevelWord(pszInkStatus, fVersion2);
        // The shop knows the model by the driver's own identifier; the
        // caller's text may be a display name of the series.
        popup.m_strModelID = strModelID;
    };
    if (fVersion2) {
        CMainFrame2 popup(hResource.Get());
        fill(popup);
        // Only version 2 receives the site number and the address format.
        popup.m_strSiteNo = strSite;
        popup.m_strUrlFormat = strAddress;
        return popup.DoModal();
    }
    CMainFrame popup(hResource.Get());
    fill(popup);
    return popup.DoModal();
}

}  // namespace

// The printer argument is not read.
CRefString GetTavrimSiteNo(LPCWSTR, LPCWSTR pszModel, LPCWSTR pszProfile) noexcept {
    CTraceLog log(L"GetTavrimSiteNo");
    try {
        wchar_t szFolder[MAX_PATH] = {};
        // The first source is the SiteNo key of section ShopInfo in TAVRIMJP.DAT under the common
        // application-data folder.
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szFolder))) {
            const std::wstring sFile = std::wstring(szFolder) + L"\\NORVA\\TAVRIMJP.DAT";
            const std::wstring sSite = ProfileText(sFile.c_str(), L"ShopInfo", L"SiteNo");
            if (!sSite.empty()) return CRefString(sSite.c_str());
        }
        CRegistryKey key(HKEY_LOCAL_MACHINE, kSiteNoKey, FALSE, KEY_READ);
        // If the key is missing in the normal view, the 32-bit view is tried.
        if (!key.IsOpen()) key.OpenHklm32(kSiteNoKey);
        CRefString strSite = key.QueryString(L"SiteNo", L"", kTextUnits * sizeof(wchar_t));
        if (!strSite.IsEmpty()) return strSite;
        // The profile fallback needs both a profile path and a model section; otherwise the result
        // is empty.
        if (IsNoText(pszProfile) || IsNoText(pszModel)) return CRefString();
        return CRefString(ProfileText(pszProfile, pszModel, L"TavrimJpSiteNum").c_str());
    } catch (...) {
        return CRefString();
    }
}

int CallPackagePopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                     LPCWSTR pszInkNumber, LPCWSTR pszInkStatus) noexcept {
    CTraceLog log(L"CallPackagePopUp");
    try {
        // All six texts are required; if any is null or empty, the function returns 0.
        if (IsNoText(pszPrinter) || IsNoText(pszDriver) || IsNoText(pszPort) || IsNoText(pszModel) ||
            IsNoText(pszInkNumber) || IsNoText(pszInkStatus))
            return 0;
        // The route stays alive for the whole call because the registry reads below go through it.
        CPopupRoute route(pszDriver);
        if (!route.IsOn()) return 0;

        wchar_t szTarget[kTargetPathUnits] = {};
        BOOL fNetwork = FALSE, fCreated = FALSE;
        // A nonzero result is failure. The network and created flags are not used afterwards.
        if (GetOrCreateTargetPrnKey(pszPrinter, pszPort, pszModel, &fNetwork, szTarget, &fCreated, pszDriver) != 0)
            return 0;
        const CRefString strTargetKey(szTarget);
        {
            CRegistryKey icKey(HKEY_CURRENT_USER, strTargetKey + L"\\IC_JP", FALSE, KEY_READ);
            // A missing IC_JP key or Disable equal to 1 stops the popup before the mutex is made.
            if (!icKey.IsOpen() || icKey.QueryDWORD(L"Disable", 0) == 1) return 0;
        }

        // The mutex is named from the printer and the ink number, so popups of different
        // cartridges can be open at the same time.
        CPopupMutex mutex(PackagePopupMutexName(pszPrinter, pszInkNumber));
        if (mutex.Exists()) {
            log.Print(L"OpenMutex success !!\n");
            return 0;
        }
        if (!mutex.IsOwned()) {
            log.Print(L"CreateMutex failed !!\n");
            return 0;
        }

        const CRefString strDriverKey = CRefString(kDriverKey) + pszDriver;
        const CDatReader reader;
        const CRefString strInstallPath = reader.GetPrivateRegString(pszPrinter, strDriverKey, L"InstallPath");
        const CRefString strModelID = reader.GetPrivateRegString(pszPrinter, strDriverKey, L"ModelID");
        CRefString strProfile = reader.GetPrivateRegString(pszPrinter, strDriverKey, L"Profile");
        // The fallback profile is read from kProfileKey\<ModelID>, from the value that is itself
        // named after the model ID.
        if (strProfile.IsEmpty() && !strModelID.IsEmpty())
            strProfile = reader.GetPrivateRegString(pszPrinter, CRefString(kProfileKey) + L"\\" + strModelID,
                                                    strModelID);
        if (strProfile.IsEmpty() || strInstallPath.IsEmpty() || strModelID.IsEmpty()) return 0;
        // The popup's result is only logged; the caller always gets 0.
        const int nResult = RunPopup(pszPrinter, pszDriver, pszPort, pszModel, pszInkNumber, pszInkStatus,
                                     strTargetKey, strProfile, strInstallPath, strModelID, log);
        log.Print(L"popup result = %d\n", nResult);
        return 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int LUMAPI PrPackagePopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                     LPCWSTR pszInkNumber, LPCWSTR pszInkStatus) noexcept {
    CTraceLog log(L"PrPackagePopUp");
    // The result is ignored, so the host always sees 1.
    CallPackagePopUp(pszPrinter, pszDriver, pszPort, pszModel, pszInkNumber, pszInkStatus);
    return 1;
}
