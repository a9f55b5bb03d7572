// The status window's message map and its frame handlers: size, close,
// system menu, the detail request and the communication-error timer.
#include "foundation/tracelog.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"
#include "statuswindow/versiondlg.h"

namespace {

// Statics drawn on the window's white background.
constexpr int kWhiteStatics[] = {384, 307,   212, 311, 30602, 30607, 30609, 370, 371, 372, 359,
                                 30601, 300, 302, 301, 306,   318,   241,   319, 470, 471};
constexpr int kHighlightStatic = 388;

bool IsWhiteStatic(int nId) noexcept {
    for (int n : kWhiteStatics)
        if (n == nId) return true;
    return false;
}

// The answer a dialog procedure gives its caller for a message whose result
// is not the procedure's own return value.
INT_PTR Answer(HWND hWnd, LONG_PTR nResult) noexcept {
    SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, nResult);
    return TRUE;
}

}  // namespace

INT_PTR CDetail::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_MOVE:
        if (m_fPositionMemory) RememberPosition();
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam));
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE && m_hPartnerWnd) SetForegroundWindow(m_hPartnerWnd);
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_DESTROY:
        // A quit the window did not post (its host's, or an outer window's)
        // ends the loop without any of the window's own ends: the window still
        // ends in order, while it exists.
        if (!m_fEnd) EndProc();
        return 0;
    case WM_ENDSESSION:
        // Only a session that really ends takes the window with it; a
        // cancelled shutdown (wParam FALSE) leaves everything running.
        if (wParam) {
            m_progress.Destroy();
            EndProc();
        }
        return 0;
    case WM_DRAWITEM:
        ViewDrawItem(wParam, lParam);
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        if (ViewType() == 4 && lParam) {
            auto* pPos = reinterpret_cast<WINDOWPOS*>(lParam);
            pPos->flags = (pPos->flags & ~UINT(SWP_SHOWWINDOW)) | SWP_HIDEWINDOW;
        }
        return 0;
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return Answer(hWnd, 1);
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC: {
        const int nId = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (nId == kHighlightStatic && m_hHighlightBrush) return reinterpret_cast<INT_PTR>(m_hHighlightBrush);
        if (IsWhiteStatic(nId)) return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        return 0;
    }
    case WM_MOVING:
        if (lParam) {
            int cx = 0, cy = 0;
            ViewSize(&cx, &cy);
            auto* pRect = reinterpret_cast<RECT*>(lParam);
            if (cx > 0 && cy > 0) {
                pRect->right = pRect->left + cx;
                pRect->bottom = pRect->top + cy;
            }
        }
        return Answer(hWnd, TRUE);
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND) {
            m_progress.Destroy();
            EndProc();
            EndWindow(IDCANCEL);
            return Answer(hWnd, 0);
        }
        return Answer(hWnd, TRUE);
    case WM_ENTERSIZEMOVE:
        m_fMoving = 1;
        return TRUE;
    case WM_EXITSIZEMOVE:
        m_fMoving = 0;
        return TRUE;
    case WM_QUERYNEWPALETTE:
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    default:
        break;
    }
    switch (uMsg) {
    case WM_USERADDJOB:
        if (!m_fEnd) m_progress.AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
        return TRUE;
    case WM_USERDETAIL:
        OnUserDetail();
        return TRUE;
    case WM_NBSENDREV:
        OnNbSendRev(wParam, lParam);
        return TRUE;
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return TRUE;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(wParam, lParam);
        return TRUE;
    case WM_RESULT_NBDEVICEID:
        OnResultNBDeviceID(static_cast<int>(wParam));
        return TRUE;
    case WM_RESULT_NBSTCHANNEL:
        OnResultNBStChannel(static_cast<int>(wParam));
        return TRUE;
    case WM_RESULT_NBSTATUS:
        OnResultNBStatus(static_cast<int>(wParam));
        return TRUE;
    case WM_USERUPDATESTATUS:
        UpdateStatus(static_cast<int>(wParam), static_cast<int>(lParam));
        return TRUE;
    case WM_SETPARTNERWND:
        m_hPartnerWnd = reinterpret_cast<HWND>(lParam);
        return TRUE;
    default:
        return 0;
    }
}

void CDetail::OnSize(UINT nSizeType) noexcept {
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    if (!hMenu) return;
    if (nSizeType == SIZE_RESTORED) {
        EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | (ViewType() == 3 ? MF_ENABLED : MF_GRAYED));
        SetWindowTextW(m_hWnd, ViewTitle());
    } else if (nSizeType == SIZE_MINIMIZED) {
        EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
}

void CDetail::OnClose() noexcept {
    // While the close item is greyed (the printer asks for a button first)
    // a close request, Alt+F4 included, is ignored.
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    if (hMenu) {
        const UINT uState = GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND);
        if (uState != UINT(-1) && (uState & (MF_GRAYED | MF_DISABLED))) return;
    }
    EndProc();
    EndWindow(IDCANCEL);
}

LRESULT CDetail::OnSysCommand(WPARAM wCommand, LPARAM) noexcept {
    if (wCommand >= LUM_SYSCMD_VERSION && wCommand <= LUM_SYSCMD_VERSION + 15) {
        CVersionDlg dlg;
        dlg.m_hOwner = m_hWnd;
        dlg.DoModal();
        return TRUE;
    }
    return FALSE;   // the default handling
}

void CDetail::OnUserDetail() noexcept {
    if (m_fEnd) return;
    m_fAutoHide = 0;
    switch (ViewType()) {
    case 1:
    case 2:
        if (m_hPartnerWnd) SetForegroundWindow(m_hPartnerWnd);
        break;
    case 4:
        m_fPositionMemory = 0;
        SetSearchingStatus();
        ViewSetStatus();
        ViewChangeType(2);
        SetWindowPosition();
        break;
    default:
        break;
    }
}

void CDetail::OnTimer(UINT_PTR nId) noexcept {
    if (nId == LUM_TIMER_COMMERROR) {
        // The grace period for communication errors is over.
        KillTimer(m_hWnd, nId);
        m_hCommErrTimer = 0;
        m_fErrorsVisible = 1;
        return;
    }
    OnJobTimer(nId);
}

int CDetail::CurrentDialogType() const noexcept { return ViewType(); }
