/*
 * Runs the gauge form of the ink pane on a dialog. Initialize creates the gauge over its
 * placeholder, loads two bold labels and the cartridge caption, and measures the pane's two box
 * sizes from marker items. SetViewStatus reads each printer status through GaugeStatusFrom,
 * enables the pane's items and passes the levels and state to the gauge. EnableWindow,
 * ShowSwitchWindow, ShowWindow and SetViewPos keep the gauge and the items in step with the pane.
 * An m_nMode of 2 selects the detail layout throughout.
 */
#include "statuswindow/inktankview.h"

#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "monitor/prninkinfoex.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/inkpanerules.h"
#include "statuswindow/panecontrols.h"
#include "statuswindow/viewcontext.h"

namespace {
constexpr UINT kLabel1 = 2600, kLabel2 = 2601;
// The status number of a printer that cannot give cartridge information.
constexpr int kStatusNoCartridgeInfo = 16;
}  // namespace

int CInkTankView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    // The model's colour count must match each record's ink count, or SetViewStatus treats the
    // record as no status.
    m_nInkColors = ContextInkColorCount(pContext);
    // The gauge is created only once, so a repeated Initialize keeps the existing window.
    if (!m_gauge.GetSafeHwnd()) m_gauge.Create(hDialog, IDC_INK_GAUGE);

    const struct {
        CBoldStatic& label;
        int nId;
        UINT nText;
    } labels[] = {{m_label1, IDC_INK_LABEL1, kLabel1}, {m_label2, IDC_INK_LABEL2, kLabel2}};
    for (const auto& l : labels) {
        l.label.m_hWnd = GetDlgItem(hDialog, l.nId);
        l.label.m_fBold = 1;
        l.label.ApplyFont();
        CRefString strText;
        strText.LoadString(l.nText, hResource);
        SetPaneItemText(hDialog, l.nId, strText);
    }

    const auto* pCtx = static_cast<const CViewContext*>(pContext);
    // The caption is set only when there is a non-empty printer name.
    if (pCtx && pCtx->pszPrinter && *pCtx->pszPrinter) {
        CPrnInkInfoEx info(pCtx->pszPrinter, hResource);
        CRefString strCaption;
        info.GetInkCartVertical(strCaption);
        SetPaneItemText(hDialog, IDC_INK_CAPTION, strCaption);
    }

    // Both boxes start at the support-end marker. The normal box ends at the ink-end marker and
    // the detail box at the detail-end marker. m_ptPos is the origin from which SetViewPos
    // measures its moves.
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_SUPPORT_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_END));
    m_rcAltBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_DETAIL_END));
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

int CInkTankView::FrameId() const noexcept { return m_nMode == 2 ? IDC_INK_FRAME_DETAIL : IDC_INK_FRAME; }

// Hatches the gauge, clears the remaining count and greys the labels and texts. The frame is left
// as it was.
void CInkTankView::DisableLevelControls() noexcept {
    m_gauge.SetNoStatus();
    SetPaneItemText(m_hDialog, IDC_INK_REMAINCOUNT, L"");
    for (int nId : {IDC_INK_LABEL1, IDC_INK_LABEL2, IDC_INK_LEVELTEXT, IDC_INK_LEVELNOTE, IDC_INK_CAPTION})
        EnablePaneItem(m_hDialog, nId, false);
}

void CInkTankView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo*) noexcept {
    StatusBuff sb{};
    // A status whose buffer cannot be read is passed on as no record.
    const bool fBuffer = pStatus && pStatus->GetStatusBuffer(sb);
    const CGaugeStatus g = GaugeStatusFrom(fBuffer ? &sb : nullptr, m_nInkColors);
    if (g.fNoStatus) {
        DisableLevelControls();
        return;
    }
    EnablePaneItem(m_hDialog, IDC_INK_CAPTION, true);
    EnablePaneItem(m_hDialog, FrameId(), true);
    EnablePaneItem(m_hDialog, IDC_INK_LEVELTEXT, g.fLevelsUsable);
    // m_levels changes only when the levels are usable. An error status keeps the last good
    // levels.
    if (g.fLevelsUsable)
        for (size_t i = 0; i < kInkLevelArraySize; ++i) m_levels[i] = g.levels[i];
    EnablePaneItem(m_hDialog, IDC_INK_LEVELNOTE, g.fLevelsUsable);

    // pStatus is non-null here, because a missing buffer would already have returned through
    // fNoStatus. The remaining count is shown only in shut-off mode 0. The info button is skipped
    // for status 16.
    if (m_nMode == 2) {
        if (sb.nShutOffMode == 0) ShowPaneItem(m_hDialog, IDC_INK_REMAINCOUNT, true);
        if (pStatus->GetRealStatusNo() != kStatusNoCartridgeInfo) EnablePaneItem(m_hDialog, IDC_VREXINFO_BTN, true);
    }

    // A disabled pane stops here, before the labels, the gauge levels and the gauge state.
    if (!m_fEnabled) return;
    EnablePaneItem(m_hDialog, IDC_INK_LABEL1, true);
    EnablePaneItem(m_hDialog, IDC_INK_LABEL2, true);
    if (g.fLevelsUsable) {
        // A warning level of 0 or less falls back to 20.
        m_gauge.SetWarningLevel(m_nWarningLevel > 0 ? m_nWarningLevel : 20);
        m_gauge.SetInkLevels(m_levels);
    }
    CTraceLog log;
    if (sb.wInkEnd == 0) {
        log.Print(L"Ink condition : not error\n");
    } else {
        log.Print(L"Ink condition : error\n");
        if (g.fLevelsUsable)
            log.Print(g.nState == GAUGE_OUT ? L"Ink condition : out\n"
                      : g.nState == GAUGE_LOW ? L"Ink condition : low\n"
                                              : L"Ink condition : ready\n");
    }
    // GAUGE_NOSTATUS and any other value hatch the dial.
    switch (g.nState) {
    case GAUGE_READY: m_gauge.SetReady(); break;
    case GAUGE_LOW: m_gauge.SetLow(); break;
    case GAUGE_OUT: m_gauge.SetOut(); break;
    case GAUGE_ERROR: m_gauge.SetError(); break;
    case GAUGE_ERROR_NOICON: m_gauge.SetErrorNoIcon(); break;
    default: m_gauge.SetNoStatus(); break;
    }
}

// Disabling hatches the gauge and greys its items, while enabling leaves them alone. Either way
// the previous state is returned, as the base returns it.
int CInkTankView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    // Enabling waits for the next status, which knows what is usable.
    if (fEnable != 1) {
        m_gauge.SetNoStatus();
        for (int nId : {IDC_INK_LABEL1, IDC_INK_LABEL2, FrameId(), IDC_INK_CAPTION, IDC_INK_LEVELTEXT, IDC_INK_LEVELNOTE})
            EnablePaneItem(m_hDialog, nId, false);
    }
    return fOld;
}

void CInkTankView::ShowSwitchWindow(int fShow) noexcept {
    // The switch asks the form whether it is shown.
    m_fShown = fShow == 1 ? 1 : 0;
    ApplyShow(fShow, false);
}

// Never reached through the switch, which shows forms with ShowSwitchWindow.
int CInkTankView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    ApplyShow(fShow, true);
    return fOld;
}

// With fWholePane set, the labels are enabled or disabled instead of being shown or hidden. f is
// true only for exactly 1, while the gauge treats any non-zero fShow as shown. Hiding the whole
// pane in mode 2 keeps the remaining count visible.
void CInkTankView::ApplyShow(int fShow, bool fWholePane) noexcept {
    const bool f = fShow == 1;
    m_gauge.ShowView(fShow ? 1 : 0);
    for (int nId : {IDC_INK_LABEL1, IDC_INK_LABEL2}) {
        if (fWholePane) EnablePaneItem(m_hDialog, nId, f);
        else ShowPaneItem(m_hDialog, nId, f);
    }
    if (!fShow) {
        ShowPaneItem(m_hDialog, IDC_INK_FRAME_DETAIL, false);
        ShowPaneItem(m_hDialog, IDC_VREXINFO_BTN, false);
        if (m_nMode != 2) SetPaneItemText(m_hDialog, IDC_INK_REMAINCOUNT, L"");
        // The remaining count stays visible only when the whole pane is hidden in detail mode.
        ShowPaneItem(m_hDialog, IDC_INK_REMAINCOUNT, fWholePane && m_nMode == 2);
        ShowPaneItem(m_hDialog, IDC_INK_FRAME, false);
    } else if (m_nMode == 2) {
        for (int nId : {IDC_INK_FRAME_DETAIL, IDC_VREXINFO_BTN, IDC_INK_REMAINCOUNT}) ShowPaneItem(m_hDialog, nId, true);
        ShowPaneItem(m_hDialog, IDC_INK_FRAME, false);
    } else {
        ShowPaneItem(m_hDialog, IDC_INK_FRAME_DETAIL, false);
        ShowPaneItem(m_hDialog, IDC_VREXINFO_BTN, false);
        SetPaneItemText(m_hDialog, IDC_INK_REMAINCOUNT, L"");
        ShowPaneItem(m_hDialog, IDC_INK_REMAINCOUNT, false);
        ShowPaneItem(m_hDialog, IDC_INK_FRAME, true);
    }
    for (int nId : {IDC_INK_CAPTION, IDC_INK_LEVELTEXT, IDC_INK_LEVELNOTE}) ShowPaneItem(m_hDialog, nId, f);
}

void CInkTankView::GetViewSize(int& cx, int& cy) const noexcept {
    // The detail layout uses the taller box measured to the detail-end marker.
    const RECT& rc = m_nMode == 2 ? m_rcAltBox : m_rcBox;
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
}

// Every move is applied as a difference from the last stored position, so m_ptPos has to be
// updated after each move.
void CInkTankView::SetViewPos(int x, int y) noexcept {
    const int dx = x - m_ptPos.x, dy = y - m_ptPos.y;
    if (dx || dy) {
        // The gauge follows its (hidden) placeholder, which keeps the control id.
        if (HWND hPlaceholder = GetDlgItem(m_hDialog, IDC_INK_GAUGE)) {
            // When GetDlgItem finds a window other than the gauge, the placeholder still holds the
            // id. The placeholder is moved and the gauge is laid over it again. Otherwise the
            // gauge holds the id and is moved directly.
            if (hPlaceholder != m_gauge.GetSafeHwnd()) {
                MoveControl(hPlaceholder, dx, dy);
                m_gauge.PlaceOver(m_hDialog, hPlaceholder);
            } else {
                MoveControl(hPlaceholder, dx, dy);
            }
            m_gauge.Invalidate();
        }
    }
    // The items are moved even when both differences are 0.
    MovePaneItems(*this, {IDC_INK_LABEL1, IDC_INK_LABEL2, IDC_INK_FRAME, IDC_INK_FRAME_DETAIL, IDC_VREXINFO_BTN,
                          IDC_INK_REMAINCOUNT, IDC_INK_CAPTION, IDC_INK_LEVELTEXT, IDC_INK_LEVELNOTE},
                  dx, dy);
    m_ptPos = {x, y};
}
