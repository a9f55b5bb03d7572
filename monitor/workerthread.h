// The worker threads of the monitoring core (status threads, command
// channels): how they report to their owner, and the holder that starts,
// stops and joins one thread.
#pragma once
#include <windows.h>

#include "foundation/handles.h"

// Completion callback used instead of a window: called on the worker thread
// with the user data, the message number and its two parameters.
using PFN_LUMWORKERCALLBACK = void (*)(void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Posts to the window when there is one (never blocks the worker), else
// calls the callback when there is one.
inline void LumWorkerReport(HWND hWnd, PFN_LUMWORKERCALLBACK pfn, void* pUser, UINT uMsg, WPARAM wParam,
                            LPARAM lParam) noexcept {
    if (hWnd) {
        PostMessageW(hWnd, uMsg, wParam, lParam);
    } else if (pfn) {
        pfn(pUser, uMsg, wParam, lParam);
    }
}

// One worker thread and its stop event. The owner starts it, asks it to stop
// and joins it; the thread waits on WaitStop instead of Sleep so that a stop
// request ends its pauses at once.
class CWorkerThread {
public:
    CWorkerThread() noexcept = default;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    ~CWorkerThread() { Join(); }

    // False when a thread is held (joined or not) or the platform refused.
    bool Start(LPTHREAD_START_ROUTINE pfn, void* pParam) noexcept {
        if (m_hThread) return false;
        m_hStop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!m_hStop) return false;
        m_hThread.Reset(CreateThread(nullptr, 0, pfn, pParam, 0, nullptr));
        if (!m_hThread) {
            m_hStop.Reset();
            return false;
        }
        return true;
    }
    void RequestStop() noexcept {
        if (m_hStop) SetEvent(m_hStop.Get());
    }
    // Waits without a time limit for the thread, then closes both handles.
    // Never called on the worker thread itself.
    void Join() noexcept {
        if (m_hThread) {
            WaitForSingleObject(m_hThread.Get(), INFINITE);
            m_hThread.Reset();
        }
        m_hStop.Reset();
    }
    bool Exists() const noexcept { return m_hThread.IsValid(); }
    bool IsAlive() const noexcept { return m_hThread && WaitForSingleObject(m_hThread.Get(), 0) == WAIT_TIMEOUT; }
    // On the worker: pauses dwMs; true when a stop was requested meanwhile.
    bool WaitStop(DWORD dwMs) const noexcept {
        if (!m_hStop) {
            Sleep(dwMs);
            return false;
        }
        return WaitForSingleObject(m_hStop.Get(), dwMs) == WAIT_OBJECT_0;
    }

    // On the worker: pauses until hWake is signalled or dwMs have passed;
    // true when a stop was requested meanwhile.
    bool WaitStopOrWake(HANDLE hWake, DWORD dwMs) const noexcept {
        if (!m_hStop || !hWake) return WaitStop(dwMs);
        const HANDLE ah[2] = {m_hStop.Get(), hWake};
        return WaitForMultipleObjects(2, ah, FALSE, dwMs) == WAIT_OBJECT_0;
    }

private:
    CKernelHandle m_hThread;
    CKernelHandle m_hStop;
};
