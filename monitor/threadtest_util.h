// Test helpers for the worker threads: a message-only window that collects
// what the threads post, a fresh communication-library wrapper on the
// simulated printer, and counts of this process's threads and handles.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/handles.h"
#include "monitor/vuzidbase.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"

struct CPosted {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window of the test thread; Wait pumps its queue.
class CTestMessageWindow {
public:
    CTestMessageWindow() {
        static const bool s_fRegistered = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LumThreadTestSink";
            return RegisterClassW(&wc) != 0;
        }();
        (void)s_fRegistered;
        m_hWnd = CreateWindowExW(0, L"LumThreadTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~CTestMessageWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    CTestMessageWindow(const CTestMessageWindow&) = delete;
    CTestMessageWindow& operator=(const CTestMessageWindow&) = delete;

    HWND Get() const { return m_hWnd; }

    // Pumps until a message with that number arrives (true) or the budget is
    // spent; by default the budget of a worker's answer.
    bool Wait(UINT uMsg, CPosted& out, lumtest::Ms nBudgetMs = lumtest::QuickMs()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nBudgetMs);
        for (;;) {
            for (size_t i = 0; i < m_seen.size(); ++i) {
                if (m_seen[i].uMsg == uMsg) {
                    out = m_seen[i];
                    m_seen.erase(m_seen.begin() + std::ptrdiff_t(i));
                    return true;
                }
            }
            Pump();
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            // A posted message ends the pause at once; the poll only bounds it.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left > lumtest::kPollMs ? lumtest::kPollMs : left),
                                      QS_POSTMESSAGE);
        }
    }
    // Everything that arrived so far (pumped now).
    std::vector<CPosted> Drain() {
        Pump();
        std::vector<CPosted> v;
        v.swap(m_seen);
        return v;
    }

private:
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
            if (msg.message >= WM_USER) m_seen.push_back({msg.message, msg.wParam, msg.lParam});
            DispatchMessageW(&msg);
        }
    }

    HWND m_hWnd = nullptr;
    std::vector<CPosted> m_seen;
};

// Completion callback sink: records what the worker reported, on any thread.
struct CCallbackSink {
    std::mutex lock;
    std::vector<CPosted> seen;
    std::atomic<DWORD> dwThread{0};
    CKernelHandle hEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

    static void Callback(void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* p = static_cast<CCallbackSink*>(pUser);
        {
            std::lock_guard<std::mutex> g(p->lock);
            p->seen.push_back({uMsg, wParam, lParam});
        }
        p->dwThread.store(GetCurrentThreadId());
        SetEvent(p->hEvent.Get());
    }
    // Until the next report comes (true) or the budget is spent.
    bool WaitOne(lumtest::Ms nBudgetMs = lumtest::QuickMs()) {
        return WaitForSingleObject(hEvent.Get(), nBudgetMs) == WAIT_OBJECT_0;
    }
    std::vector<CPosted> Seen() {
        std::lock_guard<std::mutex> g(lock);
        return seen;
    }
};

inline int CountThreadsOfProcess() {
    CKernelHandle hSnap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!hSnap || hSnap.Get() == INVALID_HANDLE_VALUE) {
        hSnap.Release();
        return -1;
    }
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    int n = 0;
    const DWORD dwPid = GetCurrentProcessId();
    for (BOOL f = Thread32First(hSnap.Get(), &te); f; f = Thread32Next(hSnap.Get(), &te))
        if (te.th32OwnerProcessID == dwPid) ++n;
    return n;
}

// This process's open handles, counted from the system's handle table (the
// process handle count is not kept by every platform version).
inline DWORD CountHandlesOfProcess() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return n;
    struct CEntry {
        ULONG ulOwnerPid;
        BYTE byObjectType;
        BYTE byFlags;
        USHORT wHandle;
        PVOID pObject;
        ACCESS_MASK access;
    };
    struct CTable {
        ULONG ulCount;
        CEntry entries[1];
    };
    using PFN_QUERY = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto pfn = reinterpret_cast<PFN_QUERY>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!pfn) return 0;
    constexpr ULONG kSystemHandleInformation = 16;
    std::vector<uint8_t> buf(1 << 20);
    for (int i = 0; i < 8; ++i) {
        ULONG cbNeeded = 0;
        const LONG st = pfn(kSystemHandleInformation, buf.data(), ULONG(buf.size()), &cbNeeded);
        if (st == 0) break;
        if (st != LONG(0xC0000004)) return 0;   // anything but "buffer too small"
        buf.resize(buf.size() * 2);
    }
    const auto* pTable = reinterpret_cast<const CTable*>(buf.data());
    const size_t cMax = (buf.size() - offsetof(CTable, entries)) / sizeof(CEntry);
    const DWORD dwPid = GetCurrentProcessId();
    for (ULONG i = 0; i < pTable->ulCount && i < cMax; ++i)
        if (pTable->entries[i].ulOwnerPid == dwPid) ++n;
    return n;
}
