/*
 * Presents the gauge form and the bar form of the ink pane as one view, passing enable, position,
 * drawing, mode and status calls to both forms while only one of them is shown. The shown form
 * comes from the status buffer's nShutOffMode when the pane is visible, and otherwise from the
 * default that Initialize derives from the context. Initialize must run first, because it sets
 * that default and the pane boxes. Until a form is chosen, m_nForm stays FORM_UNDECIDED and
 * IsShown reports the pane's own flag.
 */
#include "statuswindow/inkviewswitch.h"

#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"
#include "statuswindow/viewcontext.h"

int CInkTankViewSwitch::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    // A context that asks for shut-off by default starts on the bar form; any other context starts
    // on the gauge.
    m_nDefaultForm = ContextShutOffDefault(pContext) ? FORM_BAR : FORM_GAUGE;
    const int nGauge = m_gaugeForm.Initialize(hDialog, hResource, pContext);
    const int nBar = m_barForm.Initialize(hDialog, hResource, pContext);
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_SUPPORT_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_END));
    m_rcAltBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_DETAIL_END));
    m_ptPos = {m_rcBox.left, nTop};
    HidePaneMarkers(hDialog, {IDC_MARK_INK_END, IDC_MARK_INK_DETAIL_END});
    // Reports success only when both forms initialised; either one failing gives 0.
    return nGauge && nBar ? 1 : 0;
}

void CInkTankViewSwitch::EndProc() noexcept {
    m_gaugeForm.EndProc();
    m_barForm.EndProc();
}

int CInkTankViewSwitch::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    m_gaugeForm.EnableWindow(fEnable);
    m_barForm.EnableWindow(fEnable);
    return fOld;
}

int CInkTankViewSwitch::IsShown() const noexcept {
    if (m_nForm == FORM_GAUGE) return m_gaugeForm.IsShown();
    if (m_nForm == FORM_BAR) return m_barForm.IsShown();
    return m_fShown;
}

int CInkTankViewSwitch::ShowWindow(int fShow) noexcept {
    // The first show settles an undecided form on the default.
    if (m_nForm == FORM_UNDECIDED) m_nForm = m_nDefaultForm;
    if (m_nForm == FORM_GAUGE) {
        // The other form is hidden before this one is shown, so the two forms are never visible
        // together.
        m_barForm.ShowSwitchWindow(0);
        m_gaugeForm.ShowSwitchWindow(fShow);
    } else {
        m_gaugeForm.ShowSwitchWindow(0);
        m_barForm.ShowSwitchWindow(fShow);
    }
    m_fShown = fShow;
    return fShow;
}

// The pane's size is always the gauge form's, whichever form is shown.
void CInkTankViewSwitch::GetViewSize(int& cx, int& cy) const noexcept { m_gaugeForm.GetViewSize(cx, cy); }

void CInkTankViewSwitch::SetViewPos(int x, int y) noexcept {
    m_gaugeForm.SetViewPos(x, y);
    m_barForm.SetViewPos(x, y);
    m_ptPos = {x, y};
}

void CInkTankViewSwitch::OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept {
    m_gaugeForm.OnDrawItem(wParam, lParam);
    m_barForm.OnDrawItem(wParam, lParam);
}

int CInkTankViewSwitch::SetMode(int nMode) noexcept {
    const bool fSame = m_nMode == nMode;
    m_nMode = nMode;
    m_gaugeForm.SetMode(nMode);
    m_barForm.SetMode(nMode);
    // Returns 1 when the mode changed and 0 when it was already nMode; both forms take the mode
    // either way.
    return fSame ? 0 : 1;
}

void CInkTankViewSwitch::SetWarningLevel(int nLevel) noexcept {
    m_gaugeForm.m_nWarningLevel = nLevel;
    m_barForm.m_nWarningLevel = nLevel;
}

void CInkTankViewSwitch::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept {
    const int nOld = m_nForm;
    StatusBuff sb{};
    // Without a readable status the default form is used. With a status but a hidden pane, the
    // form is left as it was.
    if (!pStatus || !pStatus->GetStatusBuffer(sb)) {
        m_nForm = m_nDefaultForm;
    } else if (m_fShown) {
        // Modes 0 and 1 equal FORM_GAUGE and FORM_BAR, so they are used as the form directly; any
        // other mode falls back to the default.
        m_nForm = (sb.nShutOffMode == 0 || sb.nShutOffMode == 1) ? sb.nShutOffMode : m_nDefaultForm;
    }
    CTraceLog log;
    // For example, a shown gauge pane whose status reports mode 1 switches m_nForm from 0 to 1,
    // and ShowWindow(1) then hides the gauge and shows the bar.
    if (m_nForm != nOld && m_fShown) {
        log.Print(L"Change view type\n");
        ShowWindow(1);
    }
    m_gaugeForm.SetViewStatus(pStatus, pProgress);
    m_barForm.SetViewStatus(pStatus, pProgress);
    log.Print(L"OldView = %d, NewView = %d\n", nOld, m_nForm);
}
