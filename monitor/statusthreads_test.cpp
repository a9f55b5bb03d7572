// The status threads and the watchdog against the simulated printer: what
// the polling thread writes and posts for each printer state, the one-shot
// thread's window and callback forms, the watchdog's fire and quiet, and a
// hundred starts and stops that leave no thread or handle behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "monitor/cmdchannel.h"
#include "monitor/monrun.h"
#include "monitor/statuschannel.h"
#include "monitor/threadtest_util.h"
#include "monitor/watchdog.h"
#include "monitor/windowmsgs.h"
#include "standins/vuzid/simprinter.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/endoncrash.h"

namespace {

const bool g_fFilter = winharness::EndProcessOnCrash();

constexpr wchar_t kPrinter[] = L"Lumen Threads";
constexpr wchar_t kModel[] = L"LM-300";

// A thread that only waits for the test's gate (an answer that comes at once).
DWORD WINAPI WaitForGate(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), lumtest::QuickMs()); }

std::vector<uint8_t> Bytes(const uint8_t* pb, size_t cb) { return std::vector<uint8_t>(pb, pb + cb); }

// Runs fn on a thread of its own: true when it returned within the budget. A
// call that hangs is left behind with what it holds, so the test fails
// instead of holding ctest; fn must own everything it touches.
DWORD WINAPI RunOwnedFunction(LPVOID p) {
    std::unique_ptr<std::function<void()>> pOwn(static_cast<std::function<void()>*>(p));
    (*pOwn)();
    return 0;
}

bool ReturnsWithin(lumtest::Ms nBudgetMs, std::function<void()> fn) {
    auto* pFn = new std::function<void()>(std::move(fn));
    CKernelHandle hThread(CreateThread(nullptr, 0, RunOwnedFunction, pFn, 0, nullptr));
    if (!hThread) {
        delete pFn;
        return false;
    }
    return WaitForSingleObject(hThread.Get(), nBudgetMs) == WAIT_OBJECT_0;
}

// The watchdog's normal second and its longest period (seconds): the
// product's own times, which the tests below keep exact.
constexpr DWORD kWatchSecondMs = 1000;
constexpr DWORD kWatchLongPeriodMs = 180 * kWatchSecondMs;
// The base of the slack on a fire's time: the watch thread waking and calling.
constexpr lumtest::Ms kFireSlackBaseMs = 5000;

class StatusThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        ASSERT_NE(m_window.Get(), nullptr);
        ASSERT_EQ(AddTargetPrnKey(kPrinter, FALSE, m_szKey, kTargetPathUnits), 0);
    }
    void SetPrinter(const wchar_t* pszScenario, const wchar_t* pszKind = L"local") {
        LumSimPrinter p;
        p.pszScenario = pszScenario;
        p.pszKind = pszKind;
        ASSERT_TRUE(LumSimSetPrinter(kPrinter, p));
    }
    std::vector<uint8_t> StoredStatus(DWORD* pdwChannel = nullptr) const {
        CRegistryKey key(HKEY_CURRENT_USER, m_szKey, FALSE, KEY_READ);
        DWORD cb = 0;
        const auto p = key.ReadStatus(&cb);
        if (pdwChannel) *pdwChannel = key.QueryDWORD(L"Channel", 0xFFFFFFFF);
        return p ? Bytes(p.get(), cb) : std::vector<uint8_t>();
    }
    // One pass of the polling thread: what it posts first.
    CPosted FirstPost(const wchar_t* pszModel = kModel, const wchar_t* pszMapBase = kPrinter) {
        CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &m_base);
        EXPECT_TRUE(status.Initialize(kPrinter, L"USB001", pszModel, pszMapBase));
        EXPECT_TRUE(status.StartStatusThread(m_window.Get(), nullptr, nullptr));
        CPosted got = {0, 0, 0};
        // The first message the thread posts decides.
        lumtest::WaitUntil(
            [&] {
                const std::vector<CPosted> all = m_window.Drain();
                if (all.empty()) return false;
                got = all.front();
                return true;
            },
            lumtest::QuickMs());
        status.EndStatusThread(1);
        if (status.GetChannelHandle() > 0) status.CloseChannel();
        m_fPrintingSeen = status.IsPrinting();
        return got;
    }

    CLumSimSandbox m_sandbox;
    CVuZidBase m_base;   // a fresh wrapper per test: no device ID is cached from another
    CTestMessageWindow m_window;
    wchar_t m_szKey[kTargetPathUnits] = {};
    bool m_fPrintingSeen = false;
};

TEST_F(StatusThreadTest, ReadyWritesStatusAndChannelThenPosts) {
    SetPrinter(L"ready");
    const CPosted p = FirstPost();
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS);
    EXPECT_EQ(int(p.wParam), 1);
    EXPECT_EQ(p.lParam, 0);
    DWORD dwChannel = 0;
    CSimPrinter sim;
    const std::vector<uint8_t> expected = SimStatusReply(sim, VUZID_CHANNEL_LOCAL);
    EXPECT_EQ(StoredStatus(&dwChannel), expected);
    EXPECT_EQ(dwChannel, VUZID_CHANNEL_LOCAL);
}

TEST_F(StatusThreadTest, PaperJamStatusReachesTheRegistry) {
    SetPrinter(L"jam");
    const CPosted p = FirstPost();
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS);
    EXPECT_EQ(int(p.wParam), 1);
    CSimPrinter sim;
    sim.eScenario = ESimScenario::Jam;
    EXPECT_EQ(StoredStatus(), SimStatusReply(sim, VUZID_CHANNEL_LOCAL));
}

TEST_F(StatusThreadTest, NetworkPrinterIsReadOnChannelFour) {
    SetPrinter(L"ready", L"network");
    const CPosted p = FirstPost();
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS);
    DWORD dwChannel = 0;
    EXPECT_FALSE(StoredStatus(&dwChannel).empty());
    EXPECT_EQ(dwChannel, VUZID_CHANNEL_NETWORK);
}

// First-call answers of NBGetStatus and what the polling thread posts.
TEST_F(StatusThreadTest, FirstCallFailuresPostTheirResult) {
    struct { int nFirst; int nPosted; const char* pszWhy; } cases[] = {
        {-17, -2, "the library's -17 becomes -2"},
        {-3, -1, "another failure becomes -1"},
        {0, 0, "no status is 0"},
    };
    for (const auto& c : cases) {
        SetPrinter(L"ready");
        ASSERT_TRUE(LumSimSetNumber(kPrinter, L"StatusResult", c.nFirst));
        const CPosted p = FirstPost();
        EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS) << c.pszWhy;
        EXPECT_EQ(int(p.wParam), c.nPosted) << c.pszWhy;
        EXPECT_TRUE(StoredStatus().empty()) << "nothing stored: " << c.pszWhy;
    }
}

TEST_F(StatusThreadTest, NoStatusChannelPostsChannelResult) {
    SetPrinter(L"ready");
    ASSERT_TRUE(LumSimSetString(kPrinter, L"Channels", L"0x10000005:0x0003"));   // no status bit anywhere
    const CPosted p = FirstPost();
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTCHANNEL);
    EXPECT_EQ(int(p.wParam), -1);
}

TEST_F(StatusThreadTest, DeviceIdWithoutModelPostsMinusOne) {
    SetPrinter(L"ready");
    ASSERT_TRUE(LumSimSetString(kPrinter, L"DeviceId", L"MFG:NORVA;CMD:ESCPL2,BDC;CLS:PRINTER;"));
    const CPosted p = FirstPost();
    EXPECT_EQ(p.uMsg, WM_RESULT_NBDEVICEID);
    EXPECT_EQ(int(p.wParam), -1);
    EXPECT_TRUE(StoredStatus().empty());
}

// Until a model is found, every read (each local period) posts -1 again.
TEST_F(StatusThreadTest, DeviceIdWithoutModelPostsOnEveryPass) {
    SetPrinter(L"ready");
    ASSERT_TRUE(LumSimSetString(kPrinter, L"DeviceId", L"MFG:NORVA;CMD:ESCPL2,BDC;CLS:PRINTER;"));
    StatusThreadSetPassMsForTests(20);   // product timing: a local period of five passes is 100 ms
    CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(status.Initialize(kPrinter, L"", kModel, kPrinter));
    ASSERT_TRUE(status.StartStatusThread(m_window.Get(), nullptr, nullptr));
    for (int i = 0; i < 3; ++i) {
        CPosted p;
        ASSERT_TRUE(m_window.Wait(WM_RESULT_NBDEVICEID, p)) << i;
        EXPECT_EQ(int(p.wParam), -1) << i;
    }
    status.EndStatusThread(1);
    StatusThreadSetPassMsForTests(1000);
    for (const CPosted& p : m_window.Drain()) EXPECT_EQ(p.uMsg, WM_RESULT_NBDEVICEID) << "no status is read";
    EXPECT_TRUE(StoredStatus().empty());
}

TEST_F(StatusThreadTest, AnotherModelPostsMinusTwo) {
    SetPrinter(L"ready");
    const CPosted p = FirstPost(L"LM-999");
    EXPECT_EQ(p.uMsg, WM_RESULT_NBDEVICEID);
    EXPECT_EQ(int(p.wParam), -2);
}

TEST_F(StatusThreadTest, ModelComparisonIgnoresCase) {
    SetPrinter(L"ready");
    const CPosted p = FirstPost(L"lm-300");
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS);
}

// While the driver's job mapping exists the status comes from the registry
// and "ComStatus" decides.
TEST_F(StatusThreadTest, PrintingReadsRegistryAndHonoursComStatus) {
    SetPrinter(L"ready");
    const CRefString strMap = LumJobMapName(L"Net\\Lumen");
    EXPECT_EQ(strMap, L"LumJobMap_Net/Lumen");
    CKernelHandle hMap(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, strMap));
    ASSERT_TRUE(hMap.IsValid());
    struct { DWORD dwComStatus; UINT uMsg; int nParam; const char* pszWhy; } cases[] = {
        {1, WM_RESULT_NBSTATUS, 1, "ComStatus 1: read from the registry, set to 2"},
        {4, WM_RESULT_NBDEVICEID, -3, "ComStatus 4"},
        {0, WM_RESULT_NBDEVICEID, -1, "ComStatus 0"},
        {5, WM_RESULT_NBDEVICEID, -4, "ComStatus 5"},
    };
    const BYTE kStored[] = {0x40, 0x41};
    ASSERT_EQ(SetStatusData(kPrinter, L"", kStored, sizeof kStored, VUZID_CHANNEL_LOCAL), 0);
    for (const auto& c : cases) {
        SetComStatus(kPrinter, L"", c.dwComStatus);
        const CPosted p = FirstPost(kModel, L"Net\\Lumen");
        EXPECT_TRUE(m_fPrintingSeen) << c.pszWhy;
        EXPECT_EQ(p.uMsg, c.uMsg) << c.pszWhy;
        EXPECT_EQ(int(p.wParam), c.nParam) << c.pszWhy;
        if (c.dwComStatus == 1) {
            EXPECT_EQ(GetComStatus(kPrinter, L""), 2u) << c.pszWhy;
        }
        EXPECT_EQ(StoredStatus(), Bytes(kStored, sizeof kStored)) << "the printer was not asked: " << c.pszWhy;
    }
    // Without a stored status the registry read fails.
    CRegistryKey key(HKEY_CURRENT_USER, m_szKey, FALSE, KEY_ALL_ACCESS);
    RegDeleteValueW(key.GetHandle(), L"Status");
    SetComStatus(kPrinter, L"", 1);
    const CPosted p = FirstPost(kModel, L"Net\\Lumen");
    EXPECT_EQ(p.uMsg, WM_RESULT_NBSTATUS);
    EXPECT_EQ(int(p.wParam), -1);
}

TEST_F(StatusThreadTest, StatusIntervalFollowsChannelAndPrinting) {
    SetPrinter(L"ready", L"network");
    CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(status.Initialize(kPrinter, L"", kModel, kPrinter));
    EXPECT_EQ(status.GetStatusInterval(), 5) << "no channel open";
    ASSERT_EQ(status.OpenStatusChannel(), 1);
    EXPECT_EQ(status.GetSelectedChannel(), VUZID_CHANNEL_NETWORK);
    EXPECT_EQ(status.GetStatusInterval(), 30) << "network channel";
    status.CloseChannel();

    SetPrinter(L"ready", L"local");
    CVuZidBase base2;
    CDetailNbStatus local(VUZID_NAME_PRINTER, kPrinter, &base2);
    ASSERT_TRUE(local.Initialize(kPrinter, L"", kModel, kPrinter));
    ASSERT_EQ(local.OpenStatusChannel(), 1);
    EXPECT_EQ(local.GetSelectedChannel(), VUZID_CHANNEL_LOCAL);
    EXPECT_EQ(local.GetStatusInterval(), 5) << "local channel";
    local.CloseChannel();
}

TEST_F(StatusThreadTest, GetComStatusResultMapping) {
    CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(status.Initialize(kPrinter, L"", kModel, kPrinter));
    const struct { DWORD dwIn; int nOut; } cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, -2}, {4, -3}, {5, -4}, {9, 0}};
    for (const auto& c : cases) {
        SetComStatus(kPrinter, L"", c.dwIn);
        EXPECT_EQ(status.GetComStatusResult(), c.nOut) << c.dwIn;
    }
}

TEST(StatusDeviceId, ModelField) {
    const struct { const wchar_t* psz; bool fOk; const wchar_t* pszModel; } cases[] = {
        {L"MFG:NORVA;MDL:LM-300;CLS:PRINTER;", true, L"LM-300"},
        {L"MDL:;", true, L""},
        {L"MFG:NORVA;MDL:LM-300", false, L""},   // no ";" after it
        {L"MFG:NORVA;CLS:PRINTER;", false, L""},
        {L"", false, L""},
        {nullptr, false, L""},
    };
    for (const auto& c : cases) {
        CRefString s;
        EXPECT_EQ(StatusDeviceIdModel(c.psz, s), c.fOk);
        EXPECT_EQ(s, c.pszModel);
    }
}

// ------------------------------------------------------------ one-shot thread

TEST_F(StatusThreadTest, OneShotReportsToWindowAndKeepsBytes) {
    SetPrinter(L"nopaper");
    CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(chan.StartStatusThread(m_window.Get(), nullptr, nullptr));
    CPosted p;
    ASSERT_TRUE(m_window.Wait(WM_RESULT_NBSTATUS, p));
    EXPECT_EQ(int(p.wParam), 1);
    chan.EndStatusThread(1);
    CSimPrinter sim;
    sim.eScenario = ESimScenario::NoPaper;
    EXPECT_EQ(Bytes(chan.GetStatusBuffer(), size_t(chan.GetStatusSize())), SimStatusReply(sim, VUZID_CHANNEL_LOCAL));
    EXPECT_TRUE(StoredStatus().empty()) << "the one-shot thread keeps its bytes to itself";
    chan.NBReceiveCancel(chan.GetChannelHandle());
    chan.CloseChannel();
}

TEST_F(StatusThreadTest, OneShotWithoutWindowCallsTheCallback) {
    SetPrinter(L"ready");
    CCallbackSink sink;
    CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(chan.StartStatusThread(nullptr, CCallbackSink::Callback, &sink));
    ASSERT_TRUE(sink.WaitOne());
    chan.EndStatusThread(1);   // the caller waits for the thread without a time limit
    const auto seen = sink.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].uMsg, WM_RESULT_NBSTATUS);
    EXPECT_EQ(int(seen[0].wParam), 1);
    EXPECT_NE(sink.dwThread.load(), GetCurrentThreadId()) << "called on the status thread";
    EXPECT_GT(chan.GetStatusSize(), 0);
    chan.CloseChannel();
}

// The one-shot thread passes the library's first-call answers on as they are.
TEST_F(StatusThreadTest, OneShotFirstCallResults) {
    struct { int nFirst; int nPosted; } cases[] = {{-17, -17}, {-3, -3}, {0, 0}};
    for (const auto& c : cases) {
        SetPrinter(L"ready");
        ASSERT_TRUE(LumSimSetNumber(kPrinter, L"StatusResult", c.nFirst));
        CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &m_base);
        ASSERT_TRUE(chan.StartStatusThread(m_window.Get(), nullptr, nullptr));
        CPosted p;
        ASSERT_TRUE(m_window.Wait(WM_RESULT_NBSTATUS, p)) << c.nFirst;
        EXPECT_EQ(int(p.wParam), c.nPosted);
        chan.EndStatusThread(1);
        EXPECT_EQ(chan.GetStatusBuffer(), nullptr) << c.nFirst;
        chan.CloseChannel();
    }
}

TEST_F(StatusThreadTest, OneShotWithoutChannelReportsChannelResult) {
    SetPrinter(L"ready");
    ASSERT_TRUE(LumSimSetString(kPrinter, L"Channels", L"0x10000003:0x0004"));   // not one of its three
    CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(chan.StartStatusThread(m_window.Get(), nullptr, nullptr));
    CPosted p;
    ASSERT_TRUE(m_window.Wait(WM_RESULT_NBSTCHANNEL, p));
    EXPECT_EQ(int(p.wParam), -1);
    chan.EndStatusThread(1);
    EXPECT_TRUE(m_window.Drain().empty()) << "nothing after the channel result";
}

TEST_F(StatusThreadTest, EndingAThreadThatNeverStartedReturnsAtOnce) {
    auto pRunning = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(ReturnsWithin(lumtest::QuickMs(), [pRunning] {
        CVuZidBase base;
        CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &base);
        chan.EndStatusThread(1);
        chan.EndStatusThread(0);
        CDetailNbStatus detail(VUZID_NAME_PRINTER, kPrinter, &base);
        detail.EndStatusThread(1);
        *pRunning = detail.IsThreadRunning();
    }));
    EXPECT_FALSE(*pRunning);
}

TEST_F(StatusThreadTest, SecondStartWhileRunningIsRefused) {
    SetPrinter(L"ready");
    CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &m_base);
    ASSERT_TRUE(status.Initialize(kPrinter, L"", kModel, kPrinter));
    ASSERT_TRUE(status.StartStatusThread(m_window.Get(), nullptr, nullptr));
    EXPECT_FALSE(status.StartStatusThread(m_window.Get(), nullptr, nullptr));
    EXPECT_FALSE(status.Initialize(kPrinter, L"", kModel, kPrinter)) << "no new names while the thread runs";
    status.EndStatusThread(1);
    EXPECT_TRUE(status.Initialize(kPrinter, L"", kModel, kPrinter));
    status.CloseChannel();
}

// ------------------------------------------------------------------ watchdog

class WatchDogTest : public ::testing::Test {
protected:
    void TearDown() override { WatchDogSetSecondMsForTests(1000); }
};

TEST_F(WatchDogTest, FiresAfterOneSilentSecond) {
    CWatchDog dog;
    CKernelHandle hFired(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> nFired{0};
    dog.SetPeriodSecond(1);
    dog.Wakeup(L"Net\\Lumen", [&] {
        nFired.fetch_add(1);
        SetEvent(hFired.Get());
    });
    EXPECT_TRUE(dog.IsRunning());
    EXPECT_TRUE(dog.HasEvent());
    CKernelHandle hNamed(OpenEventW(SYNCHRONIZE, FALSE, L"WatchDogPeriodEvent_Net/Lumen"));
    EXPECT_TRUE(hNamed.IsValid()) << "the \\ of the name is written /";
    // One silent period of one second, and the call.
    EXPECT_EQ(WaitForSingleObject(hFired.Get(), lumtest::WithSlack(kWatchSecondMs, kFireSlackBaseMs)),
              DWORD(WAIT_OBJECT_0));
    dog.Shutdown();
    EXPECT_GE(nFired.load(), 1);
    EXPECT_FALSE(dog.HasThread());
    EXPECT_FALSE(dog.HasEvent());
    EXPECT_EQ(dog.GetPeriodSecond(), 180);
    EXPECT_EQ(dog.GetKickCount(), 0);
}

TEST_F(WatchDogTest, StaysQuietWhileKicked) {
    CWatchDog dog;
    std::atomic<int> nFired{0};
    dog.SetPeriodSecond(1);
    dog.Wakeup(L"Quiet", [&] { nFired.fetch_add(1); });
    // Kicks ten times a period for three periods (the watchdog's own times).
    for (int i = 0; i < 30; ++i) {
        dog.IncrementCounter();
        lumtest::Pause(kWatchSecondMs / 10);
    }
    dog.Shutdown();
    EXPECT_EQ(nFired.load(), 0);
}

TEST_F(WatchDogTest, FiresAgainAfterEveryFurtherSilentPeriod) {
    constexpr DWORD kSecondMs = 50;   // product timing: one period of two seconds = 100 ms
    WatchDogSetSecondMsForTests(kSecondMs);
    CWatchDog dog;
    CKernelHandle hFired(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> nFired{0};
    dog.SetPeriodSecond(2);
    dog.Wakeup(L"Again", [&] {
        if (nFired.fetch_add(1) + 1 == 3) SetEvent(hFired.Get());
    });
    // Three silent periods, each with its call.
    EXPECT_EQ(WaitForSingleObject(hFired.Get(), lumtest::WithSlack(3 * 2 * kSecondMs, kFireSlackBaseMs)),
              DWORD(WAIT_OBJECT_0));
    dog.Shutdown();
    EXPECT_GE(nFired.load(), 3);
}

TEST_F(WatchDogTest, ShutdownDuringALongWaitReturnsAndJoins) {
    struct CSeen {
        std::atomic<int> nFired{0};
        std::atomic<bool> fThread{true};
        std::atomic<bool> fWaitSeen{false};
    };
    auto pSeen = std::make_shared<CSeen>();
    // A budget that reaches the period could not tell a prompt return from one at the period's end.
    ASSERT_LT(lumtest::QuickMs(), kWatchLongPeriodMs) << "LUM_TEST_TIME_SCALE too large for this test";
    EXPECT_TRUE(ReturnsWithin(lumtest::QuickMs(), [pSeen] {
        const CTraceCapture trace;   // the watch thread says when it begins its wait
        CWatchDog dog;   // 180-second period: only the signalled event can end the wait
        dog.Wakeup(L"Long", [pSeen] { pSeen->nFired.fetch_add(1); });
        pSeen->fWaitSeen = lumtest::WaitUntil(
            [&] { return trace.Has(L"CWatchDog::WatchDogMain : wait event before"); }, lumtest::QuickMs());
        dog.Wakeup(L"Long", [pSeen] { pSeen->nFired.fetch_add(100); });   // a second call while running does nothing
        dog.Shutdown();
        pSeen->fThread = dog.HasThread();
        dog.Shutdown();   // again: nothing to do
    }));
    EXPECT_TRUE(pSeen->fWaitSeen) << "the watch thread began its long wait";
    EXPECT_FALSE(pSeen->fThread);
    EXPECT_EQ(pSeen->nFired.load(), 0);
}

TEST(WatchDogName, BackslashesBecomeSlashes) {
    EXPECT_EQ(WatchDogEventName(L"\\\\server\\Lumen"), L"WatchDogPeriodEvent_//server/Lumen");
    EXPECT_EQ(WatchDogEventName(nullptr), L"WatchDogPeriodEvent_");
}

// ------------------------------------------------- no thread or handle left

TEST_F(StatusThreadTest, HundredStartsAndStopsLeaveNothingBehind) {
    SetPrinter(L"ready");
    // The library stays loaded through every round, as it does while the
    // monitor runs: what is counted is the threads' own handles. Without a
    // user of its own the wrapper would free the library after each round,
    // and an i386 library built with this tool chain leaves two handles and
    // a thread-storage slot behind at every load (its thread run time keeps
    // a record of the loading thread that nothing frees at unload); that
    // cost belongs to loading, not to starting and stopping threads.
    CVuZid holder(&m_base);
    const DWORD ids[] = {VUZID_CHANNEL_LOCAL, 0};
    auto oneRound = [&](CVuZidBase& base) {
        {
            CDetailNbStatus status(VUZID_NAME_PRINTER, kPrinter, &base);
            status.Initialize(kPrinter, L"", kModel, kPrinter);
            EXPECT_TRUE(status.StartStatusThread(m_window.Get(), nullptr, nullptr));
            status.EndStatusThread(1);
            status.CloseChannel();
        }
        {
            CNbStatChannel chan(VUZID_NAME_PRINTER, kPrinter, &base);
            EXPECT_TRUE(chan.StartStatusThread(m_window.Get(), nullptr, nullptr));
            chan.EndStatusThread(1);
            chan.CloseChannel();
        }
        {
            CNbCmdChnl cmd(VUZID_NAME_PRINTER, kPrinter, 0, &base);
            EXPECT_EQ(cmd.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
            cmd.SendIICmd();
            cmd.EndBlockingThread(1);
        }
        {
            CWatchDog dog;
            dog.SetPeriodSecond(1);
            dog.Wakeup(kPrinter, [] {});
            dog.IncrementCounter();
            dog.Shutdown();
        }
    };
    oneRound(m_base);   // loads the library and fills the caches once
    m_window.Drain();
    const int nThreads = CountThreadsOfProcess();
    const DWORD dwHandles = CountHandlesOfProcess();
    ASSERT_GT(nThreads, 0);
    ASSERT_GT(dwHandles, 0u);
    {
        // The counts see one more handle and one more thread.
        CKernelHandle hGate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CKernelHandle hThread(CreateThread(nullptr, 0, WaitForGate, hGate.Get(), 0, nullptr));
        ASSERT_TRUE(hThread.IsValid());
        EXPECT_EQ(CountHandlesOfProcess(), dwHandles + 2);
        EXPECT_EQ(CountThreadsOfProcess(), nThreads + 1);
        SetEvent(hGate.Get());
        EXPECT_EQ(WaitForSingleObject(hThread.Get(), lumtest::QuickMs()), DWORD(WAIT_OBJECT_0));
    }
    for (int i = 0; i < 100; ++i) oneRound(m_base);
    m_window.Drain();
    EXPECT_EQ(CountThreadsOfProcess(), nThreads);
    EXPECT_EQ(CountHandlesOfProcess(), dwHandles);
}

}  // namespace
