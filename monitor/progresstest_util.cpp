/*
 * Test helpers for the follower. At load time they install crash handling and shorten the
 * follower's pauses. A registry sandbox redirects this process's user and machine hives to fresh
 * keys, with the debug switch optionally set. An empty temporary directory is made the interface
 * library directory, so loads fail. A helper starts the service process and waits for its ready
 * event, and a message-only window records the follower's notices while PumpUntil polls a
 * condition. Names carry the process id and a counter so that parallel runs do not collide.
 */
#include "monitor/progresstest_util.h"

#include <cstdio>

#include "monitor/progressif.h"
#include "monitor/progressmeter.h"
#include "monitor/windowmsgs.h"
#include "tests/winharness/endoncrash.h"

namespace {

// Set up before the tests run: the fault filter, and short follower pauses
// (the follower's one-second periods would make every step of a job last seconds).
const bool g_fSetUp = [] {
    // This initialiser runs during static initialisation, before any test, so every follower
    // started by the tests uses 20 ms ticks.
    winharness::EndProcessOnCrash();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ProgressMeterSetTickForTest(20);
    return true;
}();

constexpr wchar_t kNoticeClass[] = L"LumProgressTestNotice";

bool SetDword(HKEY hRoot, const wchar_t* pszKey, const wchar_t* pszValue, DWORD dw) {
    return RegSetKeyValueW(hRoot, pszKey, pszValue, REG_DWORD, &dw, sizeof dw) == ERROR_SUCCESS;
}

// Local clients bind without an endpoint and ask the endpoint mapper (Wine's
// RPC service) for it; the test prefix may not have started it yet.
bool EnsureEndpointMapper() {
    // The function-local static checks the service and starts it once per process; every later
    // call returns that first answer.
    static const bool s_fRunning = [] {
        SC_HANDLE hScm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!hScm) return false;
        SC_HANDLE hSvc = OpenServiceW(hScm, L"RpcSs", SERVICE_START | SERVICE_QUERY_STATUS);
        bool fRunning = false;
        if (hSvc) {
            SERVICE_STATUS status{};
            // The service is only started when it is not yet running; either way the wait below
            // decides the answer, up to the window budget.
            if (QueryServiceStatus(hSvc, &status) && status.dwCurrentState != SERVICE_RUNNING) StartServiceW(hSvc, 0, nullptr);
            fRunning = lumtest::WaitUntil(
                [&] { return QueryServiceStatus(hSvc, &status) && status.dwCurrentState == SERVICE_RUNNING; },
                lumtest::WindowMs());
            CloseServiceHandle(hSvc);
        }
        CloseServiceHandle(hScm);
        return fRunning;
    }();
    return s_fRunning;
}

}  // namespace

// The executable's directory, where the service program is looked for. When the path has no
// backslash, rfind gives npos and the whole path is returned.
std::wstring ProgressTestDir() {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s = sz;
    return s.substr(0, s.rfind(L'\\'));
}

// Each call gets a new suffix: the third call with tag "box" in process 1234 gives "box_1234_3".
std::wstring ProgressTestName(const wchar_t* pszTag) {
    static int s_n = 0;
    return std::wstring(pszTag) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_n);
}

// m_fOk is set only when the new directory is created; only then is it handed to the follower as
// the library directory, which is empty and so holds no library to load.
CNoProgressLibrary::CNoProgressLibrary() {
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    m_sDir = std::wstring(szTemp) + ProgressTestName(L"noif");
    m_fOk = CreateDirectoryW(m_sDir.c_str(), nullptr) != 0;
    if (m_fOk) ProgressSetLibraryDirForTest(m_sDir.c_str());
}

CNoProgressLibrary::~CNoProgressLibrary() {
    if (!m_fOk) return;
    ProgressSetLibraryDirForTest(nullptr);
    RemoveDirectoryW(m_sDir.c_str());
}

// Any leftover tree is deleted first. The debug value is written through the machine handle, so it
// lands in the new keys before the override. The override then points HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE at these keys for every thread of the process, including follower workers.
// m_fOk stays false if any step fails.
CProgressSandbox::CProgressSandbox(bool fDebug) {
    m_sRoot = L"Software\\LumProgressTest\\" + ProgressTestName(L"box");
    m_sUser = m_sRoot + L"\\user";
    m_sMachine = m_sRoot + L"\\machine";
    RegDeleteTreeW(HKEY_CURRENT_USER, m_sRoot.c_str());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_sUser.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_hUser.Put(),
                        nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExW(HKEY_CURRENT_USER, m_sMachine.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        m_hMachine.Put(), nullptr) != ERROR_SUCCESS)
        return;
    if (fDebug && !SetDword(m_hMachine.Get(), L"Software\\Norva\\LUM3\\Debug", L"EnableProgress", 1)) return;
    m_fOk = RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser.Get()) == ERROR_SUCCESS &&
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hMachine.Get()) == ERROR_SUCCESS;
}

// The override is lifted before the tree is deleted, so the delete goes to the real user hive and
// not to the redirected key.
CProgressSandbox::~CProgressSandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    m_hUser.Reset();
    m_hMachine.Reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_sRoot.c_str());
}

// The ready and stop events are named after the service and passed on the command line. m_fReady
// is true only when the ready event is set first. When the process ends or the window budget runs
// out, the exit code is kept instead, which is STILL_ACTIVE while the process still runs.
CProgressService::CProgressService(const std::wstring& sService, const std::wstring& sUserKey) {
    const std::wstring sReady = L"LumProgSvcReady_" + sService, sStop = L"LumProgSvcStop_" + sService;
    m_hReady.Reset(CreateEventW(nullptr, TRUE, FALSE, sReady.c_str()));
    m_hStop.Reset(CreateEventW(nullptr, TRUE, FALSE, sStop.c_str()));
    if (!m_hReady || !m_hStop) return;
    if (!EnsureEndpointMapper()) std::fprintf(stderr, "the endpoint mapper (RpcSs) does not run\n");
    const std::wstring sExe = ProgressTestDir() + L"\\lumprogsvc.exe";
    std::wstring sCmd = L"\"" + sExe + L"\" /service " + sService + L" /userkey \"" + sUserKey + L"\" /ready " + sReady +
                        L" /stop " + sStop;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(sExe.c_str(), sCmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    // Only the process handle is needed to wait for and end the service.
    CloseHandle(pi.hThread);
    m_hProcess.Reset(pi.hProcess);
    const HANDLE ah[2] = {m_hReady.Get(), m_hProcess.Get()};
    m_fReady = WaitForMultipleObjects(2, ah, FALSE, lumtest::WindowMs()) == WAIT_OBJECT_0;
    if (!m_fReady) GetExitCodeProcess(m_hProcess.Get(), &m_dwExit);
}

CProgressService::~CProgressService() {
    if (!m_hProcess) return;
    SetEvent(m_hStop.Get());
    // A service that does not end is a fault of the test run: ended here so
    // that it cannot hold the next run's names.
    if (WaitForSingleObject(m_hProcess.Get(), lumtest::QuickMs()) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "stand-in service did not stop; ended\n");
        TerminateProcess(m_hProcess.Get(), 1);
    }
}

CNoticeWindow::CNoticeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kNoticeClass;
    RegisterClassW(&wc);   // fails harmlessly when another window registered it
    // this travels as the create parameter, which WndProc stores on WM_NCCREATE; HWND_MESSAGE
    // makes the window message-only.
    m_hWnd = CreateWindowExW(0, kNoticeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

CNoticeWindow::~CNoticeWindow() {
    if (m_hWnd) DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CNoticeWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        SetWindowLongPtrW(hWnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Messages that come before WM_NCCREATE find no pointer and go to DefWindowProc.
    auto* pThis = reinterpret_cast<CNoticeWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pThis && (uMsg == WM_PROGRESSIF_STATUS || uMsg == WM_PROGRESSIF_WAIT || uMsg == WM_PROGRESSIF_JOBWAIT)) {
        const CNotice notice{uMsg, wParam, lParam};
        pThis->m_notices.push_back(notice);
        if (pThis->OnNotice) pThis->OnNotice(notice);
        return 1;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void CNoticeWindow::PumpPending() {
    MSG msg;
    // A null window handle drains every message of this thread, not only this window's.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Polls fnDone after each pump until the deadline. Each wait is cut to the time left, so with 30
// ms left and a longer poll period the last wait is 30 ms.
bool CNoticeWindow::PumpUntil(const std::function<bool()>& fnDone, lumtest::Ms nBudgetMs) {
    const ULONGLONG ullEnd = GetTickCount64() + nBudgetMs;
    for (;;) {
        PumpPending();
        if (fnDone()) return true;
        const ULONGLONG ullNow = GetTickCount64();
        if (ullNow >= ullEnd) return false;
        // A message ends the pause at once; the poll only bounds it.
        const ULONGLONG ullLeft = ullEnd - ullNow;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(ullLeft < lumtest::kPollMs ? ullLeft : lumtest::kPollMs),
                                  QS_ALLINPUT);
    }
}

size_t CNoticeWindow::Count(UINT uMsg) const {
    size_t n = 0;
    // The bool adds 1 for each recorded notice of that message type.
    for (const auto& notice : m_notices) n += notice.uMsg == uMsg;
    return n;
}
