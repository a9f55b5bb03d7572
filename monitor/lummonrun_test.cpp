// Monitoring runs against the simulated printer, for a printer installed
// through the spooler with its driver package: the bytes and states written
// to the printer's key, the substitute statuses, the poll period, the model
// check, the library's lifetime and the store's printer information.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drvaux.h"
#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "monitor/globalinfo.h"
#include "monitor/lumexports.h"
#include "monitor/monfixture.h"
#include "monitor/monrun.h"
#include "monitor/regsetup.h"
#include "monitor/statusinfo.h"
#include "monitor/vuzidbase.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"

namespace {

std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class LumMonEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 Monitor Run";
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new LumMonEnvironment);

struct CPoll {
    int nResult = -99;
    int nPopup = -1, nSound = -1, nPrinting = -1, nReal = -1, nSimple = -1;
};

CPoll Poll(int iEnableErr) {
    CPoll p;
    p.nResult = PrGetStatus(iEnableErr, &p.nPopup, &p.nSound, &p.nPrinting, &p.nReal, &p.nSimple);
    return p;
}

// The simple status number and notify code the decoder gives a status number.
int SimpleOf(int nStatusNo, DWORD dwChannel) {
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> p(decoder.CreateStatusObject(dwChannel, nullptr, 0, nStatusNo, FALSE, 0));
    return p ? p->GetSimpleStatusNo() : -12345;
}

// The out-of-paper reply of the simulated printer, and the name of its
// notify code's value under "Notify", as the decoder gives it.
std::vector<uint8_t> NoPaperReply() {
    CSimPrinter sim;
    sim.eScenario = ESimScenario::NoPaper;
    sim.strModel = "LUMTEST";
    return SimStatusReply(sim, VUZID_CHANNEL_LOCAL);
}
std::wstring NoPaperNotifyValue() {
    const std::vector<uint8_t> reply = NoPaperReply();
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> pStatus(
        decoder.CreateStatusObject(VUZID_CHANNEL_LOCAL, reply.data(), DWORD(reply.size()), 0, FALSE, 0));
    if (!pStatus) return L"";
    wchar_t szCode[8];
    _snwprintf(szCode, 8, L"%03d", pStatus->GetNotifyCode());
    szCode[7] = L'\0';
    return szCode;
}

class MonitorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsOk());
        LumMonSetPrinterOffline(Printer(), false);
        ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"ready", L"local", L"LUMTEST", nullptr}));
    }
    void TearDown() override {
        PrMonitoringEnd();
        LumMonSetPrinterOffline(Printer(), false);
        EndDrvAuxRegistry();
    }
    static const wchar_t* Printer() { return g_pPrinter->Printer().c_str(); }
    int Start() {
        return PrMonitoringStart(nullptr, Printer(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                                 g_pPrinter->Model(), nullptr, nullptr, nullptr);
    }
    CRefString TargetKey() const {
        wchar_t sz[kTargetPathUnits] = {};
        GetTargetPrnKey(Printer(), FALSE, sz, kTargetPathUnits);
        return CRefString(sz);
    }
    void SetUserValue(LPCWSTR pszSub, LPCWSTR pszName, DWORD dw) {
        CRegistryKey key(HKEY_CURRENT_USER, pszSub ? TargetKey() + pszSub : TargetKey(), TRUE);
        key.SetDWORD(pszName, dw);
    }

    CKeysSandbox m_sandbox;
};

TEST_F(MonitorRunTest, StartFillsThePrinterInformation) {
    ASSERT_EQ(Start(), 0);
    const CBaseInfo& info = BaseInfo();
    EXPECT_EQ(info.IsEnablePrnInfo(), 1);
    EXPECT_EQ(info.ProfileName.CompareNoCase(g_pPrinter->Profile().c_str()), 0);
    EXPECT_EQ(info.ResourceName.CompareNoCase(g_pPrinter->ResourceLibrary().c_str()), 0);
    EXPECT_FALSE(info.CurrentUserKey.IsEmpty());
    EXPECT_EQ(info.CurrentUserKey.CompareNoCase(TargetKey()), 0);
    EXPECT_EQ(info.LumDriverKey, CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + g_pPrinter->Driver().c_str());
    EXPECT_EQ(info.UtilityDllName, CRefString(info.InstallPath) + L"lumutil.dll") << "no doubled separator";
    ASSERT_NE(LumMonitorBuffer(), nullptr);
    EXPECT_EQ(LumMonitorBuffer()->m_hChannel, 0);
}

TEST_F(MonitorRunTest, ArgumentsReplaceTheLookups) {
    CBaseInfo info;
    int fCreated = -1;
    EXPECT_EQ(info.SetPrinterInformation(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST",
                                         L"C:\\given.prf", L"C:\\given.dll", &fCreated),
              1);
    EXPECT_EQ(info.ProfileName, CRefString(L"C:\\given.prf"));
    EXPECT_EQ(info.ResourceName, CRefString(L"C:\\given.dll"));
    EXPECT_EQ(fCreated, 1) << "the sandbox had no target yet";
    EXPECT_EQ(info.SetPrinterInformation(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST", nullptr,
                                         nullptr, &fCreated),
              1);
    EXPECT_EQ(fCreated, 0);
}

struct CPartWayCase {
    const wchar_t* pszDriver;
    const wchar_t* pszModel;
    int nResult;
    const char* pszWhy;
};

TEST_F(MonitorRunTest, StopPartWayLeavesNothingOfThePreviousPrinter) {
    const CPartWayCase kCases[] = {
        {nullptr, L"NOMODEL", 0, "no profile for the model"},
        {L"No Such Driver", L"LUMTEST", -1, "no auxiliary library for the driver"},
    };
    for (const CPartWayCase& c : kCases) {
        CBaseInfo info;
        ASSERT_EQ(info.SetPrinterInformation(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST", nullptr,
                                             nullptr, nullptr),
                  1);
        ASSERT_FALSE(info.CurrentUserKey.IsEmpty());
        EndDrvAuxRegistry();
        const wchar_t* pszDriver = c.pszDriver ? c.pszDriver : g_pPrinter->Driver().c_str();
        EXPECT_EQ(info.SetPrinterInformation(L"Another Printer", pszDriver, L"LPT7:", c.pszModel, nullptr, nullptr,
                                             nullptr),
                  c.nResult)
            << c.pszWhy;
        EXPECT_EQ(info.PrinterName, CRefString(L"Another Printer")) << c.pszWhy;
        for (const CRefString* p : {&info.ProfileName, &info.ResourceName, &info.BmpResName, &info.CurrentUserKey,
                                    &info.InstallPath, &info.LumDriverKey, &info.UtilityDllName})
            EXPECT_TRUE(p->IsEmpty()) << c.pszWhy << ": " << static_cast<LPCWSTR>(*p);
        EndDrvAuxRegistry();
    }
}

TEST_F(MonitorRunTest, PollWritesTheRepliesBytes) {
    ASSERT_EQ(Start(), 0);
    DWORD dwChannel = 0;
    ASSERT_EQ(PrGetChannel(&dwChannel), 0);
    EXPECT_EQ(dwChannel, VUZID_CHANNEL_LOCAL);
    EXPECT_GT(LumMonitorBuffer()->m_hChannel, 0);

    struct {
        const wchar_t* pszScenario;
        ESimScenario eScenario;
        int nReal;
        int nPrinting;
    } kCases[] = {{L"ready", ESimScenario::Ready, 1, 1},
                  {L"printing", ESimScenario::Printing, 11, 2},
                  {L"inklow", ESimScenario::InkLow, 20, 1},
                  {L"nopaper", ESimScenario::NoPaper, 5, 1},
                  {L"jam", ESimScenario::Jam, 6, 1}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(LumSimSetString(Printer(), L"Scenario", c.pszScenario));
        const CPoll p = Poll(1);
        EXPECT_EQ(p.nResult, 1) << c.nReal;
        EXPECT_EQ(p.nReal, c.nReal);
        EXPECT_EQ(p.nPrinting, c.nPrinting);
        CSimPrinter sim;
        sim.eScenario = c.eScenario;
        sim.strModel = "LUMTEST";
        const std::vector<uint8_t> expected = SimStatusReply(sim, VUZID_CHANNEL_LOCAL);
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        DWORD cb = 0;
        const auto pb = key.ReadStatus(&cb);
        ASSERT_TRUE(pb);
        ASSERT_EQ(cb, expected.size());
        EXPECT_EQ(std::memcmp(pb.get(), expected.data(), cb), 0);
        EXPECT_EQ(key.QueryDWORD(L"Channel", 0), VUZID_CHANNEL_LOCAL);
        EXPECT_EQ(key.QueryDWORD(L"ComStatus", 0), 1u);
        EXPECT_EQ(GlobalInfo().m_nLastRealStatus, c.nReal);
    }
}

TEST_F(MonitorRunTest, PopupAndSoundFollowTheUsersSettings) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    ASSERT_TRUE(LumSimSetString(Printer(), L"Scenario", L"nopaper"));
    const std::wstring sCode = NoPaperNotifyValue();
    ASSERT_FALSE(sCode.empty());
    const LPCWSTR szCode = sCode.c_str();
    SetUserValue(L"\\Notify", szCode, 1);
    CPoll p = Poll(1);
    ASSERT_EQ(p.nResult, 1);
    EXPECT_EQ(p.nPopup, 1);
    EXPECT_EQ(p.nSound, 1);
    SetUserValue(L"\\Notify", szCode, 0);
    p = Poll(1);
    EXPECT_EQ(p.nPopup, 0);
    EXPECT_EQ(p.nSound, 0);
}

// Between two polls of an unchanged printer, whatever another program did to
// the printer's key is seen by the next poll: the poll's own values are put
// back, and the user's settings are read as they are now.
TEST_F(MonitorRunTest, NextPollSeesWhatChangedInTheKeyMeanwhile) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    ASSERT_TRUE(LumSimSetString(Printer(), L"Scenario", L"nopaper"));
    const std::vector<uint8_t> reply = NoPaperReply();
    const std::wstring sCode = NoPaperNotifyValue();
    ASSERT_FALSE(sCode.empty());
    const LPCWSTR szCode = sCode.c_str();
    SetUserValue(L"\\Notify", szCode, 1);
    SetUserValue(nullptr, L"SoundNotifyEnable", 1);
    ASSERT_EQ(Poll(1).nResult, 1);
    ASSERT_EQ(Poll(1).nPopup, 1) << "a second poll of the same status";

    const BYTE garbage[3] = {1, 2, 3};
    struct {
        const char* pszWhat;
        void (*pfnChange)(HKEY hKey, const BYTE* pbGarbage);
    } kChanges[] = {
        {"status bytes replaced",
         [](HKEY h, const BYTE* pb) { RegSetValueExW(h, L"Status", 0, REG_BINARY, pb, 3); }},
        {"status deleted", [](HKEY h, const BYTE*) { RegDeleteValueW(h, L"Status"); }},
        {"channel changed",
         [](HKEY h, const BYTE*) {
             const DWORD dw = 7;
             RegSetValueExW(h, L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
         }},
        {"communication state set to failed",
         [](HKEY h, const BYTE*) {
             const DWORD dw = 0;
             RegSetValueExW(h, L"ComStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
         }},
    };
    for (const auto& c : kChanges) {
        {
            CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_ALL_ACCESS);
            c.pfnChange(key.GetHandle(), garbage);
        }
        ASSERT_EQ(Poll(1).nResult, 1) << c.pszWhat;
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        DWORD cb = 0;
        const auto pb = key.ReadStatus(&cb);
        ASSERT_TRUE(pb) << c.pszWhat;
        ASSERT_EQ(cb, reply.size()) << c.pszWhat;
        EXPECT_EQ(std::memcmp(pb.get(), reply.data(), cb), 0) << c.pszWhat;
        EXPECT_EQ(key.QueryDWORD(L"Channel", 0), VUZID_CHANNEL_LOCAL) << c.pszWhat;
        EXPECT_EQ(key.QueryDWORD(L"ComStatus", 0), 1u) << c.pszWhat;
    }

    SetUserValue(nullptr, L"SoundNotifyEnable", 0);
    CPoll p = Poll(1);
    EXPECT_EQ(p.nPopup, 1);
    EXPECT_EQ(p.nSound, 0) << "sound switched off meanwhile";
    SetUserValue(L"\\Notify", szCode, 0);
    EXPECT_EQ(Poll(1).nPopup, 0) << "popup switched off meanwhile";
}

// The printer's key removed and made again between polls (a purge, then the
// defaults): the next poll writes into the new key.
TEST_F(MonitorRunTest, NextPollWritesIntoATargetMadeAgain) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    ASSERT_EQ(Poll(1).nResult, 1);
    ASSERT_EQ(Poll(1).nResult, 1);
    const CRefString strOld = TargetKey();
    ASSERT_FALSE(strOld.IsEmpty());
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, strOld), ERROR_SUCCESS);
    ASSERT_EQ(CreateDefaultRegistry(Printer(), g_pPrinter->Driver().c_str(), L"LUMTEST", L"FILE:"), 1);
    ASSERT_FALSE(TargetKey().IsEmpty());
    {
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        DWORD cb = 0;
        ASSERT_FALSE(key.ReadStatus(&cb)) << "a new key holds no status yet";
    }
    ASSERT_EQ(Poll(1).nResult, 1);
    CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
    DWORD cb = 0;
    EXPECT_TRUE(key.ReadStatus(&cb));
    EXPECT_GT(cb, 0u);
    EXPECT_EQ(key.QueryDWORD(L"ComStatus", 0), 1u);
}

struct CFirstCallCase {
    int nFirst;
    int nResult;
    const char* pszWhy;
};

TEST_F(MonitorRunTest, ScriptedFirstCallResults) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    const CFirstCallCase kCases[] = {{0, 0, "no status yet"}, {-17, -1, "failure reported apart"}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(LumSimSetNumber(Printer(), L"StatusResult", c.nFirst));
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TargetKey(), L"Status");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TargetKey(), L"ComStatus");
        const CPoll p = Poll(1);
        EXPECT_EQ(p.nResult, c.nResult) << c.pszWhy;
        EXPECT_EQ(p.nPopup, 0) << c.pszWhy;
        EXPECT_EQ(p.nReal, 0) << c.pszWhy;
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        EXPECT_EQ(key.GetStatusSize(), 0u) << c.pszWhy << ": nothing written";
        EXPECT_EQ(key.QueryDWORD(L"ComStatus", 77), 77u) << c.pszWhy;
    }
    LumSimDeleteValue(Printer(), L"StatusResult");
}

struct CSubstituteCase {
    bool fChannel;     // PrGetChannel called
    bool fOffline;     // spooler shows the printer offline
    int nComStatusIn;  // stored before the poll; -1 none
    int iEnableErr;
    int nStatusNo;     // substitute status
    int nComStatusOut; // -1: not written (stays as before)
    const char* pszWhy;
};

const CSubstituteCase kSubstituteCases[] = {
    {true, false, -1, 0, 21, 0, "library error, errors not reported"},
    {true, false, -1, 1, 22, 4, "library error, errors reported"},
    {true, true, -1, 1, 59, 5, "offline printer"},
    {false, false, -1, 0, 21, -1, "no handle, errors not reported"},
    {false, false, -1, 1, 22, -1, "no handle, errors reported"},
    {false, true, -1, 1, 59, 5, "no handle, offline printer"},
    {false, true, 3, 1, 16, 3, "no handle, ComStatus 3"},
};

class SubstituteStatusTest : public MonitorRunTest, public ::testing::WithParamInterface<CSubstituteCase> {};

TEST_P(SubstituteStatusTest, GivesTheStatusOfTheCase) {
    const auto& c = GetParam();
    ASSERT_EQ(Start(), 0);
    if (c.fChannel) {
        ASSERT_EQ(PrGetChannel(nullptr), 0);
    }
    ASSERT_TRUE(LumSimSetString(Printer(), L"Scenario", L"liberror"));
    if (c.fOffline) {
        ASSERT_TRUE(LumMonSetPrinterOffline(Printer(), true));
    }
    if (c.nComStatusIn >= 0) SetUserValue(nullptr, L"ComStatus", DWORD(c.nComStatusIn));
    const int nLastReal = GlobalInfo().m_nLastRealStatus;
    const CPoll p = Poll(c.iEnableErr);
    EXPECT_EQ(p.nResult, 1) << c.pszWhy;
    EXPECT_EQ(p.nReal, 0) << c.pszWhy;
    EXPECT_EQ(p.nSimple, SimpleOf(c.nStatusNo, c.fChannel ? VUZID_CHANNEL_LOCAL : 0)) << c.pszWhy;
    EXPECT_EQ(GlobalInfo().m_nLastRealStatus, nLastReal) << c.pszWhy;
    CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
    EXPECT_EQ(int(key.QueryDWORD(L"ComStatus", DWORD(-1))), c.nComStatusOut) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Cases, SubstituteStatusTest, ::testing::ValuesIn(kSubstituteCases));

TEST_F(MonitorRunTest, EndReleasesTheLibrary) {
    CLumSimCounters counters;
    ASSERT_TRUE(counters.IsValid());
    const LONG nReleases = counters.Calls(VUZID_NBRelease);
    const LONG nDetach = counters.Detach();
    // A repeated start keeps one run and one extra reference.
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    EXPECT_TRUE(LumRunHoldsLibrary());
    EXPECT_TRUE(CVuZidBase::Instance().IsLoaded()) << "kept loaded between the calls";
    EXPECT_EQ(CVuZidBase::Instance().GetUserCount(), 1);
    EXPECT_EQ(counters.OpenHandles(), 1);
    EXPECT_EQ(PrMonitoringEnd(), 0);
    EXPECT_EQ(LumMonitorBuffer(), nullptr);
    EXPECT_FALSE(LumRunHoldsLibrary());
    EXPECT_FALSE(CVuZidBase::Instance().IsLoaded());
    EXPECT_EQ(CVuZidBase::Instance().GetUserCount(), 0);
    EXPECT_EQ(counters.Calls(VUZID_NBRelease), nReleases + 1);
    EXPECT_EQ(counters.Detach(), nDetach + 1);
    EXPECT_EQ(counters.OpenHandles(), 0);
}

CRefString LiarLibrary() {
    return CRefString(CPrinterFixture::ProgramDir().c_str()) + L"\\VUZIDLIAR.DLL";
}

TEST_F(MonitorRunTest, SecondChannelRequestClosesTheFirst) {
    CLumSimCounters counters;
    ASSERT_TRUE(counters.IsValid());
    const LONG nOpens = counters.Calls(VUZID_NBOpenChannel);
    const LONG nCloses = counters.Calls(VUZID_NBCloseChannel);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    const int hFirst = LumMonitorBuffer()->m_hChannel;
    DWORD dwChannel = 0;
    ASSERT_EQ(PrGetChannel(&dwChannel), 0);
    EXPECT_EQ(dwChannel, LumMonitorBuffer()->m_dwStatusChannel);
    EXPECT_GT(LumMonitorBuffer()->m_hChannel, 0);
    EXPECT_EQ(counters.OpenHandles(), 1) << "the first channel (" << hFirst << ") was closed";
    EXPECT_EQ(counters.Calls(VUZID_NBOpenChannel) - nOpens, 2);
    EXPECT_EQ(counters.Calls(VUZID_NBCloseChannel) - nCloses, 1);
    const CPoll p = Poll(1);
    EXPECT_EQ(p.nResult, 1);
    EXPECT_EQ(p.nReal, 1) << "the run reads the ready printer through the new channel";
    EXPECT_EQ(PrMonitoringEnd(), 0);
    EXPECT_EQ(counters.OpenHandles(), 0);
    EXPECT_EQ(counters.Calls(VUZID_NBOpenChannel) - nOpens, counters.Calls(VUZID_NBCloseChannel) - nCloses)
        << "opens and closes balance";
}

TEST_F(MonitorRunTest, ReplyIsCappedAtTheRoomGiven) {
    // The library asks room for the ready reply, then claims 4096 bytes.
    VuZidSetFileLookup(LiarLibrary);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(PrGetChannel(nullptr), 0);
    const CPoll p = Poll(1);
    PrMonitoringEnd();
    VuZidSetFileLookup(nullptr);
    EXPECT_EQ(p.nResult, 1);
    EXPECT_EQ(p.nReal, 1);
    CSimPrinter sim;
    sim.strModel = "LUMTEST";
    const std::vector<uint8_t> expected = SimStatusReply(sim, VUZID_CHANNEL_LOCAL);
    CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
    DWORD cb = 0;
    const auto pb = key.ReadStatus(&cb);
    ASSERT_TRUE(pb);
    ASSERT_EQ(cb, expected.size());
    EXPECT_EQ(std::memcmp(pb.get(), expected.data(), cb), 0);
}

TEST_F(MonitorRunTest, FailedStartKeepsNoReference) {
    // The library is usable but the printer information is not: no run, and
    // nothing keeps the library loaded afterwards.
    EXPECT_EQ(PrMonitoringStart(nullptr, Printer(), L"No Such Driver", L"FILE:", L"LUMTEST", nullptr, nullptr,
                                nullptr),
              1);
    EXPECT_EQ(LumMonitorBuffer(), nullptr);
    EXPECT_FALSE(LumRunHoldsLibrary());
    EXPECT_FALSE(CVuZidBase::Instance().IsLoaded());
    EXPECT_EQ(PrGetChannel(nullptr), 1);
}

TEST_F(MonitorRunTest, ModelOfThePrinter) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(PrCheckModelID(), 1) << "device identifier names LUMTEST";
}

struct CTimerRunCase {
    const wchar_t* pszKind;
    bool fChannelFirst;   // PrGetChannel before the timer
    DWORD dwChannelArg;
    int nPeriod;
    int nNetwork;
    const char* pszWhy;
};

const CTimerRunCase kTimerRunCases[] = {
    {L"local", true, VUZID_CHANNEL_LOCAL, 5, 0, "local: the resource library's period"},
    {L"local", false, 0, 5, 0, "no channel asked"},
    {L"network", false, VUZID_CHANNEL_NETWORK, 15, 1, "network channel selected here: three times slower"},
    {L"network", true, VUZID_CHANNEL_NETWORK, 5, 1, "network mode from the run: not multiplied"},
    {L"network", false, VUZID_CHANNEL_LOCAL, -1, 77, "channel the printer does not offer"},
};

class TimerRunTest : public MonitorRunTest, public ::testing::WithParamInterface<CTimerRunCase> {};

TEST_P(TimerRunTest, Period) {
    const auto& c = GetParam();
    ASSERT_TRUE(LumSimSetString(Printer(), L"Kind", c.pszKind));
    ASSERT_EQ(Start(), 0);
    if (c.fChannelFirst) {
        ASSERT_EQ(PrGetChannel(nullptr), 0);
    }
    int nNetwork = 77;
    EXPECT_EQ(PrGetTimerValue(c.dwChannelArg, &nNetwork), c.nPeriod) << c.pszWhy;
    EXPECT_EQ(nNetwork, c.nNetwork) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Cases, TimerRunTest, ::testing::ValuesIn(kTimerRunCases));

// A defaults call reached from the store's own target creation (the model's
// monitor library is this library) must leave the outer call's information.
CRefString g_strNestedModel;
int g_nNestedResult = -99;

int NestedDefaultsCall(LPWSTR pszOut, int, LPCWSTR, LPCWSTR, LPCWSTR pszPrinter) {
    pszOut[0] = L'\0';
    g_nNestedResult = PrSetRegDefaultValue(pszPrinter, g_pPrinter->Driver().c_str(), L"FILE:", g_strNestedModel,
                                           nullptr);
    return 0;   // no library to load: the creation goes on without one
}

TEST_F(MonitorRunTest, NestedDefaultsCallKeepsTheStore) {
    g_strNestedModel = L"OTHERMODEL";
    CTargetKeyHooks hooks;
    hooks.pfnMonitorLibrary = NestedDefaultsCall;
    SetTargetKeyHooks(&hooks);
    CBaseInfo& info = BaseInfo();
    const int n = info.SetPrinterInformation(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST", nullptr,
                                             nullptr, nullptr);
    SetTargetKeyHooks(nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_NE(g_nNestedResult, -99) << "the nested call was made";
    EXPECT_EQ(info.ModelID, CRefString(L"LUMTEST"));
    EXPECT_EQ(info.ProfileName.CompareNoCase(g_pPrinter->Profile().c_str()), 0);
    EXPECT_FALSE(info.CurrentUserKey.IsEmpty());
    EXPECT_EQ(info.IsEnablePrnInfo(), 1);
}

TEST_F(MonitorRunTest, CreateDefaultRegistryPurgesAddsAndWritesTheDefaults) {
    // A target left by a printer that is gone takes the first place.
    wchar_t szStale[kTargetPathUnits] = {};
    ASSERT_EQ(AddTargetPrnKey(L"No Such Printer 4711", FALSE, szStale, kTargetPathUnits), 0);
    EXPECT_EQ(CreateDefaultRegistry(Printer(), g_pPrinter->Driver().c_str(), L"LUMTEST", L"FILE:"), 1);
    const CRefString strKey = TargetKey();
    ASSERT_FALSE(strKey.IsEmpty());
    EXPECT_EQ(strKey.CompareNoCase(szStale), 0) << "the stale target was purged and its place reused";
    CRegistryKey key(HKEY_CURRENT_USER, strKey, FALSE, KEY_READ);
    EXPECT_STREQ(key.QueryString(L"Name", L""), Printer());
    EXPECT_EQ(key.QueryDWORD(L"Setting", 7), 0u);
    EXPECT_EQ(key.QueryDWORD(L"Timer", 7), 10u);
    EXPECT_EQ(key.QueryDWORD(L"SoundNotifyEnable", 7), kLumMonSoundNotify) << "the profile's defaults";

    // Without a profile for the driver the target is made but gets no defaults.
    CKeysSandbox fresh;
    ASSERT_TRUE(fresh.IsOk());
    const wchar_t kUnknown[] = L"No Such Printer 0815";
    EXPECT_EQ(CreateDefaultRegistry(kUnknown, L"No Such Driver", L"LUMTEST", L"FILE:"), 0);
    wchar_t szBare[kTargetPathUnits] = {};
    GetTargetPrnKey(kUnknown, FALSE, szBare, kTargetPathUnits);
    CRegistryKey bare(HKEY_CURRENT_USER, szBare, FALSE, KEY_READ);
    ASSERT_TRUE(bare.IsOpen());
    EXPECT_EQ(bare.QueryDWORD(L"Timer", 7), 10u);
    EXPECT_EQ(bare.QueryDWORD(L"SoundNotifyEnable", 7), 7u);
}

TEST_F(MonitorRunTest, DefaultsFromTheProfile) {
    wchar_t szKey[kTargetPathUnits] = {};
    ASSERT_EQ(AddTargetPrnKey(Printer(), FALSE, szKey, kTargetPathUnits), 0);
    EXPECT_EQ(PrSetRegDefaultValue(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST", nullptr), 0);
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    EXPECT_EQ(key.QueryDWORD(L"SoundNotifyEnable", 7), kLumMonSoundNotify);
    EXPECT_EQ(key.QueryDWORD(L"TrayIconEnable", 7), kLumMonTrayIconEnable);
    EXPECT_EQ(key.QueryDWORD(L"TrayIconSelected", 7), kLumMonTrayIconSelected);
    CRegistryKey notify(HKEY_CURRENT_USER, CRefString(szKey) + L"\\Notify", FALSE, KEY_READ);
    for (const auto& item : kLumMonNotifyDefaults) EXPECT_EQ(notify.QueryDWORD(item.pszName, 7), item.dwValue);
    EXPECT_EQ(PrReleaseRegistry(Printer(), g_pPrinter->Driver().c_str(), L"FILE:", L"LUMTEST"), 0);
}

}  // namespace
