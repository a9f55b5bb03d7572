// The status window's ink popups and support buttons end to end under Wine:
// the ink-order and ink-monitor programs are recorders (they write their
// command line and argument file to the current user's registry), the
// printer comes from the fixture with its install script, and the status is
// a record handed to the window object directly.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/inkmonitor.h"
#include "dialogs/inkorder.h"
#include "dialogs/inkorderinfo.h"
#include "foundation/handles.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/globalinfo.h"
#include "monitor/monfixture.h"
#include "monitor/printerstatus.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailsupport.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/startview.h"
#include "statuswindow/viewbase.h"
#include "statuswindow/statusdlg_ids.h"
#include "standins/vuzid/lumsim.h"
#include "statuswindow/detailtest_env.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// The fixture's base name. The printer, the driver and the install folder all derive from it.
constexpr wchar_t kBase[] = L"Lumen3 Ink Popups";
// The recorders write here: a running count named Calls, and one sub-key per call named by its
// number, from 1 on.
constexpr wchar_t kRecKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";
// Program names with a blank, so that an unquoted start would go wrong.
constexpr wchar_t kInkOrderFile[] = L"Ink Programs\\lum inkorder.exe";
constexpr wchar_t kInkMonitorFile[] = L"Ink Programs\\lum inkmon.exe";
// Image names, used to see whether a recorder process is still running.
constexpr wchar_t kInkOrderImage[] = L"lum inkorder.exe";
constexpr wchar_t kInkMonitorImage[] = L"lum inkmon.exe";

// Made once for the whole run by InkPopupEnvironment and released after the last test. Every
// fixture reads it.
std::unique_ptr<CLumMonPrinter> g_pPrinter;
// Each fixture asserts on this, so a failed install stops every test at once.
bool g_fInstalled = false;

// The install folder follows the driver name of the default spec for kBase.
std::wstring InstallDir() { return CPrinterFixture::InstallDirFor(CPrinterFixture::DefaultSpec(kBase).sDriverName); }
// The full paths that the driver values point at and that the recorded program paths must match.
std::wstring InkOrderExe() { return InstallDir() + L"\\" + kInkOrderFile; }
std::wstring InkMonitorExe() { return InstallDir() + L"\\" + kInkMonitorFile; }

class InkPopupEnvironment : public ::testing::Environment {
public:
    // Installs the printer with the two recorders copied under program names that contain blanks.
    // DepExe and INKMONITOR_NAME point at them, and TANK1 gives the printer a tank type, without
    // which CInkOrder's paths do nothing.
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = kBase;
        options.driverValues = {{L"DepExe", InkOrderExe()}, {L"INKMONITOR_NAME", InkMonitorExe()}};
        options.sInkTankType = L"TANK1";
        const std::wstring sBin = CPrinterFixture::ProgramDir() + L"\\";
        options.installFiles = {CFixtureFile::Copy(kInkOrderFile, sBin + L"inkorder_standin.exe"),
                                CFixtureFile::Copy(kInkMonitorFile, sBin + L"inkmonitor_standin.exe")};
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
// Registered at namespace scope, so gtest runs SetUp before the first test and TearDown after the
// last.
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new InkPopupEnvironment);

// ------------------------------------------------------------ the recorders

DWORD RecordedCalls() {
    // A missing recorder key counts as no calls.
    CRegistryKey key(HKEY_CURRENT_USER, kRecKey, FALSE, KEY_READ);
    return key.IsOpen() ? key.QueryDWORD(L"Calls", 0) : 0;
}

// One recorded start: the program path, its full command line, the argument file's name and the
// file's raw bytes.
struct CRecord {
    std::wstring sProgram, sCommandLine, sArgFileName;
    std::vector<BYTE> argFile;
};

// Waits for record n: the recorder writes it once its program is up.
bool WaitForRecord(DWORD n, CRecord& rec) {
    // Waits up to the window time for the count to reach n. The record of call n is then read from
    // sub-key n.
    if (!lumtest::WaitUntil([n] { return RecordedCalls() >= n; }, lumtest::WindowMs())) return false;
    const std::wstring sKey = std::wstring(kRecKey) + L"\\" + std::to_wstring(n);
    CRegistryKey key(HKEY_CURRENT_USER, sKey.c_str(), FALSE, KEY_READ);
    if (!key.IsOpen()) return false;
    rec.sProgram = key.QueryString(L"Program").GetString();
    rec.sCommandLine = key.QueryString(L"CommandLine").GetString();
    rec.sArgFileName = key.QueryString(L"ArgFileName").GetString();
    DWORD cb = 0;
    // The first query asks only for the size. The second fills the buffer of that size.
    if (RegQueryValueExW(key.GetHandle(), L"ArgFile", nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS) {
        rec.argFile.resize(cb);
        RegQueryValueExW(key.GetHandle(), L"ArgFile", nullptr, nullptr, rec.argFile.data(), &cb);
    }
    // The argument file belongs to the started program; the recorder leaves it.
    if (!rec.sArgFileName.empty()) DeleteFileW(rec.sArgFileName.c_str());
    return true;
}

// Compares image names case-insensitively against a process snapshot.
bool ProcessRunning(const wchar_t* pszImage) {
    CKernelHandle hSnap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!hSnap || hSnap.Get() == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL f = Process32FirstW(hSnap.Get(), &pe); f; f = Process32NextW(hSnap.Get(), &pe))
        if (_wcsicmp(pe.szExeFile, pszImage) == 0) return true;
    return false;
}

// Whether a program was started since the count was taken: a started
// program is either still running or has already written its record.
bool StartedSince(DWORD dwCalls, const wchar_t* pszImage) {
    // Checking the process list first catches a start whose record is not written yet.
    if (ProcessRunning(pszImage)) return true;
    return RecordedCalls() > dwCalls;
}

// The expected argument-file bytes: the UTF-16 text followed by one zero wide character.
std::vector<BYTE> Utf16WithTerminator(const std::wstring& s) {
    std::vector<BYTE> b((s.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(b.data(), s.c_str(), s.size() * sizeof(wchar_t));
    return b;
}

// Turns recorded bytes back into text for searches and messages. An odd trailing byte is dropped,
// and trailing zero characters are removed.
std::wstring ArgText(const CRecord& rec) {
    std::wstring s(rec.argFile.size() / sizeof(wchar_t), L'\0');
    if (!s.empty()) std::memcpy(s.data(), rec.argFile.data(), s.size() * sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

// ------------------------------------------------------------ the printer's state

class InkPopupTest : public ::testing::Test {
protected:
    // Points the global printer information at the fixture printer. It also clears the per-printer
    // ink-order values, the IC_JP tree and the driver's IO_URL key, so each test, and each loop
    // case that calls it again, starts from the same state.
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_GE(BaseInfo().SetPrinterInformation(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(),
                                                   g_pPrinter->Port(), g_pPrinter->Model(),
                                                   g_pPrinter->Profile().c_str(),
                                                   g_pPrinter->ResourceLibrary().c_str(), nullptr),
                  0);
        // The driver's key path under LUM3\Driver is set to match the fixture driver.
        LumDriverKeyText() = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + g_pPrinter->Driver().c_str();
        // The per-printer user key. Detail hands it to the handlers as m_strPrinterKey.
        m_sKey = BaseInfo().CurrentUserKey.GetString();
        ASSERT_FALSE(m_sKey.empty());
        for (const wchar_t* psz : {L"IoEnablePopup", L"InkOrderLevel_1", L"InkOrderLast_1", L"InkOrderDisable"})
            DeleteValue(psz);
        RegDeleteTreeW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, IoUrlKey().c_str());
    }
    // The IO_URL key lives in the machine hive, so it is removed after each test as well.
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, IoUrlKey().c_str()); }

    // The driver's machine key, with the popup switch, the border lines and the custom captions.
    std::wstring IoUrlKey() const { return L"Software\\NORVA\\" + g_pPrinter->Driver() + L" IO_URL"; }
    // Deletes one value from the per-printer key. A missing key is ignored.
    void DeleteValue(const wchar_t* pszName) {
        CRegistryKey key(HKEY_CURRENT_USER, m_sKey.c_str(), FALSE, KEY_ALL_ACCESS);
        if (key.IsOpen()) RegDeleteValueW(key.GetHandle(), pszName);
    }
    // Writes under m_sKey, or under its sub-path sSub, making the key when needed.
    void SetValue(const wchar_t* pszName, DWORD dw, const std::wstring& sSub = L"") {
        CRegistryKey key(HKEY_CURRENT_USER, (m_sKey + sSub).c_str(), TRUE, KEY_ALL_ACCESS);
        key.SetDWORD(pszName, dw);
    }
    DWORD Value(const wchar_t* pszName, const std::wstring& sSub = L"") {
        CRegistryKey key(HKEY_CURRENT_USER, (m_sKey + sSub).c_str(), FALSE, KEY_READ);
        // 0xFFFFFFFF stands for a missing value or a missing key in every check below.
        return key.IsOpen() ? key.QueryDWORD(pszName) : 0xFFFFFFFFu;
    }
    // Writes to the driver's IO_URL machine key, making it when needed.
    void SetIoUrl(const wchar_t* pszName, DWORD dw) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, IoUrlKey().c_str(), TRUE, KEY_ALL_ACCESS);
        key.SetDWORD(pszName, dw);
    }
    void SetIoUrlText(const wchar_t* pszName, const wchar_t* pszText) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, IoUrlKey().c_str(), TRUE, KEY_ALL_ACCESS);
        key.SetString(pszName, pszText);
    }
    // A window object with no window: the handlers under test need only its
    // status, names and per-printer key.
    std::unique_ptr<CDetail> Detail(const StatusBuff& sb) {
        // A fresh window object for each call, around a status built from sb. No window is
        // created.
        auto p = std::make_unique<CDetail>();
        p->m_strPrinterKey = m_sKey.c_str();
        p->m_strPrinter = g_pPrinter->Printer().c_str();
        p->m_strPort = g_pPrinter->Port();
        p->m_strModel = g_pPrinter->Model();
        p->m_strProfile = g_pPrinter->Profile().c_str();
        StatusClassInfo info;
        info.pStatusBuff = &sb;
        p->m_pPrinterStatus = std::make_unique<CPrinterStatus>(info, 0);
        return p;
    }

    std::wstring m_sKey;
};

// A status with the given levels, each ink carrying wCode, which defaults to 0x40. Levels beyond
// LUM_STATUS_MAX_INKS are not stored.
StatusBuff Inks(std::vector<uint8_t> levels, uint16_t wCode = 0x40) {
    StatusBuff sb{};
    InitStatusBuff(sb);
    sb.byInkCount = uint8_t(levels.size());
    for (size_t i = 0; i < levels.size() && i < LUM_STATUS_MAX_INKS; ++i) {
        sb.byInkLevel[i] = levels[i];
        sb.wInkCode[i] = wCode;
    }
    return sb;
}

// ------------------------------------------------------------ the ink-order program

TEST_F(InkPopupTest, InkOrderStartsWithTheExactCommandLineAndArgumentFile) {
    CInkOrder order;
    // Tank type, tank name and program path all come from the driver values set at install.
    EXPECT_EQ(order.m_fTankType, 1);
    EXPECT_STREQ(order.m_strInkTankType, L"TANK1");
    EXPECT_STREQ(order.m_strInkOrderExe, InkOrderExe().c_str());
    const DWORD n = RecordedCalls();
    // Lowest ink 15 with border 20 gives mode AUTO20. The level 15 appears as "0F" in the argument
    // file.
    ASSERT_EQ(order.CallInkOrder(Inks({15}), 20), 1);
    CRecord rec;
    ASSERT_TRUE(WaitForRecord(n + 1, rec));
    EXPECT_EQ(_wcsicmp(rec.sProgram.c_str(), InkOrderExe().c_str()), 0) << rec.sProgram;
    // The program path is quoted, so the blank in its name cannot split it. The argument file's
    // name follows /FU.
    EXPECT_EQ(rec.sCommandLine, L"\"" + InkOrderExe() + L"\" /FU \"" + rec.sArgFileName + L"\"");
    EXPECT_NE(rec.sArgFileName.find(L"\\Q_L"), std::wstring::npos) << rec.sArgFileName;
    const std::wstring sExpected = L" /A\n /T \"AUTO20\"\n /P \"" + g_pPrinter->Printer() + L"\"\n /D \"" +
                                   g_pPrinter->Driver() + L"\"\n /M \"LUMTEST\"\n /O \"FILE:\"\n/L \"0F\"\n" +
                                   L"/N \"04\"\n/IC \"64\"\n";
    // Compared byte for byte, terminator included. On failure the text is printed.
    EXPECT_EQ(rec.argFile, Utf16WithTerminator(sExpected)) << ArgText(rec);
}

// The mutex name is "/P ", then the last part of the printer key, then "/M lum inkorder.exe". Its
// mere existence makes CheckPopupState give 1.
TEST_F(InkPopupTest, InkOrderDialogOnScreenIsSeenThroughItsMutex) {
    CInkOrder order;
    EXPECT_EQ(order.CheckPopupState(m_sKey.c_str()), 0);
    const std::wstring sKeyPart = m_sKey.substr(m_sKey.rfind(L'\\') + 1);
    CKernelHandle h(CreateMutexW(nullptr, FALSE, (L"/P " + sKeyPart + L"/M lum inkorder.exe").c_str()));
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(order.CheckPopupState(m_sKey.c_str()), 1);
}

// With a tank type the flag is reset to 0. With m_fTankType set to 0 it is left as it is.
TEST_F(InkPopupTest, DisableStateIsClearedOnlyWithATankType) {
    SetValue(L"InkOrderDisable", 1);
    CInkOrder order;
    order.SetDisableState(m_sKey.c_str());
    EXPECT_EQ(Value(L"InkOrderDisable"), 0u);
    SetValue(L"InkOrderDisable", 1);
    order.m_fTankType = 0;
    order.SetDisableState(m_sKey.c_str());
    EXPECT_EQ(Value(L"InkOrderDisable"), 1u);
}

TEST_F(InkPopupTest, BorderLinesAndCaptionComeFromTheDriversKey) {
    // Two border values fill the slots: the test expects 30 in slot 0 and 15 in slots 1 and 3.
    SetIoUrlText(L"BorderLine", L"30,15");
    SetIoUrlText(L"Custom_BtnWhereToBuy", L"Shop now");
    CInkOrder order;
    EXPECT_EQ(order.m_borders.dw[0], 30u);
    EXPECT_EQ(order.m_borders.dw[1], 15u);
    EXPECT_EQ(order.m_borders.dw[3], 15u);
    EXPECT_STREQ(order.GetCustomBtnWhereToBuy(g_pPrinter->Driver().c_str()), L"Shop now");
}

// The decision walked through the registry and the program start.
struct CWalkCase {
    const char* pszWhy;
    std::vector<uint8_t> levels;
    int nIoEnable;        // -1: missing
    int nEnablePopup;     // driver's switch; -1: no IO_URL key
    int nLevel, nLast;    // -1: missing
    int nDisable;         // -1: missing
    bool fDialogOpen;
    const wchar_t* pszMode;   // null: not started
    int nLevelAfter, nLastAfter;   // -1: missing
};
// Two rows worth a closer look. In "cartridge changed" the levels rose to 100, so the level
// returns to the first border 20 and the last level becomes 100 without a start. With only level
// codes, the last level takes the lowest code, 253.
const CWalkCase kWalk[] = {
    {"15 % under the first border", {40, 15, 60}, -1, 1, 20, 100, -1, false, L"AUTO20", 20, 15},
    {"the user's switch beats the driver's", {40, 15, 60}, 0, 1, 20, 100, -1, false, nullptr, 20, 100},
    {"the user's switch on without a driver key", {40, 15, 60}, 1, -1, 20, 100, -1, false, L"AUTO20", 20, 15},
    {"the driver's switch off", {15}, -1, 0, 20, 100, -1, false, nullptr, 20, 100},
    {"no IO_URL key: off", {15}, -1, -1, 20, 100, -1, false, nullptr, 20, 100},
    {"reminded later: quiet until below 10", {15}, -1, 1, 10, 15, -1, false, nullptr, 10, 15},
    {"below 10", {9}, -1, 1, 10, 15, -1, false, L"AUTO10", 10, 9},
    {"below 5", {3}, -1, 1, 5, 9, -1, false, L"AUTO05", 5, 3},
    {"out of ink even at level 0", {0, 50}, -1, 1, 0, 3, -1, false, L"AUTO00", 0, 0},
    {"closed by the user", {0}, -1, 1, 0, 3, 1, false, nullptr, 0, 0},
    {"dialog on screen", {15}, -1, 1, 20, 100, -1, true, nullptr, 20, 15},
    {"cartridge changed", {100, 100}, -1, 1, 10, 15, -1, false, nullptr, 20, 100},
    {"level codes on every ink", {253, 254, 255}, -1, 1, 10, 15, -1, false, nullptr, 20, 253},
};

TEST_F(InkPopupTest, DecisionWalk) {
    for (const CWalkCase& c : kWalk) {
        SCOPED_TRACE(c.pszWhy);
        // SetUp runs again so each case starts from cleared values.
        SetUp();
        if (c.nIoEnable >= 0) SetValue(L"IoEnablePopup", DWORD(c.nIoEnable));
        if (c.nEnablePopup >= 0) SetIoUrl(L"EnablePopup", DWORD(c.nEnablePopup));
        if (c.nLevel >= 0) SetValue(L"InkOrderLevel_1", DWORD(c.nLevel));
        if (c.nLast >= 0) SetValue(L"InkOrderLast_1", DWORD(c.nLast));
        if (c.nDisable >= 0) SetValue(L"InkOrderDisable", DWORD(c.nDisable));
        CKernelHandle hDialog;
        if (c.fDialogOpen) {
            const std::wstring sKeyPart = m_sKey.substr(m_sKey.rfind(L'\\') + 1);
            // The same name CheckPopupState looks for. The handle holds the mutex until the case
            // ends.
            hDialog.Reset(CreateMutexW(nullptr, FALSE, (L"/P " + sKeyPart + L"/M lum inkorder.exe").c_str()));
        }
        const DWORD n = RecordedCalls();
        // The temporary status lives until the end of this statement, which covers the whole call.
        Detail(Inks(c.levels))->PopupInkOrder();
        if (c.pszMode) {
            CRecord rec;
            ASSERT_TRUE(WaitForRecord(n + 1, rec));
            EXPECT_NE(ArgText(rec).find(std::wstring(L" /T \"") + c.pszMode + L"\"\n"), std::wstring::npos)
                << ArgText(rec);
        } else {
            // Without a start, neither a running recorder nor a new record may appear.
            EXPECT_FALSE(StartedSince(n, kInkOrderImage));
        }
        EXPECT_EQ(Value(L"InkOrderLevel_1"), c.nLevelAfter < 0 ? 0xFFFFFFFFu : DWORD(c.nLevelAfter));
        EXPECT_EQ(Value(L"InkOrderLast_1"), c.nLastAfter < 0 ? 0xFFFFFFFFu : DWORD(c.nLastAfter));
    }
}

// An empty ink list ends the decision before any registry write, so InkOrderLast_1 stays missing.
TEST_F(InkPopupTest, AStatusWithoutInksAsksForNothing) {
    SetIoUrl(L"EnablePopup", 1);
    SetValue(L"InkOrderLevel_1", 20);
    const DWORD n = RecordedCalls();
    Detail(Inks({}))->PopupInkOrder();
    EXPECT_FALSE(StartedSince(n, kInkOrderImage));
    EXPECT_EQ(Value(L"InkOrderLast_1"), 0xFFFFFFFFu);
}

// ------------------------------------------------------------ the ink monitor

TEST_F(InkPopupTest, InkMonitorStartsWithTheExactCommandLineAndArgumentFile) {
    // Popup 0 lets the monitor start. Kind LH leaves it at 2 afterwards.
    SetValue(L"Popup", 0, L"\\IC_JP\\PopupInk00");
    const DWORD n = RecordedCalls();
    CInkMonitor monitor;
    ASSERT_TRUE(monitor.InkMonitorExec(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), L"FILE:",
                                       L"LUMTEST", L"LH"));
    CRecord rec;
    ASSERT_TRUE(WaitForRecord(n + 1, rec));
    EXPECT_EQ(_wcsicmp(rec.sProgram.c_str(), InkMonitorExe().c_str()), 0) << rec.sProgram;
    EXPECT_EQ(rec.sCommandLine, L"\"" + InkMonitorExe() + L"\" /FU \"" + rec.sArgFileName + L"\"");
    // Printer, driver, port and model each get their own switch, and /PS carries the kind.
    const std::wstring sExpected = L"/PPOP\n /p\"" + g_pPrinter->Printer() + L"\"\n /d\"" + g_pPrinter->Driver() +
                                   L"\"\n /o\"FILE:\"\n /m\"LUMTEST\"\n /PS \"LH\"\n /X \"00\"\n";
    EXPECT_EQ(rec.argFile, Utf16WithTerminator(sExpected)) << ArgText(rec);
    EXPECT_EQ(Value(L"Popup", L"\\IC_JP\\PopupInk00"), 2u);
}

// One InkMonitorExec run: the IsPopup and Popup values before it, the kind, whether the program
// starts, and Popup afterwards.
struct CMonitorCase {
    int nIsPopup, nPopup;   // -1: missing (a missing key when both are)
    const wchar_t* pszKind;
    bool fStarted;
    DWORD dwPopupAfter;
};
// Read from the rows: L sets Popup to 1, LH sets it to 2, and E or an unknown kind sets 3. A kind
// starts the program only while Popup is below its own value. IsPopup 1, a missing key or an empty
// kind start nothing.
const CMonitorCase kMonitor[] = {
    {0, 0, L"L", true, 1},   {0, 1, L"L", false, 1},  {0, 1, L"LH", true, 2}, {0, 1, L"E", true, 3},
    {0, 3, L"L", false, 3},  {0, 3, L"LH", false, 3}, {0, 3, L"E", false, 3}, {1, 0, L"E", false, 0},
    {0, 0, L"other", true, 3}, {-1, -1, L"E", false, 0xFFFFFFFFu}, {0, 0, L"", false, 0},
};

TEST_F(InkPopupTest, InkMonitorPopupStates) {
    for (const CMonitorCase& c : kMonitor) {
        // The kind is shown by copying its characters into narrow text, which suffices for these
        // ASCII kinds.
        SCOPED_TRACE(testing::Message() << "IsPopup " << c.nIsPopup << " Popup " << c.nPopup << " kind "
                                        << std::string(c.pszKind, c.pszKind + wcslen(c.pszKind)));
        SetUp();
        if (c.nIsPopup >= 0) SetValue(L"IsPopup", DWORD(c.nIsPopup), L"\\IC_JP\\PopupInk00");
        if (c.nPopup >= 0) SetValue(L"Popup", DWORD(c.nPopup), L"\\IC_JP\\PopupInk00");
        const DWORD n = RecordedCalls();
        CInkMonitor monitor;
        EXPECT_EQ(monitor.InkMonitorExec(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), L"FILE:",
                                         L"LUMTEST", c.pszKind),
                  c.fStarted);
        if (c.fStarted) {
            CRecord rec;
            EXPECT_TRUE(WaitForRecord(n + 1, rec));
        } else {
            EXPECT_FALSE(StartedSince(n, kInkMonitorImage));
        }
        EXPECT_EQ(Value(L"Popup", L"\\IC_JP\\PopupInk00"), c.dwPopupAfter);
    }
}

// The mutex named after the printer (through ReplaceBackslash) plus "00" marks the monitor's popup
// as on screen. While it exists, and with an empty port, nothing starts and Popup stays 0.
TEST_F(InkPopupTest, InkMonitorRefusesWhileItsPopupIsUpOrANameIsMissing) {
    SetValue(L"Popup", 0, L"\\IC_JP\\PopupInk00");
    const DWORD n = RecordedCalls();
    CInkMonitor monitor;
    {
        CKernelHandle h(CreateMutexW(nullptr, FALSE, (monitor.ReplaceBackslash(g_pPrinter->Printer().c_str()).GetString() +
                                                      std::wstring(L"00"))
                                                         .c_str()));
        ASSERT_TRUE(h.IsValid());
        EXPECT_FALSE(monitor.InkMonitorExec(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), L"FILE:",
                                            L"LUMTEST", L"L"));
    }
    EXPECT_FALSE(monitor.InkMonitorExec(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), L"", L"LUMTEST",
                                        L"L"));
    EXPECT_FALSE(StartedSince(n, kInkMonitorImage));
    EXPECT_EQ(Value(L"Popup", L"\\IC_JP\\PopupInk00"), 0u);
}

// Four steps in order. Each depends on the values the previous one left under IC_JP\PopupInk00.
TEST_F(InkPopupTest, StatusWindowAsksTheInkMonitorByWarningAndLevel) {
    // Ink end: error code 5 and an empty ink.
    StatusBuff sb = Inks({0, 40, 60, 80});
    sb.byError = 5;
    DWORD n = RecordedCalls();
    Detail(sb)->PopupInkMonitor();
    CRecord rec;
    ASSERT_TRUE(WaitForRecord(n + 1, rec));
    EXPECT_NE(ArgText(rec).find(L" /PS \"E\"\n"), std::wstring::npos) << ArgText(rec);
    // The ink end stores InkRemain 0, the base the next step's rise is measured from.
    EXPECT_EQ(Value(L"InkRemain", L"\\IC_JP\\PopupInk00"), 0u);

    // A risen level resets the state; the first ink warning asks for "L" and
    // remembers the level.
    sb = Inks({18, 40, 60, 80});
    // Only the second of the two warnings is an ink warning, so the loop skips one entry before it
    // starts the program.
    sb.byWarningCount = 2;
    sb.byWarning[0] = 0x30;   // not an ink warning
    sb.byWarning[1] = 0x11;
    n = RecordedCalls();
    Detail(sb)->PopupInkMonitor();
    ASSERT_TRUE(WaitForRecord(n + 1, rec));
    EXPECT_NE(ArgText(rec).find(L" /PS \"L\"\n"), std::wstring::npos) << ArgText(rec);
    EXPECT_EQ(Value(L"LowRemain", L"\\IC_JP\\PopupInk00"), 18u);
    EXPECT_EQ(Value(L"Popup", L"\\IC_JP\\PopupInk00"), 1u);

    // Half the remembered level: "LH".
    sb.byInkLevel[0] = 9;
    n = RecordedCalls();
    Detail(sb)->PopupInkMonitor();
    ASSERT_TRUE(WaitForRecord(n + 1, rec));
    EXPECT_NE(ArgText(rec).find(L" /PS \"LH\"\n"), std::wstring::npos) << ArgText(rec);
    EXPECT_EQ(Value(L"Popup", L"\\IC_JP\\PopupInk00"), 2u);
    EXPECT_EQ(Value(L"InkRemain", L"\\IC_JP\\PopupInk00"), 9u);

    // A level code as minimum leaves the values, and "L" is no longer allowed.
    for (int i = 0; i < 4; ++i) sb.byInkLevel[i] = uint8_t(253 + i % 3);
    n = RecordedCalls();
    Detail(sb)->PopupInkMonitor();
    EXPECT_FALSE(StartedSince(n, kInkMonitorImage));
    EXPECT_EQ(Value(L"InkRemain", L"\\IC_JP\\PopupInk00"), 9u);
    EXPECT_EQ(Value(L"LowRemain", L"\\IC_JP\\PopupInk00"), 18u);

    // Switched off for the printer: an ink end asks nothing.
    sb = Inks({0, 40, 60, 80});
    sb.byError = 5;
    SetValue(L"Popup", 0, L"\\IC_JP\\PopupInk00");
    // Disable 1 under IC_JP stops the run before the state key is touched, so InkRemain keeps 9.
    SetValue(L"Disable", 1, L"\\IC_JP");
    n = RecordedCalls();
    Detail(sb)->PopupInkMonitor();
    EXPECT_FALSE(StartedSince(n, kInkMonitorImage));
    EXPECT_EQ(Value(L"InkRemain", L"\\IC_JP\\PopupInk00"), 9u);
}

// ------------------------------------------------------------ support, service call

class SupportTest : public InkPopupTest {
protected:
    // The driver's Remedan and TS_URL machine keys are cleared before and after each support test.
    void SetUp() override {
        InkPopupTest::SetUp();
        Clean();
    }
    void TearDown() override {
        Clean();
        InkPopupTest::TearDown();
    }
    void Clean() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"software\\NORVA\\" + g_pPrinter->Driver() + L" Remedan").c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"software\\NORVA\\" + g_pPrinter->Driver() + L" TS_URL").c_str());
    }
    void SetMachineText(const std::wstring& sKey, const wchar_t* pszName, const std::wstring& sText) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, (L"software\\NORVA\\" + g_pPrinter->Driver() + sKey).c_str(), TRUE,
                         KEY_ALL_ACCESS);
        key.SetString(pszName, sText.c_str());
    }
};

TEST_F(SupportTest, AKeyFileThatIsMissingGivesWayToTheSupportAddress) {
    // The key file under E names a file that does not exist, so the search falls through to
    // TS_URL. There, with no E sub-key, enumeration gives A before B.
    SetMachineText(L" Remedan\\E", L"KeyFile", InstallDir() + L"\\no such file.key");
    SetMachineText(L" TS_URL\\B", L"TSupportURL", L"http://support.example/b");
    SetMachineText(L" TS_URL\\A", L"TSupportURL", L"http://support.example/a");
    auto p = Detail(Inks({50}));
    p->GetSupportURL();
    EXPECT_EQ(p->m_nSupportKind, 2);
    EXPECT_STREQ(p->m_strSupportURL, L"http://support.example/a");

    // An E sub-key added later overrides A.
    SetMachineText(L" TS_URL\\E", L"TSupportURL", L"http://support.example/e");
    p->GetSupportURL();
    EXPECT_STREQ(p->m_strSupportURL, L"http://support.example/e") << "the sub-key E comes first";

    const std::wstring sKeyFile = InstallDir() + L"\\lummon.prf";   // a file that exists
    // A key file that exists wins over any address, even from a sub-key other than E.
    SetMachineText(L" Remedan\\Z", L"KeyFile", sKeyFile);
    p->GetSupportURL();
    EXPECT_EQ(p->m_nSupportKind, 1);
    EXPECT_STREQ(p->m_strSupportURL, sKeyFile.c_str());
}

// Stands in for ShellExecute. It records the call with the active recorder and returns 2, which is
// not above 32.
HINSTANCE FailedShellExecute(HWND hOwner, LPCWSTR pszVerb, LPCWSTR pszFile, LPCWSTR, LPCWSTR, INT nShow) noexcept {
    CRecordedCall c;
    c.sCall = L"ShellExecute";
    c.sText1 = pszVerb ? pszVerb : L"";
    c.sText2 = pszFile ? pszFile : L"";
    c.nValue1 = UINT(nShow);
    c.hWnd = hOwner;
    CUiCallRecorder::Active()->Record(c);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(2));   // file not found
}

TEST_F(SupportTest, SupportButtonOpensTheAddressAndReportsAFailure) {
    SetMachineText(L" TS_URL\\E", L"TSupportURL", L"http://support.example/e");
    auto p = Detail(Inks({50}));
    p->GetSupportURL();
    {
        CUiCallRecorder rec;
        // With the shell call recorded and not failing, the address is opened once and no box
        // follows.
        p->OnSupportButton();
        const auto calls = rec.CallsOf(L"ShellExecute");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].sText2, L"http://support.example/e");
        EXPECT_EQ(calls[0].nValue1, uintptr_t(SW_SHOWNORMAL));
        EXPECT_TRUE(rec.CallsOf(L"MessageBox").empty());
    }
    {
        CUiCallRecorder rec;
        UiCalls().pfnShellExecute = FailedShellExecute;
        p->OnSupportButton();
        const auto boxes = rec.CallsOf(L"MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].sText1.size(), 2u);
        // A TS_URL address is kind 2, so the failure text ends in " 4".
        EXPECT_EQ(boxes[0].sText1.substr(boxes[0].sText1.size() - 2), L" 4") << boxes[0].sText1;
        EXPECT_EQ(boxes[0].nValue1 & 0xF, uintptr_t(MB_OK));
    }
}

TEST_F(SupportTest, ServiceCallShowsTheStoredMessage) {
    auto p = Detail(Inks({50}));
    {
        // Removes any message left by an earlier run, so the first call finds none.
        CRegistryKey key(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3\\LUMData", TRUE, KEY_ALL_ACCESS);
        RegDeleteValueW(key.GetHandle(), g_pPrinter->Printer().c_str());
    }
    {
        CUiCallRecorder rec;
        p->OnServiceCall();
        EXPECT_TRUE(rec.Calls().empty()) << "no stored message, no box";
    }
    {
        CRegistryKey key(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3\\LUMData", TRUE, KEY_ALL_ACCESS);
        // The message is stored under the printer's name, the name OnServiceCall looks up first.
        key.SetString(g_pPrinter->Printer().c_str(), L"Service error E-21");
    }
    CUiCallRecorder rec;
    p->OnServiceCall();
    const auto boxes = rec.CallsOf(L"MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText1, L"Service error E-21");
    EXPECT_EQ(boxes[0].sText2, L"Service Call Error!");
    EXPECT_TRUE(boxes[0].nValue1 & MB_ICONINFORMATION);
    // The message is removed again so later runs start clean.
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3\\LUMData", FALSE, KEY_ALL_ACCESS);
    RegDeleteValueW(key.GetHandle(), g_pPrinter->Printer().c_str());
}

TEST_F(SupportTest, InkOrderButtonOpensTheShopWithTheInkLevels) {
    SetIoUrlText(L"INK_OrderURL", L"http://shop.example/order?");
    const StatusBuff sb = Inks({50, 20, 70, 90});
    auto p = Detail(sb);
    CUiCallRecorder rec;
    // The answer the recorder gives to the question before the shop opens. IDOK lets it open.
    rec.nMessageBoxAnswer = IDOK;
    p->OnInkOrderBtn();
    const auto calls = rec.CallsOf(L"ShellExecute");
    ASSERT_EQ(calls.size(), 1u);
    // The shop's address, then the ink-status part of the status.
    EXPECT_EQ(calls[0].sText2,
              std::wstring(L"http://shop.example/order?") + CPrinterStatus::GetInkStatusURL(sb).GetString());

    // A cancelled question opens nothing.
    rec.Clear();
    rec.nMessageBoxAnswer = IDCANCEL;
    p->OnInkOrderBtn();
    EXPECT_TRUE(rec.CallsOf(L"ShellExecute").empty());
    // The question was asked once, and cancelling it opened nothing.
    EXPECT_EQ(rec.CallsOf(L"MessageBox").size(), 1u);
}

}  // namespace

// ------------------------------------------------------------ troubleshooting

namespace {

// A troubleshooting type, the value handed with it, and the line the utility library writes, with
// %ls for the printer name.
struct CTroubleCase {
    DWORD dwType;
    int nValue;
    const char* pszLogLine;   // what the utility library logged; null: nothing
};
const CTroubleCase kTrouble[] = {
    {TROUBLESHOOT_TYPE_UTILITY, 0, "UtInkReplacementW;%ls;0"},
    {TROUBLESHOOT_TYPE_WINDOW, 7, "WndInkReplacementW;%ls;7"},
    {TROUBLESHOOT_TYPE_SETUP, 0, "UtSetupfromLumW;%ls;0"},
    {TROUBLESHOOT_TYPE_PAPERJAM, 0, "WndMethodPaperJamW;%ls;0"},
};

// Reads the whole file in binary. A missing file gives an empty string.
std::string ReadAll(const std::wstring& sPath) {
    std::string s;
    if (FILE* pf = _wfopen(sPath.c_str(), L"rb")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pf)) > 0;) s.append(buf, n);
        fclose(pf);
    }
    return s;
}

}  // namespace

TEST_F(InkPopupTest, TroubleshootingCallsTheUtilityEntryOfItsType) {
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sLog = std::wstring(szTemp) + L"lum_trouble_calls.txt";
    DeleteFileW(sLog.c_str());
    // The utility library writes its log to the file this variable names. It is cleared at the
    // end.
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", sLog.c_str());
    const CRefString strSaved = BaseInfo().UtilityDllName;
    // OnTroubleShootButton takes the library name from BaseInfo, so it is swapped here and
    // restored afterwards.
    BaseInfo().UtilityDllName = (CPrinterFixture::ProgramDir() + L"\\lummaint_full.dll").c_str();
    for (const CTroubleCase& c : kTrouble) {
        SCOPED_TRACE(c.dwType);
        DeleteFileW(sLog.c_str());
        StatusClassInfo info;
        const StatusBuff sb = Inks({50});
        info.pStatusBuff = &sb;
        // These are what GetTroubleDialogInfo hands back to OnTroubleShootButton.
        info.dwTsType = c.dwType;
        info.nTsValue = c.nValue;
        auto p = Detail(sb);
        // Replaces the status made by Detail with one that also carries the troubleshooting type.
        p->m_pPrinterStatus = std::make_unique<CPrinterStatus>(info, 0);
        // Auto-hide is on beforehand, to see it come back after the utility call.
        p->m_fAutoHide = 1;
        p->OnTroubleShootButton();
        char szLine[512];
        snprintf(szLine, sizeof szLine, c.pszLogLine, g_pPrinter->Printer().c_str());
        EXPECT_EQ(ReadAll(sLog), std::string(szLine) + "\r\n");   // the library writes in text mode
        EXPECT_EQ(p->m_fAutoHide, 1) << "auto-hide comes back";
        EXPECT_EQ(p->m_fTroubleshooting, 0);
    }
    // A library without the entries, and no library at all, call nothing.
    DeleteFileW(sLog.c_str());
    RunTroubleUtility(TROUBLESHOOT_TYPE_UTILITY, (CPrinterFixture::ProgramDir() + L"\\lummaint_none.dll").c_str(),
                      L"P", L"D", L"O", L"M", 0);
    RunTroubleUtility(TROUBLESHOOT_TYPE_UTILITY, L"C:\\no such folder\\lumutil.dll", L"P", L"D", L"O", L"M", 0);
    // Neither call wrote to the log.
    EXPECT_EQ(ReadAll(sLog), "");
    BaseInfo().UtilityDllName = strSaved;
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", nullptr);
}

// ------------------------------------------------------------ the live window

namespace {

// Tests the WS_VISIBLE style bit, so a button counts as shown even when its parent window is
// hidden.
bool ItemShown(HWND hDlg, int nId) {
    HWND h = GetDlgItem(hDlg, nId);
    return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace

class LiveWindowTest : public InkPopupTest {
protected:
    void SetUp() override {
        InkPopupTest::SetUp();
        // The simulated printer reports low ink for every live-window test unless a step switches
        // the scenario.
        SetScenario(L"inklow");
    }
    void TearDown() override {
        // The simulation's printer entry is removed after each test.
        LumSimClear(g_pPrinter->Printer().c_str());
        InkPopupTest::TearDown();
    }
    static void SetScenario(const wchar_t* pszScenario) {
        ASSERT_TRUE(LumSimSetPrinter(g_pPrinter->Printer().c_str(),
                                     LumSimPrinter{pszScenario, L"local", L"LUMTEST", nullptr}));
    }
    static int Start(int nType) {
        return PrStartView(nType, g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                           g_pPrinter->Model(), g_pPrinter->Profile().c_str(),
                           g_pPrinter->ResourceLibrary().c_str(), nullptr, 0);
    }
};

// The status window on ink low: the ink-order decision starts the ink-order
// program (until its dialog is on screen), and the window offers the driver's
// where-to-buy button, captured with pixel probes.
TEST_F(LiveWindowTest, InkLowOffersTheInkOrderAndStartsTheProgram) {
    SetIoUrl(L"EnablePopup", 1);
    SetIoUrlText(L"Custom_BtnWhereToBuy", L"Where to buy ink");
    const std::wstring sKeyPart = m_sKey.substr(m_sKey.rfind(L'\\') + 1);
    const DWORD n = RecordedCalls();
    CRecord first;
    bool fFirst = false;
    CKernelHandle hDialogOpen;
    CPicture pic;
    RECT rcButton{};
    std::wstring sCaption;
    bool fButton = false;
    DWORD dwDisplayTips[2] = {};
    int cy[3] = {};
    // The steps run in sequence. The whole script has WalkMs to finish, which TimedOut checks
    // afterwards.
    CUiScript script(lumtest::WalkMs());
    script
        .Then([&](CUiScript&) {
            // The first ink-order start; afterwards the program's dialog is
            // "on screen" (its mutex held), which stops further starts.
            // Every status reply (one a second) starts it again until then.
            if (RecordedCalls() <= n) return false;
            // With this mutex held, CheckPopupState sees the program's dialog as open, which stops
            // further starts.
            hDialogOpen.Reset(CreateMutexW(nullptr, FALSE, (L"/P " + sKeyPart + L"/M lum inkorder.exe").c_str()));
            fFirst = WaitForRecord(n + 1, first);
            return true;
        })
        // The dialog is on screen: for a while the window starts nothing more.
        .Wait(lumtest::QuietMs())
        .Then([&](CUiScript&) {
            // Before the window exists there is nothing to inspect, and returning false waits for
            // a later tick.
            CDetail* p = LumRunningDetail();
            if (!p || !p->m_hWnd || !IsWindowVisible(p->m_hWnd)) return false;
            fButton = ItemShown(p->m_hWnd, IDC_BUTTON_INKORDER);
            sCaption = p->m_pView ? std::wstring(p->m_pView->m_buttonView.m_inkOrder.m_strCaption.GetString()) : L"";
            if (!CaptureWindow(p->m_hWnd, pic)) return false;
            // The button rectangle in window coordinates, for the pixel probes on the captured
            // picture.
            rcButton = ChildRectIn(p->m_hWnd, GetDlgItem(p->m_hWnd, IDC_BUTTON_INKORDER));
            RECT rc{};
            GetWindowRect(p->m_hWnd, &rc);
            cy[0] = rc.bottom - rc.top;
            return true;
        })
        .Then([&](CUiScript&) {
            // The tips fold away and come back; the choice is kept.
            CDetail* p = LumRunningDetail();
            RECT rc{};
            // Each tips command toggles the fold. Folding writes DisplayTips 0, and unfolding
            // writes 1.
            SendMessageW(p->m_hWnd, WM_COMMAND, IDC_TIPS_BTN, 0);
            dwDisplayTips[0] = Value(L"DisplayTips");
            GetWindowRect(p->m_hWnd, &rc);
            cy[1] = rc.bottom - rc.top;
            SendMessageW(p->m_hWnd, WM_COMMAND, IDC_TIPS_BTN, 0);
            dwDisplayTips[1] = Value(L"DisplayTips");
            GetWindowRect(p->m_hWnd, &rc);
            cy[2] = rc.bottom - rc.top;
            return true;
        })
        .Then([](CUiScript&) {
            // The simulated printer is switched to ready before the window is closed with IDOK.
            SetScenario(L"ready");
            return true;
        })
        .Then([](CUiScript&) {
            CDetail* p = LumRunningDetail();
            if (!p) return false;
            SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
            return true;
        });
    // The script starts first, so it can drive the window while Start runs it.
    script.Start();
    // The detail window must end with 0.
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    ASSERT_TRUE(fFirst) << "ticks " << script.Ticks() << " finished " << script.Finished() << " calls "
                        << RecordedCalls() << " from " << n;

    // The sim's ink low: levels 80, 65, 5, 35; the first border line (20) was
    // set at the start, so the popup is for the smallest line above 5.
    EXPECT_NE(ArgText(first).find(L" /T \"AUTO10\"\n"), std::wstring::npos) << ArgText(first);
    // The /L field holds each level as two hex digits: 80, 65, 5 and 35 give 50, 41, 05 and 23.
    EXPECT_NE(ArgText(first).find(L"/L \"50410523\"\n"), std::wstring::npos) << ArgText(first);
    EXPECT_EQ(first.sCommandLine, L"\"" + InkOrderExe() + L"\" /FU \"" + first.sArgFileName + L"\"");
    // The level was stored as 20 at the window's start and stays. The last level now holds the low
    // ink, 5.
    EXPECT_EQ(Value(L"InkOrderLevel_1"), 20u);
    EXPECT_EQ(Value(L"InkOrderLast_1"), 5u);
    // Once the dialog is on screen the starts stop: a moment later nothing more.
    hDialogOpen.Reset();
    // A few starts can land between the first record and taking the mutex, so up to three in all
    // are allowed.
    EXPECT_LE(RecordedCalls(), n + 3) << "starts went on while the dialog was on screen";

    EXPECT_TRUE(fButton);
    EXPECT_EQ(sCaption, L"Where to buy ink");
    EXPECT_EQ(dwDisplayTips[0], 0u);
    EXPECT_EQ(dwDisplayTips[1], 1u);
    // Folding the tips away never makes the window taller.
    EXPECT_LE(cy[1], cy[0]);
    EXPECT_EQ(cy[2], cy[0]) << "unfolded, the window has its first height again";

    // Pixel probes: the window is painted, and the where-to-buy button is
    // drawn with its caption (ink on its face, not one flat colour).
    ASSERT_FALSE(pic.IsEmpty());
    SavePicture(pic, L"ink_low_status_popup");
    ASSERT_GT(rcButton.right - rcButton.left, 10);
    ASSERT_GT(rcButton.bottom - rcButton.top, 5);
    const int nArea = (rcButton.right - rcButton.left) * (rcButton.bottom - rcButton.top);
    // The face colour is sampled at the middle of the button, two pixels below its top edge.
    const COLORREF crFace = pic.At((rcButton.left + rcButton.right) / 2, rcButton.top + 2);
    const int nFace = pic.Count(rcButton, crFace);
    EXPECT_LT(nFace, nArea) << "the caption is drawn on the button";
    EXPECT_GT(nFace, nArea / 3) << "the button has a face";
    // More than a quarter of the window is white, a sign that it was painted.
    EXPECT_GT(pic.Count(RECT{0, 0, pic.Width(), pic.Height()}, RGB(255, 255, 255)), pic.Width() * pic.Height() / 4);
}

// ------------------------------------------------------------ the ink-order dialog's record

TEST_F(InkPopupTest, InkOrderInfoIsRebuiltFromTheRecordAndTheDriversKey) {
    SetIoUrlText(L"BorderLine", L"25,12");
    SetIoUrlText(L"Custom_BtnRemindMeLater", L"Later");
    SetIoUrl(L"EnablePopup", 1);
    CInkOrderInfo info;
    // A null record fails, and so does a null module with a valid record.
    EXPECT_FALSE(info.ReBuildOrderInfo(nullptr, nullptr));
    const std::wstring sPrinter = g_pPrinter->Printer(), sDriver = g_pPrinter->Driver();
    InkOrderExpInfo rec{sPrinter.c_str(), sDriver.c_str(), L"FILE:", L"LUMTEST", 5, L"0A1eNA", L"http://o/",
                        L"TANK1", L"0401", L"6402"};
    EXPECT_FALSE(info.ReBuildOrderInfo(nullptr, &rec));
    ASSERT_TRUE(info.ReBuildOrderInfo(GetModuleHandleW(nullptr), &rec));
    EXPECT_EQ(info.m_nOrderType, 5);
    EXPECT_STREQ(info.m_strPrinterName, sPrinter.c_str());
    EXPECT_STREQ(info.m_strOrderURL, L"http://o/");
    // The two border values land in slots 0 and 2 here.
    EXPECT_EQ(info.m_borders.dw[0], 25u);
    EXPECT_EQ(info.m_borders.dw[2], 12u);
    EXPECT_STREQ(info.m_strCustom[1], L"Later");
    EXPECT_TRUE(info.m_strCustom[0].IsEmpty()) << "empty: the dialog keeps its resource text";
    EXPECT_EQ(info.m_wInkCode, 64);
    EXPECT_EQ(info.m_cartridge[0].nNotifyCode, 4);
    EXPECT_EQ(info.m_nLevelCount, 3);
    EXPECT_EQ(info.m_fLevelsValid, 1);
    EXPECT_EQ(info.GetInkQuantity(0), 10);
    EXPECT_EQ(info.GetInkQuantity(1), 30);
    EXPECT_EQ(info.GetInkQuantity(2), 255);
    // An index outside the levels, above or below, reads -1.
    EXPECT_EQ(info.GetInkQuantity(4), -1);
    EXPECT_EQ(info.GetInkQuantity(-1), -1);
    EXPECT_TRUE(info.IsPopupEnabled());
    SetValue(L"IoEnablePopup", 0);
    EXPECT_FALSE(info.IsPopupEnabled()) << "the user's switch decides";
    CRefString str;
    EXPECT_FALSE(info.GetCartridgeText(1, 1, str));
    EXPECT_FALSE(info.GetCartridgeText(0, 3, str));
}

TEST_F(InkPopupTest, InkMonitorWritesNothingWhenThePrinterKeyLeavesNoRoomForItsOwn) {
    // A per-printer path with room for nothing behind it: the ink monitor's
    // key name cannot be built, and the values must not land in the user's
    // root key instead.
    const std::wstring sLong = m_sKey + L"\\" + std::wstring(250 - m_sKey.size(), L'k');
    // The long path still fits in MAX_PATH, so only the ink monitor's own key name overflows.
    ASSERT_LT(sLong.size(), size_t(MAX_PATH));
    ASSERT_TRUE(InkMonitorStateKey(sLong.c_str()).IsEmpty());
    const wchar_t* const apszValues[] = {L"Popup", L"Color", L"InkRemain"};
    // Any leftovers in the root are cleared first, so the check sees only this run's writes.
    for (const wchar_t* psz : apszValues) RegDeleteValueW(HKEY_CURRENT_USER, psz);
    StatusBuff sb = Inks({30, 40, 60, 80});
    auto p = Detail(sb);
    p->m_strPrinterKey = sLong.c_str();
    p->PopupInkMonitor();
    for (const wchar_t* psz : apszValues) {
        // Each value must be absent from the root key. Anything found there is removed again so
        // later runs start clean.
        EXPECT_NE(RegQueryValueExW(HKEY_CURRENT_USER, psz, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
            << static_cast<const wchar_t*>(psz) << " was written to the root key";
        RegDeleteValueW(HKEY_CURRENT_USER, psz);
    }
}
