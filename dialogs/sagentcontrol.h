// The driver's agent-control library: installs, starts, checks and
// uninstalls the printer-sharing status agent, on the caller's thread or on
// one worker that reports by posting a message.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/critlock.h"
#include "foundation/handles.h"

class CSAgentControl {
public:
    enum : int { kInstall = 1, kInstallAndStart = 2, kUninstall = 3 };

    CSAgentControl() noexcept;
    ~CSAgentControl();
    CSAgentControl(const CSAgentControl&) = delete;
    CSAgentControl& operator=(const CSAgentControl&) = delete;

    // 1 bound (the driver names a usable agent-control library), 0 not.
    int Bind(LPCWSTR pszDriver, LPCWSTR pszPrinter) noexcept;
    // -1 not bound; 1 done at once (no window or no message); 0 started on
    // the worker, which posts uMsg (wParam command, lParam result) to hWnd.
    // Every entry call is fault-guarded: an entry that faults gives -99.
    int Run(int nCommand, HWND hWnd, UINT uMsg) noexcept;
    // "CheckSAgent": its result, the state through pnState (-99 and state 0
    // when it faulted).
    int Check(int* pnState) noexcept;
    bool IsBound() const noexcept { return m_fBound; }

private:
    typedef int(WINAPI* PFN_NAME)(const char*);
    typedef int(WINAPI* PFN_START)(const char*, int);
    typedef int(WINAPI* PFN_CHECK)(const char*, int*);

    int Execute(int nCommand) noexcept;
    void JoinWorker() noexcept;
    static unsigned __stdcall WorkerMain(void* pThis);

    bool m_fBound = false;
    std::string m_sName;   // the driver name in the ANSI code page
    CLibrary m_hLibrary;
    PFN_NAME m_pfnInstall = nullptr, m_pfnUninstall = nullptr;
    PFN_START m_pfnStart = nullptr;
    PFN_CHECK m_pfnCheck = nullptr;
    CKernelHandle m_hWorker;
    int m_nCommand = 0;
    HWND m_hReply = nullptr;
    UINT m_uReplyMsg = 0;
    CCritLock m_lock;
};

// The agent-control library a driver names ("SAgentControlDll" with
// "SAgentType" 1) as an absolute path: a bare file name is taken from the
// driver's install folder; anything else is refused (empty).
std::wstring AgentControlLibraryPath(LPCWSTR pszDriver, LPCWSTR pszPrinter);
