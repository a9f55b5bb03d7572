// lumtray64.exe end to end: started as its own process against a real
// spooler printer, driven by window messages, watched through its window,
// the registry, the stand-ins' records and its line log.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/logfolder.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/traywindow.h"
#include "tests/waitbudget.h"
#include "trayapp/mainframe.h"
#include "trayapp/traytest_fixture.h"

namespace {

#ifdef _WIN64
constexpr wchar_t kTrayExe[] = L"lumtray64.exe";
#else
constexpr wchar_t kTrayExe[] = L"lumtray32.exe";
#endif
using Strings = std::vector<std::string>;

// An end the program's mask check brings about: the check's period exactly
// (its own timer), then the time of a program ending.
lumtest::Ms MaskCheckEndMs() { return kMaskCheckMs + lumtest::QuickMs(); }

constexpr char kStartUpResult[] = "MainFrame.StartUp() : Result";

// One lumtray process: started, found by its window, ended.
class CTrayProcess {
public:
    CTrayProcess() = default;
    CTrayProcess(const CTrayProcess&) = delete;
    CTrayProcess& operator=(const CTrayProcess&) = delete;
    ~CTrayProcess() { Stop(); }

    bool Start(const std::wstring& sArgs) {
        std::wstring sCmd = L"\"" + CPrinterFixture::ProgramDir() + L"\\" + kTrayExe + L"\" " + sArgs;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        m_nLogFrom = TrayLogSize();
        if (!CreateProcessW(nullptr, sCmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        m_hProcess = pi.hProcess;
        m_dwPid = pi.dwProcessId;
        return true;
    }
    // The process's tray window once it has one (null when it ends first or time runs out).
    HWND WaitWindow(lumtest::Ms nBudgetMs = TrayStartMs()) {
        lumtest::WaitUntil([&] { return (m_hWnd = FindOwnWindow()) != nullptr || HasEnded(); }, nBudgetMs);
        return m_hWnd;
    }
    // The window is up and start-up has finished with result 1 (its one
    // result line in the line log).
    bool WaitStarted(lumtest::Ms nBudgetMs = TrayStartMs()) {
        if (!WaitWindow(nBudgetMs)) return false;
        lumtest::WaitUntil([&] { return !Values(kStartUpResult).empty() || HasEnded(); }, nBudgetMs);
        return Values(kStartUpResult) == Strings{"1"};
    }
    bool HasEnded() const { return WaitForSingleObject(m_hProcess, 0) == WAIT_OBJECT_0; }
    bool WaitEnd(lumtest::Ms nBudgetMs, DWORD* pdwCode = nullptr) {
        if (WaitForSingleObject(m_hProcess, nBudgetMs) != WAIT_OBJECT_0) return false;
        if (pdwCode) GetExitCodeProcess(m_hProcess, pdwCode);
        return true;
    }
    bool Post(UINT uMsg, WPARAM w = 0, LPARAM l = 0) const { return m_hWnd && PostMessageW(m_hWnd, uMsg, w, l); }
    // Closes the program as its own checks would, else ends it.
    void Stop() {
        if (!m_hProcess) return;
        if (!HasEnded()) {
            if (HWND h = FindOwnWindow()) PostMessageW(h, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(m_hProcess, lumtest::QuickMs()) != WAIT_OBJECT_0) TerminateProcess(m_hProcess, 99);
            WaitForSingleObject(m_hProcess, lumtest::QuickMs());
        }
        CloseHandle(m_hProcess);
        m_hProcess = nullptr;
    }
    DWORD Pid() const noexcept { return m_dwPid; }
    // This process's lines of the line log (none of an earlier process with the same id).
    std::string Log() const { return TrayLogOf(m_dwPid, m_nLogFrom); }
    // The values this process wrote under the caption.
    Strings Values(const char* pszCaption) const { return TrayLogValues(Log(), pszCaption); }
    HWND Window() const noexcept { return m_hWnd; }

private:
    struct CFind {
        DWORD dwPid;
        HWND hFound;
    };
    static BOOL CALLBACK OnWindow(HWND h, LPARAM l) {
        auto* p = reinterpret_cast<CFind*>(l);
        DWORD dwPid = 0;
        GetWindowThreadProcessId(h, &dwPid);
        if (dwPid == p->dwPid && IsTrayWindow(h)) {
            p->hFound = h;
            return FALSE;
        }
        return TRUE;
    }
    HWND FindOwnWindow() const {
        CFind f{m_dwPid, nullptr};
        EnumWindows(&CTrayProcess::OnWindow, reinterpret_cast<LPARAM>(&f));
        return f.hFound;
    }
    HANDLE m_hProcess = nullptr;
    DWORD m_dwPid = 0;
    HWND m_hWnd = nullptr;
    unsigned long long m_nLogFrom = 0;   // the line log's size just before the start (bytes)
};

// The tray window recorded for the name in the shared table; null when the
// name has no record or its tray field is empty.
HWND MappedTrayWindow(HANDLE hMapping, const std::wstring& sName) {
    const CMappedView view(MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0));
    if (!view) return nullptr;
    const auto* pRecs = static_cast<const MAP_PRINTER_RECORD*>(view.Get());
    for (int i = 0; i < kMapRecordCount && pRecs[i].szName[0] != kMapEndMark; ++i) {
        const MAP_PRINTER_RECORD& rec = pRecs[i];
        if (CompareStringOrdinal(rec.szName, int(wcsnlen(rec.szName, kMapNameMax)), sName.c_str(), int(sName.size()),
                                 TRUE) != CSTR_EQUAL)
            continue;
        HWND h = nullptr;   // the packed field sits at an odd offset: copy its bytes
        memcpy(&h, reinterpret_cast<const BYTE*>(&rec) + offsetof(MAP_PRINTER_RECORD, hTray), sizeof h);
        return h;
    }
    return nullptr;
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }
std::wstring Counted(const wchar_t* pszSwitch, const std::wstring& s) {
    return pszSwitch + std::to_wstring(s.size()) + L" " + Quoted(s);
}

// Process ids come round again, and the line log keeps what earlier runs
// wrote: two finished programs under every id a new program may get (one
// started from the user's logon entry in icon-install mode with "/R" after
// a reload, one started plainly and refused), as a long run leaves them, so
// that a wait or a check that believed another program's lines would end
// early or see two values.
const Strings kEarlierProgramsLines = {
    "cmdInfo.m_IconFrom : 1",
    "cmdInfo.m_fRemove : 1",
    "cmdInfo.m_fIconInstall : 1",
    "MainFrame.StartUp() : Result : 1",
    "CMainFrame::OnReloadIcon : TrayIconSelected : 2",
    "cmdInfo.m_IconFrom : 0",
    "cmdInfo.m_fRemove : 0",
    "cmdInfo.m_fIconInstall : 0",
    "MainFrame.StartUp() : Result : -1",
};

class CLumTrayRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnableTrayLineLog();
        AppendEarlierProgramsLines(kEarlierProgramsLines);
        s_pPrinter = new CTrayTestPrinter();
        CTrayTestOptions opt;
        opt.sBase = L"Lumen Tray Run";
        s_fInstalled = s_pPrinter->Install(opt);
    }
    static void TearDownTestSuite() {
        delete s_pPrinter;
        s_pPrinter = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        P().ClearTraces();
        P().Fixture().SetPrinterDataDword(L"LUMSetting", 0);
    }
    void TearDown() override {
        P().Fixture().SetPrinterDataDword(L"LUMSetting", 0);
        P().ClearTraces();
    }
    static CTrayTestPrinter& P() { return *s_pPrinter; }
    static std::wstring PrinterArgs() {
        return Counted(L"/P", P().Printer()) + L" " + Counted(L"/M", P().Model());
    }
    // The tray program for the fixture printer, with its window up.
    static bool StartRunning(CTrayProcess& tray, const std::wstring& sArgs = PrinterArgs()) {
        return tray.Start(sArgs) && tray.WaitStarted();
    }
    // The host-program stand-in's nth call, once that program has started and recorded it.
    static CHostRecCall WaitHostCall(DWORD n) {
        CHostRecCall c;
        lumtest::WaitUntil([&] { return HostRecCalls() >= n; }, lumtest::WindowMs());
        HostRecCall(n, c);
        return c;
    }

    static CTrayTestPrinter* s_pPrinter;
    static bool s_fInstalled;
};
CTrayTestPrinter* CLumTrayRunTest::s_pPrinter = nullptr;
bool CLumTrayRunTest::s_fInstalled = false;

// Start-up cases: which command lines give a running icon and which end at once.
struct CStartCase {
    const char* pszWhy;
    std::wstring (*pfnArgs)();
    bool fMasked;       // printer data "LUMSetting" = 1 before the start
    bool fRuns;         // a window appears and stays
};

TEST_F(CLumTrayRunTest, StartUpTable) {
    const CStartCase cases[] = {
        {"printer and model", [] { return PrinterArgs(); }, false, true},
        {"printer only: the model comes from the driver", [] { return Counted(L"/P", P().Printer()); }, false, true},
        {"lower-case switches", [] { return L"/p " + Quoted(P().Printer()) + L" /m " + Quoted(P().Model()); },
         false, true},
        {"icon-install mode runs as well", [] { return PrinterArgs() + L" /I"; }, false, true},
        {"started from the machine's logon entry (any case)", [] { return PrinterArgs() + L" /EF \"hklm\""; }, false,
         true},
        {"remove with no icon running", [] { return PrinterArgs() + L" /R"; }, false, false},
        {"neither printer nor port", [] { return L"/M " + Quoted(P().Model()) + L" /D " + Quoted(P().Driver()); },
         false, false},
        {"a printer that does not exist",
         [] { return L"/P \"Lumen Tray Nowhere\" /D " + Quoted(P().Driver()) + L" /O \"FILE:\" /M \"LUMTEST\""; },
         false, false},
        {"a driver that does not exist", [] { return std::wstring(L"/P \"Lumen Tray Nowhere\" /D \"No Such Driver\" /O \"FILE:\""); },
         false, false},
        {"an argument file that cannot be read", [] { return std::wstring(L"/FU \"Q_LFFFF.tmp\""); }, false, false},
        {"masked monitoring", [] { return PrinterArgs(); }, true, false},
    };
    for (const CStartCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        P().ClearTraces();
        P().Fixture().SetPrinterDataDword(L"LUMSetting", c.fMasked ? 1 : 0);
        CTrayProcess tray;
        ASSERT_TRUE(tray.Start(c.pfnArgs()));
        if (c.fRuns) {
            ASSERT_TRUE(tray.WaitStarted());
            lumtest::Pause(lumtest::QuietMs());
            EXPECT_FALSE(tray.HasEnded());
            EXPECT_TRUE(tray.Post(WM_CLOSE));
            DWORD dwCode = 1;
            EXPECT_TRUE(tray.WaitEnd(lumtest::QuickMs(), &dwCode));
            EXPECT_EQ(dwCode, 0u);
        } else {
            DWORD dwCode = 1;
            EXPECT_TRUE(tray.WaitEnd(TrayStartMs(), &dwCode));
            EXPECT_EQ(dwCode, 0u);
        }
    }
}

// A printer the icon must not run for: the logon entry, its argument file
// and the icon setting are cleared, so the next logon does not start it.
TEST_F(CLumTrayRunTest, MaskedPrinterRemovesLogonEntryAndDisablesIcon) {
    {
        CTrayProcess first;   // creates the target key with its defaults
        ASSERT_TRUE(StartRunning(first));
    }
    ASSERT_EQ(TargetDword(P().Printer(), L"TrayIconEnable"), 1u);
    const std::wstring sFile = WriteOwnArgFile(PrinterArgs());
    ASSERT_TRUE(SetRunValue(P().Printer(), L"lumtray64.exe /FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    ASSERT_TRUE(P().Fixture().SetPrinterDataDword(L"LUMSetting", 1));
    CTrayProcess tray;
    ASSERT_TRUE(tray.Start(L"/FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    ASSERT_TRUE(tray.WaitEnd(TrayStartMs()));
    EXPECT_FALSE(HasRunValue(P().Printer()));
    EXPECT_FALSE(FileExistsW(sFile));
    EXPECT_EQ(TargetDword(P().Printer(), L"TrayIconEnable"), 0u);
    DeleteFileW(sFile.c_str());
}

TEST_F(CLumTrayRunTest, ArgumentFileIsDeletedUnlessStartedFromTheLogonEntry) {
    for (const bool fFromRun : {false, true}) {
        SCOPED_TRACE(fFromRun ? "/EF HKCU" : "plain /FU");
        const std::wstring sFile = WriteOwnArgFile(PrinterArgs() + L"\n/I\n");
        ASSERT_FALSE(sFile.empty());
        const std::wstring sName = sFile.substr(sFile.rfind(L'\\') + 1);
        CTrayProcess tray;
        // The bare name is found in the temporary directory.
        ASSERT_TRUE(StartRunning(tray, L"/FU " + Quoted(sName) + (fFromRun ? L" /EF \"HKCU\"" : L"")));
        EXPECT_EQ(FileExistsW(sFile), fFromRun);
        const std::string sLog = tray.Log();
        EXPECT_EQ(tray.Values("cmdInfo.m_fIconInstall"), Strings{"1"}) << sLog;
        EXPECT_EQ(tray.Values("cmdInfo.m_IconFrom"), Strings{fFromRun ? "1" : "0"}) << sLog;
        tray.Stop();
        DeleteFileW(sFile.c_str());
    }
}

// A second start for the same printer hands over and ends: without "/R"
// the running icon re-reads its setting, with "/R" it closes.
TEST_F(CLumTrayRunTest, SecondStartReloadsAndRemoveCloses) {
    // Held open here, the shared table outlives the programs and can be read
    // after they end.
    wchar_t szMap[MAX_PATH] = {};
    ASSERT_GT(GetMapFileName(P().Printer().c_str(), szMap), 0);
    CKernelHandle hMap;
    ASSERT_TRUE(CreateMapTable(szMap, hMap));
    CTrayProcess first;
    ASSERT_TRUE(StartRunning(first));
    EXPECT_EQ(MappedTrayWindow(hMap.Get(), P().Printer()), first.Window()) << "the running icon is registered";
    ASSERT_TRUE(SetTargetDword(P().Printer(), L"TrayIconSelected", 2));

    CTrayProcess second;
    ASSERT_TRUE(second.Start(PrinterArgs()));
    DWORD dwCode = 1;
    ASSERT_TRUE(second.WaitEnd(TrayStartMs(), &dwCode));
    EXPECT_EQ(dwCode, 0u);
    const char* const pszReload = "CMainFrame::OnReloadIcon : TrayIconSelected";
    EXPECT_TRUE(lumtest::WaitUntil([&] { return !first.Values(pszReload).empty(); }, lumtest::QuickMs()));
    EXPECT_EQ(first.Values(pszReload), Strings{"2"}) << first.Log();
    EXPECT_FALSE(first.HasEnded());

    CTrayProcess remover;
    ASSERT_TRUE(remover.Start(PrinterArgs() + L" /R"));
    EXPECT_TRUE(remover.WaitEnd(TrayStartMs()));
    EXPECT_TRUE(first.WaitEnd(lumtest::QuickMs())) << "the running icon closes on /R";

    // The record was cleared. A start alone cannot tell: it would take over
    // a slot whose window is gone.
    EXPECT_EQ(MappedTrayWindow(hMap.Get(), P().Printer()), nullptr) << "the printer's tray slot is free";
    CTrayProcess third;
    EXPECT_TRUE(StartRunning(third));
}

TEST_F(CLumTrayRunTest, StatusAndPreferencesStartTheHostProgram) {
    CTrayProcess tray;
    ASSERT_TRUE(StartRunning(tray));
    const std::wstring sHost = P().Dir() + L"\\lumpanel1.EXE";
    const std::wstring sLines = Counted(L"/P", P().Printer()) + L"\n" + Counted(L"/O", L"FILE:") + L"\n" +
                                Counted(L"/M", P().Model()) + L"\n";
    struct CCase {
        int nCommand;
        std::wstring sText;
    } cases[] = {{900, sLines}, {901, sLines + L"/E"}};
    DWORD n = 0;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.nCommand);
        ASSERT_TRUE(tray.Post(WM_COMMAND, WPARAM(c.nCommand)));
        const CHostRecCall call = WaitHostCall(++n);
        ASSERT_TRUE(call.fHasArgFile) << "the argument file stays for the host program";
        EXPECT_EQ(call.argFile, ArgBytes(c.sText));
        EXPECT_EQ(call.sCommandLine, sHost + L" /FU " + Quoted(call.sArgFileName));
        EXPECT_EQ(call.sArgFileName.find(L"\\Q_L"), call.sArgFileName.rfind(L'\\')) << "a Q_L temporary file";
        DeleteFileW(call.sArgFileName.c_str());
    }
}

// An icon for a printer known only by its network port: started without a
// printer name, it finds its model's libraries and menu by driver, keeps its
// settings in the port's network target, and hands the port to the host
// program with an empty printer line.
TEST_F(CLumTrayRunTest, NetworkPortIconRunsByDriverAndPort) {
    const std::wstring sPort = L"LUMNET_" + P().Printer();
    auto portTarget = [&] {
        wchar_t sz[kTargetPathUnits] = {};
        return GetTargetPrnKey(sPort.c_str(), TRUE, sz, kTargetPathUnits) == 0 ? std::wstring(sz) : std::wstring();
    };
    auto dropTarget = [&] {
        const std::wstring sKey = portTarget();
        if (!sKey.empty()) DeleteHkcuKeyTree(sKey.c_str());
    };
    dropTarget();
    CTrayProcess tray;
    ASSERT_TRUE(StartRunning(tray, Counted(L"/D", P().Driver()) + L" " + Counted(L"/O", sPort) + L" " +
                                       Counted(L"/M", P().Model())));
    const std::wstring sKey = portTarget();
    ASSERT_FALSE(sKey.empty()) << "the port's network target";
    DWORD dw = 0, cb = sizeof dw;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"TrayIconEnable", RRF_RT_DWORD, nullptr, &dw, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(dw, 1u) << "the monitor library wrote the defaults by driver";
    EXPECT_TRUE(TargetKeyOf(P().Printer()).empty()) << "no local target is made for the port";

    ASSERT_TRUE(tray.Post(WM_COMMAND, WPARAM(900)));
    const CHostRecCall call = WaitHostCall(1);
    ASSERT_TRUE(call.fHasArgFile);
    EXPECT_EQ(call.argFile,
              ArgBytes(L"/P0 \"\"\n" + Counted(L"/O", sPort) + L"\n" + Counted(L"/M", P().Model()) + L"\n"));
    DeleteFileW(call.sArgFileName.c_str());

    // The printer checks find nothing to end for a port: the icon stays
    // through a mask-check period and ends only when told.
    lumtest::Pause(kMaskCheckMs + lumtest::QuietMs());
    EXPECT_FALSE(tray.HasEnded());
    EXPECT_TRUE(tray.Post(WM_CLOSE));
    EXPECT_TRUE(tray.WaitEnd(lumtest::QuickMs()));
    EXPECT_FALSE(portTarget().empty()) << "closing keeps the port's settings";
    dropTarget();
}

// How many targets under the root carry the name ("Name" compared without case).
int TargetsNamed(const std::wstring& sName, BOOL fNetwork) {
    HKEY hRoot = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, fNetwork ? kNetworkTargetRoot : kLocalTargetRoot, 0, KEY_READ, &hRoot) !=
        ERROR_SUCCESS)
        return 0;
    int n = 0;
    wchar_t szSub[260];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 260;
        if (RegEnumKeyExW(hRoot, i, szSub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t szName[260] = {};
        DWORD cb = sizeof szName - sizeof(wchar_t);
        if (RegGetValueW(hRoot, szSub, L"Name", RRF_RT_REG_SZ, nullptr, szName, &cb) == ERROR_SUCCESS &&
            CompareStringOrdinal(szName, -1, sName.c_str(), -1, TRUE) == CSTR_EQUAL)
            ++n;
    }
    RegCloseKey(hRoot);
    return n;
}

// At logon the icons of all monitored printers start at once, each making
// its target (after purging stale ones): every target survives, one per
// printer or port, with the defaults its program started with.
TEST_F(CLumTrayRunTest, IconsStartingTogetherKeepEveryTarget) {
    constexpr int kPrinters = 3, kRounds = 3;
    std::vector<std::unique_ptr<CTrayTestPrinter>> crowd;
    for (int i = 0; i < kPrinters; ++i) {
        crowd.push_back(std::make_unique<CTrayTestPrinter>());
        CTrayTestOptions opt;
        opt.sBase = L"Lumen Tray Crowd " + std::to_wstring(i);
        ASSERT_TRUE(crowd.back()->Install(opt));
    }
    const std::wstring sPort = L"LUMNET_Crowd";
    auto dropPortTargets = [&] {
        wchar_t sz[kTargetPathUnits] = {};
        while (GetTargetPrnKey(sPort.c_str(), TRUE, sz, kTargetPathUnits) == 0 && DeleteHkcuKeyTree(sz) == 0) {
        }
    };
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        SCOPED_TRACE(nRound);
        P().ClearTraces();
        for (auto& p : crowd) p->ClearTraces();
        dropPortTargets();
        std::vector<std::wstring> args = {PrinterArgs(), Counted(L"/D", P().Driver()) + L" " + Counted(L"/O", sPort) +
                                                             L" " + Counted(L"/M", P().Model())};
        for (auto& p : crowd) args.push_back(Counted(L"/P", p->Printer()) + L" " + Counted(L"/M", p->Model()));
        std::vector<std::unique_ptr<CTrayProcess>> trays;
        for (const std::wstring& s : args) {
            trays.push_back(std::make_unique<CTrayProcess>());
            ASSERT_TRUE(trays.back()->Start(s));
        }
        // Several programs coming up at once.
        for (auto& t : trays) EXPECT_TRUE(t->WaitStarted(TrayStartMs(lumtest::WalkMs()))) << "every icon runs";
        std::vector<std::wstring> names = {P().Printer()};
        for (auto& p : crowd) names.push_back(p->Printer());
        for (const std::wstring& sName : names) {
            const std::string sWhat(sName.begin(), sName.end());
            EXPECT_EQ(TargetsNamed(sName, FALSE), 1) << sWhat;
            EXPECT_EQ(TargetDword(sName, L"TrayIconEnable"), 1u) << sWhat << ": its defaults";
            EXPECT_EQ(TargetDword(sName, L"Timer"), 10u) << sWhat;
        }
        EXPECT_EQ(TargetsNamed(sPort, TRUE), 1);
        wchar_t szPort[kTargetPathUnits] = {};
        DWORD dw = 0, cb = sizeof dw;
        ASSERT_EQ(GetTargetPrnKey(sPort.c_str(), TRUE, szPort, kTargetPathUnits), 0);
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, szPort, L"TrayIconEnable", RRF_RT_DWORD, nullptr, &dw, &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(dw, 1u) << "the port's defaults";
        trays.clear();   // each closes as its own checks would
    }
    dropPortTargets();
}

// The driver's extra items: what each kind of Menu value starts.
TEST_F(CLumTrayRunTest, ExtraItemsStartTheirPrograms) {
    ASSERT_EQ(P().Dir().find(L' '), std::wstring::npos) << "the fixture's folder must hold no blank";
    CTrayProcess tray;
    ASSERT_TRUE(StartRunning(tray));
    const std::wstring sDep = P().Tool(L"lumdep.exe"), sUpd = P().Tool(L"lumupd.exe");
    struct CCase {
        int nCommand;
        std::wstring sProgram;
        std::wstring sCommandLine;   // empty: the argument file's name decides (see below)
        std::wstring sTail;          // what the shell-started command line ends with
        std::wstring sArgText;       // empty: no argument file
    };
    const std::wstring sDepArgs = L"\n/P " + Quoted(P().Printer()) + L"\n/M " + Quoted(P().Model()) + L"\n/D " +
                                  Quoted(P().Driver()) + L"\n/O \"FILE:\"";
    const CCase cases[] = {
        {932, sDep, L"", L"", L"/A 1" + sDepArgs},
        {931, sDep, L"", L"", L"MENU" + sDepArgs},
        {933, sDep, sDep, L"", L""},
        {930, sUpd, L"", L" /Q /R", L""},
        {960, sDep, L"", L" /X /Y", L""},
        {950, sDep, L"", P().Tool(L"guide.txt"), L""},
    };
    DWORD n = 0;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.nCommand);
        ASSERT_TRUE(tray.Post(WM_COMMAND, WPARAM(c.nCommand)));
        const CHostRecCall call = WaitHostCall(++n);
        EXPECT_EQ(_wcsicmp(call.sProgram.c_str(), c.sProgram.c_str()), 0) << call.sProgram;
        if (!c.sArgText.empty()) {
            ASSERT_TRUE(call.fHasArgFile);
            EXPECT_EQ(call.sCommandLine, c.sProgram + L" /FU " + Quoted(call.sArgFileName));
            EXPECT_EQ(call.argFile, ArgBytes(c.sArgText));
            DeleteFileW(call.sArgFileName.c_str());
        } else if (!c.sCommandLine.empty()) {
            EXPECT_EQ(call.sCommandLine, c.sCommandLine);
            EXPECT_FALSE(call.fHasArgFile);
        } else {
            ASSERT_GE(call.sCommandLine.size(), c.sTail.size());
            EXPECT_EQ(call.sCommandLine.substr(call.sCommandLine.size() - c.sTail.size()), c.sTail)
                << std::string(call.sCommandLine.begin(), call.sCommandLine.end());
        }
    }
    // Commands without a Menu value start nothing.
    ASSERT_TRUE(tray.Post(WM_COMMAND, 998));
    ASSERT_TRUE(tray.Post(WM_COMMAND, 945));
    lumtest::Pause(lumtest::QuietMs());
    EXPECT_EQ(HostRecCalls(), n);
}

// Utilities run on a worker, one at a time; a busy one is reported in the
// log; closing the window waits for the running utility.
TEST_F(CLumTrayRunTest, UtilitiesRunOneAtATimeAndCloseWaits) {
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sLog = std::wstring(szTemp) + L"lumtray_uty_run.log";
    DeleteFileW(sLog.c_str());
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, L"LumTrayRunTestUty");
    ASSERT_NE(hEvent, nullptr);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", sLog.c_str());
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", L"LumTrayRunTestUty");
    CTrayProcess tray;
    const bool fStarted = StartRunning(tray);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", nullptr);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", nullptr);
    ASSERT_TRUE(fStarted);
    auto log = [&] { return ReadFileText(sLog); };
    const std::string sPrn(P().Printer().begin(), P().Printer().end());

    ASSERT_TRUE(tray.Post(WM_COMMAND, 921));
    ASSERT_TRUE(lumtest::WaitUntil([&] { return log().find("UtCleanHeadW;" + sPrn + ";0") != std::string::npos; },
                                   lumtest::QuickMs()));
    ASSERT_TRUE(tray.Post(WM_COMMAND, 922));
    EXPECT_TRUE(lumtest::WaitUntil(
        [&] { return tray.Log().find("CUtyCall::StartUtyCall : busy") != std::string::npos; }, lumtest::QuickMs()));
    EXPECT_EQ(log().find("UtAlignGapW"), std::string::npos);

    ASSERT_TRUE(tray.Post(WM_CLOSE));
    EXPECT_FALSE(tray.WaitEnd(lumtest::QuietMs())) << "the window waits for the running utility";
    SetEvent(hEvent);
    DWORD dwCode = 1;
    EXPECT_TRUE(tray.WaitEnd(lumtest::QuickMs(), &dwCode));
    EXPECT_EQ(dwCode, 0u);
    EXPECT_NE(log().find("UtCleanHeadW;" + sPrn + ";1"), std::string::npos);
    EXPECT_EQ(log().find("UtAlignGapW"), std::string::npos);
    CloseHandle(hEvent);
    DeleteFileW(sLog.c_str());
}

// The printer is deleted while its icon runs: the program ends within the
// mask check's period and removes the logon entry, its argument file and the
// target key, and tells the ink-shop module.
TEST_F(CLumTrayRunTest, DeletedPrinterEndsTheProgramAndRemovesItsTraces) {
    CTrayTestPrinter doomed;
    CTrayTestOptions opt;
    opt.sBase = L"Lumen Tray Doomed";
    ASSERT_TRUE(doomed.Install(opt));
    const std::wstring sArgs = Counted(L"/P", doomed.Printer()) + L" " + Counted(L"/M", doomed.Model());
    const std::wstring sFile = WriteOwnArgFile(sArgs);
    ASSERT_TRUE(SetRunValue(doomed.Printer(), L"lumtray64.exe /FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    CTrayProcess tray;
    ASSERT_TRUE(tray.Start(L"/FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    ASSERT_TRUE(tray.WaitStarted());
    ASSERT_FALSE(TargetKeyOf(doomed.Printer()).empty());

    ASSERT_TRUE(doomed.Fixture().DeletePrinterOnly());
    DWORD dwCode = 1;
    ASSERT_TRUE(tray.WaitEnd(MaskCheckEndMs(), &dwCode));
    EXPECT_EQ(dwCode, 0u);
    EXPECT_FALSE(HasRunValue(doomed.Printer()));
    EXPECT_FALSE(FileExistsW(sFile));
    EXPECT_TRUE(TargetKeyOf(doomed.Printer()).empty());
    std::wstring sCalled;
    EXPECT_GE(TavrimCalls(&sCalled), 1u);
    EXPECT_EQ(sCalled, doomed.Printer());
    DeleteFileW(sFile.c_str());
}

// Monitoring switched off for an existing printer: the program ends, and
// keeps what the next logon needs.
TEST_F(CLumTrayRunTest, MaskedWhileRunningEndsButKeepsTraces) {
    const std::wstring sFile = WriteOwnArgFile(PrinterArgs());
    ASSERT_TRUE(SetRunValue(P().Printer(), L"lumtray64.exe /FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    CTrayProcess tray;
    ASSERT_TRUE(StartRunning(tray, L"/FU " + Quoted(sFile) + L" /EF \"HKCU\""));
    ASSERT_TRUE(P().Fixture().SetPrinterDataDword(L"LUMSetting", 1));
    DWORD dwCode = 1;
    ASSERT_TRUE(tray.WaitEnd(MaskCheckEndMs(), &dwCode));
    EXPECT_EQ(dwCode, 0u);
    EXPECT_TRUE(HasRunValue(P().Printer()));
    EXPECT_TRUE(FileExistsW(sFile));
    EXPECT_FALSE(TargetKeyOf(P().Printer()).empty());
    EXPECT_EQ(TavrimCalls(), 0u);
    DeleteFileW(sFile.c_str());
}

}  // namespace
