/*
 * Geometry and state helpers for the status window's views. CBaseView keeps its dialog and
 * resource module and records its enabled and shown flags, returning the earlier value each time.
 * The free functions turn a dialog type and button data into a pane arrangement, button IDs or a
 * title without touching any window. StackPanes, ShowWindowByType and ApplyWindowFrame then apply
 * such results to a real window.
 */
#include "statuswindow/viewbase.h"

#include <cwchar>

// Only the two handles are stored; the third argument is ignored and the result is always 1.
int CBaseView::Initialize(HWND hDialog, HMODULE hResource, void*) noexcept {
    m_hDialog = hDialog;
    m_hContext = hResource;
    return 1;
}

// Only the flag is recorded, and no window call is made; the old value is returned so a caller can
// restore it.
int CBaseView::EnableWindow(int fEnable) noexcept {
    const int fOld = m_fEnabled;
    m_fEnabled = fEnable;
    return fOld;
}

int CBaseView::ShowWindow(int fShow) noexcept {
    const int fOld = m_fShown;
    m_fShown = fShow;
    return fOld;
}

int CBaseView::MoveControl(HWND hControl, int dx, int dy) noexcept {
    // The control's place in the dialog's client area, whatever frame the
    // dialog has.
    RECT rc{};
    GetWindowRect(hControl, &rc);
    // GetWindowRect gives screen coordinates, and mapping both corners (two points) into the
    // dialog's client area lets the offset apply there. A control at client (10, 20) moved by (5,
    // -2) lands at (15, 18) with its size kept.
    MapWindowPoints(HWND_DESKTOP, m_hDialog, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(hControl, nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    return 1;
}

// Each type gets six pane entries and two flags. Any type not listed, the detail type among them,
// gets the default entry.
CPaneArrangement PaneArrangementFor(int nType) noexcept {
    switch (nType) {
    case LUM_DLGTYPE_POPUP:
        return {{{1, true, true}, {0, false, false}, {0, true, true}, {1, true, true}, {1, true, true}, {0, false, false}},
                true, false};
    case LUM_DLGTYPE_PROGRESS:
        return {{{1, false, false}, {0, true, true}, {0, true, true}, {1, true, true}, {3, false, false}, {0, true, true}},
                false, true};
    case LUM_DLGTYPE_HIDEPROGRESS:
        return {{{1, false, false}, {0, true, false}, {0, true, false}, {4, true, false}, {4, false, false}, {0, true, false}},
                false, true};
    default:
        return {{{2, true, true}, {0, false, false}, {0, true, true}, {2, true, true}, {2, true, true}, {0, false, false}},
                true, false};
    }
}

// Status 67 gets its own rule. The popup keeps both buttons unless the first is kStop, which drops
// the second. Other types get a single button: kClose when the first was kStop, otherwise kClose
// or kCloseOnly depending on fButtonValue. Outside status 67, only the detail type remaps the
// first button: kStop and kOk become kClose, as does kCancel when fButtonValue is set. The second
// button is kept.
CButtonStates DecideButtonStates(int nType, UINT nButton1, UINT nButton2, bool fButtonValue,
                                 int nRealStatusNo) noexcept {
    constexpr UINT kClose = 1600, kStop = 1601, kCancel = 1606, kOk = 1612, kCloseOnly = 1617;
    if (nRealStatusNo == 67) {
        if (nType == LUM_DLGTYPE_POPUP) return nButton1 == kStop ? CButtonStates{kStop, 0} : CButtonStates{nButton1, nButton2};
        if (nButton1 == kStop) return {kClose, 0};
        return {fButtonValue ? kClose : kCloseOnly, 0};
    }
    UINT nFirst = nButton1;
    if (nType == LUM_DLGTYPE_DETAIL) {
        if (nButton1 == kStop || nButton1 == kOk) nFirst = kClose;
        else if (nButton1 == kCancel && fButtonValue) nFirst = kClose;
    }
    return {nFirst, nButton2};
}

std::wstring ProgressTitle(DWORD dwDone, DWORD dwTotal, const std::wstring& sTitle) {
    // A zero total returns the title unchanged, which also avoids dividing by zero.
    if (dwTotal == 0) return sTitle;
    wchar_t szPrefix[32];
    // 64 bits: done x 100 cannot overflow for any page count.
    swprintf(szPrefix, 32, L"(%d%%) ", static_cast<int>(static_cast<unsigned long long>(dwDone) * 100 / dwTotal));
    return szPrefix + sTitle;
}

// Stacks the shown panes from the top, just below the frame and caption, then sets the window
// height and keeps its width. With a frame of 3, a caption of 20 and shown panes 50 and 30 high,
// the height is 3 + 20 + 50 + 30 + 3 = 106. Null and hidden panes take no space.
int StackPanes(HWND hWnd, CBaseView* const (&panes)[PANE_COUNT]) noexcept {
    const int nFrame = GetSystemMetrics(SM_CYDLGFRAME);
    int y = nFrame + GetSystemMetrics(SM_CYCAPTION);
    for (CBaseView* pPane : panes) {
        if (!pPane || !pPane->IsShown()) continue;
        pPane->SetViewPos(nFrame, y);
        int cx = 0, cy = 0;
        pPane->GetViewSize(cx, cy);
        y += cy;
    }
    const int nHeight = y + nFrame;
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    SetWindowPos(hWnd, nullptr, 0, 0, rc.right - rc.left, nHeight, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    InvalidateRect(hWnd, nullptr, TRUE);
    return nHeight;
}

void ShowWindowByType(HWND hWnd, int nType) noexcept {
    switch (nType) {
    case LUM_DLGTYPE_PROGRESS: {
        ::ShowWindow(hWnd, SW_SHOWNOACTIVATE);
        constexpr UINT kFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        // Raised above every window once, without staying on top.
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
        SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
        break;
    }
    case LUM_DLGTYPE_HIDEPROGRESS:
        ::ShowWindow(hWnd, SW_HIDE);
        break;
    default:
        // The other shown types are made visible in place and brought to the foreground.
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(hWnd);
        break;
    }
}

void ApplyWindowFrame(HWND hWnd, const CPaneArrangement& a, UINT nFirstButton) noexcept {
    if (HMENU hMenu = GetSystemMenu(hWnd, FALSE)) {
        // Close is enabled only when the arrangement allows closing by button and the first button
        // is 1600, the ID DecideButtonStates calls kClose.
        const bool fClose = a.fCloseByButton && nFirstButton == 1600;
        EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | (fClose ? MF_ENABLED : MF_GRAYED));
        EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | (a.fMinimizeBox ? MF_ENABLED : MF_GRAYED));
    }
    const LONG_PTR nStyle = GetWindowLongPtrW(hWnd, GWL_STYLE);
    const LONG_PTR nNew = a.fMinimizeBox ? (nStyle | WS_MINIMIZEBOX) : (nStyle & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    if (nNew != nStyle) {
        SetWindowLongPtrW(hWnd, GWL_STYLE, nNew);
        // The style is written only when it changes, and SWP_FRAMECHANGED makes the frame redraw
        // with the new minimize box.
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

std::wstring ViewTitle(int nType, const std::wstring& sPrinter, const std::wstring& sPort,
                       const std::wstring& sCaption) {
    // Progress titles read "printer - port", or the port alone when there is no printer. Other
    // types read "caption : printer", or "caption : port" when there is no printer.
    if (nType == LUM_DLGTYPE_PROGRESS) return sPrinter.empty() ? sPort : sPrinter + L" - " + sPort;
    return sCaption + L" : " + (sPrinter.empty() ? sPort : sPrinter);
}
