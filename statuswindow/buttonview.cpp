/*
 * Drives a pane with two main buttons, captioned from string ids, and an owner-drawn ink-order
 * button. Initialize must run first. It styles and binds the ink-order button, and records the
 * pane's box and origin for GetViewSize and SetViewPos. SetButtons records which main buttons have
 * a caption. EnableWindow, ShowWindow and SetDefaultFocus combine those flags with the mode: only
 * modes 1 and 2 enable, show or focus the main buttons.
 */
#include "statuswindow/buttonview.h"

#include "foundation/refstring.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

namespace {
constexpr UINT kInkOrderCaption = 31299;
constexpr COLORREF kInkOrderBack = 0x00CCFF;
}  // namespace

int CButtonView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    m_inkOrder.m_backBrush = CBrush(CreateSolidBrush(kInkOrderBack));
    m_inkOrder.m_nWeight = 700;
    m_inkOrder.m_strCaption.LoadString(kInkOrderCaption, hResource);
    m_inkOrder.Attach(GetDlgItem(hDialog, IDC_BUTTON_INKORDER));
    m_inkOrder.ApplyFont();
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_INK_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_BUTTON_END));
    // The origin from which SetViewPos measures its moves.
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

int CButtonView::SetButtons(UINT nFirst, UINT nSecond) noexcept {
    const struct {
        UINT nCaption;
        int nId;
        int* pfPresent;
    } buttons[] = {{nFirst, IDOK, &m_fFirstPresent}, {nSecond, IDC_SUB_BTN, &m_fSecondPresent}};
    for (const auto& b : buttons) {
        CRefString strCaption;
        // Caption id 0 skips the load, and a string that fails to load also counts as absent. An
        // absent button is disabled and hidden.
        const bool fPresent = b.nCaption != 0 && strCaption.LoadString(b.nCaption, m_hContext);
        if (fPresent) SetPaneItemText(m_hDialog, b.nId, strCaption);
        EnablePaneItem(m_hDialog, b.nId, fPresent);
        ShowPaneItem(m_hDialog, b.nId, fPresent);
        *b.pfPresent = fPresent ? 1 : 0;
    }
    return 1;
}

int CButtonView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    const bool fButtons = fEnable && (m_nMode == 1 || m_nMode == 2);
    EnablePaneItem(m_hDialog, IDOK, fButtons && m_fFirstPresent);
    EnablePaneItem(m_hDialog, IDC_SUB_BTN, fButtons && m_fSecondPresent);
    // The ink-order button follows fEnable alone, whatever the mode.
    EnablePaneItem(m_hDialog, IDC_BUTTON_INKORDER, fEnable != 0);
    return fOld;
}

int CButtonView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    const bool fButtons = fShow && (m_nMode == 1 || m_nMode == 2);
    ShowPaneItem(m_hDialog, IDOK, fButtons && m_fFirstPresent);
    ShowPaneItem(m_hDialog, IDC_SUB_BTN, fButtons && m_fSecondPresent);
    // The ink-order button shows only together with the main buttons, and only while it is
    // allowed.
    ShowPaneItem(m_hDialog, IDC_BUTTON_INKORDER, fButtons && m_fInkOrderAllowed);
    return fOld;
}

int CButtonView::SetDefaultFocus() noexcept {
    if (!m_fEnabled || !m_fShown) return 0;
    int nId = 0;
    // Mode 1 focuses the second button, mode 2 the first (IDOK).
    if (m_nMode == 1) nId = IDC_SUB_BTN;
    else if (m_nMode == 2) nId = IDOK;
    if (!nId || !IsPaneItemVisible(m_hDialog, nId)) return 0;
    SetFocus(GetDlgItem(m_hDialog, nId));
    return 1;
}

void CButtonView::GetViewSize(int& cx, int& cy) const noexcept {
    cx = m_rcBox.right - m_rcBox.left;
    cy = m_rcBox.bottom - m_rcBox.top;
}

void CButtonView::SetViewPos(int x, int y) noexcept {
    // Items move by the difference. For example, from (10,200) to (10,260) shifts every listed
    // item 60 pixels down.
    MovePaneItems(*this, {IDC_SUB_BTN, IDOK, IDC_BUTTON_INKORDER}, x - m_ptPos.x, y - m_ptPos.y);
    m_ptPos = {x, y};
}

void CButtonView::OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept {
    const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Both wParam and the structure's CtlID must name the ink-order button before it draws.
    if (wParam == IDC_BUTTON_INKORDER && pItem && pItem->CtlID == IDC_BUTTON_INKORDER) m_inkOrder.DrawItem(pItem);
}
