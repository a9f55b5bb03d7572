// Help of the monitoring preferences: the Help button, F1 or the question
// mark on a control (WM_HELP) and the right mouse button (WM_CONTEXTMENU).
// A ".chm" help file goes to HTML Help with a window type of our own, any
// other file to WinHelp; both through the replaceable user-interface calls.
#include <windowsx.h>

#include <cwchar>

#include "dialogs/prefsdlg.h"
#include "foundation/lumhelpers.h"
#include "foundation/nvdi.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"

namespace {

// The context the Help button always opens; both tables also pair their first entry, the dialog
// template, with it.
constexpr DWORD kDialogContext = 0x3000;
// This window type is registered through HH_SET_WIN_TYPE and also appended after '>' to every
// topic address, so HTML Help shows topics in the window it describes.
constexpr wchar_t kWinTypeName[] = L"LumHH_Context";
// The command id of the single item PopUpHelpMenu builds, and the string resource for its text;
// only this id counts as the user choosing help.
constexpr UINT kHelpItemCommand = IDC_PREFS_HELP_ITEM, kHelpItemText = IDS_PREFS_HELP_ITEM;

// Control, help context; ended by a zero control. The same table serves the
// topic choice, the HTML Help text popups and WinHelp.
constexpr HELP_CONTEXT_ENTRY kHelpTable[] = {
    {IDD_PREFS, 0x3000},           {IDC_PREFS_GROUP_NOTIFY, 0x3005}, {IDC_PREFS_LIST, 0x3005},
    {IDC_PREFS_SOUND_ICON, 0x3005}, {IDC_PREFS_SOUND, 0x3005},        {IDC_PREFS_DEFAULTS, 0x3005},
    {IDC_PREFS_GROUP_TRAY, 0x3010}, {IDC_PREFS_TRAY_ICON, 0x3010},    {IDC_PREFS_TRAY, 0x3010},
    {IDC_PREFS_SELECTOR, 0x3010},   {IDC_PREFS_PREVIEW, 0x3010},      {IDC_PREFS_TEXT1, 0x3010},
    {IDC_PREFS_TEXT2, 0x3010},      {IDC_PREFS_SHARED, 0x3015},       {0, 0},
};
// The ink-shop variant's table: the same pairs headed by its own dialog template, plus three more
// controls; HelpTable picks it by m_fShopVariant.
constexpr HELP_CONTEXT_ENTRY kShopHelpTable[] = {
    {IDD_PREFS_SHOP, 0x3000},       {IDC_PREFS_GROUP_NOTIFY, 0x3005}, {IDC_PREFS_LIST, 0x3005},
    {IDC_PREFS_SOUND_ICON, 0x3005}, {IDC_PREFS_SOUND, 0x3005},        {IDC_PREFS_DEFAULTS, 0x3005},
    {IDC_PREFS_GROUP_TRAY, 0x3010}, {IDC_PREFS_TRAY_ICON, 0x3010},    {IDC_PREFS_TRAY, 0x3010},
    {IDC_PREFS_SELECTOR, 0x3010},   {IDC_PREFS_PREVIEW, 0x3010},      {IDC_PREFS_TEXT1, 0x3010},
    {IDC_PREFS_TEXT2, 0x3010},      {IDC_PREFS_SHARED, 0x3015},       {IDC_PREFS_INKORDER, 0x3020},
    {IDC_PREFS_PROMOTION, 0x3025},  {IDC_PREFS_PACKAGE, 0x3020},      {0, 0},
};
// The tables go as raw addresses to HELP_WM_HELP, HELP_CONTEXTMENU and the HTML Help text popups,
// which walk them as consecutive DWORD pairs, so no padding may sit between the two members.
static_assert(sizeof(HELP_CONTEXT_ENTRY) == 2 * sizeof(DWORD), "the help engines read pairs of DWORDs");

// A null handle, as GetDlgItem gives for a control the template lacks, or an unreadable rectangle
// never counts as a hit; the point is in screen coordinates.
bool IsInWindow(HWND hWnd, POINT pt) noexcept {
    RECT rc{};
    return hWnd && GetWindowRect(hWnd, &rc) && PtInRect(&rc, pt);
}

}  // namespace

const HELP_CONTEXT_ENTRY* CLumEnvDlg::HelpTable() const noexcept {
    return m_fShopVariant ? kShopHelpTable : kHelpTable;
}

bool CLumEnvDlg::IsChm() const noexcept { return IsChmFile(m_strHelpFile) != 0; }

// The HelpFile key of the language section SelectLangSection picks is joined to the install path;
// only when no key is found does the CNvdi lookup decide, and the file is cleared first so a
// failure leaves it empty.
void CLumEnvDlg::ChooseHelpFile() noexcept {
    m_strHelpFile.Clear();
    wchar_t szSection[LUM_PATH_UNITS] = {};
    int cchSection = LUM_PATH_UNITS;
    wchar_t szFile[LUM_PATH_UNITS] = {};
    if (SelectLangSection(szSection, &cchSection, m_strProfile) == LANGSEL_OK)
        GetPrivateProfileStringW(szSection, L"HelpFile", L"", szFile, LUM_PATH_UNITS, m_strProfile);
    if (szFile[0]) {
        wchar_t szPath[LUM_PATH_UNITS] = {};
        // A help path that does not fit is no help file at all.
        if (GetInstallPath(szPath, m_strDriver, m_strModel, m_strPrinter) && AppendBounded(szPath, szFile))
            m_strHelpFile = szPath;
        // Returning here keeps a key that was found but could not be joined from falling back to
        // the CNvdi file.
        return;
    }
    CNvdi nvdi(m_strDriver, m_strModel, m_strPrinter, m_strPort);
    m_strHelpFile = nvdi.GetHelpFile(m_strProfile);
}

// GetDlgItem is compared with the window for each table id until the zero control; 0 means no
// listed control or no dialog, and callers treat it as 'no topic'.
DWORD CLumEnvDlg::ContextOf(HWND hWnd) const noexcept {
    if (!hWnd || !m_hDlg) return 0;
    for (const HELP_CONTEXT_ENTRY* p = HelpTable(); p->dwControl; ++p)
        if (GetDlgItem(m_hDlg, int(p->dwControl)) == hWnd) return p->dwContext;
    return 0;
}

// A point inside OK, Cancel or control 9 gets the table's text popup when the control has no topic
// of its own.
bool CLumEnvDlg::IsOnButton(POINT pt) const noexcept {
    return IsInWindow(GetDlgItem(m_hDlg, IDOK), pt) || IsInWindow(GetDlgItem(m_hDlg, IDCANCEL), pt) ||
           IsInWindow(GetDlgItem(m_hDlg, 9), pt);
}

void CLumEnvDlg::InitHtmlHelp() noexcept {
    CTraceLog log(L"CLumEnvDlg::InitHtmlHelp");
    m_fHtmlHelpStarted = UiCalls().pfnHtmlHelp(nullptr, nullptr, HH_INITIALIZE,
                                               reinterpret_cast<DWORD_PTR>(&m_dwHelpCookie)) != nullptr;
    if (!IsChm()) return;
    HH_WINTYPE* pType = nullptr;
    const CRefString strQuery = m_strHelpFile + L">" + kWinTypeName;
    const HWND h = UiCalls().pfnHtmlHelp(m_hDlg, strQuery, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&pType));
    log.Print(L"HH_GET_WIN_TYPE : %p\n", static_cast<void*>(h));
}

void CLumEnvDlg::EndHtmlHelp() noexcept {
    // The cookie is handed back even when the start reported nothing: the
    // engine may have set it regardless.
    UiCalls().pfnHtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, m_dwHelpCookie);
    m_dwHelpCookie = 0;
    m_fHtmlHelpStarted = false;
}

// The record is rebuilt from scratch and registered before each F1 or chosen menu topic, so the
// window opens beside the current cursor, a quarter of the screen in each direction.
void CLumEnvDlg::SetHelpWinType() noexcept {
    HH_WINTYPE& t = m_winType;
    // Kept across the reset below, which would otherwise clear the caption.
    const LPCWSTR pszCaption = t.pszCaption;
    t = HH_WINTYPE{};
    t.cbStruct = sizeof t;
    t.fUniCodeStrings = TRUE;
    t.pszType = kWinTypeName;
    t.fsValidMembers = HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_SHOWSTATE | HHWIN_PARAM_TB_FLAGS |
                       HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER;
    t.dwExStyles = WS_EX_TOOLWINDOW;
    t.nShowState = 9;
    t.hwndCaller = m_hDlg;
    t.pszCaption = pszCaption;
    const BYTE kTabOrder[] = {0, 1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    static_assert(sizeof kTabOrder == sizeof t.tabOrder, "one byte per tab slot");
    memcpy(t.tabOrder, kTabOrder, sizeof kTabOrder);

    // Without a DC both stay 0, giving a 0 by 0 window at the cursor.
    int cxScreen = 0, cyScreen = 0;
    if (const HDC hdc = GetDC(m_hDlg)) {
        cxScreen = GetDeviceCaps(hdc, HORZRES);
        cyScreen = GetDeviceCaps(hdc, VERTRES);
        ReleaseDC(m_hDlg, hdc);
    }
    // At 1920 by 1080 the window is 480 by 270; with the cursor at (1800, 100) the right edge 2280
    // passes 1920, so it spans 1320 to 1800, while 100 + 270 = 370 fits and it runs down from 100.
    const int cx = cxScreen / 4, cy = cyScreen / 4;
    POINT pt{};
    GetCursorPos(&pt);
    RECT& rc = t.rcWindowPos;
    rc.left = pt.x, rc.right = pt.x + cx;
    if (rc.right > cxScreen) rc.left = pt.x - cx, rc.right = pt.x;
    rc.top = pt.y, rc.bottom = pt.y + cy;
    if (rc.bottom > cyScreen) rc.top = pt.y - cy, rc.bottom = pt.y;
    // Registered under the help file, so the '>LumHH_Context' suffix of ShowTopic's addresses
    // finds these settings.
    UiCalls().pfnHtmlHelp(m_hDlg, m_strHelpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_winType));
}

void CLumEnvDlg::ShowTopic(HWND hOwner, DWORD dwContext) noexcept {
    wchar_t szTopic[2 * LUM_PATH_UNITS];
    const int n = _snwprintf(szTopic, 2 * LUM_PATH_UNITS, L"%s::HTML\\0X%04X.htm>%s",
                             static_cast<LPCWSTR>(m_strHelpFile), unsigned(dwContext), kWinTypeName);
    // A topic address that does not fit would name another page: no help.
    if (n < 0 || n >= 2 * LUM_PATH_UNITS) return;
    UiCalls().pfnHtmlHelp(hOwner, szTopic, HH_DISPLAY_TOPIC, 0);
}

// HTML Help gets m_winType registered as it stands, without SetHelpWinType rebuilding it, then the
// dialog's own context.
void CLumEnvDlg::OnHelpButton() noexcept {
    if (IsChm()) {
        UiCalls().pfnHtmlHelp(m_hDlg, m_strHelpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_winType));
        UiCalls().pfnHtmlHelp(m_hDlg, m_strHelpFile, HH_HELP_CONTEXT, kDialogContext);
        return;
    }
    UiCalls().pfnWinHelp(m_hDlg, m_strHelpFile, HELP_CONTEXT, kDialogContext);
}

// WinHelp receives the whole table and finds the control itself; for HTML Help a listed control
// opens its topic and an unlisted one gets the text popup only with the mouse on a button. The
// message is always reported handled, even without HELPINFO.
BOOL CLumEnvDlg::OnHelpInfo(const HELPINFO* pInfo) noexcept {
    if (!pInfo) return TRUE;
    const HWND hItem = static_cast<HWND>(pInfo->hItemHandle);
    const auto dwTable = reinterpret_cast<ULONG_PTR>(HelpTable());
    if (!IsChm()) {
        UiCalls().pfnWinHelp(hItem, m_strHelpFile, HELP_WM_HELP, dwTable);
        return TRUE;
    }
    // Runs on every HTML Help F1, even when neither a topic nor a popup follows.
    SetHelpWinType();
    const DWORD dwContext = ContextOf(hItem);
    if (dwContext) {
        ShowTopic(hItem, dwContext);
        return TRUE;
    }
    if (IsOnButton(pInfo->MousePos)) UiCalls().pfnHtmlHelp(hItem, m_strHelpFile, HH_TP_HELP_WM_HELP, dwTable);
    return TRUE;
}

// For HTML Help, a listed control, or a point inside control 220, 221 or, in the ink-shop variant,
// the promotion control, yields a topic shown only after the user picks the menu item; of
// overlapping rectangles the last check wins.
void CLumEnvDlg::OnContextMenu(HWND hWnd, int x, int y) noexcept {
    const auto dwTable = reinterpret_cast<ULONG_PTR>(HelpTable());
    if (!IsChm()) {
        UiCalls().pfnWinHelp(hWnd, m_strHelpFile, HELP_CONTEXTMENU, dwTable);
        return;
    }
    const POINT pt{x, y};
    DWORD dwContext = ContextOf(hWnd);
    if (!dwContext) {
        if (IsInWindow(GetDlgItem(m_hDlg, 220), pt)) dwContext = 0x3005;
        if (IsInWindow(GetDlgItem(m_hDlg, 221), pt)) dwContext = 0x3010;
        if (m_fShopVariant && IsInWindow(GetDlgItem(m_hDlg, IDC_PREFS_PROMOTION), pt)) dwContext = 0x3025;
    }
    if (dwContext) {
        // A dismissed menu ends here, so neither the window type nor the topic is sent.
        if (!PopUpHelpMenu()) return;
        SetHelpWinType();
        ShowTopic(hWnd, dwContext);
        return;
    }
    if (IsOnButton(pt) && PopUpHelpMenu())
        UiCalls().pfnHtmlHelp(hWnd, m_strHelpFile, HH_TP_HELP_CONTEXTMENU, dwTable);
}

// TPM_RETURNCMD makes TrackPopupMenu return the chosen id, 0 when dismissed, instead of posting
// WM_COMMAND, so the dialog procedure never sees the item's command.
bool CLumEnvDlg::PopUpHelpMenu() noexcept {
    const HMENU hMenu = CreatePopupMenu();
    if (!hMenu) return false;
    CRefString strItem;
    strItem.LoadString(kHelpItemText, m_hResource.Get());
    AppendMenuW(hMenu, MF_STRING, kHelpItemCommand, strItem);
    POINT pt{};
    GetCursorPos(&pt);
    const UINT uCommand =
        UINT(TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, pt.x, pt.y, 0, m_hDlg, nullptr));
    DestroyMenu(hMenu);
    return uCommand == kHelpItemCommand;
}
