// The status window's ink popups (ink-order program, ink monitor), its
// support address, help topic, tips fold, troubleshooting actions and the
// service-call message, and the cartridge information button.
#include <memory>
#include <string>

#include "dialogs/buynowurl.h"
#include "dialogs/inkinfo.h"
#include "dialogs/inkmonitor.h"
#include "dialogs/inkorder.h"
#include "dialogs/inkorderrules.h"
#include "dialogs/iourl.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/nvdi.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/globalinfo.h"
#include "monitor/printerstatus.h"
#include "monitor/regsetup.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailsupport.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/troubleguide.h"

namespace {

// The command identifiers that OnSupportCommand dispatches. IDC_INKORDER_BTN and
// IDC_INKORDER_PROGRESS_BTN both lead to OnInkOrderBtn, and IDC_SUB_BTN only writes a trace line.
enum : UINT {
    IDC_SERVICE_CALL = 91,
    IDC_TROUBLE_SHOOT_BTN = 215,
    IDC_TIPS_BTN = 317,
    IDC_HELP_BTN = 320,
    IDC_SUB_BTN = 325,
    IDC_SUPPORT_BTN = 386,
    IDC_INKORDER_BTN = 388,
    IDC_INKORDER_PROGRESS_BTN = 389,
    IDC_VREXINFO_BTN = 30600,
};

// Resource strings of the support button.
constexpr UINT kIdsSupportFailed = 1225;
constexpr UINT kIdsSupportFailedCaption = 1609;
// The question and its caption appear only for a kind-2 (TS_URL) support address, and only when
// the model profile's SupportDialog entry is 1.
constexpr UINT kIdsSupportAsk = 1610;
constexpr UINT kIdsSupportAskCaption = 1611;

// HTML Help's command for a topic by context number (HH_HELP_CONTEXT).
constexpr UINT kHhHelpContext = 0x000F;

// The ink monitor's colour record: what is written as "Color".
constexpr wchar_t kInkMonitorColor[] = L"CL";

// The cartridge information dialog publishes its window in the view's slot
// while it runs, so that the end of the status window and a change of dialog
// type can close it.
class CViewInkInfoDlg : public CInkInfoDlg {
public:
    // phSlot may be null, and then the dialog publishes nothing. The slot is filled only once
    // OnInitDialog runs, that is, once the window exists.
    explicit CViewInkInfoDlg(HWND* phSlot) noexcept : m_phSlot(phSlot) {}
    // Clearing the slot when the dialog object ends keeps the slot from holding the handle of a
    // window that ended with the object.
    ~CViewInkInfoDlg() override {
        if (m_phSlot) *m_phSlot = nullptr;
    }
    // The handle is published before the base initialisation runs, so the slot is set for the
    // whole life of the window.
    INT_PTR OnInitDialog() noexcept override {
        if (m_phSlot) *m_phSlot = m_hWnd;
        return CInkInfoDlg::OnInitDialog();
    }

private:
    // This is not owned. It points into the view's storage, so that storage must outlive the
    // dialog object.
    HWND* m_phSlot;
};

// A machine key for reading, in the normal view, else the 32-bit view; null
// when neither opens.
std::unique_ptr<CRegistryKey> OpenMachineKey(LPCWSTR pszPath) {
    // The key is opened for reading in the normal registry view first.
    auto pKey = std::make_unique<CRegistryKey>(HKEY_LOCAL_MACHINE, pszPath, FALSE, KEY_READ);
    if (pKey->IsOpen()) return pKey;
    // OpenHklm32 reports success with 1. The same object is then returned, now holding the key
    // from the 32-bit view.
    if (pKey->OpenHklm32(pszPath) == 1) return pKey;
    return nullptr;
}

// Null or empty paths give false before any system call. Otherwise only the success of
// FindFirstFileW matters, and its handle is closed at once.
bool FileExists(LPCWSTR pszPath) noexcept {
    if (!pszPath || !*pszPath) return false;
    WIN32_FIND_DATAW fd{};
    HANDLE h = FindFirstFileW(pszPath, &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

}  // namespace

// ------------------------------------------------------------ support addresses

CRefString FindSupportValue(LPCWSTR pszBaseKey, LPCWSTR pszValue, bool fFileCheck) {
    // A base path of MAX_PATH characters or more gives an empty result before any registry access.
    // Each sub-key path is held to the same limit below.
    if (!pszBaseKey || wcslen(pszBaseKey) >= MAX_PATH) return CRefString();
    // The base key is opened first so that its sub-keys can be enumerated. If it is absent,
    // nothing is read.
    const std::unique_ptr<CRegistryKey> pBase = OpenMachineKey(pszBaseKey);
    if (!pBase) return CRefString();
    // Reads pszValue from one sub-key. A missing sub-key, an empty value or, with fFileCheck, a
    // value naming no existing file all give an empty string, which keeps the search going.
    auto readFrom = [&](LPCWSTR pszSub) -> CRefString {
        const std::wstring sPath = std::wstring(pszBaseKey) + L"\\" + pszSub;
        if (sPath.size() >= MAX_PATH) return CRefString();
        const std::unique_ptr<CRegistryKey> pKey = OpenMachineKey(sPath.c_str());
        if (!pKey) return CRefString();
        // The default is empty, and the read is capped at MAX_PATH wide characters.
        CRefString str = pKey->QueryString(pszValue, L"", MAX_PATH * sizeof(wchar_t));
        if (fFileCheck && !FileExists(str)) str.Clear();
        return str;
    };
    // Sub-key E is tried before any enumeration. In the tests, with sub-keys A, B and E all
    // holding addresses, E's address comes back even though A enumerates first.
    CRefString str = readFrom(L"E");
    // The loop walks index by index until a sub-key yields text. An empty EnumKey result marks the
    // end of the sub-keys and leaves the result empty. With only A and B present, the tests get
    // A's value.
    for (DWORD i = 0; str.IsEmpty(); ++i) {
        const CRefString strSub = pBase->EnumKey(i);
        if (strSub.IsEmpty()) break;
        str = readFrom(strSub);
    }
    return str;
}

// Fills m_strSupportURL and m_nSupportKind for OnSupportButton. Kind 1 is a key file found under
// "<driver> Remedan", kind 2 is an address under "<driver> TS_URL", and kind 0 means neither was
// found.
void CDetail::GetSupportURL() noexcept {
    CTraceLog log(L"CDetail::GetSupportURL");
    // The pair is reset first, so an early return (no driver name) leaves kind 0 and an empty
    // address.
    m_strSupportURL.Clear();
    m_nSupportKind = 0;
    try {
        const CRefString& strDriver = BaseInfo().DriverName;
        if (strDriver.IsEmpty()) return;
        const CRefString strRemedan = CRefString(L"software\\NORVA\\") + strDriver + L" Remedan";
        // The key file must exist on disk to count. A missing file lets the search fall through to
        // the support address.
        m_strSupportURL = FindSupportValue(strRemedan, L"KeyFile", true);
        if (!m_strSupportURL.IsEmpty()) {
            m_nSupportKind = 1;
            return;
        }
        const CRefString strTs = CRefString(L"software\\NORVA\\") + strDriver + L" TS_URL";
        // Addresses are taken as written, with no file check.
        m_strSupportURL = FindSupportValue(strTs, L"TSupportURL", false);
        if (!m_strSupportURL.IsEmpty()) m_nSupportKind = 2;
    } catch (...) {
        m_strSupportURL.Clear();
        m_nSupportKind = 0;
    }
}

// Opens whatever GetSupportURL stored, through the shell.
void CDetail::OnSupportButton() noexcept {
    CTraceLog log(L"CDetail::OnSupportButton");
    // Only kind-2 addresses ask first, and only when the model's SupportDialog profile entry is 1.
    // Any answer other than Yes opens nothing.
    if (m_nSupportKind == 2 && GetModelProfileInt(m_strProfile, m_strModel, L"SupportDialog", 0) == 1) {
        CRefString strText, strCaption;
        strText.LoadString(kIdsSupportAsk);
        strCaption.LoadString(kIdsSupportAskCaption);
        if (MessageBoxRtl(m_hWnd, strText, strCaption, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    }
    const HINSTANCE hResult =
        UiCalls().pfnShellExecute(m_hWnd, nullptr, m_strSupportURL, nullptr, nullptr, SW_SHOWNORMAL);
    // The HINSTANCE result carries only a status. A value above 32 means the open succeeded, and
    // nothing more is shown.
    if (reinterpret_cast<INT_PTR>(hResult) > 32) return;
    CRefString strText, strCaption;
    strText.LoadString(kIdsSupportFailed);
    // The failure text gets a suffix naming the kind: " 3" for a key file (kind 1) and " 4"
    // otherwise. The test with a TS_URL address sees text ending in " 4".
    strText += m_nSupportKind == 1 ? L" 3" : L" 4";
    strCaption.LoadString(kIdsSupportFailedCaption);
    // The failure box has only an OK button.
    UiCalls().pfnMessageBox(m_hWnd, strText, strCaption, MB_OK);
}

// ------------------------------------------------------------ ink order

void CDetail::CheckInkOrderURL() noexcept {
    // Without a view there are no buttons to set.
    if (!m_pView) return;
    try {
        // The first argument is 1 only when IoUrlKeyExists finds the driver's key. Any exception
        // turns the ink-order buttons off.
        m_pView->SetInkOrderButtons(IoUrlKeyExists(BaseInfo().DriverName) ? 1 : 0, nullptr);
    } catch (...) {
        m_pView->SetInkOrderButtons(0, nullptr);
    }
}

// Only a non-empty custom caption changes anything. The allowed flag already held in the button
// view is passed back unchanged rather than recomputed.
void CDetail::SetWhereToBuyCaption() noexcept {
    if (!m_pView) return;
    try {
        CInkOrder order;
        const CRefString strCaption = order.GetCustomBtnWhereToBuy(BaseInfo().DriverName);
        if (!strCaption.IsEmpty()) m_pView->SetInkOrderButtons(m_pView->m_buttonView.m_fInkOrderAllowed, strCaption);
    } catch (...) {
        // The buttons keep their resource caption.
    }
}

// For tank-type printers, the first border line is stored as InkOrderLevel_1 only when that value
// reads back as 0xFFFFFFFF (never stored). The disable state is then reset, and the view gets the
// first border as its warning level.
void CDetail::InitInkOrderBorders() noexcept {
    CTraceLog log(L"CDetail::InitInkOrderBorders");
    try {
        CInkOrder order;
        if (order.m_fTankType) {
            // GetBorderLine fills order.m_borders from the driver's key before the borders are
            // stored or shown.
            order.GetBorderLine(BaseInfo().DriverName);
            CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_ALL_ACCESS);
            // An empty key path is excluded, so nothing is written outside the printer key. A
            // level already stored is never overwritten here.
            if (!m_strPrinterKey.IsEmpty() && key.IsOpen() && key.QueryDWORD(L"InkOrderLevel_1") == 0xFFFFFFFFu)
                key.SetDWORD(L"InkOrderLevel_1", order.m_borders.dw[0]);
        }
        // This runs with or without a tank type. The tests show it resets InkOrderDisable to 0
        // only when m_fTankType is set.
        order.SetDisableState(m_strPrinterKey);
        // dw[0] goes to the view whether or not this call stored it.
        if (m_pView) m_pView->SetInkWarningLevel(int(order.m_borders.dw[0]));
    } catch (...) {
        // The panes keep their default warning level.
    }
}

// Makes the same SetDisableState call as InitInkOrderBorders, without the border work. Failures
// are ignored.
void CDetail::ResetInkOrderDisable() noexcept {
    try {
        CInkOrder order;
        order.SetDisableState(m_strPrinterKey);
    } catch (...) {
    }
}

// Gathers what DecideInkOrder needs and then applies its decision. The inputs are the lowest ink
// level, the driver's borders, the stored level, the last level, the disable flag and whether the
// dialog is open. The decision may store a new level, start the ink-order program and record the
// last level. In the tests, lowest 9 with stored level 10 and last 15 starts AUTO10 and leaves
// level 10 and last 9.
void CDetail::PopupInkOrder() noexcept {
    CTraceLog log(L"CDetail::PopupInkOrder");
    try {
        const CRefString& strDriver = BaseInfo().DriverName;
        // The user's IoEnablePopup wins over the driver's EnablePopup when present. With neither
        // value set, the popup is off, as the decision-walk cases check.
        if (!IsInkOrderPopupOn(m_strPrinterKey, strDriver)) {
            log.Print(L"EnablePopup is 0\n");
            return;
        }
        StatusBuff sb{};
        InitStatusBuff(sb);
        InkOrderFacts f;
        f.fPopupOn = true;
        // A status without an ink record has no level to decide on.
        if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusBuffer(sb) ||
            !LowestInkLevel(sb, LUM_STATUS_MAX_INKS, &f.byMin)) {
            // A missing status object, a failed read or a status with no inks ends here before any
            // registry access.
            log.Print(L"no ink levels\n");
            return;
        }
        CInkOrder order;
        f.fTankType = order.m_fTankType != 0;
        f.borders = order.m_borders;
        CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_ALL_ACCESS);
        // Registry facts are gathered only with a non-empty, open key. Otherwise DecideInkOrder
        // sees the defaults of InkOrderFacts.
        f.fKeyOpen = !m_strPrinterKey.IsEmpty() && key.IsOpen();
        if (f.fKeyOpen) {
            // A missing last level reads as 100.
            f.dwLastStored = key.QueryDWORD(L"InkOrderLast_1", 100);
            const DWORD dwLevel = key.QueryDWORD(L"InkOrderLevel_1");
            // 0xFFFFFFFF marks a level that was never stored, matching the check in
            // InitInkOrderBorders.
            f.fLevelStored = dwLevel != 0xFFFFFFFFu;
            f.dwLevelStored = dwLevel;
            f.fDisabled = key.QueryDWORD(L"InkOrderDisable", 0) == 1;
        }
        // CheckPopupState gives 1 while the program's named mutex exists. In the "dialog on
        // screen" case no start happens, but the last level still moves from 100 to 15.
        f.fDialogOpen = order.CheckPopupState(m_strPrinterKey) == 1;
        const InkOrderDecision d = DecideInkOrder(f);
        if (d.fWriteLevel) key.SetDWORD(L"InkOrderLevel_1", d.dwNewLevel);
        // dwModeBorder picks the /T mode of the argument file: 20 gives AUTO20 and 5 gives AUTO05.
        if (d.fPopup) order.CallInkOrder(sb, d.dwModeBorder);
        // The last level is written after the start attempt. It is the lowest ink as read from
        // this status.
        if (d.fWriteLast) key.SetDWORD(L"InkOrderLast_1", f.byMin);
    } catch (...) {
        // The decision never troubles the window.
    }
    // This is reached on every path except the two early returns inside the try block.
    log.Print(L"Exit CDetail::PopupInkOrder\n");
}

// Acts only for tank-type printers. It opens the buy-now address with the ink-status part built
// from the current status. In the tests a question comes first, and a cancelled answer opens
// nothing.
void CDetail::OnInkOrderBtn() noexcept {
    CTraceLog log(L"CDetail::OnInkOrderBtn");
    try {
        CInkOrder order;
        if (!order.m_fTankType) return;
        StatusBuff sb{};
        InitStatusBuff(sb);
        // A failed read is ignored, and the URL is then built from the initialised buffer.
        if (m_pPrinterStatus) m_pPrinterStatus->GetStatusBuffer(sb);
        OpenBuyNowURL(nullptr, CPrinterStatus::GetInkStatusURL(sb));
    } catch (...) {
    }
}

// ------------------------------------------------------------ ink monitor

void CDetail::PopupInkMonitor() noexcept {
    // Starts the ink monitor with kind E on an ink end, that is, error 5 with an ink at 0. On the
    // first ink warning it starts with the low kind from InkMonitorLowKind. InkRemain, Popup and
    // LowRemain in the printer's ink-monitor key are kept up to date along the way.
    CTraceLog log(L"CDetail::PopupInkMonitor");
    try {
        const CRefString strDriver = BaseInfo().DriverName;
        if (strDriver.IsEmpty()) return;
        int nEnvCheck = 1;
        // A negative result stops everything, with only a trace line.
        if (CheckIniFlagIC_JP(strDriver, &nEnvCheck) < 0) {
            log.Print(L"error Check reg flag");
            return;
        }
        if (m_strPrinterKey.IsEmpty()) return;
        {
            // The per-printer IC_JP key can switch the monitor off with Disable set to 1 or
            // EnvCheck set to 0. A missing key or missing values leave it on.
            const CRefString strIcJp = m_strPrinterKey + L"\\IC_JP";
            CRegistryKey key(HKEY_CURRENT_USER, strIcJp, FALSE, KEY_READ);
            if (key.IsOpen()) {
                if (key.QueryDWORD(L"Disable", 0) == 1) return;
                if (key.QueryDWORD(L"EnvCheck", 1) == 0) {
                    log.Print(L"Environment check = disable");
                    return;
                }
            }
        }
        StatusBuff sb{};
        InitStatusBuff(sb);
        if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusBuffer(sb)) {
            log.Print(L"Don't Get Status");
            return;
        }
        uint8_t byMin = 0;
        // Only the inks the reply holds; a reply without any gives no popup.
        if (!LowestInkLevel(sb, 4, &byMin)) return;

        // A per-printer path too long for the ink key gives no key name; an
        // empty name would open the user's root key and write the values there.
        const CRefString strInkKey = InkMonitorStateKey(m_strPrinterKey);
        CRegistryKey key;
        // Create makes the key when it is absent. With no name the key stays closed, and every
        // registry step guarded by IsOpen below is skipped.
        if (!strInkKey.IsEmpty()) key.Create(HKEY_CURRENT_USER, strInkKey, KEY_ALL_ACCESS);
        // A minimum at or above LUM_INK_LEVEL_CI is a level code, not an amount. The stored values
        // are then left alone: in the tests, codes 253 to 255 keep InkRemain 9 and LowRemain 18.
        const bool fCode = byMin >= LUM_INK_LEVEL_CI;
        if (!fCode && key.IsOpen()) {
            // A level above the stored InkRemain counts as a rise. Popup goes back to 0 and
            // LowRemain is dropped, so the next warning starts over with kind L. In the tests, 18
            // after 0 resets the state this way.
            if (DWORD(byMin) > key.QueryDWORD(L"InkRemain", 0)) {
                key.SetDWORD(L"Popup", 0);
                RegDeleteValueW(key.GetHandle(), L"LowRemain");
            }
            key.SetString(L"Color", kInkMonitorColor);
            // InkRemain follows the latest minimum that is not a level code.
            key.SetDWORD(L"InkRemain", byMin);
        }
        CInkMonitor monitor;
        // This start does not return, so an ink warning in the same status can lead to a second
        // start in the loop below.
        if (sb.byError == 5 && byMin == 0)
            monitor.InkMonitorExec(m_strPrinter, strDriver, m_strPort, m_strModel, CRefString(L"E"));
        // The count is capped at the buffer's capacity, so the loop never reads past byWarning.
        const int nWarnings = sb.byWarningCount < LUM_STATUS_MAX_WARNINGS ? sb.byWarningCount : LUM_STATUS_MAX_WARNINGS;
        for (int i = 0; i < nWarnings; ++i) {
            // Warnings that are not ink warnings are passed over. In the tests, 0x30 is skipped
            // and 0x11 counts.
            if (!IsInkMonitorWarning(sb.byWarning[i], GlobalInfo().INKCOLORNUM)) continue;
            // Without an open key, the remembered low level reads as 0xFFFFFFFF, the same as when
            // none was ever stored.
            const DWORD dwLow = key.IsOpen() ? key.QueryDWORD(L"LowRemain", 0xFFFFFFFFu) : 0xFFFFFFFFu;
            bool fWriteLow = false;
            // Worked example from the tests: no LowRemain and level 18 give L and store 18. A
            // later level of 9, half of 18, gives LH.
            const wchar_t* pszKind = InkMonitorLowKind(dwLow, byMin, &fWriteLow);
            if (fWriteLow && key.IsOpen()) key.SetDWORD(L"LowRemain", byMin);
            monitor.InkMonitorExec(m_strPrinter, strDriver, m_strPort, m_strModel, CRefString(pszKind));
            // Only the first ink warning leads to a start.
            return;
        }
    } catch (...) {
    }
}

// ------------------------------------------------------------ tips and help

void CDetail::OnTipBtn() noexcept {
    // Toggles the tips fold, resizes the dialog to fit, and stores the choice as DisplayTips under
    // the printer key. It then moves the window if KeepOnScreenTop gives a new top for the new
    // height.
    if (!m_pView) return;
    CTipView& tips = m_pView->m_tipView;
    const int fShow = tips.m_fTipsShown ? 0 : 1;
    tips.ShowTips(fShow);
    m_pView->ChangeDialogSize();
    if (!m_strPrinterKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ | KEY_WRITE);
        if (key.IsOpen()) key.SetDWORD(L"DisplayTips", DWORD(fShow));
    }
    RECT rc{};
    if (!GetWindowRect(m_hWnd, &rc)) return;
    // The usable height is the full-screen client height plus the caption bar.
    const int nFull = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int nTop = KeepOnScreenTop(rc.top, m_pView->Height(), nFull);
    // Only a non-negative result moves the window. Size, z-order and activation stay as they are.
    if (nTop >= 0)
        SetWindowPos(m_hWnd, nullptr, rc.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDetail::OnHelpButton() noexcept {
    CTraceLog log(L"CDetail::OnHelpButton");
    if (!m_pView) return;
    const UINT nHelpId = m_pView->m_tipView.CurrentHelpId();
    // A tip without a help id opens nothing. So does a string that gives a negative context.
    if (nHelpId == 0) return;
    CRefString strId;
    strId.LoadString(nHelpId);
    const long nContext = HelpContextId(strId);
    if (nContext < 0) return;
    const CNvdi nvdi(BaseInfo().DriverName, m_strModel, m_strPrinter, m_strPort);
    const CRefString strHelp = nvdi.GetHelpFile(m_strProfile);
    log.Print(L"help %s context %ld\n", static_cast<LPCWSTR>(strHelp), nContext);
    if (IsChmFile(strHelp)) {
        // The HTML Help window handle is kept in m_hHelpWindow. The WinHelp path keeps no handle.
        m_hHelpWindow = UiCalls().pfnHtmlHelp(GetDesktopWindow(), strHelp, kHhHelpContext, DWORD_PTR(nContext));
    } else {
        UiCalls().pfnWinHelp(GetDesktopWindow(), strHelp, HELP_CONTEXT, ULONG_PTR(nContext));
    }
}

// ------------------------------------------------------------ troubleshooting

void CDetail::OnTroubleShootButton() noexcept {
    // Runs the action the printer status names for troubleshooting. While it runs,
    // m_fTroubleshooting is 1 and auto-hide is off. Both are restored afterwards, and a status
    // re-read is posted.
    CTraceLog log(L"CDetail::OnTroubleShootButton");
    if (!m_pPrinterStatus) return;
    TsInfo ts;
    const DWORD dwType = m_pPrinterStatus->GetTroubleDialogInfo(ts);
    if (dwType == TROUBLESHOOT_TYPE_NONE) return;
    m_fTroubleshooting = 1;
    const int fAutoHide = m_fAutoHide;
    m_fAutoHide = 0;
    switch (dwType) {
    // For type 1, ts.strText is opened through the shell.
    case 1:
        UiCalls().pfnShellExecute(m_hWnd, nullptr, ts.strText, nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case TROUBLESHOOT_TYPE_RESOURCE: {
        // The button is disabled while the modal guide runs, so a second guide cannot be started
        // from it.
        HWND hButton = GetDlgItem(m_hWnd, IDC_TROUBLE_SHOOT_BTN);
        if (hButton) EnableWindow(hButton, FALSE);
        RunTroubleGuide(m_hWnd, ts.hResource);
        // The window may have begun to end while the guide ran.
        if (!m_fEnd && hButton && IsWindow(hButton)) EnableWindow(hButton, TRUE);
        break;
    }
    case TROUBLESHOOT_TYPE_UTILITY:
    case TROUBLESHOOT_TYPE_WINDOW:
    case TROUBLESHOOT_TYPE_SETUP:
    case TROUBLESHOOT_TYPE_PAPERJAM:
        // These four types go to the utility library. Only the window type uses ts.nValue, cut to
        // a WORD.
        RunTroubleUtility(dwType, BaseInfo().UtilityDllName, m_strPrinter, BaseInfo().DriverName, m_strPort,
                          m_strModel, WORD(ts.nValue));
        break;
    default:
        break;
    }
    // The caller's earlier auto-hide value comes back, not a fixed one. The tests check that 1
    // returns as 1.
    m_fAutoHide = fAutoHide;
    m_fTroubleshooting = 0;
    // The stored status is read again now that results count once more.
    if (!m_fEnd && m_hWnd) PostMessageW(m_hWnd, WM_RESULT_NBSTATUS, 1, 0);
}

// The library stays loaded only for this call and is released when hLib leaves scope. A missing
// library, an unknown type or a missing entry calls nothing, as the tests check with an entry-less
// library and a path that does not exist.
void RunTroubleUtility(DWORD dwType, LPCWSTR pszLibrary, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                       LPCWSTR pszModel, WORD wValue) noexcept {
    using PFN_Utility = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
    using PFN_UtilityValue = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, WORD);
    if (!pszLibrary || !*pszLibrary) return;
    CLibrary hLib(LumLoadLibrary(pszLibrary));
    if (!hLib) return;
    // The entry names are narrow strings because GetProcAddress takes ANSI names.
    const char* pszEntry = nullptr;
    switch (dwType) {
    case TROUBLESHOOT_TYPE_SETUP:
        pszEntry = "UtSetupfromLumW";
        break;
    case TROUBLESHOOT_TYPE_UTILITY:
        pszEntry = "UtInkReplacementW";
        break;
    case TROUBLESHOOT_TYPE_WINDOW:
        pszEntry = "WndInkReplacementW";
        break;
    case TROUBLESHOOT_TYPE_PAPERJAM:
        pszEntry = "WndMethodPaperJamW";
        break;
    default:
        return;
    }
    FARPROC pfn = GetProcAddress(hLib.Get(), pszEntry);
    if (!pfn) return;
    // The window type's entry takes a fifth WORD argument. The other entries take the four names
    // only.
    if (dwType == TROUBLESHOOT_TYPE_WINDOW)
        reinterpret_cast<PFN_UtilityValue>(reinterpret_cast<void*>(pfn))(pszPrinter, pszDriver, pszPort, pszModel,
                                                                         wValue);
    else
        reinterpret_cast<PFN_Utility>(reinterpret_cast<void*>(pfn))(pszPrinter, pszDriver, pszPort, pszModel);
}

// ------------------------------------------------------------ service call

void CDetail::OnServiceCall() noexcept {
    // The stored message is keyed by the printer name, or by the port when the printer name is
    // empty.
    const CRefString& strName = m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter;
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3\\LUMData", FALSE, KEY_READ);
    // No key, or no stored text for the name, shows nothing.
    if (!key.IsOpen()) return;
    const CRefString strText = key.QueryString(strName, L"", MAX_PATH * sizeof(wchar_t));
    if (!strText.IsEmpty()) MessageBoxRtl(m_hWnd, strText, L"Service Call Error!", MB_ICONINFORMATION);
}

// ------------------------------------------------------------ the commands

void CDetail::OnSupportCommand(UINT nId) noexcept {
    // Dispatches the support-related commands of the status window. Ids not listed are ignored.
    switch (nId) {
    case IDC_VREXINFO_BTN:
        OnVrexInfoButton();
        break;
    case IDC_SERVICE_CALL:
        OnServiceCall();
        break;
    case IDC_TROUBLE_SHOOT_BTN:
        OnTroubleShootButton();
        break;
    case IDC_TIPS_BTN:
        OnTipBtn();
        break;
    case IDC_HELP_BTN:
        OnHelpButton();
        break;
    case IDC_SUPPORT_BTN:
        OnSupportButton();
        break;
    case IDC_INKORDER_BTN:
    case IDC_INKORDER_PROGRESS_BTN:
        OnInkOrderBtn();
        break;
    // The job button only leaves a trace line here.
    case IDC_SUB_BTN: {
        CTraceLog log(L"CDetail::OnSupportCommand");
        log.Print(L"command %u: a job button\n", nId);
        break;
    }
    default:
        break;
    }
}

// Only one cartridge information dialog runs at a time. The view's slot holds its window while it
// is open, and CViewInkInfoDlg fills and clears that slot.
void CDetail::OnVrexInfoButton() noexcept {
    if (ViewInkInfoOpen()) return;
    CViewInkInfoDlg dlg(ViewInkInfoSlot());
    // The destructor of dlg clears the slot when this method returns.
    OpenInkInfoDialog(dlg, m_hWnd, m_strProfile, m_strPrinter);
}

// Shows the troubleshooting guide modally over hOwner, with the pages in hPages, and returns when
// it closes.
void RunTroubleGuide(HWND hOwner, HRSRC hPages) noexcept {
    CTroubleGuideDlg dlg;
    dlg.m_hOwner = hOwner;
    dlg.DoModal(hPages);
}
