// Command channels: CVuZidEx sends a printer command and collects the reply,
// CVuZidEx2 adds the network forms (SNMP-wrapped for print servers), and
// CNbCmdChnl runs a worker thread that sends queued requests, queues the
// replies and tells its window (WM_NBSENDREV) or its completion callback.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/critlock.h"
#include "monitor/printercmd.h"
#include "monitor/vuzidchannel.h"
#include "monitor/workerthread.h"

// Reply bytes as the library gave them (one spare zero byte after them).
using CReplyBytes = std::unique_ptr<uint8_t[]>;

// Where the SNMP community comes from: HKLM "Software\NORVA\LUM3\LUMCommon",
// value "SnmpCommunity" (text); "kestra" when missing or unusable.
inline constexpr wchar_t LUM_SNMP_COMMUNITY_KEY[] = L"Software\\NORVA\\LUM3\\LUMCommon";
inline constexpr wchar_t LUM_SNMP_COMMUNITY_VALUE[] = L"SnmpCommunity";
// The community to send: the setting when it is 1 to 64 printable ASCII
// characters, else the default.
std::string LumSnmpCommunity();

class CVuZidEx : public CVuZidChannel {
public:
    CVuZidEx(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase = nullptr) noexcept;
    // Closes an open channel.
    ~CVuZidEx() override;

    // Reply length, 0 when nothing came back, or a negative code; -16
    // without a channel handle. The reply is set only for a length > 0.
    int CommonNBSend(const uint8_t* pb, int cb, CReplyBytes& reply) noexcept;
    virtual int GetPrinterReply(CReplyBytes& reply) noexcept;
    // Sends the local "ex" (cartridge-chip replacement-reset query).
    virtual int GetVrexReplacementReset(CReplyBytes& reply) noexcept;

protected:
    // The two-call receive with the given time-out: the size, then the bytes.
    int ReceiveTwoCall(DWORD dwTimeoutMs, CReplyBytes& reply, bool fLogNetwork) noexcept;
};

class CVuZidEx2 : public CVuZidEx {
public:
    CVuZidEx2(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase = nullptr) noexcept;

    int GetPrinterReply(CReplyBytes& reply) noexcept override;
    int GetVrexReplacementReset(CReplyBytes& reply) noexcept override;
    // Sends the SNMP-wrapped "st".
    int GetPrinterStatus(CReplyBytes& reply) noexcept;
    // The print-server type (1 answers D4, 0 lists D4 but did not answer),
    // or -1 when the channel is not channel 4 or the device ID lists no "D4".
    int CheckPrintServer() noexcept;

    int BuildLocalRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                            uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept;
    int BuildNetWkRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                            uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept;
    int BuildNetWkRJcommandMibD4(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                                 uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept;
    int MakeSnmpPacket(const uint8_t* pEscaped, size_t cbEscaped, uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept;
    // A local command escaped and wrapped.
    int BuildSnmpCommand(const uint8_t* pCmd, size_t cbCmd, uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept;

    int GetLastSnmpError() const noexcept { return m_nSnmpError.load(); }
    int GetPrintServerType() const noexcept { return m_nPrintServerType.load(); }
    const std::string& GetCommunity() const noexcept { return m_strCommunity; }
    // Channel 4 selected.
    bool IsChannel4() const noexcept { return IsSelected() && GetSelectedChannel() == VUZID_CHANNEL_NETWORK; }

protected:
    std::atomic<int> m_nSnmpError{0};
    std::atomic<int> m_nPrintServerType{-1};
    std::string m_strCommunity;
};

// One request and what came back for it.
struct SendRevData {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    int nResult = 0;   // reply length or a negative code
};

class CNbCmdChnl : public CVuZidEx2 {
public:
    static constexpr DWORD kDefaultPollMs = 1000;

    // dwChannel 0: nothing selected (the id list of StartBlockingThread decides).
    CNbCmdChnl(int nNameKind, LPCWSTR pszName, DWORD dwChannel, CVuZidBase* pBase = nullptr) noexcept;
    // Ends the thread (waiting), empties both queues, closes the channel.
    ~CNbCmdChnl() override;

    // 1 started, 0 when a thread still runs (or none could start). Poll 500 ms.
    int StartBlockingThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser) noexcept;
    // As above with the channel ids to try (cbIds bytes: cbIds / 4 ids are
    // taken); no callback; poll 1000 ms.
    int StartBlockingThread(HWND hWnd, const DWORD* pIds, int cbIds) noexcept;
    // Clears the run flag; nWait 1 joins. Both queues are emptied.
    void EndBlockingThread(int nWait) noexcept;

    // Queues a copy; 0 when it could not be queued.
    int AddSendRequest(const uint8_t* pb, int cb) noexcept;
    // Build the command in the form the channel needs and queue it; 1 queued,
    // 0 when it does not fit or could not be queued.
    int SendEXCmd() noexcept;
    int SendIICmd() noexcept;
    // The data is the job host information's, clamped to its field (32 bytes).
    int ResetPrinterRJ(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, int cbData) noexcept;

    // 1 and a copy of the oldest reply record; 0 when there is none.
    int GetSendRevData(SendRevData& out) noexcept;
    void DeleteSendRevData() noexcept;

    size_t PendingRequests() noexcept;
    bool IsThreadRunning() const noexcept { return m_thread.IsAlive(); }
    DWORD GetPollMs() const noexcept { return m_dwPollMs.load(); }
    // The ids to try, ending with the 0 entry.
    std::vector<DWORD> GetChannelIds() const { return m_ids; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void NbBlockingThreadMain() noexcept;
    // Opens the first id of the list that selects and opens; false when none does.
    bool OpenFromIdList() noexcept;
    int QueueCommand(const uint8_t* pb, int cb, const char* pszWhat) noexcept;
    int StartThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser, DWORD dwPollMs) noexcept;

    CCritLock m_csSend;
    CCritLock m_csRev;
    std::deque<SendRevData> m_sendQueue;   // under m_csSend
    std::deque<SendRevData> m_revQueue;    // under m_csRev
    std::vector<DWORD> m_ids{0};           // always ends with the 0 entry
    std::atomic<DWORD> m_dwPollMs{kDefaultPollMs};
    CWorkerThread m_thread;
    // Signalled for each queued request: an open channel with nothing to send waits on it.
    CKernelHandle m_hRequest{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    HWND m_hWnd = nullptr;
    PFN_LUMWORKERCALLBACK m_pfnCallback = nullptr;
    void* m_pUser = nullptr;
    std::atomic<int> m_fRun{0};
};
