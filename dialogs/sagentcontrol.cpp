// The agent-control library of the printer-sharing agent and its worker.
#include "dialogs/sagentcontrol.h"

#include <process.h>

#include "dialogs/agentdriver.h"
#include "foundation/libraryload.h"
#include "foundation/tracelog.h"
#include "monitor/sehguard.h"

namespace {

// Loads the driver's agent-control library and calls its four entries under one lock and a fault
// guard. AgentControlLibraryPath turns the driver's values into an absolute path or nothing. Bind
// loads that library once, takes all four entry points or none, and keeps the driver name in the
// ANSI code page for the entries. Run either calls Execute on the caller's thread or hands the
// command to one worker thread, which calls Execute and posts the result. Run and the destructor
// join any earlier worker before reusing its fields or unloading the library.
constexpr size_t kMaxNameUnits = 259;
// The result of an entry that a fault inside the library ended.
constexpr int kFaultResult = -99;

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// "C:\..." or "\\server\share\...": a path that names one file wherever the
// process runs.
bool IsFullyQualified(const std::wstring& s) noexcept {
    // A drive letter, a colon and a separator, as in C:\x.dll; C:x.dll is relative to the drive's
    // current folder and fails both tests.
    if (s.size() >= 3 && s[1] == L':' && (s[2] == L'\\' || s[2] == L'/')) return true;
    return s.size() >= 3 && s[0] == L'\\' && s[1] == L'\\' && s[2] != L'?' && s[2] != L'.';
}

bool HasFolderPart(const std::wstring& s) noexcept {
    // Any separator or colon counts, so sub\x.dll, ..\x.dll and C:x.dll all have a folder part.
    return s.find_first_of(L"\\/:") != std::wstring::npos;
}

std::string AnsiText(const std::wstring& s) {
    if (s.empty()) return {};
    // The first call only measures. Passing an explicit length means no terminator is counted, so
    // the string holds just the converted characters; a failed measure gives an empty name.
    const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// One entry call of the library, between its trace lines, under the fault
// guard: a fault inside the driver's library ends the call, not the host.
template <class TFn>
int GuardedEntry(CTraceLog& log, LPCWSTR pszEntry, TFn&& fnCall) noexcept {
    log.Print(L"Before:%s\n", pszEntry);
    int n = kFaultResult;
    // A false result from LumGuard means the call faulted, and n is set again because the lambda
    // may have ended before assigning it.
    if (!LumGuard([&] { n = fnCall(); })) {
        log.Print(L"Exception Error : %s\n", pszEntry);
        n = kFaultResult;
    }
    log.Print(L"After:%s, result : %d\n", pszEntry, n);
    return n;
}

}  // namespace

std::wstring AgentControlLibraryPath(LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    // Only agent type 1 names a library; a missing or different type gives an empty path.
    if (AgentDriverInt(pszDriver, pszPrinter, L"SAgentType") != 1) return {};
    const std::wstring sValue = AgentDriverString(pszDriver, pszPrinter, L"SAgentControlDll");
    // Values longer than 259 units, one less than MAX_PATH, are refused.
    if (sValue.empty() || sValue.size() > kMaxNameUnits) return {};
    if (IsFullyQualified(sValue)) return sValue;
    // A bare name would be looked for along the search path, where a file of
    // that name dropped into the current folder would be loaded instead.
    if (HasFolderPart(sValue)) return {};
    const std::wstring sFolder = AgentDriverFolder(pszDriver, pszPrinter);
    // The joined path must keep to the same 259-unit limit, and an empty install folder gives
    // nothing.
    if (sFolder.empty() || sFolder.size() + sValue.size() > kMaxNameUnits) return {};
    return sFolder + sValue;
}

CSAgentControl::CSAgentControl() noexcept { m_lock.Init(); }

// The worker is joined before the library is freed, because it may still be inside one of the
// library's entries; the lock is deleted last.
CSAgentControl::~CSAgentControl() {
    JoinWorker();
    m_hLibrary.Reset();
    m_lock.Delete();
}

int CSAgentControl::Bind(LPCWSTR pszDriver, LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CSAgentControl::Bind");
    try {
        // Cleared first, so a failed Bind leaves the object unbound even if it was bound before;
        // an already loaded library is kept and reused.
        m_sName.clear();
        m_fBound = false;
        if (!m_hLibrary) {
            const std::wstring sPath = AgentControlLibraryPath(pszDriver, pszPrinter);
            if (sPath.empty()) return 0;
            CLibrary hLib(LumLoadLibrary(sPath.c_str()));
            if (!hLib) {
                log.Print(L"LoadLibrary(%s) failed %lu\n", sPath.c_str(), GetLastError());
                return 0;
            }
            const HMODULE h = hLib.Get();
            auto pfnInstall = reinterpret_cast<PFN_NAME>(reinterpret_cast<void*>(GetProcAddress(h, "InstallSAgent")));
            auto pfnStart = reinterpret_cast<PFN_START>(reinterpret_cast<void*>(GetProcAddress(h, "StartSAgent")));
            auto pfnCheck = reinterpret_cast<PFN_CHECK>(reinterpret_cast<void*>(GetProcAddress(h, "CheckSAgent")));
            auto pfnUninstall =
                reinterpret_cast<PFN_NAME>(reinterpret_cast<void*>(GetProcAddress(h, "UninstallSAgent")));
            if (!pfnInstall || !pfnStart || !pfnCheck || !pfnUninstall) return 0;   // frees the library
            m_pfnInstall = pfnInstall;
            m_pfnStart = pfnStart;
            m_pfnCheck = pfnCheck;
            m_pfnUninstall = pfnUninstall;
            // Entry points and the library are stored only after all four entries resolved.
            m_hLibrary = std::move(hLib);
        }
        // A null or empty driver gives an empty name, and a long one is cut to 259 units before
        // conversion.
        std::wstring sDriver = IsNoText(pszDriver) ? std::wstring() : std::wstring(pszDriver);
        if (sDriver.size() > kMaxNameUnits) sDriver.resize(kMaxNameUnits);
        m_sName = AnsiText(sDriver);
        m_fBound = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSAgentControl::Check(int* pnState) noexcept {
    CTraceLog log(L"CSAgentControl::Check");
    int nState = 0;
    // The state is zeroed first, so not bound (-1) and a fault both leave 0 behind.
    if (pnState) *pnState = 0;
    if (!m_fBound) return -1;
    // Serialises this check with the entries Execute calls, whichever thread they run on.
    CCritLockScope lock(m_lock);
    const int n = GuardedEntry(log, L"CheckSAgent", [&] { return m_pfnCheck(m_sName.c_str(), &nState); });
    // Whatever state a faulting check wrote before it ended is no answer.
    if (pnState && n != kFaultResult) *pnState = nState;
    return n;
}

int CSAgentControl::Execute(int nCommand) noexcept {
    CTraceLog log(L"CSAgentControl::Execute");
    int nResult = 0;
    // Unknown commands call nothing and give 0.
    switch (nCommand) {
    case kInstall: {
        CCritLockScope lock(m_lock);
        // The install result is dropped, so kInstall always reports 0.
        GuardedEntry(log, L"InstallSAgent", [&] { return m_pfnInstall(m_sName.c_str()); });
        break;
    }
    case kInstallAndStart: {
        {
            CCritLockScope lock(m_lock);
            GuardedEntry(log, L"InstallSAgent", [&] { return m_pfnInstall(m_sName.c_str()); });
        }
        int nState = -1;
        // StartSAgent runs only when the check returned 0 with state 0; a faulting check (-99) or
        // any other state leaves the result 0. The install result plays no part, so a faulting
        // install still goes on to the start.
        if (Check(&nState) == 0 && nState == 0) {
            CCritLockScope lock(m_lock);
            nResult = GuardedEntry(log, L"StartSAgent", [&] { return m_pfnStart(m_sName.c_str(), 1); });
        }
        break;
    }
    case kUninstall: {
        CCritLockScope lock(m_lock);
        nResult = GuardedEntry(log, L"UninstallSAgent", [&] { return m_pfnUninstall(m_sName.c_str()); });
        break;
    }
    default:
        break;
    }
    return nResult;
}

void CSAgentControl::JoinWorker() noexcept {
    if (!m_hWorker) return;
    // Waits without limit, so Run and the destructor block until a running command ends.
    WaitForSingleObject(m_hWorker.Get(), INFINITE);
    m_hWorker.Reset();
}

unsigned __stdcall CSAgentControl::WorkerMain(void* pThis) {
    auto* p = static_cast<CSAgentControl*>(pThis);
    // Reads the command and reply fields Run set before creating the thread; Run joins this thread
    // before changing them again.
    const int nResult = p->Execute(p->m_nCommand);
    // wParam carries the command and lParam the result; the posting result is ignored.
    PostMessageW(p->m_hReply, p->m_uReplyMsg, static_cast<WPARAM>(p->m_nCommand), static_cast<LPARAM>(nResult));
    return 0;
}

int CSAgentControl::Run(int nCommand, HWND hWnd, UINT uMsg) noexcept {
    CTraceLog log(L"CSAgentControl::Run");
    if (!m_fBound) return -1;
    // No window or a zero message runs the command here and returns 1, with nothing posted.
    if (!hWnd || !uMsg) {
        Execute(nCommand);
        return 1;
    }
    // The earlier worker must end before its command and reply fields are overwritten.
    JoinWorker();
    m_nCommand = nCommand;
    m_hReply = hWnd;
    m_uReplyMsg = uMsg;
    const uintptr_t h = _beginthreadex(nullptr, 0, &CSAgentControl::WorkerMain, this, 0, nullptr);
    if (!h) {
        // No worker: the command runs here, and the caller learns that
        // nothing will be posted.
        log.Print(L"_beginthreadex failed\n");
        Execute(nCommand);
        return 1;
    }
    // The handle is kept for JoinWorker; 0 tells the caller the result will arrive as a message.
    m_hWorker.Reset(reinterpret_cast<HANDLE>(h));
    return 0;
}
