// The one-shot status exports through the built library, against the
// simulated printer: the buffer is the printer's bytes and a zero byte, the
// result codes of each failure, and the channel preference.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "monitor/getprnstatus.h"
#include "monitor/monfixture.h"
#include "monitor/monrun.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"
#include "tests/tracecapture.h"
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

// Null is accepted and writes nothing; a buffer of ours is freed without
// the failure line.
// The release frees the very block a status call handed out: the heap then
// reports the pointer as no block (GlobalSize 0; GlobalFlags tells nothing
// here, it gives 0 for a freed pointer as for a live one). It is looked at at
// once, before anything else could be given the same block.
TEST_F(OneShotStatusTest, ReleaseFreesTheStatusBufferAndTakesNull) {
    CTraceCapture trace;
    PrReleasePrinterStatus(nullptr);
    EXPECT_EQ(trace.Text(), L"");
    for (int nForm = 0; nForm < 2; ++nForm) {
        SCOPED_TRACE(nForm);
        BYTE* p = nullptr;
        const int n = nForm == 0 ? m_pfnA(Narrow(Printer()).c_str(), &p) : m_pfnW(Printer(), &p, nullptr);
        ASSERT_GT(n, 0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(GlobalSize(p), SIZE_T(n) + 1);
        m_pfnRelease(p);
        EXPECT_EQ(GlobalSize(p), SIZE_T(0));
    }
    EXPECT_FALSE(trace.Has(L"Error : Buffer Free"));
}

// When the call that fills the buffer fails, the buffer already handed out
// stays with the caller: the library neither frees it nor leaves it behind,
// and the caller's single free succeeds.
TEST_F(OneShotStatusTest, FailedFillLeavesTheBufferWithTheCaller) {
    // The first answer names no size, so the fill call (one byte) is refused.
    ASSERT_TRUE(LumSimSetNumber(Printer(), L"StatusResult", VUZID_E_SIZE));
    for (int nForm = 0; nForm < 2; ++nForm) {
        SCOPED_TRACE(nForm);
        BYTE* p = nullptr;
        const int n = nForm == 0 ? m_pfnA(Narrow(Printer()).c_str(), &p) : m_pfnW(Printer(), &p, nullptr);
        EXPECT_EQ(n, VUZID_E_SIZE);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(GlobalSize(p), SIZE_T(1));
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(GlobalFree(p), nullptr);
    }
}

// A size answer of 0 is still followed by the call with a buffer (of one
// byte) when choosing the channel and reading the status; only the model
// check takes it as the end.
TEST_F(OneShotStatusTest, SizeAnswerZeroStillAsksWithABuffer) {
    CLumSimCounters counters;
    ASSERT_TRUE(counters.IsValid());
    CGetPrinterStatus status;
    HMODULE hModule = nullptr;
    ASSERT_EQ(status.StartProc(Printer(), hModule), 0);
    ASSERT_TRUE(LumSimSetNumber(Printer(), L"SizeAnswer", 0));
    counters.Reset();
    EXPECT_EQ(status.CheckModelID(Printer()), VUZID_E_SIZE);
    EXPECT_EQ(counters.Calls(VUZID_NBGetDeviceID), 1);
    EXPECT_EQ(status.SelectChannel(Printer()), VUZID_E_SIZE);   // the simulated library wants more than 0 bytes
    EXPECT_EQ(counters.Calls(VUZID_NBGetAvailableChannel), 2);
    // A size beyond any status is still refused before the second call.
    ASSERT_TRUE(LumSimSetNumber(Printer(), L"SizeAnswer", int(LUM_MAX_STATUS_BYTES + 1)));
    counters.Reset();
    EXPECT_EQ(status.SelectChannel(Printer()), PRSTAT_ERR_NOMEMORY);
    EXPECT_EQ(counters.Calls(VUZID_NBGetAvailableChannel), 1);

    ASSERT_TRUE(LumSimDeleteValue(Printer(), L"SizeAnswer"));
    ASSERT_TRUE(LumSimSetNumber(Printer(), L"StatusResult", VUZID_E_SIZE));
    const int hChannel = status.SelectChannel(Printer());
    ASSERT_GT(hChannel, 0);
    counters.Reset();
    BYTE* p = nullptr;
    EXPECT_EQ(status.GetPrnStatus(hChannel, &p), VUZID_E_SIZE);
    EXPECT_EQ(counters.Calls(VUZID_NBGetStatus), 2);
    EXPECT_NE(p, nullptr);
    PrReleasePrinterStatus(p);
    status.EndProc(hModule, hChannel);
}

// Every library call that faults is named in the log and gives -99.
TEST_F(OneShotStatusTest, FaultingCallIsNamedInTheLog) {
    for (const wchar_t* pszCall : {L"NBInitialize", L"NBGetAvailableChannel", L"NBOpenChannel", L"NBGetStatus"}) {
        SCOPED_TRACE(Narrow(pszCall));
        SetPrinter(L"local");
        // NBInitialize names no printer: only the library-wide switch reaches it.
        ASSERT_TRUE(LumSimSetString(wcscmp(pszCall, L"NBInitialize") ? Printer() : nullptr, L"Fault", pszCall));
        std::wstring sLog;
        {
            CTraceCapture trace;
            CGetPrinterStatus status;
            BYTE* p = nullptr;
            EXPECT_EQ(status.ProcMain(Printer(), &p), PRSTAT_ERR_EXCEPTION);
            PrReleasePrinterStatus(p);
            sLog = trace.Text();
        }
        LumSimDeleteValue(nullptr, L"Fault");
        EXPECT_NE(sLog.find(std::wstring(L"Exception : ") + pszCall + L"\n"), std::wstring::npos);
    }
}

// The communication library's version is a number of the install script:
// above 3, or 0 with the name "VUZID4.DLL", the library comes from the
// driver's install folder; otherwise the bare name goes to the system's
// search, which cannot find a library that is only in the driver's folder.
TEST_F(OneShotStatusTest, VersionNumberDecidesTheInstallFolder) {
    CPrinterFixture& fx = g_pPrinter->Fixture();
    const std::wstring sScript = fx.DriverDir() + L"\\lummon.dat";
    std::string original;
    {
        std::ifstream in(std::string(sScript.begin(), sScript.end()), std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_NE(original.find("[Install]"), std::string::npos);
    for (const wchar_t* pszFile : {L"VUZID.DLL", L"VUZID4.DLL"})
        ASSERT_TRUE(fx.WriteInstallFile(CFixtureFile::Copy(pszFile, CPrinterFixture::ProgramDir() + L"\\VUZID.DLL")));
    struct CRestore {
        CPrinterFixture& fx;
        const std::string& original;
        ~CRestore() {
            fx.WriteDriverFile(CFixtureFile{L"lummon.dat", original});
            fx.RemoveInstallFile(L"VUZID.DLL");
            fx.RemoveInstallFile(L"VUZID4.DLL");
        }
    } restore{fx, original};

    const struct {
        int nVersion;
        const char* pszName;
        bool fInstallFolder;
    } cases[] = {
        {0, "VUZID.DLL", false}, {0, "VUZID4.DLL", true}, {3, "VUZID.DLL", false}, {3, "VUZID4.DLL", false},
        {4, "VUZID.DLL", true},  {4, "VUZID4.DLL", true}, {5, "VUZID.DLL", true},  {5, "VUZID4.DLL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nVersion) + " " + c.pszName);
        // Lines of the "Install" section, which the script ends with.
        const std::string sLines = "REGENTER = 1, \"VUZID_VERSION\", " + std::to_string(c.nVersion) +
                                   "\r\nREGENTER = 1, \"VUZID32\", \"" + c.pszName + "\"\r\n";
        ASSERT_TRUE(fx.WriteDriverFile(CFixtureFile{L"lummon.dat", original + sLines}));
        CGetPrinterStatus status;
        const HMODULE h = status.LoadVuzid(Printer());
        wchar_t szPath[MAX_PATH] = {};
        if (h) GetModuleFileNameW(h, szPath, MAX_PATH);
        if (h) FreeLibrary(h);
        const std::wstring sWanted = fx.InstallDir() + L"\\" + std::wstring(c.pszName, c.pszName + strlen(c.pszName));
        EXPECT_EQ(_wcsicmp(szPath, sWanted.c_str()) == 0, c.fInstallFolder) << Narrow(szPath);
        if (c.fInstallFolder) {
            BYTE* p = nullptr;
            EXPECT_GT(status.ProcMain(Printer(), &p), 0);
            PrReleasePrinterStatus(p);
        }
    }

    // A driver without an install folder: the name goes to the safe search
    // (which finds the program folder's library), never to the drive's root.
    std::string sNoInstall = original;
    const size_t nAt = sNoInstall.find("\"InstallPath\"");
    ASSERT_NE(nAt, std::string::npos);
    const size_t nLine = sNoInstall.rfind('\n', nAt) + 1;
    sNoInstall.erase(nLine, sNoInstall.find('\n', nAt) + 1 - nLine);
    ASSERT_TRUE(fx.WriteDriverFile(
        CFixtureFile{L"lummon.dat", sNoInstall + "REGENTER = 1, \"VUZID_VERSION\", 4\r\nREGENTER = 1, \"VUZID32\", \"VUZID.DLL\"\r\n"}));
    CGetPrinterStatus status;
    const HMODULE h = status.LoadVuzid(Printer());
    wchar_t szPath[MAX_PATH] = {};
    if (h) GetModuleFileNameW(h, szPath, MAX_PATH);
    if (h) FreeLibrary(h);
    EXPECT_EQ(_wcsicmp(szPath, (CPrinterFixture::ProgramDir() + L"\\VUZID.DLL").c_str()), 0) << Narrow(szPath);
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
