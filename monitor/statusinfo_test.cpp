// The status decoder and the decoded status on Windows: what the user sees for
// each printer situation, the texts and addresses built from the resource
// strings, the troubleshooting choice against the stand-in maintenance
// utilities, and the spooler questions through their seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/prninkinfoex.h"
#include "monitor/statusinfo.h"
#include "monitor/statusplatform.h"
#include "monitor/statusreply.h"
#include "monitor/statustest_replies.h"
#include "tests/winharness/stringmodule.h"

using namespace statustest;

namespace {

// What the fake platform answers; reset by the fixture.
struct CFakePlatform {
    // While false, FakePrinterInfo fails, as if no printer information were available.
    bool bPrinter = true;
    StatusPrinterInfo info;
    // Returned by FakeUsable for every printer and port.
    bool bUsable = false;
    bool bJobs = false;
    // FakeJobType hands back sJobType, but reports success only while this is set.
    bool bJobKnown = false;
    std::wstring sJobType;
    // Country number that FakeNation reports; the ink-status address shows it after country=.
    int nNation = 244;
    // Text that FakeCartridge returns for every printer; several expected status texts contain it.
    std::wstring sCartridge = L"Cartridge: BK-77";
} g_fake;

// Copies the configured printer information, or fails while bPrinter is false.
bool FakePrinterInfo(StatusPrinterInfo& info) noexcept {
    if (!g_fake.bPrinter) return false;
    info = g_fake.info;
    return true;
}
bool FakeUsable(LPCWSTR, LPCWSTR) noexcept { return g_fake.bUsable; }
// Sets the type text even when it then reports failure, so the caller has to check the result.
bool FakeJobType(DWORD, LPCWSTR, LPCWSTR, CRefString& s) noexcept {
    s = g_fake.sJobType.c_str();
    return g_fake.bJobKnown;
}
bool FakeHasJobs(LPCWSTR) noexcept { return g_fake.bJobs; }
int FakeNation() noexcept { return g_fake.nNation; }
bool FakeCartridge(LPCWSTR, HMODULE, CRefString& s) noexcept {
    s = g_fake.sCartridge.c_str();
    return true;
}

// Writes the narrow bytes as they are and replaces any existing file. An ASSERT inside this helper
// returns only from the helper, so the calling test keeps running.
void WriteTextFile(const std::wstring& sPath, const std::string& sText) {
    HANDLE h = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD cb = 0;
    WriteFile(h, sText.data(), DWORD(sText.size()), &cb, nullptr);
    CloseHandle(h);
}

// Directory of the test executable, with its trailing backslash; the utility and resource
// libraries are looked up there.
std::wstring BinDir() {
    WCHAR sz[MAX_PATH];
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s(sz);
    return s.substr(0, s.rfind(L'\\') + 1);
}

class CStatusInfoTest : public ::testing::Test {
protected:
    // Saves the real platform so TearDown can restore it, then routes every spooler question to
    // the fakes.
    void SetUp() override {
        m_saved = StatusPlatform();
        g_fake = CFakePlatform{};
        g_fake.info.strPrinter = L"Lumen Test";
        g_fake.info.strDriver = L"NORVA Lumen Driver";
        g_fake.info.strPort = L"USB001";
        g_fake.info.strModel = L"MODEL1";
        StatusPlatform() = CStatusPlatform{FakePrinterInfo, FakeUsable, FakeJobType, FakeHasJobs, FakeNation,
                                           FakeCartridge};
        // Status strings and guide resources are read from the test executable itself, with the
        // user language forced to English (US).
        SetLumResourceModule(GetModuleHandleW(nullptr));   // the stand-in strings are linked in
        LumSetUserLangOverride(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));

        WCHAR szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        m_sDir = std::wstring(szTemp) + L"lumstatus_test\\";
        CreateDirectoryW(m_sDir.c_str(), nullptr);
        m_sProfile = m_sDir + L"profile.ini";
        WriteTextFile(m_sDir + L"res.dll", "x");
        // The profile maps the language to section ENU, which names a resource library. It gives
        // MODEL1 an ink-status model string containing a literal %d, plus ShutOffDefON=1, so the
        // fixture decoder has shut-off on.
        WriteTextFile(m_sProfile, "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=res.dll\r\n"
                                  "[MODEL1]\r\nIOURLMDL=AB%dX\r\nShutOffDefON=1\r\n");
        g_fake.info.strProfile = m_sProfile.c_str();
        // Initialize must run after the file exists, because it reads ShutOffDefON at once.
        m_decoder.Initialize(m_sProfile.c_str(), L"MODEL1");
    }
    // Restores the saved platform and resource settings so later tests see the real spooler. The
    // directory is removed only if it is empty by then.
    void TearDown() override {
        StatusPlatform() = m_saved;
        SetLumResourceModule(nullptr);
        LumSetUserLangOverride(0);
        DeleteFileW(m_sProfile.c_str());
        DeleteFileW((m_sDir + L"res.dll").c_str());
        RemoveDirectoryW(m_sDir.c_str());
    }
    // An empty reply is passed as a null pointer with length 0. The unique_ptr takes ownership of
    // the returned status.
    std::unique_ptr<CPrinterStatus> Create(DWORD dwChannel, const Bytes& reply, int nForced = 0,
                                           BOOL bButtonFlag = FALSE, int nButtonValue = 0) {
        return std::unique_ptr<CPrinterStatus>(m_decoder.CreateStatusObject(
            dwChannel, reply.empty() ? nullptr : reply.data(), DWORD(reply.size()), nForced, bButtonFlag,
            nButtonValue));
    }
    // Points the fake printer information at a library next to the test executable.
    void UseUtility(const wchar_t* pszDll) { g_fake.info.strUtilityDll = (BinDir() + pszDll).c_str(); }

    CStatusPlatform m_saved{};
    CStatusInfo m_decoder;
    std::wstring m_sDir;
    std::wstring m_sProfile;
};

// --- what the user sees -----------------------------------------------------

struct CScenario {
    const char* pszWhy;
    uint32_t dwChannel;
    Bytes reply;
    int nForced;
    int nRealStatusNo;
    // String id of the status text in the row of the status table.
    int nStatusStrId;
    int nState;                   // GetStatusState
    const wchar_t* pszTextPart;   // in the status text
};
class CScenarioTest : public CStatusInfoTest, public ::testing::WithParamInterface<CScenario> {};

// Checks each scenario end to end: the status number, string id and state; that both texts load
// with a positive length and contain the expected part; and that the icon state matches the table
// row.
TEST_P(CScenarioTest, UserSeesTheStatus) {
    const auto& c = GetParam();
    auto p = Create(c.dwChannel, c.reply, c.nForced);
    ASSERT_TRUE(p) << c.pszWhy;
    EXPECT_EQ(p->GetRealStatusNo(), c.nRealStatusNo) << c.pszWhy;
    EXPECT_EQ(p->GetStatusInfo().nStatusStrId, c.nStatusStrId) << c.pszWhy;
    EXPECT_EQ(p->GetStatusState(), c.nState) << c.pszWhy;
    CRefString strText, strOutline;
    EXPECT_GT(p->LoadStatusString(strText), 0) << c.pszWhy;
    EXPECT_GT(p->LoadOutlineString(strOutline), 0) << c.pszWhy;
    EXPECT_NE(wcsstr(strText, c.pszTextPart), nullptr) << c.pszWhy;
    StatusIconEntry icon{};
    p->GetIconInfo(icon);
    EXPECT_EQ(icon.nIconState, p->GetStatusInfo().nIconState);
}

// Replies come in text form (Text), binary record form (Binary) or HBM wrapping (Hbm). An empty
// reply with a forced number tests statuses that need no bytes. The two ink-low rows reach status
// 20 through different reply forms, yet one shows 3102 with the cartridge text and the other shows
// 3101.
const CScenario kScenarios[] = {
    {"ready", LUM_CHANNEL_LOCAL, Text("ST:04;IQ:50505050;"), 0, 1, 3004, 1, L"Ready"},
    {"printing", LUM_CHANNEL_LOCAL, Binary({Rec(0x01, {3}), Rec(0x19, {1, 7, 0, 0, 0, 'd'})}), 0, 11, 3002, 2,
     L"busy"},
    {"ink low", LUM_CHANNEL_LOCAL, Text("ST:04;WR:43;IQ:05505050;"), 0, 20, 3102, 1, L"Cartridge: BK-77\r\n"},
    {"ink low, timer off", LUM_CHANNEL_LOCAL,
     Binary({Rec(0x01, {4}), Rec(0x04, {0x43}), Rec(0x26, {0, 0, 0, 0, 0})}), 0, 20, 3101, 1, L"Ink is low"},
    {"ink out", LUM_CHANNEL_LOCAL, Text("ST:00;ER:05;IQ:00505050;"), 0, 3, 3024, 1, L"Cartridge: BK-77"},
    {"out of paper", LUM_CHANNEL_LOCAL, Text("ST:00;ER:06;"), 0, 5, 3012, 1, L"out of paper"},
    {"paper jam", LUM_CHANNEL_LOCAL, Binary({Rec(0x01, {0}), Rec(0x02, {4})}), 0, 6, 3010, 1, L"jammed"},
    {"communication error", LUM_CHANNEL_LOCAL, {}, 22, 22, 2002, 0, L"does not answer"},
    {"communication error over hbm", LUM_CHANNEL_HBM, Hbm({Rec(0xFE, {22})}), 0, 22, 2002, 0, L"does not answer"},
    {"searching", 0, {}, LUM_STATUSNO_SEARCHING, 1000, 2001, 0, L"Looking"},
};
INSTANTIATE_TEST_SUITE_P(Printer, CScenarioTest, ::testing::ValuesIn(kScenarios));

// A text reply without an ST field, and an HBM reply with stray leading bytes, both fail to decode
// and give null.
TEST_F(CStatusInfoTest, UndecodableReplyGivesNoObject) {
    EXPECT_FALSE(Create(LUM_CHANNEL_LOCAL, Text("ER:05;")));
    EXPECT_FALSE(Create(LUM_CHANNEL_HBM, Bytes{'x', 'y', 'z', 0xFE, 1, 22}));
}

// An HBM reply decodes to a status without a buffer. Both getters return 0, the job id output
// keeps its old value 77, and IsValid is false.
TEST_F(CStatusInfoTest, HbmStatusHasNoBuffer) {
    auto p = Create(LUM_CHANNEL_HBM, Hbm({Rec(0xFE, {22})}));
    ASSERT_TRUE(p);
    StatusBuff sb;
    DWORD dwJob = 77;
    EXPECT_EQ(p->GetStatusBuffer(sb), 0);
    EXPECT_EQ(p->GetStatusJobID(dwJob), 0);
    EXPECT_EQ(dwJob, 77u);
    EXPECT_FALSE(p->IsValid());
}

// The expected job id 0x1234 comes from bytes 0x34, 0x12, 0, 0 of record 0x19, read little-endian,
// and the job name starts with 'a'. The button value 5 passes through unchanged.
TEST_F(CStatusInfoTest, JobIdAndBufferOfABinaryReply) {
    auto p = Create(LUM_CHANNEL_LOCAL, Binary({Rec(0x01, {3}), Rec(0x19, {0, 0x34, 0x12, 0, 0, 'a'})}), 0, FALSE, 5);
    ASSERT_TRUE(p);
    DWORD dwJob = 0;
    EXPECT_EQ(p->GetStatusJobID(dwJob), 1);
    EXPECT_EQ(dwJob, 0x1234u);
    StatusBuff sb;
    ASSERT_EQ(p->GetStatusBuffer(sb), 1);
    EXPECT_EQ(sb.byJobName[0], 'a');
    EXPECT_EQ(p->GetButtonValue(), 5);
}

// The percent signs in the cartridge text appear literally, followed by the line break. This shows
// the text is inserted as an argument and never used as a format.
TEST_F(CStatusInfoTest, CartridgeTextIsAnArgumentNotAFormat) {
    g_fake.sCartridge = L"Cartridge: 100% %s %n";
    auto p = Create(LUM_CHANNEL_LOCAL, Text("ST:00;ER:05;IQ:00505050;"));
    ASSERT_TRUE(p);
    CRefString s;
    ASSERT_GT(p->LoadStatusString(s), 0);
    EXPECT_NE(wcsstr(s, L"Cartridge: 100% %s %n\r\n"), nullptr) << static_cast<LPCWSTR>(s);
}

// The cartridge status strings are formats of one text from the resource
// library and may be translated: one whose conversions do not fit the
// cartridge text still tells the status, as it stands, and nothing reads an
// argument that was not passed.
TEST_F(CStatusInfoTest, CartridgeStatusStringsThatDoNotFitTheirTextShowAsTheyStand) {
    // Each case pairs a patched status string 3024 with the text the user must see.
    struct CCase { const wchar_t* pszText; const wchar_t* pszShown; };
    // Only %s and %ls receive the cartridge text. %n, several conversions, a star width, two
    // strings or a lone %d are all shown literally.
    const CCase cases[] = {
        {L"Out: %s", L"Out: Cartridge: BK-77\r\n"}, {L"Out: %ls", L"Out: Cartridge: BK-77\r\n"},
        {L"Out %n", L"Out %n"},   {L"Out %d%d%d", L"Out %d%d%d"}, {L"Out %*d", L"Out %*d"},
        {L"Out %s%s", L"Out %s%s"}, {L"Out %d", L"Out %d"},
    };
    for (const CCase& c : cases) {
        // Builds a copy of the resource library with string 3024 replaced; the status reads its
        // text from that copy.
        winharness::CStringPatchedModule res(L"lumres.dll", 3024, c.pszText);
        ASSERT_NE(res.Get(), nullptr);
        SetLumResourceModule(res.Get());
        auto p = Create(LUM_CHANNEL_LOCAL, Text("ST:00;ER:05;IQ:00505050;"));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->GetStatusInfo().nStatusStrId, 3024);
        CRefString s;
        // The returned count equals the length of the shown text.
        EXPECT_EQ(p->LoadStatusString(s), int(wcslen(c.pszShown))) << c.pszText;
        EXPECT_EQ(std::wstring(s), c.pszShown);
        // Restores the executable as the resource module before the next case.
        SetLumResourceModule(GetModuleHandleW(nullptr));
    }
}

TEST_F(CStatusInfoTest, MissingStringGivesZero) {
    // kernel32.dll serves as a resource module that the test expects to lack these string ids, so
    // both loads return 0.
    SetLumResourceModule(GetModuleHandleW(L"kernel32.dll"));
    auto p = Create(LUM_CHANNEL_LOCAL, Text("ST:04;"));
    ASSERT_TRUE(p);
    CRefString s = L"old";
    EXPECT_EQ(p->LoadStatusString(s), 0);
    EXPECT_EQ(p->LoadOutlineString(s), 0);
}

// An offline status keeps the print-queue button only when the fake reports waiting jobs. With no
// jobs, or no printer information, the button becomes 0.
TEST_F(CStatusInfoTest, OfflineRowKeepsTheQueueButtonOnlyWithJobs) {
    g_fake.bJobs = true;
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, LUM_STATUSNO_OFFLINE)->GetButton2(), LUM_BUTTON_PRINT_QUEUE);
    g_fake.bJobs = false;
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, LUM_STATUSNO_OFFLINE)->GetButton2(), 0);
    g_fake.bPrinter = false;
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, LUM_STATUSNO_OFFLINE)->GetButton2(), 0);
}

// A decoder without a profile never reads ShutOffDefON. It shows 3101 and no troubleshooting for
// this reply, while the fixture decoder, whose profile sets the flag to 1, shows 3102.
TEST_F(CStatusInfoTest, ShutOffFollowsTheProfileOnlyWithAProfile) {
    CStatusInfo plain;
    plain.Initialize(nullptr, L"MODEL1");
    const Bytes reply = Text("ST:04;WR:43;");
    std::unique_ptr<CPrinterStatus> p(plain.CreateStatusObject(LUM_CHANNEL_LOCAL, reply.data(), DWORD(reply.size()),
                                                                0, FALSE, 0));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetStatusInfo().nStatusStrId, 3101);
    TsInfo ts;
    EXPECT_EQ(p->GetTroubleDialogInfo(ts), DWORD(TROUBLESHOOT_TYPE_NONE)) << "no profile: no troubleshooting";
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, reply)->GetStatusInfo().nStatusStrId, 3102);
}

// --- troubleshooting --------------------------------------------------------

struct CTroubleCase {
    const char* pszWhy;
    const wchar_t* pszUtility;   // null: no utility library
    bool bUsable;
    // Set-up utility number placed in the fake printer information.
    int nSetup;
    // Status number forced in, with no reply bytes.
    int nStatusNo;
    DWORD dwType;
    int nResourceId;             // type 2: the guide resource expected
};
class CTroubleTest : public CStatusInfoTest, public ::testing::WithParamInterface<CTroubleCase> {};

// Every choice leaves the text empty. Only the resource type carries a handle, and that handle
// must equal the guide found in the test executable.
TEST_P(CTroubleTest, Chooses) {
    const auto& c = GetParam();
    if (c.pszUtility) UseUtility(c.pszUtility);
    g_fake.bUsable = c.bUsable;
    g_fake.info.nSetupUtility = c.nSetup;
    auto p = Create(LUM_CHANNEL_LOCAL, {}, c.nStatusNo);
    ASSERT_TRUE(p);
    TsInfo ts;
    EXPECT_EQ(p->GetTroubleDialogInfo(ts), c.dwType) << c.pszWhy;
    EXPECT_TRUE(ts.strText.IsEmpty());
    if (c.dwType == TROUBLESHOOT_TYPE_RESOURCE) {
        EXPECT_EQ(ts.hResource, FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.nResourceId), RT_RCDATA))
            << c.pszWhy;
    } else {
        EXPECT_EQ(ts.hResource, nullptr) << c.pszWhy;
    }
}

// Status 19 gets the set-up utility when the setting is on and the library has it, and the ink
// utility otherwise. Status 3 falls back to the window when the utility is unsupported or
// unusable, and to guide 11011 when no entry or library is available. Paper jam never tries a
// utility, and ready has no troubleshooting.
const CTroubleCase kTrouble[] = {
    {"set-up utility", L"lummaint_full.dll", true, 1, 19, TROUBLESHOOT_TYPE_SETUP, 0},
    {"set-up switched off: ink utility", L"lummaint_full.dll", true, 0, 19, TROUBLESHOOT_TYPE_UTILITY, 0},
    {"set-up entry missing", L"lummaint_window.dll", true, 1, 19, TROUBLESHOOT_TYPE_RESOURCE, 11011},
    {"ink out with the utility", L"lummaint_full.dll", true, 0, 3, TROUBLESHOOT_TYPE_UTILITY, 0},
    {"ink out, utility unsupported: window", L"lummaint_window.dll", true, 0, 3, TROUBLESHOOT_TYPE_WINDOW, 0},
    {"ink out without a channel: window", L"lummaint_full.dll", false, 0, 3, TROUBLESHOOT_TYPE_WINDOW, 0},
    {"ink out, library lacks every entry", L"lummaint_none.dll", true, 0, 3, TROUBLESHOOT_TYPE_RESOURCE, 11011},
    {"ink out, no library", nullptr, true, 0, 3, TROUBLESHOOT_TYPE_RESOURCE, 11011},
    {"ink out, library path that does not load", L"no_such_lib.dll", true, 0, 3, TROUBLESHOOT_TYPE_RESOURCE, 11011},
    {"paper jam: no utility tried, guide pages", L"lummaint_full.dll", true, 0, 6, TROUBLESHOOT_TYPE_RESOURCE, 11012},
    {"ready: nothing", L"lummaint_full.dll", true, 0, 1, TROUBLESHOOT_TYPE_NONE, 0},
};
INSTANTIATE_TEST_SUITE_P(Types, CTroubleTest, ::testing::ValuesIn(kTrouble));

// Switch TSS002 in language section ENU governs the paper-jam row. Its guide 11012 matches number
// 2 under the 11010-plus-number rule checked below, and setting the switch to 0 removes
// troubleshooting.
TEST_F(CStatusInfoTest, LanguageSwitchTurnsTroubleshootingOff) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"ENU", L"TSS002", L"0", m_sProfile.c_str()));
    TsInfo ts;
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, 6)->GetTroubleDialogInfo(ts), DWORD(TROUBLESHOOT_TYPE_NONE));
    // The profile is read once per decoder: a change shows in the next one.
    ASSERT_TRUE(WritePrivateProfileStringW(L"ENU", L"TSS002", L"1", m_sProfile.c_str()));
    // Still none, because the first query cached the switch.
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, 6)->GetTroubleDialogInfo(ts), DWORD(TROUBLESHOOT_TYPE_NONE));
    // Re-initializing clears the cache, so the switch now reads 1 and the guide comes back.
    m_decoder.Initialize(m_sProfile.c_str(), L"MODEL1");
    EXPECT_EQ(Create(LUM_CHANNEL_LOCAL, {}, 6)->GetTroubleDialogInfo(ts), DWORD(TROUBLESHOOT_TYPE_RESOURCE));
}

// --- ink-status address -----------------------------------------------------

TEST_F(CStatusInfoTest, InkStatusUrlTakesTheLowestLevel) {
    // The lowest of the four levels, 20, becomes inkcart1. The % in the profile's model string is
    // encoded as %25.
    const BYTE levels[4] = {50, 20, 70, 90};
    EXPECT_STREQ(CPrinterStatus::GetInkStatusURL(levels), L"model=AB%25dX&country=244&inkcart1=20");
}

TEST_F(CStatusInfoTest, InkStatusUrlNAForAnyCode) {
    // Any code from 252 to 255 in a level turns the value into NA, even though the other levels
    // are ordinary.
    for (BYTE code : {BYTE(252), BYTE(253), BYTE(254), BYTE(255)}) {
        const BYTE levels[4] = {50, code, 70, 90};
        EXPECT_STREQ(CPrinterStatus::GetInkStatusURL(levels), L"model=AB%25dX&country=244&inkcart1=NA") << int(code);
    }
}

// With three inks the value is NA whatever the levels. With a fourth ink at 5 it becomes the
// minimum, 5.
TEST_F(CStatusInfoTest, InkStatusUrlThreeInksAlwaysNA) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byInkCount = 3;
    sb.byInkLevel[0] = 10;
    sb.byInkLevel[1] = 20;
    sb.byInkLevel[2] = 30;
    EXPECT_STREQ(CPrinterStatus::GetInkStatusURL(sb), L"model=AB%25dX&country=244&inkcart1=NA");
    sb.byInkCount = 4;
    sb.byInkLevel[3] = 5;
    EXPECT_STREQ(CPrinterStatus::GetInkStatusURL(sb), L"model=AB%25dX&country=244&inkcart1=5");
}

// No nation gives country=0 and no printer information gives an empty model, yet the address is
// still built. Null levels give an empty string.
TEST_F(CStatusInfoTest, InkStatusUrlWithoutCountryOrPrinter) {
    g_fake.nNation = -1;
    g_fake.bPrinter = false;
    const BYTE levels[4] = {100, 100, 100, 100};
    EXPECT_STREQ(CPrinterStatus::GetInkStatusURL(levels), L"model=&country=0&inkcart1=100");
    EXPECT_TRUE(CPrinterStatus::GetInkStatusURL(static_cast<const BYTE*>(nullptr)).IsEmpty());
}

// Without the address's resource string, the result is empty.
TEST_F(CStatusInfoTest, InkStatusUrlNeedsItsString) {
    SetLumResourceModule(GetModuleHandleW(L"kernel32.dll"));
    const BYTE levels[4] = {1, 2, 3, 4};
    EXPECT_TRUE(CPrinterStatus::GetInkStatusURL(levels).IsEmpty());
}

// --- spooler questions ------------------------------------------------------

TEST_F(CStatusInfoTest, EmfSpoolByDataType) {
    g_fake.bJobKnown = true;
    g_fake.sJobType = L"NT EMF 1.008";
    EXPECT_TRUE(CPrinterStatus::IsEMFSpool(3, L"Lumen Test", L"USB001"));
    g_fake.sJobType = L"RAW";
    EXPECT_FALSE(CPrinterStatus::IsEMFSpool(3, L"Lumen Test", L"USB001"));
    g_fake.bJobKnown = false;
    g_fake.sJobType = L"NT EMF 1.008";
    EXPECT_FALSE(CPrinterStatus::IsEMFSpool(3, L"Lumen Test", L"USB001"));
}

// With the real platform restored, unknown or null printer names get no for EMF, no offline flag
// and no jobs, rather than an error.
TEST_F(CStatusInfoTest, RealSpoolerAnswersNoForAnUnknownPrinter) {
    StatusPlatform() = DefaultStatusPlatform();
    EXPECT_FALSE(CPrinterStatus::IsEMFSpool(1, L"No Such Printer 9", L"NOPORT:"));
    EXPECT_FALSE(CPrinterStatus::IsEMFSpool(1, nullptr, nullptr));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L"No Such Printer 9"));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(nullptr));
    EXPECT_FALSE(StatusPlatform().pfnPrinterHasJobs(L"No Such Printer 9"));
}

// --- trace log --------------------------------------------------------------

TEST_F(CStatusInfoTest, DecodingIsTraced) {
    TraceLogOverrideFolder(m_sDir.c_str());
    TraceLogSetSwitch(true);
    auto p = Create(LUM_CHANNEL_LOCAL, Text("ST:00;ER:06;"));
    CRefString s;
    if (p) p->LoadStatusString(s);
    TraceLogSetSwitch(false);
    TraceLogOverrideFolder(nullptr);
    ASSERT_TRUE(p);

    // The log file is LUM4.LOG in the overridden folder.
    const std::wstring sLog = m_sDir + L"LUM4.LOG";
    HANDLE h = CreateFileW(sLog.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Reads the log as UTF-16, sizing the string in wchar_t units from the byte size.
    std::wstring text(GetFileSize(h, nullptr) / sizeof(wchar_t), L'\0');
    DWORD cb = 0;
    ReadFile(h, text.data(), DWORD(text.size() * sizeof(wchar_t)), &cb, nullptr);
    CloseHandle(h);
    DeleteFileW(sLog.c_str());
    // Expected trace lines for the out-of-paper reply: the channel in eight hex digits, code row
    // 16, status 5, info row 12, success, and the status text as loaded.
    for (const wchar_t* psz : {L"Channel : 10000005", L"StatusCode Table index : 16", L"StatusNo : 5",
                               L"StatusInfo Table index : 12", L"CreateStatusObject success",
                               L"csBuffer = The printer is out of paper."})
        EXPECT_NE(text.find(psz), std::wstring::npos) << psz;
}

// --- the stand-in resource library -----------------------------------------

TEST(StandInResourcesTest, EveryStringAndGuideTheTablesNameExists) {
    const std::wstring sPath = BinDir() + L"lumres.dll";
    HMODULE hRes = LoadLibraryExW(sPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hRes, nullptr);
    auto has = [hRes](int nId) {
        CRefString s;
        return s.LoadString(UINT(nId), hRes);
    };
    for (const StatusInfoEntry& e : GetStatusInfoTable()) {
        EXPECT_TRUE(has(e.nOutlineId)) << e.nOutlineId;
        EXPECT_TRUE(has(e.nStatusStrId)) << e.nStatusStrId;
        if (e.nTsNo > 0) {
            EXPECT_NE(FindResourceW(hRes, MAKEINTRESOURCEW(11010 + e.nTsNo), RT_RCDATA), nullptr) << e.nTsNo;
        }
    }
    for (int nId : {4009, 3102, 4111, 30665, 31398, 31086, 31087}) EXPECT_TRUE(has(nId)) << nId;
    // a status text that names a cartridge takes exactly one text argument
    for (const StatusInfoEntry& e : GetStatusInfoTable()) {
        CRefString s;
        s.LoadString(UINT(e.nStatusStrId), hRes);
        // A cartridge status string must hold exactly one %, followed by s. Every other status
        // string must hold none.
        const wchar_t* p = wcsstr(s, L"%");
        if (IsCartridgeStatusString(e.nStatusStrId)) {
            ASSERT_NE(p, nullptr) << e.nStatusStrId;
            EXPECT_EQ(p[1], L's') << e.nStatusStrId;
            EXPECT_EQ(wcsstr(p + 1, L"%"), nullptr) << e.nStatusStrId;
        } else {
            EXPECT_EQ(p, nullptr) << e.nStatusStrId;
        }
    }
    FreeLibrary(hRes);
}

// A guide resource starts with a little-endian 16-bit page count, then eight bytes per page, then
// a caption.
TEST(StandInResourcesTest, GuidePagesAreWellFormed) {
    HMODULE hRes = LoadLibraryExW((BinDir() + L"lumres.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hRes, nullptr);
    for (int nId : {11011, 11012}) {
        HRSRC hRsrc = FindResourceW(hRes, MAKEINTRESOURCEW(nId), RT_RCDATA);
        ASSERT_NE(hRsrc, nullptr);
        const DWORD cb = SizeofResource(hRes, hRsrc);
        const auto* pb = static_cast<const BYTE*>(LockResource(LoadResource(hRes, hRsrc)));
        ASSERT_NE(pb, nullptr);
        ASSERT_GE(cb, 2u);
        // For example, bytes 02 00 mean two pages, so the caption starts at offset 18 and cb must
        // exceed 18.
        const unsigned nPages = pb[0] | pb[1] << 8;
        ASSERT_GT(nPages, 0u);
        ASSERT_GT(cb, 2 + 8 * nPages) << "caption follows the pages";
        for (unsigned k = 0; k < nPages; ++k) {
            const BYTE* pPage = pb + 2 + 8 * k;
            // The first two bytes of each page are a string id that must load. The last two are
            // flags, and bit 0 marks the last page.
            const int nTextId = pPage[0] | pPage[1] << 8;
            const int nFlags = pPage[6] | pPage[7] << 8;
            CRefString s;
            EXPECT_TRUE(s.LoadString(UINT(nTextId), hRes)) << nTextId;
            EXPECT_EQ(nFlags & 1, k + 1 == nPages ? 1 : 0) << "only the last page is marked last";
        }
        EXPECT_EQ(pb[cb - 1], 0) << "caption is terminated";
    }
    FreeLibrary(hRes);
}

// --- cartridge captions -----------------------------------------------------

TEST_F(CStatusInfoTest, CaptionsAloneWithoutCartridgeText) {
    CPrnInkInfoEx info(L"No Such Printer 9", GetModuleHandleW(nullptr));
    CRefString s, s2 = L"x";
    EXPECT_EQ(info.GetInkCartridge(s), 1);
    EXPECT_STREQ(s, L"Cartridge: ");
    EXPECT_EQ(info.GetVrexCartridge(s), 1);
    EXPECT_STREQ(s, L"Cartridge ");
    EXPECT_EQ(info.GetInkCartVertical(s), 1);
    EXPECT_STREQ(s, L"Cartridge\r\n");
    EXPECT_EQ(info.GetCartridgeNumberText(s, s2), 0);
    EXPECT_STREQ(s, L"Cartridge\r\n");
    EXPECT_TRUE(s2.IsEmpty());
}

}  // namespace
