// The one-shot status exports through the built library, against the
// simulated printer: the buffer is the printer's bytes and a zero byte, the
// result codes of each failure, and the channel preference.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "monitor/getprnstatus.h"
#include "monitor/monfixture.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"
#include "tests/winharness/endoncrash.h"

namespace {

const bool g_fFilter = winharness::EndProcessOnCrash();

std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 One Shot";
        options.sBitmapLibrary = L"lumres.dll";
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

template <class TFn>
TFn Entry(HMODULE h, const char* pszName) {
    return reinterpret_cast<TFn>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class OneShotStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsValid());
        m_hLib.Reset(LoadLibraryW(g_pPrinter->MonitorLibrary().c_str()));
        ASSERT_TRUE(m_hLib);
        m_pfnA = Entry<PFN_PrGetPrinterStatus>(m_hLib.Get(), "PrGetPrinterStatus");
        m_pfnW = Entry<PFN_PrGetPrinterStatus2>(m_hLib.Get(), "PrGetPrinterStatus2");
        m_pfnRelease = Entry<PFN_PrReleasePrinterStatus>(m_hLib.Get(), "PrReleasePrinterStatus");
        ASSERT_TRUE(m_pfnA && m_pfnW && m_pfnRelease);
        SetPrinter(L"local");
    }
    const wchar_t* Printer() const { return g_pPrinter->Printer().c_str(); }
    void SetPrinter(const wchar_t* pszKind) {
        LumSimClear(Printer());
        LumSimPrinter p;
        p.pszKind = pszKind;
        p.pszModel = kLumMonModel;
        ASSERT_TRUE(LumSimSetPrinter(Printer(), p));
    }
    // The status reply the simulated printer gives on the channel.
    std::vector<uint8_t> SimBytes(ESimKind eKind, uint32_t dwChannel) const {
        CSimPrinter sim;
        sim.eKind = eKind;
        sim.strModel = Narrow(kLumMonModel);
        return SimStatusReply(sim, dwChannel);
    }
    int CallW(BYTE* pbyGenuine = nullptr) {
        BYTE* p = nullptr;
        const int n = m_pfnW(Printer(), &p, pbyGenuine);
        m_pfnRelease(p);
        return n;
    }

    CLumSimSandbox m_sandbox;
    CLibrary m_hLib;
    PFN_PrGetPrinterStatus m_pfnA = nullptr;
    PFN_PrGetPrinterStatus2 m_pfnW = nullptr;
    PFN_PrReleasePrinterStatus m_pfnRelease = nullptr;
};

TEST_F(OneShotStatusTest, BufferIsThePrintersBytesAndAZeroByte) {
    for (const auto& [pszKind, eKind, dwChannel] :
         {std::tuple{L"local", ESimKind::Local, VUZID_CHANNEL_LOCAL}, std::tuple{L"network", ESimKind::Network, VUZID_CHANNEL_NETWORK}}) {
        SCOPED_TRACE(Narrow(pszKind));
        SetPrinter(pszKind);
        const std::vector<uint8_t> expected = SimBytes(eKind, dwChannel);
        ASSERT_FALSE(expected.empty());
        for (int nForm = 0; nForm < 2; ++nForm) {
            BYTE* p = nullptr;
            const int n = nForm == 0 ? m_pfnA(Narrow(Printer()).c_str(), &p) : m_pfnW(Printer(), &p, nullptr);
            ASSERT_EQ(n, int(expected.size()));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(p, p + n), expected);
            EXPECT_EQ(p[n], 0);
            EXPECT_EQ(GlobalSize(p), SIZE_T(n) + 1);
            m_pfnRelease(p);
        }
    }
}

TEST_F(OneShotStatusTest, ResultCodes) {
    BYTE* p = nullptr;
    EXPECT_EQ(m_pfnW(nullptr, &p, nullptr), PRSTAT_ERR_NONAME);
    EXPECT_EQ(m_pfnW(L"", &p, nullptr), PRSTAT_ERR_NONAME);
    EXPECT_EQ(m_pfnA(nullptr, &p), PRSTAT_ERR_NONAME);
    EXPECT_EQ(m_pfnA("", &p), PRSTAT_ERR_NONAME);
    EXPECT_EQ(m_pfnW(Printer(), nullptr, nullptr), PRSTAT_ERR_NOPOINTER);
    EXPECT_EQ(p, nullptr);

    struct Case {
        const char* pszWhat;
        const wchar_t* pszValue;
        const wchar_t* pszText;   // or the number
        int nNumber;
        int nResult;
    } cases[] = {
        {"another model", L"DeviceId", L"MFG:NORVA;MDL:LM-999;", 0, PRSTAT_ERR_MODEL},
        {"no \";\" after the model", L"DeviceId", L"MFG:NORVA;MDL:LUMTEST", 0, PRSTAT_ERR_MODEL},
        {"no \"MDL:\" and short", L"DeviceId", L"MF", 0, PRSTAT_ERR_MODEL},
        {"no status channel", L"Channels", L"0x10000005:0x0003", 0, PRSTAT_ERR_NOCHANNEL},
        {"no channel at all", L"Channels", L"0x20000000:0x0001", 0, PRSTAT_ERR_NOCHANNEL},
        {"no status (first call 0)", L"StatusResult", nullptr, 0, 0},
        {"status failure -17", L"StatusResult", nullptr, -17, -17},
        {"size answer 0", L"SizeAnswer", nullptr, 0, VUZID_E_SIZE},
        {"size answer beyond any status", L"SizeAnswer", nullptr, 0x7FFFFFF0, PRSTAT_ERR_NOMEMORY},
        {"library fails every call", L"Scenario", L"liberror", 0, -3},
        {"library faults", L"Scenario", L"fault", 0, PRSTAT_ERR_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(L"local");
        if (c.pszText) {
            ASSERT_TRUE(LumSimSetString(Printer(), c.pszValue, c.pszText));
        } else {
            ASSERT_TRUE(LumSimSetNumber(Printer(), c.pszValue, c.nNumber));
        }
        EXPECT_EQ(CallW(), c.nResult);
        BYTE* pA = nullptr;
        EXPECT_EQ(m_pfnA(Narrow(Printer()).c_str(), &pA), c.nResult);
        m_pfnRelease(pA);
    }
}

TEST_F(OneShotStatusTest, GenuineByteOnlyWhenAskedFor) {
    const struct {
        const char* pszWhat;
        const wchar_t* pszValue;
        const wchar_t* pszText;
        int nNumber;
        BYTE byExpected;
    } cases[] = {
        {"genuine chip", L"ChipState", L"genuine", 0, 2},
        {"non-genuine chip", L"ChipState", L"nongenuine", 0, 1},
        {"status flags the first cartridge", L"LogoWord", nullptr, 1, 1},
        {"status clears it", L"LogoWord", nullptr, 0, 2},
        {"chip reply never comes", L"SendResult", nullptr, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(L"local");
        if (c.pszText) {
            ASSERT_TRUE(LumSimSetString(Printer(), c.pszValue, c.pszText));
        } else {
            ASSERT_TRUE(LumSimSetNumber(Printer(), c.pszValue, c.nNumber));
        }
        BYTE by = 0x55;
        EXPECT_GT(CallW(&by), 0);
        EXPECT_EQ(by, c.byExpected);
    }
    // Without the byte no check runs: the chip is never asked.
    SetPrinter(L"local");
    LumSimDeleteValue(Printer(), L"Received");
    EXPECT_GT(CallW(nullptr), 0);
    EXPECT_TRUE(LumSimReceived(Printer()).empty());
}

TEST_F(OneShotStatusTest, ReleaseTakesNull) {
    m_pfnRelease(nullptr);
    SUCCEED();
}

// In-process: the channel preference decides, not the list's order.
TEST_F(OneShotStatusTest, ChannelPreference) {
    const struct {
        const wchar_t* pszChannels;
        DWORD dwExpected;
    } cases[] = {
        {L"4:0x0003,0x10000003:0x0004", VUZID_CHANNEL_LOCAL_ST},
        {L"0x02000001:0x0004,0x10010003:0x0004", VUZID_CHANNEL_LOCAL_ALT},
        {L"0x10000003:0x0004,0x10000005:0x0007", VUZID_CHANNEL_LOCAL},
    };
    for (const auto& c : cases) {
        SetPrinter(L"local");
        ASSERT_TRUE(LumSimSetString(Printer(), L"Channels", c.pszChannels));
        CGetPrinterStatus status;
        BYTE* p = nullptr;
        const int n = status.ProcMain(Printer(), &p);
        EXPECT_NE(n, PRSTAT_ERR_NOCHANNEL) << Narrow(c.pszChannels);
        EXPECT_EQ(status.GetSelectedChannel(), c.dwExpected) << Narrow(c.pszChannels);
        PrReleasePrinterStatus(p);
    }
}

}  // namespace
