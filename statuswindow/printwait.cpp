// The base of the print-wait dialogs: the follower's notices, the optional
// status thread and the hand-back to the status window.
#include "statuswindow/printwait.h"

#include <new>

#include "foundation/tracelog.h"
#include "monitor/progressmeter.h"
#include "monitor/windowmsgs.h"

CPrintWaitDlg::~CPrintWaitDlg() { CloseStatusChannel(); }

int CPrintWaitDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int nNameKind, LPCWSTR pszName,
                           DWORD dwJobId) noexcept {
    CTraceLog log(L"CPrintWaitDlg::DoModal");
    // Without a follower, a printer or a job there is nothing to wait for: the wait counts as done.
    if (!pMeter || !pszName || !*pszName || dwJobId == 0) return LUM_WAIT_DONE;
    m_dwWaitReason = dwWaitReason;
    m_pMeter = pMeter;
    m_dwJobId = dwJobId;
    m_hSavedNotice = nullptr;
    if (m_fUseStatusThread) {
        m_pStatusThread.reset(new (std::nothrow) CNbStatChannel(nNameKind, pszName));
        if (!m_pStatusThread || !m_pStatusThread->IsEnabled() || m_pStatusThread->OpenStatusChannel() != 1) {
            log.Print(L"no status channel\n");
            CloseStatusChannel();
            return LUM_WAIT_DONE;
        }
    }
    const int nResult = CModelessDialog::DoModal();
    if (nResult == -1) {
        // No window could be made: nothing was taken over, the wait counts as done.
        RestoreNotices();
        CloseStatusChannel();
        return LUM_WAIT_DONE;
    }
    if (!IsEnding()) {
        // A quit message of an outer loop ended ours (the status window or
        // the program is closing): what EndDialog would have given back is
        // given back now, and the wait stays for whoever runs next.
        log.Print(L"ended from outside\n");
        AfterForeignEnd();
        return LUM_WAIT_STOPPED;
    }
    return nResult;
}

void CPrintWaitDlg::AfterForeignEnd() noexcept {
    RestoreNotices();
    CloseStatusChannel();
}

void CPrintWaitDlg::RestoreNotices() noexcept {
    if (m_pMeter && m_hSavedNotice) m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(m_hSavedNotice));
    m_hSavedNotice = nullptr;
}

void CPrintWaitDlg::CloseStatusChannel() noexcept {
    if (!m_pStatusThread) return;
    m_pStatusThread->EndStatusThread(1);
    if (m_pStatusThread->GetChannelHandle() > 0) m_pStatusThread->CloseChannel();
    m_pStatusThread.reset();
}

void CPrintWaitDlg::EndDialog(int nResult) noexcept {
    // A second end in one run would post a second quit for a loop that is
    // no longer there (the status window's own loop would take it).
    if (IsEnding()) return;
    RestoreNotices();
    CloseStatusChannel();
    EndModeless(nResult);
}

bool CPrintWaitDlg::TakeOverNotices() noexcept {
    if (!m_pMeter) return false;
    m_hSavedNotice = m_pMeter->GetParam();
    m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(m_hWnd));
    return m_pMeter->GetWaitReason(nullptr);
}

BOOL CPrintWaitDlg::OnInitDialog() noexcept {
    if (TakeOverNotices() &&
        (!m_pStatusThread || m_pStatusThread->StartStatusThread(m_hWnd, nullptr, nullptr)))
        return TRUE;
    EndDialog(LUM_WAIT_DONE);
    return FALSE;
}

LRESULT CPrintWaitDlg::OnProgressIFStatus(WPARAM, LPARAM) noexcept {
    EndDialog(LUM_WAIT_STOPPED);
    return 1;
}

LRESULT CPrintWaitDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam) noexcept {
    PostMessageW(m_hOwner, WM_PROGRESSIF_WAIT, wParam, lParam);
    EndDialog(LUM_WAIT_DONE);
    return 1;
}

LRESULT CPrintWaitDlg::OnResultNBStChannel(WPARAM, LPARAM) noexcept {
    EndDialog(LUM_WAIT_DONE);
    return 1;
}

INT_PTR CPrintWaitDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog();
        return 1;
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return 1;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(wParam, lParam);
        return 1;
    case WM_RESULT_NBSTCHANNEL:
        OnResultNBStChannel(wParam, lParam);
        return 1;
    case WM_RESULT_NBSTATUS:
        OnResultNBStatus(wParam, lParam);
        return 1;
    default:
        return 0;
    }
}
