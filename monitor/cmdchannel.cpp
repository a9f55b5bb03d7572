// Command channels and their worker thread.
#include "monitor/cmdchannel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "monitor/monrun.h"
#include "monitor/snmpdecode.h"
#include "monitor/windowmsgs.h"

namespace {

// Reply timeouts for the two-call receive: 5 s on a local channel and 2 s on the network path.
constexpr DWORD kLocalReceiveMs = 5000;
constexpr DWORD kNetworkReceiveMs = 2000;
// How long the worker pauses before its first pass.
constexpr DWORD kThreadStartPauseMs = 500;
constexpr DWORD kCallbackPollMs = 500;
// The longest community accepted from the registry, in characters.
constexpr size_t kMaxCommunity = 64;

bool IsUsableCommunity(LPCWSTR psz) noexcept {
    if (!psz) return false;
    const size_t cch = wcslen(psz);
    if (cch == 0 || cch > kMaxCommunity) return false;
    for (size_t i = 0; i < cch; ++i)
        if (psz[i] < 0x21 || psz[i] > 0x7E) return false;   // the packet carries it as plain bytes
    return true;
}

}  // namespace

std::string LumSnmpCommunity() {
    CDrvAuxRegKey key(LUM_SNMP_COMMUNITY_KEY);
    if (key.IsOpen()) {
        // (64 + 1) × 2 bytes leaves room for 64 wide characters and their terminator.
        const CRefString strValue = key.QueryString(LUM_SNMP_COMMUNITY_VALUE, L"", DWORD((kMaxCommunity + 1) * 2));
        if (IsUsableCommunity(strValue)) {
            std::string s;
            // Every character was checked to lie in 0x21 to 0x7E, so narrowing it to char keeps
            // its value.
            for (LPCWSTR p = strValue; *p; ++p) s.push_back(char(*p));
            return s;
        }
    }
    // Used when the key cannot be opened or its value fails the check.
    return LUM_SNMP_COMMUNITY;
}

// ------------------------------------------------------------------ CVuZidEx

CVuZidEx::CVuZidEx(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase) noexcept
    : CVuZidChannel(nNameKind, pszName, dwChannel, wMode, pBase) {}

// The channel is closed when the object is destroyed.
CVuZidEx::~CVuZidEx() { CloseChannel(); }

int CVuZidEx::CommonNBSend(const uint8_t* pb, int cb, CReplyBytes& reply) noexcept {
    CTraceLog log(L"CVuZidEx::CommonNBSend");
    // The reply is cleared first, so a failure never leaves an earlier reply in the caller's
    // hands.
    reply.reset();
    // A handle of 0 or less means no channel is open.
    if (m_hChannel <= 0) return VUZID_E_NOHANDLE;
    if (!pb || cb <= 0) return VUZID_E_FAIL;   // nothing to send
    log.Print(L"NBSend : before\n");
    int n = NBSend(m_hChannel, pb, uint32_t(cb));
    log.Print(L"NBSend : after\n");
    // A send error is returned as-is. After a successful send the result is the reply's byte
    // count, or a receive error, or 0 when there is no reply.
    if (n >= 0) n = GetPrinterReply(reply);
    log.Print(L"Result : %d\n", n);
    return n;
}

int CVuZidEx::ReceiveTwoCall(DWORD dwTimeoutMs, CReplyBytes& reply, bool fLogNetwork) noexcept {
    CTraceLog log(L"CVuZidEx::GetPrinterReply");
    reply.reset();
    uint32_t cbSize = 0;
    // The first call passes no buffer and only learns the size, so VUZID_E_SIZE is an expected
    // result and is let through.
    int n = NBReceive(m_hChannel, nullptr, &cbSize, dwTimeoutMs);
    log.Print(fLogNetwork ? L"NBReceive(1st) : iResult = %d, iSize = %d\n" : L"iResult = %d, iSize = %d\n", n,
              int(cbSize));
    // A timeout counts as "no reply" (0), not as an error.
    if (n == VUZID_E_TIMEOUT) return 0;
    if (n < 0 && n != VUZID_E_SIZE) return n;
    if (cbSize == 0) return 0;
    if (cbSize > LUM_MAX_STATUS_BYTES) return VUZID_E_SIZE;   // no reply is this big: never allocate it
    // The array is value-initialized, so the byte after the reply is zero.
    CReplyBytes p(new (std::nothrow) uint8_t[size_t(cbSize) + 1]());
    if (!p) return VUZID_E_SIZE;
    uint32_t cbGot = cbSize;
    n = NBReceive(m_hChannel, p.get(), &cbGot, dwTimeoutMs);
    log.Print(fLogNetwork ? L"NBReceive(2nd) : iResult = %d, iSize = %d\n" : L"iResult = %d, iSize = %d\n", n,
              int(cbGot));
    if (n == VUZID_E_TIMEOUT) return 0;
    if (n < 0) return n;
    // The second call may report a different size than the first. If the first said 40 and the
    // second says 48, only 40 bytes count.
    const uint32_t cb = std::min(cbGot, cbSize);   // only what was allocated counts
    if (cb == 0) return 0;
    reply = std::move(p);
    return int(cb);
}

// A local channel waits up to 5 s for a reply.
int CVuZidEx::GetPrinterReply(CReplyBytes& reply) noexcept { return ReceiveTwoCall(kLocalReceiveMs, reply, false); }

int CVuZidEx::GetVrexReplacementReset(CReplyBytes& reply) noexcept {
    // The EX command is sent unwrapped on the plain channel.
    return CommonNBSend(LUM_CMD_EX, int(sizeof(LUM_CMD_EX)), reply);
}

// ----------------------------------------------------------------- CVuZidEx2

CVuZidEx2::CVuZidEx2(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase) noexcept
    : CVuZidEx(nNameKind, pszName, dwChannel, wMode, pBase) {
    // The constructor is noexcept, so any failure while reading the registry is caught here.
    try {
        m_strCommunity = LumSnmpCommunity();
    } catch (...) {
        m_strCommunity.clear();   // the builders then fall back to the default
    }
}

int CVuZidEx2::GetPrinterReply(CReplyBytes& reply) noexcept {
    // Only channel 4 carries SNMP packets. Every other channel uses the plain two-call receive.
    if (!IsChannel4()) return CVuZidEx::GetPrinterReply(reply);
    CTraceLog log(L"CVuZidEx2::GetPrinterReply");
    CReplyBytes raw;
    const int cbRaw = ReceiveTwoCall(kNetworkReceiveMs, raw, true);
    reply.reset();
    if (cbRaw <= 0) return cbRaw;
    CSnmpMessage msg;
    // A packet that does not decode counts as "no reply" (0), not as an error.
    if (!msg.Decode(raw.get(), size_t(cbRaw))) {
        log.Print(L"Packet result error\n");
        return 0;
    }
    // The error status is stored even when nonzero, and a nonzero status then returns 0.
    m_nSnmpError.store(int(msg.ErrorStatus()));
    if (msg.ErrorStatus() != 0 || msg.ErrorIndex() != 0) {
        log.Print(L"Packet error : error status = %d, error index = %d\n", int(msg.ErrorStatus()),
                  int(msg.ErrorIndex()));
        return 0;
    }
    const auto& bindings = msg.Bindings().children;
    log.Print(L"iObjectIDNum : %d\n", int(bindings.size()));
    // Exactly one binding with children is accepted. Its first child is logged as the OID and its
    // last child is taken as the value.
    if (bindings.size() != 1 || bindings[0].children.empty()) return 0;
    const CSnmpNode& bind = bindings[0];
    if (bind.children.front().byTag == 0x06) log.Print(L"< OBJECT ID >\n");
    const CSnmpNode& value = bind.children.back();
    log.Print(L"< VALUE >\n");
    log.Print(L"iObjectValueLen = %d\n", int(value.cbValue));
    if (value.cbValue <= 1 || !value.pValue) return 0;
    // A 5-byte value gives 4 bytes copied from offset 1. A value of 0 or 1 byte has already
    // returned 0 above.
    const size_t cb = value.cbValue - 1;   // the print server's leading status byte is not the printer's
    CReplyBytes p(new (std::nothrow) uint8_t[cb + 1]());
    if (!p) return VUZID_E_SIZE;
    std::memcpy(p.get(), value.pValue + 1, cb);
    reply = std::move(p);
    return int(cb);
}

int CVuZidEx2::GetVrexReplacementReset(CReplyBytes& reply) noexcept {
    reply.reset();
    if (m_hChannel <= 0) return VUZID_E_NOHANDLE;
    // With print-server type 1 the EX command goes out SNMP-wrapped. A selected local channel
    // sends it raw. Every other case fails.
    if (IsChannel4() && m_nPrintServerType.load() == 1) {
        uint8_t ab[LUM_CMD_MAX_BYTES];
        const int cb = BuildSnmpCommand(LUM_CMD_EX, sizeof(LUM_CMD_EX), ab);
        return cb < 0 ? VUZID_E_FAIL : CommonNBSend(ab, cb, reply);
    }
    if (IsSelected() && GetSelectedChannel() == VUZID_CHANNEL_LOCAL) return CVuZidEx::GetVrexReplacementReset(reply);
    return VUZID_E_FAIL;
}

int CVuZidEx2::GetPrinterStatus(CReplyBytes& reply) noexcept {
    uint8_t ab[LUM_CMD_MAX_BYTES];
    // The ST command is always SNMP-wrapped here. CheckPrintServer uses it as its probe.
    const int cb = BuildSnmpCommand(LUM_CMD_ST, sizeof(LUM_CMD_ST), ab);
    if (cb < 0) {
        reply.reset();
        return VUZID_E_FAIL;
    }
    return CommonNBSend(ab, cb, reply);
}

int CVuZidEx2::CheckPrintServer() noexcept {
    CTraceLog log(L"CVuZidEx2::CheckPrintServer");
    // Returns -1 without touching m_nPrintServerType when the channel is not 4, the name is
    // missing, the device ID has no "CMD:", or that field lacks "D4".
    if (!IsChannel4() || !m_pszName) return -1;
    const CRefString strId = NBGetDeviceID(m_nNameKind, m_pszName.get());
    const wchar_t* pCmd = wcsstr(strId, L"CMD:");
    if (!pCmd) return -1;
    const wchar_t* pEnd = wcschr(pCmd, L';');
    // Takes the text after "CMD:" up to the next ";", or to the end when there is none.
    const std::wstring cmd(pCmd + 4, pEnd ? pEnd : pCmd + wcslen(pCmd));
    if (cmd.find(L"D4") == std::wstring::npos) return -1;
    CReplyBytes reply;
    const int n = GetPrinterStatus(reply);
    // Any reply bytes to the status probe make the type 1. No reply or an error makes it 0.
    m_nPrintServerType.store(n > 0 ? 1 : 0);
    log.Print(L"result : Print Server Type = %d\n", m_nPrintServerType.load());
    return m_nPrintServerType.load();
}

int CVuZidEx2::BuildLocalRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                                   uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
    return ::BuildLocalRJcommand(dwJobId, byType, pData, cbData, out);
}

int CVuZidEx2::BuildNetWkRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                                   uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
    // An empty community is passed as nullptr, and the builder then falls back to its default.
    return ::BuildNetWkRJcommand(dwJobId, byType, pData, cbData, m_strCommunity.empty() ? nullptr : m_strCommunity.c_str(),
                                 out);
}

int CVuZidEx2::BuildNetWkRJcommandMibD4(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                                        uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
    return ::BuildNetWkRJcommandMibD4(dwJobId, byType, pData, cbData,
                                      m_strCommunity.empty() ? nullptr : m_strCommunity.c_str(), out);
}

int CVuZidEx2::MakeSnmpPacket(const uint8_t* pEscaped, size_t cbEscaped, uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
    return ::MakeSnmpPacket(pEscaped, cbEscaped, m_strCommunity.empty() ? nullptr : m_strCommunity.c_str(), out);
}

int CVuZidEx2::BuildSnmpCommand(const uint8_t* pCmd, size_t cbCmd, uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
    return ::BuildSnmpCommand(pCmd, cbCmd, m_strCommunity.empty() ? nullptr : m_strCommunity.c_str(), out);
}

// ---------------------------------------------------------------- CNbCmdChnl

CNbCmdChnl::CNbCmdChnl(int nNameKind, LPCWSTR pszName, DWORD dwChannel, CVuZidBase* pBase) noexcept
    : CVuZidEx2(nNameKind, pszName, dwChannel, VUZID_MODE_COMMAND, pBase) {
    // Both locks are set up before any worker can start, and StartThread refuses to run without
    // them.
    m_csSend.Init();
    m_csRev.Init();
}

CNbCmdChnl::~CNbCmdChnl() {
    // The worker is stopped and joined before its locks are deleted.
    EndBlockingThread(1);
    m_csSend.Delete();
    m_csRev.Delete();
}

int CNbCmdChnl::StartThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser, DWORD dwPollMs) noexcept {
    if (m_thread.IsAlive()) return 0;
    // The queues are shared with the worker: without their locks no worker may start.
    if (!m_csSend.IsInitialized() || !m_csRev.IsInitialized()) return 0;
    // Joining a finished thread goes through EndBlockingThread, which also clears both queues, so
    // requests added before the restart are dropped.
    if (m_thread.Exists()) EndBlockingThread(1);   // a finished thread is joined first
    m_hWnd = hWnd;
    m_pfnCallback = pfnCallback;
    m_pUser = pUser;
    m_dwPollMs.store(dwPollMs);
    // m_fRun is set before the thread starts, so the worker's loop sees 1. It goes back to 0 if
    // Start fails.
    m_fRun.store(1);
    if (!m_thread.Start(ThreadProc, this)) {
        m_fRun.store(0);
        return 0;
    }
    return 1;
}

int CNbCmdChnl::StartBlockingThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser) noexcept {
    CTraceLog log(L"CNbCmdChnl::StartBlockingThread");
    return StartThread(hWnd, pfnCallback, pUser, kCallbackPollMs);
}

int CNbCmdChnl::StartBlockingThread(HWND hWnd, const DWORD* pIds, int cbIds) noexcept {
    CTraceLog log(L"CNbCmdChnl::StartBlockingThread");
    if (m_thread.IsAlive()) return 0;
    try {
        // Only whole ids are taken, and the list keeps its closing 0 whatever size is given.
        const size_t cIds = (pIds && cbIds > 0) ? size_t(cbIds) / sizeof(DWORD) : 0;
        // This relies on m_ids always ending in its closing 0. New ids are appended to the earlier
        // ones, not put in their place.
        std::vector<DWORD> ids(m_ids.begin(), m_ids.end() - 1);
        ids.insert(ids.end(), pIds, pIds + cIds);
        ids.push_back(0);
        // The new list is built completely before the swap, so a failed allocation leaves the old
        // list unchanged.
        m_ids.swap(ids);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The id-list mode has no callback and polls at kDefaultPollMs.
    return StartThread(hWnd, nullptr, nullptr, kDefaultPollMs);
}

void CNbCmdChnl::EndBlockingThread(int nWait) noexcept {
    CTraceLog log(L"CNbCmdChnl::EndBlockingThread");
    log.Print(L"Enter CNbCmdChnl::EndBlockingThread");
    m_fRun.store(0);
    m_thread.RequestStop();
    // Any value other than 1 returns without joining, and the queues are then cleared while the
    // worker may still be in its pass.
    if (nWait == 1) m_thread.Join();
    {
        // Each lock is held only while its own queue is cleared.
        CCritLockScope lock(m_csSend);
        m_sendQueue.clear();
    }
    {
        CCritLockScope lock(m_csRev);
        m_revQueue.clear();
    }
    log.Print(L"Exit CNbCmdChnl::EndBlockingThread\n");
}

int CNbCmdChnl::AddSendRequest(const uint8_t* pb, int cb) noexcept {
    if (!pb || cb <= 0 || !m_csSend.IsInitialized()) return 0;
    try {
        SendRevData rec;
        // The request is copied before the lock is taken, so the allocation happens outside the
        // lock.
        rec.request.assign(pb, pb + cb);
        CCritLockScope lock(m_csSend);
        m_sendQueue.push_back(std::move(rec));
        // Signalling the request event wakes a worker that is waiting with nothing to send.
        if (m_hRequest) SetEvent(m_hRequest.Get());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The third argument is not used.
int CNbCmdChnl::QueueCommand(const uint8_t* pb, int cb, const char*) noexcept {
    if (cb < 0) return 0;   // the builder refused: it would not fit its 256 bytes
    return AddSendRequest(pb, cb);
}

int CNbCmdChnl::SendEXCmd() noexcept {
    uint8_t ab[LUM_CMD_MAX_BYTES];
    // With print-server type 1 the command goes out SNMP-wrapped, and otherwise as raw bytes.
    if (IsChannel4() && m_nPrintServerType.load() == 1)
        return QueueCommand(ab, BuildSnmpCommand(LUM_CMD_EX, sizeof(LUM_CMD_EX), ab), "ex");
    return AddSendRequest(LUM_CMD_EX, int(sizeof(LUM_CMD_EX)));
}

int CNbCmdChnl::SendIICmd() noexcept {
    uint8_t ab[LUM_CMD_MAX_BYTES];
    if (IsChannel4() && m_nPrintServerType.load() == 1)
        QueueCommand(ab, BuildSnmpCommand(LUM_CMD_II, sizeof(LUM_CMD_II), ab), "ii");
    else
        AddSendRequest(LUM_CMD_II, int(sizeof(LUM_CMD_II)));
    // Returns 1 even when the request could not be queued.
    return 1;
}

int CNbCmdChnl::ResetPrinterRJ(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, int cbData) noexcept {
    CTraceLog log(L"CNbCmdChnl::ResetPrinterRJ");
    log.Print(L"JobName table size = %d\n", cbData);
    log.Print(L"JobNameType = %d\n", int(byType));
    // The data comes from the job host information: never more than its field holds.
    size_t cb = (pData && cbData > 0) ? size_t(cbData) : 0;
    if (cb > LUM_JOBHOST_DATA_MAX) cb = LUM_JOBHOST_DATA_MAX;
    uint8_t ab[LUM_CMD_MAX_BYTES];
    int n;
    // Type 1 uses the MIB D4 builder and type 0 the network builder. Any other channel, or another
    // type on channel 4, uses the local form.
    if (IsChannel4() && m_nPrintServerType.load() == 1) n = BuildNetWkRJcommandMibD4(dwJobId, byType, pData, cb, ab);
    else if (IsChannel4() && m_nPrintServerType.load() == 0) n = BuildNetWkRJcommand(dwJobId, byType, pData, cb, ab);
    else n = BuildLocalRJcommand(dwJobId, byType, pData, cb, ab);
    log.Print(L"rj command length = %d\n", n);
    return QueueCommand(ab, n, "rj");
}

int CNbCmdChnl::GetSendRevData(SendRevData& out) noexcept {
    if (!m_csRev.IsInitialized()) return 0;
    try {
        CCritLockScope lock(m_csRev);
        if (m_revQueue.empty()) return 0;
        // The front entry is copied, not removed. The caller removes it afterwards with
        // DeleteSendRevData.
        out = m_revQueue.front();
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void CNbCmdChnl::DeleteSendRevData() noexcept {
    if (!m_csRev.IsInitialized()) return;
    CCritLockScope lock(m_csRev);
    if (!m_revQueue.empty()) m_revQueue.pop_front();
}

size_t CNbCmdChnl::PendingRequests() noexcept {
    CCritLockScope lock(m_csSend);
    return m_sendQueue.size();
}

DWORD WINAPI CNbCmdChnl::ThreadProc(LPVOID pParam) {
    // pParam is the object that StartThread passed in.
    static_cast<CNbCmdChnl*>(pParam)->NbBlockingThreadMain();
    return 0;
}

bool CNbCmdChnl::OpenFromIdList() noexcept {
    // Ids are tried in order up to the closing 0, and the first one that both selects and opens is
    // used.
    for (size_t i = 0; i < m_ids.size() && m_ids[i] != 0; ++i) {
        if (SelectChannel(m_ids[i], VUZID_MODE_COMMAND) == 1 && OpenChannel() > 0) return true;
    }
    return false;
}

void CNbCmdChnl::NbBlockingThreadMain() noexcept {
    CTraceLog log(L"CNbCmdChnl::NbBlockingThreadMain");
    m_thread.WaitStop(kThreadStartPauseMs);
    while (m_fRun.load()) {
        // Each pass runs in a lambda, so it can end with return and the wait below still runs.
        [&] {
            if (m_hChannel <= 0) {
                // A list of size 1 holds only the closing 0, which means there is no id to try.
                if (m_ids.size() <= 1) {
                    log.Print(L"Channel selected table NULL\n");
                    return;
                }
                if (!OpenFromIdList()) {
                    log.Print(L"Channel select error\n");
                    return;
                }
                // A network channel is probed first, because the print-server type decides how
                // commands are wrapped.
                if (GetSelectedChannel() == VUZID_CHANNEL_NETWORK) CheckPrintServer();
            }
            SendRevData rec;
            try {
                CCritLockScope lock(m_csSend);
                if (m_sendQueue.empty()) return;
                // The request is copied and left in the queue while it is sent. PendingRequests
                // still counts it, and it is removed only after the report.
                rec.request = m_sendQueue.front().request;
            } catch (const std::bad_alloc&) {
                return;
            }
            log.Print(L"send request is found !!\n");
            // m_fRun is checked again after every blocking step, so a stop request is noticed
            // quickly.
            if (!m_fRun.load()) return;
            CReplyBytes reply;
            const int nResult = CommonNBSend(rec.request.data(), int(rec.request.size()), reply);
            rec.nResult = nResult;
            try {
                // Only nResult bytes are copied, the count returned by the receive.
                if (nResult > 0 && reply) rec.reply.assign(reply.get(), reply.get() + nResult);
                reply.reset();
                CCritLockScope lock(m_csRev);
                m_revQueue.push_back(rec);
            } catch (const std::bad_alloc&) {
                rec.reply.clear();   // the owner still hears of the send, without the reply
            }
            if (!m_fRun.load()) return;
            // On success wParam carries the channel handle, and on an error it is 0. lParam
            // carries the result in both cases.
            const WPARAM wParam = nResult < 0 ? 0 : WPARAM(m_hChannel);
            LumWorkerReport(m_hWnd, m_pfnCallback, m_pUser, WM_NBSENDREV, wParam, LPARAM(nResult));
            CCritLockScope lock(m_csSend);
            // EndBlockingThread may already have emptied the queue, so the pop checks for that
            // first.
            if (!m_sendQueue.empty()) m_sendQueue.pop_front();
        }();
        // An open channel with nothing left to send sleeps until a request
        // comes; a channel still to be opened is tried again each poll period.
        if (m_hRequest && m_hChannel > 0 && PendingRequests() == 0)
            m_thread.WaitStopOrWake(m_hRequest.Get(), INFINITE);
        else
            m_thread.WaitStop(m_dwPollMs.load());
    }
    log.Print(L"Exit CNbCmdChnl::NbBlockingThreadMain\n");
}
