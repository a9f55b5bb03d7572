// Test helpers of the job-progress follower: a registry sandbox the stand-in
// service can share, the stand-in service process, and a notice window that
// records what the follower posts.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "tests/waitbudget.h"

// Redirects this process's current-user and machine keys to scratch keys
// below the real current user's "Software\LumProgressTest"; with fDebug the
// follower's debug switch is on (its jobs are not checked with the spooler).
class CProgressSandbox {
public:
    explicit CProgressSandbox(bool fDebug);
    ~CProgressSandbox();
    CProgressSandbox(const CProgressSandbox&) = delete;
    CProgressSandbox& operator=(const CProgressSandbox&) = delete;
    bool IsOk() const { return m_fOk; }
    // The current user's stand-in key, relative to the real current user.
    const std::wstring& UserKeyPath() const { return m_sUser; }

private:
    std::wstring m_sRoot, m_sUser, m_sMachine;
    CRegKey m_hUser, m_hMachine;
    bool m_fOk = false;
};

// The stand-in print-progress service (lumprogsvc.exe beside the test
// program), listening under the given service name until destroyed.
class CProgressService {
public:
    CProgressService(const std::wstring& sService, const std::wstring& sUserKey);
    ~CProgressService();
    CProgressService(const CProgressService&) = delete;
    CProgressService& operator=(const CProgressService&) = delete;
    bool IsReady() const { return m_fReady; }
    DWORD ExitCode() const { return m_dwExit; }

private:
    CKernelHandle m_hProcess, m_hReady, m_hStop;
    bool m_fReady = false;
    DWORD m_dwExit = STILL_ACTIVE;
};

// While it lives, the follower loads its interface library from an empty
// folder of its own: every load of the library road fails.
class CNoProgressLibrary {
public:
    CNoProgressLibrary();
    ~CNoProgressLibrary();
    CNoProgressLibrary(const CNoProgressLibrary&) = delete;
    CNoProgressLibrary& operator=(const CNoProgressLibrary&) = delete;
    bool IsOk() const { return m_fOk; }

private:
    std::wstring m_sDir;
    bool m_fOk = false;
};

struct CNotice {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window of the calling thread that records the follower's notices.
class CNoticeWindow {
public:
    CNoticeWindow();
    ~CNoticeWindow();
    CNoticeWindow(const CNoticeWindow&) = delete;
    CNoticeWindow& operator=(const CNoticeWindow&) = delete;
    HWND Handle() const { return m_hWnd; }
    // Handles messages until fnDone answers true after a notice (or at once);
    // false when that does not happen within the budget.
    bool PumpUntil(const std::function<bool()>& fnDone, lumtest::Ms nBudgetMs);
    // Handles what has arrived so far, without waiting.
    void PumpPending();
    const std::vector<CNotice>& Notices() const { return m_notices; }
    size_t Count(UINT uMsg) const;
    // Called on the window's thread for every notice, after it is recorded.
    std::function<void(const CNotice&)> OnNotice;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
    std::vector<CNotice> m_notices;
};

// The folder of the test program (where the stand-ins are built).
std::wstring ProgressTestDir();
// A unique name for this process (service and printer names).
std::wstring ProgressTestName(const wchar_t* pszTag);
