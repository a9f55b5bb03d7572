// Job progress and the printer commands of the status window in their first,
// minimal form: enough for the window to show a job's progress and to end by
// its buttons. The print-wait dialogs and the printer commands of the buttons
// replace these bodies when they are built.
#include "foundation/tracelog.h"
#include "monitor/cmdchannel.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"

namespace {

constexpr UINT kProgressTimerMs = 1000;

enum : UINT {
    IDC_PRNSTOP_BTN = 308,
    IDC_PRNPAUSE_BTN = 309,
    IDC_PRNCANCEL_BTN = 310,
};

}  // namespace

void CDetail::OnOK() noexcept {
    CTraceLog log(L"CDetail::OnOK");
    EndProc();
    EndWindow(IDOK);
}

void CDetail::OnCommand(UINT nId) noexcept {
    switch (nId) {
    case IDOK:
        OnOK();
        break;
    case IDC_PRNSTOP_BTN:
    case IDC_PRNPAUSE_BTN:
    case IDC_PRNCANCEL_BTN: {
        CTraceLog log(L"CDetail::OnCommand");
        log.Print(L"command %u: not handled yet\n", nId);
        break;
    }
    default:
        OnSupportCommand(nId);
        break;
    }
}

LRESULT CDetail::OnProgressIFStatus(WPARAM, LPARAM) noexcept {
    if (m_fEnd || IsEnding()) {
        CTraceLog log(L"CDetail::OnProgressIFStatus");
        log.Print(L"progress meter thread end or primary thread end:return 0\n");
        return 0;
    }
    if (m_bDispWaitDlg || m_bUseProgressTimer) return 0;
    // The job shown is the one the follower follows now, while its
    // progress display is asked for; otherwise no job is shown.
    ProgressData current{};
    m_progress.GetJobStatus(&current);
    // A job that has left the follower's queue is finished, whatever its last record says.
    if (current.dwJobId != 0 && current.dwParam != 0 && m_progress.GetPMJobCount() > 0) {
        m_progressCopy.SetProgressData(current, TRUE);
        m_fJobFinished = 0;
    } else {
        m_progressCopy.SetProgressData(ProgressData{}, FALSE);
        m_fJobFinished = 0;
        m_fJobDisplayAllowed = 1;
    }
    if (CheckDialogCondition(m_pPrinterStatus.get(), m_progressCopy) != 0) {
        ViewSetStatus();
        // While a job is shown it is looked at again a second later, so that
        // its end shows even when the follower's last notice came first.
        ProgressData shown{};
        if (m_progressCopy.GetProgressData(&shown, 0) && !m_hProgressTimer) {
            m_hProgressTimer = SetTimer(m_hWnd, LUM_TIMER_PROGRESS, kProgressTimerMs, nullptr);
            m_bUseProgressTimer = m_hProgressTimer != 0;
        }
        return 0;
    }
    EndProc();
    EndWindow(IDCANCEL);
    return 0;
}

LRESULT CDetail::OnProgressIFWait(WPARAM, LPARAM lJobId) noexcept {
    CTraceLog log(L"CDetail::OnProgressIFWait");
    if (m_fEnd) return 0;
    if (lJobId == 0) {
        log.Print(L"Exit CDetail::OnProgressIFWait JobID = 0\n");
        return 0;
    }
    log.Print(L"job %u waits; no wait dialog yet\n", static_cast<DWORD>(lJobId));
    return 0;
}

LRESULT CDetail::OnNbSendRev(WPARAM wParam, LPARAM) noexcept {
    if (m_fEnd) return 0;
    CTraceLog log(L"CDetail::OnNbSendRev");
    log.Print(L"reply %d\n", static_cast<int>(wParam));
    return 0;
}

void CDetail::OnJobTimer(UINT_PTR nId) noexcept {
    if (m_hWaitTimer && nId == m_hWaitTimer) {
        PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwPendingWaitJob));
        KillTimer(m_hWnd, nId);
        m_hWaitTimer = 0;
        m_dwPendingWaitJob = 0;
        return;
    }
    if (m_hProgressTimer && nId == m_hProgressTimer) {
        if (m_TimerFlag) return;
        m_TimerFlag = 1;
        KillTimer(m_hWnd, nId);
        m_hProgressTimer = 0;
        m_bUseProgressTimer = 0;
        SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 1, 0);
        m_TimerFlag = 0;
    }
}

// A cancel request in the status is answered by the printer commands.
void CDetail::CancelPrintingData(int) noexcept {}
