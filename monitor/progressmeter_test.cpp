// The follower's rules that need no job: queue, wait-reason priority, the
// progress copy, the transport choice and the names taken from settings.
#include <gtest/gtest.h>

#include <string>

#include "monitor/progressif.h"
#include "monitor/progressmeter.h"
#include "monitor/progressrpc.h"
#include "monitor/progresstest_util.h"

namespace {

// With the debug switch written by the sandbox and no simulated job, the worker never takes these
// jobs out, so the queue can be read back as queued. The test expects a second Initialize to
// answer 0 and keep the first printer. It expects a repeated id to be refused, ids to come back in
// the order they were added, an index outside 0..count-1 to give 0, and Destroy to leave the
// queued jobs in place.
TEST(ProgressQueueTest, JobIsQueuedOnce) {
    CProgressSandbox sandbox(true);
    ASSERT_TRUE(sandbox.IsOk());
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(L"Lumen Queue", L"LPT1:"), 1);
    EXPECT_EQ(meter.Initialize(L"Lumen Other", L"LPT2:"), 0) << "initialised once";
    // No simulated job: the worker keeps trying to open the queued ones.
    EXPECT_TRUE(meter.AddPMJob(5, 1));
    EXPECT_FALSE(meter.AddPMJob(5, 1)) << "the same id twice";
    EXPECT_TRUE(meter.AddPMJob(6, 0));
    EXPECT_EQ(meter.GetPMJobCount(), 2);
    EXPECT_EQ(meter.GetPMJobID(0), 5u);
    EXPECT_EQ(meter.GetPMJobID(1), 6u);
    EXPECT_EQ(meter.GetPMJobID(2), 0u);
    EXPECT_EQ(meter.GetPMJobID(-1), 0u);
    meter.Destroy();
    EXPECT_EQ(meter.GetPMJobCount(), 2) << "stopping keeps the queue";
}

// The sandbox's fresh registry keys hold no driver settings, so these are the values Initialize
// falls back to: this interface name, level 1 and no service name.
TEST(ProgressQueueTest, DefaultsWithoutDriverSettings) {
    CProgressSandbox sandbox(true);
    ASSERT_TRUE(sandbox.IsOk());
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(L"Lumen Nowhere", L"LPT1:"), 1);
    EXPECT_STREQ(meter.GetInterfaceName().GetString(), L"nvipgi10.dll");
    EXPECT_EQ(meter.GetInterfaceLevel(), 1);
    EXPECT_TRUE(meter.GetServiceName().IsEmpty());
}

// Without the debug switch, queued jobs are checked with the spooler, and a printer that is not
// installed cannot have job 12. The test expects the worker to take the job out within the quick
// budget while this thread pumps its messages.
TEST(ProgressQueueTest, JobTheSpoolerDoesNotKnowIsDropped) {
    CProgressSandbox sandbox(false);   // jobs are checked with the spooler
    ASSERT_TRUE(sandbox.IsOk());
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(L"Lumen Not Installed", L"LPT1:"), 1);
    ASSERT_TRUE(meter.AddPMJob(12, 1));
    CNoticeWindow window;
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetPMJobCount() == 0; }, lumtest::QuickMs()));
    meter.Destroy();
}

// A follower whose interface library cannot be loaded (the debug switch is
// on: only a failed load or start takes a job out of the queue).
class ProgressNoLibraryTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the registry override and the empty library
    // directory are in place before Initialize runs, and the meter is destroyed before either is
    // undone.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsOk());
        ASSERT_TRUE(m_noLibrary.IsOk());
        ASSERT_EQ(m_meter.Initialize(L"Lumen NoIf", L"LPT1:"), 1);
    }
    // Removes any transport-facts hook a test installed, so later tests see the real facts.
    void TearDown() override { ProgressSetTransportFactsForTest(nullptr); }
    // True once the queue is empty within the quick budget; the window's messages are dispatched
    // while it waits.
    bool Drained() {
        return m_window.PumpUntil([&] { return m_meter.GetPMJobCount() == 0; }, lumtest::QuickMs());
    }

    CProgressSandbox m_sandbox{true};
    CNoProgressLibrary m_noLibrary;
    CProgressMeter m_meter;
    CNoticeWindow m_window;
};

// After the first job is dropped its worker is gone, so the second job shows that a new AddPMJob
// again gets a worker that fails to load and drops its job.
TEST_F(ProgressNoLibraryTest, LibraryThatCannotLoadDropsOneJobPerStart) {
    for (DWORD dwJob : {21u, 22u}) {
        ASSERT_TRUE(m_meter.AddPMJob(dwJob, 1));
        EXPECT_TRUE(Drained()) << dwJob;
    }
}

// Holds the worker's interface load until the test has queued its jobs.
HANDLE g_hLoadGate = nullptr;
// Leaves the facts as they are and only blocks the worker's load until the gate is set, or for at
// most the quick budget so that a test which never opens the gate cannot hang.
void LoadAfterTheGate(LPCWSTR, DWORD, CProgressTransportFacts&) {
    WaitForSingleObject(g_hLoadGate, lumtest::QuickMs());
}

// The gate is a manual-reset event created unset; hGate owns it for the test and the global only
// borrows the raw handle for the hook.
TEST_F(ProgressNoLibraryTest, LibraryThatCannotLoadLeavesNoQueuedJobBehind) {
    CKernelHandle hGate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_hLoadGate = hGate.Get();
    ProgressSetTransportFactsForTest(LoadAfterTheGate);
    // The second job is queued while the worker of the first is loading.
    ASSERT_TRUE(m_meter.AddPMJob(41, 1));
    // Job 42 joins the queue while the worker of job 41 is blocked in the hook; the test expects
    // that, once the load fails, neither job is left without a worker.
    ASSERT_TRUE(m_meter.AddPMJob(42, 1));
    SetEvent(hGate.Get());
    EXPECT_TRUE(Drained()) << "no worker is left to follow it";
    // A later job gets a worker of its own again.
    ASSERT_TRUE(m_meter.AddPMJob(43, 1));
    EXPECT_TRUE(Drained());
}

// The result of AddPMJob is not checked here: only the count after the failed start matters.
// Thread starts are allowed again before the next job so that it can get a worker.
TEST_F(ProgressNoLibraryTest, WorkerThatCannotStartLeavesNoQueuedJobBehind) {
    ProgressMeterFailThreadStartsForTest(true);
    m_meter.AddPMJob(51, 1);
    ProgressMeterFailThreadStartsForTest(false);
    EXPECT_EQ(m_meter.GetPMJobCount(), 0) << "no worker follows it";
    // The next job starts a worker, which (without a library) drops it.
    ASSERT_TRUE(m_meter.AddPMJob(52, 1));
    EXPECT_TRUE(Drained());
}

// Each row sets two flags and expects the one the window handles first. The order is 0x1, 0x4000,
// 0x8000, 0x40 or 0x80, 0x100 or 0x20, 0x20000 or 0x10, 0x200 or 0x8, 0x400 or 0x2, 0x4 or 0x2000,
// then the lowest bit set. For example 0x8040 gives 0x8000.
TEST(ProgressWaitReasonTest, PriorityTable) {
    struct CCase {
        DWORD dwFlags, dwChosen;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {0x8000 | 0x40, 0x8000, "0x4000/0x8000 before 0x40/0x80"},
        {0x1 | 0x4000, 0x1, "chip check first"},
        {0x4000 | 0x8000, 0x4000, "0x4000 before 0x8000"},
        {0x80 | 0x100, 0x80, "0x40/0x80 before 0x100"},
        {0x20 | 0x20000, 0x20, "0x100/0x20 before 0x20000"},
        {0x10 | 0x200, 0x10, "0x20000/0x10 before 0x200"},
        {0x8 | 0x400, 0x8, "0x200/0x8 before 0x400"},
        {0x2 | 0x4, 0x2, "0x400/0x2 before 0x4"},
        {0x2000 | 0x10000, 0x2000, "0x4/0x2000 before the rest"},
        {0x10000 | 0x40000, 0x10000, "otherwise the lowest bit"},
        {0x80000000, 0x80000000, "the top bit alone"},
        {0, 0, "nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectWaitReason(c.dwFlags), c.dwChosen) << c.pszWhy;
}

// A meter that was never initialised has nothing waiting: GetWaitReason answers false and leaves
// the out value (77) untouched.
TEST(ProgressWaitReasonTest, NoReasonWhileNothingWaits) {
    CProgressMeter meter;
    DWORD dw = 77;
    EXPECT_FALSE(meter.GetWaitReason(&dw));
    EXPECT_EQ(dw, 77u);
}

// The rows cover each branch of the copy rule. When the copy is enabled, it is made if the
// record's option is nonzero or nMode is 1. When it is disabled, it is refused whatever the option
// or mode.
TEST(ProgressInfoTest, CopyRules) {
    struct CCase {
        BOOL fEnabled;
        DWORD dwParam;
        int nMode;
        int nResult;
    };
    const CCase cases[] = {{TRUE, 1, 0, 1}, {TRUE, 0, 0, 0}, {TRUE, 0, 1, 1}, {FALSE, 1, 1, 0}, {FALSE, 1, 0, 0}};
    for (const auto& c : cases) {
        ProgressData data{};
        data.dwJobId = 9;
        data.dwParam = c.dwParam;
        CProgressInfo info;
        info.SetProgressData(data, c.fEnabled);
        ProgressData out{};
        // Preset to a nonzero id so that a refusal can be told apart from leaving the output
        // untouched.
        out.dwJobId = 1234;
        EXPECT_EQ(info.GetProgressData(&out, c.nMode), c.nResult);
        EXPECT_EQ(out.dwJobId, c.nResult ? 9u : 0u) << "a refused copy is zeroed";
    }
}

// The record is copied whole between the follower and windows, so its layout is pinned.
// dwJobStatus comes after four 64-character strings and three WORDs: 8+128+6+3*128 = 526, padded
// to 528. JobHostInfo is 34 bytes plus 2 bytes of padding before its LONG, 40 in all.
TEST(ProgressDataTest, Layout) {
    EXPECT_EQ(offsetof(ProgressData, szDocument), 8u);
    EXPECT_EQ(offsetof(ProgressData, awPaper), 136u);
    EXPECT_EQ(offsetof(ProgressData, szPaperSource), 142u);
    EXPECT_EQ(offsetof(ProgressData, dwJobStatus), 528u);
    EXPECT_EQ(sizeof(JobHostInfo), 40u);
}

// A name taken from settings passes only when it is non-null and non-empty and has no backslash,
// slash, colon or "..". The test expects drive-relative, UNC and parent-directory forms to be
// refused.
TEST(ProgressNameTest, SettingsWithSeparatorsAreRefused) {
    struct CCase {
        const wchar_t* pszName;
        bool fPlain;
    };
    const CCase cases[] = {{L"nvipgi10.dll", true},  {L"NORVA_PM_RPCV2_01", true}, {L"..\\evil.dll", false},
                           {L"sub/evil.dll", false}, {L"C:evil.dll", false},       {L"\\\\srv\\x.dll", false},
                           {L"..", false},           {L"", false},                 {nullptr, false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainProgressName(c.pszName), c.fPlain) << (c.pszName ? c.pszName : L"(null)");
}

// Each facts variant changes one thing from the baseline: RAW data type, despooling set to 0, not
// NT, or no despooling value but major version 5. Rows with no server part, an empty server or an
// unusable variant expect no RPC. A remote server expects a named pipe with the default endpoint,
// or with the given service name when that name is plain. "." or this computer's name in either
// case expects local RPC with no server or endpoint.
TEST(ProgressTransportTest, ChoiceTable) {
    CProgressTransportFacts emf;
    emf.sJobDataType = L"NT EMF 1.008";
    emf.fHasEmfDespooling = true;
    emf.dwEmfDespooling = 1;
    CProgressTransportFacts old = emf;
    old.fHasEmfDespooling = false;
    old.dwMajorVersion = 5;
    CProgressTransportFacts raw = emf;
    raw.sJobDataType = L"RAW";
    CProgressTransportFacts off = emf;
    off.dwEmfDespooling = 0;
    CProgressTransportFacts win9x = emf;
    win9x.fNT = false;
    struct CCase {
        const wchar_t* pszPrinter;
        const wchar_t* pszService;
        const CProgressTransportFacts* pFacts;
        bool fRpc;
        const wchar_t *pszProtocol, *pszServer, *pszEndpoint, *pszOnServer;
    };
    const CCase cases[] = {
        {L"Lumen", nullptr, &emf, false, L"", L"", L"", L""},
        {L"\\\\srv\\Lumen", nullptr, &raw, false, L"", L"", L"", L""},
        {L"\\\\srv\\Lumen", nullptr, &off, false, L"", L"", L"", L""},
        {L"\\\\srv\\Lumen", nullptr, &win9x, false, L"", L"", L"", L""},
        {L"\\\\srv", nullptr, &emf, false, L"", L"", L"", L""},
        {L"\\\\\\Lumen", nullptr, &emf, false, L"", L"", L"", L""},
        {L"\\\\srv\\Lumen", nullptr, &emf, true, L"ncacn_np", L"srv", L"\\pipe\\NORVA_PM_RPCV2_01", L"Lumen"},
        {L"\\\\srv\\Lumen", L"MYSVC", &old, true, L"ncacn_np", L"srv", L"\\pipe\\MYSVC", L"Lumen"},
        {L"\\\\srv\\Lumen", L"..\\x", &emf, true, L"ncacn_np", L"srv", L"\\pipe\\NORVA_PM_RPCV2_01", L"Lumen"},
        {L"\\\\.\\Lumen", nullptr, &emf, true, L"ncalrpc", L"", L"", L"Lumen"},
        {L"\\\\THISPC\\Lumen", nullptr, &emf, true, L"ncalrpc", L"", L"", L"Lumen"},
        {L"\\\\thispc\\Lumen", nullptr, &emf, true, L"ncalrpc", L"", L"", L"Lumen"},
    };
    for (const auto& c : cases) {
        // "THISPC" is passed as this computer's name; the lower-case row shows that the match
        // ignores case.
        const CProgressBinding b = ChooseProgressTransport(c.pszPrinter, c.pszService, *c.pFacts, L"THISPC");
        EXPECT_EQ(b.fRpc, c.fRpc) << c.pszPrinter;
        EXPECT_EQ(b.sProtocol, c.pszProtocol) << c.pszPrinter;
        EXPECT_EQ(b.sServer, c.pszServer) << c.pszPrinter;
        EXPECT_EQ(b.sEndpoint, c.pszEndpoint) << c.pszPrinter;
        // The printer name on the server is only checked for the RPC rows.
        if (c.fRpc) {
            EXPECT_EQ(b.sPrinterOnServer, c.pszOnServer) << c.pszPrinter;
        }
    }
}

// Both a raised code and an access violation are expected to end the call with that code as the
// result; a call that runs through answers 0 and has done its work (n becomes 7).
TEST(ProgressRpcGuardTest, RaisedCodeIsTheResult) {
    EXPECT_EQ(ProgressRpcGuarded([](void*) { RaiseException(1722, 0, 0, nullptr); }, nullptr), 1722u);
    EXPECT_EQ(ProgressRpcGuarded([](void*) { RaiseException(0xC0000005, 0, 0, nullptr); }, nullptr), 0xC0000005u);
    int n = 0;
    EXPECT_EQ(ProgressRpcGuarded([](void* p) { *static_cast<int*>(p) = 7; }, &n), 0u);
    EXPECT_EQ(n, 7);
}

// The hook makes the facts look like EMF despooling, so the load takes the service road to a pipe
// that no process serves. The test expects the load to answer 0 with a nonzero last error while
// the test process keeps running. The hook is removed at the end because no fixture TearDown does
// it here.
TEST(ProgressRpcGuardTest, ServiceThatDoesNotListenAnswersZero) {
    CProgressSandbox sandbox(true);
    ASSERT_TRUE(sandbox.IsOk());
    ProgressSetTransportFactsForTest([](LPCWSTR, DWORD, CProgressTransportFacts& facts) {
        facts.sJobDataType = L"NT EMF 1.008";
        facts.fHasEmfDespooling = true;
        facts.dwEmfDespooling = 1;
    });
    CProgressIF progressIF;
    // The named pipe of a service nobody started: the call fails, the process lives on.
    const std::wstring sPrinter = L"\\\\localhost\\" + ProgressTestName(L"nosvc");
    EXPECT_EQ(progressIF.NVMA_Load(L"nvipgi10.dll", sPrinter.c_str(), 1, ProgressTestName(L"NOSVC").c_str()), 0);
    EXPECT_NE(GetLastError(), 0u);
    ProgressSetTransportFactsForTest(nullptr);
}

}  // namespace
