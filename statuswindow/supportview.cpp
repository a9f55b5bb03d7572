#include "statuswindow/supportview.h"

#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

int CSupportView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_STATUS_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_SUPPORT_END));
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

// The button opens the support page: it needs a browser for web pages to be
// usable and an address to be there at all.
int CSupportView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    EnablePaneItem(m_hDialog, IDC_SUPPORT_BTN, fEnable && m_fHtmlAssoc);
    return fOld;
}

int CSupportView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    ShowPaneItem(m_hDialog, IDC_SUPPORT_BTN, fShow && m_fSupportUrl);
    return fOld;
}

void CSupportView::GetViewSize(int& cx, int& cy) const noexcept {
    cx = m_rcBox.right - m_rcBox.left;
    cy = m_rcBox.bottom - m_rcBox.top;
}

void CSupportView::SetViewPos(int x, int y) noexcept {
    MovePaneItems(*this, {IDC_SUPPORT_BTN}, x - m_ptPos.x, y - m_ptPos.y);
    m_ptPos = {x, y};
}
