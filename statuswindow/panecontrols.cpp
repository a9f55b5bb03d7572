/*
 * Wraps the Win32 calls the panes make on the status dialog's controls, each looked up by id so
 * that a missing control is skipped. The measuring functions give distances from the top-left
 * corner of the dialog's whole window rectangle. PaneBox builds a pane's rectangle in that unit
 * and the pane keeps its position in it, and MovePaneItems shifts a pane's controls through the
 * view by the difference between an old and a new position.
 */
#include "statuswindow/panecontrols.h"


#include "monitor/globalinfo.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/viewbase.h"

// Each status update sets every pane again; a control already in the state
// asked for is left alone, so that an unchanged status neither cancels modes
// nor repaints anything.
void EnablePaneItem(HWND hDialog, int nId, bool fEnable) noexcept {
    HWND h = GetDlgItem(hDialog, nId);
    // IsWindowEnabled returns a BOOL, so it is compared with FALSE to get a bool that can be
    // checked against fEnable.
    if (h && (::IsWindowEnabled(h) != FALSE) != fEnable) ::EnableWindow(h, fEnable ? TRUE : FALSE);
}

void ShowPaneItem(HWND hDialog, int nId, bool fShow) noexcept {
    if (HWND h = GetDlgItem(hDialog, nId)) ::ShowWindow(h, fShow ? SW_SHOW : SW_HIDE);
}

void SetPaneItemText(HWND hDialog, int nId, LPCWSTR pszText) noexcept {
    HWND h = GetDlgItem(hDialog, nId);
    if (!h) return;
    // A null text is treated as an empty one, so it clears the control.
    if (!pszText) pszText = L"";
    if (!HasWindowText(h, pszText)) SetWindowTextW(h, pszText);
}


bool IsPaneItemVisible(HWND hDialog, int nId) noexcept {
    HWND h = GetDlgItem(hDialog, nId);
    // Reads the control's own WS_VISIBLE style, so a control of a hidden dialog still counts as
    // visible.
    return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsPaneItemEnabled(HWND hDialog, int nId) noexcept {
    HWND h = GetDlgItem(hDialog, nId);
    return h && ::IsWindowEnabled(h);
}

int WindowTopOfItem(HWND hDialog, int nId) noexcept {
    HWND h = GetDlgItem(hDialog, nId);
    if (!h) return -1;
    RECT rcWnd{}, rcItem{};
    GetWindowRect(hDialog, &rcWnd);
    GetWindowRect(h, &rcItem);
    // For example, a window top of 200 and an item top of 260 give 60.
    return rcItem.top - rcWnd.top;
}

int WindowTopOfClient(HWND hDialog) noexcept {
    RECT rcWnd{};
    GetWindowRect(hDialog, &rcWnd);
    POINT pt{0, 0};
    ClientToScreen(hDialog, &pt);
    // The screen position of the client origin, less the window's top, is the height of the frame
    // and the caption above the client area.
    return pt.y - rcWnd.top;
}

int WindowBottomOfClient(HWND hDialog) noexcept {
    RECT rcWnd{};
    GetWindowRect(hDialog, &rcWnd);
    // For example, a window 400 high with a frame of 3 gives 397.
    return rcWnd.bottom - rcWnd.top - GetSystemMetrics(SM_CYDLGFRAME);
}

RECT PaneBox(HWND hDialog, int nTop, int nBottom) noexcept {
    RECT rcWnd{};
    GetWindowRect(hDialog, &rcWnd);
    const int nFrame = GetSystemMetrics(SM_CYDLGFRAME);
    // A marker missing from the template leaves an empty pane, never a
    // negative height.
    if (nBottom < nTop) nBottom = nTop;
    // For example, a window 300 wide with a frame of 3 gives a box from left 3 to right 297.
    return {nFrame, nTop, rcWnd.right - rcWnd.left - nFrame, nBottom};
}

void MovePaneItems(CBaseView& view, std::initializer_list<int> ids, int dx, int dy) noexcept {
    if (dx == 0 && dy == 0) return;
    for (int nId : ids)
        if (HWND h = GetDlgItem(view.m_hDialog, nId)) view.MoveControl(h, dx, dy);
}

HMODULE PanePictureModule(HMODULE hResource) noexcept {
    if (HMODULE h = LumBitmapModule()) return h;
    return hResource;
}

void HidePaneMarkers(HWND hDialog, std::initializer_list<int> ids) noexcept {
    for (int nId : ids) ShowPaneItem(hDialog, nId, false);
}
