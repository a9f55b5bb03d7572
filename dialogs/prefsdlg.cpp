// The monitoring preferences: the choice of the variant, the resource
// libraries, the dialog's preparation, its commands and its registry values.
#include "dialogs/prefsdlg.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cwchar>
#include <new>

#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/nvdi.h"
#include "foundation/platform.h"
#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/monrun.h"
#include "monitor/traystart.h"

namespace {

// Short aliases for the dialog's control IDs, used in the message switches and control lookups
// below.
enum : int {
    kIdHelp = IDC_PREFS_HELP,
    kIdList = IDC_PREFS_LIST,
    kIdSoundPicture = IDC_PREFS_SOUND_ICON,
    kIdSound = IDC_PREFS_SOUND,
    kIdDefaults = IDC_PREFS_DEFAULTS,
    kIdTrayPicture = IDC_PREFS_TRAY_ICON,
    kIdSelector = IDC_PREFS_SELECTOR,
    kIdTray = IDC_PREFS_TRAY,
    kIdPreview = IDC_PREFS_PREVIEW,
    kIdShared = IDC_PREFS_SHARED,
};
constexpr UINT kTitleId = IDS_PREFS_TITLE;
// Preview bitmaps: indices 0 to 2 follow the chosen tray picture, and index 3 is shown when the
// tray icon is off.
constexpr UINT kPreviewIds[4] = {IDB_TRAY_PREVIEW_1, IDB_TRAY_PREVIEW_2, IDB_TRAY_PREVIEW_3, IDB_TRAY_PREVIEW_OFF};
constexpr UINT kTrayPictureId = IDI_PREFS_TRAY, kSoundPictureId = IDI_PREFS_SOUND;
// Help context id given to the dialog window together with WS_EX_CONTEXTHELP.
constexpr DWORD kWindowHelpContext = 0x3000;

// Null and empty strings both count as no text.
bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

HMODULE LoadLibraryByPath(LPCWSTR pszPath) noexcept {
    if (IsNoText(pszPath)) return nullptr;
    return LumLoadLibrary(pszPath);
}

bool FileExists(LPCWSTR pszPath) noexcept {
    if (IsNoText(pszPath)) return false;
    const DWORD dw = GetFileAttributesW(pszPath);
    // A directory of that name does not count as a file.
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

void SetCheck(HWND hDlg, int nId, DWORD dw) noexcept {
    // Only exactly 1 checks the box; 0, 2 or 0xFFFFFFFF leave it clear.
    CheckDlgButton(hDlg, nId, dw == 1 ? BST_CHECKED : BST_UNCHECKED);
}
DWORD GetCheck(HWND hDlg, int nId) noexcept { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED ? 1 : 0; }

void CentreOnScreen(HWND hWnd) noexcept {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // Uses the primary screen's size: a 400 by 300 window on a 1920 by 1080 screen goes to 760,
    // 390, keeping its size and z-order.
    SetWindowPos(hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - cy) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A profile value of the model's section, as a number.
int ProfileInt(LPCWSTR pszProfile, LPCWSTR pszSection, LPCWSTR pszKey, int nDefault) noexcept {
    // Without a profile or a section, the default is returned without reading anything.
    if (IsNoText(pszProfile) || IsNoText(pszSection)) return nDefault;
    return int(GetPrivateProfileIntW(pszSection, pszKey, nDefault, pszProfile));
}

}  // namespace

namespace prefs {
bool ReadDword(HKEY hKey, LPCWSTR pszName, DWORD& dw) noexcept {
    // A null key, as when the Notify key could not be created, reads as missing.
    if (!hKey) return false;
    DWORD dwType = 0, dwValue = 0, cb = sizeof dwValue;
    // A value of another type or size is no setting of ours: it counts as missing.
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue), &cb) != ERROR_SUCCESS)
        return false;
    if (dwType != REG_DWORD || cb != sizeof dwValue) return false;
    dw = dwValue;
    return true;
}
}  // namespace prefs

namespace {
void WriteDword(HKEY hKey, LPCWSTR pszName, DWORD dw) noexcept {
    RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
}

// The value, or the profile's default written back at once when missing.
DWORD ReadOrDefault(HKEY hKey, LPCWSTR pszName, LPCWSTR pszProfile, LPCWSTR pszModel) noexcept {
    DWORD dw = 0;
    if (prefs::ReadDword(hKey, pszName, dw)) return dw;
    // A key missing from the profile gives 0; writing the value back lets later reads find it in
    // the registry.
    dw = DWORD(ProfileInt(pszProfile, pszModel, pszName, 0));
    WriteDword(hKey, pszName, dw);
    return dw;
}
// Every pair compares as "greater": the row order is the list view's own.
int CALLBACK AlwaysGreater(LPARAM, LPARAM, LPARAM) { return 1; }
}  // namespace

// ------------------------------------------------------------ LumenSetting

int LumenSetting(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszProfile,
                 LPCWSTR pszResource) noexcept {
    CTraceLog log(L"LumenSetting");
    try {
        // Both variants are built; the shop check below picks the one that runs, through a
        // base-class reference.
        CLumEnvDlg dlg1;
        CLumEnvDlg2 dlg2;
        wchar_t szShop[LUM_PATH_UNITS] = {};
        bool fShop = false;
        // A nonempty driver shop path decides by whether that file exists; otherwise a nonempty
        // TavrimJpSiteNum in the model's profile selects the shop variant.
        if (GetDriverRegString(szShop, LUM_PATH_UNITS, L"SMRT_TAVRIM", pszDriver, pszModel, pszPrinter) && szShop[0]) {
            fShop = FileExists(szShop);
        } else {
            fShop = !GetModelProfileString(pszProfile, pszModel, L"TavrimJpSiteNum").IsEmpty();
        }
        CLumEnvDlg& dlg = fShop ? static_cast<CLumEnvDlg&>(dlg2) : dlg1;
        dlg.SetPrinter(pszPrinter, pszDriver, pszPort, pszModel, pszProfile, pszResource);
        dlg.Initialize();
        if (!dlg.IsInitialized()) return -1;
        const INT_PTR nAnswer = dlg.DoModal();
        // Results are 0 on OK after the startup entry and tray follow the tray choice, 1 on
        // cancel, -1 when initialising failed, and -3 for any other answer or an exception.
        if (nAnswer == IDOK) {
            RegStartupEntry(dlg.GetTrayIconEnable(), pszPrinter, pszDriver, pszPort, pszModel);
            StartTrayIconExe(dlg.GetTrayIconEnable(), pszPrinter, pszDriver, pszPort, pszModel);
            return 0;
        }
        return nAnswer == IDCANCEL ? 1 : -3;
    } catch (...) {
        return -3;
    }
}

// ------------------------------------------------------------ object

CLumEnvDlg::CLumEnvDlg() noexcept = default;

CLumEnvDlg::~CLumEnvDlg() {
    // The process's resource module goes back before our library is freed,
    // so that no later string load reads a freed module.
    if (m_fInitialized && GetLumResourceModule() == m_hResource.Get()) SetLumResourceModule(m_hFormerResource);
    // The preview bitmaps are released here, after the resource module was restored.
    for (CBitmap& h : m_hPreview) h.Reset();
}

void CLumEnvDlg::SetPrinter(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                            LPCWSTR pszProfile, LPCWSTR pszResource) noexcept {
    m_strPrinter = pszPrinter;
    m_strDriver = pszDriver;
    m_strPort = pszPort;
    m_strModel = pszModel;
    m_strProfile = pszProfile;
    m_strResource = pszResource;
}

int CLumEnvDlg::Initialize() noexcept {
    m_nPlatform = IsWinNT() ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    m_hResource.Reset(LoadLibraryByPath(m_strResource));
    // Without the resource library there is no dialog template; m_fInitialized stays false, so
    // LumenSetting returns -1.
    if (!m_hResource) {
        MessageBoxRtl(nullptr, L"Cannot link Resource Dll", L"NORVA Lumen 3", MB_OK | MB_ICONSTOP);
        return 0;
    }
    // The former module is kept so that the destructor can put it back.
    m_hFormerResource = GetLumResourceModule();
    SetLumResourceModule(m_hResource.Get());
    wchar_t szPath[LUM_PATH_UNITS] = {};
    // The bitmap library is optional: when it is absent or fails to load, bitmaps come from the
    // resource library.
    if (GetBmpDllPath(szPath, LUM_PATH_UNITS, m_strDriver, m_strModel, m_strPrinter) && FileExists(szPath))
        m_hBitmapOwned.Reset(LoadLibraryByPath(szPath));
    m_fBitmapOwnModule = m_hBitmapOwned.IsValid();
    m_hBitmaps = m_fBitmapOwnModule ? m_hBitmapOwned.Get() : m_hResource.Get();
    wchar_t szService[LUM_PATH_UNITS] = {};
    // The service name is set only when the driver value is found.
    if (GetDriverRegString(szService, LUM_PATH_UNITS, L"LUMSRV_INTERNALNAME", m_strDriver, m_strModel,
                           m_strPrinter))
        m_strServiceName = szService;
    m_fInitialized = true;
    return 1;
}

INT_PTR CLumEnvDlg::RunDialog(UINT uTemplate, DLGPROC pfnProc) noexcept {
    m_uTemplate = uTemplate;
    // The object is passed as the init parameter so that DialogProc can recover it at
    // WM_INITDIALOG.
    return DialogBoxParamW(m_hResource.Get(), MAKEINTRESOURCEW(uTemplate), m_hOwner, pfnProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CLumEnvDlg::DoModal() noexcept { return RunDialog(100, &CLumEnvDlg::DialogProc); }

// ------------------------------------------------------------ messages

INT_PTR CALLBACK CLumEnvDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no object in DWLP_USER and return FALSE
    // below.
    if (uMsg == WM_INITDIALOG) {
        auto* pThis = reinterpret_cast<CLumEnvDlg*>(lParam);
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pThis->m_hDlg = hDlg;
        // The selector is attached before OnInitDialog, which builds it.
        pThis->m_selector.Attach(GetDlgItem(hDlg, kIdSelector));
        CentreOnScreen(hDlg);
        pThis->OnInitDialog();
        return TRUE;
    }
    auto* pThis = reinterpret_cast<CLumEnvDlg*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    if (!pThis) return FALSE;
    INT_PTR nResult = 0;
    switch (uMsg) {
    case WM_HELP:
        // A dialog procedure hands message results back through DWLP_MSGRESULT, not through its
        // return value.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, pThis->OnHelpInfo(reinterpret_cast<const HELPINFO*>(lParam)));
        return TRUE;
    case WM_CONTEXTMENU:
        pThis->OnContextMenu(reinterpret_cast<HWND>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    default:
        break;
    }
    // Unhandled messages return FALSE, so the default dialog handling applies.
    return pThis->OnCommonMessage(uMsg, wParam, lParam, nResult) ? nResult : FALSE;
}

bool CLumEnvDlg::OnCommonMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult) noexcept {
    // TRUE unless a case sets otherwise; it is used only when true is returned.
    nResult = TRUE;
    switch (uMsg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOK(); return true;
        case IDCANCEL: EndDialog(m_hDlg, IDCANCEL); return true;
        case kIdHelp: OnHelpButton(); return true;
        // The sound box only copies the control states into the members.
        case kIdSound: UpdateData(1); return true;
        case kIdDefaults: OnDefault(); return true;
        case kIdTray: OnIconEnable(); return true;
        case kIdShared: OnSharedCheck(); return true;
        default: return false;
        }
    case WM_NOTIFY: {
        const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr) return false;
        if (pHdr->idFrom == kIdList) {
            // Only clicks and key presses reach the list, yet every list notice is reported as
            // handled with result 0.
            if (pHdr->code == NM_CLICK || pHdr->code == LVN_KEYDOWN) m_list.OnNotify(pHdr);
            nResult = 0;
            return true;
        }
        if (pHdr->idFrom == kIdSelector) {
            // Focus notices update the focus flag; any other notice may carry a picture choice,
            // which is negative when there is none.
            if (!m_selector.OnFocusNotify(pHdr)) {
                const int nPicture = CIconSelector::SelectedByNotice(pHdr);
                if (nPicture >= 0) OnIconSelected(nPicture);
            } else {
                m_fFocusOnSelector = m_selector.fFocus;
            }
            nResult = 0;
            return true;
        }
        return false;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending the paint with nothing drawn validates the area, so WM_PAINT stops
        // arriving.
        BeginPaint(m_hDlg, &ps);
        EndPaint(m_hDlg, &ps);
        return true;
    }
    case WM_DESTROY:
        OnDestroy();
        nResult = 0;
        return true;
    default:
        return false;
    }
}

void CLumEnvDlg::OnDestroy() noexcept {
    m_pItems.reset();
    m_nItems = 0;
    // Only a dialog that registered itself clears the shared-map entry; a duplicate closed at
    // start leaves the live dialog's entry alone.
    if (!m_fClosedAsDuplicate && m_hRegistration)
        ClearMapPrinter(m_hRegistration.Get(), m_strPrinter, m_strPort, MAP_KIND_PREFERENCE);
    m_hRegistration.Reset();
    EndHtmlHelp();
}

// ------------------------------------------------------------ preparation

int CLumEnvDlg::OnInitDialog() noexcept {
    HWND hLive = nullptr;
    // One preferences dialog per printer and port: any result other than MAP_REGISTERED closes
    // this one.
    const int nMulti = MultiExecuteCheck(m_strPrinter, m_strPort, MAP_KIND_PREFERENCE, m_hDlg, &hLive, m_hRegistration);
    if (nMulti != MAP_REGISTERED) {
        // The live dialog is brought forward, and the close is posted because this dialog is still
        // being initialised.
        if (nMulti == MAP_ALREADY_OPEN && hLive && IsWindow(hLive)) SetForegroundWindow(hLive);
        m_fClosedAsDuplicate = true;
        PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
        return 0;
    }
    m_fSmart = GetModelProfileString(m_strProfile, m_strModel, L"NVWTYPE").Head(31).CompareNoCase(L"SMART") == 0;

    const CDatEnv env = LumPlatformEnv();
    const bool fXpOrLater = env.bNT && (env.nMajor > 5 || (env.nMajor == 5 && env.nMinor >= 1));
    // The shared box is hidden only when the profile's ShowSharedChk is 0 and Windows is NT 5.1 or
    // later; on 5.0 it stays visible.
    if (ProfileInt(m_strProfile, m_strModel, L"ShowSharedChk", 0) == 0 && fXpOrLater) {
        ShowWindow(GetDlgItem(m_hDlg, kIdShared), SW_HIDE);
        m_fSharedShown = false;
    }

    ChooseHelpFile();
    SetWindowLongPtrW(m_hDlg, GWL_EXSTYLE, GetWindowLongPtrW(m_hDlg, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    SetWindowContextHelpId(m_hDlg, kWindowHelpContext);

    CRefString strTitle;
    strTitle.LoadString(kTitleId, m_hResource.Get());
    strTitle += L" : ";
    // The title reads as the resource title, then " : ", then the printer name, or the port when
    // the printer name is empty.
    strTitle += m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter;
    SetWindowTextW(m_hDlg, strTitle);

    wchar_t szSection[LUM_PATH_UNITS] = {};
    int cchSection = LUM_PATH_UNITS;
    const bool fSection = SelectLangSection(szSection, &cchSection, m_strProfile) == LANGSEL_OK;
    // Sound stays hidden when no language section is found or when its SOUND value is 0.
    m_fSoundHidden = !fSection || ProfileInt(m_strProfile, szSection, L"SOUND", 0) == 0;

    // Must run before the list is built: OpenTargetKey sets m_strTargetKey, which CreateNtfyList
    // needs.
    GetFromReg();

    m_list.Init(GetDlgItem(m_hDlg, kIdList), m_hBitmaps);
    CreateNtfyList();
    m_list.FitColumns();

    // The selector takes the normalised registry values before it is built.
    m_selector.fEnabled = int(m_dwTrayIconEnable);
    m_selector.nSelected = int(m_dwTrayIconSelected);
    UpdateData(0);
    m_selector.Build(m_hBitmaps);
    // All four previews are loaded once, and ShowPreview only switches among them.
    for (int i = 0; i < 4; ++i)
        m_hPreview[i].Reset(static_cast<HBITMAP>(
            LoadImageW(m_hBitmaps, MAKEINTRESOURCEW(kPreviewIds[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ShowPreview();

    m_hTrayPicture.Reset(
        static_cast<HICON>(LoadImageW(m_hBitmaps, MAKEINTRESOURCEW(kTrayPictureId), IMAGE_ICON, 16, 16, 0)));
    SendDlgItemMessageW(m_hDlg, kIdTrayPicture, STM_SETICON, reinterpret_cast<WPARAM>(m_hTrayPicture.Get()), 0);
    if (m_fSoundHidden) {
        ShowWindow(GetDlgItem(m_hDlg, kIdSound), SW_HIDE);
        ShowWindow(GetDlgItem(m_hDlg, kIdSoundPicture), SW_HIDE);
    } else {
        m_hSoundPicture.Reset(
            static_cast<HICON>(LoadImageW(m_hBitmaps, MAKEINTRESOURCEW(kSoundPictureId), IMAGE_ICON, 0, 0, 0)));
        SendDlgItemMessageW(m_hDlg, kIdSoundPicture, STM_SETICON, reinterpret_cast<WPARAM>(m_hSoundPicture.Get()),
                            0);
    }

    InitSharedCheck();
    InitHtmlHelp();
    // The controls are set once more after the shared check and the help are set up.
    UpdateData(0);
    return 1;
}

void CLumEnvDlg::ShowPreview() noexcept {
    // When the tray icon is off, index 3 is shown whatever picture is chosen.
    const int nIndex = m_dwTrayIconEnable == 1 ? int(prefs::NormalisePicture(m_dwTrayIconSelected)) : 3;
    SendDlgItemMessageW(m_hDlg, kIdPreview, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(m_hPreview[nIndex].Get()));
}

// ------------------------------------------------------------ registry

bool CLumEnvDlg::OpenTargetKey(CRegKey& hKey) noexcept {
    wchar_t szPath[kTargetPathUnits] = {};
    BOOL fNetwork = FALSE, fCreated = FALSE;
    // Creates the key when it is missing; this fails only on an empty path or an open error.
    GetOrCreateTargetPrnKey(m_strPrinter, m_strPort, m_strModel, &fNetwork, szPath, &fCreated, m_strDriver);
    if (!szPath[0]) return false;
    // Kept for CreateNtfyList, which builds the Notify path from it.
    m_strTargetKey = szPath;
    return RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_ALL_ACCESS, hKey.Put()) == ERROR_SUCCESS;
}

int CLumEnvDlg::GetFromReg() noexcept { return GetBaseFromReg(); }

int CLumEnvDlg::GetBaseFromReg() noexcept {
    CRegKey hKey;
    if (!OpenTargetKey(hKey)) return 0;
    m_dwSoundNotifyEnable =
        m_fSoundHidden ? 0 : ReadOrDefault(hKey.Get(), L"SoundNotifyEnable", m_strProfile, m_strModel);
    m_dwTrayIconEnable = ReadOrDefault(hKey.Get(), L"TrayIconEnable", m_strProfile, m_strModel);
    m_dwTrayIconSelected = ReadOrDefault(hKey.Get(), L"TrayIconSelected", m_strProfile, m_strModel);
    // Normalising happens after any profile default was written back, so the stored value may
    // differ from the member.
    m_dwSoundNotifyEnable = prefs::NormaliseFlag(m_dwSoundNotifyEnable);
    m_dwTrayIconEnable = prefs::NormaliseFlag(m_dwTrayIconEnable);
    m_dwTrayIconSelected = prefs::NormalisePicture(m_dwTrayIconSelected);
    ReadSharedState();
    UpdateData(0);
    return 1;
}

void CLumEnvDlg::UpdateData(int nDirection) noexcept {
    // Before the dialog exists there are no controls to sync.
    if (!m_hDlg) return;
    // 1 copies the control states into the members; any other value pushes the members into the
    // controls.
    if (nDirection == 1) {
        m_dwTrayIconEnable = GetCheck(m_hDlg, kIdTray);
        m_dwSoundNotifyEnable = GetCheck(m_hDlg, kIdSound);
        // A hidden shared box keeps the choice read at start.
        if (m_fSharedShown) m_nSharedChoice = int(GetCheck(m_hDlg, kIdShared));
        return;
    }
    SetCheck(m_hDlg, kIdTray, m_dwTrayIconEnable);
    SetCheck(m_hDlg, kIdSound, m_dwSoundNotifyEnable);
    SetCheck(m_hDlg, kIdShared, DWORD(m_nSharedChoice));
}

void CLumEnvDlg::CreateNtfyList() noexcept {
    SetNotifyDefaults(m_strTargetKey, m_strModel, m_strProfile);
    CRegKey hNotify;
    // Without a target path hNotify stays null: values then come from the profile and nothing is
    // written.
    if (!m_strTargetKey.IsEmpty())
        RegCreateKeyExW(HKEY_CURRENT_USER, m_strTargetKey + L"\\Notify", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        hNotify.Put(), nullptr);
    int nIndex = 0, nCount = 0, nCode = 0;
    wchar_t szText[260];
    while (GetNotifyItem(m_hResource.Get(), &nIndex, nullptr, &nCode) == 0) ++nCount;
    // With nothrow, a failed allocation leaves zero items and an empty list.
    m_pItems.reset(nCount > 0 ? new (std::nothrow) NOTIFY_ITEM[size_t(nCount)] : nullptr);
    m_nItems = m_pItems ? nCount : 0;
    nIndex = 0;
    for (int i = 0; i < m_nItems; ++i) {
        szText[0] = L'\0';
        if (GetNotifyItem(m_hResource.Get(), &nIndex, szText, &nCode) != 0) break;
        NOTIFY_ITEM& item = m_pItems[size_t(i)];
        lstrcpynW(item.szItemText, szText, 260);
        item.dwNotifyCode = DWORD(nCode);
        // Example: code 12 gives the value name 012 and the profile key ITEM012.
        _snwprintf(item.szValueName, 260, L"%03d", nCode);
        DWORD dw = 0;
        if (!prefs::ReadDword(hNotify.Get(), item.szValueName, dw)) {
            dw = DWORD(ProfileInt(m_strProfile, m_strModel, CRefString(L"ITEM") + item.szValueName, 0));
            // A missing value is seeded from the profile; e.g. ITEM012=1 turns that row on.
            if (hNotify) WriteDword(hNotify.Get(), item.szValueName, dw);
        }
        item.nNotifyFlag = int(prefs::NormaliseFlag(dw));
        m_list.InsertRow(i, item.szItemText, item.dwNotifyCode, item.nNotifyFlag);
    }
    // AlwaysGreater keeps the list view's own order; no keys are compared.
    ListView_SortItems(m_list.Window(), &AlwaysGreater, 0);
}

int CLumEnvDlg::SetToReg() noexcept { return SetBaseToReg(); }

int CLumEnvDlg::SetBaseToReg() noexcept {
    CRegKey hKey;
    // Nothing is written when the target key cannot be opened, and 0 is returned.
    if (!OpenTargetKey(hKey)) return 0;
    // The control states are read first, so the written values match the dialog.
    UpdateData(1);
    WriteDword(hKey.Get(), L"SoundNotifyEnable", m_dwSoundNotifyEnable);
    WriteDword(hKey.Get(), L"TrayIconEnable", m_dwTrayIconEnable);
    WriteDword(hKey.Get(), L"TrayIconSelected", m_dwTrayIconSelected);
    CRegKey hNotify;
    if (RegCreateKeyExW(hKey.Get(), L"Notify", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, hNotify.Put(), nullptr) !=
        ERROR_SUCCESS)
        return 1;
    for (int nRow = 0, nRows = m_list.RowCount(); nRow < nRows; ++nRow) {
        const DWORD dwCode = m_list.RowCode(nRow);
        // Rows are matched to items by code, and every item with that code takes the row's state.
        for (int i = 0; i < m_nItems; ++i) {
            NOTIFY_ITEM& item = m_pItems[size_t(i)];
            if (item.dwNotifyCode != dwCode) continue;
            item.nNotifyFlag = m_list.IsRowOn(nRow);
            WriteDword(hNotify.Get(), item.szValueName, DWORD(item.nNotifyFlag));
        }
    }
    return 1;
}

// ------------------------------------------------------------ commands

void CLumEnvDlg::OnDefault() noexcept {
    UpdateData(1);
    // Defaults restore only the sound flag and the list rows; the tray settings stay as they are.
    m_dwSoundNotifyEnable = DWORD(ProfileInt(m_strProfile, m_strModel, L"SoundNotifyEnable", 0));
    if (m_fSoundHidden) m_dwSoundNotifyEnable = 0;
    for (int nRow = 0, nRows = m_list.RowCount(); nRow < nRows; ++nRow) {
        wchar_t szName[16];
        // Example: row code 9 looks up ITEM009, and only a profile value of 1 turns the row on.
        _snwprintf(szName, 16, L"ITEM%03u", unsigned(m_list.RowCode(nRow)));
        m_list.SetRowState(nRow, ProfileInt(m_strProfile, m_strModel, szName, 0) == 1 ? 1 : 0);
    }
    UpdateData(0);
}

void CLumEnvDlg::OnIconEnable() noexcept {
    UpdateData(1);
    m_selector.fEnabled = int(m_dwTrayIconEnable);
    m_selector.nSelected = int(m_dwTrayIconSelected);
    ShowPreview();
    // Tray on fills the selector with pictures; tray off empties it.
    if (m_dwTrayIconEnable == 1) m_selector.Fill();
    else m_selector.Empty();
    UpdateData(0);
}

void CLumEnvDlg::OnIconSelected(int nPicture) noexcept {
    UpdateData(1);
    // The chosen picture is normalised before the selector and the preview follow it.
    m_dwTrayIconSelected = prefs::NormalisePicture(DWORD(nPicture));
    m_selector.nSelected = int(m_dwTrayIconSelected);
    ShowPreview();
    // Redraws the selector so that its highlight moves to the new picture.
    InvalidateRect(m_selector.Window(), nullptr, FALSE);
    UpdateData(0);
}

void CLumEnvDlg::OnOK() noexcept {
    UpdateData(1);
    SetToReg();
    // The sharing agent is switched only when the choice differs from the one at start.
    if (m_nSharedChoice != m_nSharedAtStart) SwitchAgentAtOK();
    // IDOK makes LumenSetting register the startup entry and start the tray.
    EndDialog(m_hDlg, IDOK);
}
