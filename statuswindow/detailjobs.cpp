// Job progress in the status window: the follower's notices, the progress
// copy the panes draw, the finished mark, the timers 9 and 10, the first
// button and the command dispatch.
#include "foundation/tracelog.h"
#include "monitor/cmdchannel.h"
#include "monitor/printerstatus.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/jobrules.h"
#include "statuswindow/viewbase.h"

namespace {

constexpr UINT kProgressTimerMs = 1000;
constexpr DWORD kCancelReason = 0x10000;   // delete reason of a cancel from this window

enum : UINT {
    IDC_PRNSTOP_BTN = 308,
    IDC_PRNPAUSE_BTN = 309,
    IDC_PRNCANCEL_BTN = 310,
    IDC_SUB_BTN = 325,
};

bool IsQueued(CProgressMeter& meter, DWORD dwJobId) noexcept {
    const int n = meter.GetPMJobCount();
    for (int i = 0; i < n; ++i)
        if (meter.GetPMJobID(i) == dwJobId) return true;
    return false;
}

// A job that ended stays on screen at 100 % with no time left.
void ApplyFinishedMark(ProgressData& data) noexcept {
    data.adwProgress[0] = 100;
    data.adwProgress[1] = 100;
    data.nInfo104Read = 1;
    data.dwInfo104 = 0;
}

}  // namespace

void CDetail::OnCommand(UINT nId) noexcept {
    switch (nId) {
    case IDOK:
        OnOK();
        break;
    case IDC_PRNSTOP_BTN:
        OnPrnStopButton();
        break;
    case IDC_PRNPAUSE_BTN:
        OnPrnPauseButton();
        break;
    case IDC_PRNCANCEL_BTN:
        OnPrnCancelButton();
        break;
    case IDC_SUB_BTN:
        OnSubButton();
        break;
    default:
        OnSupportCommand(nId);
        break;
    }
}

void CDetail::OnOK() noexcept {
    CTraceLog log(L"CDetail::OnOK");
    if (m_fEnd) return;
    const UINT nState = FirstButtonState();
    log.Print(L"button state %u\n", nState);
    const CButtonDecision d = DecideFirstButton(nState);
    switch (d.eAction) {
    case EButtonAction::CancelJob:
        DisableButtons();
        if (ViewType() == LUM_DLGTYPE_POPUP) CancelShownJob();
        return;
    case EButtonAction::SendCommand:
        DisableButtons();
        QueueMaintCommand(d.c0, d.c1);
        return;
    case EButtonAction::InkCancel: {
        DisableButtons();
        const bool fPopup = ViewType() == LUM_DLGTYPE_POPUP;
        // Behind a D4 print server the printer takes the job reset, not "rs".
        if (fPopup && m_pPrinterStatus && m_pPrinterStatus->GetButtonValue() != 0)
            SendResetCommand(1);
        else
            QueueMaintCommand(d.c0, d.c1);
        if (fPopup) CancelShownJob();
        return;
    }
    default:
        break;
    }
    // Close: with jobs still queued, or the help open, the window only hides
    // and keeps watching.
    if (m_progress.GetPMJobCount() > 0 || (m_hHelpWindow && IsWindow(m_hHelpWindow))) {
        m_fAutoHide = 1;
        ViewChangeType(LUM_DLGTYPE_HIDEPROGRESS);
        return;
    }
    EndProc();
    EndWindow(IDOK);
}

void CDetail::CancelShownJob() noexcept {
    ProgressData shown{};
    m_progressCopy.GetProgressData(&shown, 0);
    m_fJobDisplayAllowed = 0;
    m_progress.CancelJob(shown.dwJobId, kCancelReason);
}

LRESULT CDetail::OnProgressIFStatus(WPARAM, LPARAM) noexcept {
    if (m_fEnd || IsEnding()) {
        CTraceLog log(L"CDetail::OnProgressIFStatus");
        log.Print(L"progress meter thread end or primary thread end:return 0\n");
        return 0;
    }
    if (m_bDispWaitDlg || m_bUseProgressTimer) return 0;
    ProgressTimer();
    if (CheckDialogCondition(m_pPrinterStatus.get(), m_progressCopy) != 0) {
        ViewSetStatus();
        if (m_fJobFinished && !m_hProgressTimer) {
            // The finished job stays at 100 % for a second; the timer's
            // update then clears it.
            m_hProgressTimer = SetTimer(m_hWnd, LUM_TIMER_PROGRESS, kProgressTimerMs, nullptr);
            m_bUseProgressTimer = m_hProgressTimer != 0;
        }
        return 0;
    }
    EndProc();
    EndWindow(IDCANCEL);
    return 0;
}

int CDetail::ProgressTimer() noexcept {
    CTraceLog log(L"CDetail::ProgressTimer");
    ProgressData old{};
    m_progressCopy.GetProgressData(&old, 0);
    ProgressData enabledCopy{};
    const bool fEnabled = m_progressCopy.GetProgressData(&enabledCopy, 1) != 0;

    ProgressData current{};
    m_progress.GetJobStatus(&current);
    // The follower keeps the last job's record until its interface closes; a
    // job that has left its queue has ended, whatever the record still says.
    const bool fFound = current.dwJobId != 0 && IsQueued(m_progress, current.dwJobId);
    if (fFound) {
        log.Print(L"Progress Information : Found JobID = %u, Param = %u, Document = %s, Status = 0x%08x, Progress = %u/%u\n",
                  current.dwJobId, current.dwParam, current.szDocument, current.dwJobStatus, current.adwProgress[0],
                  current.adwProgress[1]);
    } else {
        log.Print(L"Progress Information : Not Found\n");
    }

    if (fFound && current.dwParam != 0) {
        if (fEnabled && !m_fJobFinished && m_fJobDisplayAllowed && old.dwJobId != current.dwJobId) {
            // Another job took over: the shown one ended; it gets its finished
            // mark first, the new one comes with the next update.
            ApplyFinishedMark(enabledCopy);
            m_progressCopy.SetProgressData(enabledCopy, TRUE);
            m_fJobFinished = 1;
            ResetInkOrderDisable();
            m_dwLastDisableClearedJob = current.dwJobId;
        } else {
            m_progressCopy.SetProgressData(current, TRUE);
            m_fJobFinished = 0;
            if (old.dwJobId != current.dwJobId) {
                m_fJobDisplayAllowed = 1;
                EnableButtons();
            }
            if (m_dwLastDisableClearedJob != 0 && m_dwLastDisableClearedJob != current.dwJobId) ResetInkOrderDisable();
            m_dwLastDisableClearedJob = current.dwJobId;
        }
    } else if (!fEnabled || m_fJobFinished || !m_fJobDisplayAllowed) {
        // Shown at 100 % already, or cancelled here: the job leaves the panes.
        m_progressCopy.SetProgressData(ProgressData{}, FALSE);
        m_fJobFinished = 0;
        m_fJobDisplayAllowed = 1;
    } else {
        ApplyFinishedMark(enabledCopy);
        m_progressCopy.SetProgressData(enabledCopy, TRUE);
        m_fJobFinished = 1;
    }
    PopupInkMonitor();
    return 1;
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
        if (m_TimerFlag) {
            CTraceLog log(L"CDetail::OnTimer");
            log.Print(L"progress timer re-entered\n");
            return;
        }
        m_TimerFlag = 1;
        KillTimer(m_hWnd, nId);
        m_hProgressTimer = 0;
        m_bUseProgressTimer = 0;
        SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 1, 0);
        m_TimerFlag = 0;
    }
}

void CDetail::CancelPrintingData(int nDialogType) noexcept {
    CTraceLog log(L"CDetail::CancelPrintingData");
    if (m_progress.GetPMJobCount() <= 0) return;
    if (SendResetCommand(0) == 0) return;
    if (nDialogType == LUM_DLGTYPE_PROGRESS) {
        DisableJobButtons();
        m_fJobDisplayAllowed = 0;
    } else if (nDialogType == LUM_DLGTYPE_POPUP) {
        DisableButtons();
    }
    m_fJobDisplayAllowed = 0;
    ProgressData data{};
    m_progressCopy.GetProgressData(&data, 1);
    m_progress.CancelJob(data.dwJobId, kCancelReason);
}
