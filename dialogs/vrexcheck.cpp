/*
 * Runs two printer checks over channels whose workers report back either by window message or by
 * callback. VrexStatusCheck opens a status channel, takes the first status reply, builds a status
 * object from it and evaluates its LOGO and RC words. VrexIIStatusCheck first runs such a status
 * check, then opens a command channel and sends one chip command per matching row of
 * kChipCommands, parsing each reply before judging the logo text. Each check runs inside a
 * modeless wait dialog whose WM_INITDIALOG calls Start, or windowless, with Start on the caller's
 * thread and the caller blocked on an event. End records the first result only, then closes the
 * dialog or sets that event.
 */
#include "dialogs/vrexcheck.h"

#include <new>

#include "foundation/tracelog.h"
#include "monitor/windowmsgs.h"

namespace {

// Nonzero enables the pauses in CheckPause; it starts at 1 and is changed only through
// VrexCheckSetPausesForTests.
std::atomic<int> g_nPauses{1};

// The pause blocks whichever thread calls it: the dialog thread when Start runs from
// WM_INITDIALOG, or the worker when a retry is sent from the callback.
void CheckPause(DWORD dwMs) noexcept {
    if (g_nPauses.load()) Sleep(dwMs);
}

// The chip command table: one row (mask bit, reply slot), then the end row.
struct ChipCommand {
    // Bits of the request mask that select this row; FirstRow tests them against m_nMask.
    int nMask;
    // Slot index handed to ParseIIReply and used to store the parse result in m_anSlot.
    int nSlot;
    int nParam;
};
// The row with nMask -1 stops the scan, so only masks with bit 0 set find a row: mask 3 or 5 picks
// row 0, mask 2 finds none.
constexpr ChipCommand kChipCommands[] = {{0x1, 0, 0}, {-1, -2, 0}};

// Returns the first row sharing a bit with nMask, or nullptr when no row is left to send, which
// callers treat as the end of the exchange.
const ChipCommand* FirstRow(int nMask) noexcept {
    for (const ChipCommand& c : kChipCommands) {
        if (c.nMask == -1) break;
        if (nMask & c.nMask) return &c;
    }
    return nullptr;
}

// Mode value that makes both checks take their flags from the RC word; any other mode evaluates
// with flags 3.
constexpr int kModeRC = 1;

}  // namespace

void VrexCheckSetPausesForTests(int nOn) noexcept { g_nPauses.store(nOn); }

// nBits is only logged: with nLogo 5 and flags 3 it prints 5 & 3 & 3 = 1. The verdict comes from
// LogoFlagError and goes both into nOut and the return value.
int VrexWrDlg::CheckLOGOflagErr(int nLogo, int nRcFlags, int& nOut) noexcept {
    CTraceLog log(L"VrexWrDlg::CheckLOGOflagErr");
    const int nBits = nLogo & 3 & nRcFlags;
    log.Print(L"Logo check Result & RC flag = %#x\n", nBits);
    nOut = LogoFlagError(uint32_t(nLogo), uint32_t(nRcFlags));
    log.Print(L"*** Bit %d   ink : %s\n", 0, nOut ? L"Error ***" : L"Ok    ***");
    return nOut;
}

// ------------------------------------------------------------ status check

VrexStatusCheck::VrexStatusCheck(CVuZidBase* pBase) noexcept
    : CModelessDialog(nullptr, LUM_IDD_CHIPWAIT), m_pBase(pBase) {}

// Stops the worker and closes the channel when a check left one behind.
VrexStatusCheck::~VrexStatusCheck() {
    if (m_pChannel) {
        m_pChannel->EndStatusThread(1);
        m_pChannel->CloseChannel();
    }
}

int VrexStatusCheck::DoModal() noexcept { return CModelessDialog::DoModal(); }

// Resets every per-run field first, so one object can run several checks in turn. Any channel left
// from a previous run is stopped and closed before it is replaced.
int VrexStatusCheck::CheckPrnStatus(LPCWSTR pszPrinter, int nMode) noexcept {
    CTraceLog log(L"VrexStatusCheck::CheckPrnStatus");
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    m_nMode = nMode;
    m_nResult = 0;
    m_fStatusSeen = false;
    m_fReplyHandled = false;
    m_nRCCode = -1;
    m_nLogoError = 0;
    // Cleared so End can record a result again for this run.
    m_fEnded.store(false);
    m_pStatus.reset();
    if (m_pChannel) {
        m_pChannel->EndStatusThread(1);
        m_pChannel->CloseChannel();
    }
    if (m_strPrinter.IsEmpty()) return VREX_ERR_NONAME;
    m_pChannel.reset(new (std::nothrow) CNbStatChannel(VUZID_NAME_PRINTER, m_strPrinter, m_pBase));
    if (!m_pChannel) return VREX_ERR_NOMEMORY;
    // Manual-reset and unsignalled: the windowless wait in Run returns only after End sets it.
    m_hDone.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hDone) return VREX_ERR_NOMEMORY;
    const int n = Run();
    // End passes 0 when it may be on the worker; here, back on the caller's thread after Run, 1 is
    // passed and the channel is closed whichever path ended the check.
    m_pChannel->EndStatusThread(1);
    m_pChannel->CloseChannel();
    return n;
}

// A DoModal result of -1 means no window could be created. The check then reruns windowless with
// m_fWindowed cleared, so End takes the event branch. Any code other than IDOK, IDCANCEL or -1
// ends with VREX_ERR_WINDOW.
int VrexStatusCheck::Run() noexcept {
    CTraceLog log(L"VrexStatusCheck::Run");
    if (m_fWindowed) {
        const int n = DoModal();
        if (n == IDOK || n == IDCANCEL) return m_nResult;
        if (n != -1) return VREX_ERR_WINDOW;
        log.Print(L"Faild to create window\n");
        m_fWindowed = false;
    }
    log.Print(L"Not create window\n");
    Start(nullptr);
    log.Print(L"Before WaitObject\n");
    // Waits without a timeout, so every windowless path out of Start must reach End, which is the
    // only place the event is set.
    WaitForSingleObject(m_hDone.Get(), INFINITE);
    log.Print(L"After WaitObject\n");
    return m_nResult;
}

void VrexStatusCheck::Start(HWND hWnd) noexcept {
    // Both failures go through End so that the windowless caller is released.
    if (m_pChannel->OpenStatusChannel() != 1) {
        End(VREX_ERR_CHANNEL);
        return;
    }
    // With a window, results arrive as messages to WindowProc; without one, the worker calls
    // Callback with this as its user pointer.
    if (!m_pChannel->StartStatusThread(hWnd, hWnd ? nullptr : Callback, this)) End(VREX_ERR_STATUS);
}

void VrexStatusCheck::Callback(void* pUser, UINT uMsg, WPARAM wParam, LPARAM) {
    static_cast<VrexStatusCheck*>(pUser)->OnMessage(uMsg, wParam);
}

void VrexStatusCheck::OnMessage(UINT uMsg, WPARAM wParam) noexcept {
    // Results that arrive after End are dropped.
    if (m_fEnded.load()) return;
    if (uMsg == WM_RESULT_NBSTCHANNEL) End(VREX_ERR_CHANNEL);
    else if (uMsg == WM_RESULT_NBSTATUS) OnResultNBStatus(int(wParam));
}

// The exchange starts from WM_INITDIALOG, once hWnd exists to receive the results. Messages that
// arrive while the dialog is closing are swallowed.
INT_PTR VrexStatusCheck::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        Start(hWnd);
        return TRUE;
    case WM_RESULT_NBSTCHANNEL:
    case WM_RESULT_NBSTATUS:
        if (!IsEnding()) OnMessage(uMsg, wParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// Only the first reply is evaluated. It needs a positive result, a buffer of more than 10 bytes
// and a valid status object reporting 4 inks; anything less ends with VREX_ERR_STATUS.
void VrexStatusCheck::OnResultNBStatus(int nResult) noexcept {
    CTraceLog log(L"VrexStatusCheck::OnResultNBStatus");
    if (m_fReplyHandled) return;
    m_fReplyHandled = true;
    const uint8_t* pb = m_pChannel->GetStatusBuffer();
    const int cb = m_pChannel->GetStatusSize();
    if (nResult <= 0 || !pb || cb <= 10) {
        End(VREX_ERR_STATUS);
        return;
    }
    const BOOL bNetwork = (m_pChannel->GetSelectedMode() & VUZID_MODE_NETWORK) != 0;
    m_pStatus.reset(m_info.CreateStatusObject(m_pChannel->GetSelectedChannel(), pb, DWORD(cb), 0, bNetwork, 0));
    StatusBuff sb{};
    if (!m_pStatus || !m_pStatus->IsValid() || !m_pStatus->GetStatusBuffer(sb) || sb.byInkCount != 4) {
        m_pStatus.reset();
        End(VREX_ERR_STATUS);
        return;
    }
    // A LOGO word of 0xFFFFFFFF ends the check with success before m_fStatusSeen is set, so
    // m_nRCCode and m_nLogoError keep their reset values.
    if (sb.dwLogo == 0xFFFFFFFFu) {
        End(VREX_OK);
        return;
    }
    m_fStatusSeen = true;
    if (m_nMode == kModeRC) {
        if (sb.dwRC != 0xFFFFFFFFu) {
            // An RC word of 0 counts as both flags; otherwise its low two bits are used, so dwRC 6
            // gives 2. An RC word of 0xFFFFFFFF skips the evaluation.
            const int nFlags = sb.dwRC == 0 ? 3 : int(sb.dwRC & 3);
            m_nRCCode = nFlags;
            VrexWrDlg::CheckLOGOflagErr(int(sb.dwLogo), nFlags, m_nLogoError);
        }
    } else {
        VrexWrDlg::CheckLOGOflagErr(int(sb.dwLogo), 3, m_nLogoError);
    }
    log.Print(L"Exit VrexWrDlg::OnResultNBStatus\n");
    End(VREX_OK);
}

// Rereads the raw RC word from the kept status object, unlike GetRCFlags. A raw 0xFFFFFFFF also
// converts to -1, the same value as a missing status.
int VrexStatusCheck::GetRCcode() const noexcept {
    StatusBuff sb{};
    if (!m_pStatus || !m_pStatus->GetStatusBuffer(sb)) return -1;
    return int(sb.dwRC);
}

// Same as GetRCcode, for the LOGO word.
int VrexStatusCheck::GetLogoResult() const noexcept {
    StatusBuff sb{};
    if (!m_pStatus || !m_pStatus->GetStatusBuffer(sb)) return -1;
    return int(sb.dwLogo);
}

void VrexStatusCheck::End(int nResult) noexcept {
    // exchange lets only the first caller through, so a later channel error cannot overwrite a
    // result already recorded.
    if (m_fEnded.exchange(true)) return;
    m_nResult = nResult;
    // Only the window branch closes the dialog; the other branch serves windowless runs and Start
    // failing before any worker exists.
    if (m_hWnd && m_fWindowed) {
        m_pChannel->EndStatusThread(1);
        EndModeless(IDOK);
    } else {
        // On the worker itself (or before it started): no join here.
        m_pChannel->EndStatusThread(0);
        SetEvent(m_hDone.Get());
    }
}

// ------------------------------------------------------------ chip check

VrexIIStatusCheck::VrexIIStatusCheck(LPCWSTR pszInfoFile, CVuZidBase* pBase) noexcept
    : CModelessDialog(nullptr, LUM_IDD_CHIPWAIT), m_pBase(pBase), m_status(pBase) {
    m_strInfoFile = pszInfoFile ? pszInfoFile : L"";
}

// Stops the blocking worker; the channel object itself is released with m_pChannel.
VrexIIStatusCheck::~VrexIIStatusCheck() {
    if (m_pChannel) m_pChannel->EndBlockingThread(1);
}

int VrexIIStatusCheck::DoModal() noexcept { return CModelessDialog::DoModal(); }

// The embedded status check runs first with the same windowed setting, and its nonzero code is
// returned unchanged. After the chip exchange the channel is stopped and released, so the next
// call starts from Initialize again.
int VrexIIStatusCheck::CheckComInkStatus(LPCWSTR pszPrinter, int nMode, int nOption) noexcept {
    CTraceLog log(L"VrexIIStatusCheck::CheckComInkStatus");
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    m_nMode = nMode;
    m_nOption = nOption;
    m_status.SetWindowed(m_fWindowed);
    int n = m_status.CheckPrnStatus(pszPrinter, nMode);
    if (n != 0) return n;
    n = Initialize();
    if (n != 0) return n;
    n = Run();
    m_pChannel->EndBlockingThread(1);
    m_pChannel.reset();   // closes the channel
    return n;
}

// Resets the exchange state and asks for a network command channel. When none is selected it falls
// back to a local command channel and fails unless that selection holds and is not a network
// channel.
int VrexIIStatusCheck::Initialize() noexcept {
    CTraceLog log(L"VrexIIStatusCheck::Initialize");
    m_nResult = 0;
    m_nState = 0;
    m_nRCBits = -1;
    m_nMask = 0;
    m_nSlot = -1;
    m_fEnded.store(false);
    if (m_strPrinter.IsEmpty()) return VREX_ERR_NONAME;
    m_pChannel.reset(new (std::nothrow) CNbCmdChnl(VUZID_NAME_PRINTER, m_strPrinter, VUZID_CHANNEL_NETWORK, m_pBase));
    if (!m_pChannel) return VREX_ERR_NOMEMORY;
    if (!m_pChannel->IsEnabled() || !m_pChannel->GetName()) return VREX_ERR_LIBRARY;
    if (!m_pChannel->IsSelected()) {
        m_pChannel->SelectChannel(VUZID_CHANNEL_LOCAL, VUZID_MODE_COMMAND);
        if (!m_pChannel->IsSelected() || m_pChannel->IsNetworkChannel()) return VREX_ERR_CHANNEL;
    }
    m_hDone.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hDone) return VREX_ERR_NOMEMORY;
    return 0;
}

int VrexIIStatusCheck::Run() noexcept {
    CTraceLog log(L"VrexIIStatusCheck::Run");
    if (m_fWindowed) {
        const int n = DoModal();
        if (n == IDOK || n == IDCANCEL) return m_nResult;
        if (n != -1) return VREX_ERR_WINDOW;
        log.Print(L"Failed to create window\n");
        m_fWindowed = false;
    }
    log.Print(L"Not create window\n");
    Start(nullptr);
    log.Print(L"Before WaitObject\n");
    WaitForSingleObject(m_hDone.Get(), INFINITE);
    log.Print(L"After WaitObject\n");
    return m_nResult;
}

// A channel that reports IsChannel4 must also pass CheckPrintServer before any command is sent.
void VrexIIStatusCheck::Start(HWND hWnd) noexcept {
    CTraceLog log(L"VrexIIStatusCheck::Start");
    if (m_pChannel->OpenChannel() <= 0) {
        End(VREX_ERR_CHANNEL);
        return;
    }
    if (m_pChannel->IsChannel4() && m_pChannel->CheckPrintServer() != 1) {
        End(VREX_ERR_CHANNEL);
        return;
    }
    // Reset before the worker starts, because replies can arrive as soon as it runs.
    for (int& n : m_anSlot) n = 0;
    m_nRetry = 0;
    m_nLogoError = 0;
    m_info.Reset();
    if (!m_pChannel->StartBlockingThread(hWnd, hWnd ? nullptr : Callback, this)) {
        End(VREX_ERR_EXCHANGE);
        return;
    }
    CheckPause(800);
    // Outside RC mode both bits are requested (mask 3). In RC mode the raw RC word is used: a
    // missing word (-1) is fatal when nOption is 0 and otherwise treated as 0, and 0 becomes mask
    // 3. For example, RC word 5 gives mask 5, which still matches row 0.
    if (m_nMode != kModeRC) {
        m_nRCBits = 0;
        m_nMask = 3;
    } else {
        m_nRCBits = m_status.GetRCcode();
        if (m_nRCBits == -1) {
            if (m_nOption == 0) {
                End(VREX_ERR_NOCOMMAND);
                return;
            }
            m_nRCBits = 0;
        }
        m_nMask = m_nRCBits ? m_nRCBits : 3;
    }
    if (!SendNext(false)) End(VREX_ERR_NOCOMMAND);
}

// Queues the command for the first row matching m_nMask. When queuing fails, the state goes back
// to idle and false tells the caller to end.
bool VrexIIStatusCheck::SendNext(bool /*fFirstOnly*/) noexcept {
    const ChipCommand* pRow = FirstRow(m_nMask);
    if (!pRow) return false;
    // Set before queueing: without a window the worker may answer at once.
    m_nSlot = pRow->nSlot;
    // Counts sends since the last accepted reply; OnNbSendRev resets it to 0 after a good parse.
    ++m_nRetry;
    m_nState = 1;
    if (m_pChannel->SendIICmd()) return true;
    m_nState = 0;
    return false;
}

// Runs on the worker: it checks m_fEnded before dispatching, and a channel error ends the check.
void VrexIIStatusCheck::Callback(void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* p = static_cast<VrexIIStatusCheck*>(pUser);
    if (p->m_fEnded.load()) return;
    if (uMsg == WM_NBSENDREV) p->OnNbSendRev(wParam, lParam);
    else if (uMsg == WM_RESULT_NBSTCHANNEL) p->End(VREX_ERR_CHANNEL);
}

INT_PTR VrexIIStatusCheck::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        Start(hWnd);
        return TRUE;
    case WM_NBSENDREV:
        if (!IsEnding() && !m_fEnded.load()) OnNbSendRev(wParam, lParam);
        return TRUE;
    case WM_RESULT_NBSTCHANNEL:
        if (!IsEnding()) End(VREX_ERR_CHANNEL);
        return TRUE;
    default:
        return FALSE;
    }
}

void VrexIIStatusCheck::OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept {
    CTraceLog log(L"VrexIIStatusCheck::OnNbSendRev");
    const int nResult = int(lParam);
    // A failed exchange is reported with handle 0: it is still this channel's
    // answer, and waiting for another would never end.
    const bool fOurs = int(wParam) == m_pChannel->GetChannelHandle() || (wParam == 0 && nResult <= 0);
    // Replies for another channel handle, or ones arriving when no command is outstanding, are
    // ignored.
    if (!fOurs || m_nState != 1) return;
    if (nResult <= 0) {
        log.Print(L"VUZID function call error. return value = %d\n", nResult);
        End(VREX_ERR_EXCHANGE);
        return;
    }
    SendRevData rec;
    // The stored reply is taken and then deleted, so the next exchange cannot read it again.
    m_pChannel->GetSendRevData(rec);
    m_pChannel->DeleteSendRevData();
    rec.reply.push_back(0);   // text for the log only; the parser gets the received length
    log.Print(L"VREX reply : %S\n", reinterpret_cast<const char*>(rec.reply.data()));
    log.Print(L"VREX reply length : %d\n", nResult);
    // The length leaves out the appended zero. An empty reply reaches the parser as a null pointer
    // with length 0.
    const size_t cb = rec.reply.size() - 1;
    const int nParsed = ParseIIReply(cb ? rec.reply.data() : nullptr, cb, m_info, m_nSlot);
    if (m_nSlot >= 0 && m_nSlot < kSlots) m_anSlot[m_nSlot] = nParsed;
    // Parse failures are retried only for print server type 1. Since each send increments
    // m_nRetry, the third failed reply (m_nRetry 3) ends with VREX_ERR_MALFORMED after three sends
    // in all.
    if (m_pChannel->GetPrintServerType() == 1 && nParsed < 0) {
        if (m_nRetry > 2) {
            End(VREX_ERR_MALFORMED);
            return;
        }
        CheckPause(1500);
        if (!SendNext(true)) End(VREX_ERR_NOCOMMAND);
        return;
    }
    m_nRetry = 0;
    // Clears the bits of the row just answered. With mask 3, row 0 clears bit 0, leaving 2;
    // FirstRow(2) finds nothing, so the exchange is complete.
    if (const ChipCommand* pRow = FirstRow(m_nMask)) m_nMask &= ~pRow->nMask;
    if (FirstRow(m_nMask)) {
        if (!SendNext(false)) End(VREX_ERR_NOCOMMAND);
        return;
    }
    m_nState = 2;
    CheckLOGOstringErr();
    End(VREX_OK);
}

void VrexIIStatusCheck::CheckLOGOstringErr() noexcept {
    CTraceLog log(L"VrexIIStatusCheck::CheckLOGOstringErr");
    m_nLogoError = 0;
    const int nSlot = 0;
    // Only slot 0 is judged, and only when it parsed successfully and the RC bits are 0 or include
    // bit 0; otherwise the error stays 0.
    if (m_anSlot[nSlot] > 0 && (m_nRCBits == 0 || (m_nRCBits & 1))) {
        log.Print(L"%d, Format version = %d\n", 1, int(m_info.byVersion));
        m_nLogoError = ChipLogoError(m_info);
        log.Print(L"*** Bit %d   ink : %s\n", nSlot, m_nLogoError ? L"Error ***" : L"Ok    ***");
    }
}

void VrexIIStatusCheck::End(int nResult) noexcept {
    // Same single-result rule as VrexStatusCheck::End, applied to the blocking worker.
    if (m_fEnded.exchange(true)) return;
    m_nResult = nResult;
    if (m_hWnd && m_fWindowed) {
        m_pChannel->EndBlockingThread(1);
        EndModeless(IDOK);
    } else {
        m_pChannel->EndBlockingThread(0);
        SetEvent(m_hDone.Get());
    }
}
