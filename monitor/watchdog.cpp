// The status window's watchdog thread.
#include "monitor/watchdog.h"

#include <string>

#include "foundation/tracelog.h"

namespace {

// Length in milliseconds of one period "second", shared by every watchdog in the process; atomic
// because a test may change it while a watch thread reads it.
std::atomic<DWORD> g_dwSecondMs{1000};

}  // namespace

// Zero falls back to 1000, so a period of N seconds never becomes a zero-length wait that would
// spin the watch loop.
void WatchDogSetSecondMsForTests(DWORD dwMs) noexcept { g_dwSecondMs.store(dwMs ? dwMs : 1000); }

// A null name gives the bare prefix, so every watchdog started without a name shares one event
// name.
CRefString WatchDogEventName(LPCWSTR pszName) {
    std::wstring name = L"WatchDogPeriodEvent_";
    if (pszName) name += pszName;
    // Kernel object names may not contain "\".
    for (wchar_t& c : name)
        if (c == L'\\') c = L'/';
    return CRefString(name.c_str());
}

CWatchDog::~CWatchDog() { Shutdown(); }

// m_emergencyProc is stored before the thread is created so the new thread sees it. The event is
// manual-reset and starts unsignalled. If CreateEventW fails, m_hEvent stays empty and
// WaitOnePeriod uses its one-second sleep loop instead.
void CWatchDog::Wakeup(LPCWSTR pszName, std::function<void()> emergencyProc) noexcept {
    CTraceLog log(L"CWatchDog::Wakeup");
    if (m_hThread) return;
    m_fRunning.store(0);
    m_emergencyProc = std::move(emergencyProc);
    const CRefString strEvent = WatchDogEventName(pszName);
    log.Print(L"EventName = %s\n", strEvent.GetString());
    m_hEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, strEvent));
    // The flag is up before the thread looks at it, and down again when it never started.
    m_fRunning.store(1);
    m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!m_hThread) m_fRunning.store(0);
}

// The watch thread compares this counter before and after each wait. Setting the event ends the
// current wait early, so a kick both starts a new period and suppresses the emergency call for the
// one just ended.
void CWatchDog::IncrementCounter() noexcept {
    m_nKick.fetch_add(1);
    if (m_hEvent) SetEvent(m_hEvent.Get());
}

// The flag is cleared before the event is set, so the woken thread reads 0 and leaves instead of
// starting another period. After the join every field goes back to its constructed value, so a
// later Wakeup can start a fresh thread.
void CWatchDog::Shutdown() noexcept {
    CTraceLog log(L"CWatchDog::Shutdown");
    if (m_hThread) {
        log.Print(L"CWatchDog::Shutdown : thread is enable\n");
        m_fRunning.store(0);
        if (m_hEvent) SetEvent(m_hEvent.Get());
        log.Print(L"CWatchDog::Shutdown : wait thread before\n");
        WaitForSingleObject(m_hThread.Get(), INFINITE);
        log.Print(L"CWatchDog::Shutdown : wait thread after\n");
        m_hThread.Reset();
        log.Print(L"CWatchDog::Shutdown : thread is disable\n");
    }
    m_hEvent.Reset();
    m_fRunning.store(0);
    m_nSleepCount.store(0);
    m_nKick.store(0);
    m_emergencyProc = nullptr;
    m_nPeriod.store(kDefaultPeriodSeconds);
}

DWORD WINAPI CWatchDog::ThreadProc(LPVOID pParam) {
    static_cast<CWatchDog*>(pParam)->WatchDogMain();
    return 0;
}

// The wait for a period of N seconds is N times g_dwSecondMs; for example 180 gives 180000 ms. A
// period of 0 or less gives a zero timeout. The manual-reset event is cleared first so a kick from
// the previous period cannot end this wait at once.
void CWatchDog::WaitOnePeriod(int nPeriod) noexcept {
    CTraceLog log(L"CWatchDog::WatchDogMain");
    const DWORD dwSecond = g_dwSecondMs.load();
    const DWORD dwPeriodMs = nPeriod > 0 ? DWORD(nPeriod) * dwSecond : 0;
    if (m_hEvent) {
        ResetEvent(m_hEvent.Get());
        // Shutdown may have signalled just before the reset: look again so
        // it is never kept waiting a whole period.
        if (!m_fRunning.load()) return;
        log.Print(L"CWatchDog::WatchDogMain : wait event before\n");
        WaitForSingleObject(m_hEvent.Get(), dwPeriodMs);
        log.Print(L"CWatchDog::WatchDogMain : wait event after\n");
        return;
    }
    // Fallback without an event: sleep one second at a time until either the elapsed ticks or the
    // count of sleeps reaches the period. The unsigned tick subtraction stays correct across a
    // GetTickCount wrap.
    m_nSleepCount.store(0);
    const DWORD dwStart = GetTickCount();
    while (m_fRunning.load()) {
        Sleep(dwSecond);
        const int nSlept = m_nSleepCount.fetch_add(1) + 1;
        if (GetTickCount() - dwStart >= dwPeriodMs || nSlept >= nPeriod) break;
    }
    log.Print(L"CWatchDog::WatchDogMain : break of sleep\n");
}

// The kick count and period are read before the wait. If the count is unchanged afterwards (for
// example 5 before and still 5 after a full timeout), nobody kicked and the procedure runs; a kick
// changes the count, ends the wait and skips the call.
void CWatchDog::WatchDogMain() noexcept {
    CTraceLog log(L"CWatchDog::WatchDogMain");
    for (;;) {
        const int nKick = m_nKick.load();
        const int nPeriod = m_nPeriod.load();
        WaitOnePeriod(nPeriod);
        if (!m_fRunning.load()) {
            log.Print(L"CWatchDog::WatchDogMain : end of watch\n");
            break;
        }
        if (m_nKick.load() == nKick && m_emergencyProc) {
            log.Print(L"CWatchDog::WatchDogMain : call emergency proc\n");
            try {
                m_emergencyProc();
            } catch (...) {
                // The owner's procedure only posts; nothing it throws may end the watch thread's process.
            }
        }
    }
    log.Print(L"CWatchDog::WatchDogMain : exit\n");
}
