/*
 * Drives the status window's six panes as one view. Initialize binds each pane to the dialog.
 * SetViewStatus passes a printer status and progress snapshot to every pane, then updates either
 * the minimised progress title or the two main button captions. ChangeDialogType applies a pane
 * arrangement, then retitles, restacks and reshows the window. m_panes fixes the pane order that
 * every loop uses, and ShowByType does nothing until MarkShown has set m_fShown. SetViewStatus and
 * ChangeDialogType share the remembered captions m_nFirstButton and m_nSecondButton, so a caption
 * is only reapplied when it changes.
 */
#include "statuswindow/dialogview.h"

#include <string>

#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

namespace {
// String resource id of the caption that GetTitle loads and passes to ViewTitle.
constexpr UINT kCaptionString = 1100;
// First-button caption that also keeps the system menu's close item enabled; Initialize starts
// with it.
constexpr UINT kCloseCaption = 1600;
// Stop caption; ChangeDialogType turns a remembered Stop back into kCloseCaption when it enters a
// detail type.
constexpr UINT kStopCaption = 1601;
}  // namespace

// This table order is the order of initialisation, status updates, end hooks, drawing and
// stacking.
CDialogView::CDialogView() noexcept
    : m_panes{&m_statusView, &m_progressView, &m_supportView, &m_inkView, &m_buttonView, &m_tipView} {}

CDialogView::~CDialogView() = default;

// Copies the printer and port names (null becomes empty) before any pane runs, then initialises
// the panes in table order. A failing pane stops the loop with 0 and leaves the later panes
// uninitialised.
int CDialogView::Initialize(HWND hWnd, HMODULE hResource, const CViewContext& context) noexcept {
    m_hWnd = hWnd;
    m_hResource = hResource;
    m_strPrinter = context.pszPrinter ? context.pszPrinter : L"";
    m_strPort = context.pszPort ? context.pszPort : L"";
    HidePaneMarkers(hWnd, {IDC_MARK_BUTTON_END, IDC_MARK_STATUS_END, IDC_MARK_INK_END, IDC_MARK_TIPS_END,
                           IDC_MARK_SUPPORT_END, IDC_MARK_INK_DETAIL_END});
    // The panes take an untyped context pointer; const is cast away only to pass the context
    // through.
    void* pContext = const_cast<CViewContext*>(&context);
    for (CBaseView* pPane : m_panes)
        if (!pPane->Initialize(hWnd, hResource, pContext)) return 0;
    // The tip pane is told once, from the context, whether to show tips.
    m_tipView.ShowTips(ContextDisplayTips(&context));
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    m_cx = rc.right - rc.left;
    // Height starts as frame plus caption only, because no pane is stacked until ChangeDialogSize
    // runs.
    m_cy = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    m_nFirstButton = kCloseCaption;
    m_nSecondButton = 0;
    return 1;
}

int CDialogView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept {
    for (CBaseView* pPane : m_panes) pPane->SetViewStatus(pStatus, pProgress);

    // While the progress window is minimised only its title changes; the buttons are left alone
    // and 1 is returned.
    if (m_nDialogType == LUM_DLGTYPE_PROGRESS && IsIconic(m_hWnd)) {
        CRefString strTitle;
        GetTitle(strTitle);
        ProgressData data{};
        // GetProgressData is only called when pProgress is non-null; without data the plain title
        // is used.
        const bool fData = pProgress && pProgress->GetProgressData(&data, 0);
        try {
            // ProgressTitle builds the title from the first two progress values; the tests show 3
            // of 12 giving a "(25%) " prefix and a total of 0 giving the bare title.
            const std::wstring sText = fData ? ProgressTitle(data.adwProgress[0], data.adwProgress[1], strTitle.operator LPCWSTR())
                                             : std::wstring(strTitle);
            SetWindowTextW(m_hWnd, sText.c_str());
        } catch (...) {
            SetWindowTextW(m_hWnd, strTitle);   // no room for the prefix: the title alone
        }
        return 1;
    }
    // Button captions are only decided for the popup and detail types.
    if (m_nDialogType != LUM_DLGTYPE_POPUP && m_nDialogType != LUM_DLGTYPE_DETAIL) return 1;
    if (!pStatus) return 1;

    // Both captions come from the dialog type, the status's two button ids, whether its button
    // value is non-zero, and the real status number. In the tests, status 14 with button 1601
    // keeps Stop in type 1 but shows Close in type 2.
    const CButtonStates s = DecideButtonStates(m_nDialogType, static_cast<UINT>(pStatus->GetButton1()),
                                               static_cast<UINT>(pStatus->GetButton2()),
                                               pStatus->GetButtonValue() != 0, pStatus->GetRealStatusNo());
    // Nothing is logged or redrawn when both captions are unchanged.
    if (s.nFirst == m_nFirstButton && s.nSecond == m_nSecondButton) return 1;
    CTraceLog log;
    log.Print(L"Button Condition Change\n");
    m_buttonView.SetButtons(s.nFirst, s.nSecond);
    m_nFirstButton = s.nFirst;
    m_nSecondButton = s.nSecond;
    // The close item is enabled only while the first caption is the close caption, so closing from
    // the title bar matches the first button.
    if (HMENU hMenu = GetSystemMenu(m_hWnd, FALSE))
        EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | (s.nFirst == kCloseCaption ? MF_ENABLED : MF_GRAYED));
    return 1;
}

// Returns the previous type; asking for the current type returns at once without any redraw.
int CDialogView::ChangeDialogType(int nType) noexcept {
    const int nOld = m_nDialogType;
    if (nType == nOld) return nOld;
    m_nDialogType = nType;
    CRefString strTitle;
    // The title depends on m_nDialogType, so it is rebuilt only after the new type is stored.
    GetTitle(strTitle);
    SetWindowTextW(m_hWnd, strTitle);

    const CPaneArrangement a = PaneArrangementFor(nType);
    const CPaneState& st = a.panes[PANE_STATUS];
    m_statusView.SetMode(st.nMode);
    m_statusView.ShowWindow(st.fShown);
    m_statusView.EnableWindow(st.fEnabled);
    // Every type other than popup, progress and hidden progress counts as detail; there a
    // remembered Stop caption becomes Close.
    const bool fDetail = nType != LUM_DLGTYPE_POPUP && nType != LUM_DLGTYPE_PROGRESS && nType != LUM_DLGTYPE_HIDEPROGRESS;
    if (fDetail && m_nFirstButton == kStopCaption) m_nFirstButton = kCloseCaption;

    m_progressView.ShowWindow(a.panes[PANE_PROGRESS].fShown);
    m_progressView.EnableWindow(a.panes[PANE_PROGRESS].fEnabled);
    m_supportView.ShowWindow(a.panes[PANE_SUPPORT].fShown);
    m_supportView.EnableWindow(a.panes[PANE_SUPPORT].fEnabled);
    m_inkView.SetMode(a.panes[PANE_INK].nMode);
    m_inkView.ShowWindow(a.panes[PANE_INK].fShown);
    m_inkView.EnableWindow(a.panes[PANE_INK].fEnabled);
    m_buttonView.SetMode(a.panes[PANE_BUTTON].nMode);
    m_buttonView.ShowWindow(a.panes[PANE_BUTTON].fShown);
    m_buttonView.EnableWindow(a.panes[PANE_BUTTON].fEnabled);
    // The progress types leave the button pane's captions untouched; the other types get the
    // remembered pair.
    if (nType != LUM_DLGTYPE_PROGRESS && nType != LUM_DLGTYPE_HIDEPROGRESS)
        m_buttonView.SetButtons(m_nFirstButton, m_nSecondButton);
    m_tipView.ShowWindow(a.panes[PANE_TIPS].fShown);
    m_tipView.EnableWindow(a.panes[PANE_TIPS].fEnabled);
    // The frame style follows the arrangement and the first caption; the tests show a minimise box
    // only for types 3 and above.
    ApplyWindowFrame(m_hWnd, a, m_nFirstButton);

    // A minimised window is restored before it is restacked and shown.
    if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
    // The cartridge information dialog belongs to the detail type; any other type closes it while
    // its handle is still a window.
    if (nType != LUM_DLGTYPE_DETAIL && m_hInkInfoDlg && IsWindow(m_hInkInfoDlg))
        SendMessageW(m_hInkInfoDlg, WM_CLOSE, 0, 0);
    // Restacking runs only after every pane's visibility is set, because StackPanes sizes the
    // window by the shown panes.
    ChangeDialogSize();
    ShowByType(nType);
    // The progress type leaves keyboard focus where it was.
    if (nType != LUM_DLGTYPE_PROGRESS) m_buttonView.SetDefaultFocus();
    return nOld;
}

void CDialogView::ChangeDialogSize() noexcept {
    // StackPanes returns the new height; the tests check it equals frame plus caption, plus each
    // shown pane's height, plus the frame again.
    m_cy = StackPanes(m_hWnd, m_panes);
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    m_cx = rc.right - rc.left;
}

int CDialogView::ShowByType(int nType) noexcept {
    // Until MarkShown(1), types can be arranged while the window stays hidden.
    if (!m_fShown) return 0;
    // An nType of 0 means the current type; the tests show that the hidden progress type hides the
    // window.
    ShowWindowByType(m_hWnd, nType ? nType : m_nDialogType);
    return 1;
}

// The caption is loaded on each call and ViewTitle combines it with the type, printer and port. If
// building the string throws, the caption alone is used. The tests show the detail type giving
// caption plus printer, and the progress type giving printer and port.
void CDialogView::GetTitle(CRefString& strTitle) const noexcept {
    CRefString strCaption;
    strCaption.LoadString(kCaptionString, m_hResource);
    try {
        strTitle = ViewTitle(m_nDialogType, std::wstring(m_strPrinter), std::wstring(m_strPort), std::wstring(strCaption))
                       .c_str();
    } catch (...) {
        strTitle = strCaption;   // out of memory: the caption alone
    }
}

void CDialogView::DisableJobButtons() noexcept {
    EnablePaneItem(m_hWnd, IDC_PRNSTOP_BTN, false);
    EnablePaneItem(m_hWnd, IDC_PRNPAUSE_BTN, false);
}

void CDialogView::EndProc() noexcept {
    for (CBaseView* pPane : m_panes) pPane->EndProc();
}

void CDialogView::OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept {
    for (CBaseView* pPane : m_panes) pPane->OnDrawItem(wParam, lParam);
}

void CDialogView::SetSupportFlags(int fHtmlAssoc, int fSupportUrl) noexcept {
    // Both flags are normalised to 0 or 1 and copied into the support pane before its state is
    // reapplied; the tests show the browser flag driving enabled and the address flag driving
    // visible.
    m_fHtmlAssoc = m_supportView.m_fHtmlAssoc = fHtmlAssoc ? 1 : 0;
    m_fSupportUrl = m_supportView.m_fSupportUrl = fSupportUrl ? 1 : 0;
    // The button follows the pane's present state with the new flags.
    m_supportView.EnableWindow(m_supportView.IsEnabled());
    m_supportView.ShowWindow(m_supportView.IsShown());
}

void CDialogView::SetInkWarningLevel(int nLevel) noexcept { m_inkView.SetWarningLevel(nLevel); }

void CDialogView::SetInkOrderButtons(int fAllowed, LPCWSTR pszCaption) noexcept {
    // The button pane and the progress pane each hold their own copy of the flag and caption.
    m_buttonView.m_fInkOrderAllowed = m_progressView.m_fInkOrderAllowed = fAllowed ? 1 : 0;
    // A null or empty caption keeps the caption each pane already has, so turning the buttons off
    // with null leaves the last caption in place.
    if (pszCaption && *pszCaption) {
        m_buttonView.m_inkOrder.m_strCaption = pszCaption;
        m_progressView.m_inkOrder.m_strCaption = pszCaption;
    }
    // Each pane shows its button again by its present state.
    for (CBaseView* pPane : {static_cast<CBaseView*>(&m_buttonView), static_cast<CBaseView*>(&m_progressView)}) {
        pPane->ShowWindow(pPane->IsShown());
        pPane->EnableWindow(pPane->IsEnabled());
    }
    // Both ink-order buttons are invalidated without erasing, so they repaint with the new
    // caption.
    for (int nId : {IDC_BUTTON_INKORDER, IDC_PROGRESS_INKORDER})
        if (HWND h = GetDlgItem(m_hWnd, nId)) InvalidateRect(h, nullptr, FALSE);
}
