// Job control of the status window end to end under Wine: PrStartView
// against the simulated printer and the simulated progress interface. A job
// prints, finishes (100 % for a second) and leaves; a job waits for the user
// and is resumed or stopped in the wait dialog; the printer goes offline and
// the offline cancel deletes our jobs from the spooler; each button state
// sends its command bytes; the job reset is repeated at most three times.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/keys_sandbox.h"
#include "foundation/tracelog.h"
#include "monitor/cmdchannel.h"
#include "monitor/monfixture.h"
#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "monitor/statuschannel.h"
#include "monitor/statusplatform.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "statuswindow/statusdlg_ids.h"
#include "standins/vuzid/lumsim.h"
#include "statuswindow/detail.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/spoolerjobs.h"
#include "statuswindow/startview.h"
#include "statuswindow/viewbase.h"
#include "statuswindow/detailtest_env.h"
#include "statuswindow/detailtest_jobrun.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr DWORD kJob = 42;
constexpr int IDC_PRNSTOP = 308, IDC_PRNPAUSE = 309, IDC_SUB = 325;

using detailtest::g_fInstalled;
using detailtest::CWaitEndSpy;
using detailtest::g_pPrinter;
using detailtest::Printer;
const auto* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new detailtest::CPrinterEnvironment(L"Lumen3 Job Control"));

CDetail* Window() { return LumRunningDetail(); }

// The job the window shows now (job id 0: none).
ProgressData Shown() {
    ProgressData d{};
    if (CDetail* p = Window()) p->m_progressCopy.GetProgressData(&d, 1);
    return d;
}

bool Enabled(int nId) { return IsWindowEnabled(GetDlgItem(Window()->m_hWnd, nId)) != 0; }

// The window's pause before it repeats a job reset the print server did not take.
constexpr lumtest::Ms kResetRepeatMs = 500;

// The "rj" commands among what the printer received (SNMP-wrapped on a D4
// print server: the command starts at byte 45 of the packet).
std::vector<std::vector<uint8_t>> ResetCommands() {
    std::vector<std::vector<uint8_t>> out;
    for (auto& cmd : LumSimReceived(Printer())) {
        if (cmd.size() > 46 && cmd[0] == 0x30 && cmd[45] == 'r' && cmd[46] == 'j') out.push_back(cmd);
        else if (cmd.size() >= 10 && cmd[0] == 'r' && cmd[1] == 'j') out.push_back(cmd);
    }
    return out;
}

// Every command the printer received except the D4 status queries.
std::vector<std::vector<uint8_t>> Commands() {
    std::vector<std::vector<uint8_t>> out;
    for (auto& cmd : LumSimReceived(Printer()))
        if (!cmd.empty() && cmd[0] != 0x30) out.push_back(cmd);
    return out;
}

// The spooler as the offline cancel sees it: the queue's ids, and the
// cancels and passes it was asked for.
struct CSpoolerRecorder {
    static inline std::vector<DWORD> s_queue;
    static inline std::vector<DWORD> s_cancelled;
    static inline int s_nLists = 0;
    static inline bool s_fOpens = true;
    static int FirstJobs(LPCWSTR, DWORD* pIds, int nMax) noexcept {
        ++s_nLists;
        if (!s_fOpens) return -1;
        int n = 0;
        for (DWORD id : s_queue)
            if (n < nMax) pIds[n++] = id;
        return n;
    }
    static BOOL Cancel(LPCWSTR, DWORD dwJob) noexcept {
        s_cancelled.push_back(dwJob);
        for (auto it = s_queue.begin(); it != s_queue.end(); ++it)
            if (*it == dwJob) {
                s_queue.erase(it);
                break;
            }
        return TRUE;
    }
    CSpoolerRecorder(std::vector<DWORD> queue, bool fOpens = true) {
        s_queue = std::move(queue);
        s_cancelled.clear();
        s_nLists = 0;
        s_fOpens = fOpens;
        SpoolerJobCalls() = CSpoolerJobCalls{FirstJobs, Cancel};
        // Wine's spooler lists no jobs: the decoder is told the queue holds
        // some, so that the offline status offers its cancel button.
        StatusPlatform().pfnPrinterHasJobs = [](LPCWSTR) noexcept { return true; };
        StatusPlatform().pfnGetPrinterInfo = [](StatusPrinterInfo& info) noexcept {
            info.strPrinter = Printer();
            return true;
        };
    }
    ~CSpoolerRecorder() {
        SpoolerJobCalls() = DefaultSpoolerJobCalls();
        StatusPlatform() = DefaultStatusPlatform();
    }
};

class JobControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsOk());
        ASSERT_TRUE(m_jobRun.IsOk());
    }
    static int Start(int nType = LUM_DLGTYPE_DETAIL) {
        return PrStartView(nType, Printer(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(), g_pPrinter->Model(),
                           g_pPrinter->Profile().c_str(), g_pPrinter->ResourceLibrary().c_str(), nullptr, 0);
    }
    // A step: the window is up with its first status.
    static bool Up(CUiScript&) {
        CDetail* p = Window();
        // A status read from the printer, not the searching one of the start.
        return p && p->m_hWnd && p->Status() && p->Status()->GetRealStatusNo() != 1000 && IsWindowVisible(p->m_hWnd);
    }
    // A job of the simulated progress interface, handed to the window the way the driver does.
    static void PrintJob(const wchar_t* pszState = L"printing") {
        ProgSimNewJob(Printer(), kJob);
        ProgSimSetText(Printer(), L"Document", L"Quarterly report.pdf");
        ProgSimSetText(Printer(), L"Host", L"WS01");
        ProgSimSetText(Printer(), L"State", pszState);
        ProgSimSetNumber(Printer(), L"Done", 2);
        ProgSimSetNumber(Printer(), L"Total", 5);
        SendMessageW(Window()->m_hWnd, WM_USERADDJOB, 1, kJob);
    }
    // A step: a job queued as PrintJob() queues it.
    static bool QueueJob(CUiScript&) {
        PrintJob();
        return true;
    }
    // A step: the front sides are printed and the sheets are to be turned
    // over. (The window's follower acknowledges every flag but the chip
    // check by itself; here it leaves them to the window.)
    static bool TurnOverWait(CUiScript&) {
        Window()->m_progress.SetParam(2, 0);
        ProgSimSetNumber(Printer(), L"Wait", 0x4);
        return true;
    }
    static bool Printing(CUiScript&) {
        const ProgressData d = Shown();
        return d.dwJobId == kJob && d.adwProgress[1] == 5 && Window()->CurrentDialogType() == LUM_DLGTYPE_PROGRESS;
    }
    // Ends the window by its close button once no job is left: the first
    // button closes only with the close caption and an empty queue (it sends
    // a command or hides the window otherwise).
    static bool Close(CUiScript&) {
        CDetail* p = Window();
        if (p->m_progress.GetPMJobCount() > 0 || !p->m_pView || p->m_pView->m_nFirstButton != 1600) return false;
        SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
        return true;
    }

    CKeysSandbox m_sandbox;
    detailtest::CJobRun m_jobRun;   // inside the sandbox
};

// ------------------------------------------------------------ printing, finished, gone

// The finished mark as the window's own thread sees it: the moment before the
// message that set it was handled, and the moment after the one that cleared
// it. A script's tick could come late on a busy machine and miss the mark,
// or measure its second short.
struct CFinishSpy {
    static inline WNDPROC s_pfnOld = nullptr;
    static inline bool s_fFinished = false, s_fCleared = false;
    static inline LARGE_INTEGER s_finishedAt{}, s_clearedAt{};
    static inline ProgressData s_finished{};
    static inline int s_nTypeAfter = 0;
    static LRESULT CALLBACK Proc(HWND h, UINT u, WPARAM w, LPARAM l) {
        LARGE_INTEGER before{};
        QueryPerformanceCounter(&before);
        CDetail* p = Window();
        const bool fFinishedBefore = p && p->m_fJobFinished;
        const LRESULT r = CallWindowProcW(s_pfnOld, h, u, w, l);
        p = Window();
        if (!p) return r;
        if (!s_fFinished && !fFinishedBefore && p->m_fJobFinished) {
            s_fFinished = true;
            s_finishedAt = before;
            s_finished = Shown();
        } else if (s_fFinished && !s_fCleared && Shown().dwJobId == 0) {
            s_fCleared = true;
            QueryPerformanceCounter(&s_clearedAt);
            s_nTypeAfter = p->CurrentDialogType();
        }
        return r;
    }
    static void Attach(HWND h) {
        s_fFinished = s_fCleared = false;
        s_pfnOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    static void Detach(HWND h) { SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_pfnOld)); }
    // From the mark to its clearing, in milliseconds.
    static double ShownMs() {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return double(s_clearedAt.QuadPart - s_finishedAt.QuadPart) * 1000.0 / double(f.QuadPart);
    }
};

TEST_F(JobControlTest, FinishedJobShowsHundredPercentForASecondThenLeaves) {
    // The window's own time: its progress timer clears the mark after a second.
    constexpr lumtest::Ms kFinishedShownMs = 1000;
    struct {
        int nTypePrinting = 0;
        bool fBar = false;
        std::wstring sDocument;
    } seen;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then([&](CUiScript& s) {
            if (!Printing(s)) return false;
            seen.nTypePrinting = Window()->CurrentDialogType();
            seen.fBar = IsWindowVisible(GetDlgItem(Window()->m_hWnd, IDC_PROGRESS_BAR)) != 0;
            seen.sDocument = Shown().szDocument;
            CFinishSpy::Attach(Window()->m_hWnd);
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then([](CUiScript&) {
            if (!CFinishSpy::s_fCleared) return false;
            CFinishSpy::Detach(Window()->m_hWnd);
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(seen.nTypePrinting, LUM_DLGTYPE_PROGRESS);
    EXPECT_EQ(seen.sDocument, L"Quarterly report.pdf");
    const ProgressData& finished = CFinishSpy::s_finished;
    EXPECT_EQ(finished.dwJobId, kJob) << "the ended job stays on screen";
    EXPECT_EQ(finished.adwProgress[0], 100u);
    EXPECT_EQ(finished.adwProgress[1], 100u);
    EXPECT_EQ(finished.nInfo104Read, 1);
    EXPECT_EQ(finished.dwInfo104, 0u);
    EXPECT_GE(CFinishSpy::ShownMs(), double(kFinishedShownMs)) << "for a second";
    EXPECT_LE(CFinishSpy::ShownMs(), double(lumtest::WithSlack(kFinishedShownMs, 2000))) << "and then it goes";
    EXPECT_EQ(CFinishSpy::s_nTypeAfter, LUM_DLGTYPE_DETAIL) << "ready with nothing queued: the detail window again";
}

TEST_F(JobControlTest, PauseButtonPausesThenResumesTheShownJob) {
    std::wstring sAfterPause, sAfterResume;
    bool fDisabledAfterPress = false;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then(Printing)
        .Then([&](CUiScript&) {
            SendMessageW(Window()->m_hWnd, WM_COMMAND, IDC_PRNPAUSE, 0);
            fDisabledAfterPress = !Enabled(IDC_PRNPAUSE);
            return true;
        })
        .Then([&](CUiScript&) {
            if (!(Shown().dwJobStatus & NVM_JOBSTATUS_PAUSED)) return false;
            sAfterPause = ProgSimGetText(Printer(), L"Commands");
            SendMessageW(Window()->m_hWnd, WM_COMMAND, IDC_PRNPAUSE, 0);
            return true;
        })
        .Then([&](CUiScript&) {
            if (Shown().dwJobStatus & NVM_JOBSTATUS_PAUSED) return false;
            sAfterResume = ProgSimGetText(Printer(), L"Commands");
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_TRUE(fDisabledAfterPress);
    EXPECT_EQ(sAfterPause, L"1@42");
    EXPECT_EQ(sAfterResume, L"1@42,2@42");
}

TEST_F(JobControlTest, CancelButtonDeletesTheJobAndClearsItAtOnce) {
    bool fFinishedMarkSeen = false, fJobButtonsDisabled = false;
    std::wstring sCommands;
    DWORD dwReason = 0;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then(Printing)
        .Then([&](CUiScript&) {
            SendMessageW(Window()->m_hWnd, WM_COMMAND, 310, 0);
            fJobButtonsDisabled = !Enabled(IDC_PRNSTOP) && !Enabled(IDC_PRNPAUSE);
            return true;
        })
        .Then([&](CUiScript&) {
            fFinishedMarkSeen = fFinishedMarkSeen || Window()->m_fJobFinished;
            if (Shown().dwJobId != 0) return false;
            sCommands = ProgSimGetText(Printer(), L"Commands");
            dwReason = ProgSimGetNumber(Printer(), L"DelReason");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_TRUE(fJobButtonsDisabled);
    EXPECT_EQ(sCommands, L"3@42");
    EXPECT_EQ(dwReason, 0x10000u);
    EXPECT_FALSE(fFinishedMarkSeen) << "a cancelled job leaves without its finished mark";
}

// ------------------------------------------------------------ waiting for the user

struct CWaitCase {
    const char* pszName;
    int nButton;            // pressed in the wait dialog: 309 continue, 308 stop
    DWORD dwAcked;          // wait flags acknowledged to the interface
    const wchar_t* pszCommands;
    int nAllowed;           // "job display allowed" as the wait ends
};

class WaitForUserTest : public JobControlTest, public ::testing::WithParamInterface<CWaitCase> {};

TEST_P(WaitForUserTest, WindowHidesForTheWaitDialogAndComesBack) {
    const CWaitCase& c = GetParam();
    struct {
        bool fStatusHidden = false, fDialogShown = false;
        HWND hWait = nullptr;
        bool fBackVisible = false;
        size_t nWaitDialogs = 0;
        int nAllowed = -1;
        DWORD dwAcked = 0;
        std::wstring sCommands;
    } seen;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then(Printing)
        .Then(TurnOverWait)
        .Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            if (!h || h == Window()->m_hWnd || !IsWindowVisible(h)) return false;
            seen.hWait = h;
            seen.fDialogShown = true;
            CWaitEndSpy::Attach(Window()->m_hWnd);
            seen.fStatusHidden = !IsWindowVisible(Window()->m_hWnd);
            // A second notice reaches the window while its dialog runs: it
            // opens no dialog inside the dialog.
            PostMessageW(Window()->m_hWnd, WM_PROGRESSIF_WAIT, 0, kJob);
            return true;
        })
        .Wait(lumtest::QuietMs())   // no second dialog opens meanwhile
        .Then([&](CUiScript& s) {
            for (HWND h : s.Watch().Created())
                if (h != Window()->m_hWnd && IsWindow(h) && IsWindowVisible(h)) ++seen.nWaitDialogs;
            Click(seen.hWait, c.nButton);
            return true;
        })
        .Then([&](CUiScript&) {
            if (IsWindow(seen.hWait) || Window()->m_bDispWaitDlg) return false;
            seen.fBackVisible = IsWindowVisible(Window()->m_hWnd) != 0;
            seen.nAllowed = CWaitEndSpy::s_nAllowed;
            CWaitEndSpy::Detach(Window()->m_hWnd);
            return true;
        })
        .Then([&](CUiScript&) {
            seen.dwAcked = ProgSimGetNumber(Printer(), L"Acked");
            seen.sCommands = ProgSimGetText(Printer(), L"Commands");
            if (c.nButton == 309 && !(seen.dwAcked & 0x4)) return false;
            if (c.nButton == 308 && seen.sCommands.empty()) return false;
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << c.pszName;
    EXPECT_TRUE(seen.fDialogShown);
    EXPECT_TRUE(seen.fStatusHidden) << "the wait dialog takes the window's place";
    EXPECT_EQ(seen.nWaitDialogs, 1u) << "one wait dialog, however many notices come";
    EXPECT_TRUE(seen.fBackVisible) << "the window comes back when the wait is over";
    EXPECT_EQ(seen.dwAcked & 0x4, c.dwAcked);
    EXPECT_EQ(seen.sCommands, c.pszCommands);
    EXPECT_EQ(seen.nAllowed, c.nAllowed) << c.pszName;
    if (c.nButton == 308) {
        EXPECT_EQ(ProgSimGetNumber(Printer(), L"DelReason"), 0xFFFF0000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitForUserTest,
                         ::testing::Values(CWaitCase{"resumed", 309, 0x4, L"", 1},
                                           // a job stopped in the wait dialog is no longer shown
                                           CWaitCase{"stopped", 308, 0x0, L"3@42", 0}),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(JobControlTest, WindowThatEndsDuringTheWaitDialogStaysEnded) {
    // A suspend reaches the hidden status window while the wait dialog runs
    // its own loop: when that loop returns, the ended window must not show
    // itself again nor ask for another progress update.
    HWND hStatus = nullptr, hWait = nullptr;
    int nEnd = 0, nShownAfter = -1;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then(Printing)
        .Then(TurnOverWait)
        .Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            if (!h || h == Window()->m_hWnd || !IsWindowVisible(h)) return false;
            hWait = h;
            hStatus = Window()->m_hWnd;
            SendMessageW(hStatus, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            nEnd = Window()->m_fEnd;
            return true;
        })
        // Never true while the window lives: a window that does not end runs into the limit.
        .Then([](CUiScript&) { return false; });
    script.Start();
    Start();
    DrainQuit();
    nShownAfter = hStatus && IsWindow(hStatus) ? IsWindowVisible(hStatus) : 0;
    EXPECT_FALSE(script.TimedOut()) << "the nested loop and then the window's own loop end";
    EXPECT_EQ(nEnd, 1);
    EXPECT_EQ(nShownAfter, 0);
    EXPECT_FALSE(hWait && IsWindow(hWait)) << "the wait dialog went with it";
    EXPECT_EQ(LumRunningDetail(), nullptr);
}

TEST_F(JobControlTest, WaitNoticeWithoutAJobOrDuringAMoveRunsNoDialog) {
    bool fNoDialog = false, fTimerStarted = false;
    DWORD dwPending = 0;
    CUiScript script(lumtest::WindowMs());
    script.Then(Up)
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            SendMessageW(p->m_hWnd, WM_PROGRESSIF_WAIT, 0, 0);
            fNoDialog = !p->m_bDispWaitDlg;
            // During a move the notice is kept and repeated 100 ms later.
            SendMessageW(p->m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
            SendMessageW(p->m_hWnd, WM_PROGRESSIF_WAIT, 0, kJob);
            fTimerStarted = p->m_hWaitTimer != 0;
            dwPending = p->m_dwPendingWaitJob;
            SendMessageW(p->m_hWnd, WM_EXITSIZEMOVE, 0, 0);
            return true;
        })
        .Then([](CUiScript&) { return Window()->m_hWaitTimer == 0 && Window()->m_dwPendingWaitJob == 0; })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << "the repeated notice clears the timer and the pending job";
    EXPECT_TRUE(fNoDialog);
    EXPECT_TRUE(fTimerStarted);
    EXPECT_EQ(dwPending, kJob);
}

// ------------------------------------------------------------ printer offline

struct COfflineCase {
    const char* pszName;
    std::vector<DWORD> spooler;     // the spooler's queue
    bool fOpens;
    std::vector<DWORD> cancelled;   // what the offline cancel deleted
    int nPasses;                    // spooler listings
    int nLeft;                      // jobs the follower still holds
};

class OfflineCancelTest : public JobControlTest, public ::testing::WithParamInterface<COfflineCase> {};

TEST_P(OfflineCancelTest, SecondButtonDeletesOurQueuedJobs) {
    const COfflineCase& c = GetParam();
    CSpoolerRecorder spooler(c.spooler, c.fOpens);
    struct {
        int nReal = 0;
        UINT nFirst = 0, nSecond = 0;
        bool fSubEnabledAfter = false;
        int nLeft = -1;
    } seen;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then([](CUiScript&) {
            // Two of our jobs wait in the queue; the printer stops answering and
            // the spooler has it offline.
            ProgSimNewJob(Printer(), kJob);
            SendMessageW(Window()->m_hWnd, WM_USERADDJOB, 1, kJob);
            SendMessageW(Window()->m_hWnd, WM_USERADDJOB, 1, kJob + 1);
            LumMonSetPrinterOffline(Printer(), true);
            LumSimSetString(Printer(), L"Scenario", L"liberror");
            return true;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            if (!p->Status() || p->Status()->GetRealStatusNo() != 59) return false;
            if (p->m_pView->m_nSecondButton != 1614) return false;
            seen.nReal = p->Status()->GetRealStatusNo();
            seen.nFirst = p->m_pView->m_nFirstButton;
            seen.nSecond = p->m_pView->m_nSecondButton;
            return p->m_progress.GetPMJobCount() == 2;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            SendMessageW(p->m_hWnd, WM_COMMAND, IDC_SUB, 0);
            seen.fSubEnabledAfter = Enabled(IDC_SUB);
            seen.nLeft = p->m_progress.GetPMJobCount();
            // Whatever is left goes, so that the window may close.
            p->m_progress.RemovePMJob(kJob);
            p->m_progress.RemovePMJob(kJob + 1);
            LumMonSetPrinterOffline(Printer(), false);
            LumSimSetString(Printer(), L"Scenario", L"ready");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << c.pszName;
    EXPECT_EQ(seen.nReal, 59);
    EXPECT_EQ(seen.nFirst, 1600u);
    EXPECT_EQ(seen.nSecond, 1614u);
    EXPECT_EQ(CSpoolerRecorder::s_cancelled, c.cancelled) << c.pszName;
    EXPECT_EQ(CSpoolerRecorder::s_nLists, c.nPasses) << c.pszName;
    EXPECT_EQ(seen.nLeft, c.nLeft) << c.pszName;
    EXPECT_TRUE(seen.fSubEnabledAfter) << "the buttons come back after the passes";
}

INSTANTIATE_TEST_SUITE_P(
    Queues, OfflineCancelTest,
    ::testing::Values(COfflineCase{"both_ours", {kJob + 1, kJob}, true, {kJob + 1, kJob}, 2, 0},
                      COfflineCase{"one_of_ours_behind_a_stranger", {77, kJob}, true, {kJob}, 2, 1},
                      COfflineCase{"only_strangers", {77, 78}, true, {}, 1, 2},
                      COfflineCase{"ours_beyond_the_first_two", {77, 78, kJob}, true, {}, 1, 2},
                      COfflineCase{"printer_does_not_open", {kJob}, false, {}, 1, 2},
                      COfflineCase{"empty_queue", {}, true, {}, 1, 2}),
    [](const auto& info) { return std::string(info.param.pszName); });

// ------------------------------------------------------------ button states and their bytes

struct CButtonCase {
    const char* pszName;
    int nType;        // dialog type the window is put in
    UINT nFirst, nSecond;
    int nPress;       // IDOK or 325
    std::vector<uint8_t> command;   // empty: nothing is sent
    bool fEnabledAfterReply;        // the printer's answer gives the buttons back
};

class ButtonBytesTest : public JobControlTest, public ::testing::WithParamInterface<CButtonCase> {};

TEST_P(ButtonBytesTest, PressSendsTheStatesCommand) {
    const CButtonCase& c = GetParam();
    struct {
        bool fDisabled = false;
        std::vector<std::vector<uint8_t>> sent;
        bool fEnabledAfter = false;
    } seen;
    CUiScript script(lumtest::WindowMs());
    script.Then(Up)
        .Then([&](CUiScript&) {
            // The command channel is open and the status holds still, so
            // that only the state put in place below decides: the status
            // thread ends (a read under way is still posted; it is handled
            // before the script's next step). A status that came later would
            // put the buttons of its own state back.
            CDetail* p = Window();
            if (!p->m_pCmdChannel || p->m_pCmdChannel->GetChannelHandle() <= 0) return false;
            p->m_pStatusThread->EndStatusThread(1);
            return true;
        })
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            CDialogView& view = *p->m_pView;
            if (c.nType != view.DialogType()) view.ChangeDialogType(c.nType);
            view.m_buttonView.SetButtons(c.nFirst, c.nSecond);
            view.m_nFirstButton = c.nFirst;
            view.m_nSecondButton = c.nSecond;
            LumSimDeleteValue(Printer(), L"Received");
            SendMessageW(p->m_hWnd, WM_COMMAND, c.nPress, 0);
            seen.fDisabled = !Enabled(IDOK) && (c.nSecond == 0 || !Enabled(IDC_SUB));
            return true;
        })
        // The command goes out, and the answer that gives the buttons back
        // comes in ...
        .Then([&](CUiScript&) {
            if (c.command.empty()) return true;
            return !Commands().empty() && (!c.fEnabledAfterReply || Enabled(c.nPress));
        })
        // ... then nothing more is sent, and buttons that no answer gives
        // back stay disabled.
        .Wait(lumtest::QuietMs())
        .Then([&](CUiScript&) {
            seen.sent = Commands();
            seen.fEnabledAfter = Enabled(c.nPress);
            LumSimSetString(Printer(), L"Scenario", L"ready");
            PostMessageW(Window()->m_hWnd, WM_CLOSE, 0, 0);
            return true;
        });
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << c.pszName;
    EXPECT_TRUE(seen.fDisabled) << c.pszName << ": the buttons wait for the printer";
    if (c.command.empty()) {
        EXPECT_TRUE(seen.sent.empty()) << c.pszName;
    } else {
        ASSERT_EQ(seen.sent.size(), 1u) << c.pszName;
        EXPECT_EQ(seen.sent[0], c.command) << c.pszName;
    }
    EXPECT_EQ(seen.fEnabledAfter, c.fEnabledAfterReply) << c.pszName;
}

const std::vector<uint8_t> kPj = {0x70, 0x6A, 0x01, 0x00, 0x01}, kRs = {0x72, 0x73, 0x01, 0x00, 0x01},
                           kPr = {0x70, 0x72, 0x01, 0x00, 0x01}, kPe = {0x70, 0x65, 0x01, 0x00, 0x01};

INSTANTIATE_TEST_SUITE_P(
    States, ButtonBytesTest,
    ::testing::Values(CButtonCase{"discharge_paper", 2, 1605, 0, IDOK, kPj, true},
                      CButtonCase{"ink_cancel", 2, 1606, 0, IDOK, kRs, false},
                      CButtonCase{"ink_stop_reset", 2, 1612, 0, IDOK, kRs, false},
                      CButtonCase{"ink_cancel_popup", 1, 1606, 1608, IDOK, kRs, false},
                      CButtonCase{"pack_return_first", 2, 1617, 0, IDOK, kPr, true},
                      CButtonCase{"ink_return_second", 1, 1606, 1608, IDC_SUB, kPe, true},
                      CButtonCase{"pack_return_second", 1, 1606, 1617, IDC_SUB, kPr, true},
                      CButtonCase{"stop_without_job", 1, 1601, 0, IDOK, {}, false}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(JobControlTest, CloseButtonHidesWhileJobsAreQueuedAndEndsWithout) {
    int nTypeAfterFirst = 0, nAutoHide = 0;
    CUiScript script(lumtest::WindowMs());
    script.Then(Up)
        .Then([&](CUiScript&) {
            CDetail* p = Window();
            SendMessageW(p->m_hWnd, WM_USERADDJOB, 1, kJob);
            SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
            nTypeAfterFirst = p->CurrentDialogType();
            nAutoHide = p->m_fAutoHide;
            p->m_progress.RemovePMJob(kJob);
            return true;
        })
        .Then(Close);
    script.Start();
    const int nResult = Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << "the second press ends the window";
    EXPECT_EQ(nTypeAfterFirst, LUM_DLGTYPE_HIDEPROGRESS);
    EXPECT_EQ(nAutoHide, 1);
    EXPECT_EQ(nResult, 0);
}

// ------------------------------------------------------------ the job reset and its repeats

struct CResetCase {
    const char* pszName;
    const wchar_t* pszReply;   // the print server's answer; null: "rj:OK;"
    size_t nCommands;          // "rj" commands that go out for one request
    int nRetriesAfter;         // the count once the answers are in
};

class ResetRepeatTest : public JobControlTest, public ::testing::WithParamInterface<CResetCase> {};

TEST_P(ResetRepeatTest, RepeatsStopAtTheLimit) {
    const CResetCase& c = GetParam();
    ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"ready", L"network", L"LUMTEST", nullptr}));
    int nQueued = -1, nRetriesAfter = -1;
    std::vector<std::vector<uint8_t>> sent, sentLater;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then([](CUiScript&) {
            CDetail* p = Window();
            return Shown().dwJobId == kJob && Shown().hostInfo.nResult != 0 && p->m_pResetChannel &&
                   p->m_pResetChannel->GetChannelHandle() > 0 && p->m_pResetChannel->GetPrintServerType() == 1;
        })
        .Then([&](CUiScript&) {
            if (c.pszReply) LumSimSetString(Printer(), L"RjReply", c.pszReply);
            LumSimDeleteValue(Printer(), L"Received");
            nQueued = Window()->SendResetCommand(1);
            return true;
        })
        // Every command the case expects goes out (the script's limit ends a
        // case that sends fewer); then nothing more: a further repeat would
        // follow its answer after the window's repeat period.
        .Then([&](CUiScript&) {
            sent = ResetCommands();
            return sent.size() >= c.nCommands;
        })
        .Wait(kResetRepeatMs + lumtest::QuietMs())
        .Then([&](CUiScript&) {
            sentLater = ResetCommands();
            nRetriesAfter = Window()->m_nResetRetries;
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << c.pszName;
    EXPECT_EQ(nQueued, 1);
    EXPECT_EQ(sent.size(), c.nCommands) << c.pszName;
    EXPECT_EQ(sentLater.size(), c.nCommands) << c.pszName << ": nothing more after the last";
    EXPECT_EQ(nRetriesAfter, c.nRetriesAfter) << c.pszName << ": a final answer or the limit ends the request";
    for (const auto& cmd : sent) {
        // 72 6A, L = n + 6, 00 00, type, job id (escaped, little-endian), then the host name.
        ASSERT_GT(cmd.size(), 45u + 10u);
        EXPECT_EQ(cmd[47], 4 + 6) << "length of the name plus six";
        EXPECT_EQ(cmd[51], kJob) << "the job id's low byte";
        EXPECT_EQ(std::string(cmd.begin() + 55, cmd.begin() + 59), "WS01");
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ResetRepeatTest,
                         ::testing::Values(CResetCase{"ok_stops_at_once", nullptr, 1, 0},
                                           CResetCase{"busy_repeats_twice", L"rj:BUSY;", 3, 0},
                                           CResetCase{"not_available_repeats_twice", L"rj:NA;", 3, 0},
                                           // not a final answer: the count stays until one comes
                                           CResetCase{"unknown_answer_sends_no_more", L"rj:??;", 1, 1}),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(JobControlTest, ConditionalResetNeedsTheStatusJob) {
    // A local printer whose status reports no job: the conditional reset
    // (a cancel request in the status) queues nothing, the unconditional one does.
    int nConditional = -1, nUnconditional = -1;
    CUiScript script(lumtest::WalkMs());
    script.Then(Up)
        .Then(QueueJob)
        .Then([](CUiScript&) {
            CDetail* p = Window();
            return Shown().dwJobId == kJob && Shown().hostInfo.nResult != 0 && p->m_pResetChannel->GetChannelHandle() > 0;
        })
        .Then([&](CUiScript&) {
            nConditional = Window()->SendResetCommand(0);
            nUnconditional = Window()->SendResetCommand(1);
            ProgSimSetText(Printer(), L"State", L"done");
            return true;
        })
        .Then(Close);
    script.Start();
    Start();
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(nConditional, 0);
    EXPECT_EQ(nUnconditional, 1);
}

}  // namespace
