// The printer-sharing agent switch under Wine and Xvfb, against a fixture
// printer whose driver script is rewritten per case: the generation and the
// agent state, the shared-printer check box, the switch at OK through the
// agent-control stand-in or the communication set-up program (the start
// recorder), with its real wait dialog, and the print-service helper.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/sagentcontrol.h"
#include "dialogs/sharedagent.h"
#include "dialogs/waitdlg.h"
#include "foundation/handles.h"
#include "foundation/platform.h"
#include "foundation/refstring.h"
#include "foundation/resmodule.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// Exercises the shared-printer agent code end to end against a fixture printer installed once per
// suite. SetDriver rewrites the printer's driver script per case with a chosen VUZID_VERSION and
// extra values. The recording library and program installed with it log each entry call or program
// start under kAgentRecKey and kHostRecKey, which AgentCalls and Starts read back in order.
// CPostedWatch hooks this thread's queue to see the reply messages. Tests cover CCheckBid,
// CSAgentControl, the set-up command line, the wait dialog driven through CUiScript, the check
// box, the router enumeration and the print-service helper.
const bool g_fCrashFilter = winharness::EndProcessOnCrash();

// The two keys under the current user hold recorded starts and agent calls and are wiped before
// each test; the four machine keys are removed by CleanMachineKeys.
constexpr wchar_t kHostRecKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";
constexpr wchar_t kAgentRecKey[] = L"Software\\NORVA\\LUM3Standin\\SAgent";
constexpr wchar_t kNbPrinterKey[] = L"Software\\NORVA\\NBPrinter";
constexpr wchar_t kNbPrinter4Key[] = L"Software\\NORVA\\NBPrinter4";
constexpr wchar_t kVuZidInfoKey[] = L"Software\\NORVA\\VUZIDInfo";
constexpr wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";

// Files built beside the tests, which SetUpTestSuite copies into the install folder.
std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }
// Drops the high byte of each character, so it is right only for ASCII text such as script lines
// and failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The size passed is one character short of the buffer, so the zero-filled last character always
// ends the string; a failure, a missing value or a type other than REG_SZ gives an empty string.
std::wstring RegText(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName) {
    wchar_t sz[2048] = {};
    DWORD cb = sizeof sz - sizeof(wchar_t);
    if (RegGetValueW(hRoot, sKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS) return L"";
    return sz;
}
// The result is ignored, so a missing value or a non-DWORD value reads as 0; a missing "Calls"
// therefore means no records.
DWORD RegDword(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName) {
    DWORD dw = 0, cb = sizeof dw;
    RegGetValueW(hRoot, sKey.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb);
    return dw;
}
void SetDword(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName, DWORD dw) {
    RegSetKeyValueW(hRoot, sKey.c_str(), pszName, REG_DWORD, &dw, sizeof dw);
}
// The size counts the terminator: SHARE is stored as 12 bytes.
void SetText(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName, const std::wstring& s) {
    RegSetKeyValueW(hRoot, sKey.c_str(), pszName, REG_SZ, s.c_str(), DWORD((s.size() + 1) * sizeof(wchar_t)));
}
// Creates the key along with any missing parents; several tests use a bare key such as SAgent or
// SHARE4 as a flag.
void MakeKey(HKEY hRoot, const std::wstring& sKey) {
    CRegKey h;
    RegCreateKeyExW(hRoot, sKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, h.Put(), nullptr);
}

// ------------------------------------------------------------ what the stand-ins recorded

struct CStart {
    std::wstring sProgram, sCommandLine;
};
// Reads the count under "Calls", then the numbered subkeys 1 to n, so the list is in start order.
std::vector<CStart> Starts() {
    std::vector<CStart> out;
    const DWORD n = RegDword(HKEY_CURRENT_USER, kHostRecKey, L"Calls");
    for (DWORD i = 1; i <= n; ++i) {
        const std::wstring sKey = std::wstring(kHostRecKey) + L"\\" + std::to_wstring(i);
        out.push_back({RegText(HKEY_CURRENT_USER, sKey, L"Program"), RegText(HKEY_CURRENT_USER, sKey, L"CommandLine")});
    }
    return out;
}
std::vector<CStart> StartsOf(const std::wstring& sFileName) {
    std::vector<CStart> out;
    for (const CStart& s : Starts()) {
        const size_t at = s.sProgram.rfind(L'\\');
        if (_wcsicmp(s.sProgram.c_str() + (at == std::wstring::npos ? 0 : at + 1), sFileName.c_str()) == 0)
            out.push_back(s);
    }
    return out;
}

// Watches for a quiet while that the recorder records no start (of the
// file name, or of any program): true when none came.
bool NoneStarts(const std::wstring& sFileName = std::wstring()) {
    // WaitUntil gives true once the condition holds within QuietMs, so the negation is true only
    // if no matching start appeared during the whole quiet period, not just at one instant.
    return !lumtest::WaitUntil(
        [&] { return sFileName.empty() ? !Starts().empty() : !StartsOf(sFileName).empty(); }, lumtest::QuietMs());
}

// One recorded entry call: the entry name, the driver name it was given, the module that answered,
// its integer argument and the calling thread's id.
struct CAgentCall {
    std::wstring sEntry, sName, sModule;
    DWORD dwArg = 0, dwThread = 0;
};
std::vector<CAgentCall> AgentCalls() {
    std::vector<CAgentCall> out;
    const DWORD n = RegDword(HKEY_CURRENT_USER, kAgentRecKey, L"Calls");
    for (DWORD i = 1; i <= n; ++i) {
        const std::wstring sKey = std::wstring(kAgentRecKey) + L"\\" + std::to_wstring(i);
        out.push_back({RegText(HKEY_CURRENT_USER, sKey, L"Entry"), RegText(HKEY_CURRENT_USER, sKey, L"Name"),
                       RegText(HKEY_CURRENT_USER, sKey, L"Module"), RegDword(HKEY_CURRENT_USER, sKey, L"Arg"),
                       RegDword(HKEY_CURRENT_USER, sKey, L"Thread")});
    }
    return out;
}
// Joins the entry names with commas in call order, as in InstallSAgent,CheckSAgent.
std::wstring Entries(const std::vector<CAgentCall>& calls) {
    std::wstring s;
    for (const CAgentCall& c : calls) s += (s.empty() ? L"" : L",") + c.sEntry;
    return s;
}

// The messages the switch reports with, as this thread's message loops take them.
struct CPostedMessage {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<CPostedMessage> g_posted;
// A WH_GETMESSAGE hook runs whenever GetMessage or PeekMessage looks at a message. Taking only
// PM_REMOVE records each message once, as it leaves the queue, and only the two reply messages are
// kept.
LRESULT CALLBACK RecordPosted(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* p = reinterpret_cast<const MSG*>(lParam);
        if (p->message == WM_NBAPISETUP || p->message == WM_AGENTCONTROL)
            g_posted.push_back({p->hwnd, p->message, p->wParam, p->lParam});
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
// Clears earlier records and hooks this thread only, so messages posted to windows of other
// threads are not seen; the hook lasts for the object's scope.
class CPostedWatch {
public:
    CPostedWatch() {
        g_posted.clear();
        m_h = SetWindowsHookExW(WH_GETMESSAGE, RecordPosted, nullptr, GetCurrentThreadId());
    }
    ~CPostedWatch() { UnhookWindowsHookEx(m_h); }

private:
    HHOOK m_h;
};

// The window handle a set-up command line names after "/Ret=WM:".
HWND ReplyWindowOf(const std::wstring& sCmd) {
    const size_t at = sCmd.find(L"/Ret=WM:");
    if (at == std::wstring::npos) return nullptr;
    // Skips the 8 characters of /Ret=WM: and reads hex digits up to the semicolon:
    // /Ret=WM:1a2b;40a gives 0x1a2b, and no marker gives null.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoul(sCmd.c_str() + at + 8, nullptr, 16)));
}
std::wstring Hex(const void* p) {
    wchar_t sz[32] = {};
    // Lower-case hex without leading zeros from the low 32 bits of the handle, the form the rows
    // expect in the command line.
    _snwprintf(sz, 31, L"%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return sz;
}

// ------------------------------------------------------------ the fixture

struct CDriverValue {
    const wchar_t* pszName;
    // Written into the script as given, so text values carry their own quotes, as with the quoted
    // sagentctl.dll.
    const wchar_t* pszValue;   // as the script writes it
};

class CSharedAgentTest : public ::testing::Test {
protected:
    // Installs the fixture printer once for the suite. The recording library goes in both at the
    // top and in sub, beside a copy lacking entries. The recording program is placed under the
    // helper's name and as nbapiset.exe in "setup dir", whose space tests the quoting. The
    // original script bytes are kept for SetDriver.
    static void SetUpTestSuite() {
        CLumenFixtureOptions opt;
        opt.sBase = L"Lumen Share";
        s_pSpec = new CLumenFixtureSpec(opt);
        auto& files = s_pSpec->spec.installFiles;
        files.push_back(CFixtureFile::Copy(L"sagentctl.dll", Built(L"sagentctl_standin.dll")));
        files.push_back(CFixtureFile::Copy(L"sagentctl_lack.dll", Built(L"sagentctl_standin_lack.dll")));
        files.push_back(CFixtureFile::Copy(L"sub\\sagentctl.dll", Built(L"sagentctl_standin.dll")));
        files.push_back(CFixtureFile::Copy(L"lumsrvh1.EXE", Built(L"hostrec_standin.exe")));
        files.push_back(CFixtureFile::Copy(L"setup dir\\nbapiset.exe", Built(L"hostrec_standin.exe")));
        s_pFx = new CPrinterFixture();
        // The result is checked in SetUp, so each test fails on its own if the install failed.
        s_fInstalled = s_pFx->Install(s_pSpec->spec);
        for (const CFixtureFile& f : s_pSpec->spec.driverFiles)
            if (f.sName == s_pSpec->sScriptName) s_sScript = f.sBytes;
    }
    static void TearDownTestSuite() {
        CleanMachineKeys();
        delete s_pFx;
        delete s_pSpec;
        s_pFx = nullptr;
        s_pSpec = nullptr;
    }
    // Removes the machine-wide keys the cases create, so no agent, router or IPX state passes from
    // one row or test to the next.
    static void CleanMachineKeys() {
        for (const wchar_t* psz : {kNbPrinterKey, kNbPrinter4Key, kVuZidInfoKey, kNwLinkKey})
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, psz);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNbPrinterKey);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNbPrinter4Key);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kVuZidInfoKey);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNwLinkKey);
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        CleanMachineKeys();
        RegDeleteTreeW(HKEY_CURRENT_USER, kHostRecKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        // The set-up program is looked up through VUZIDInfo's InstallDir, pointed here at the
        // fixture's "setup dir"; tests that remove it do so afterwards.
        SetText(HKEY_LOCAL_MACHINE, kVuZidInfoKey, L"InstallDir", s_pFx->InstallDir() + L"\\setup dir");
        // Each test starts from version 3 with no extra values.
        ASSERT_TRUE(SetDriver(L"3", {}));
    }
    void TearDown() override {
        // Drops any platform override a test set, so later tests see the real platform.
        LumSetPlatformOverride(nullptr);
        CleanMachineKeys();
        RegDeleteTreeW(HKEY_CURRENT_USER, kHostRecKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        SetDriver(L"3", {});
    }
    // The driver script with "VUZID_VERSION" as given (null: none) and more values.
    static bool SetDriver(const wchar_t* pszVersion, const std::vector<CDriverValue>& values) {
        // Replaces the one line that sets VUZID_VERSION to 3 in the original script, and gives
        // false if that line is absent. A null version removes the line, and each value becomes a
        // further REGENTER line in order: version 4 with SAgentType 1 gives two lines. The result
        // is written back as the driver file.
        std::string s = s_sScript;
        const std::string sOld = "REGENTER = 1, \"VUZID_VERSION\", 3\r\n";
        const size_t at = s.find(sOld);
        if (at == std::string::npos) return false;
        std::wstring sNew;
        if (pszVersion) sNew += L"REGENTER = 1, \"VUZID_VERSION\", " + std::wstring(pszVersion) + L"\r\n";
        for (const CDriverValue& v : values)
            sNew += L"REGENTER = 1, \"" + std::wstring(v.pszName) + L"\", " + v.pszValue + L"\r\n";
        s.replace(at, sOld.size(), Narrow(sNew));
        CFixtureFile f{s_pSpec->sScriptName, s};
        return s_pFx->WriteDriverFile(f);
    }
    static const std::wstring& Printer() { return s_pFx->PrinterName(); }
    static const std::wstring& Driver() { return s_pFx->DriverName(); }
    static std::wstring InstallDir() { return s_pFx->InstallDir(); }
    static std::wstring SetupProgram() { return InstallDir() + L"\\setup dir\\nbapiset.exe"; }
    static std::wstring Helper() { return InstallDir() + L"\\lumsrvh1.EXE"; }
    static std::wstring ResourcePath() { return InstallDir() + L"\\" + CLumenFixtureSpec::kResDll; }
    // A fresh option with the fixture's identity; no test creates a service named LumTestSrpNone,
    // so ChkSRP finds none.
    CSharedPrinterOption Option() const {
        CSharedPrinterOption opt;
        opt.m_sPrinter = Printer();
        opt.m_sDriver = Driver();
        opt.m_sModel = s_pSpec->sModel;
        opt.m_sResource = ResourcePath();
        opt.m_sServiceName = L"LumTestSrpNone";
        return opt;
    }

    static CLumenFixtureSpec* s_pSpec;
    static CPrinterFixture* s_pFx;
    static bool s_fInstalled;
    static std::string s_sScript;
};
CLumenFixtureSpec* CSharedAgentTest::s_pSpec = nullptr;
CPrinterFixture* CSharedAgentTest::s_pFx = nullptr;
bool CSharedAgentTest::s_fInstalled = false;
std::string CSharedAgentTest::s_sScript;

// ------------------------------------------------------------ generation and agent state

TEST_F(CSharedAgentTest, GenerationFollowsTheVersionValueElseTheLibraryName) {
    // Rows follow the rules: a version of 4 or more gives 4, and 2 and 3 stand as they are. Any
    // other nonzero version is 1. Version 0 or none falls back to the VUZID32 name, matched
    // case-sensitively anywhere in it, and with neither the generation is 1.
    struct CCase {
        const wchar_t* pszVersion;
        const wchar_t* pszLibrary;   // "VUZID32" as the script writes it; null: none
        int nGeneration;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {L"5", nullptr, 4, "4 or more is 4"},
        {L"4", L"\"VUZID2.DLL\"", 4, "the version wins over the name"},
        {L"3", nullptr, 3, "3"},
        {L"2", nullptr, 2, "2"},
        {L"1", L"\"VUZID4.DLL\"", 1, "another nonzero version is 1"},
        {L"0", L"\"VUZID4.DLL\"", 4, "version 0: the name decides"},
        {nullptr, L"\"VUZID3.DLL\"", 3, "no version: the name"},
        {nullptr, L"\"LIB\\VUZID2X.DLL\"", 2, "the name may hold it anywhere"},
        {nullptr, L"\"vuzid4.dll\"", 1, "the name is compared case-sensitively"},
        {nullptr, nullptr, 1, "neither: 1"},
    };
    for (const CCase& c : cases) {
        std::vector<CDriverValue> values;
        if (c.pszLibrary) values.push_back({L"VUZID32", c.pszLibrary});
        ASSERT_TRUE(SetDriver(c.pszVersion, values)) << c.pszWhy;
        EXPECT_EQ(CCheckBid(Driver().c_str(), Printer().c_str()).m_nGeneration, c.nGeneration) << c.pszWhy;
    }
    // Empty printer or driver names give the default generation 1.
    EXPECT_EQ(CCheckBid(Driver().c_str(), L"").m_nGeneration, 1) << "no printer name";
    EXPECT_EQ(CCheckBid(L"", Printer().c_str()).m_nGeneration, 1) << "no driver name";
}

TEST_F(CSharedAgentTest, AgentStateIsReadWhereEachGenerationKeepsIt) {
    struct CCase {
        const wchar_t* pszVersion;
        std::vector<CDriverValue> values;
        std::function<void()> fnMachine;
        DWORD dwLibraryState;
        int fOn;
        const char* pszWhy;
    };
    const std::wstring sAgent2 = std::wstring(kNbPrinterKey) + L"\\SAgent2";
    const std::wstring sAgent4 = std::wstring(kNbPrinter4Key) + L"\\SAgent4";
    const std::vector<CDriverValue> library = {{L"SAgentType", L"1"}, {L"SAgentControlDll", L"\"sagentctl.dll\""}};
    // Each generation keeps the agent state in its own place. Generation 1 uses the SAgent key and
    // 2 a DWORD AllowMonitoring under SAgent2; 3 is never on. Generation 4 uses the SAgent4 key
    // unless a library is named, whose reported state 1 or 2 means on.
    const CCase cases[] = {
        {L"1", {}, [] { MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinterKey) + L"\\SAgent"); }, 0, 1,
         "1: the SAgent key exists"},
        {L"1", {}, [] {}, 0, 0, "1: no SAgent key"},
        {L"2", {}, [&] { SetDword(HKEY_LOCAL_MACHINE, sAgent2, L"AllowMonitoring", 1); }, 0, 1, "2: allowed"},
        {L"2", {}, [&] { SetDword(HKEY_LOCAL_MACHINE, sAgent2, L"AllowMonitoring", 0); }, 0, 0, "2: not allowed"},
        {L"2", {}, [&] { SetText(HKEY_LOCAL_MACHINE, sAgent2, L"AllowMonitoring", L"1"); }, 0, 0,
         "2: a text value is no answer"},
        {L"3", {}, [&] {
             MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinterKey) + L"\\SAgent");
             SetDword(HKEY_LOCAL_MACHINE, sAgent2, L"AllowMonitoring", 1);
             SetDword(HKEY_LOCAL_MACHINE, sAgent4, L"AllowMonitoring", 1);
         }, 0, 0, "3: never on"},
        {L"4", {}, [&] { SetDword(HKEY_LOCAL_MACHINE, sAgent4, L"AllowMonitoring", 1); }, 0, 1,
         "4 without a library: the SAgent4 key"},
        {L"4", library, [&] { SetDword(HKEY_LOCAL_MACHINE, sAgent4, L"AllowMonitoring", 1); }, 0, 0,
         "4 with a library: its state 0 wins over the key"},
        {L"4", library, [] {}, 1, 1, "4 with a library: state 1"},
        {L"4", library, [] {}, 2, 1, "4 with a library: state 2"},
        {L"4", library, [] {}, 3, 0, "4 with a library: any other state"},
    };
    for (const CCase& c : cases) {
        // Every row starts with no machine keys and no recorded calls, so only its own fnMachine
        // counts.
        CleanMachineKeys();
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        ASSERT_TRUE(SetDriver(c.pszVersion, c.values)) << c.pszWhy;
        c.fnMachine();
        // The recording library answers CheckSAgent with this state and result 9; the rows show
        // that only the state decides.
        SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"State", c.dwLibraryState);
        SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"CheckResult", 9);   // its result is not used
        CCheckBid bid(Driver().c_str(), Printer().c_str());
        EXPECT_EQ(bid.IsAgentOn(), c.fOn) << c.pszWhy;
        // Rows that name a library expect exactly one CheckSAgent, given the driver name; the
        // other rows expect no library call at all.
        if (!c.values.empty()) {
            const auto calls = AgentCalls();
            ASSERT_EQ(Entries(calls), L"CheckSAgent") << c.pszWhy;
            EXPECT_EQ(calls[0].sName, Driver()) << c.pszWhy;
        } else {
            EXPECT_TRUE(AgentCalls().empty()) << c.pszWhy;
        }
    }
}

TEST_F(CSharedAgentTest, TheAgentLibraryIsLoadedOnlyByAnAbsolutePathAndOnlyWhole) {
    struct CCase {
        const wchar_t* pszType;
        std::wstring sDll;   // as the script writes it
        std::wstring sLoaded;   // the module that answered; empty: not bound
        const char* pszWhy;
    };
    // The module expected to answer when a bare name is resolved through the install folder.
    const std::wstring sAbsolute = InstallDir() + L"\\sagentctl.dll";
    const CCase cases[] = {
        {L"1", L"\"sagentctl.dll\"", sAbsolute, "a bare name: the driver's install folder"},
        {L"1", L"\"" + InstallDir() + L"\\sub\\sagentctl.dll\"", InstallDir() + L"\\sub\\sagentctl.dll",
         "an absolute path as it is"},
        {L"1", L"\"sub\\sagentctl.dll\"", L"", "a relative path with a folder is refused"},
        {L"1", L"\"..\\sagentctl.dll\"", L"", "a path that climbs out is refused"},
        {L"1", L"\"sagentctl_lack.dll\"", L"", "a library without all four entries is not used"},
        {L"1", L"\"nosuch.dll\"", L"", "a missing library"},
        {L"2", L"\"sagentctl.dll\"", L"", "only agent type 1 has a library"},
        {L"0", L"\"sagentctl.dll\"", L"", "agent type 0"},
        {nullptr, L"\"sagentctl.dll\"", L"", "no agent type"},
        {L"1", L"\"\"", L"", "an empty name"},
    };
    for (const CCase& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        // Points into the static cases array, which outlives the loop.
        std::vector<CDriverValue> values = {{L"SAgentControlDll", c.sDll.c_str()}};
        if (c.pszType) values.push_back({L"SAgentType", c.pszType});
        ASSERT_TRUE(SetDriver(L"4", values)) << c.pszWhy;
        // A new object per row, so each row binds and loads afresh.
        CSAgentControl agent;
        EXPECT_EQ(agent.Bind(Driver().c_str(), Printer().c_str()), c.sLoaded.empty() ? 0 : 1) << c.pszWhy;
        // With no window, Run gives 1 after running InstallSAgent here, or -1 when Bind failed.
        EXPECT_EQ(agent.Run(CSAgentControl::kInstall, nullptr, 0), c.sLoaded.empty() ? -1 : 1) << c.pszWhy;
        const auto calls = AgentCalls();
        if (c.sLoaded.empty()) {
            EXPECT_TRUE(calls.empty()) << c.pszWhy;
            continue;
        }
        ASSERT_EQ(Entries(calls), L"InstallSAgent") << c.pszWhy;
        // Compared without regard to case, since the module path may differ from the expected one
        // only in case.
        EXPECT_EQ(_wcsicmp(calls[0].sModule.c_str(), c.sLoaded.c_str()), 0) << Narrow(calls[0].sModule) << c.pszWhy;
        EXPECT_EQ(calls[0].dwThread, GetCurrentThreadId()) << "without a window it runs here: " << c.pszWhy;
    }
}

// A fault inside the driver's library ends that entry's call with -99 and
// the trace says so; the host, the worker and the library's lock live on.
TEST_F(CSharedAgentTest, AFaultInsideTheAgentLibraryEndsOnlyThatCall) {
    // Every row uses version 4 with the full library in the install folder.
    ASSERT_TRUE(SetDriver(L"4", {{L"SAgentType", L"1"}, {L"SAgentControlDll", L"\"sagentctl.dll\""}}));
    struct CCase {
        const wchar_t* pszFault;
        int nCommand;
        const wchar_t* pszEntries;
        LPARAM nReported;
        const char* pszWhy;
    };
    // Each row gives the entry that faults, the command, the entries recorded and the lParam the
    // worker reports. In the second row the faulting install is ignored and StartSAgent's 5 comes
    // back.
    const CCase cases[] = {
        {L"InstallSAgent", CSAgentControl::kInstall, L"InstallSAgent", 0, "install alone reports 0"},
        {L"InstallSAgent", CSAgentControl::kInstallAndStart, L"InstallSAgent,CheckSAgent,StartSAgent", 5,
         "install's result was never used: the start goes on"},
        {L"CheckSAgent", CSAgentControl::kInstallAndStart, L"InstallSAgent,CheckSAgent", 0,
         "a check that faulted is no answer: nothing is started"},
        {L"StartSAgent", CSAgentControl::kInstallAndStart, L"InstallSAgent,CheckSAgent,StartSAgent", -99, "start"},
        {L"UninstallSAgent", CSAgentControl::kUninstall, L"UninstallSAgent", -99, "uninstall"},
    };
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    // A message-only window of this thread: the worker's post lands in this thread's queue, where
    // PeekMessageW can take it.
    const HWND hReply = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hReply);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        // A start that does not fault returns 5, which tells a completed start apart from a
        // fault's -99.
        SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"StartResult", 5);
        // Names the entry the recording library faults in.
        SetText(HKEY_CURRENT_USER, kAgentRecKey, L"Fault", c.pszFault);
        // Collects the trace written during the row, read back as text after the block.
        CTraceCapture trace(std::wstring(szTemp) + L"lum agent trace");
        MSG msg{};
        bool fReported = false;
        {
            // Scoped so the destructor joins the worker before the trace and the calls are read.
            CSAgentControl agent;
            ASSERT_EQ(agent.Bind(Driver().c_str(), Printer().c_str()), 1);
            ASSERT_EQ(agent.Run(c.nCommand, hReply, WM_AGENTCONTROL), 0);
            // The worker's answer.
            fReported = lumtest::WaitUntil(
                [&] { return PeekMessageW(&msg, hReply, WM_AGENTCONTROL, WM_AGENTCONTROL, PM_REMOVE) != FALSE; },
                lumtest::QuickMs());
            // The library's lock was given back: the next call goes through.
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kAgentRecKey, L"Fault");
            // With the fault removed, this check on the main thread must come back with 0; it is
            // also the trailing CheckSAgent in every expected list.
            int nState = -1;
            EXPECT_EQ(agent.Check(&nState), 0);
        }
        const std::wstring sTrace = trace.Text();
        ASSERT_TRUE(fReported);
        EXPECT_EQ(msg.wParam, WPARAM(c.nCommand));
        EXPECT_EQ(msg.lParam, c.nReported);
        EXPECT_EQ(Entries(AgentCalls()), c.pszEntries + std::wstring(L",CheckSAgent"));
        // Each faulting entry must leave all three trace lines, the last with its -99 result.
        for (const std::wstring& sLine : {L"Before:" + std::wstring(c.pszFault), L"Exception Error : " + std::wstring(c.pszFault),
                                          L"After:" + std::wstring(c.pszFault) + L", result : -99"})
            EXPECT_NE(sTrace.find(sLine), std::wstring::npos) << Narrow(sLine) << "\n" << Narrow(sTrace);
    }
    DestroyWindow(hReply);

    // The state a faulting check gave is not taken: the agent counts as off.
    RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
    // State 1 reads as on; the same state behind a faulting check reads as off, because Check
    // passes 0 back on a fault.
    SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"State", 1);
    EXPECT_EQ(CCheckBid(Driver().c_str(), Printer().c_str()).IsAgentOn(), 1);
    SetText(HKEY_CURRENT_USER, kAgentRecKey, L"Fault", L"CheckSAgent");
    EXPECT_EQ(CCheckBid(Driver().c_str(), Printer().c_str()).IsAgentOn(), 0);
}

// ------------------------------------------------------------ the set-up command line

TEST(SetupCommandLine, IsTheQuotedProgramWithTheReplyWindowAndTheSwitch) {
    // Rows show the format. The program is quoted once, and an already quoted path is kept. The
    // reply window follows in lower-case hex, then ;40a and two spaces, then /Agt=On or /Agt=Off.
    // A quote inside the path, or no program, fails and leaves an empty line.
    struct CCase {
        const wchar_t* pszProgram;
        uintptr_t hWnd;
        bool fOn;
        bool fOk;
        const wchar_t* pszLine;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {L"C:\\Net Tools\\nbapiset.exe", 0x1A2B, true, true,
         L"\"C:\\Net Tools\\nbapiset.exe\" /Act=Ch /NBP=A:NC /Ret=WM:1a2b;40a  /Agt=On", "on, lower-case digits"},
        {L"C:\\n\\nbapiset.exe", 0x2C, false, true, L"\"C:\\n\\nbapiset.exe\" /Act=Ch /NBP=A:NC /Ret=WM:2c;40a  /Agt=Off",
         "off"},
        {L"C:\\n\\nbapiset.exe", 0, false, true, L"\"C:\\n\\nbapiset.exe\" /Act=Ch /NBP=A:NC /Ret=WM:0;40a  /Agt=Off",
         "no window"},
        {L"\"C:\\n\\nbapiset.exe\"", 1, true, true, L"\"C:\\n\\nbapiset.exe\" /Act=Ch /NBP=A:NC /Ret=WM:1;40a  /Agt=On",
         "an already quoted path stays as it is"},
        {L"C:\\a\" b\\nbapiset.exe", 1, true, false, L"", "a quote inside the path would end the quoting early"},
        {L"", 1, true, false, L"", "no program"},
    };
    for (const CCase& c : cases) {
        std::wstring s;
        EXPECT_EQ(FormatSetupCommandLine(c.pszProgram, reinterpret_cast<HWND>(c.hWnd), c.fOn, s), c.fOk) << c.pszWhy;
        EXPECT_EQ(s, c.pszLine) << c.pszWhy;
    }
    // 259 characters fit, 260 do not.
    const std::wstring sTail = L" /Act=Ch /NBP=A:NC /Ret=WM:1;40a  /Agt=Off";
    const std::wstring sFits = L"C:\\" + std::wstring(259 - sTail.size() - 2 - 3, L'x');
    std::wstring s;
    EXPECT_TRUE(FormatSetupCommandLine(sFits, reinterpret_cast<HWND>(1), false, s));
    EXPECT_EQ(s.size(), 259u);
    EXPECT_FALSE(FormatSetupCommandLine(sFits + L"x", reinterpret_cast<HWND>(1), false, s));
    EXPECT_TRUE(s.empty());
}

// ------------------------------------------------------------ the switch at OK

struct CSwitchCase {
    // One switch row: the script values, the choice found at start and the choice now, and what
    // the switch must reach.
    const char* pszWhy;
    const wchar_t* pszVersion;
    std::vector<CDriverValue> values;
    int nInitial, nNow;
    // Through the agent-control library: its entries in order and the
    // reported result; otherwise through the set-up program with /Agt=On or Off.
    const wchar_t* pszEntries;   // null: the set-up program
    LPARAM nReported;
    bool fHelperInstalled;       // the print-service helper started with /IS
};

TEST_F(CSharedAgentTest, SwitchAtOkReachesTheAgentWithTheExactCallsAndReportsThroughItsMessage) {
    // A full library, one lacking entries and one named by a relative path; only the first binds,
    // and the other two fall back to the set-up program.
    const std::vector<CDriverValue> library = {{L"SAgentType", L"1"}, {L"SAgentControlDll", L"\"sagentctl.dll\""}};
    const std::vector<CDriverValue> lacking = {{L"SAgentType", L"1"},
                                               {L"SAgentControlDll", L"\"sagentctl_lack.dll\""}};
    const std::vector<CDriverValue> climbing = {{L"SAgentType", L"1"},
                                                {L"SAgentControlDll", L"\"sub\\sagentctl.dll\""}};
    const CSwitchCase cases[] = {
        {"4 with the library, on: install, check, start", L"4", library, 0, 1,
         L"InstallSAgent,CheckSAgent,StartSAgent", 5, true},
        {"4 with the library, off: uninstall", L"4", library, 1, 0, L"UninstallSAgent", 7, false},
        {"4 without a library, on: the set-up program", L"4", {}, 0, 1, nullptr, 0, true},
        {"2, on", L"2", {}, 0, 1, nullptr, 0, true},
        {"1, off", L"1", {}, 1, 0, nullptr, 0, false},
        {"a library without all entries: the set-up program", L"4", lacking, 0, 1, nullptr, 0, true},
        {"a library named by a relative path: the set-up program", L"4", climbing, 1, 0, nullptr, 0, false},
    };
    for (const CSwitchCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        RegDeleteTreeW(HKEY_CURRENT_USER, kHostRecKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentRecKey);
        // Distinct results, 5 for start and 7 for uninstall, show which entry's result the worker
        // posted.
        SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"StartResult", 5);
        SetDword(HKEY_CURRENT_USER, kAgentRecKey, L"UninstallResult", 7);
        ASSERT_TRUE(SetDriver(c.pszVersion, c.values));
        CSharedPrinterOption opt = Option();
        opt.m_nSharedInitial = c.nInitial;
        opt.m_nShared = c.nNow;

        CPostedWatch posted;
        // The script gets WindowMs for its steps while SwitchAtOK(nullptr) runs the wait dialog.
        CUiScript script(lumtest::WindowMs());
        HWND hWait = nullptr;
        std::wstring sText, sCaption;
        std::wstring sSetupLine;
        int nTextPixels = 0;
        bool fCloseGrey = false, fMinimizeBox = true;
        script.Then([&](CUiScript& s) {
            // The first step needs the wait dialog shown before it measures anything.
            hWait = s.Dialog();
            if (!hWait || !IsWindowVisible(hWait)) return false;
            CPicture pic;
            if (CaptureWindow(hWait, pic, true)) {
                const RECT rc = ChildRectIn(hWait, GetDlgItem(hWait, CWaitDlg::kTextId), true);
                // Counts text-coloured pixels inside the text control; more than 40 shows the
                // message was actually drawn.
                nTextPixels = pic.Count(rc, GetSysColor(COLOR_WINDOWTEXT));
                // Only the first row saves a picture.
                if (&c == &cases[0]) SavePicture(pic, L"sharing_wait_dialog");
            }
            // A greyed close command and no minimise box: the user can neither close nor minimise
            // the wait.
            fCloseGrey = (GetMenuState(GetSystemMenu(hWait, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            fMinimizeBox = (GetWindowLongPtrW(hWait, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
            wchar_t sz[512] = {};
            GetDlgItemTextW(hWait, CWaitDlg::kTextId, sz, 512);
            sText = sz;
            GetWindowTextW(hWait, sz, 512);
            sCaption = sz;
            return true;
        });
        if (!c.pszEntries) {
            // Answer as the set-up program does, to the window its command line names.
            script.Then([&](CUiScript&) {
                // Answers with WM_NBAPISETUP to the window the command line names, as the set-up
                // program would, so the dialog can finish.
                const auto starts = StartsOf(L"nbapiset.exe");
                if (starts.empty()) return false;
                sSetupLine = starts[0].sCommandLine;
                PostMessageW(ReplyWindowOf(sSetupLine), WM_NBAPISETUP, 0, 0);
                return true;
            });
        }
        // The last step waits until the wait dialog is destroyed.
        script.Then([&](CUiScript&) { return !IsWindow(hWait); });
        script.Start();
        opt.SwitchAtOK(nullptr);
        EXPECT_FALSE(script.TimedOut());
        DrainQuit();

        CRefString s1360, s3003;
        // The caption and text are compared with strings 1360 and 3003 of the resource library,
        // loaded here as data.
        const HMODULE hRes = LoadLibraryExW(ResourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        s1360.LoadString(1360, hRes);
        s3003.LoadString(3003, hRes);
        FreeLibrary(hRes);
        EXPECT_EQ(sCaption, std::wstring(s1360.GetString()));
        EXPECT_EQ(sText, std::wstring(s3003.GetString()));
        EXPECT_GT(nTextPixels, 40) << "the wait text is drawn";
        EXPECT_TRUE(fCloseGrey);
        EXPECT_FALSE(fMinimizeBox);

        auto calls = AgentCalls();
        if (c.pszEntries) {
            // The switch on the worker, then the agent state asked here for the helper.
            EXPECT_EQ(Entries(calls), c.pszEntries + std::wstring(L",CheckSAgent"));
            // The trailing CheckSAgent ran on this thread after the dialog; every earlier entry
            // ran on the worker, with StartSAgent given argument 1.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back().dwThread, GetCurrentThreadId());
            calls.pop_back();
            for (const CAgentCall& call : calls) {
                EXPECT_EQ(call.sName, Driver());
                EXPECT_NE(call.dwThread, GetCurrentThreadId()) << "the entries run on the worker";
                if (call.sEntry == L"StartSAgent") {
                    EXPECT_EQ(call.dwArg, 1u);
                }
            }
            // Reported by the worker's message: the command and its result.
            ASSERT_EQ(g_posted.size(), 1u);
            // Exactly one report, posted to the wait dialog: kInstallAndStart when turning on,
            // kUninstall when turning off, with that entry's result.
            EXPECT_EQ(g_posted[0].hWnd, hWait);
            EXPECT_EQ(g_posted[0].uMsg, WM_AGENTCONTROL);
            EXPECT_EQ(g_posted[0].wParam, WPARAM(c.nNow ? CSAgentControl::kInstallAndStart : CSAgentControl::kUninstall));
            EXPECT_EQ(g_posted[0].lParam, c.nReported);
            EXPECT_TRUE(StartsOf(L"nbapiset.exe").empty());
        } else {
            EXPECT_TRUE(calls.empty()) << Narrow(Entries(calls));
            // The set-up line names the wait dialog as its reply window, in the format
            // FormatSetupCommandLine produces.
            EXPECT_EQ(sSetupLine, L"\"" + SetupProgram() + L"\" /Act=Ch /NBP=A:NC /Ret=WM:" + Hex(hWait) + L";40a  " +
                                      (c.nNow ? L"/Agt=On" : L"/Agt=Off"));
            ASSERT_EQ(g_posted.size(), 1u);
            EXPECT_EQ(g_posted[0].uMsg, WM_NBAPISETUP);
            EXPECT_EQ(g_posted[0].hWnd, hWait);
        }
        // The print-service helper, run from the driver's own folder.
        if (c.fHelperInstalled) {
            // Turning on installs the helper with /IS from the driver's folder; turning off starts
            // no helper within the quiet period.
            ASSERT_TRUE(lumtest::WaitUntil([] { return !StartsOf(L"lumsrvh1.EXE").empty(); }, lumtest::WindowMs()));
            EXPECT_EQ(StartsOf(L"lumsrvh1.EXE")[0].sCommandLine, L"\"" + Helper() + L"\" /IS");
        } else {
            EXPECT_TRUE(NoneStarts(L"lumsrvh1.EXE"));
        }
    }
}

TEST_F(CSharedAgentTest, AnUnchangedChoiceSwitchesNothing) {
    ASSERT_TRUE(SetDriver(L"2", {}));
    for (int n : {0, 1}) {
        // Equal start and current choices, both off and both on, create no dialog and start
        // nothing.
        CSharedPrinterOption opt = Option();
        opt.m_nSharedInitial = n;
        opt.m_nShared = n;
        CDialogWatch watch;
        opt.SwitchAtOK(nullptr);
        EXPECT_TRUE(watch.Created().empty());
    }
    EXPECT_TRUE(NoneStarts());
}

TEST_F(CSharedAgentTest, ASetupProgramThatNeverAnswersIsWaitedForTenSecondsOnly) {
    ASSERT_TRUE(SetDriver(L"2", {}));
    CSharedPrinterOption opt = Option();
    opt.m_nSharedInitial = 0;
    opt.m_nShared = 1;
    CPostedWatch posted;
    // The dialog's own times: its start delay, then its limit for the answer.
    const lumtest::Ms nOwnMs = CWaitDlg::kStartDelayMs + CWaitDlg::kLimitMs;
    // The upper bound is the dialog's start delay plus its limit, widened by WithSlack with the
    // 10000 passed; the lower bound is the limit alone.
    const lumtest::Ms nLatestMs = lumtest::WithSlack(nOwnMs, 10000);
    CUiScript script(nLatestMs);
    HWND hWait = nullptr;
    script.Then([&](CUiScript& s) { return (hWait = s.Dialog()) != nullptr; });
    script.Then([&](CUiScript&) { return !IsWindow(hWait); });
    script.Start();
    const auto tStart = std::chrono::steady_clock::now();
    opt.SwitchAtOK(nullptr);
    const auto nTookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_FALSE(script.TimedOut()) << "the wait dialog closed itself";
    DrainQuit();
    EXPECT_GE(nTookMs, CWaitDlg::kLimitMs) << "the set-up program has its ten seconds to answer";
    EXPECT_LE(nTookMs, nLatestMs);
    // No answer was posted, and the set-up program was started exactly once.
    EXPECT_TRUE(g_posted.empty());
    EXPECT_EQ(StartsOf(L"nbapiset.exe").size(), 1u);
}

TEST_F(CSharedAgentTest, WithoutTheWaitTemplateTheSwitchRunsAtOnceWithoutAWindow) {
    // A resource library without template 111: the agent runs on this
    // thread and nothing is posted; the set-up program names no window.
    ASSERT_TRUE(SetDriver(L"4", {{L"SAgentType", L"1"}, {L"SAgentControlDll", L"\"sagentctl.dll\""}}));
    {
        // An executable serves as the resource library: HasResource is true, yet it has no
        // template 111.
        CWaitDlg wait(Driver().c_str(), Printer().c_str(), Built(L"hostrec_standin.exe").c_str(), nullptr);
        ASSERT_TRUE(wait.HasResource());
        EXPECT_EQ(wait.Switch(1), 0) << "run at once counts as not started";
    }
    const auto calls = AgentCalls();
    EXPECT_EQ(Entries(calls), L"InstallSAgent,CheckSAgent,StartSAgent");
    // Without a worker every recorded entry ran on this thread.
    for (const CAgentCall& call : calls) EXPECT_EQ(call.dwThread, GetCurrentThreadId());

    ASSERT_TRUE(SetDriver(L"2", {}));
    CWaitDlg wait(Driver().c_str(), Printer().c_str(), Built(L"hostrec_standin.exe").c_str(), nullptr);
    // At generation 2 with no window, Switch gives 1 and the set-up program starts with window 0
    // in its line.
    EXPECT_EQ(wait.Switch(0), 1);
    ASSERT_TRUE(lumtest::WaitUntil([] { return !StartsOf(L"nbapiset.exe").empty(); }, lumtest::WindowMs()));
    EXPECT_EQ(StartsOf(L"nbapiset.exe")[0].sCommandLine,
              L"\"" + SetupProgram() + L"\" /Act=Ch /NBP=A:NC /Ret=WM:0;40a  /Agt=Off");
}

TEST_F(CSharedAgentTest, NoSetupFolderStartsNothing) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfoKey);
    ASSERT_TRUE(SetDriver(L"2", {}));
    // No resource path; only RunSetupProgram is used.
    CWaitDlg wait(Driver().c_str(), Printer().c_str(), nullptr, nullptr);
    // No VUZIDInfo key, an empty InstallDir and a 253-character one each give 0 here.
    EXPECT_EQ(wait.RunSetupProgram(1), 0);
    SetText(HKEY_LOCAL_MACHINE, kVuZidInfoKey, L"InstallDir", L"");
    EXPECT_EQ(wait.RunSetupProgram(1), 0);
    SetText(HKEY_LOCAL_MACHINE, kVuZidInfoKey, L"InstallDir", L"C:\\" + std::wstring(250, L'x'));
    EXPECT_EQ(wait.RunSetupProgram(1), 0) << "the program path would pass 259 characters";
    EXPECT_TRUE(NoneStarts());
}

// ------------------------------------------------------------ the check box

// A window with the check box the preferences have.
class CCheckWindow {
public:
    // A hidden popup with one auto check box under kCheckId, enough for the option's calls by
    // control id.
    CCheckWindow() {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExW(0, L"BUTTON", L"Share", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 150, 20, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(CSharedPrinterOption::kCheckId)), nullptr,
                        nullptr);
    }
    ~CCheckWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    HWND Box() const { return GetDlgItem(m_hWnd, CSharedPrinterOption::kCheckId); }

private:
    HWND m_hWnd = nullptr;
};

TEST_F(CSharedAgentTest, TheCheckBoxIsUsableOnlyWhereThePrinterCanBeShared) {
    // The request router key under NBPrinter, which generations 1 and 2 read.
    const std::wstring sRouter = std::wstring(kNbPrinterKey) + L"\\NBRequestRouter";
    struct CCase {
        const wchar_t* pszVersion;
        std::vector<CDriverValue> values;
        int fSmart;
        std::function<void()> fnMachine;
        bool fUsable;
        const char* pszWhy;
    };
    // Generation 3 never shares, and 4 looks only for SHARE4. Generations 1 and 2 need a value
    // named NBP plus two digits whose text is SHARE in any case and within its length bound. A
    // SMART printer also needs SAgentType other than 0, which other printers ignore.
    const CCase cases[] = {
        {L"3", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, false, "3: never"},
        {L"4", {}, 0, [] { MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinter4Key) + L"\\SHARE4"); }, true,
         "4: the SHARE4 key"},
        {L"4", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, false,
         "4 looks at its own key only"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, true, "1: a router entry"},
        {L"2", {}, 0, [&] {
             SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"LOCAL");
             SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP02", L"share");
         }, true, "2: any entry, without regard to case"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP1", L"SHARE"); }, false, "a name of four"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBPx1", L"SHARE"); }, false, "no digits"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP012", L"SHARE"); }, false, "a name of six"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARED"); }, false, "other data"},
        {L"1", {}, 0, [&] { SetDword(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", 1); }, false, "a number"},
        {L"1", {}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE" + std::wstring(40, L' ')); },
         false, "data longer than its bound"},
        {L"1", {}, 0, [] {}, false, "1: no router"},
        {L"1", {{L"SAgentType", L"0"}}, 1, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, false,
         "SMART with agent type 0"},
        {L"1", {}, 1, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, true,
         "SMART without an agent type"},
        {L"1", {{L"SAgentType", L"0"}}, 0, [&] { SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"SHARE"); }, true,
         "agent type 0 matters for SMART only"},
    };
    // A caller outside the Administrators group sees the box disabled in
    // every row: the rows would tell nothing.
    ASSERT_EQ(IsUserAdmin(), 1) << "run by a member of the Administrators group";
    for (const CCase& c : cases) {
        CleanMachineKeys();
        ASSERT_TRUE(SetDriver(c.pszVersion, c.values)) << c.pszWhy;
        c.fnMachine();
        CCheckWindow wnd;
        CSharedPrinterOption opt = Option();
        opt.m_fSmart = c.fSmart;
        // InitSharedCheck always gives 1; the outcome shows in the box's enabled state and in
        // m_fDisabled.
        EXPECT_EQ(opt.InitSharedCheck(wnd.Get()), 1) << c.pszWhy;
        EXPECT_EQ(IsWindowEnabled(wnd.Box()) != FALSE, c.fUsable) << c.pszWhy;
        EXPECT_EQ(opt.m_fDisabled, c.fUsable ? 0 : 1) << c.pszWhy;
    }
}

// Carries the key in and the result out of the worker thread; nResult starts at -1, so an
// unfinished call stays visible.
struct CRouterCall {
    HKEY h;
    int nResult;
    static DWORD WINAPI Main(void* p) {
        auto* pCall = static_cast<CRouterCall*>(p);
        pCall->nResult = RouterListsShare(pCall->h);
        return 0;
    }
};

// A router key deleted while it is open answers every index with the same
// error: the enumeration ends on it instead of running the index round.
TEST_F(CSharedAgentTest, TheRouterEnumerationEndsWhenItsKeyIsDeletedWhileOpen) {
    const std::wstring sRouter = std::wstring(kNbPrinterKey) + L"\\NBRequestRouter";
    SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP01", L"LOCAL");
    SetText(HKEY_LOCAL_MACHINE, sRouter, L"NBP02", L"SHARE");
    CRegKey hRouter;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, sRouter.c_str(), 0, KEY_READ, hRouter.Put()), ERROR_SUCCESS);
    // Before the deletion the second value holds SHARE, so the enumeration finds it.
    EXPECT_EQ(RouterListsShare(hRouter.Get()), 1);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, sRouter.c_str()), ERROR_SUCCESS);
    DWORD cchName = 16;
    wchar_t szName[16] = {};
    // Confirms the deleted key now answers index 0 with an error of its own, so the case under
    // test really arises.
    const LONG r = RegEnumValueW(hRouter.Get(), 0, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(r, ERROR_SUCCESS);
    ASSERT_NE(r, ERROR_NO_MORE_ITEMS) << "the deleted key must answer with an error of its own";

    // On a thread of its own, so that an enumeration that never ends fails
    // the test instead of hanging it.
    CRouterCall call{hRouter.Get(), -1};
    CKernelHandle hThread(CreateThread(nullptr, 0, &CRouterCall::Main, &call, 0, nullptr));
    ASSERT_TRUE(hThread);
    // QuickMs bounds the wait; a thread still running after it means the enumeration kept going.
    if (WaitForSingleObject(hThread.Get(), lumtest::QuickMs()) != WAIT_OBJECT_0) {
        hRouter.Release();   // the runaway thread still uses the handle: it is left open
        FAIL() << "the enumeration did not end";
    }
    // That error ends the enumeration with 0.
    EXPECT_EQ(call.nResult, 0);
}

TEST_F(CSharedAgentTest, APrinterThatCanBeSharedKeepsTheHelperInStepWithTheAgent) {
    // Agent on, no service: the helper is installed from the driver's folder.
    ASSERT_TRUE(SetDriver(L"1", {}));
    // NBP07 with SHARE makes the printer shareable at generation 1, and the SAgent key turns its
    // agent on.
    SetText(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinterKey) + L"\\NBRequestRouter", L"NBP07", L"SHARE");
    MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinterKey) + L"\\SAgent");
    CCheckWindow wnd;
    CSharedPrinterOption opt = Option();
    // Preparing the box with the agent on and no service installed starts the helper with /IS.
    opt.InitSharedCheck(wnd.Get());
    ASSERT_TRUE(lumtest::WaitUntil([] { return !StartsOf(L"lumsrvh1.EXE").empty(); }, lumtest::WindowMs()));
    EXPECT_EQ(StartsOf(L"lumsrvh1.EXE")[0].sCommandLine, L"\"" + Helper() + L"\" /IS");
    // Agent off, no service: nothing to do.
    RegDeleteTreeW(HKEY_CURRENT_USER, kHostRecKey);
    // With SAgent gone the agent is off, and with no service there is nothing to start when
    // preparing again.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kNbPrinterKey) + L"\\SAgent").c_str());
    opt.InitSharedCheck(wnd.Get());
    EXPECT_TRUE(NoneStarts());
}

// ------------------------------------------------------------ the IPX/SPX notice (9x)

TEST_F(CSharedAgentTest, OnTheOlderPlatformIpxSwitchesTheAgentOffWithANotice) {
    // Version 4.10 without NT, applied through LumSetPlatformOverride below.
    CDatEnv env9x;
    env9x.bNT = false;
    env9x.nMajor = 4;
    env9x.nMinor = 10;
    ASSERT_TRUE(SetDriver(L"1", {}));
    SetText(HKEY_LOCAL_MACHINE, std::wstring(kNbPrinterKey) + L"\\NBRequestRouter", L"NBP01", L"SHARE");
    MakeKey(HKEY_LOCAL_MACHINE, kNwLinkKey);
    const HMODULE hRes = LoadLibraryExW(ResourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HMODULE hOld = GetLumResourceModule();
    // The fixture's library replaces the resource module, so the notice matches strings 1226 and
    // 1100; the old module is put back at the end.
    SetLumResourceModule(hRes);
    CRefString s1226, s1100;
    s1226.LoadString(1226, hRes);
    s1100.LoadString(1100, hRes);
    LumSetPlatformOverride(&env9x);

    CUiCallRecorder rec;
    CCheckWindow wnd;
    CSharedPrinterOption opt = Option();
    // Both the choice and the start state begin on.
    opt.m_nShared = opt.m_nSharedInitial = 1;
    opt.InitSharedCheck(wnd.Get());
    // With IPX present at generation 1, preparation turns both off, shows one notice, and starts
    // the set-up program with /Agt=Off and no reply window.
    EXPECT_EQ(opt.m_nShared, 0);
    EXPECT_EQ(opt.m_nSharedInitial, 0);
    auto boxes = rec.CallsOf(L"MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText1, std::wstring(s1226.GetString()));
    EXPECT_EQ(boxes[0].sText2, std::wstring(s1100.GetString()));
    ASSERT_TRUE(lumtest::WaitUntil([] { return !StartsOf(L"nbapiset.exe").empty(); }, lumtest::WindowMs()));
    EXPECT_EQ(StartsOf(L"nbapiset.exe")[0].sCommandLine,
              L"\"" + SetupProgram() + L"\" /Act=Ch /NBP=A:NC /Ret=WM:0;40a  /Agt=Off");

    // Checking the box shows the notice and leaves it unchecked.
    rec.Clear();
    // The box is checked by hand, then the command handler runs: the notice appears again and the
    // box is unchecked.
    CheckDlgButton(wnd.Get(), CSharedPrinterOption::kCheckId, BST_CHECKED);
    opt.OnSharedCheck(wnd.Get());
    EXPECT_EQ(opt.m_nShared, 0);
    EXPECT_EQ(IsDlgButtonChecked(wnd.Get(), CSharedPrinterOption::kCheckId), UINT(BST_UNCHECKED));
    EXPECT_EQ(rec.CallsOf(L"MessageBox").size(), 1u);

    // Without the IPX/SPX component the box stays checked; so it does on the
    // NT platform; and from generation 2 on there is no IPX concern.
    EXPECT_EQ(IsNwLinkPresent(1), 1);
    // Only generation 1 is affected by IPX.
    EXPECT_EQ(IsNwLinkPresent(2), 0);
    EXPECT_EQ(IsNwLinkPresent(4), 0);
    rec.Clear();
    // Without the NWLINK key the check holds and no notice appears.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNwLinkKey);
    CheckDlgButton(wnd.Get(), CSharedPrinterOption::kCheckId, BST_CHECKED);
    opt.OnSharedCheck(wnd.Get());
    EXPECT_EQ(opt.m_nShared, 1);
    EXPECT_EQ(IsNwLinkPresent(1), 0);
    MakeKey(HKEY_LOCAL_MACHINE, kNwLinkKey);
    // Back on the real NT platform with NWLINK present again, IPX is not considered: the box stays
    // checked, and no message box appeared since the clear.
    LumSetPlatformOverride(nullptr);
    opt.OnSharedCheck(wnd.Get());
    EXPECT_EQ(opt.m_nShared, 1);
    EXPECT_EQ(IsDlgButtonChecked(wnd.Get(), CSharedPrinterOption::kCheckId), UINT(BST_CHECKED));
    EXPECT_TRUE(rec.CallsOf(L"MessageBox").empty());
    SetLumResourceModule(hOld);
    FreeLibrary(hRes);
}

// ------------------------------------------------------------ the print-service helper

TEST_F(CSharedAgentTest, TheHelperRunsOnlyFromTheDriversOwnFolder) {
    // LUMSRV_NAME may rename the helper. A name that leaves the install folder, points into a
    // sub-folder, names a missing file or names a folder gives -2 and starts nothing; the default
    // runs with /IS or /R.
    struct CCase {
        const wchar_t* pszName;   // "LUMSRV_NAME" as the script writes it; null: the default
        int fInstall;
        int nResult;
        const wchar_t* pszArgs;   // null: nothing started
        const char* pszWhy;
    };
    const CCase cases[] = {
        {nullptr, 1, 1, L"/IS", "install: the default helper of the install folder"},
        {nullptr, 0, 1, L"/R", "remove"},
        {L"\"..\\lumsrvh1.EXE\"", 1, -2, nullptr, "a name that climbs out of the folder"},
        {L"\"setup dir\\nbapiset.exe\"", 1, -2, nullptr, "a name in a sub-folder"},
        {L"\"missing.exe\"", 1, -2, nullptr, "a helper that is not there"},
        {L"\"setup dir\"", 1, -2, nullptr, "a folder"},
    };
    for (const CCase& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kHostRecKey);
        std::vector<CDriverValue> values;
        if (c.pszName) values.push_back({L"LUMSRV_NAME", c.pszName});
        ASSERT_TRUE(SetDriver(L"4", values)) << c.pszWhy;
        CSharedPrinterOption opt = Option();
        EXPECT_EQ(opt.SetSRP(c.fInstall), c.nResult) << c.pszWhy;
        if (!c.pszArgs) {
            EXPECT_TRUE(NoneStarts()) << c.pszWhy;
            continue;
        }
        ASSERT_TRUE(lumtest::WaitUntil([] { return !Starts().empty(); }, lumtest::WindowMs())) << c.pszWhy;
        // The helper is started by its full quoted path, with the switch after one space.
        EXPECT_EQ(Starts()[0].sCommandLine, L"\"" + Helper() + L"\" " + c.pszArgs) << c.pszWhy;
    }
    // Nothing is ever copied to the shared application-data folder.
    wchar_t szData[MAX_PATH] = {};
    // After all rows, the shared application-data path below must hold no copy of the helper.
    GetEnvironmentVariableW(L"ProgramData", szData, MAX_PATH);
    EXPECT_EQ(GetFileAttributesW((std::wstring(szData) + L"\\NORVA\\NVW!3 SSRP\\lumsrvh1.EXE").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// A service of the test's own name, removed with the object.
class CTestService {
public:
    // Deletes any leftover service of the same name first, then creates a demand-start service
    // that runs sBinary in its own process and is never started here. Without the service manager
    // the object stays invalid.
    CTestService(const wchar_t* pszName, const std::wstring& sBinary) : m_sName(pszName) {
        SC_HANDLE hManager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!hManager) return;
        SC_HANDLE hOld = OpenServiceW(hManager, pszName, DELETE);
        if (hOld) {
            DeleteService(hOld);
            CloseServiceHandle(hOld);
        }
        m_h = CreateServiceW(hManager, pszName, pszName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, sBinary.c_str(), nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        CloseServiceHandle(hManager);
    }
    ~CTestService() { Remove(); }
    bool IsValid() const { return m_h != nullptr; }
    // A second call does nothing, so the test may remove the service before the destructor runs.
    void Remove() {
        if (!m_h) return;
        DeleteService(m_h);
        CloseServiceHandle(m_h);
        m_h = nullptr;
    }

private:
    std::wstring m_sName;
    SC_HANDLE m_h = nullptr;
};

TEST_F(CSharedAgentTest, AServiceThatRunsAnotherCopyIsReinstalledFromTheDriversFolder) {
    ASSERT_TRUE(SetDriver(L"4", {}));
    wchar_t szData[MAX_PATH] = {};
    GetEnvironmentVariableW(L"ProgramData", szData, MAX_PATH);
    // A second copy of the helper in the shared application-data folder, which the service is made
    // to run.
    const std::wstring sCopy = std::wstring(szData) + L"\\NORVA\\NVW!3 SSRP\\lumsrvh1.EXE";
    CSharedPrinterOption opt = Option();
    opt.m_sServiceName = L"LumTestSrpUpdate";
    {
        // Already the driver's own helper: current, nothing runs.
        CTestService service(L"LumTestSrpUpdate", L"\"" + Helper() + L"\" /service");
        // With the service running the driver's own helper, ChkSRP reports 1 and UpdateSrpHelper
        // does nothing.
        ASSERT_TRUE(service.IsValid());
        EXPECT_EQ(opt.ChkSRP(), 1);
        EXPECT_EQ(opt.UpdateSrpHelper(), 0);
        EXPECT_TRUE(NoneStarts());
    }
    // Now the service names the other copy, so UpdateSrpHelper must reinstall.
    CTestService service(L"LumTestSrpUpdate", L"\"" + sCopy + L"\"");
    ASSERT_TRUE(service.IsValid());
    // The helper's "/R" removes the service; here the test does it for it.
    std::thread remover([&] {
        // Removes the service as soon as the first helper start is recorded, standing in for what
        // the helper's /R would do.
        if (lumtest::WaitUntil([] { return !Starts().empty(); }, lumtest::WindowMs())) service.Remove();
    });
    const int nResult = opt.UpdateSrpHelper();
    remover.join();
    EXPECT_EQ(nResult, 1);
    // Two starts, /R then /IS, both from the driver's folder; the service is then gone, so ChkSRP
    // gives -1.
    ASSERT_TRUE(lumtest::WaitUntil([] { return Starts().size() >= 2; }, lumtest::WindowMs()));
    const auto starts = Starts();
    EXPECT_EQ(starts[0].sCommandLine, L"\"" + Helper() + L"\" /R");
    EXPECT_EQ(starts[1].sCommandLine, L"\"" + Helper() + L"\" /IS");
    EXPECT_EQ(opt.ChkSRP(), -1);
}

TEST_F(CSharedAgentTest, ChkSrpReportsAMissingService) {
    CSharedPrinterOption opt = Option();
    // No service of that name: ChkSRP gives -1, and UpdateSrpHelper does nothing and returns a
    // negative value.
    EXPECT_EQ(opt.ChkSRP(), -1);
    EXPECT_LT(opt.UpdateSrpHelper(), 0);
}

}  // namespace
