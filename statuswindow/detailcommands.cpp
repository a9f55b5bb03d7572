// The status window's printer commands: the second button and the progress
// pane's job buttons, the maintenance commands on the command channel, the
// offline cancel in the spooler, the job reset "rj" with its repeats, and
// the replies the three command channels bring back.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/tracelog.h"
#include "monitor/chipreply.h"
#include "monitor/cmdchannel.h"
#include "monitor/printerstatus.h"
#include "monitor/statusbuff.h"
#include "statuswindow/detail.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/jobrules.h"
#include "statuswindow/spoolerjobs.h"
#include "statuswindow/viewbase.h"

namespace {

// The stop and cancel buttons both pass this reason to CancelJob, so the follower cannot tell the
// two apart by it.
constexpr DWORD kCancelReason = 0x10000;   // delete reason of a cancel from this window
// Sleep takes this pause on the window's own thread, so the window handles no messages for this
// long before each repeat.
constexpr DWORD kResetRepeatMs = 500;      // pause before a repeated "rj"
// Only the first two ids the spooler lists are compared with our jobs, so a job of ours in third
// place is not cancelled by a pass.
constexpr int kSpoolerJobsLooked = 2;      // the head of the spooler's queue a pass looks at
constexpr int kRemainingTextId = 30601;    // the ink pane's remaining-count text
// Tested against the reset channel's selected mode; together with the selected channel it picks
// the route that decides whether the job name must match.
constexpr WORD kNetworkModeBit = 0x8000;

enum : int {
    IDC_PRNSTOP_BTN = 308,
    IDC_PRNPAUSE_BTN = 309,
    IDC_SUB_BTN = 325,
};

// The reply as log text: printable bytes, the rest as '.'.
std::wstring ReplyText(const SendRevData& rev) {
    std::wstring s;
    // Converts the whole reply buffer, not only the nResult bytes; for example, the bytes 'r',
    // 'j', 0x0D give "rj.".
    for (uint8_t b : rev.reply) s += (b >= 0x20 && b < 0x7F) ? wchar_t(b) : L'.';
    return s;
}

// The bytes that came back: never more than the record holds, whatever the result says.
size_t ReplyBytes(const SendRevData& rev) noexcept {
    // A result of -1 gives 0 bytes, and a result of 12 over an 8-byte record gives 8, so the
    // parsers never read past the record.
    if (rev.nResult <= 0) return 0;
    return size_t(rev.nResult) < rev.reply.size() ? size_t(rev.nResult) : rev.reply.size();
}

int HandleOf(const CNbCmdChnl* pChannel) noexcept {
    const int h = pChannel ? pChannel->GetChannelHandle() : 0;
    // A missing channel and a non-positive handle both map to 0, so 0 means there is no usable
    // channel.
    return h > 0 ? h : 0;
}

}  // namespace

// ------------------------------------------------------------ the view's buttons

UINT CDetail::FirstButtonState() const noexcept { return m_pView ? m_pView->m_nFirstButton : LUM_BTN_CLOSE; }
UINT CDetail::SecondButtonState() const noexcept { return m_pView ? m_pView->m_nSecondButton : 0; }

void CDetail::DisableButtons() noexcept {
    // Both stay visible: the user sees the command went out.
    for (int nId : {int(IDOK), int(IDC_SUB_BTN)})
        if (HWND h = GetDlgItem(m_hWnd, nId)) EnableWindow(h, FALSE);
}

// Restores the pane's own enabled and shown state instead of enabling outright, so a button that
// the current status hides stays hidden.
void CDetail::EnableButtons() noexcept {
    if (!m_pView) return;
    CButtonView& pane = m_pView->m_buttonView;
    pane.EnableWindow(pane.IsEnabled());
    pane.ShowWindow(pane.IsShown());
}

void CDetail::DisableJobButtons() noexcept {
    if (m_pView) m_pView->DisableJobButtons();
}

void CDetail::QueueMaintCommand(char c0, char c1) noexcept {
    CTraceLog log(L"CDetail::QueueMaintCommand");
    const CMaintCommand cmd = MakeMaintCommand(c0, c1);
    // Gives 0 when there is no command channel. The printer's answer returns through OnNbSendRev
    // to OnCommandReply, which is the only place that gives the buttons back after this.
    const int nQueued = m_pCmdChannel ? m_pCmdChannel->AddSendRequest(cmd.ab, int(LUM_MAINT_CMD_BYTES)) : 0;
    log.Print(L"command %c%c queued : %d\n", wchar_t(c0), wchar_t(c1), nQueued);
}

// ------------------------------------------------------------ buttons

void CDetail::OnSubButton() noexcept {
    CTraceLog log(L"CDetail::OnSubButton");
    if (m_fEnd) return;
    const UINT nState = SecondButtonState();
    log.Print(L"button state %u\n", nState);
    const CButtonDecision d = DecideSubButton(nState);
    switch (d.eAction) {
    case EButtonAction::SendCommand:
        // Both buttons stay disabled until an accepted reply arrives.
        DisableButtons();
        QueueMaintCommand(d.c0, d.c1);
        break;
    case EButtonAction::OfflineCancel:
        DisableButtons();
        // The passes run synchronously, so the buttons can come back right after them.
        OfflineCancel();
        EnableButtons();
        break;
    default:
        break;
    }
}

void CDetail::OnPrnStopButton() noexcept {
    CTraceLog log(L"CDetail::OnPrnStopButton");
    if (m_fEnd) return;
    DisableJobButtons();
    // With display no longer allowed, the next ProgressTimer removes the job from the panes
    // without the 100 % finished mark.
    m_fJobDisplayAllowed = 0;
    // Sent before CancelJob because SendResetCommand reads the job id and host info from the
    // enabled progress copy.
    SendResetCommand(1);
    ProgressData shown{};
    m_progressCopy.GetProgressData(&shown, 0);
    m_progress.CancelJob(shown.dwJobId, kCancelReason);
}

void CDetail::OnPrnCancelButton() noexcept {
    CTraceLog log(L"CDetail::OnPrnCancelButton");
    if (m_fEnd) return;
    DisableJobButtons();
    m_fJobDisplayAllowed = 0;
    ProgressData shown{};
    m_progressCopy.GetProgressData(&shown, 0);
    m_progress.CancelJob(shown.dwJobId, kCancelReason);
}

void CDetail::OnPrnPauseButton() noexcept {
    CTraceLog log(L"CDetail::OnPrnPauseButton");
    if (m_fEnd) return;
    if (HWND h = GetDlgItem(m_hWnd, IDC_PRNPAUSE_BTN)) EnableWindow(h, FALSE);
    ProgressData shown{};
    m_progressCopy.GetProgressData(&shown, 0);
    // The shown job's paused bit picks the command, so one button toggles between pause and
    // resume.
    const DWORD dwCommand = (shown.dwJobStatus & NVM_JOBSTATUS_PAUSED) ? NVM_COMMAND_RESUME : NVM_COMMAND_PAUSE;
    log.Print(L"JobID = %u, command = %u\n", shown.dwJobId, dwCommand);
    m_progress.SetJobCommand(shown.dwJobId, dwCommand);
}

// ------------------------------------------------------------ offline cancel

void CDetail::OfflineCancel() noexcept {
    // Each pass cancels at most one job; a follower holds at most its queue,
    // so more passes than a generous bound mean jobs that keep coming back.
    const int nBound = m_progress.GetPMJobCount() + 8;
    // With two queued jobs the bound is 10 passes.
    RunOfflineCancelPasses([this] { return m_progress.GetPMJobCount(); }, [this] { return OfflineCancelPass(); },
                           nBound);
}

bool CDetail::OfflineCancelPass() noexcept {
    CTraceLog log(L"CDetail::OfflineCancelPass");
    DWORD adwSpooler[kSpoolerJobsLooked] = {};
    const int nSpooler = SpoolerJobCalls().pfnFirstJobs(m_strPrinter, adwSpooler, kSpoolerJobsLooked);
    if (nSpooler <= 0) return false;   // printer not opened, or an empty queue
    // Clamps the count in case the spooler reports more ids than the buffer holds.
    const int nListed = nSpooler < kSpoolerJobsLooked ? nSpooler : kSpoolerJobsLooked;
    uint32_t spooler[kSpoolerJobsLooked] = {};
    for (int i = 0; i < nListed; ++i) spooler[i] = adwSpooler[i];
    const int nQueued = m_progress.GetPMJobCount();
    std::vector<uint32_t> queued;
    // push_back may throw on allocation; the function is noexcept, so a failure ends the passes
    // instead.
    try {
        for (int i = 0; i < nQueued; ++i) queued.push_back(m_progress.GetPMJobID(i));
    } catch (...) {
        return false;
    }
    // Gives 0 when no listed spooler id is one of ours. With a spooler queue of {77, 42} and our
    // jobs {42, 43}, it gives 42.
    const uint32_t dwJob = FirstQueuedSpoolerJob(spooler, size_t(nListed), queued.data(), queued.size());
    if (dwJob == 0) return false;
    log.Print(L"Del Spooler Job %u\n", dwJob);
    SpoolerJobCalls().pfnCancelJob(m_strPrinter, dwJob);
    // The cancel call's result is ignored. Whether the follower dropped the job decides the pass's
    // result.
    return m_progress.RemovePMJob(dwJob);
}

// ------------------------------------------------------------ job reset

int CDetail::SendResetCommand(int fUnconditional) noexcept {
    CTraceLog log(L"CDetail::SendResetCommand");
    if (!m_pResetChannel || HandleOf(m_pResetChannel.get()) == 0) return 0;

    DWORD dwJobId = 0;
    JobHostInfo host{};
    ProgressData data{};
    // Prefers the enabled progress copy and falls back to the follower's live status and host
    // info.
    if (m_progressCopy.GetProgressData(&data, 1)) {
        dwJobId = data.dwJobId;
        host = data.hostInfo;
    } else {
        log.Print(L"JobInfo from ProgressIFTask\n");
        ProgressData current{};
        m_progress.GetJobStatus(&current);
        dwJobId = current.dwJobId;
        m_progress.GetJobHostInfo(&host);
    }
    // A zero result means the host info cannot supply the name, so no reset goes out.
    if (host.nResult == 0) {
        log.Print(L"HostInfo is invalid\n");
        return 0;
    }
    const CResetJobName name = TakeResetJobName(host.abHostInfo);

    // The conditional reset needs the printer's status buffer. Its job id must equal ours, and
    // except on the local route, or a shared route with EMF spooling, the status's job name must
    // match the host name as well.
    if (!fUnconditional) {
        StatusBuff sb{};
        if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusBuffer(sb)) return 0;
        const DWORD dwStatusJob = sb.dwJobId;
        const bool fModeBit = (m_pResetChannel->GetSelectedMode() & kNetworkModeBit) != 0;
        const bool fChannel4 = m_pResetChannel->GetSelectedChannel() == VUZID_CHANNEL_NETWORK;
        bool fCheckName = true;
        switch (ResetRouteOf(fModeBit, fChannel4)) {
        case EResetRoute::Local:
            fCheckName = false;
            break;
        case EResetRoute::Shared:
            fCheckName = !CPrinterStatus::IsEMFSpool(dwJobId, m_strPrinter, m_strPort);
            break;
        case EResetRoute::Network:
            break;
        }
        if (fCheckName && !ResetJobNameMatches(name, sb.byJobName, sizeof sb.byJobName)) return 0;
        if (dwJobId != dwStatusJob) return 0;
    }
    m_pResetChannel->ResetPrinterRJ(dwJobId, name.byType, name.pName, name.cbName);
    // Counted at each send; OnResetReply hands this count to DecideResetReply, which returns the
    // new count.
    ++m_nResetRetries;
    log.Print(L"reset retries = %d\n", m_nResetRetries);
    return 1;
}

// ------------------------------------------------------------ replies

LRESULT CDetail::OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept {
    // Checked before the trace object is built, so an ended window logs nothing.
    if (m_fEnd) return 0;
    CTraceLog log(L"CDetail::OnNbSendRev");
    const int hChannel = static_cast<int>(wParam);
    // The array order is the order of the dispatch below: index 0 is the command channel, 1 the
    // cartridge channel, 2 the reset channel.
    CNbCmdChnl* const channels[] = {m_pCmdChannel.get(), m_pCartridgeChannel.get(), m_pResetChannel.get()};
    for (int i = 0; i < 3; ++i) {
        if (HandleOf(channels[i]) != hChannel) continue;
        CNbCmdChnl* pChannel = channels[i];
        // A wParam of 0 matches a missing channel through HandleOf, so this null check is needed.
        if (!pChannel) return 0;
        SendRevData rev;
        if (!pChannel->GetSendRevData(rev)) return 0;
        // Building the log text allocates and may throw.
        try {
            log.Print(L"Result = %d\n", rev.nResult);
            log.Print(L"%s\n", ReplyText(rev).c_str());
        } catch (...) {
            // No room for the log text: the reply is still handled.
        }
        if (i == 0) OnCommandReply(rev);
        else if (i == 1) OnCartridgeReply(rev);
        else OnResetReply(rev);
        // Deleted only after a handler has run; the early returns above leave the channel's record
        // in place.
        pChannel->DeleteSendRevData();
        return 0;
    }
    log.Print(L"channel %d is none of ours (result %d)\n", hChannel, static_cast<int>(lParam));
    return 0;
}

void CDetail::OnCommandReply(const SendRevData& rev) noexcept {
    // A rejected reply leaves the buttons disabled.
    if (IsCommandAccepted(rev.reply.data(), ReplyBytes(rev))) EnableButtons();
}

void CDetail::OnCartridgeReply(const SendRevData& rev) noexcept {
    // A failed read leaves the remaining-count text as it was.
    if (rev.nResult <= 0) return;
    int nCount1 = -1, nCount2 = -1;
    // Any parse result other than 1 sets both counts to -1, which marks them as unknown.
    if (ParseIRReply(rev.reply.data(), ReplyBytes(rev), nCount1, nCount2) != 1) nCount1 = nCount2 = -1;
    bool fLow = false;
    if (m_pView) {
        const CInkTankView& gauge = m_pView->m_inkView.m_gaugeForm;
        fLow = AnyInkAtOrBelowHalf(gauge.m_levels, int(kInkLevelArraySize), gauge.m_nInkColors);
    }
    const CRemainingText t = DecideRemainingText(fLow, nCount1, nCount2);
    std::wstring sText;
    // A string id of 0 leaves sText empty, and the empty text then clears the control.
    if (t.nStringId) {
        CRefString strFormat;
        strFormat.LoadString(t.nStringId, m_hResource);
        try {
            // The text comes from the resource library: it is no format for
            // printf; only its first "%d" takes the count.
            const std::wstring sFormat = strFormat.GetString();
            // A format such as "%d left" with a count of 3 gives "3 left"; a text without "%d" is
            // shown as it stands.
            const size_t nAt = sFormat.find(L"%d");
            sText = nAt == std::wstring::npos ? sFormat
                                              : sFormat.substr(0, nAt) + std::to_wstring(t.nCount) + sFormat.substr(nAt + 2);
        } catch (...) {
            sText.clear();
        }
    }
    SetDlgItemTextW(m_hWnd, kRemainingTextId, sText.c_str());
}

void CDetail::OnResetReply(const SendRevData& rev) noexcept {
    const CResetReplyDecision d = DecideResetReply(m_pResetChannel->GetPrintServerType(), rev.nResult,
                                                   rev.reply.data(), ReplyBytes(rev), m_nResetRetries);
    m_nResetRetries = d.nRetries;
    if (!d.fRepeat) return;
    // The print server asked us to try again; the window's thread waits for it.
    Sleep(kResetRepeatMs);
    if (m_fEnd) return;
    // Each repeat is unconditional and increments m_nResetRetries again, so DecideResetReply sees
    // the count grow toward its limit.
    SendResetCommand(1);
}
