// The poll period from the install script: a printer whose driver's script
// names "LocalMonitoringTimer" and "NetworkMonitoringTimer". The script's
// values come before the resource library's string and are taken as they are,
// never multiplied for a network channel. (One printer per test program: the
// driver auxiliary route and the model's profile entry are process-wide.)
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/drvaux.h"
#include "foundation/keys_sandbox.h"
#include "monitor/lumexports.h"
#include "monitor/monfixture.h"
#include "monitor/vuzidapi.h"
#include "standins/vuzid/lumsim.h"

namespace {

std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class TimerPrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 Monitor Timers";
        options.sLocalTimer = L"30,10";
        options.sNetworkTimer = L"7";
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new TimerPrinterEnvironment);

struct CScriptTimerCase {
    const wchar_t* pszKind;
    bool fChannelFirst;   // PrGetChannel before the timer
    DWORD dwChannelArg;
    int nPeriod;
    int nNetwork;
    const char* pszWhy;
};

const CScriptTimerCase kCases[] = {
    {L"local", true, VUZID_CHANNEL_LOCAL, 30, 0, "local: the text before the comma"},
    {L"local", false, 0, 30, 0, "no channel asked: local"},
    {L"network", false, VUZID_CHANNEL_NETWORK, 7, 1, "network channel selected here: the value as it is"},
    {L"network", true, VUZID_CHANNEL_NETWORK, 7, 1, "network mode from the run"},
};

class ScriptTimerTest : public ::testing::TestWithParam<CScriptTimerCase> {
protected:
    void TearDown() override {
        PrMonitoringEnd();
        EndDrvAuxRegistry();
    }
    CKeysSandbox m_sandbox;
};

TEST_P(ScriptTimerTest, Period) {
    const auto& c = GetParam();
    ASSERT_TRUE(g_fInstalled);
    ASSERT_TRUE(m_sandbox.IsOk());
    const wchar_t* pszPrinter = g_pPrinter->Printer().c_str();
    ASSERT_TRUE(LumSimSetPrinter(pszPrinter, LumSimPrinter{L"ready", c.pszKind, L"LUMTEST", nullptr}));
    ASSERT_EQ(PrMonitoringStart(nullptr, pszPrinter, g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                                g_pPrinter->Model(), nullptr, nullptr, nullptr),
              0);
    if (c.fChannelFirst) {
        ASSERT_EQ(PrGetChannel(nullptr), 0);
    }
    int nNetwork = 77;
    EXPECT_EQ(PrGetTimerValue(c.dwChannelArg, &nNetwork), c.nPeriod) << c.pszWhy;
    EXPECT_EQ(nNetwork, c.nNetwork) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Cases, ScriptTimerTest, ::testing::ValuesIn(kCases));

}  // namespace
