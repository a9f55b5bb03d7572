// A thread that calls an emergency procedure when nobody has kicked it for
// one whole period. The status window kicks it from its status-result
// handling; its procedure posts WM_USERUPDATESTATUS so the status is read again.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

#include "foundation/handles.h"
#include "foundation/refstring.h"

class CWatchDog {
public:
    static constexpr int kDefaultPeriodSeconds = 180;

    CWatchDog() noexcept = default;
    virtual ~CWatchDog();
    CWatchDog(const CWatchDog&) = delete;
    CWatchDog& operator=(const CWatchDog&) = delete;

    // Takes effect at the next wait.
    void SetPeriodSecond(int nSeconds) noexcept { m_nPeriod.store(nSeconds); }
    // Starts the watch thread when none exists (a second call does nothing).
    // The procedure runs on the watch thread, so it should only post.
    void Wakeup(LPCWSTR pszName, std::function<void()> emergencyProc) noexcept;
    // The kick: restarts the period.
    void IncrementCounter() noexcept;
    // Ends and joins the thread; always back to the constructed state.
    void Shutdown() noexcept;

    bool IsRunning() const noexcept { return m_fRunning.load() != 0; }
    bool HasThread() const noexcept { return m_hThread.IsValid(); }
    bool HasEvent() const noexcept { return m_hEvent.IsValid(); }
    int GetPeriodSecond() const noexcept { return m_nPeriod.load(); }
    int GetKickCount() const noexcept { return m_nKick.load(); }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void WatchDogMain() noexcept;
    // Waits one period; the event ends the wait early.
    void WaitOnePeriod(int nPeriod) noexcept;

    // Written by the owner and the kicking thread, read by the watch thread.
    std::atomic<int> m_fRunning{0};
    std::atomic<int> m_nPeriod{kDefaultPeriodSeconds};
    std::atomic<int> m_nSleepCount{0};
    std::atomic<int> m_nKick{0};
    CKernelHandle m_hThread;
    CKernelHandle m_hEvent;
    std::function<void()> m_emergencyProc;   // set before the thread starts, cleared after it is joined
};

// The event name for a printer: "WatchDogPeriodEvent_" + name, "\" as "/".
CRefString WatchDogEventName(LPCWSTR pszName);

// Test seam (tests only; nothing in the shipped programs calls it): the
// length of one period second in milliseconds, 1000 unless a test shortens it.
void WatchDogSetSecondMsForTests(DWORD dwMs) noexcept;
