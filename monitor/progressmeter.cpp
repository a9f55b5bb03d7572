/*
 * Keeps a queue of spooler job ids for one printer and runs one worker thread that follows those
 * jobs through CProgressIF, copying their status into shared fields that windows read. AddPMJob
 * starts the worker only when the queue is empty and no worker claims jobs remain. The worker
 * loads the interface, opens a handle with the first queued job that opens, and follows each job
 * the handle reports until the queue empties or a stop is asked. Every shared field is guarded by
 * m_lock, and the worker calls the interface without it. The worker tells a notice window of
 * changes with posted messages, and the window answers through ClearWaitReason, CancelJob and
 * SetJobCommand, which the worker picks up on its next poll.
 */
#include "monitor/progressmeter.h"

#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"
#include "monitor/progressif.h"
#include "monitor/windowmsgs.h"

namespace {

// The library used when neither the driver's key nor its data file names one; a load with it
// counts as level 1.
constexpr wchar_t kDefaultInterface[] = L"nvipgi10.dll";
// Flag bits the worker handles itself: 0x80000000 is written back to WAITFLAGS at once, 0x2000
// raises the job-wait notice, and 0x8 makes the worker read the ink set.
constexpr DWORD kWaitAcknowledge = 0x80000000;
constexpr DWORD kWaitJobHeld = 0x2000;
constexpr DWORD kWaitInkSet = 0x8;
// Text buffers here hold kTextBytes / 2 = 65 WCHARs, matching the 130 bytes each text item is read
// into.
constexpr DWORD kTextBytes = 130;   // text fields of the interface: 65 UTF-16 units

// Pause uses this period in place of any 1000 ms request, so tests can run the loops faster.
std::atomic<DWORD> g_dwTick{1000};
// When set, AddPMJob skips CreateThread, so tests reach the path where no worker starts.
std::atomic<bool> g_fFailThreadStart{false};

// Copies a text the interface wrote into a 130-byte buffer into a 64-unit
// field: at most 63 characters, whatever terminator the interface left out.
void CopyJobText(WCHAR (&szOut)[64], const WCHAR* pszIn) noexcept {
    // Capping at 63 leaves szOut[63] for the terminator. For 65 non-zero units cch is 63, and
    // szOut[63] is set to zero.
    const size_t cch = wcsnlen(pszIn, 63);
    wmemcpy(szOut, pszIn, cch);
    szOut[cch] = L'\0';
}

}  // namespace

// The wait flag the window should handle first.
DWORD SelectWaitReason(DWORD dwReason) noexcept {
    // A fixed priority order, not bit order: for 0x6 the loop meets 0x2 before 0x4 and returns
    // 0x2.
    static const DWORD kOrder[] = {0x1,     0x4000, 0x8000, 0x40,  0x80, 0x100, 0x20, 0x20000,
                                   0x10,    0x200,  0x8,    0x400, 0x2,  0x4,   0x2000};
    for (DWORD dw : kOrder)
        if (dwReason & dw) return dw;
    // Reached only by bits outside the table. For 0x50000, ~0x50000 + 1 keeps just the lowest set
    // bit, so the result is 0x10000.
    return dwReason & (~dwReason + 1);   // the lowest set bit
}

namespace {

// True only when the value exists as a DWORD and is non-zero. When true, IsJobRemaining does not
// ask the spooler about queued jobs.
bool ReadDebugFlag() noexcept {
    DWORD dwValue = 0, cb = sizeof dwValue;
    const LONG rc = RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Norva\\LUM3\\Debug", L"EnableProgress",
                                 RRF_RT_REG_DWORD, nullptr, &dwValue, &cb);
    return rc == ERROR_SUCCESS && dwValue != 0;
}

}  // namespace

// Zero restores the 1000 ms default.
void ProgressMeterSetTickForTest(DWORD dwMs) noexcept { g_dwTick.store(dwMs ? dwMs : 1000); }
void ProgressMeterFailThreadStartsForTest(bool fFail) noexcept { g_fFailThreadStart.store(fFail); }

// ------------------------------------------------------------ CProgressInfo

void CProgressInfo::SetProgressData(const ProgressData& data, BOOL fEnabled) noexcept {
    // Stored without any lock; callers must not race this with GetProgressData.
    m_data = data;
    m_fEnabled = fEnabled;
}

// Hands out the stored data only when enabled and either dwParam is non-zero or nMode is 1.
// Otherwise it zeroes the output: enabled, dwParam 0 and nMode 0 gives a zeroed record and 0.
int CProgressInfo::GetProgressData(ProgressData* pData, int nMode) const noexcept {
    if (!pData) return 0;
    CTraceLog log;
    if (m_fEnabled && (m_data.dwParam != 0 || nMode == 1)) {
        *pData = m_data;
        log.Print(L"JobInfo Enable: Progressmeter %s\n", m_data.dwParam ? L"ON" : L"OFF");
        return 1;
    }
    *pData = ProgressData{};
    log.Print(L"JobInfo Disable\n");
    return 0;
}

// ------------------------------------------------------------ CProgressMeter

CProgressMeter::CProgressMeter() noexcept {
    // If the lock or the event cannot be made, Initialize returns -1 and nothing is followed.
    m_lock.Init();
    m_strInterface = kDefaultInterface;
    // Manual-reset: once Destroy sets it, it stays set, so every later Pause wakes at once.
    m_hStopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// The worker is joined first, so no node is freed while it still walks the queue.
CProgressMeter::~CProgressMeter() {
    Destroy();
    CCritLockScope hold(m_lock);
    while (m_pHead) RemoveHeadLocked();
}

// Returns 1 on the first success, 0 when it has already run, and -1 on a missing lock or event or
// on any exception.
int CProgressMeter::Initialize(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    CTraceLog log(L"CProgressMeter::Initialize");
    if (!m_lock.IsInitialized() || !m_hStopEvent) return -1;
    try {
        {
            CCritLockScope hold(m_lock);
            // This early check spares the spooler queries. It is repeated under the lock at 248,
            // because another caller may finish in between.
            if (m_fInitialized) return 0;
        }
        // The driver's settings are read before the lock is taken: they ask
        // the spooler and read files.
        std::wstring sDriver, sPortOfPrinter;
        CRefString strKey;
        // Without a driver name there is no key, and only the data file or the default can name
        // the library.
        if (pszPrinter && *pszPrinter && GetPrinterDriverAndPort(pszPrinter, sDriver, sPortOfPrinter) && !sDriver.empty())
            strKey = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + CRefString(sDriver.c_str());
        CRefString strInterface, strService;
        int nLevel = 1;
        if (!strKey.IsEmpty()) {
            const CDatReader reader;
            // A name refused by IsPlainProgressName is logged and dropped, as if absent.
            strInterface = reader.GetPrivateRegString(pszPrinter, strKey, L"ProgressDllName");
            if (!strInterface.IsEmpty() && !IsPlainProgressName(strInterface)) {
                log.Print(L"refused : ProgressDllName = %s\n", strInterface.GetString());
                strInterface.Clear();
            }
            if (!strInterface.IsEmpty()) {
                // Level 2 marks a name from settings; if its load fails, the worker retries with
                // the default library.
                nLevel = 2;
                log.Print(L"ProgressDllName(from driver key) = %s\n", strInterface.GetString());
            }
            // The service name comes only from the driver key; with no key it stays empty.
            strService = reader.GetPrivateRegString(pszPrinter, strKey, L"LUMSRV_INTERNALNAME");
            if (!strService.IsEmpty() && !IsPlainProgressName(strService)) {
                log.Print(L"refused : LUMSRV_INTERNALNAME = %s\n", strService.GetString());
                strService.Clear();
            }
        }
        // The driver's data file is read only when the key gave no usable name; 259 bounds the
        // text read.
        if (strInterface.IsEmpty() && pszPrinter && *pszPrinter) {
            CDriverFiles files;
            if (GetPrinterDriverFiles(pszPrinter, files)) {
                const std::wstring s =
                    ReadIniString(files.DataFilePath(), L"User Mode Printer Driver Information", L"ProgressMeterI", 259);
                if (!s.empty() && !IsPlainProgressName(s.c_str())) {
                    log.Print(L"refused : ProgressMeterI = %s\n", s.c_str());
                } else if (!s.empty()) {
                    strInterface = s.c_str();
                    nLevel = 2;
                    log.Print(L"ProgressDllName(from vif) = %s\n", strInterface.GetString());
                }
            }
        }
        if (strInterface.IsEmpty()) {
            strInterface = kDefaultInterface;
            nLevel = 1;
            log.Print(L"I/F name not found\n");
        }
        // The value is read before the lock is taken, like the settings above, so the registry
        // read never holds up the windows.
        const bool fDebug = ReadDebugFlag();
        CCritLockScope hold(m_lock);
        if (m_fInitialized) return 0;
        // All settings are published together under the lock, so the worker never copies a
        // half-set mix.
        m_strPrinter = pszPrinter;
        m_strPort = pszPort;
        m_strInterface = strInterface;
        m_nLevel = nLevel;
        m_strService = strService;
        m_fDebug = fDebug;
        m_fInitialized = true;
        return 1;
    } catch (...) {
        return -1;
    }
}

// Sets the stop flag and the event, then joins the worker under m_threadLock, so AddPMJob cannot
// start or join a worker at the same time. m_fStop is never reset in this file.
void CProgressMeter::Destroy() noexcept {
    m_fStop.store(true);
    if (m_hStopEvent) SetEvent(m_hStopEvent.Get());
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (!m_hThread) return;
    CTraceLog log;
    log.Print(L"enter : WaitForSingleObject[2]\n");
    // The wait is bounded in practice because Pause returns as soon as the stop event is set.
    WaitForSingleObject(m_hThread.Get(), INFINITE);
    m_hThread.Reset();
}

// Returns false for a job already queued or on allocation failure. Otherwise it returns true, even
// when no worker could be started.
bool CProgressMeter::AddPMJob(DWORD dwJobId, DWORD dwOption) noexcept {
    bool fStart = false;
    {
        CCritLockScope hold(m_lock);
        if (FindJobLocked(dwJobId, nullptr)) return false;
        CJobNode* pNode = new (std::nothrow) CJobNode{dwJobId, dwOption, nullptr};
        if (!pNode) return false;
        // Only the first job of an empty queue starts a worker; later jobs are picked up by the
        // running one.
        fStart = !m_fJobRemaining && m_nJobs == 0;
        (m_pTail ? m_pTail->pNext : m_pHead) = pNode;
        m_pTail = pNode;
        ++m_nJobs;
        // The worker that ends now must not see an empty queue after this
        // job was counted for the new one.
        if (fStart) m_fJobRemaining = true;
    }
    if (!fStart || IsStopped()) return true;
    std::lock_guard<std::mutex> hold(m_threadLock);
    // The previous worker has seen an empty queue and is ending; joining it keeps to one worker
    // per meter.
    if (m_hThread) {
        WaitForSingleObject(m_hThread.Get(), INFINITE);
        m_hThread.Reset();
    }
    {
        CCritLockScope lock(m_lock);
        // The new worker copies this id and loads the interface with it.
        m_dwStartJobId = dwJobId;
    }
    if (!g_fFailThreadStart.load()) m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    // On failure every queued job is dropped and m_fJobRemaining cleared, so the next AddPMJob
    // starts a worker again.
    if (!m_hThread) {
        // No worker follows what is queued, and a queue that is not empty
        // never starts one: keeping the jobs would keep them for ever.
        CCritLockScope lock(m_lock);
        while (m_pHead) RemoveHeadLocked();
        m_fJobRemaining = false;
    }
    return true;
}

// False when the job is not queued.
bool CProgressMeter::RemovePMJob(DWORD dwJobId) noexcept {
    CCritLockScope hold(m_lock);
    return RemoveJobLocked(dwJobId);
}

int CProgressMeter::GetPMJobCount() noexcept {
    CCritLockScope hold(m_lock);
    return m_nJobs;
}

// Counts from the head in queue order; an index out of range gives 0.
DWORD CProgressMeter::GetPMJobID(int nIndex) noexcept {
    CCritLockScope hold(m_lock);
    if (nIndex < 0 || nIndex >= m_nJobs) return 0;
    const CJobNode* p = m_pHead;
    for (int i = 0; p && i < nIndex; ++i) p = p->pNext;
    return p ? p->dwJobId : 0;
}

// A copy taken under the lock, so the caller never sees a record the worker is half-way through
// writing.
void CProgressMeter::GetJobStatus(ProgressData* pData) noexcept {
    if (!pData) return;
    CCritLockScope hold(m_lock);
    *pData = m_progress;
}

// Reports one bit, chosen by SelectWaitReason, and leaves all bits pending. The worker's wait loop
// ends only when ClearWaitReason has removed them all.
bool CProgressMeter::GetWaitReason(DWORD* pdwWaitReason) noexcept {
    DWORD dwReason = 0;
    {
        CCritLockScope hold(m_lock);
        dwReason = m_dwWaitReason;
    }
    if (dwReason == 0) return false;
    const DWORD dwSelected = SelectWaitReason(dwReason);
    if (pdwWaitReason) *pdwWaitReason = dwSelected;
    CTraceLog log;
    log.Print(L"SelectReason : *lpdwWaitReason = 0x%08x\n", dwSelected);
    return true;
}

// The worker notices cleared bits on its next poll and writes them back to the interface.
void CProgressMeter::ClearWaitReason(DWORD dwBits) noexcept {
    CCritLockScope hold(m_lock);
    m_dwWaitReason &= ~dwBits;
}

// Only one pending command is kept, so this replaces any command not yet sent. SendJobCommand
// drops it when the job is no longer followed.
void CProgressMeter::CancelJob(DWORD dwJobId, DWORD dwReason) noexcept {
    CTraceLog log;
    log.Print(L"dwReason : 0x%08x\n", dwReason);
    CCritLockScope hold(m_lock);
    m_command = CPendingCommand{dwJobId, NVM_COMMAND_DELETE, dwReason};
}

void CProgressMeter::SetJobCommand(DWORD dwJobId, DWORD dwCommand) noexcept {
    CCritLockScope hold(m_lock);
    m_command = CPendingCommand{dwJobId, dwCommand, 0};
}

// Type 1 sets the notice window and type 2 the auto-clear mask that CheckWaitReason applies; other
// types are ignored.
void CProgressMeter::SetParam(int nType, LONG_PTR nValue) noexcept {
    CCritLockScope hold(m_lock);
    if (nType == 1) m_hNoticeWnd = reinterpret_cast<HWND>(nValue);
    if (nType == 2) m_dwAutoClear = DWORD(nValue);
}

HWND CProgressMeter::GetParam() noexcept {
    CCritLockScope hold(m_lock);
    return m_hNoticeWnd;
}

void CProgressMeter::GetJobHostInfo(JobHostInfo* pInfo) noexcept {
    if (!pInfo) return;
    CCritLockScope hold(m_lock);
    *pInfo = m_progress.hostInfo;
}

// The interface's job number from NVMA_GetCurrentJob, not the spooler id, or 0 while no job is
// followed.
DWORD CProgressMeter::GetCurrentJobId() noexcept {
    CCritLockScope hold(m_lock);
    return m_dwJobId;
}

CRefString CProgressMeter::GetInterfaceName() noexcept {
    CCritLockScope hold(m_lock);
    return m_strInterface;
}

int CProgressMeter::GetInterfaceLevel() noexcept {
    CCritLockScope hold(m_lock);
    return m_nLevel;
}

CRefString CProgressMeter::GetServiceName() noexcept {
    CCritLockScope hold(m_lock);
    return m_strService;
}

// ------------------------------------------------------------ queue

bool CProgressMeter::FindJobLocked(DWORD dwJobId, DWORD* pdwOption) const noexcept {
    // The caller holds m_lock. Ids are unique, because AddPMJob refuses duplicates, so the first
    // match is the only one.
    for (const CJobNode* p = m_pHead; p; p = p->pNext) {
        if (p->dwJobId != dwJobId) continue;
        if (pdwOption) *pdwOption = p->dwOption;
        return true;
    }
    return false;
}

bool CProgressMeter::RemoveJobLocked(DWORD dwJobId) noexcept {
    CJobNode* pPrev = nullptr;
    for (CJobNode* p = m_pHead; p; pPrev = p, p = p->pNext) {
        if (p->dwJobId != dwJobId) continue;
        (pPrev ? pPrev->pNext : m_pHead) = p->pNext;
        // Removing the last node moves the tail back, and to null when the list becomes empty.
        if (m_pTail == p) m_pTail = pPrev;
        delete p;
        --m_nJobs;
        return true;
    }
    return false;
}

void CProgressMeter::RemoveHeadLocked() noexcept {
    // Removing by id removes the head itself, because ids are unique in the queue.
    if (m_pHead) RemoveJobLocked(m_pHead->dwJobId);
}

// ------------------------------------------------------------ worker

bool CProgressMeter::Pause(DWORD dwMs) noexcept {
    // Only an exact 1000 becomes the tick; short waits such as 10 ms stay as they are. Returns
    // false when a stop was asked before or during the wait.
    if (dwMs == 1000) dwMs = g_dwTick.load();
    if (IsStopped()) return false;
    // The stop event ends the pause at once, so that Destroy never waits a
    // whole period for the worker.
    WaitForSingleObject(m_hStopEvent.Get(), dwMs);
    return !IsStopped();
}

void CProgressMeter::Notify(UINT uMsg, LPARAM lParam) noexcept {
    HWND hWnd = nullptr;
    {
        CCritLockScope hold(m_lock);
        // The handle is copied under the lock and posted to outside it.
        hWnd = m_hNoticeWnd;
    }
    // Posted, never sent: the window's thread may be the one waiting in
    // Destroy for this worker to end.
    if (hWnd) PostMessageW(hWnd, uMsg, 0, lParam);
}

DWORD WINAPI CProgressMeter::ThreadProc(LPVOID pParam) {
    static_cast<CProgressMeter*>(pParam)->ProgressMain();
    return 0;
}

// Copies the settings under the lock, then tries loads until one succeeds. Each failure drops the
// oldest job and retries with the new head, and the worker ends when none is left.
void CProgressMeter::ProgressMain() noexcept {
    CTraceLog log(L"CProgressMeter::ProgressMain");
    // If this allocation fails, every load counts as failed and the queue drains one job per pass.
    std::unique_ptr<CProgressIF> pIF(new (std::nothrow) CProgressIF());
    CRefString strInterface, strPrinter, strService;
    DWORD dwStartJobId = 0;
    int nLevel = 1;
    {
        CCritLockScope hold(m_lock);
        strInterface = m_strInterface;
        strPrinter = m_strPrinter;
        strService = m_strService;
        dwStartJobId = m_dwStartJobId;
        nLevel = m_nLevel;
    }
    for (;;) {
        log.Print(L"enter : NVMA_Load : ProgressIFName = %s, PrinterName = %s, StartWinJobID = 0x%08x, ServiceName = %s\n",
                  strInterface.GetString(), strPrinter.GetString(), dwStartJobId, strService.GetString());
        int nLoaded = pIF ? pIF->NVMA_Load(strInterface, strPrinter, dwStartJobId, strService) : 0;
        // A level-2 library that fails to load is retried as the default library.
        if (!nLoaded && pIF && nLevel == 2) {
            nLoaded = pIF->NVMA_Load(kDefaultInterface, strPrinter, dwStartJobId, strService);
            if (nLoaded) {
                CCritLockScope hold(m_lock);
                // Saving the fallback means later workers and GetInterfaceName also use the
                // default library.
                m_strInterface = strInterface = kDefaultInterface;
                m_nLevel = nLevel = 1;
            }
        }
        if (nLoaded) break;
        log.Print(L"Delete Oldest Job\n");
        CCritLockScope hold(m_lock);
        RemoveHeadLocked();
        // Jobs queued meanwhile would stay for ever: AddPMJob starts a worker
        // only on an empty queue. Each gets a load of its own (the road the
        // load takes depends on the job it starts with) until one loads or
        // none is left.
        if (m_nJobs == 0 || IsStopped()) {
            m_fJobRemaining = false;
            return;
        }
        // The next load starts with the job now at the head.
        m_dwStartJobId = dwStartJobId = m_pHead->dwJobId;
    }
    // IsJobRemaining drops jobs the spooler no longer knows before each pass, so Open is tried
    // only with live jobs.
    while (IsJobRemaining() && !IsStopped()) {
        CRefString strPort;
        std::vector<DWORD> jobs;
        {
            CCritLockScope hold(m_lock);
            strPort = m_strPort;
            nLevel = m_nLevel;
            for (const CJobNode* p = m_pHead; p; p = p->pNext) jobs.push_back(p->dwJobId);
        }
        UINT_PTR hIF = 0;
        for (DWORD dwJob : jobs) {
            // A copy is passed, so whatever Open writes back never changes the list being walked.
            DWORD dwInOut = dwJob;
            hIF = pIF->NVMA_Open(strPrinter, strPort, DWORD(nLevel), &dwInOut);
            if (hIF) break;
        }
        log.Print(L"exit : NVMA_Open : m_hProgMeterIF = 0x%x\n", unsigned(hIF));
        if (hIF) {
            FollowOpenHandle(*pIF, hIF);
            {
                CCritLockScope hold(m_lock);
                // Status and any pending command are cleared once the handle is done, so windows
                // do not show a finished job.
                m_progress = ProgressData{};
                m_command = CPendingCommand{};
            }
            pIF->NVMA_Close(hIF);
        }
        if (!Pause(1000)) break;
    }
    // Reached after a stop or once the queue is empty; the interface is freed only after a load
    // succeeded.
    pIF->NVMA_Free();
}

// Polls the handle's current job, maps it to a spooler id through WINJOBID, and follows it only
// when that id is queued. Other jobs are skipped until the next tick.
void CProgressMeter::FollowOpenHandle(CProgressIF& progressIF, UINT_PTR hIF) noexcept {
    CTraceLog log;
    while (!IsStopped() && progressIF.NVMA_Test(hIF)) {
        const DWORD dwJob = progressIF.NVMA_GetCurrentJob(hIF);
        {
            CCritLockScope hold(m_lock);
            m_dwJobId = dwJob;
        }
        DWORD dwWinJob = 0, cb = 0;
        if (!progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_WINJOBID, &dwWinJob, sizeof dwWinJob, &cb)) {
            log.Print(L"*** Error *** : NVMA_GetJobInfo\n");
        } else {
            DWORD dwOption = 0;
            bool fQueued = false;
            {
                CCritLockScope hold(m_lock);
                fQueued = FindJobLocked(dwWinJob, &dwOption);
                if (fQueued) {
                    // A fresh record for the job. dwParam carries the job's option, which
                    // GetProgressData checks.
                    m_progress = ProgressData{};
                    m_progress.dwJobId = dwWinJob;
                    m_progress.dwParam = dwOption;
                }
            }
            if (fQueued) {
                SetJobHostInfo(progressIF, hIF, dwJob);
                DWORD dwFlags = 0;
                // The held notice goes out before CheckWaitReason, which may block while the
                // window shows wait reasons.
                if (progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dwFlags, sizeof dwFlags, &cb) &&
                    (dwFlags & kWaitJobHeld))
                    Notify(WM_PROGRESSIF_JOBWAIT, 0);
                // 1 means every wait is settled; 0 means a stop, or the job ended during the wait.
                if (CheckWaitReason(progressIF, hIF, dwJob) == 1) ProgressMeterProc(progressIF, hIF, dwJob);
                // On a stop the job stays queued, and the window gets no final notice.
                if (IsStopped()) break;
                {
                    CCritLockScope hold(m_lock);
                    RemoveJobLocked(dwWinJob);
                    m_dwJobId = 0;
                }
                // The job leaves the queue before the notice: a window that
                // reads the queue on this notice must find the job gone, or
                // it would show the ended job as printing until the next one.
                Notify(WM_PROGRESSIF_STATUS, LPARAM(dwWinJob));
            }
        }
        if (!Pause(1000)) break;
    }
    CCritLockScope hold(m_lock);
    // No job is followed once the handle stops testing or a stop was asked.
    m_dwJobId = 0;
}

// Starts progress, reads the job's fixed details once, then polls every 10 ms while the job tests.
// After a status notice and a command pass that returns non-zero, it waits a full tick instead.
void CProgressMeter::ProgressMeterProc(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    progressIF.NVMA_StartProgress(hIF, dwJob);
    ReceiveJobInfo(progressIF, hIF, dwJob);
    while (!IsStopped() && progressIF.NVMA_TestJob(hIF, dwJob)) {
        SetJobHostInfo(progressIF, hIF, dwJob);
        if (CheckWaitReason(progressIF, hIF, dwJob) == 1 && ReceiveJobStatus(progressIF, hIF, dwJob)) {
            DWORD dwWinJob = 0;
            {
                CCritLockScope hold(m_lock);
                dwWinJob = m_progress.dwJobId;
            }
            Notify(WM_PROGRESSIF_STATUS, LPARAM(dwWinJob));
            if (SendJobCommand(progressIF, hIF, dwJob)) {
                Pause(1000);
                continue;
            }
        }
        Pause(10);
    }
    progressIF.NVMA_EndProgress(hIF, dwJob);
    CCritLockScope hold(m_lock);
    // Status stays unmarked until ReceiveJobStatus succeeds again.
    m_fProgressValid = false;
}

// The && chain stops at the first failed item, and later buffers stay zeroed. The copy still runs,
// so those fields become empty text.
void CProgressMeter::ReceiveJobInfo(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    CTraceLog log;
    WCHAR szDoc[kTextBytes / 2] = {}, szSource[kTextBytes / 2] = {}, szMedia[kTextBytes / 2] = {},
          szSize[kTextBytes / 2] = {};
    WORD awPaper[3] = {};
    DWORD cb = 0;
    const bool fOk = progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_DOCUMENT, szDoc, kTextBytes, &cb) &&
                     progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPER, awPaper, sizeof awPaper, &cb) &&
                     progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPERSOURCE, szSource, kTextBytes, &cb) &&
                     progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_MEDIATYPE, szMedia, kTextBytes, &cb) &&
                     progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPERSIZE, szSize, kTextBytes, &cb);
    log.Print(fOk ? L"success Doc and Property\n" : L"error Doc/Property\n");
    CCritLockScope hold(m_lock);
    CopyJobText(m_progress.szDocument, szDoc);
    memcpy(m_progress.awPaper, awPaper, sizeof awPaper);
    CopyJobText(m_progress.szPaperSource, szSource);
    CopyJobText(m_progress.szMediaType, szMedia);
    CopyJobText(m_progress.szPaperSize, szSize);
}

// Returns false and leaves m_progress as it was when sheets, progress or job status cannot be
// read. The other items are best-effort, and item 104 is optional and marked by nInfo104Read.
bool CProgressMeter::ReceiveJobStatus(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    CTraceLog log;
    bool fHaveDoc = false;
    {
        CCritLockScope hold(m_lock);
        fHaveDoc = m_progress.szDocument[0] != L'\0';
    }
    WCHAR szDoc[kTextBytes / 2] = {}, szSource[kTextBytes / 2] = {}, szMedia[kTextBytes / 2] = {},
          szSize[kTextBytes / 2] = {};
    WORD awPaper[3] = {};
    DWORD adwSheets[2] = {}, adwProgress[2] = {}, dw104 = 0, dwStatus = 0, cb = 0;
    // The document name is asked for only while the record has none, so a name once read is kept.
    const bool fDoc = !fHaveDoc && progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_DOCUMENT, szDoc, kTextBytes, &cb);
    progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPER, awPaper, sizeof awPaper, &cb);
    progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPERSOURCE, szSource, kTextBytes, &cb);
    progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_MEDIATYPE, szMedia, kTextBytes, &cb);
    progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PAPERSIZE, szSize, kTextBytes, &cb);
    if (!progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_SHEETS, adwSheets, sizeof adwSheets, &cb)) {
        log.Print(L"error NVM_JOBINFO_SHEETS\n");
        return false;
    }
    if (!progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_PROGRESS, adwProgress, sizeof adwProgress, &cb)) {
        log.Print(L"error NVM_JOBINFO_PROGRESS\n");
        return false;
    }
    const bool f104 = progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_104, &dw104, sizeof dw104, &cb) != 0;
    if (!progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof dwStatus, &cb)) {
        log.Print(L"error NVM_JOBINFO_JOBSTATUS\n");
        return false;
    }
    CCritLockScope hold(m_lock);
    if (fDoc) CopyJobText(m_progress.szDocument, szDoc);
    memcpy(m_progress.awPaper, awPaper, sizeof awPaper);
    CopyJobText(m_progress.szPaperSource, szSource);
    CopyJobText(m_progress.szMediaType, szMedia);
    CopyJobText(m_progress.szPaperSize, szSize);
    memcpy(m_progress.adwSheets, adwSheets, sizeof adwSheets);
    memcpy(m_progress.adwProgress, adwProgress, sizeof adwProgress);
    m_progress.nInfo104Read = f104 ? 1 : 0;
    m_progress.dwInfo104 = f104 ? dw104 : 0;
    m_progress.dwJobStatus = dwStatus;
    m_fProgressValid = true;
    return true;
}

void CProgressMeter::SetJobHostInfo(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    JobHostInfo info{};
    DWORD cb = 0;
    // Read without the lock held: a slow interface must not stall the windows.
    info.nResult = progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_HOSTINFO, info.abHostInfo,
                                              sizeof info.abHostInfo, &cb);
    CCritLockScope hold(m_lock);
    m_progress.hostInfo = info;
}

// Returns 1 once no wait flags remain, and 0 on a stop or when the job ends mid-wait. A failed
// read counts as no flags.
int CProgressMeter::CheckWaitReason(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    CTraceLog log;
    DWORD dwFlags = 0, cb = 0;
    if (!progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dwFlags, sizeof dwFlags, &cb)) {
        log.Print(L"WaitReason Not Found\n");
        dwFlags = 0;
    }
    if (dwFlags & kWaitAcknowledge) {
        const DWORD dw = kWaitAcknowledge;
        // The flag is written back through WAITFLAGS and never shown to the window.
        progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dw);
        dwFlags &= ~kWaitAcknowledge;
    }
    DWORD dwAutoClear = 0, dwWinJob = 0;
    {
        CCritLockScope hold(m_lock);
        dwAutoClear = m_dwAutoClear;
        dwWinJob = m_progress.dwJobId;
    }
    // Example: flags 0x41 with mask 0x40 writes 0x40 back and leaves 0x1 for the window.
    if (dwFlags & dwAutoClear) {
        const DWORD dw = dwFlags & dwAutoClear;
        progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dw);
        dwFlags &= ~dwAutoClear;
    }
    if (dwFlags & kWaitInkSet) {
        InkSetID inkSet{};
        // A readable ink set is stored and stays a wait reason. An unreadable one has its flag
        // written back and dropped.
        if (progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_INKSET, &inkSet, sizeof inkSet, &cb)) {
            CCritLockScope hold(m_lock);
            m_InkSetID = inkSet;
        } else {
            const DWORD dw = kWaitInkSet;
            progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dw);
            dwFlags &= ~kWaitInkSet;
        }
    }
    if (dwFlags) {
        {
            CCritLockScope hold(m_lock);
            m_dwWaitReason = dwFlags;
        }
        Notify(WM_PROGRESSIF_WAIT, LPARAM(dwWinJob));
        // Example: shown 0x41, and the window clears 0x1; then dwRemains is 0x40, 0x1 is written
        // back, and dwShown becomes 0x40.
        DWORD dwShown = dwFlags;   // the bits the window has not cleared yet
        for (;;) {
            if (!Pause(1000)) return 0;
            if (!progressIF.NVMA_TestJob(hIF, dwJob)) {
                CCritLockScope hold(m_lock);
                m_dwWaitReason = 0;
                return 0;
            }
            bool fCommand = false;
            DWORD dwRemains = 0;
            {
                CCritLockScope hold(m_lock);
                fCommand = m_command.dwCommand != 0;
                dwRemains = m_dwWaitReason;
            }
            // A command sent while waiting skips this pass's clear check; the next tick catches
            // it.
            if (fCommand) {
                log.Print(L"Fennel notify command flag on\n");
                SendJobCommand(progressIF, hIF, dwJob);
                continue;
            }
            const DWORD dwCleared = dwShown & ~dwRemains;
            // A cleared set equal to exactly 0x20 or exactly 0x20000 is not written back.
            if (dwCleared && dwCleared != 0x20 && dwCleared != 0x20000)
                progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_WAITFLAGS, &dwCleared);
            dwShown = dwRemains;
            log.Print(L"Remainder WaitReason : dwRemainsReason = 0x%08x\n", dwRemains);
            if (dwRemains == 0) break;
        }
    }
    {
        CCritLockScope hold(m_lock);
        m_dwWaitReason = 0;
    }
    log.Print(L"Complete : CheckWaitReason\n");
    return 1;
}

// Takes the pending command and clears it in one step under the lock. It returns 1 when there is
// nothing to send, the command is skipped, or the send succeeds, and 0 when the job state forbids
// it or the send fails.
int CProgressMeter::SendJobCommand(CProgressIF& progressIF, UINT_PTR hIF, DWORD dwJob) noexcept {
    CPendingCommand command{};
    DWORD dwWinJob = 0;
    {
        CCritLockScope hold(m_lock);
        command = m_command;
        m_command = CPendingCommand{};
        dwWinJob = m_progress.dwJobId;
    }
    if (command.dwCommand == 0) return 1;
    // The command was already cleared at 754, so it is dropped, not kept for later.
    if (command.dwJobId != dwWinJob) return 1;   // meant for a job no longer followed
    auto Send = [&](DWORD dwCommand) {
        return progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_COMMAND, &dwCommand) ? 1 : 0;
    };
    DWORD dwStatus = 0, cb = 0;
    switch (command.dwCommand) {
    case NVM_COMMAND_PAUSE:
        progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof dwStatus, &cb);
        // Pause on a paused job returns 0, and so does Resume on a running one.
        if (dwStatus & NVM_JOBSTATUS_NOPAUSE) return 1;
        if (dwStatus & NVM_JOBSTATUS_PAUSED) return 0;
        return Send(NVM_COMMAND_PAUSE);
    case NVM_COMMAND_RESUME:
        progressIF.NVMA_GetJobInfo(hIF, dwJob, NVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof dwStatus, &cb);
        if (dwStatus & NVM_JOBSTATUS_NOPAUSE) return 1;
        if (dwStatus & NVM_JOBSTATUS_PAUSED) return Send(NVM_COMMAND_RESUME);
        return 0;
    case NVM_COMMAND_DELETE:
        // The reason is written before the delete command, so it is in place when the delete
        // arrives.
        progressIF.NVMA_SetJobInfo(hIF, dwJob, NVM_JOBINFO_DELREASON, &command.dwReason);
        return Send(NVM_COMMAND_DELETE);
    case NVM_COMMAND_BKSAVE:
    case NVM_COMMAND_CONTIN_MSGON:
    case NVM_COMMAND_CONTIN_MSGOFF:
    case NVM_COMMAND_CLSAVE:
    case NVM_COMMAND_CLCONT_MSGON:
    case NVM_COMMAND_CLCONT_MSGOFF:
        return Send(command.dwCommand);
    default:
        return 1;
    }
}

// Unless debug is on, drops queued jobs the spooler no longer holds, then publishes whether any
// remain. AddPMJob reads that value to decide whether to start a worker.
bool CProgressMeter::IsJobRemaining() noexcept {
    CTraceLog log;
    std::vector<DWORD> jobs;
    bool fDebug = false;
    CRefString strPrinter;
    {
        CCritLockScope hold(m_lock);
        for (const CJobNode* p = m_pHead; p; p = p->pNext) jobs.push_back(p->dwJobId);
        fDebug = m_fDebug;
        strPrinter = m_strPrinter;
    }
    if (!fDebug && !jobs.empty()) {
        std::vector<DWORD> gone;
        CPrinterHandle hPrinter;
        // If the printer cannot be opened, every queued job counts as gone.
        if (!OpenPrinterW(const_cast<LPWSTR>(strPrinter.GetString()), hPrinter.Put(), nullptr)) {
            // A printer that is gone holds no jobs: following them would wait forever.
            gone = jobs;
        } else {
            for (DWORD dwJob : jobs) {
                BYTE b = 0;
                DWORD cbNeeded = 0;
                SetLastError(0);
                // A one-byte buffer is too small for level 1, so a live job fails with a non-zero
                // needed size. A gone job gives 0 or ERROR_INVALID_PARAMETER.
                const BOOL fOk = GetJobW(hPrinter.Get(), dwJob, 1, &b, 1, &cbNeeded);
                if ((!fOk && (cbNeeded == 0 || GetLastError() == ERROR_INVALID_PARAMETER)))
                    gone.push_back(dwJob);
            }
        }
        CCritLockScope hold(m_lock);
        for (DWORD dwJob : gone) RemoveJobLocked(dwJob);
    }
    CCritLockScope hold(m_lock);
    // Setting this false lets the next AddPMJob start a new worker.
    m_fJobRemaining = m_nJobs > 0;
    if (!m_fJobRemaining) log.Print(L"size of m_JobArray = 0\n");
    return m_fJobRemaining;
}
