// The follower against the stand-in progress interface, over the library and
// over the stand-in service: a scripted job from queued to finished, the
// window's commands, two followers, a window that joins the follower, and the
// print-to-file wait of the monitoring run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/globalinfo.h"
#include "monitor/lumexports.h"
#include "monitor/monrun.h"
#include "monitor/progressif.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "tests/waitbudget.h"

namespace {

// Every step of a job waits for the follower's next report: a worker's
// answer (its tick is shortened to 20 ms for these tests), so QuickMs.

// A road to the interface: the library, or the service by local RPC or by
// named pipe (the printer's server part chooses the protocol).
struct CRoad {
    const char* pszName;
    const wchar_t* pszServerPart;   // null: the library road
};

void EmfFacts(LPCWSTR, DWORD, CProgressTransportFacts& facts) {
    facts.sJobDataType = L"NT EMF 1.008";
    facts.fHasEmfDespooling = true;
    facts.dwEmfDespooling = 1;
}

// What one test needs around the follower: the registry sandbox, for the
// service road the transport choice and the running service, and the names.
class CFlowSetup {
public:
    explicit CFlowSetup(const CRoad& road) : m_sandbox(true) {
        m_sSim = ProgressTestName(L"Lumen");
        m_sPrinter = road.pszServerPart ? std::wstring(road.pszServerPart) + m_sSim : m_sSim;
        if (!m_sandbox.IsOk()) return;
        if (!road.pszServerPart) {
            m_fOk = true;
            return;
        }
        ProgressSetTransportFactsForTest(EmfFacts);
        // The follower's default service name: no driver names another.
        m_pService = std::make_unique<CProgressService>(L"NORVA_PM_RPCV2_01", m_sandbox.UserKeyPath());
        m_fOk = m_pService->IsReady();
    }
    ~CFlowSetup() { ProgressSetTransportFactsForTest(nullptr); }
    bool IsOk() const { return m_fOk; }
    DWORD ServiceExit() const { return m_pService ? m_pService->ExitCode() : 0; }
    LPCWSTR Sim() const { return m_sSim.c_str(); }
    LPCWSTR Printer() const { return m_sPrinter.c_str(); }

private:
    CProgressSandbox m_sandbox;
    std::unique_ptr<CProgressService> m_pService;
    std::wstring m_sSim, m_sPrinter;
    bool m_fOk = false;
};

class ProgressFlowTest : public ::testing::TestWithParam<CRoad> {};

// Pumps the window until a status notice has come and the follower's record
// satisfies the check.
template <class TCheck>
bool Reported(CNoticeWindow& window, CProgressMeter& meter, ProgressData& data, TCheck check) {
    return window.PumpUntil(
        [&] {
            meter.GetJobStatus(&data);
            return window.Count(WM_PROGRESSIF_STATUS) > 0 && check(data);
        },
        lumtest::QuickMs());
}

bool LastNoticeIs(const CNoticeWindow& window, UINT uMsg, LPARAM lParam) {
    for (auto it = window.Notices().rbegin(); it != window.Notices().rend(); ++it)
        if (it->uMsg == uMsg) return it->lParam == lParam;
    return false;
}

TEST_P(ProgressFlowTest, JobFromQueuedToFinished) {
    CFlowSetup setup(GetParam());
    ASSERT_TRUE(setup.IsOk()) << "service exit " << setup.ServiceExit();
    const LPCWSTR sim = setup.Sim();
    ASSERT_TRUE(ProgSimNewJob(sim, 77));
    ProgSimSetText(sim, L"Document", L"Report.pdf");
    ProgSimSetText(sim, L"Media", L"Photo Glossy");
    ProgSimSetText(sim, L"Host", L"WS01");
    ProgSimSetNumber(sim, L"Total", 3);

    CNoticeWindow window;
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(setup.Printer(), L"LPT1:"), 1);
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(window.Handle()));
    ASSERT_TRUE(meter.AddPMJob(77, 1));
    ProgressData data{};

    // queued
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) {
        return d.dwJobId == 77 && (d.dwJobStatus & PROGSIM_QUEUED);
    }));
    EXPECT_EQ(data.dwParam, 1u);
    EXPECT_STREQ(data.szDocument, L"Report.pdf");
    EXPECT_STREQ(data.szMediaType, L"Photo Glossy");
    EXPECT_EQ(data.hostInfo.abHostInfo[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.hostInfo.abHostInfo + 2), 4), "WS01");
    EXPECT_TRUE(LastNoticeIs(window, WM_PROGRESSIF_STATUS, 77));
    EXPECT_EQ(ProgSimGetNumber(sim, L"Opens"), 1u);

    // printing, with progress
    ProgSimSetNumber(sim, L"Done", 1);
    ProgSimSetText(sim, L"State", L"printing");
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) {
        return (d.dwJobStatus & PROGSIM_PRINTING) && d.adwProgress[0] == 1 && d.adwProgress[1] == 3;
    }));
    ProgSimSetNumber(sim, L"Done", 2);
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return d.adwProgress[0] == 2; }));

    // pause and resume reach the interface for this job
    meter.SetJobCommand(77, NVM_COMMAND_PAUSE);
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return (d.dwJobStatus & 0x10) != 0; }));
    EXPECT_EQ(ProgSimGetText(sim, L"Commands"), L"1@77");
    meter.SetJobCommand(77, NVM_COMMAND_RESUME);
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return (d.dwJobStatus & 0x10) == 0; }));
    EXPECT_EQ(ProgSimGetText(sim, L"Commands"), L"1@77,2@77");

    // waiting for the user
    const size_t nWaits = window.Count(WM_PROGRESSIF_WAIT);
    ProgSimSetNumber(sim, L"Wait", 0x4);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(WM_PROGRESSIF_WAIT) > nWaits; }, lumtest::QuickMs()));
    EXPECT_TRUE(LastNoticeIs(window, WM_PROGRESSIF_WAIT, 77));
    DWORD dwReason = 0;
    EXPECT_TRUE(meter.GetWaitReason(&dwReason));
    EXPECT_EQ(dwReason, 0x4u);
    EXPECT_EQ(ProgSimGetNumber(sim, L"Acked"), 0u) << "nothing acknowledged before the user";

    // acknowledged by the window
    const size_t nStatus = window.Count(WM_PROGRESSIF_STATUS);
    meter.ClearWaitReason(0x4);
    ASSERT_TRUE(window.PumpUntil([&] { return ProgSimGetNumber(sim, L"Acked") == 0x4; }, lumtest::QuickMs()));
    EXPECT_EQ(ProgSimGetNumber(sim, L"Wait"), 0u);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) > nStatus; }, lumtest::QuickMs()))
        << "the job is reported again after the wait";
    EXPECT_FALSE(meter.GetWaitReason(&dwReason));

    // finished
    ProgSimSetNumber(sim, L"Done", 3);
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return d.adwProgress[0] == 3; }));
    ProgSimSetText(sim, L"State", L"done");
    ASSERT_TRUE(window.PumpUntil([&] { return meter.GetPMJobCount() == 0; }, lumtest::QuickMs()));
    EXPECT_TRUE(LastNoticeIs(window, WM_PROGRESSIF_STATUS, 77));
    meter.Destroy();
    EXPECT_EQ(meter.GetCurrentJobId(), 0u);
}

TEST_P(ProgressFlowTest, DeleteReachesTheJobItIsMeantFor) {
    CFlowSetup setup(GetParam());
    ASSERT_TRUE(setup.IsOk()) << "service exit " << setup.ServiceExit();
    const LPCWSTR sim = setup.Sim();
    ASSERT_TRUE(ProgSimNewJob(sim, 9));
    ProgSimSetText(sim, L"State", L"printing");
    CNoticeWindow window;
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(setup.Printer(), L"LPT1:"), 1);
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(window.Handle()));
    ASSERT_TRUE(meter.AddPMJob(9, 1));
    ProgressData data{};
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return d.dwJobId == 9; }));

    // A delete for job 7 while job 9 is followed is dropped: two more rounds
    // (each takes the pending command) send nothing.
    meter.CancelJob(7, 0x10000);
    const size_t nStatus = window.Count(WM_PROGRESSIF_STATUS);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= nStatus + 2; }, lumtest::QuickMs()));
    EXPECT_EQ(ProgSimGetText(sim, L"Commands"), L"");

    meter.CancelJob(9, 0x10000);
    ASSERT_TRUE(window.PumpUntil([&] { return meter.GetPMJobCount() == 0; }, lumtest::QuickMs()));
    EXPECT_EQ(ProgSimGetText(sim, L"Commands"), L"3@9");
    EXPECT_EQ(ProgSimGetNumber(sim, L"DelReason"), 0x10000u);
    meter.Destroy();
}

TEST_P(ProgressFlowTest, TextsAreCutToTheirField) {
    CFlowSetup setup(GetParam());
    ASSERT_TRUE(setup.IsOk()) << "service exit " << setup.ServiceExit();
    const LPCWSTR sim = setup.Sim();
    ASSERT_TRUE(ProgSimNewJob(sim, 12));
    // 100 characters: the interface fills its 130-byte field without a terminator.
    const std::wstring sLong(100, L'd');
    ProgSimSetText(sim, L"Document", sLong.c_str());
    ProgSimSetText(sim, L"Source", std::wstring(65, L's').c_str());
    ProgSimSetText(sim, L"Size", L"A4");
    CNoticeWindow window;
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(setup.Printer(), L"LPT1:"), 1);
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(window.Handle()));
    ASSERT_TRUE(meter.AddPMJob(12, 1));
    ProgressData data{};
    ASSERT_TRUE(Reported(window, meter, data, [](const ProgressData& d) { return d.dwJobId == 12; }));
    EXPECT_EQ(std::wstring(data.szDocument), sLong.substr(0, 63));
    EXPECT_EQ(std::wstring(data.szPaperSource), std::wstring(63, L's'));
    EXPECT_STREQ(data.szPaperSize, L"A4");
    meter.Destroy();
}

TEST_P(ProgressFlowTest, TwoFollowersStopIndependently) {
    CFlowSetup setup(GetParam());
    ASSERT_TRUE(setup.IsOk()) << "service exit " << setup.ServiceExit();
    const LPCWSTR sim = setup.Sim();
    ASSERT_TRUE(ProgSimNewJob(sim, 31));
    ProgSimSetText(sim, L"State", L"printing");
    ProgSimSetNumber(sim, L"Total", 10);
    CNoticeWindow windowA, windowB;
    CProgressMeter meterA, meterB;
    for (auto* p : {&meterA, &meterB}) ASSERT_EQ(p->Initialize(setup.Printer(), L"LPT1:"), 1);
    meterA.SetParam(1, reinterpret_cast<LONG_PTR>(windowA.Handle()));
    meterB.SetParam(1, reinterpret_cast<LONG_PTR>(windowB.Handle()));
    ASSERT_TRUE(meterA.AddPMJob(31, 1));
    ASSERT_TRUE(meterB.AddPMJob(31, 1));
    ProgressData data{};
    ASSERT_TRUE(Reported(windowA, meterA, data, [](const ProgressData& d) { return d.dwJobId == 31; }));
    ASSERT_TRUE(Reported(windowB, meterB, data, [](const ProgressData& d) { return d.dwJobId == 31; }));

    meterA.Destroy();
    windowA.PumpPending();   // notices posted before it stopped
    const size_t nStoppedA = windowA.Count(WM_PROGRESSIF_STATUS);
    ProgSimSetNumber(sim, L"Done", 5);
    EXPECT_TRUE(Reported(windowB, meterB, data, [](const ProgressData& d) { return d.adwProgress[0] == 5; }))
        << "the other follower goes on";
    EXPECT_EQ(windowA.Count(WM_PROGRESSIF_STATUS), nStoppedA) << "the stopped one reports nothing more";
    EXPECT_EQ(meterA.GetPMJobCount(), 1) << "its job stays queued";
    meterB.Destroy();
}

// A window thread that joins the follower inside its notice handler: a
// notice sent to it synchronously would never return.
struct CJoiningWindow {
    std::wstring sPrinter;
    std::atomic<bool> fDestroyed{false};
    std::atomic<UINT> uNotice{0};
};

DWORD WINAPI JoiningWindowThread(LPVOID p) {
    auto& s = *static_cast<CJoiningWindow*>(p);
    CNoticeWindow window;
    CProgressMeter meter;
    if (meter.Initialize(s.sPrinter.c_str(), L"LPT1:") != 1) return 1;
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(window.Handle()));
    window.OnNotice = [&](const CNotice& notice) {
        if (s.fDestroyed) return;
        s.uNotice = notice.uMsg;
        meter.Destroy();
        s.fDestroyed = true;
    };
    meter.AddPMJob(55, 1);
    window.PumpUntil([&] { return s.fDestroyed.load(); }, lumtest::QuickMs());
    return 0;
}

TEST_P(ProgressFlowTest, DestroyFromTheWindowThatGetsTheNotice) {
    CFlowSetup setup(GetParam());
    ASSERT_TRUE(setup.IsOk()) << "service exit " << setup.ServiceExit();
    const LPCWSTR sim = setup.Sim();
    ASSERT_TRUE(ProgSimNewJob(sim, 55));
    ProgSimSetText(sim, L"State", L"printing");
    // The printer holds the job and waits for the chip check.
    ProgSimSetNumber(sim, L"Wait", 0x2000 | 0x1);
    CJoiningWindow shared;
    shared.sPrinter = setup.Printer();
    CKernelHandle hThread(CreateThread(nullptr, 0, JoiningWindowThread, &shared, 0, nullptr));
    ASSERT_TRUE(hThread);
    // Longer than the thread's own wait for its notice: a thread that ends by that wait ends first.
    ASSERT_EQ(WaitForSingleObject(hThread.Get(), lumtest::WindowMs()), WAIT_OBJECT_0) << "Destroy did not return";
    EXPECT_TRUE(shared.fDestroyed);
    EXPECT_EQ(shared.uNotice.load(), WM_PROGRESSIF_JOBWAIT) << "the held job is the first notice";
}

INSTANTIATE_TEST_SUITE_P(Roads, ProgressFlowTest,
                         ::testing::Values(CRoad{"Library", nullptr}, CRoad{"LocalRpc", L"\\\\.\\"},
                                           CRoad{"NamedPipe", L"\\\\localhost\\"}),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ------------------------------------------------ print-to-file wait

// A job-information block with item 10 (the job id) and the file flag 7.
std::vector<uint8_t> PrintToFileBlock(const std::wstring& sJobId) {
    std::vector<uint8_t> b;
    auto put32 = [&b](uint32_t x) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(x >> (8 * i)));
    };
    const uint32_t cbData = uint32_t(sJobId.size() * 2), dwDataStart = 24 + 16 + 1;
    put32(dwDataStart + cbData);   // total size
    put32(24);                     // item table offset
    put32(16);                     // item table size
    put32(0);
    put32(1);                      // items
    put32(1);                      // flag area size
    put32(dwDataStart);
    put32(cbData);
    put32(10);
    put32(0);
    b.push_back(7);
    for (wchar_t ch : sJobId) {
        b.push_back(uint8_t(ch));
        b.push_back(uint8_t(ch >> 8));
    }
    return b;
}

// PrMonitoringStart with a print-to-file block for the job, on a thread of
// its own: its result, or -1 when it has not returned within the budget.
struct CPrintToFileRun {
    std::wstring sPrinter;
    std::vector<uint8_t> block;
    std::atomic<int> nResult{-1};
};

DWORD WINAPI PrintToFileThread(LPVOID p) {
    auto& run = *static_cast<CPrintToFileRun*>(p);
    run.nResult = PrMonitoringStart(nullptr, run.sPrinter.c_str(), L"Lumen File Driver", L"FILE:", L"LUMTEST",
                                    L"x.prf", L"x.dll", run.block.data());
    return 0;
}

// Runs the export; when it is still waiting when the budget is spent, the
// job is ended so that it can return, and -1 tells the caller it had waited
// for the job.
int RunPrintToFile(CPrintToFileRun& run, lumtest::Ms nBudgetMs) {
    CKernelHandle hThread(CreateThread(nullptr, 0, PrintToFileThread, &run, 0, nullptr));
    if (!hThread) return -2;
    if (WaitForSingleObject(hThread.Get(), nBudgetMs) == WAIT_OBJECT_0) return run.nResult;
    ProgSimSetText(run.sPrinter.c_str(), L"State", L"done");
    WaitForSingleObject(hThread.Get(), lumtest::QuickMs());
    return -1;
}

TEST(PrintToFileTest, RunStopsTheFollowerInsteadOfWaitingForTheJob) {
    struct CCase {
        DWORD dwJob;
        const wchar_t* pszScript;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {42, L"queued;printing 1/2;wait 0x1;printing 2/2;done", "a job that runs to its end is not followed there"},
        // The job never moves on, as when it is paused or the driver that
        // waits in the call is the one that makes it.
        {45, nullptr, "a job that stays queued does not hold the run"},
    };
    for (const auto& c : cases) {
        CProgressSandbox sandbox(true);
        ASSERT_TRUE(sandbox.IsOk());
        CPrintToFileRun run;
        run.sPrinter = ProgressTestName(L"Lumen File");
        run.block = PrintToFileBlock(std::to_wstring(c.dwJob));
        ASSERT_TRUE(ProgSimNewJob(run.sPrinter.c_str(), c.dwJob, c.pszScript));
        // The follower loads and stops within the budget; a job that stays
        // queued never ends, and one that runs on is seen ending below.
        EXPECT_EQ(RunPrintToFile(run, lumtest::WindowMs()), 1) << c.pszWhy << " (-1: the call waited for the job)";
        EXPECT_EQ(LumMonitorBuffer(), nullptr) << "no monitoring run";
        EXPECT_NE(ProgSimGetText(run.sPrinter.c_str(), L"State"), L"done") << c.pszWhy;
    }
}

// The printer the follower's interface load was asked about.
std::mutex g_loadLock;
std::wstring g_sLoadedFor;
void RecordLoadPrinter(LPCWSTR pszPrinter, DWORD, CProgressTransportFacts&) {
    std::lock_guard<std::mutex> hold(g_loadLock);
    g_sLoadedFor = pszPrinter;
}

TEST(PrintToFileTest, WaitFollowsTheExportsOwnPrinterWhenTheStoreIsStale) {
    CProgressSandbox sandbox(true);
    ASSERT_TRUE(sandbox.IsOk());
    // The store still describes an earlier printer: information that stops
    // before the names are stored must not send the wait there.
    BaseInfo().PrinterName = L"Earlier Printer";
    BaseInfo().PortName = L"LPT9:";
    const std::wstring sPrinter = ProgressTestName(L"Lumen File");
    ASSERT_TRUE(ProgSimNewJob(sPrinter.c_str(), 44, L"queued;printing 1/1;done"));
    const auto block = PrintToFileBlock(L"44");
    g_sLoadedFor.clear();
    ProgressSetTransportFactsForTest(RecordLoadPrinter);
    EXPECT_EQ(PrMonitoringStart(nullptr, sPrinter.c_str(), L"Lumen File Driver", L"FILE:", L"", nullptr, nullptr,
                                block.data()),
              1);
    ProgressSetTransportFactsForTest(nullptr);
    EXPECT_EQ(LumMonitorBuffer(), nullptr);
    std::lock_guard<std::mutex> hold(g_loadLock);
    EXPECT_EQ(g_sLoadedFor, sPrinter) << "the export's own printer was followed";
}

TEST(PrintToFileTest, RunReturnsAtOnceWithoutAFollower) {
    CProgressSandbox sandbox(true);
    ASSERT_TRUE(sandbox.IsOk());
    const std::wstring sPrinter = ProgressTestName(L"Lumen File");
    ASSERT_TRUE(ProgSimNewJob(sPrinter.c_str(), 43));
    const auto block = PrintToFileBlock(L"43");
    {
        CNoProgressLibrary noLibrary;
        ASSERT_TRUE(noLibrary.IsOk());
        EXPECT_EQ(PrMonitoringStart(nullptr, sPrinter.c_str(), L"Lumen File Driver", L"FILE:", L"LUMTEST", L"x.prf",
                                    L"x.dll", block.data()),
                  1);
    }
    EXPECT_EQ(ProgSimGetNumber(sPrinter.c_str(), L"Opens"), 0u) << "no interface to follow the job with";
    EXPECT_EQ(ProgSimGetText(sPrinter.c_str(), L"State"), L"queued");
}

}  // namespace
