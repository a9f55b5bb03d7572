// The ink-order exports and the ink-order dialog end to end under Wine: a
// fixture printer whose driver names this test program as its host, the
// simulated printer for the status the dialog reads, the host-program
// recorder for the command lines, and meter windows that record what the
// dialog sends them.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <winspool.h>

#include <algorithm>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dialog_testutil.h"
#include "dialogs/inkmeter.h"
#include "dialogs/inkorder_ids.h"
#include "dialogs/inkorderexports.h"
#include "foundation/handles.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/monfixture.h"
#include "monitor/printerstatus.h"
#include "standins/resdll/inkorder_ids.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// Evaluated during static initialisation, so the end-on-crash handling is set up before main and
// before any test runs.
const bool g_fFilter = winharness::EndProcessOnCrash();
// A zero-size query returns the length the value needs, which is nonzero whenever
// LUM_INKORDER_TRACE exists. Tracing is therefore switched on by the variable's presence, whatever
// its value, and its output goes to the fixed folder.
const bool g_fTrace = [] {
    if (GetEnvironmentVariableW(L"LUM_INKORDER_TRACE", nullptr, 0)) {
        TraceLogOverrideFolder(L"C:\\lumtrace");
        TraceLogSetSwitch(true);
    }
    return true;
}();

// The base name handed to the fixture's printer install.
constexpr wchar_t kBase[] = L"Lumen3 Ink Order";
// The name of the extra printer that the same-driver tests add with the fixture printer's driver.
constexpr wchar_t kSecondPrinter[] = L"Lumen3 Ink Order Second";
// The HKCU key the recorder program writes to: a "Calls" count plus one numbered subkey per call,
// each holding that call's CommandLine.
constexpr wchar_t kRecKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";
// Written as INK_OrderURL by the environment; the tests expect to find it in the handed
// information and in the address the buy-now button opens.
constexpr wchar_t kOrderUrl[] = L"http://shop.example/order?";

// Shared by every fixture below; it is created once by the environment and reset only when the
// environment tears down.
std::unique_ptr<CLumMonPrinter> g_pPrinter;
// Every fixture asserts this in SetUp, so a failed install fails each test instead of running it
// against no printer.
bool g_fInstalled = false;

// Full path of this test program, used both as the driver's DepExe value and for the mutex name
// the export builds.
std::wstring SelfPath() {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    return sz;
}

// Runs SetUp once before all tests and TearDown once after them, so the printer, its simulated
// status and its IO_URL key are shared by all fixtures.
class InkOrderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = kBase;
        // This program is the printer's host program, as the ink-order program would be.
        options.driverValues = {{L"DepExe", SelfPath()}};
        options.sInkTankType = L"TANK1";
        // On failure the simulated status and the registry are left alone; the fixtures' assertion
        // on g_fInstalled reports it.
        g_fInstalled = g_pPrinter->Install(options);
        if (!g_fInstalled) return;
        // The printer reports the fixture's model, four inks and the code of a known cartridge.
        LumSimClear(g_pPrinter->Printer().c_str());
        LumSimSetString(g_pPrinter->Printer().c_str(), L"Model", kLumMonModel);
        LumSimSetNumber(g_pPrinter->Printer().c_str(), L"FirstInkCode", 0x40);
        // The IO_URL key is named after the installed driver, so it can only be built after
        // Install has run.
        const std::wstring sIoUrl = L"Software\\NORVA\\" + g_pPrinter->Driver() + L" IO_URL";
        CRegistryKey key(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), TRUE, KEY_ALL_ACCESS);
        key.SetString(L"INK_OrderURL", kOrderUrl);
    }
    // Clears the simulated status and deletes the IO_URL tree, including values the custom-text
    // test may have left, before the printer object is released.
    void TearDown() override {
        if (g_pPrinter) {
            LumSimClear(g_pPrinter->Printer().c_str());
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\NORVA\\" + g_pPrinter->Driver() + L" IO_URL").c_str());
        }
        g_pPrinter.reset();
    }
};
// Registered during static initialisation; gtest takes ownership of the environment and runs it
// around every test in the program.
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new InkOrderEnvironment);

// ------------------------------------------------------------ what the dialog was handed

struct CHandedInfo {
    std::wstring sResource, sPrinter, sDriver, sPort, sModel;
    int nType = 0;
    std::wstring sRemain, sUrl, sTank, sNotify, sInkCode;
};
// Filled by RecordDialog in call order; each test that reads it clears it first.
std::vector<CHandedInfo> g_handed;
// Results of the nested export call made from inside the hook.
std::vector<int> g_nestedResults;
// Set by a test to make the next hook call start one nested export call; the hook resets it.
bool g_fNestOnce = false;

// Maps null to an empty string, because building a std::wstring from a null pointer is undefined.
std::wstring Text(LPCWSTR psz) { return psz ? psz : L""; }

// Installed as the pfnDialog hook, so the export calls this in place of the modal dialog. The
// aggregate order below matches CHandedInfo's fields.
int RecordDialog(LPCWSTR pszResource, const InkOrderExpInfo& info) {
    g_handed.push_back({Text(pszResource), Text(info.pszPrinterName), Text(info.pszDriverName),
                        Text(info.pszPortName), Text(info.pszModelID), info.nOrderType, Text(info.pszInkRemain),
                        Text(info.pszOrderURL), Text(info.pszInkTankType), Text(info.pszNotifyCode),
                        Text(info.pszInkCode)});
    // The flag is cleared before the nested call, so if that call did reach the hook, it would
    // record itself and not nest again.
    if (g_fNestOnce) {
        // A second call while this "dialog" is up, as a second click of the host program would make.
        g_fNestOnce = false;
        const TavrimPopUpRecord rec{L"AUTO20", L"10101010", L"04", L"64"};
        g_nestedResults.push_back(PrTavrimPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(),
                                                g_pPrinter->Port(), g_pPrinter->Model(), &rec));
    }
    // 2 is the code the dialog's own ways of ending give, so the export sees a normal end.
    return 2;
}

// Each test installs only the dialog hook; TearDown passes null, so later fixtures get the
// export's default behaviour.
class InkOrderExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        g_handed.clear();
        g_nestedResults.clear();
        g_fNestOnce = false;
        CInkOrderExportHooks hooks;
        hooks.pfnDialog = RecordDialog;
        SetInkOrderExportHooksForTest(&hooks);
    }
    void TearDown() override { SetInkOrderExportHooksForTest(nullptr); }

    // Calls the export with the fixture printer's names and the given record, returning what the
    // export answers.
    int Call(const TavrimPopUpRecord* pRecord) {
        return PrTavrimPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                             g_pPrinter->Model(), pRecord);
    }
};

// One mode string, the order type the dialog should receive for it, and the remain text it should
// carry.
struct COrderCase {
    const wchar_t* pszMode;
    int nType;   // 0: no dialog
    const wchar_t* pszRemain;   // what the dialog gets
};

// Modes are matched without regard to case. MENU gives type 3 with an empty remain text; AUTO20,
// auto10, Auto05 and AUTO00 give types 4 to 7 with the record's remain text. Other modes,
// including AUTO15, the empty string and MENU2, open nothing.
TEST_F(InkOrderExportTest, OrderModesAsATable) {
    const COrderCase cases[] = {
        {L"MENU", 3, L""},           {L"menu", 3, L""},           {L"AUTO20", 4, L"3C0F0464"},
        {L"auto10", 5, L"3C0F0464"}, {L"Auto05", 6, L"3C0F0464"}, {L"AUTO00", 7, L"3C0F0464"},
        {L"AUTO15", 0, nullptr},     {L"", 0, nullptr},           {L"MENU2", 0, nullptr},
    };
    for (const COrderCase& c : cases) {
        g_handed.clear();
        const TavrimPopUpRecord rec{c.pszMode, L"3C0F0464", L"04", L"64"};
        // The export answers 1 whether or not it opened the dialog.
        EXPECT_EQ(Call(&rec), 1) << c.pszMode;
        if (c.nType == 0) {
            EXPECT_TRUE(g_handed.empty()) << c.pszMode;
            continue;
        }
        ASSERT_EQ(g_handed.size(), 1u) << c.pszMode;
        const CHandedInfo& h = g_handed[0];
        EXPECT_EQ(h.nType, c.nType) << c.pszMode;
        EXPECT_EQ(h.sRemain, c.pszRemain) << c.pszMode;
        EXPECT_EQ(h.sPrinter, g_pPrinter->Printer());
        EXPECT_EQ(h.sDriver, g_pPrinter->Driver());
        EXPECT_EQ(h.sPort, L"FILE:");
        EXPECT_EQ(h.sModel, kLumMonModel);
        EXPECT_EQ(h.sUrl, kOrderUrl);
        EXPECT_EQ(h.sTank, L"TANK1");
        EXPECT_EQ(h.sNotify, L"04");
        EXPECT_EQ(h.sInkCode, L"64");
        // The resource library path is compared without case, since the export and the fixture may
        // spell its casing differently.
        EXPECT_EQ(_wcsicmp(h.sResource.c_str(), g_pPrinter->ResourceLibrary().c_str()), 0) << h.sResource;
    }
}

// A null record is answered with 1 without calling the hook.
TEST_F(InkOrderExportTest, NullRecordOpensNothingAndAnswersOne) {
    EXPECT_EQ(Call(nullptr), 1);
    EXPECT_TRUE(g_handed.empty());
}

// The nested call comes while the first call is still inside the hook. It must answer 1 without
// reaching the hook, and the guard must be gone once the outer call returns.
TEST_F(InkOrderExportTest, ASecondCallWhileTheDialogIsUpOpensNoSecondDialog) {
    g_fNestOnce = true;
    const TavrimPopUpRecord rec{L"AUTO10", L"3C0F0464", L"04", L"64"};
    EXPECT_EQ(Call(&rec), 1);
    ASSERT_EQ(g_nestedResults.size(), 1u);
    EXPECT_EQ(g_nestedResults[0], 1);
    EXPECT_EQ(g_handed.size(), 1u);
    // Once the first dialog is gone, the next call opens one again.
    EXPECT_EQ(Call(&rec), 1);
    EXPECT_EQ(g_handed.size(), 2u);
}

// The name is "/P " + the target subkey + "/M " + the program's file name after its last
// backslash. For subkey K and program C:\t\run.exe, that gives "/P K/M run.exe".
TEST_F(InkOrderExportTest, TheDialogsMutexNamesTheTargetAndTheProgram) {
    wchar_t szSub[MAX_PATH] = {};
    ASSERT_EQ(GetTargetSubKeyName(g_pPrinter->Printer().c_str(), szSub), 1);
    const std::wstring sSelf = SelfPath();
    const std::wstring sName = L"/P " + std::wstring(szSub) + L"/M " + sSelf.substr(sSelf.rfind(L'\\') + 1);
    // Held by another: the call stops before the dialog.
    CKernelHandle hMutex(CreateMutexW(nullptr, TRUE, sName.c_str()));
    ASSERT_TRUE(hMutex);
    const TavrimPopUpRecord rec{L"MENU", L"", L"", L""};
    EXPECT_EQ(Call(&rec), 1);
    EXPECT_TRUE(g_handed.empty());
    ReleaseMutex(hMutex.Get());
    // Releasing and then closing the only handle destroys the named mutex, so the next call can
    // open the dialog.
    hMutex.Reset();
    EXPECT_EQ(Call(&rec), 1);
    EXPECT_EQ(g_handed.size(), 1u);
}

// An unknown name answers 0 and empties the output buffer; an upper-cased copy of the real name
// also answers 0, so the lookup is case-sensitive. Only the exact name answers 1. GetTargetPrnKey
// uses the other convention, answering 0 on success, and builds kLocalTargetRoot, a backslash and
// that subkey.
TEST_F(InkOrderExportTest, TargetSubKeyByExactName) {
    wchar_t szSub[MAX_PATH] = L"left over";
    EXPECT_EQ(GetTargetSubKeyName(L"No Such Printer Anywhere", szSub), 0);
    EXPECT_EQ(szSub[0], L'\0');
    std::wstring sUpper = g_pPrinter->Printer();
    std::transform(sUpper.begin(), sUpper.end(), sUpper.begin(), towupper);
    EXPECT_EQ(GetTargetSubKeyName(sUpper.c_str(), szSub), 0);
    ASSERT_EQ(GetTargetSubKeyName(g_pPrinter->Printer().c_str(), szSub), 1);
    wchar_t szPath[kTargetPathUnits] = {};
    ASSERT_EQ(GetTargetPrnKey(g_pPrinter->Printer().c_str(), FALSE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(kLocalTargetRoot) + L"\\" + szSub, szPath);
}

// The tank type is read from the value the fixture install wrote, TANK1. A missing value name or
// an unknown printer answers 0.
TEST_F(InkOrderExportTest, InkTankTypeFromTheInstallScript) {
    CRefString s;
    EXPECT_EQ(GetInkTankType(L"InkTankType", g_pPrinter->Printer().c_str(), 1, s), 1);
    EXPECT_EQ(s, L"TANK1");
    EXPECT_EQ(GetInkTankType(L"NoSuchValue", g_pPrinter->Printer().c_str(), 1, s), 0);
    EXPECT_EQ(GetInkTankType(L"InkTankType", L"No Such Printer Anywhere", 1, s), 0);
}

// ------------------------------------------------------------ the host program per printer

DWORD RecordedCalls() {
    // 0 when the recorder has never run and so has not created its key.
    CRegistryKey key(HKEY_CURRENT_USER, kRecKey, FALSE, KEY_READ);
    return key.IsOpen() ? key.QueryDWORD(L"Calls", 0) : 0;
}

// Waits for record n: the started recorder is up and has written it.
bool WaitForCommandLine(DWORD n, std::wstring& sCommand) {
    // Records are numbered from 1, so record n exists once Calls has reached n. The wait is
    // bounded by the harness's window.
    if (!lumtest::WaitUntil([n] { return RecordedCalls() >= n; }, lumtest::WindowMs())) return false;
    CRegistryKey key(HKEY_CURRENT_USER, (std::wstring(kRecKey) + L"\\" + std::to_wstring(n)).c_str(), FALSE,
                     KEY_READ);
    if (!key.IsOpen()) return false;
    sCommand = key.QueryString(L"CommandLine").GetString();
    return true;
}

// Looks for a live recorder process by matching the executable name without case across a process
// snapshot.
bool RecorderRunning() {
    CKernelHandle hSnap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // CreateToolhelp32Snapshot reports failure with INVALID_HANDLE_VALUE rather than null, so both
    // are checked.
    if (!hSnap || hSnap.Get() == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL f = Process32FirstW(hSnap.Get(), &pe); f; f = Process32NextW(hSnap.Get(), &pe))
        if (_wcsicmp(pe.szExeFile, L"hostrec_standin.exe") == 0) return true;
    return false;
}

// A second printer of the same driver, so that the walk has two to start.
class CSecondPrinter {
public:
    CSecondPrinter(const std::wstring& sName, const std::wstring& sDriver, const wchar_t* pszPort) : m_sName(sName) {
        PRINTER_INFO_2W pi{};
        pi.pPrinterName = const_cast<LPWSTR>(sName.c_str());
        pi.pPortName = const_cast<LPWSTR>(pszPort);
        pi.pDriverName = const_cast<LPWSTR>(sDriver.c_str());
        pi.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
        pi.pDatatype = const_cast<LPWSTR>(L"RAW");
        Delete();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        if (h) ClosePrinter(h);
        // Only the handle tells whether AddPrinterW succeeded; it is closed at once because the
        // printer stays installed without it.
        m_fAdded = h != nullptr;
    }
    ~CSecondPrinter() { Delete(); }
    bool IsAdded() const noexcept { return m_fAdded; }

private:
    void Delete() {
        PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        // A printer that cannot be opened, for example because it does not exist, is left as it
        // is.
        if (!OpenPrinterW(const_cast<LPWSTR>(m_sName.c_str()), &h, &pd)) return;
        DeletePrinter(h);
        ClosePrinter(h);
    }
    std::wstring m_sName;
    bool m_fAdded = false;
};

// Points the export's caller path at the recorder program, so each start it makes writes the
// command line it got into kRecKey instead of running the real host program.
class SameDriversTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        m_sRecorder = CPrinterFixture::ProgramDir() + L"\\hostrec_standin.exe";
        CInkOrderExportHooks hooks;
        hooks.pszCallerPath = m_sRecorder.c_str();
        SetInkOrderExportHooksForTest(&hooks);
    }
    void TearDown() override { SetInkOrderExportHooksForTest(nullptr); }

    // The exact command line expected for one printer. For printer P on FILE:, it is "<recorder>"
    // /A /T "MENU" /P "P" /O"FILE:" /D "<driver>" /M "<model>". Note there is no space after /O.
    std::wstring Expected(const std::wstring& sPrinter) const {
        return L"\"" + m_sRecorder + L"\" /A /T \"MENU\" /P \"" + sPrinter + L"\" /O\"FILE:\" /D \"" +
               g_pPrinter->Driver() + L"\" /M \"" + kLumMonModel + L"\"";
    }
    std::wstring m_sRecorder;
};

// Both printers of the driver must be started; their order is not fixed, so the two command lines
// are compared as sets.
TEST_F(SameDriversTest, MenuStartsTheExactCommandLineForEachPrinterOfTheDriver) {
    CSecondPrinter second(kSecondPrinter, g_pPrinter->Driver(), L"FILE:");
    ASSERT_TRUE(second.IsAdded());
    const DWORD dwBefore = RecordedCalls();
    EXPECT_EQ(PrTavrSameDrvs(g_pPrinter->Driver().c_str(), kLumMonModel, L"MENU"), 1);
    std::set<std::wstring> seen;
    for (DWORD n = dwBefore + 1; n <= dwBefore + 2; ++n) {
        std::wstring s;
        ASSERT_TRUE(WaitForCommandLine(n, s)) << n;
        seen.insert(s);
    }
    const std::set<std::wstring> expected = {Expected(g_pPrinter->Printer()), Expected(kSecondPrinter)};
    EXPECT_EQ(seen, expected);
}

// Only the exact upper-case MENU starts anything. For every other mode, including null,
// PrTavrSameDrvs still answers 1 while ExecuteInkOrderWithSameDrivers answers 0.
TEST_F(SameDriversTest, OtherModesStartNothing) {
    for (const wchar_t* pszMode : {L"menu", L"Menu", L"AUTO20", L"", static_cast<const wchar_t*>(nullptr)}) {
        const DWORD dwBefore = RecordedCalls();
        EXPECT_EQ(PrTavrSameDrvs(g_pPrinter->Driver().c_str(), kLumMonModel, pszMode), 1);
        EXPECT_EQ(ExecuteInkOrderWithSameDrivers(g_pPrinter->Driver().c_str(), kLumMonModel, pszMode), 0);
        // A started program is either running now or has already written its record.
        EXPECT_FALSE(RecorderRunning());
        EXPECT_EQ(RecordedCalls(), dwBefore);
    }
}

// The fixture printer is still started, and the walk answers 1, but the printer whose name holds a
// quote must give no command line.
TEST_F(SameDriversTest, APrinterNameWithAQuoteIsNotStarted) {
    const std::wstring sQuoted = L"Lumen3 \"Quoted\" /X";
    CSecondPrinter quoted(sQuoted, g_pPrinter->Driver(), L"FILE:");
    ASSERT_TRUE(quoted.IsAdded());
    const DWORD dwBefore = RecordedCalls();
    EXPECT_EQ(ExecuteInkOrderWithSameDrivers(g_pPrinter->Driver().c_str(), kLumMonModel, L"MENU"), 1);
    std::wstring s;
    ASSERT_TRUE(WaitForCommandLine(dwBefore + 1, s));
    EXPECT_EQ(s, Expected(g_pPrinter->Printer()));
    // The quoted printer's program would show as a second record.
    EXPECT_FALSE(lumtest::WaitUntil([&] { return RecordedCalls() > dwBefore + 1; }, lumtest::QuietMs()));
    EXPECT_FALSE(RecorderRunning());
    EXPECT_EQ(RecordedCalls(), dwBefore + 1);
}

// Loads the built monitor library itself and calls both exports through GetProcAddress, checking
// the same results as the linked-in calls. The lower-case "menu" starts no recorder.
TEST_F(SameDriversTest, TheBuiltLibraryExportsBothWithTheirResults) {
    const std::wstring sLibrary = g_pPrinter->MonitorLibrary();
    ASSERT_FALSE(sLibrary.empty());
    CLibrary hMon(LoadLibraryW(sLibrary.c_str()));
    ASSERT_TRUE(hMon);
    const auto pfnPopUp =
        reinterpret_cast<PFN_PrTavrimPopUp>(reinterpret_cast<void*>(GetProcAddress(hMon.Get(), "PrTavrimPopUp")));
    const auto pfnSame =
        reinterpret_cast<PFN_PrTavrSameDrvs>(reinterpret_cast<void*>(GetProcAddress(hMon.Get(), "PrTavrSameDrvs")));
    ASSERT_NE(pfnPopUp, nullptr);
    ASSERT_NE(pfnSame, nullptr);
    EXPECT_EQ(pfnPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                       g_pPrinter->Model(), nullptr),
              1);
    // An unknown mode opens no dialog: the call returns at once with 1.
    const TavrimPopUpRecord rec{L"LATER", L"", L"", L""};
    EXPECT_EQ(pfnPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                       g_pPrinter->Model(), &rec),
              1);
    const DWORD dwBefore = RecordedCalls();
    EXPECT_EQ(pfnSame(g_pPrinter->Driver().c_str(), kLumMonModel, L"menu"), 1);
    EXPECT_FALSE(RecorderRunning());
    EXPECT_EQ(RecordedCalls(), dwBefore);
}

// ------------------------------------------------------------ the dialog itself

// Meter windows that keep every command the dialog sends them.
struct CMeterCall {
    int nControl;
    int nCommand;
    bool fRecord;
    std::array<int32_t, 70> slots;
};
std::vector<CMeterCall> g_meterCalls;

// Records each WM_USER message and answers 0; every other message gets default window handling, so
// the control still paints a white background.
LRESULT CALLBACK RecordingMeterProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_USER) {
        CMeterCall call{GetDlgCtrlID(hWnd), int(wParam), lParam != 0, {}};
        // With a null lParam the slots stay zero and fRecord is false.
        if (lParam) std::copy_n(reinterpret_cast<const InkMeterParam*>(lParam)->nSlot, 70, call.slots.begin());
        g_meterCalls.push_back(call);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// The resource library the dialog will load (the same module once loaded
// here) with recording meter classes registered on it first: the dialog's
// own registration then finds them there.
class CRecordingMeters {
public:
    CRecordingMeters() : m_hResource(LoadLibraryW(g_pPrinter->ResourceLibrary().c_str())) {
        for (const wchar_t* pszClass : {kInkMeterClass, kTrackBarClass}) {
            UnregisterClassW(pszClass, m_hResource.Get());
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingMeterProc;
            wc.hInstance = m_hResource.Get();
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = pszClass;
            RegisterClassW(&wc);
        }
        // Each layout run starts with an empty call list.
        g_meterCalls.clear();
    }
    ~CRecordingMeters() { UnregisterMeterClasses(m_hResource.Get()); }
    CRecordingMeters(const CRecordingMeters&) = delete;
    CRecordingMeters& operator=(const CRecordingMeters&) = delete;
    HMODULE Module() const noexcept { return m_hResource.Get(); }

private:
    CLibrary m_hResource;
};

// The thread's locale picks which template 140 the library gives: the meter
// layout is the Japanese one.
class CThreadLocale {
public:
    explicit CThreadLocale(LANGID wLanguage) : m_lcid(GetThreadLocale()) {
        if (wLanguage) SetThreadLocale(MAKELCID(wLanguage, SORT_DEFAULT));
    }
    ~CThreadLocale() { SetThreadLocale(m_lcid); }
    CThreadLocale(const CThreadLocale&) = delete;
    CThreadLocale& operator=(const CThreadLocale&) = delete;

private:
    LCID m_lcid;
};

// Counts the pixels of rc that satisfy pfn; right and bottom are exclusive.
int CountWhere(const CPicture& pic, const RECT& rc, bool (*pfn)(COLORREF)) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (pfn(pic.At(x, y))) ++n;
    return n;
}
// Red accepts a range of shades, while yellow and green must match exactly, as the gauge and bar
// fill colours are compared as exact values.
bool IsRed(COLORREF cr) { return GetRValue(cr) > 200 && GetGValue(cr) < 80 && GetBValue(cr) < 80; }
bool IsYellow(COLORREF cr) { return cr == RGB(255, 255, 0); }
bool IsGreen(COLORREF cr) { return cr == RGB(0, 255, 0); }

// Texts longer than 1023 characters come back cut off.
std::wstring ItemText(HWND hDlg, int nId) {
    wchar_t sz[1024] = {};
    GetDlgItemTextW(hDlg, nId, sz, 1024);
    return sz;
}

// SetUp removes the export hooks so the real dialog runs. It learns the per-user key from
// SetPrinterInformation and deletes the three values and the simulated ShutOffMode, so each test
// starts with them absent.
class InkOrderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        SetInkOrderExportHooksForTest(nullptr);
        ASSERT_GE(BaseInfo().SetPrinterInformation(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(),
                                                   g_pPrinter->Port(), g_pPrinter->Model(), nullptr, nullptr,
                                                   nullptr),
                  0);
        m_sKey = BaseInfo().CurrentUserKey.GetString();
        ASSERT_FALSE(m_sKey.empty());
        CRegistryKey key(HKEY_CURRENT_USER, m_sKey.c_str(), FALSE, KEY_ALL_ACCESS);
        for (const wchar_t* psz : {L"IoEnablePopup", L"InkOrderLevel_1", L"InkOrderDisable"})
            RegDeleteValueW(key.GetHandle(), psz);
        LumSimDeleteValue(g_pPrinter->Printer().c_str(), L"ShutOffMode");
    }
    // Removes pending quit messages left by the dialog's message loop so the next test's loop is
    // not ended early.
    void TearDown() override { DrainQuit(); }

    // Sets the simulated printer's comma-separated ink list and its shut-off mode number.
    void SetPrinter(const wchar_t* pszInk, int nShutOff) {
        LumSimSetString(g_pPrinter->Printer().c_str(), L"Ink", pszInk);
        LumSimSetNumber(g_pPrinter->Printer().c_str(), L"ShutOffMode", nShutOff);
    }
    DWORD Value(const wchar_t* pszName) {
        CRegistryKey key(HKEY_CURRENT_USER, m_sKey.c_str(), FALSE, KEY_READ);
        // 0xFFFFFFFF stands for a missing value or a key that cannot be opened, so tests can tell
        // "not written" from 0.
        return key.IsOpen() ? key.QueryDWORD(pszName, 0xFFFFFFFFu) : 0xFFFFFFFFu;
    }
    void SetValue(const wchar_t* pszName, DWORD dw) {
        CRegistryKey key(HKEY_CURRENT_USER, m_sKey.c_str(), FALSE, KEY_ALL_ACCESS);
        key.SetDWORD(pszName, dw);
    }
    // Opens the dialog through the export; fnLook sees it shown and painted,
    // then the control nEndWith is clicked. False when no dialog came.
    bool Run(const wchar_t* pszMode, LANGID wLanguage, const std::function<void(HWND)>& fnLook, int nEndWith) {
        CThreadLocale locale(wLanguage);
        return RunWithRecord(TavrimPopUpRecord{pszMode, L"", L"", L""}, fnLook, nEndWith);
    }
    // The script is started before the export call, which blocks while the dialog runs. The script
    // waits until the dialog is shown and painted, runs fnLook, then clicks nEndWith. fSeen is
    // true only if that second step was reached.
    bool RunWithRecord(const TavrimPopUpRecord& rec, const std::function<void(HWND)>& fnLook, int nEndWith) {
        bool fSeen = false;
        CUiScript script;
        script.Then(dialogtest::ShownAndPainted)
            .Then([&](CUiScript& s) {
                fSeen = true;
                fnLook(s.Dialog());
                Click(s.Dialog(), nEndWith);
                return true;
            });
        script.Start();
        EXPECT_EQ(PrTavrimPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                                g_pPrinter->Model(), &rec),
                  1);
        // A timed-out script means the dialog never reached the shown-and-painted state or never
        // closed after the click.
        EXPECT_FALSE(script.TimedOut());
        return fSeen;
    }

    std::wstring m_sKey;
};

// With IoEnablePopup set to 1 the popup box starts checked; unchecking it and choosing
// remind-me-later at the 10 % type must write IoEnablePopup 0 and InkOrderLevel_1 5, and leave
// InkOrderDisable unwritten.
TEST_F(InkOrderDialogTest, GaugeLayoutShowsTheLevelsTheTitleInRedAndRemindsLater) {
    SetPrinter(L"60,15,40,80", 0);
    SetValue(L"IoEnablePopup", 1);
    CRecordingMeters meters;
    bool fLooked = false;
    // Taken before the run so that, after the dialog is gone, the test can show the string module
    // was put back.
    const HMODULE hStringsBefore = GetLumResourceModule();
    HMODULE hStringsDuring = nullptr;
    ASSERT_TRUE(Run(L"AUTO10", 0, [&](HWND hDlg) {
        fLooked = true;
        hStringsDuring = GetLumResourceModule();
        ASSERT_NE(GetDlgItem(hDlg, IDC_INKORDER_GAUGE), nullptr);
        CPicture pic;
        ASSERT_TRUE(CaptureWindow(hDlg, pic));
        SavePicture(pic, L"ink_order_dialog_gauge");
        const RECT rcTitle = ChildRectIn(hDlg, GetDlgItem(hDlg, IDC_INKORDER_TITLE));
        EXPECT_GT(CountWhere(pic, rcTitle, IsRed), 20) << "the title in bold red";
        EXPECT_FALSE(ItemText(hDlg, IDC_INKORDER_TITLE).empty());
        // The sector gauge sits where 31002 was and shows the lowest level (15 %) as low.
        const RECT rcGauge = ChildRectIn(hDlg, GetDlgItem(hDlg, IDC_INKORDER_GAUGE));
        EXPECT_GT(CountWhere(pic, rcGauge, IsYellow), 20) << "the low level's colour in the gauge";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_INKORDER_BAR)));
        // The message with the border lines of the 10 % type (10 and 5) and the buy-now name.
        const std::wstring sMessage = ItemText(hDlg, IDC_INKORDER_MESSAGE);
        EXPECT_NE(sMessage.find(L"below 10%"), std::wstring::npos) << sMessage;
        EXPECT_NE(sMessage.find(L"below 5%"), std::wstring::npos) << sMessage;
        // The first '%' after "10%" must be the one of "5%", so no other percent sign, for example
        // an unconverted %%, lies between the two border lines.
        EXPECT_EQ(sMessage.find(L'%', sMessage.find(L"10%") + 3), sMessage.find(L"5%") + 1) << sMessage;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_BUYNOW)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_REMIND)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_CANCEL)));
        EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_INKORDER_POPUP), BST_CHECKED);
        CheckDlgButton(hDlg, IDC_INKORDER_POPUP, BST_UNCHECKED);
    }, IDC_INKORDER_REMIND));
    EXPECT_TRUE(fLooked);
    // The dialog's library is the string module while it runs, and no longer once it is gone.
    EXPECT_EQ(hStringsDuring, meters.Module());
    EXPECT_EQ(GetLumResourceModule(), hStringsBefore);
    // Remind me later at 10 %: the next popup comes at border line 2 (5 %).
    EXPECT_EQ(Value(L"InkOrderLevel_1"), 5u);
    EXPECT_EQ(Value(L"IoEnablePopup"), 0u);
    EXPECT_EQ(Value(L"InkOrderDisable"), 0xFFFFFFFFu);
}

// Shut-off mode 1 selects the bar layout, with the gauge texts hidden. The MENU type leaves the
// title empty and remind-me-later disabled. Cancel writes InkOrderDisable 1 and IoEnablePopup 0,
// and leaves InkOrderLevel_1 unwritten.
TEST_F(InkOrderDialogTest, ShutOffLayoutShowsTheBarAndCancelSwitchesThePopupOff) {
    SetPrinter(L"60,15,40,80", 1);
    CRecordingMeters meters;
    ASSERT_TRUE(Run(L"MENU", 0, [&](HWND hDlg) {
        CPicture pic;
        ASSERT_TRUE(CaptureWindow(hDlg, pic));
        SavePicture(pic, L"ink_order_dialog_shutoff");
        HWND hBar = GetDlgItem(hDlg, IDC_INKORDER_BAR);
        EXPECT_TRUE(IsWindowVisible(hBar));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_INKORDER_GAUGE_TEXT1)));
        EXPECT_EQ(ItemText(hDlg, IDC_INKORDER_SHUTOFF_TITLE), L"Lowest ink level");
        EXPECT_GT(CountWhere(pic, ChildRectIn(hDlg, hBar), IsYellow), 20) << "the bar in the low colour";
        // The menu form: no title, no remind-me-later.
        EXPECT_TRUE(ItemText(hDlg, IDC_INKORDER_TITLE).empty());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_REMIND)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_CANCEL)));
        const std::wstring sMessage = ItemText(hDlg, IDC_INKORDER_MESSAGE);
        EXPECT_EQ(sMessage.find(L"To order ink cartridges online"), 0u) << sMessage;
    }, IDC_INKORDER_CANCEL));
    EXPECT_EQ(Value(L"InkOrderDisable"), 1u);
    EXPECT_EQ(Value(L"InkOrderLevel_1"), 0xFFFFFFFFu);
    EXPECT_EQ(Value(L"IoEnablePopup"), 0u);
}

// The fill colours of the resource library's state icons: low 15110, out 15111.
constexpr COLORREF kLowIconFill = RGB(255, 200, 0), kOutIconFill = RGB(210, 30, 30);
// The colours of the same icons in the test's bitmap library (testres/inkorder_bmp.rc).
constexpr COLORREF kBitmapLowFill = RGB(40, 80, 220), kBitmapOutFill = RGB(150, 40, 200);
// The file name used both for the copy in the install folder and for the BmpDll profile value.
constexpr wchar_t kBitmapLibrary[] = L"inkorder_bmp.dll";

// The model's bitmap library ("BmpDll" of its profile) while it lives: the
// test's own, copied into the install folder.
class CBitmapLibrary {
public:
    CBitmapLibrary()
        : m_fSet(g_pPrinter->Fixture().WriteInstallFile(CFixtureFile::Copy(
                     kBitmapLibrary, CPrinterFixture::ProgramDir() + L"\\" + kBitmapLibrary)) &&
                 SetProfileKey(kBitmapLibrary)) {}
    ~CBitmapLibrary() {
        SetProfileKey(nullptr);
        g_pPrinter->Fixture().RemoveInstallFile(kBitmapLibrary);
    }
    CBitmapLibrary(const CBitmapLibrary&) = delete;
    CBitmapLibrary& operator=(const CBitmapLibrary&) = delete;
    bool IsSet() const noexcept { return m_fSet; }

private:
    static bool SetProfileKey(const wchar_t* pszValue) {
        const std::wstring sProfile = g_pPrinter->Profile();
        const bool fOk = WritePrivateProfileStringW(kLumMonModel, L"BmpDll", pszValue, sProfile.c_str()) != FALSE;
        // A call with all null arguments flushes the cached profile, so the dialog reads the new
        // value from the file.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, sProfile.c_str());   // to the file now
        return fOk;
    }
    bool m_fSet;
};

// One ink list, whether a bitmap library is installed, the fill colour expected in the bar's icon
// rows, and the trace label.
struct CBarIconCase {
    const wchar_t* pszInk;
    bool fBitmapLibrary;   // the model names a bitmap library
    COLORREF crIcon;       // the fill of the icon the bar shows; 0: none
    const char* pszWhy;
};

const CBarIconCase kBarIconCases[] = {
    {L"60,15,40,80", false, kLowIconFill, "a colour low: the low icon"},
    {L"60,0,40,80", false, kOutIconFill, "a colour out: the out icon"},
    {L"60,NA,40,80", false, kOutIconFill, "a cartridge error: the out icon"},
    {L"60,CI,40,80", false, 0, "a cartridge that cannot be read: no icon"},
    {L"60,55,40,80", false, 0, "no colour low: no icon"},
    {L"60,15,40,80", true, kBitmapLowFill, "a colour low with a bitmap library: its low icon"},
    {L"60,0,40,80", true, kBitmapOutFill, "a colour out with a bitmap library: its out icon"},
};

// The icon comes from the bitmap library when the model has one, else from
// the dialog's resource library; it lies in the bar's rows 140 to 171 and
// nowhere else.
TEST_F(InkOrderDialogTest, ShutOffBarShowsItsStateIcon140PixelsFromItsTop) {
    for (const CBarIconCase& c : kBarIconCases) {
        SCOPED_TRACE(c.pszWhy);
        SetPrinter(c.pszInk, 1);
        std::optional<CBitmapLibrary> bitmaps;
        if (c.fBitmapLibrary) {
            bitmaps.emplace();
            ASSERT_TRUE(bitmaps->IsSet());
        }
        ASSERT_TRUE(Run(L"MENU", 0, [&](HWND hDlg) {
            HWND hBar = GetDlgItem(hDlg, IDC_INKORDER_BAR);
            ASSERT_TRUE(IsWindowVisible(hBar));
            CPicture pic;
            ASSERT_TRUE(CaptureWindow(hBar, pic, true));
            if (&c == &kBarIconCases[0]) SavePicture(pic, L"ink_order_bar_low_icon");
            if (c.crIcon == kBitmapLowFill) SavePicture(pic, L"ink_order_bar_bitmap_library_low_icon");
            // 32 rows starting at row 140 are the icon band, so the captured bar must be at least
            // 172 rows high.
            ASSERT_GE(pic.Height(), 140 + 32) << "the bar holds the icon";
            const RECT rcAbove{0, 0, pic.Width(), 140}, rcIcon{0, 140, pic.Width(), 140 + 32},
                rcBelow{0, 140 + 32, pic.Width(), pic.Height()};
            const struct { COLORREF cr; const char* pszName; } icons[] = {
                {kLowIconFill, "resource library's low icon"}, {kOutIconFill, "resource library's out icon"},
                {kBitmapLowFill, "bitmap library's low icon"}, {kBitmapOutFill, "bitmap library's out icon"}};
            for (const auto& icon : icons) {
                EXPECT_EQ(pic.Count(rcAbove, icon.cr), 0) << icon.pszName << " above row 140";
                EXPECT_EQ(pic.Count(rcBelow, icon.cr), 0) << icon.pszName << " below row 172";
                // Only the expected fill may appear in the band, and with more than 100 pixels;
                // the other three fills must be absent there as well as above and below.
                if (icon.cr == c.crIcon) {
                    EXPECT_GT(pic.Count(rcIcon, icon.cr), 100) << icon.pszName << " in rows 140-171";
                } else {
                    EXPECT_EQ(pic.Count(rcIcon, icon.cr), 0) << icon.pszName << " in rows 140-171";
                }
            }
        }, IDC_INKORDER_CANCEL));
    }
}

// The second export call is made from inside the running dialog. It must answer 1 while the watch
// sees no new dialog window created.
TEST_F(InkOrderDialogTest, ASecondCallWhileTheDialogIsOpenOpensNoSecondWindow) {
    SetPrinter(L"60,55,40,80", 0);
    CRecordingMeters meters;
    size_t nDialogs = 0;
    int nSecond = -1;
    ASSERT_TRUE(Run(L"AUTO20", 0, [&](HWND) {
        const TavrimPopUpRecord rec{L"AUTO20", L"", L"", L""};
        CDialogWatch watch;
        nSecond = PrTavrimPopUp(g_pPrinter->Printer().c_str(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                                g_pPrinter->Model(), &rec);
        nDialogs = watch.Created().size();
    }, IDC_INKORDER_CANCEL));
    EXPECT_EQ(nSecond, 1);
    EXPECT_EQ(nDialogs, 0u);
}

// One ink list and, in order, the commands expected at the single-level and cartridge meters, with
// the marker slots checked when the marker command is among them.
struct CMeterCase {
    const wchar_t* pszInk;
    std::vector<int> levelCommands;       // to the single-level meter 31010, in order
    std::vector<int> cartridgeCommands;   // to the cartridge meter 31011
    int nLevelMark[3];                    // slots 1, 68, 69 of command 19 (when sent)
    int nCartridgeMark[4];                // slots 2, 4, 68, 69 of command 20
    const char* pszWhy;
};

const CMeterCase kMeterCases[] = {
    {L"60,15,40,80", {0, 1}, {5, 6, 7}, {}, {}, "black fine, a colour low"},
    {L"0,50,50,50", {0, 1, 3}, {5, 6}, {}, {}, "black out"},
    {L"12,50,50,50", {0, 1, 2}, {5, 6}, {}, {}, "black low"},
    {L"50,30,0,30", {0, 1}, {5, 6, 8}, {}, {}, "a colour out"},
    {L"NA,50,50,50", {0, 19}, {5, 6}, {100, 1, 1}, {}, "black not available"},
    {L"CI,50,50,50", {0, 19}, {5, 6}, {100, 0, 1}, {}, "black not recognised"},
    {L"50,50,CI,50", {0, 1}, {5, 20}, {}, {100, 100, 0, 1}, "a colour not recognised"},
    {L"50,RE,50,50", {0, 1}, {5, 20}, {}, {100, 100, 1, 1}, "a colour removed"},
};

// Each case gets fresh meter classes and an empty call list. Calls to the level and cartridge
// meters are split out, and everything else counts as a tank message, in the order sent.
TEST_F(InkOrderDialogTest, MeterLayoutSendsTheLevelsToTheMeters) {
    for (const CMeterCase& c : kMeterCases) {
        SCOPED_TRACE(c.pszWhy);
        SetPrinter(c.pszInk, 0);
        CRecordingMeters meters;
        bool fMeterLayout = false;
        ASSERT_TRUE(Run(L"AUTO05", LUM_INKORDER_METER_LANGUAGE, [&](HWND hDlg) {
            // The meter template has no gauge control but has the level meter, so the check shows
            // the thread language picked that template.
            fMeterLayout = GetDlgItem(hDlg, IDC_INKORDER_GAUGE) == nullptr && GetDlgItem(hDlg, IDC_INKORDER_METER);
            if (c.pszInk == kMeterCases[0].pszInk) {
                CPicture pic;
                if (CaptureWindow(hDlg, pic)) SavePicture(pic, L"ink_order_dialog_meters");
                EXPECT_GT(CountWhere(pic, ChildRectIn(hDlg, GetDlgItem(hDlg, IDC_INKORDER_TITLE)), IsRed), 20);
            }
        }, IDC_INKORDER_CANCEL));
        ASSERT_TRUE(fMeterLayout) << "the thread's language picks the meter layout";
        std::vector<int> level, cartridge;
        const CMeterCall* pLevelMark = nullptr;
        const CMeterCall* pCartridgeMark = nullptr;
        const CMeterCall* pLevel = nullptr;
        const CMeterCall* pCartridges = nullptr;
        std::vector<const CMeterCall*> tanks;
        for (const CMeterCall& call : g_meterCalls) {
            if (call.nControl == IDC_INKORDER_METER) {
                level.push_back(call.nCommand);
                if (call.nCommand == IMC_LEVEL_MARK) pLevelMark = &call;
                if (call.nCommand == IMC_LEVEL) pLevel = &call;
            } else if (call.nControl == IDC_INKORDER_CARTRIDGES) {
                cartridge.push_back(call.nCommand);
                if (call.nCommand == IMC_CARTRIDGES_MARK) pCartridgeMark = &call;
                if (call.nCommand == IMC_CARTRIDGES) pCartridges = &call;
            } else {
                tanks.push_back(&call);
            }
        }
        EXPECT_EQ(level, c.levelCommands);
        EXPECT_EQ(cartridge, c.cartridgeCommands);
        if (pLevelMark) {
            EXPECT_EQ(pLevelMark->slots[1], c.nLevelMark[0]);
            EXPECT_EQ(pLevelMark->slots[68], c.nLevelMark[1]);
            EXPECT_EQ(pLevelMark->slots[69], c.nLevelMark[2]);
        }
        if (pCartridgeMark) {
            EXPECT_EQ(pCartridgeMark->slots[2], c.nCartridgeMark[0]);
            EXPECT_EQ(pCartridgeMark->slots[4], c.nCartridgeMark[1]);
            EXPECT_EQ(pCartridgeMark->slots[68], c.nCartridgeMark[2]);
            EXPECT_EQ(pCartridgeMark->slots[69], c.nCartridgeMark[3]);
        }
        // The short record: type 0 and the four levels, nothing behind them.
        for (const CMeterCall* p : {pLevel, pCartridges}) {
            if (!p) continue;
            EXPECT_EQ(p->slots[0], 0);
            EXPECT_TRUE(std::all_of(p->slots.begin() + 5, p->slots.end(), [](int32_t v) { return v == 0; }));
        }
        // The printer's levels travel in slots 1 to 4 of the short record.
        if (pLevel && c.pszInk == kMeterCases[0].pszInk) {
            EXPECT_EQ(std::vector<int32_t>(pLevel->slots.begin() + 1, pLevel->slots.begin() + 5),
                      (std::vector<int32_t>{60, 15, 40, 80}));
        }
        // Two tanks: initialised with the notify code (4 for the known cartridge) and -1, then level 0.
        ASSERT_EQ(tanks.size(), 4u);
        EXPECT_EQ(tanks[0]->nControl, IDC_INKORDER_TANK1);
        EXPECT_EQ(tanks[0]->nCommand, IMC_INIT_TANK);
        EXPECT_EQ(tanks[0]->slots[0], 4);
        EXPECT_EQ(tanks[0]->slots[66], 1);
        EXPECT_EQ(tanks[0]->slots[67], 100);
        EXPECT_EQ(tanks[0]->slots[69], -1);
        // GetInkMeterModule must read back the resource library's module from the init record, so
        // the tank meters load from the same library as the dialog.
        EXPECT_EQ(GetInkMeterModule(*reinterpret_cast<const InkMeterParam*>(tanks[0]->slots.data()), 64),
                  meters.Module());
        EXPECT_EQ(tanks[1]->nCommand, IMC_TANK_LEVEL);
        EXPECT_EQ(tanks[1]->slots[0], 0);
        EXPECT_EQ(tanks[2]->nControl, IDC_INKORDER_TANK1 + 1);
        EXPECT_EQ(tanks[2]->slots[0], -1);
        EXPECT_EQ(tanks[2]->slots[66], 2);
    }
}

// With the "noanswer" scenario the dialog has no status. Remind-me-later stays disabled and the
// title still shows, and each meter gets only its init and marker commands, no levels. The
// scenario is removed after the run so later tests get answers.
TEST_F(InkOrderDialogTest, WithoutAStatusTheLevelsAreUnknown) {
    SetPrinter(L"60,15,40,80", 0);
    LumSimSetString(g_pPrinter->Printer().c_str(), L"Scenario", L"noanswer");
    CRecordingMeters meters;
    ASSERT_TRUE(Run(L"AUTO00", LUM_INKORDER_METER_LANGUAGE, [&](HWND hDlg) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_REMIND)));
        EXPECT_FALSE(ItemText(hDlg, IDC_INKORDER_TITLE).empty());
    }, IDC_INKORDER_CANCEL));
    LumSimDeleteValue(g_pPrinter->Printer().c_str(), L"Scenario");
    std::vector<int> level, cartridge;
    for (const CMeterCall& call : g_meterCalls)
        if (call.nControl == IDC_INKORDER_METER) level.push_back(call.nCommand);
        else if (call.nControl == IDC_INKORDER_CARTRIDGES) cartridge.push_back(call.nCommand);
    EXPECT_EQ(level, (std::vector<int>{IMC_INIT_LEVEL, IMC_LEVEL_MARK}));
    EXPECT_EQ(cartridge, (std::vector<int>{IMC_INIT_CARTRIDGES, IMC_CARTRIDGES_MARK}));
}

// A string in place of the shut-off number gives a reply without the shut-off record. The model's
// profile has no ShutOffDefON, so the gauge layout is used, with its texts disabled and no level
// colours drawn.
TEST_F(InkOrderDialogTest, AnUnknownShutOffStateShowsTheGaugeWithoutLevels) {
    SetPrinter(L"60,15,40,80", 0);
    // The reply without the shut-off record.
    LumSimSetString(g_pPrinter->Printer().c_str(), L"ShutOffMode", L"none");
    CRecordingMeters meters;
    ASSERT_TRUE(Run(L"AUTO20", 0, [&](HWND hDlg) {
        // No "ShutOffDefON" in the model's profile: the gauge layout, levels unknown.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_INKORDER_GAUGE_TEXT1)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_GAUGE_TEXT1)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INKORDER_GAUGE_TEXT2)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_INKORDER_BAR)));
        CPicture pic;
        ASSERT_TRUE(CaptureWindow(hDlg, pic));
        const RECT rcGauge = ChildRectIn(hDlg, GetDlgItem(hDlg, IDC_INKORDER_GAUGE));
        EXPECT_EQ(CountWhere(pic, rcGauge, IsYellow), 0);
        EXPECT_EQ(CountWhere(pic, rcGauge, IsGreen), 0);
    }, IDC_INKORDER_CANCEL));
}

// The printer reports three inks, and the caller's record carries three levels. The address must
// contain the order URL and end with the status suffix built from the caller's levels. The click
// is sent with SendMessage, so it is handled before the still-open check.
TEST_F(InkOrderDialogTest, BuyNowOpensTheShopWithTheCallersThreeLevelsAndStaysOpen) {
    // Three inks from the printer: its status does not replace the caller's levels.
    SetPrinter(L"60,15,40", 0);
    CRecordingMeters meters;
    CUiCallRecorder recorder;
    std::wstring sSuffix;
    bool fStillOpen = false;
    ASSERT_TRUE(RunWithRecord(TavrimPopUpRecord{L"AUTO10", L"3C0F04", L"04", L"64"}, [&](HWND hDlg) {
        // The expected suffix is built from the same four bytes that GetInkStatusURL receives, so
        // both sides use one encoding.
        const BYTE levels[4] = {0x3C, 0x0F, 0x04, 252};
        sSuffix = CPrinterStatus::GetInkStatusURL(levels).GetString();
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_INKORDER_BUYNOW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_INKORDER_BUYNOW)));
        fStillOpen = IsWindow(hDlg) && IsWindowVisible(hDlg);
    }, IDC_INKORDER_CANCEL));
    EXPECT_TRUE(fStillOpen);
    const auto calls = recorder.CallsOf(L"ShellExecute");
    ASSERT_EQ(calls.size(), 1u);
    const std::wstring& sAddress = calls[0].sText2;
    EXPECT_NE(sAddress.find(kOrderUrl), std::wstring::npos) << sAddress;
    ASSERT_FALSE(sSuffix.empty());
    ASSERT_GE(sAddress.size(), sSuffix.size());
    EXPECT_EQ(sAddress.substr(sAddress.size() - sSuffix.size()), sSuffix) << sAddress;
}

// A driver message, an optional driver button name, the message expected on screen, and the trace
// label.
struct CCustomCase {
    const wchar_t* pszMessage;    // "Custom_Msg10" of the driver
    const wchar_t* pszBuyNow;     // "Custom_BtnWhereToBuy"; null: none
    const wchar_t* pszExpected;   // the message shown
    const char* pszWhy;
};

// The first case shows the argument order: the border, the buy-now name, the ink name from value
// "001", the remind-me-later name, and the next border. A custom text that would write through an
// argument, needs more arguments, or puts a number where a text is due must leave the message
// empty.
TEST_F(InkOrderDialogTest, TheDriversOwnTextsAreFormattedOnlyWhenTheyFitTheirArguments) {
    const CCustomCase cases[] = {
        {L"Below %d%%: %s for %s; %s waits until %d%%.", nullptr,
         L"Below 10%: Order Ink for NV-31; Remind Me Later waits until 5%.", "the arguments in their order"},
        {L"Below %d%%: %s.", L"Buy here", L"Below 10%: Buy here.", "the driver's button name"},
        {L"%s %s %n", nullptr, L"", "a text that would write through an argument"},
        {L"%s%s%s%s%s%s%s%s", nullptr, L"", "more conversions than arguments"},
        {L"%d %d", nullptr, L"", "a number where a text is due"},
    };
    SetPrinter(L"60,15,40,80", 0);
    const std::wstring sIoUrl = L"Software\\NORVA\\" + g_pPrinter->Driver() + L" IO_URL";
    for (const CCustomCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        {
            CRegistryKey key(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), FALSE, KEY_ALL_ACCESS);
            ASSERT_TRUE(key.IsOpen());
            key.SetString(L"Custom_Msg10", c.pszMessage);
            key.SetString(L"001", L"NV-31");
            if (c.pszBuyNow) key.SetString(L"Custom_BtnWhereToBuy", c.pszBuyNow);
            else RegDeleteValueW(key.GetHandle(), L"Custom_BtnWhereToBuy");
        }
        CRecordingMeters meters;
        std::wstring sMessage, sButton;
        ASSERT_TRUE(Run(L"AUTO10", 0, [&](HWND hDlg) {
            sMessage = ItemText(hDlg, IDC_INKORDER_MESSAGE);
            sButton = ItemText(hDlg, IDC_INKORDER_BUYNOW);
        }, IDC_INKORDER_CANCEL));
        EXPECT_EQ(sMessage, c.pszExpected);
        if (c.pszBuyNow) {
            EXPECT_EQ(sButton, c.pszBuyNow);
        }
    }
    // Removes the custom values so later tests see the library's own texts.
    CRegistryKey key(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), FALSE, KEY_ALL_ACCESS);
    RegDeleteValueW(key.GetHandle(), L"Custom_Msg10");
    RegDeleteValueW(key.GetHandle(), L"Custom_BtnWhereToBuy");
    RegDeleteValueW(key.GetHandle(), L"001");
}

}  // namespace
