// The job-progress follower: follows the print jobs of one printer through
// the maker's job-progress interface on a worker thread of its own, reports
// to a notice window by posted messages and sends the window's job commands.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>

#include "foundation/critlock.h"
#include "foundation/handles.h"
#include "foundation/refstring.h"

class CProgressIF;

// Job commands (sent as job information 201).
enum : DWORD {
    NVM_COMMAND_PAUSE = 1,
    NVM_COMMAND_RESUME = 2,
    NVM_COMMAND_DELETE = 3,
    NVM_COMMAND_BKSAVE = 10,
    NVM_COMMAND_CONTIN_MSGON = 11,
    NVM_COMMAND_CONTIN_MSGOFF = 12,
    NVM_COMMAND_CLSAVE = 13,
    NVM_COMMAND_CLCONT_MSGON = 14,
    NVM_COMMAND_CLCONT_MSGOFF = 15,
};

// Job status bits (job information 101) the commands look at.
enum : DWORD {
    NVM_JOBSTATUS_NOPAUSE = 0x8,   // the job cannot be paused or resumed now
    NVM_JOBSTATUS_PAUSED = 0x10,
};

struct JobHostInfo {
    BYTE abHostInfo[34];   // byte 0 name length, byte 1 name type, then the name
    LONG nResult;          // result of the read (0 = failed)
};

// The record of one followed job, copied whole between the follower and windows.
struct ProgressData {
    DWORD dwJobId;               // Windows job id
    DWORD dwParam;               // option given with AddPMJob (0 = progress display off)
    WCHAR szDocument[64];        // job information 23
    WORD awPaper[3];             // job information 21
    WCHAR szPaperSource[64];     // job information 24
    WCHAR szMediaType[64];       // job information 25
    WCHAR szPaperSize[64];       // job information 26
    DWORD dwJobStatus;           // job information 101
    DWORD adwSheets[2];          // job information 102
    DWORD adwProgress[2];        // job information 103: done, total
    LONG nInfo104Read;           // 1 when job information 104 was read
    DWORD dwInfo104;             // job information 104 (0 when not read)
    JobHostInfo hostInfo;        // job information 4
};

// The ink-set record of a wait for the cartridge check (job information 22).
struct InkSetID {
    WORD wICNum;
    WORD wOPIC[31];
};
static_assert(sizeof(InkSetID) == 64);

class CProgressMeter {
public:
    CProgressMeter() noexcept;
    virtual ~CProgressMeter();
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // -1 without a working lock, 0 when already initialised, 1 done.
    int Initialize(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;
    // Stops the worker and waits for it, however long that takes.
    void Destroy() noexcept;

    // false when the job is queued already.
    bool AddPMJob(DWORD dwJobId, DWORD dwOption) noexcept;
    // Drops a queued job (a window cancelled it in the spooler); false when it was not queued.
    bool RemovePMJob(DWORD dwJobId) noexcept;
    int GetPMJobCount() noexcept;
    DWORD GetPMJobID(int nIndex) noexcept;
    void GetJobStatus(ProgressData* pData) noexcept;
    bool GetWaitReason(DWORD* pdwWaitReason) noexcept;
    void ClearWaitReason(DWORD dwBits) noexcept;
    void CancelJob(DWORD dwJobId, DWORD dwReason) noexcept;
    // A window's job command (pause, resume, ...) for the job it shows.
    void SetJobCommand(DWORD dwJobId, DWORD dwCommand) noexcept;
    // Type 1: the notice window; type 2: the auto-clear mask of wait flags.
    void SetParam(int nType, LONG_PTR nValue) noexcept;
    HWND GetParam() noexcept;
    void GetJobHostInfo(JobHostInfo* pInfo) noexcept;
    // The interface job being followed now (0 none).
    DWORD GetCurrentJobId() noexcept;

    // What Initialize settled on (for the tests and the trace).
    CRefString GetInterfaceName() noexcept;
    int GetInterfaceLevel() noexcept;
    CRefString GetServiceName() noexcept;

private:
    struct CJobNode {
        DWORD dwJobId;
        DWORD dwOption;
        CJobNode* pNext;
    };
    struct CPendingCommand {
        DWORD dwJobId, dwCommand, dwReason;
    };

    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void ProgressMain() noexcept;
    void FollowOpenHandle(CProgressIF& progressIF, UINT_PTR hIF) noexcept;
    void ProgressMeterProc(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    void ReceiveJobInfo(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    bool ReceiveJobStatus(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    int CheckWaitReason(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    int SendJobCommand(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    void SetJobHostInfo(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept;
    bool IsJobRemaining() noexcept;
    void Notify(UINT uMsg, LPARAM lParam) noexcept;
    // Waits the given time, or less when the follower is stopped; false then.
    bool Pause(DWORD dwMs) noexcept;
    bool IsStopped() const noexcept { return m_fStop.load(); }

    // Queue (m_lock held).
    bool FindJobLocked(DWORD dwJobId, DWORD* pdwOption) const noexcept;
    bool RemoveJobLocked(DWORD dwJobId) noexcept;
    void RemoveHeadLocked() noexcept;

    CCritLock m_lock;
    CJobNode* m_pHead = nullptr;
    CJobNode* m_pTail = nullptr;
    int m_nJobs = 0;
    ProgressData m_progress{};
    CPendingCommand m_command{};
    CRefString m_strPrinter, m_strPort;
    CRefString m_strInterface;
    int m_nLevel = 1;
    CRefString m_strService;
    bool m_fInitialized = false;
    DWORD m_dwJobId = 0;           // interface job being followed
    bool m_fJobRemaining = false;
    DWORD m_dwStartJobId = 0;
    bool m_fProgressValid = false;
    DWORD m_dwWaitReason = 0;
    DWORD m_dwAutoClear = 0;
    InkSetID m_InkSetID{};
    HWND m_hNoticeWnd = nullptr;
    bool m_fDebug = false;

    // Each follower stops on its own: one follower's Destroy leaves the others running.
    std::atomic<bool> m_fStop{false};
    CKernelHandle m_hStopEvent;
    std::mutex m_threadLock;       // start and join of the worker
    CKernelHandle m_hThread;
};

// The status window's copy of the current job's record.
class CProgressInfo {
public:
    CProgressInfo() noexcept = default;
    virtual ~CProgressInfo() = default;
    void SetProgressData(const ProgressData& data, BOOL fEnabled) noexcept;
    // 1 with a copy when enabled and (the option is set or nMode is 1); else 0 and a zeroed copy.
    int GetProgressData(ProgressData* pData, int nMode) const noexcept;

private:
    ProgressData m_data{};
    BOOL m_fEnabled = FALSE;
};

// The wait flag a window handles first among those set (0 for none).
DWORD SelectWaitReason(DWORD dwReason) noexcept;

// Tests only: the length of the follower's one-second pauses (0 restores them).
void ProgressMeterSetTickForTest(DWORD dwMs) noexcept;
// Tests only: while set, the follower's worker threads fail to start.
void ProgressMeterFailThreadStartsForTest(bool fFail) noexcept;
