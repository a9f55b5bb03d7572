// What the status window makes of each status result: the new status, the
// dialog type it leads to, the status sound and the common error messages.
#include <windows.h>
#include <mmsystem.h>

#include <memory>

#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/cmdchannel.h"
#include "monitor/monrun.h"
#include "monitor/statuschannel.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"
#include "statuswindow/soundres.h"

namespace {

// The real status number of the last status that went through a dialog-type decision.
int g_nLastRealStatus = 0;

// String resource used as the caption of each common error box.
constexpr UINT kIdsCaption = 1100;
// This array runs in parallel with kCommonErrorValues: when value i reads 1, text i is shown.
constexpr UINT kCommonErrorTexts[] = {1233, 1234, 1235};
constexpr const wchar_t* kCommonErrorValues[] = {L"RST_FREPLACE", L"ERR_NBAPIINUSE", L"ERR_OTHERS"};
// Only this bit of the selected mode is passed on, as the network flag of a new status object.
constexpr WORD kModeNetwork = 0x8000;
constexpr DWORD kNetworkChannel = 4;
constexpr int kD4PrintServer = 1;

}  // namespace

// Every status replacement in this file goes through here, except the one in SetDefStatus.
void CDetail::ReplaceStatus(CPrinterStatus* pNew) noexcept {
    // A failed creation keeps the status shown now.
    if (pNew) m_pPrinterStatus.reset(pNew);
}

// Returns channel 0 and mode 0 when there is no status thread or nothing is selected. Callers
// treat channel 0 as "no channel known".
DWORD CDetail::StatusThreadChannel(WORD* pwMode) const noexcept {
    if (pwMode) *pwMode = 0;
    if (!m_pStatusThread || !m_pStatusThread->IsSelected()) return 0;
    if (pwMode) *pwMode = m_pStatusThread->GetSelectedMode() & kModeNetwork;
    return m_pStatusThread->GetSelectedChannel();
}

// Returns 1 only when the reset channel is selected, is channel 4 and has print server type 1.
// GetStatus passes the value as the last argument when it builds a status from stored data.
int CDetail::StatusButtonValue() const noexcept {
    return m_pResetChannel && m_pResetChannel->IsSelected() &&
                   m_pResetChannel->GetSelectedChannel() == kNetworkChannel &&
                   m_pResetChannel->GetPrintServerType() == kD4PrintServer
               ? 1
               : 0;
}

void CDetail::SetSearchingStatus() noexcept {
    // Searching carries no channel, no data and no network flag.
    ReplaceStatus(m_statusInfo.CreateStatusObject(0, nullptr, 0, LUM_FORCED_SEARCHING, FALSE, 0));
}

void CDetail::SetForcedStatus(int nStatusNo) noexcept {
    WORD wMode = 0;
    DWORD dwChannel = StatusThreadChannel(&wMode);
    // With no selected channel, the channel from EnumStatusChannel(0) is used instead.
    if (dwChannel == 0) dwChannel = CVuZidChannel::EnumStatusChannel(0);
    ReplaceStatus(m_statusInfo.CreateStatusObject(dwChannel, nullptr, 0, nStatusNo, wMode != 0, 0));
}

// ------------------------------------------------------------ results of the status thread

LRESULT CDetail::OnResultNBDeviceID(int nResult) noexcept {
    // After the window has started to end, late results from the status thread are dropped.
    if (m_fEnd) return 0;
    // The common error messages are shown at most once per window, on the first -1 result of any
    // reason.
    if (nResult == -1 && !m_fFirstErrorShown) {
        m_fFirstErrorShown = 1;
        ShowCommonErrors();
    }
    // Reason 2 sends this result through StatusProc's forced-number path.
    UpdateStatus(2, nResult);
    return 0;
}

LRESULT CDetail::OnResultNBStChannel(int nResult) noexcept {
    if (m_fEnd) return 0;
    if (nResult == -1 && !m_fFirstErrorShown) {
        m_fFirstErrorShown = 1;
        ShowCommonErrors();
    }
    // Reason 3 takes the same path as reason 2.
    UpdateStatus(3, nResult);
    return 0;
}

LRESULT CDetail::OnResultNBStatus(int nResult) noexcept {
    // While troubleshooting, status results do not replace the shown status.
    if (m_fEnd || m_fTroubleshooting) return 0;
    UpdateStatus(4, nResult);
    return 0;
}

// Builds the new status and then decides the dialog type. A nonzero type refreshes the view and
// possibly plays a sound; 0 closes the window.
void CDetail::UpdateStatus(int nCallReason, int nStatusResult) noexcept {
    CTraceLog log(L"CDetail::UpdateStatus");
    if (m_fEnd) return;
    StatusProc(nCallReason, nStatusResult);
    if (CheckDialogCondition(m_pPrinterStatus.get(), m_progressCopy) != 0) {
        ViewSetStatus();
        SetSoundStatus(m_pPrinterStatus.get());
        return;
    }
    log.Print(L"CDetail::UpdateStatus : close dialog\n");
    // The watchdog (reason 1) never closes the window, even when the table says close.
    if (nCallReason == 1) return;
    // EndProc runs before EndWindow, so the cleanup happens while the window still exists.
    EndProc();
    EndWindow(IDCANCEL);
}

// Reason 1 is the watchdog, which reads the thread's result itself. Reason 4 hands over to
// GetStatus. The other reasons use nResult as given. Apart from the reason-4 path, the function
// always returns 0.
int CDetail::StatusProc(int nReason, int nResult) noexcept {
    CTraceLog log(L"CDetail::StatusProc");
    int nForced = 0;
    if (nReason == 1) {
        // The watchdog: a status is only read again while a job prints.
        bool fJob = false;
        if (m_pStatusThread) {
            // A job counts as printing only while the thread's job mapping can be opened; the
            // handle is released at the end of the block.
            CKernelHandle hJobMap(OpenFileMappingW(FILE_MAP_READ, FALSE, m_pStatusThread->GetJobMapName()));
            fJob = hJobMap.IsValid();
        }
        // Without a job the result is taken as 0, which shows searching instead of querying the
        // thread.
        const int nR = fJob ? m_pStatusThread->GetComStatusResult() : 0;
        if (nR == 0) {
            log.Print(L"CDetail::StatusProc : status is searching\n");
            SetSearchingStatus();
            return 0;
        }
        if (nR == -1 && !m_fFirstErrorShown) {
            m_fFirstErrorShown = 1;
            ShowCommonErrors();
        }
        nResult = nR;
    } else if (nReason == 4) {
        return GetStatus(nResult);
    }
    // For example, -2 gives 16 directly. A result of -1 with the printer online, option 0 and
    // errors not yet visible gives 1000 from ForcedErrorStatus, and is shown as a searching status
    // without a channel.
    nForced = ForcedStatusForResult(nResult);
    if (nForced == 0) {
        nForced = ForcedErrorStatus(CStatusInfo::CheckPrinterOffline(m_strPrinter), m_nStatusErrorOption,
                                    m_fErrorsVisible != 0);
        if (nForced == LUM_FORCED_SEARCHING) {
            SetSearchingStatus();
            return 0;
        }
    }
    SetForcedStatus(nForced);
    return 0;
}

// The status the status thread stored. A key that fails to give it is
// opened once more, in case the printer's keys were made anew meanwhile.
std::unique_ptr<BYTE[]> CDetail::ReadStoredStatus(DWORD* pcbStatus) noexcept {
    *pcbStatus = 0;
    // Without a printer key there is nothing to read, and the status key is left as it is.
    if (m_strPrinterKey.IsEmpty()) return nullptr;
    for (int nTry = 0; nTry < 2; ++nTry) {
        // The key is reused between calls and only opened when it is missing or closed.
        if (!m_pStatusKey || !m_pStatusKey->IsOpen()) {
            m_pStatusKey.reset(new (std::nothrow) CRegistryKey(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ));
            if (!m_pStatusKey || !m_pStatusKey->IsOpen()) return nullptr;
        }
        std::unique_ptr<BYTE[]> pStatus;
        // An exception from ReadStatus counts as a failed read, like an empty result.
        try {
            pStatus = m_pStatusKey->ReadStatus(pcbStatus);
        } catch (...) {
            pStatus.reset();
        }
        if (pStatus && *pcbStatus != 0) return pStatus;
        // Dropping the key forces the second try to open it again; after two failures the function
        // gives up.
        m_pStatusKey.reset();
    }
    return nullptr;
}

int CDetail::GetStatus(int nResult) noexcept {
    CTraceLog log(L"CDetail::GetStatus");
    // Any result other than 1 goes straight to the failure path below.
    int nFailure = nResult;
    if (nResult == 1) {
        DWORD cbStatus = 0;
        std::unique_ptr<BYTE[]> pStatus = ReadStoredStatus(&cbStatus);
        // A read that fails after result 1 is handled like result -1.
        nFailure = -1;
        if (pStatus && cbStatus != 0) {
            // The channel stored with the status takes precedence; 0 there falls back to the
            // status thread's channel.
            DWORD dwChannel = m_pStatusKey->QueryDWORD(L"Channel", 0);
            WORD wMode = 0;
            const DWORD dwThreadChannel = StatusThreadChannel(&wMode);
            if (dwChannel == 0) dwChannel = dwThreadChannel;
            // The watchdog counter is incremented on success and on failure alike.
            m_watchDog.IncrementCounter();
            // The value -1 marks an option that has not been read yet, so the model profile is
            // read only once; the default is 0.
            if (m_nStatusErrorOption == -1)
                m_nStatusErrorOption = GetModelProfileInt(m_strProfile, m_strModel, L"EnableGetStatusErr", 0);
            CPrinterStatus* pNew = m_statusInfo.CreateStatusObject(dwChannel, pStatus.get(), cbStatus, 0, wMode != 0,
                                                                   StatusButtonValue());
            pStatus.reset();
            const bool fFromData = pNew != nullptr;
            // When the data cannot be decoded, a plain status without data replaces the old one;
            // fFromData keeps the difference for the ink order below.
            if (!pNew) pNew = m_statusInfo.CreateStatusObject(0, nullptr, 0, 0, FALSE, 0);
            ReplaceStatus(pNew);
            // The first successful read ends the grace period: the communication error timer is
            // stopped and errors become visible.
            if (!m_fErrorsVisible) {
                if (m_hCommErrTimer) KillTimer(m_hWnd, m_hCommErrTimer);
                m_hCommErrTimer = 0;
                m_fErrorsVisible = 1;
            }
            StatusBuff sb{};
            // A status whose buffer reports nCancel 1 cancels the printing data for the current
            // view type.
            if (m_pPrinterStatus && m_pPrinterStatus->GetStatusBuffer(sb) && sb.nCancel == 1) {
                log.Print(L"Request DataCancel\n");
                CancelPrintingData(ViewType());
            }
            if (fFromData) PopupInkOrder();
            return 1;
        }
    }
    // A failed read.
    m_watchDog.IncrementCounter();
    // Results 0 and -2 return with the current status left in place.
    if (nFailure == 0 || nFailure == -2) return nFailure;
    const int nForced =
        ForcedErrorStatus(CStatusInfo::CheckPrinterOffline(m_strPrinter), m_nStatusErrorOption, m_fErrorsVisible != 0);
    if (nForced == LUM_FORCED_SEARCHING) {
        SetSearchingStatus();
    } else {
        WORD wMode = 0;
        const DWORD dwChannel = StatusThreadChannel(&wMode);
        // This is like SetForcedStatus, but without the EnumStatusChannel fallback, so the channel
        // can be 0.
        ReplaceStatus(m_statusInfo.CreateStatusObject(dwChannel, nullptr, 0, nForced, wMode != 0, 0));
    }
    return nFailure;
}

int CDetail::SetDefStatus() noexcept {
    CTraceLog log(L"CDetail::SetDefStatus");
    // When the printer key is missing or cannot be opened, the default status is the plain
    // communication error 21.
    int nForced = LUM_FORCED_COMM_ERROR;
    CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ);
    if (!m_strPrinterKey.IsEmpty() && key.IsOpen()) {
        if (m_pStatusThread) m_pStatusThread->SetPrinting(true);
        const DWORD dwCom = GetComStatus(m_strPrinter, m_strPort);
        // ComStatus 1 means "read the stored status", so the offline check is skipped for it.
        nForced = DefStatusForComStatus(dwCom, dwCom == 1 ? false : CStatusInfo::CheckPrinterOffline(m_strPrinter));
        if (nForced == 0) {
            // The stored status is read as if the thread had reported result 1; the function
            // returns 1 whatever the read gives.
            GetStatus(1);
            return 1;
        }
    }
    // Here a failed creation is stored too: the caller sees that no status exists.
    m_pPrinterStatus.reset(
        m_statusInfo.CreateStatusObject(CVuZidChannel::EnumStatusChannel(0), nullptr, 0, nForced, FALSE, 0));
    // Returning 0 tells the caller that no status object exists.
    if (!m_pPrinterStatus) {
        log.Print(L"error : m_pPrinterStatus == NULL\n");
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------ the dialog type

int CDetail::IsNotifyStatus(const CPrinterStatus* pStatus, int* pfSound, int* pnSimple) noexcept {
    // Both outputs are written before the null check, so callers always get defined values.
    if (pfSound) *pfSound = 0;
    if (pnSimple) *pnSimple = pStatus ? pStatus->GetSimpleStatusNo() : 0;
    if (!pStatus) return 0;
    int fSound = 0, fPopup = 0;
    // The popup setting for the status's notify code is what counts as an error in
    // CheckDialogCondition.
    GetNotifySetting(m_strPrinter, m_strPort, pStatus->GetNotifyCode(), &fSound, &fPopup);
    if (pfSound) *pfSound = fSound;
    return fPopup;
}

int CDetail::CheckDialogCondition(const CPrinterStatus* pStatus, const CProgressInfo& progress) noexcept {
    CTraceLog log(L"CDetail::CheckDialogCondition");
    // An error here means that the notify settings ask for a popup for this status.
    const bool fError = IsNotifyStatus(pStatus, nullptr, nullptr) != 0;
    ProgressData data{};
    // Printing means the progress copy holds data with a nonzero job id.
    const bool fPrinting = progress.GetProgressData(&data, 0) != 0 && data.dwJobId != 0;
    // The queue is counted only when nothing prints, matching ConditionCode's order of precedence.
    const int nQueued = fPrinting ? 0 : m_progress.GetPMJobCount();
    const int nRealStatus = pStatus ? pStatus->GetRealStatusNo() : 0;

    // The same-status fact compares against the real number from the previous call;
    // g_nLastRealStatus is updated only further below.
    ConditionFacts facts{ViewType(), ConditionCode(fPrinting, nQueued, fError), m_fAutoHide != 0,
                         nRealStatus == g_nLastRealStatus, m_hHelpWindow != nullptr && IsWindow(m_hHelpWindow) != 0};
    int nRow = -1;
    const int nNew = DecideDialogType(facts, &nRow);
    if (nRow >= 0) log.Print(L"ConditionTable[%d][1] : 0x%08x\n", nRow, ConditionTable()[nRow].nFlags);

    // The forced communication error 21 is excluded, so it neither blocks the wait notice nor
    // reaches the partner window.
    const bool fShownError = fError && nRealStatus != LUM_FORCED_COMM_ERROR;
    if (!m_hPartnerWnd) {
        DWORD dwWait = 0;
        // Without a partner window, a wait reason of 4 with no shown error posts the current job
        // id to this window.
        if (m_progress.GetWaitReason(&dwWait) && dwWait == 4 && !fShownError) {
            const DWORD dwJob = m_progress.GetCurrentJobId();
            if (dwJob != 0) {
                PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(dwJob));
                m_dwPendingWaitJob = 0;
            }
        }
    } else if (fShownError) {
        log.Print(L"Send error message to WaitDialog.\n");
        SendMessageW(m_hPartnerWnd, WM_WAITDIALOG_ERROR, 0, 0);
    }
    // Updated after the comparison and before any return, so the next call compares against this
    // status.
    g_nLastRealStatus = nRealStatus;

    // Type 0 returns 0, which makes UpdateStatus close the window.
    if (nNew == 0) {
        ResetInkOrderDisable();
        return 0;
    }
    // -1 (no fitting row) and the current type leave the view unchanged.
    if (nNew > 0 && nNew != facts.nCurrentType) {
        ViewChangeType(nNew);
        // Switching to any type other than detail ends the grace period just as a successful read
        // does.
        if (nNew != 2) {
            if (m_hCommErrTimer) KillTimer(m_hWnd, m_hCommErrTimer);
            m_hCommErrTimer = 0;
            m_fErrorsVisible = 1;
        }
    }
    // The view's type is returned, which is nonzero while the window stays open.
    return ViewType();
}

// ------------------------------------------------------------ sounds and messages

int CDetail::SetSoundStatus(const CPrinterStatus* pStatus) noexcept {
    // Sounds are considered only while the status thread prints and a sound holder exists.
    const bool fActive = m_pStatusThread && m_pStatusThread->IsPrinting() && m_pSound;
    if (!fActive) {
        // Resetting to -1 makes the first status after printing resumes play, even if its number
        // equals the old one.
        m_nLastSoundStatus = -1;
        return 0;
    }
    int fSound = 0, nSimple = 0;
    IsNotifyStatus(pStatus, &fSound, &nSimple);
    const SoundDecision d = DecideSound(true, nSimple, m_nLastSoundStatus, fSound != 0, m_pSound->Module() != nullptr);
    int fStarted = 0;
    // The play call is also guarded by a null status, since a null status yields the simple number
    // 0.
    if (nSimple != m_nLastSoundStatus) {
        if (d.fPlay && pStatus) {
            // The sound is an asynchronous resource sound from the sound module; with no default
            // sound, a missing resource stays silent.
            m_fSoundStarted = UiCalls().pfnPlaySound(MAKEINTRESOURCEW(pStatus->GetSoundId()), m_pSound->Module(),
                                                     SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC)
                                  ? 1
                                  : 0;
            fStarted = m_fSoundStarted;
            CTraceLog log(L"CDetail::SetSoundStatus");
            log.Print(L"PlaySound : No.%d\n", nSimple);
        }
    }
    // The last number is stored even when nothing played, so an unchanged status stays silent
    // later.
    m_nLastSoundStatus = d.nNewLast;
    return fStarted;
}

int CDetail::ShowCommonErrors() noexcept {
    DWORD adwValues[3] = {};
    {
        // The values are read inside this scope, so the key is closed before any message box
        // opens.
        CDrvAuxRegKey key(L"Software\\NORVA\\LUM3\\LUMCommon");
        // A missing key counts as nothing to show, and returns 1.
        if (!key.IsOpen()) return 1;
        for (int i = 0; i < 3; ++i) adwValues[i] = key.QueryDWORD(kCommonErrorValues[i]);
    }
    int nResult = 1;
    for (int i = 0; i < 3; ++i) {
        // Only a value of exactly 1 shows its message; each one gets its own box, shown in array
        // order.
        if (adwValues[i] != 1) continue;
        CRefString strText, strCaption;
        strText.LoadString(kCommonErrorTexts[i]);
        strCaption.LoadString(kIdsCaption);
        MessageBoxRtl(m_hWnd, strText, strCaption, MB_OK);
        // Returns 0 when at least one box was shown.
        nResult = 0;
    }
    return nResult;
}
