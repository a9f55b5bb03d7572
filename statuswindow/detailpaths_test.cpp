// Paths of the status window that the other end-to-end programs leave out,
// run against the simulated printer and progress interface: the grace period
// for communication errors after a detail start, the tray-icon entry question
// of the start, the chip check of a waiting job, a second job taking over the
// shown one, the job reset behind a print server, and the help button.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/chipwarning.h"
#include "dialogs/vrexcheck.h"
#include "foundation/handles.h"
#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "monitor/cmdchannel.h"
#include "monitor/monfixture.h"
#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "monitor/statuschannel.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "standins/vuzid/lumsim.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"
#include "statuswindow/detailtest_env.h"
#include "statuswindow/detailtest_jobrun.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/startview.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/viewbase.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

using detailtest::g_fInstalled;
using detailtest::CWaitEndSpy;
using detailtest::g_pPrinter;
using detailtest::Printer;

constexpr wchar_t kBase[] = L"Lumen3 Status Paths";
constexpr wchar_t kHost[] = L"lumpanel1.EXE";
constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kJob = 42, kNextJob = 43;
constexpr int kNotifyCommError = 11;

CLumMonPrinterOptions PrinterOptions() {
    CLumMonPrinterOptions options;
    options.sBase = kBase;
    // The ink-order popup's switch is kept only for drivers with a tank type.
    options.sInkTankType = L"TANK1";
    // The status-window host program is a recorder.
    options.installFiles = {CFixtureFile::Copy(kHost, CPrinterFixture::ProgramDir() + L"\\hostrec_standin.exe")};
    return options;
}
const auto* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new detailtest::CPrinterEnvironment(PrinterOptions()));

CDetail* Window() { return LumRunningDetail(); }

ProgressData Shown() {
    ProgressData d{};
    if (CDetail* p = Window()) p->m_progressCopy.GetProgressData(&d, 1);
    return d;
}

int RealStatus() {
    CDetail* p = Window();
    return p && p->Status() ? p->Status()->GetRealStatusNo() : -1;
}

// What the window shows: searching, a communication error (with no channel
// selected its row has no status number of its own), or the printer's status.
int ShownStatus() {
    CDetail* p = Window();
    if (!p || !p->Status()) return 0;
    return p->Status()->GetNotifyCode() == kNotifyCommError ? LUM_FORCED_COMM_ERROR : p->Status()->GetRealStatusNo();
}

// The job cancel the progress interface received.
struct CCancelSeen {
    std::wstring sCommands;
    DWORD dwReason = 0;
    void Read() {
        sCommands = ProgSimGetText(Printer(), L"Commands");
        dwReason = ProgSimGetNumber(Printer(), L"DelReason");
    }
};

// Whether the printer received a command with these two letters (on a print
// server wrapped in SNMP: the command starts at byte 45).
bool Received(char c0, char c1) {
    for (const auto& cmd : LumSimReceived(Printer())) {
        if (cmd.size() >= 2 && cmd[0] == c0 && cmd[1] == c1) return true;
        if (cmd.size() > 46 && cmd[0] == 0x30 && cmd[45] == c0 && cmd[46] == c1) return true;
    }
    return false;
}

class StatusPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsOk());
        ASSERT_TRUE(m_jobRun.IsOk());
        VrexCheckSetPausesForTests(0);
        LumSimDeleteValue(Printer(), L"Received");
        // The printer starts at logon already: no entry question unless a test asks for one.
        SetRunEntry(true);
    }
    void TearDown() override {
        VrexCheckSetPausesForTests(1);
        LumSimClear(Printer());
    }

    static void SetRunEntry(bool fOn) {
        CRegistryKey run(HKEY_CURRENT_USER, kRunKey, TRUE, KEY_ALL_ACCESS);
        if (fOn)
            run.SetString(Printer(), L"\"lumtray.exe\" /P");
        else
            RegDeleteValueW(run.GetHandle(), Printer());
    }
    static CRefString TargetKey() {
        wchar_t sz[kTargetPathUnits] = {};
        GetTargetPrnKey(Printer(), FALSE, sz, kTargetPathUnits);
        return CRefString(sz);
    }
    static void SetUserValue(LPCWSTR pszName, DWORD dw) {
        CRegistryKey(HKEY_CURRENT_USER, TargetKey(), TRUE, KEY_ALL_ACCESS).SetDWORD(pszName, dw);
    }
    static DWORD UserValue(LPCWSTR pszName) {
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        return key.QueryDWORD(pszName, 0xFFFFFFFF);
    }
    static int Start(int nType = LUM_DLGTYPE_DETAIL, const void* pRequest = nullptr, DWORD cbRequest = 0) {
        return PrStartView(nType, Printer(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(), g_pPrinter->Model(),
                           g_pPrinter->Profile().c_str(), g_pPrinter->ResourceLibrary().c_str(),
                           const_cast<void*>(pRequest), cbRequest);
    }
    // A step: the window runs with a status read from the printer.
    static bool Up(CUiScript&) {
        CDetail* p = Window();
        return p && p->m_hWnd && p->Status() && RealStatus() != LUM_FORCED_SEARCHING && IsWindowVisible(p->m_hWnd);
    }
    // The driver hands the window a job of the simulated progress interface.
    static void PrintJob(DWORD dwJob) {
        ProgSimNewJob(Printer(), dwJob);
        ProgSimSetText(Printer(), L"Host", L"WS01");
        ProgSimSetText(Printer(), L"State", L"printing");
        ProgSimSetNumber(Printer(), L"Done", 2);
        ProgSimSetNumber(Printer(), L"Total", 5);
        SendMessageW(Window()->m_hWnd, WM_USERADDJOB, 1, dwJob);
    }
    static bool Printing(DWORD dwJob) {
        return Shown().dwJobId == dwJob && Shown().adwProgress[1] == 5 && !Window()->m_fJobFinished;
    }
    // A step: once no job is left and the first button is the close button, press it.
    static bool Close(CUiScript&) {
        CDetail* p = Window();
        if (p->m_progress.GetPMJobCount() > 0 || !p->m_pView || p->m_pView->m_nFirstButton != 1600) return false;
        SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
        return true;
    }
    // Steps: the first job is handed over; it prints.
    static bool QueueFirstJob(CUiScript&) {
        PrintJob(kJob);
        return true;
    }
    static bool FirstJobPrinting(CUiScript&) { return Printing(kJob); }
    static bool JobDone(CUiScript&) {
        ProgSimSetText(Printer(), L"State", L"done");
        return true;
    }
    // Runs a detail window with the script, which then ends the job and closes
    // the window; true when the script finished in time.
    static bool RunThenClose(CUiScript& script) {
        script.Then(JobDone).Then(Close);
        script.Start();
        Start();
        DrainQuit();
        return !script.TimedOut();
    }

    CKeysSandbox m_sandbox;
    detailtest::CJobRun m_jobRun;   // inside the sandbox
};

// ------------------------------------------------------------ communication-error grace period

struct CGraceCase {
    const char* pszName;
    const wchar_t* pszDisableTime;   // the model profile's CommErrDisableTime (ms)
    bool fJobEndsIt;                 // a printing job (dialog type 3) instead of a decoded status
    int nFailureShown;               // what a communication failure shows at first
    bool fTimer;                     // timer 11 runs at first
};

// Counts the expiries of timer 11 that the status window takes from its queue.
class CGraceTimerWatch {
public:
    CGraceTimerWatch() noexcept : m_hHook(SetWindowsHookExW(WH_GETMESSAGE, Proc, nullptr, GetCurrentThreadId())) {
        s_nExpiries = 0;
    }
    ~CGraceTimerWatch() {
        if (m_hHook) UnhookWindowsHookEx(m_hHook);
    }
    CGraceTimerWatch(const CGraceTimerWatch&) = delete;
    CGraceTimerWatch& operator=(const CGraceTimerWatch&) = delete;
    bool IsOk() const noexcept { return m_hHook != nullptr; }
    static int Expiries() noexcept { return s_nExpiries; }

private:
    static LRESULT CALLBACK Proc(int nCode, WPARAM wRemove, LPARAM lMsg) {
        const MSG* pMsg = reinterpret_cast<const MSG*>(lMsg);
        if (nCode == HC_ACTION && wRemove == PM_REMOVE && pMsg->message == WM_TIMER &&
            pMsg->wParam == LUM_TIMER_COMMERROR && Window() && pMsg->hwnd == Window()->m_hWnd)
            ++s_nExpiries;
        return CallNextHookEx(nullptr, nCode, wRemove, lMsg);
    }
    static inline int s_nExpiries = 0;
    HHOOK m_hHook;
};

class GracePeriodTest : public StatusPathsTest, public ::testing::WithParamInterface<CGraceCase> {
protected:
    void TearDown() override {
        WritePrivateProfileStringW(kLumMonModel, L"CommErrDisableTime", nullptr, g_pPrinter->Profile().c_str());
        StatusPathsTest::TearDown();
    }
};

TEST_P(GracePeriodTest, FailuresShowSearchingUntilTheFirstStatusOrATypeChange) {
    const CGraceCase& c = GetParam();
    ASSERT_TRUE(WritePrivateProfileStringW(kLumMonModel, L"CommErrDisableTime", c.pszDisableTime,
                                           g_pPrinter->Profile().c_str()));
    // The printer does not answer: nothing decoded ends the period early.
    ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"noanswer", L"local", L"LUMTEST", nullptr}));
    struct {
        int nFirst = -1, nAfter = -1;
        bool fTimerFirst = false, fVisibleFirst = true, fVisibleAfter = false, fTimerAfter = true;
    } seen;
    // A timer 11 that runs at all expires within the test only when its period is short.
    CGraceTimerWatch timerWatch;
    ASSERT_TRUE(timerWatch.IsOk());
    CUiScript script(lumtest::WalkMs());
    script.Then([](CUiScript&) { return Window() && Window()->m_hWnd && Window()->Status(); })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            // A failure of the status thread.
            SendMessageW(p->m_hWnd, WM_RESULT_NBSTATUS, WPARAM(-1), 0);
            seen.nFirst = ShownStatus();
            seen.fVisibleFirst = p->ErrorsVisible();
            seen.fTimerFirst = p->m_hCommErrTimer != 0;
            if (c.fJobEndsIt) {
                PrintJob(kJob);
            } else {
                LumSimSetString(Printer(), L"Scenario", L"ready");
            }
            return true;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            if (c.fJobEndsIt ? p->CurrentDialogType() != LUM_DLGTYPE_PROGRESS
                             : (ShownStatus() == LUM_FORCED_SEARCHING || ShownStatus() == LUM_FORCED_COMM_ERROR))
                return false;
            seen.fVisibleAfter = p->ErrorsVisible();
            seen.fTimerAfter = p->m_hCommErrTimer != 0;
            LumSimSetString(Printer(), L"Scenario", L"noanswer");
            SendMessageW(p->m_hWnd, WM_RESULT_NBSTATUS, WPARAM(-1), 0);
            seen.nAfter = ShownStatus();
            LumSimSetString(Printer(), L"Scenario", L"ready");
            return true;
        })
        .Then(JobDone)
        .Then(Up)
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << c.pszName;
    EXPECT_EQ(seen.nFirst, c.nFailureShown) << c.pszName;
    EXPECT_EQ(seen.fVisibleFirst, !c.fTimer) << c.pszName;
    EXPECT_EQ(seen.fTimerFirst, c.fTimer) << c.pszName;
    EXPECT_EQ(CGraceTimerWatch::Expiries(), 0) << c.pszName << ": no timer 11 without a period, none expired with one";
    EXPECT_TRUE(seen.fVisibleAfter) << c.pszName << ": the period is over";
    EXPECT_FALSE(seen.fTimerAfter) << c.pszName << ": and its timer gone";
    EXPECT_EQ(seen.nAfter, LUM_FORCED_COMM_ERROR) << c.pszName;
}

INSTANTIATE_TEST_SUITE_P(
    Periods, GracePeriodTest,
    ::testing::Values(CGraceCase{"ended_by_a_decoded_status", L"600000", false, LUM_FORCED_SEARCHING, true},
                      CGraceCase{"ended_by_the_progress_type", L"600000", true, LUM_FORCED_SEARCHING, true},
                      CGraceCase{"no_period", L"0", false, LUM_FORCED_COMM_ERROR, false}),
    [](const auto& info) { return std::string(info.param.pszName); });

// ------------------------------------------------------------ the tray-icon entry question

// The host recorder writes to the user's own keys, which this process sees
// only past its sandbox: through the user's key under HKEY_USERS.
std::wstring RecorderKeyPath() {
    std::wstring sPath;
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return sPath;
    BYTE ab[256];
    DWORD cb = 0;
    LPWSTR pszSid = nullptr;
    if (GetTokenInformation(hToken, TokenUser, ab, sizeof ab, &cb) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(ab)->User.Sid, &pszSid)) {
        sPath = std::wstring(pszSid) + L"\\Software\\NORVA\\LUM3Standin\\HostRec";
        LocalFree(pszSid);
    }
    CloseHandle(hToken);
    return sPath;
}

DWORD RecordedCalls() {
    CRegistryKey key(HKEY_USERS, RecorderKeyPath().c_str(), FALSE, KEY_READ);
    return key.IsOpen() ? key.QueryDWORD(L"Calls", 0) : 0;
}

// A started host is either still running or has written its record.
bool HostStartedSince(DWORD dwCalls) {
    if (RecordedCalls() > dwCalls) return true;
    CKernelHandle hSnap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL f = Process32FirstW(hSnap.Get(), &pe); f; f = Process32NextW(hSnap.Get(), &pe))
        if (_wcsicmp(pe.szExeFile, kHost) == 0) return true;
    return false;
}

TEST_F(StatusPathsTest, EntryQuestionStartsTheHostOnlyWithoutALogonEntry) {
    struct CCase {
        bool fRunEntry;
        DWORD dwCallsBefore = 0, dwCallsAfter = 0;
        bool fStarted = false;
    } cases[] = {{true}, {false}};
    SetUserValue(L"TrayIconEnable", 1);
    for (CCase& c : cases) {
        SetRunEntry(c.fRunEntry);
        c.dwCallsBefore = RecordedCalls();
        CUiScript script(lumtest::WindowMs());
        script.Then(Up).Then(Close);
        script.Start();
        EXPECT_EQ(Start(), 0);
        DrainQuit();
        ASSERT_FALSE(script.TimedOut());
        c.fStarted = HostStartedSince(c.dwCallsBefore);
        // A started host writes its record once it is up.
        if (c.fStarted) lumtest::WaitUntil([&c] { return RecordedCalls() != c.dwCallsBefore; }, lumtest::WindowMs());
        c.dwCallsAfter = RecordedCalls();
    }
    EXPECT_FALSE(cases[0].fStarted) << "a logon entry: no question";
    ASSERT_TRUE(cases[1].fStarted) << "no logon entry: the host asks";
    ASSERT_EQ(cases[1].dwCallsAfter, cases[1].dwCallsBefore + 1);

    const std::wstring sRecord = RecorderKeyPath() + L"\\" + std::to_wstring(cases[1].dwCallsAfter);
    CRegistryKey rec(HKEY_USERS, sRecord.c_str(), FALSE, KEY_READ);
    ASSERT_TRUE(rec.IsOpen());
    const std::wstring sFile = rec.QueryString(L"ArgFileName").GetString();
    const std::wstring sHostPath = g_pPrinter->Fixture().InstallDir() + L"\\" + kHost;
    EXPECT_EQ(std::wstring(rec.QueryString(L"CommandLine").GetString()),
              L"\"" + sHostPath + L"\" /FU \"" + sFile + L"\"");
    DWORD cb = 0;
    std::vector<BYTE> bytes;
    if (RegQueryValueExW(rec.GetHandle(), L"ArgFile", nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS) {
        bytes.resize(cb);
        RegQueryValueExW(rec.GetHandle(), L"ArgFile", nullptr, nullptr, bytes.data(), &cb);
    }
    const std::wstring sName = Printer();
    const std::wstring sWant = L"/TD\n/P" + std::to_wstring(sName.size()) + L" \"" + sName + L"\"";
    std::vector<BYTE> want((sWant.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(want.data(), sWant.c_str(), sWant.size() * sizeof(wchar_t));
    EXPECT_EQ(bytes, want) << "UTF-16 with its terminator";
    // The file belongs to the host program, which this recorder is not.
    DeleteFileW(sFile.c_str());
}

// ------------------------------------------------------------ the chip check of a waiting job

struct CChipCase {
    const char* pszName;
    int nLogoWord;     // the status reply's logo word: 1 flags a cartridge to warn of
    bool fStopped;     // the warning is cancelled: the check ends with 2
};

class ChipCheckTest : public StatusPathsTest, public ::testing::WithParamInterface<CChipCase> {};

TEST_P(ChipCheckTest, ResultGoesOnWithTheResetCommandOrPressesStop) {
    const CChipCase& c = GetParam();
    struct {
        bool fWarning = false, fEx = false;
        int nAllowed = -1;
        CCancelSeen cancel;
    } seen;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueFirstJob)
        .Then(FirstJobPrinting)
        .Then([&](CUiScript&) {
            LumSimSetNumber(Printer(), L"LogoWord", c.nLogoWord);
            LumSimSetNumber(Printer(), L"RcWord", 3);
            LumSimDeleteValue(Printer(), L"Received");
            // The job waits for the cartridge check.
            ProgSimSetNumber(Printer(), L"Wait", 0x1);
            return true;
        });
    if (c.fStopped) {
        script.Then([&](CUiScript& s) {
            for (HWND h : s.Watch().Created())
                if (IsWindow(h) && IsWindowVisible(h) && GetDlgItem(h, IDC_VREX_OK)) {
                    seen.fWarning = true;
                    CWaitEndSpy::Attach(Window()->m_hWnd);
                    Click(h, IDCANCEL);
                    return true;
                }
            return false;
        });
    }
    script
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            seen.cancel.Read();
            if (p->m_bDispWaitDlg || (c.fStopped ? seen.cancel.sCommands.empty() : !Received('e', 'x'))) return false;
            seen.fEx = Received('e', 'x');
            if (c.fStopped) {
                seen.nAllowed = CWaitEndSpy::s_nAllowed;
                CWaitEndSpy::Detach(p->m_hWnd);
            }
            return true;
        });
    ASSERT_TRUE(RunThenClose(script)) << c.pszName;
    EXPECT_EQ(seen.fWarning, c.fStopped) << c.pszName;
    EXPECT_EQ(seen.fEx, !c.fStopped) << c.pszName << ": the chip's replacement reset only when the check goes on";
    if (c.fStopped) {
        // The stop button's cancel, not the wait dialog's.
        EXPECT_EQ(seen.cancel.sCommands, L"3@42");
        EXPECT_EQ(seen.cancel.dwReason, 0x10000u);
        EXPECT_EQ(seen.nAllowed, 0) << "the stopped job is no longer shown as the wait ends";
    } else {
        EXPECT_EQ(seen.cancel.sCommands, L"") << "the job goes on";
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ChipCheckTest,
                         ::testing::Values(CChipCase{"goes_on", 2, false}, CChipCase{"cancelled", 1, true}),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ------------------------------------------------------------ a second job takes over

TEST_F(StatusPathsTest, SecondJobFirstShowsTheShownOneFinished) {
    struct {
        ProgressData atTakeOver{};
        int fFinished = 0, nAllowedAfter = -1;
        DWORD dwDisable = 0, dwCleared = 0;
        bool fNextShown = false;
    } seen;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueFirstJob)
        .Then(FirstJobPrinting)
        .Then([](CUiScript&) {
            // The user switched the ink-order popup off for this job.
            SetUserValue(L"InkOrderDisable", 1);
            // Updates wait (as while the progress timer runs) until the
            // follower has moved on to the next job.
            Window()->m_bUseProgressTimer = 1;
            PrintJob(kNextJob);
            return true;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            ProgressData d{};
            p->m_progress.GetJobStatus(&d);
            if (d.dwJobId != kNextJob || d.adwProgress[1] != 5) return false;
            p->m_bUseProgressTimer = 0;
            SendMessageW(p->m_hWnd, WM_PROGRESSIF_STATUS, 0, 0);
            seen.atTakeOver = Shown();
            seen.fFinished = p->m_fJobFinished;
            seen.dwDisable = UserValue(L"InkOrderDisable");
            seen.dwCleared = p->m_dwLastDisableClearedJob;
            return true;
        })
        .Then([&](CUiScript&) {
            if (!Printing(kNextJob)) return false;
            seen.fNextShown = true;
            seen.nAllowedAfter = Window()->m_fJobDisplayAllowed;
            return true;
        });
    ASSERT_TRUE(RunThenClose(script));
    EXPECT_EQ(seen.atTakeOver.dwJobId, kJob) << "the first job stays for its finished mark";
    EXPECT_EQ(seen.atTakeOver.adwProgress[0], 100u);
    EXPECT_EQ(seen.atTakeOver.adwProgress[1], 100u);
    EXPECT_EQ(seen.fFinished, 1);
    EXPECT_EQ(seen.dwDisable, 0u) << "the new job may offer the ink order again";
    EXPECT_EQ(seen.dwCleared, kNextJob);
    EXPECT_TRUE(seen.fNextShown) << "then the new job";
    EXPECT_EQ(seen.nAllowedAfter, 1);
}

// ------------------------------------------------------------ the ink-cancel button behind a print server

// Runs in a process of its own: the communication library keeps a printer's
// device identifier for the process, so after local cases this printer
// would be taken for local.
TEST_F(StatusPathsTest, PrintServerInkCancelSendsTheJobResetInsteadOfTheInkReset) {
    ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"ready", L"network", L"LUMTEST", nullptr}));
    bool fRs = true;
    CCancelSeen cancel;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueFirstJob)
        .Then([](CUiScript&) {
            CDetail* p = Window();
            return Shown().dwJobId == kJob && Shown().hostInfo.nResult != 0 && p->m_pResetChannel &&
                   p->m_pResetChannel->GetChannelHandle() > 0 && p->m_pResetChannel->GetPrintServerType() == 1 &&
                   p->Status() && p->Status()->GetButtonValue() != 0;
        })
        .Then([](CUiScript&) {
            // A popup asking to cancel the ink operation.
            CDetail* p = Window();
            CDialogView& view = *p->m_pView;
            view.ChangeDialogType(LUM_DLGTYPE_POPUP);
            view.m_buttonView.SetButtons(1606, 0);
            view.m_nFirstButton = 1606;
            LumSimDeleteValue(Printer(), L"Received");
            SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
            return true;
        })
        .Then([&](CUiScript&) {
            cancel.Read();
            if (!Received('r', 'j') || cancel.sCommands.empty()) return false;
            fRs = Received('r', 's');
            return true;
        });
    ASSERT_TRUE(RunThenClose(script)) << "the print server gets the job reset";
    EXPECT_FALSE(fRs);
    EXPECT_EQ(cancel.sCommands, L"3@42") << "and the shown job is cancelled";
    EXPECT_EQ(cancel.dwReason, 0x10000u);
}

// ------------------------------------------------------------ the help button

struct CHelpCase {
    const char* pszName;
    const wchar_t* pszFile;   // the driver's help file
    const wchar_t* pszCall;
    uintptr_t nCommand;
    bool fKeepsWindow;        // the help window returned keeps the window from closing itself
};

class HelpButtonTest : public StatusPathsTest, public ::testing::WithParamInterface<CHelpCase> {
protected:
    // The driver names its help file through the language's key in its data file.
    static std::wstring DataFile() {
        HANDLE h = nullptr;
        std::wstring s;
        if (!OpenPrinterW(const_cast<LPWSTR>(Printer()), &h, nullptr)) return s;
        DWORD cb = 0;
        GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &cb);
        std::vector<BYTE> b(cb);
        if (cb && GetPrinterDriverW(h, nullptr, 2, b.data(), cb, &cb))
            s = reinterpret_cast<DRIVER_INFO_2W*>(b.data())->pDataFile;
        ClosePrinter(h);
        return s;
    }
    static void SetHelpFile(const wchar_t* pszFile) {
        WritePrivateProfileStringW(L"English", L"VifHelpFile", pszFile ? L"HelpKey" : nullptr,
                                   g_pPrinter->Profile().c_str());
        WritePrivateProfileStringW(L"User Mode Printer Driver Information", L"HelpKey", pszFile, DataFile().c_str());
    }
    void TearDown() override {
        SetHelpFile(nullptr);
        StatusPathsTest::TearDown();
    }
};

std::wstring ResourceString(HMODULE h, UINT uId) {
    wchar_t sz[512] = {};
    LoadStringW(h, uId, sz, 512);
    return sz;
}

// A progress start's request naming one job (key 10) and its option (key 11).
std::vector<uint8_t> JobRequest(DWORD dwJob) {
    const std::string sJob = std::to_string(dwJob), sOption = "1";
    struct Entry { uint32_t dwOffset, cbData, dwKey, dwReserved; };
    struct Header { uint32_t cbTotal, dwEntries, cbEntries, dwReserved, nEntries, nKinds; };
    const uint32_t dwData = sizeof(Header) + 2 * sizeof(Entry);
    const Header header{uint32_t(dwData + sJob.size() + sOption.size()), sizeof(Header), 2 * sizeof(Entry), 0, 2, 0};
    const Entry entries[2] = {{dwData, uint32_t(sJob.size()), 10, 0},
                              {uint32_t(dwData + sJob.size()), uint32_t(sOption.size()), 11, 0}};
    std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header + 1));
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(entries), reinterpret_cast<const uint8_t*>(entries + 2));
    b.insert(b.end(), sJob.begin(), sJob.end());
    b.insert(b.end(), sOption.begin(), sOption.end());
    return b;
}

TEST_P(HelpButtonTest, OpensTheTipsTopicInTheDriversHelp) {
    const CHelpCase& c = GetParam();
    ASSERT_FALSE(DataFile().empty());
    SetHelpFile(c.pszFile);
    CUiCallRecorder recorder;
    struct {
        std::wstring sTip;
        std::vector<CRecordedCall> calls;
        bool fKept = false;
    } seen;
    // A progress window that may close by itself once the printing ends.
    ProgSimNewJob(Printer(), kJob);
    ProgSimSetText(Printer(), L"State", L"printing");
    ProgSimSetNumber(Printer(), L"Done", 2);
    ProgSimSetNumber(Printer(), L"Total", 5);
    CUiScript script(lumtest::WalkMs());
    script
        .Then([](CUiScript&) {
            return Window() && Printing(kJob) && Window()->CurrentDialogType() == LUM_DLGTYPE_PROGRESS;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            wchar_t sz[512] = {};
            GetDlgItemTextW(p->m_hWnd, IDC_TIPS_TEXT, sz, 512);
            seen.sTip = sz;
            recorder.Clear();
            SendMessageW(p->m_hWnd, WM_COMMAND, IDC_TIPS_HELP, 0);
            seen.calls = recorder.Calls();
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then([&](CUiScript&) {
            // Printing has ended and nothing is queued: without a help window
            // of its own the window has closed by itself, which ends this script.
            CDetail* p = Window();
            if (Shown().dwJobId != 0 || p->CurrentDialogType() != LUM_DLGTYPE_HIDEPROGRESS) return false;
            seen.fKept = !p->m_fEnd;
            // The user closes the help: the next status closes the window.
            p->m_hHelpWindow = nullptr;
            SendMessageW(p->m_hWnd, WM_RESULT_NBSTATUS, 1, 0);
            return true;
        })
        .Then([](CUiScript&) { return false; });
    script.Start();
    const std::vector<uint8_t> request = JobRequest(kJob);
    EXPECT_EQ(Start(LUM_DLGTYPE_PROGRESS, request.data(), DWORD(request.size())), 0);
    DrainQuit();
    EXPECT_FALSE(script.TimedOut()) << c.pszName << ": the window ended by itself";
    EXPECT_EQ(seen.fKept, c.fKeepsWindow) << c.pszName;

    // The topic: the shown tip's string id + 100 holds the context, "0x" and hexadecimal digits.
    HMODULE hRes = LoadLibraryExW(g_pPrinter->ResourceLibrary().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hRes, nullptr);
    long nContext = -1;
    for (UINT uTip = 2300; uTip < 2304; ++uTip)
        if (ResourceString(hRes, uTip) == seen.sTip)
            nContext = std::wcstol(ResourceString(hRes, uTip + 100).c_str() + 2, nullptr, 16);
    FreeLibrary(hRes);
    ASSERT_GT(nContext, 0) << "the window shows one of the tips";

    ASSERT_EQ(seen.calls.size(), 1u) << c.pszName;
    const CRecordedCall& call = seen.calls[0];
    EXPECT_EQ(call.sCall, c.pszCall);
    EXPECT_EQ(_wcsicmp(call.sText1.c_str(), (g_pPrinter->Fixture().InstallDir() + L"\\" + c.pszFile).c_str()), 0)
        << call.sText1;
    EXPECT_EQ(call.nValue1, c.nCommand);
    EXPECT_EQ(call.nValue2, uintptr_t(nContext));
    EXPECT_EQ(call.hWnd, GetDesktopWindow());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, HelpButtonTest,
    ::testing::Values(CHelpCase{"win_help", L"lumhelp.hlp", L"WinHelp", HELP_CONTEXT, false},
                      CHelpCase{"html_help", L"lumhelp.chm", L"HtmlHelp", 0x000F /* HH_HELP_CONTEXT */, true}),
    [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
