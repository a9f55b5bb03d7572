// The window and document exports and the tray launch, under Wine against a
// fixture printer whose driver names this test program as its host and the
// real tray program (lumtray64.exe, copied into a folder with a blank) as its
// tray program. Outside calls that cannot run here go to recorders.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/logfolder.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "foundation/traywindow.h"
#include "monitor/documentprops.h"
#include "monitor/iconlaunch.h"
#include "monitor/launchtext.h"
#include "monitor/windowexports.h"
#include "monitor/targetprinter.h"
#include "foundation/uicalls.h"
#include "monitor/windowcalls.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/endoncrash.h"
#include "trayapp/traytest_linelog.h"

namespace {

// Initialized during static initialization, so the crash handling is in place before any test
// runs.
const bool g_fCrashFilter = winharness::EndProcessOnCrash();

#ifdef _WIN64
// Built program names for the test's own word size; the fixture copies these files into the
// driver's install folder.
constexpr wchar_t kTrayExe[] = L"lumtray64.exe";
constexpr wchar_t kMonitorLibrary[] = L"lummon64.dll";
#else
constexpr wchar_t kTrayExe[] = L"lumtray32.exe";
constexpr wchar_t kMonitorLibrary[] = L"lummon32.dll";
#endif
using Strings = std::vector<std::string>;
// Caption the tray program logs at the end of start-up; the tests treat the value "1" as a
// successful start, and the planted earlier lines use "-1".
constexpr char kStartUpResult[] = "MainFrame.StartUp() : Result";

std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

// This test program's path; the fixture names it as the driver's host program (DepExe), which
// makes the fixture printer one of ours.
std::wstring SelfPath() {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    return sz;
}

// Tray log lines are narrow text, so expected values are converted with the system ANSI code page.
// The first call measures and the second fills; a failed conversion gives an empty string.
std::string Ansi(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// ------------------------------------------------------------ the tray program's line log

// One started tray program as its line log shows it: its process, where its
// start was found in the log, and its lines from there on (an earlier
// program with the same id wrote before that).
struct CTrayStart {
    DWORD dwPid = 0;
    unsigned long long nFrom = 0;   // where its "CommandLine" line begins (bytes)
    std::string sCommandLine;
    // Reads only this process id's lines from nFrom onward, so lines an earlier process with the
    // same id wrote before that offset are left out.
    std::string Lines() const { return TrayLogOf(dwPid, nFrom); }
    // The values it wrote under the caption: one, once it has written it.
    Strings Values(const std::string& sCaption) const { return TrayLogValues(Lines(), sCaption); }
};

// Tray starts logged after a given log size whose command line begins with sPrefix.
std::vector<CTrayStart> TrayStartsSince(unsigned long long cbFrom, const std::string& sPrefix) {
    // Each log line whose body starts with "CommandLine : " and continues with sPrefix becomes one
    // entry, holding its process id, its offset and the text after the key.
    std::vector<CTrayStart> out;
    const std::string sKey = "CommandLine : ";
    for (const CTrayLogLine& line : TrayLogLines(cbFrom)) {
        if (line.sBody.compare(0, sKey.size(), sKey) != 0) continue;
        const std::string sCmd = line.sBody.substr(sKey.size());
        if (sCmd.compare(0, sPrefix.size(), sPrefix) == 0) out.push_back({line.dwProcessId, line.nAt, sCmd});
    }
    return out;
}

// The tray starts since the log size once there is one (a program just started by the
// export under test).
std::vector<CTrayStart> WaitTrayStarts(unsigned long long cbFrom, const std::string& sPrefix) {
    std::vector<CTrayStart> starts;
    // The assignment inside the lambda keeps the last scan; on timeout after WindowMs the result
    // is empty and the caller's ASSERT fails.
    lumtest::WaitUntil([&] { return !(starts = TrayStartsSince(cbFrom, sPrefix)).empty(); }, lumtest::WindowMs());
    return starts;
}

// The whole command line a running process was started with (program
// included), read from its process parameters.
std::wstring ProcessCommandLine(DWORD dwPid) {
    // Reads the target's own copy of its parameters: basic information gives the PEB address, the
    // PEB gives the parameters block, and that gives the command-line buffer. Length is in bytes,
    // hence the division. Any failed step returns an empty string.
    CKernelHandle h(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, dwPid));
    if (!h) return {};
    PROCESS_BASIC_INFORMATION pbi{};
    if (NtQueryInformationProcess(h.Get(), ProcessBasicInformation, &pbi, sizeof pbi, nullptr) != 0) return {};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS params{};
    if (!ReadProcessMemory(h.Get(), pbi.PebBaseAddress, &peb, sizeof peb, nullptr) ||
        !ReadProcessMemory(h.Get(), peb.ProcessParameters, &params, sizeof params, nullptr))
        return {};
    std::wstring s(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(h.Get(), params.CommandLine.Buffer, s.data(), params.CommandLine.Length, nullptr)) return {};
    return s;
}

// Ends every running tray program of this prefix's user (WM_CLOSE, as the system does).
void StopTrayPrograms() {
    // Each round closes one tray window, at most 20 rounds. A process that ignores WM_CLOSE for
    // QuickMs is terminated with exit code 99.
    for (int i = 0; i < 20; ++i) {
        HWND h = FindWindowW(kTrayWindowClass, nullptr);
        if (!h) return;
        DWORD dwPid = 0;
        GetWindowThreadProcessId(h, &dwPid);
        CKernelHandle hProcess(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwPid));
        PostMessageW(h, WM_CLOSE, 0, 0);
        if (hProcess && WaitForSingleObject(hProcess.Get(), lumtest::QuickMs()) != WAIT_OBJECT_0) {
            TerminateProcess(hProcess.Get(), 99);
            WaitForSingleObject(hProcess.Get(), lumtest::QuickMs());
        }
        // A process this one may not open: its window goes when it has ended.
        if (!hProcess) lumtest::WaitUntil([&] { return !IsWindow(h); }, lumtest::QuickMs());
    }
}

// ------------------------------------------------------------ files and registry

std::vector<std::wstring> OwnArgFiles() {
    // Lists the command temp folder's "Q_L*.tmp" files in the order FindNextFileW gives; the
    // pattern is appended straight to the folder text.
    std::vector<std::wstring> out;
    const std::wstring sDir = GetCmdTempDir().GetString();
    WIN32_FIND_DATAW fd{};
    HANDLE hFind = FindFirstFileW((sDir + L"Q_L*.tmp").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return out;
    do out.push_back(sDir + fd.cFileName);
    while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    return out;
}

// A missing or unreadable file gives an empty vector.
std::vector<BYTE> FileBytes(const std::wstring& sPath) {
    std::vector<BYTE> out;
    if (FILE* f = _wfopen(sPath.c_str(), L"rb")) {
        BYTE buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        fclose(f);
    }
    return out;
}

// UTF-16 bytes including the terminating null; for example "ab" gives 6 bytes. The argument-file
// check therefore expects a trailing null in the file.
std::vector<BYTE> TextBytes(const std::wstring& s) {
    const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
    return std::vector<BYTE>(p, p + (s.size() + 1) * sizeof(wchar_t));
}

bool Exists(const std::wstring& sPath) { return GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// cb leaves room for one character of the buffer. A missing value returns empty text and sets
// *pfFound to false, so callers can tell "absent" from "empty".
std::wstring RunValue(const std::wstring& sName, bool* pfFound = nullptr) {
    wchar_t sz[1024] = {};
    DWORD cb = sizeof sz - sizeof(wchar_t);
    const bool fFound = RegGetValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str(), RRF_RT_REG_SZ, nullptr, sz,
                                     &cb) == ERROR_SUCCESS;
    if (pfFound) *pfFound = fFound;
    return fFound ? sz : L"";
}
// The size includes the terminating null.
void SetRunValue(const std::wstring& sName, const std::wstring& sText) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str(), REG_SZ, sText.c_str(),
                    DWORD((sText.size() + 1) * sizeof(wchar_t)));
}
// Run values fire at the prefix's next boot: never leave one behind.
void DeleteRunValue(const std::wstring& sName) {
    // The file named in the run text is deleted only when IsOwnArgumentFile accepts it, so a
    // foreign path in the value survives.
    const std::wstring sText = RunValue(sName);
    std::wstring sFile;
    if (ArgFileOfRunText(sText, sFile) && IsOwnArgumentFile(sFile.c_str())) DeleteFileW(sFile.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str());
}

// 0xFFFFFFFF is returned both when the target key path cannot be built and when the value is
// missing.
DWORD TargetDword(const std::wstring& sPrinter, const wchar_t* pszName) {
    wchar_t sz[kTargetPathUnits] = {};
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return 0xFFFFFFFF;
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, sz, pszName, RRF_RT_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return dw;
}
// False when the key path cannot be built or the write fails.
bool SetTargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dw) {
    wchar_t sz[kTargetPathUnits] = {};
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return false;
    return RegSetKeyValueW(HKEY_CURRENT_USER, sz, pszName, REG_DWORD, &dw, sizeof dw) == ERROR_SUCCESS;
}

// ------------------------------------------------------------ recorders of the outside calls

struct CRecord {
    // Counters for each outside call, the arguments last seen, and the answers the recorders give
    // back; SetUp replaces the whole record for each test.
    int nLumenSetting = 0, nEntryDialog = 0, nInvoke = 0, nDocPrompt = 0, nDocSize = 0;
    std::wstring sPrinter, sDriver, sPort, sModel, sProfile, sResource;
    HWND hInvokeOwner = nullptr;
    UINT uInvokeAction = 0;
    std::wstring sInvoke1;
    bool fInvoke2Null = false;
    BOOL fInvokeModal = FALSE;
    int nLumenAnswer = 0;
    // Cancel by default, so a test that sets no answer does not start a tray program from the
    // entry question.
    int nEntryAnswer = IDCANCEL;
    std::function<void()> fnInEntryDialog;
    // Device-mode checks of the fake driver.
    LONG nDriverSize = 0;
    LONG nDocAnswer = IDOK;
    size_t cbOutSeen = 0;
    bool fInWasStored = false;
    HANDLE hPromptEntered = nullptr, hPromptRelease = nullptr;
};
CRecord g_rec;

// Null is recorded as "(null)" so a null argument is distinguishable from an empty one.
std::wstring Text(LPCWSTR psz) { return psz ? psz : L"(null)"; }

int RecLumenSetting(LPCWSTR p, LPCWSTR d, LPCWSTR o, LPCWSTR m, LPCWSTR pf, LPCWSTR r) noexcept {
    ++g_rec.nLumenSetting;
    g_rec.sPrinter = Text(p), g_rec.sDriver = Text(d), g_rec.sPort = Text(o), g_rec.sModel = Text(m);
    g_rec.sProfile = Text(pf), g_rec.sResource = Text(r);
    return g_rec.nLumenAnswer;
}
int RecEntryDialog(LPCWSTR p, LPCWSTR d, LPCWSTR o, LPCWSTR m) noexcept {
    ++g_rec.nEntryDialog;
    g_rec.sPrinter = Text(p), g_rec.sDriver = Text(d), g_rec.sPort = Text(o), g_rec.sModel = Text(m);
    if (g_rec.fnInEntryDialog) g_rec.fnInEntryDialog();
    return g_rec.nEntryAnswer;
}
BOOL RecInvoke(HWND h, UINT uAction, LPCWSTR p1, LPCWSTR p2, BOOL fModal) noexcept {
    ++g_rec.nInvoke;
    g_rec.hInvokeOwner = h, g_rec.uInvokeAction = uAction, g_rec.sInvoke1 = Text(p1);
    g_rec.fInvoke2Null = p2 == nullptr, g_rec.fInvokeModal = fModal;
    return TRUE;
}
// Fill byte of the private part. Finding it just after the public part of pIn shows that the
// stored device mode, private part included, was passed back to the driver.
constexpr BYTE kExtraByte = 0x5A;
// A driver whose device mode is nDriverSize bytes: the public part and a
// private part it fills to the last byte it reported.
LONG FakeDocumentProperties(HWND, HANDLE, LPWSTR pszDevice, PDEVMODEW pOut, PDEVMODEW pIn, DWORD fMode) noexcept {
    if (fMode == 0) {
        ++g_rec.nDocSize;
        return g_rec.nDriverSize;
    }
    if (pIn && pIn->dmDriverExtra > 0 && reinterpret_cast<BYTE*>(pIn)[pIn->dmSize] == kExtraByte)
        g_rec.fInWasStored = true;
    if (pOut && (fMode & DM_OUT_BUFFER)) {
        g_rec.cbOutSeen = HeapSize(GetProcessHeap(), 0, pOut);
        const size_t cbPublic = sizeof(DEVMODEW);
        if (g_rec.cbOutSeen != size_t(-1) && g_rec.cbOutSeen >= size_t(g_rec.nDriverSize)) {
            memset(pOut, 0, cbPublic);
            lstrcpynW(pOut->dmDeviceName, pszDevice, CCHDEVICENAME);
            pOut->dmSpecVersion = DM_SPECVERSION;
            pOut->dmSize = WORD(cbPublic);
            pOut->dmDriverExtra = WORD(size_t(g_rec.nDriverSize) - cbPublic);
            pOut->dmFields = DM_ORIENTATION;
            pOut->dmOrientation = DMORIENT_LANDSCAPE;
            memset(reinterpret_cast<BYTE*>(pOut) + cbPublic, kExtraByte, size_t(g_rec.nDriverSize) - cbPublic);
        }
    }
    if (fMode & DM_PROMPT) {
        ++g_rec.nDocPrompt;
        // With the events set, this signals that the prompt has been entered and then holds up to
        // QuickMs for the release. That keeps the export inside its mutex while the test makes a
        // second call.
        if (g_rec.hPromptEntered) {
            SetEvent(g_rec.hPromptEntered);
            WaitForSingleObject(g_rec.hPromptRelease, lumtest::QuickMs());   // the test's next step
        }
        return g_rec.nDocAnswer;
    }
    return IDOK;
}

// ------------------------------------------------------------ the fixture printer

class CExportsTest : public ::testing::Test {
protected:
    // The tray program is copied into "tray dir" so its path contains a blank. DepExe names this
    // test program and LumIconExe names the tray copy, both quoted. The monitor library and lumres
    // are installed under the file names lumprn.dll and lumbmp.dll.
    static void SetUpTestSuite() {
        EnableTrayLineLog();
        CLumenFixtureOptions opt;
        opt.sBase = L"Lumen Exports";
        s_sTrayPath = CPrinterFixture::InstallDirFor(opt.sBase + L" Driver") + L"\\tray dir\\" + kTrayExe;
        opt.modelKeys = {{L"TrayIconEnable", L"1"}, {L"TrayIconSelected", L"0"}, {L"SoundNotifyEnable", L"0"}};
        opt.driverValues = {{L"DepExe", L"\"" + SelfPath() + L"\""}, {L"LumIconExe", L"\"" + s_sTrayPath + L"\""}};
        s_pSpec = new CLumenFixtureSpec(opt);
        CPrinterFixtureSpec& spec = s_pSpec->spec;
        spec.installFiles.push_back(CFixtureFile::Copy(L"lumprn.dll", Built(kMonitorLibrary)));
        spec.installFiles.push_back(CFixtureFile::Copy(L"lumbmp.dll", Built(L"lumres.dll")));
        spec.installFiles.push_back(CFixtureFile::Copy(std::wstring(L"tray dir\\") + kTrayExe, Built(kTrayExe)));
        s_pFx = new CPrinterFixture();
        s_fInstalled = s_pFx->Install(spec);
        // Planted before any test, so each test's waits and checks must tell its own program's
        // lines from these.
        AppendEarlierProgramsLines(EarlierProgramsLines());
        // The driver's ink-order key: present, so no launch waits for it.
        s_sInkOrderKey = L"software\\NORVA\\" + spec.sDriverName + L" IO_URL";
        // The key is closed at the end of scope; only its existence matters to the launches.
        CRegKey hKey;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, s_sInkOrderKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, hKey.Put(),
                        nullptr);
    }
    // Tray programs are stopped before their run entry and argument file are removed, and the
    // fixture is deleted last.
    static void TearDownTestSuite() {
        StopTrayPrograms();
        if (s_pFx) DeleteRunValue(s_pFx->PrinterName());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, s_sInkOrderKey.c_str());
        delete s_pFx;
        delete s_pSpec;
        s_pFx = nullptr;
        s_pSpec = nullptr;
    }
    // Three outside calls go to recorders and the driver's document-settings call to the fake.
    // Monitoring is unmasked and no run entry exists when each test begins.
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        g_rec = CRecord();
        CWindowCalls calls = DefaultWindowCalls();
        calls.pfnLumenSetting = RecLumenSetting;
        calls.pfnEntryIconDialog = RecEntryDialog;
        calls.pfnInvokePrinterCommand = RecInvoke;
        calls.pfnDocumentProperties = FakeDocumentProperties;
        WindowCalls() = calls;
        Fx().SetPrinterDataDword(L"LUMSetting", 0);
        DeleteRunValue(Printer());
    }
    void TearDown() override {
        StopTrayPrograms();
        // The shipped table is restored so that later code in this process reaches the real calls.
        WindowCalls() = DefaultWindowCalls();
        Fx().SetPrinterDataDword(L"LUMSetting", 0);
        DeleteRunValue(Printer());
    }
    static CPrinterFixture& Fx() { return *s_pFx; }
    static const std::wstring& Printer() { return s_pFx->PrinterName(); }
    static const std::wstring& Driver() { return s_pFx->DriverName(); }
    static const std::wstring& Model() { return s_pSpec->sModel; }
    static std::wstring Port() { return L"FILE:"; }
    // Process ids come round again, and the line log keeps what earlier
    // programs wrote (the tray suites' and this suite's, in this run and
    // earlier ones): two finished programs for this printer under every id a
    // new one may get, one started with "/R" and one in icon-install mode, so
    // that a wait or a check that believed an earlier program's lines would
    // end early or see two values.
    static Strings EarlierProgramsLines() {
        const std::string sPrinter = Ansi(Printer()), sModel = Ansi(Model());
        return {"cmdInfo.m_szPrinterName : " + sPrinter,
                "cmdInfo.m_szPortName : FILE:",
                "cmdInfo.m_szModelID : " + sModel,
                "cmdInfo.m_fRemove : 1",
                "cmdInfo.m_fIconInstall : 0",
                "MainFrame.StartUp() : Result : 1",
                "cmdInfo.m_szPrinterName : " + sPrinter,
                "cmdInfo.m_szPortName : FILE:",
                "cmdInfo.m_szModelID : " + sModel,
                "cmdInfo.m_fRemove : 0",
                "cmdInfo.m_fIconInstall : 1",
                "MainFrame.StartUp() : Result : -1"};
    }
    // The driver script with DepExe naming another program (RestoreHostProgram puts it back).
    static bool SetHostProgram(const std::wstring& sDepExe) {
        // Each file is copied by value, so the spec keeps the original script for
        // RestoreHostProgram. Only the first occurrence of the quoted self path is replaced, and
        // false is returned when that path is not in the script.
        for (CFixtureFile f : s_pSpec->spec.driverFiles) {
            if (f.sName != s_pSpec->sScriptName) continue;
            const std::string sFrom = Ansi(L"\"" + SelfPath() + L"\""), sTo = Ansi(L"\"" + sDepExe + L"\"");
            const size_t at = f.sBytes.find(sFrom);
            if (at == std::string::npos) return false;
            f.sBytes.replace(at, sFrom.size(), sTo);
            return Fx().WriteDriverFile(f);
        }
        return false;
    }
    // Rewrites the script from the spec's unchanged bytes.
    static bool RestoreHostProgram() {
        for (const CFixtureFile& f : s_pSpec->spec.driverFiles)
            if (f.sName == s_pSpec->sScriptName) return Fx().WriteDriverFile(f);
        return false;
    }

    static CLumenFixtureSpec* s_pSpec;
    static CPrinterFixture* s_pFx;
    static bool s_fInstalled;
    static std::wstring s_sTrayPath;
    static std::wstring s_sInkOrderKey;
};
CLumenFixtureSpec* CExportsTest::s_pSpec = nullptr;
CPrinterFixture* CExportsTest::s_pFx = nullptr;
bool CExportsTest::s_fInstalled = false;
std::wstring CExportsTest::s_sTrayPath;
std::wstring CExportsTest::s_sInkOrderKey;

// ------------------------------------------------------------ PrIconInstall end to end

TEST_F(CExportsTest, IconInstallStartsTheTrayProgramWithTheExactCommandLineAndWritesTheExactRunText) {
    // The log size is taken before the call so that only starts logged by this call are looked at.
    const unsigned long long cbLog = TrayLogSize();
    const std::string sPrefix = "/FU \"";
    EXPECT_EQ(PrIconInstall(Printer().c_str(), Driver().c_str(), Model().c_str()), 1);

    // The logon entry: quoted program, the quoted full path of a new
    // argument file of the system's own kind, "/EF" "HKCU".
    const std::wstring sRun = RunValue(Printer());
    // The run text has a quoted program, "/FU", the quoted argument-file path, then "/EF" "HKCU";
    // the path is whatever lies between the head and the tail.
    const std::wstring sRunHead = L"\"" + s_sTrayPath + L"\" /FU \"", sRunTail = L"\" /EF \"HKCU\"";
    ASSERT_GT(sRun.size(), sRunHead.size() + sRunTail.size()) << Ansi(sRun);
    EXPECT_EQ(sRun.substr(0, sRunHead.size()), sRunHead);
    EXPECT_EQ(sRun.substr(sRun.size() - sRunTail.size()), sRunTail);
    const std::wstring sRunFile = sRun.substr(sRunHead.size(), sRun.size() - sRunHead.size() - sRunTail.size());
    EXPECT_TRUE(IsOwnArgumentFile(sRunFile.c_str())) << Ansi(sRunFile);
    // The argument file's content is "/P" with the printer name's length, the quoted name, "/O5"
    // for the 5 characters of "FILE:", and the quoted model, plus the null that TextBytes adds.
    EXPECT_EQ(FileBytes(sRunFile), TextBytes(L"/P" + std::to_wstring(Printer().size()) + L" \"" + Printer() +
                                             L"\"\n/O5 \"FILE:\"\n/M \"" + Model() + L"\""));

    // The tray program itself, started on "/FU" and the full path of its argument file.
    const std::vector<CTrayStart> starts = WaitTrayStarts(cbLog, sPrefix);
    ASSERT_FALSE(starts.empty());
    // Exactly one start: the export launches the tray program once.
    ASSERT_EQ(starts.size(), 1u);
    const CTrayStart& tray = starts[0];
    // The start-up result is awaited first; in the planted blocks the cmdInfo lines come before
    // that result line.
    ASSERT_TRUE(lumtest::WaitUntil([&] { return !tray.Values(kStartUpResult).empty(); }, TrayStartMs()))
        << tray.Lines();
    ASSERT_EQ(tray.Values(kStartUpResult), Strings{"1"}) << tray.Lines();
    // The whole command line, program included, as the process got it.
    const std::wstring sCmd = ProcessCommandLine(tray.dwPid);
    const std::wstring sHead = L"\"" + s_sTrayPath + L"\" /FU \"";
    ASSERT_GT(sCmd.size(), sHead.size() + 1) << Ansi(sCmd);
    EXPECT_EQ(sCmd.substr(0, sHead.size()), sHead);
    // The command line must end with the closing quote of the file path, leaving the path between
    // the head and that quote.
    EXPECT_EQ(sCmd.back(), L'"');
    const std::wstring sFileW = sCmd.substr(sHead.size(), sCmd.size() - sHead.size() - 1);
    EXPECT_EQ(sCmd, sHead + sFileW + L"\"");
    EXPECT_TRUE(IsOwnArgumentFile(sFileW.c_str())) << Ansi(sFileW);
    // The running program and the logon entry each get their own argument file.
    EXPECT_NE(sRunFile, sFileW);
    // The tray program logs its command line without the program part.
    EXPECT_EQ(tray.sCommandLine, "/FU \"" + Ansi(sFileW) + "\"");
    const std::string sFile = Ansi(sFileW);
    // What it read from the file: printer, model, "/I", no "/R".
    EXPECT_EQ(tray.Values("cmdInfo.m_szPrinterName"), Strings{Ansi(Printer())}) << tray.Lines();
    EXPECT_EQ(tray.Values("cmdInfo.m_szModelID"), Strings{Ansi(Model())});
    EXPECT_EQ(tray.Values("cmdInfo.m_fIconInstall"), Strings{"1"});
    EXPECT_EQ(tray.Values("cmdInfo.m_fRemove"), Strings{"0"});
    // Read without "/EF": the tray program has deleted the launch file.
    EXPECT_TRUE(lumtest::WaitUntil([&] { return !Exists(std::wstring(sFile.begin(), sFile.end())); },
                                   lumtest::QuickMs()));
}

TEST_F(CExportsTest, IconInstallTakesThePrinterPartOfAFriendlyNameAndOnlyThatPrinter) {
    const std::string sPrefix = "/FU \"";
    unsigned long long cbLog = TrayLogSize();
    // Another printer's name: nothing handled, nothing started.
    EXPECT_EQ(PrIconInstall(L"Lumen Elsewhere,FILE: port", Driver().c_str(), Model().c_str()), 1);
    bool fFound = true;
    RunValue(Printer(), &fFound);
    EXPECT_FALSE(fFound);
    lumtest::Pause(lumtest::QuietMs());
    EXPECT_TRUE(TrayStartsSince(cbLog, sPrefix).empty());

    // "<printer> ,<port description>": the printer part alone (one trailing blank goes).
    cbLog = TrayLogSize();
    // A comma splits off the port description and one trailing blank of the printer part is
    // dropped. The empty model must then come from the driver.
    EXPECT_EQ(PrIconInstall((Printer() + L" ,FILE: on this computer").c_str(), Driver().c_str(), L""), 1);
    RunValue(Printer(), &fFound);
    EXPECT_TRUE(fFound);
    const std::vector<CTrayStart> starts = WaitTrayStarts(cbLog, sPrefix);
    ASSERT_FALSE(starts.empty());
    // The model came from the driver's "ModelID".
    ASSERT_TRUE(lumtest::WaitUntil([&] { return !starts[0].Values("cmdInfo.m_szModelID").empty(); }, TrayStartMs()))
        << starts[0].Lines();
    EXPECT_EQ(starts[0].Values("cmdInfo.m_szModelID"), Strings{Ansi(Model())}) << starts[0].Lines();
}

TEST_F(CExportsTest, IconInstallWithoutAPrinterHandlesEveryPrinterOfTheDriverThatIsOurs) {
    const std::string sPrefix = "/FU \"";
    unsigned long long cbLog = TrayLogSize();
    EXPECT_EQ(PrIconInstall(L"", Driver().c_str(), Model().c_str()), 1);
    bool fFound = false;
    RunValue(Printer(), &fFound);
    EXPECT_TRUE(fFound);
    const std::vector<CTrayStart> starts = WaitTrayStarts(cbLog, sPrefix);
    ASSERT_FALSE(starts.empty());
    // The first half's program and run entry are cleared so that the second half starts with
    // neither.
    StopTrayPrograms();
    DeleteRunValue(Printer());

    // A driver whose host program is another one: its printers are not ours.
    ASSERT_TRUE(SetHostProgram(L"C:\\Other\\host.exe"));
    cbLog = TrayLogSize();
    EXPECT_EQ(PrIconInstall(L"", Driver().c_str(), Model().c_str()), 1);
    // The script is restored before the checks, so a failing check cannot leave the driver
    // pointing at another host.
    ASSERT_TRUE(RestoreHostProgram());
    RunValue(Printer(), &fFound);
    EXPECT_FALSE(fFound);
    lumtest::Pause(lumtest::QuietMs());
    EXPECT_TRUE(TrayStartsSince(cbLog, sPrefix).empty());
}

TEST_F(CExportsTest, ADisabledIconStartsTheTrayProgramWithRemove) {
    const std::string sPrefix = "/FU \"";
    const unsigned long long cbLog = TrayLogSize();
    // The fourth argument 0 is what makes this launch carry the remove flag, as the logged
    // m_fRemove shows.
    EXPECT_EQ(ExecuteIcon(Printer().c_str(), Driver().c_str(), Model().c_str(), 0, 1), 1);
    const std::vector<CTrayStart> starts = WaitTrayStarts(cbLog, sPrefix);
    ASSERT_FALSE(starts.empty());
    ASSERT_TRUE(lumtest::WaitUntil([&] { return !starts[0].Values("cmdInfo.m_fRemove").empty(); }, TrayStartMs()))
        << starts[0].Lines();
    EXPECT_EQ(starts[0].Values("cmdInfo.m_fRemove"), Strings{"1"}) << starts[0].Lines();
}

TEST_F(CExportsTest, WithoutATrayProgramNoRunEntryAndNoArgumentFileIsLeft) {
    const std::vector<std::wstring> before = OwnArgFiles();
    // A driver name whose install-script key holds no "LumIconExe".
    RegStartupEntry(Printer().c_str(), L"Lumen No Such Driver", Port().c_str(), Model().c_str());
    bool fFound = true;
    RunValue(Printer(), &fFound);
    EXPECT_FALSE(fFound);
    EXPECT_EQ(ExecuteIcon(Printer().c_str(), L"Lumen No Such Driver", Model().c_str(), 1, 1), 0);
    EXPECT_EQ(OwnArgFiles(), before);
}

TEST_F(CExportsTest, ANewLogonEntryDeletesTheArgumentFileOfTheOldOne) {
    RegStartupEntry(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
    std::wstring sOld;
    ASSERT_TRUE(ArgFileOfRunText(RunValue(Printer()), sOld));
    ASSERT_TRUE(Exists(sOld));
    // The second entry replaces the first and deletes the first entry's argument file.
    RegStartupEntry(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
    std::wstring sNew;
    ASSERT_TRUE(ArgFileOfRunText(RunValue(Printer()), sNew));
    EXPECT_NE(sNew, sOld);
    EXPECT_FALSE(Exists(sOld));
    EXPECT_TRUE(Exists(sNew));
}

TEST_F(CExportsTest, OldLogonEntryDeletesOnlyTheSystemsOwnQuotedArgumentFile) {
    const std::wstring sName = L"LumExportsDelOld";
    // A file that is not an argument file of ours (a program beside the fixture).
    const std::wstring sForeign = Fx().InstallDir() + L"\\keep.tmp";
    ASSERT_TRUE(Fx().WriteInstallFile(CFixtureFile::Text(L"keep.tmp", L"keep")));
    CTempCmdFile own;
    DWORD cb = 0;
    const std::vector<BYTE> bytes = TextBytes(L"/P1 \"x\"\n");
    ASSERT_TRUE(own.Write(bytes.data(), DWORD(bytes.size()), &cb));
    const std::wstring sOwn = own.GetPath();
    CTempCmdFile ownProgram;
    ASSERT_TRUE(ownProgram.Write(bytes.data(), DWORD(bytes.size()), &cb));
    const std::wstring sOwnProgram = ownProgram.GetPath();

    // First case: the foreign file is named both as the program and after "/FU", and it is not of
    // our kind, so it stays.
    SetRunValue(sName, L"\"" + sForeign + L"\" /FU \"" + sForeign + L"\" /EF \"HKCU\"");
    DelOldIconRegFile(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str());
    EXPECT_TRUE(Exists(sForeign)) << "a file the registry names is not ours to delete";

    // The program path itself in quotes (and of our own file kind): only the file after "/FU" goes.
    SetRunValue(sName, L"\"" + sOwnProgram + L"\" /FU \"" + sOwn + L"\" /EF \"HKCU\"");
    DelOldIconRegFile(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str());
    EXPECT_FALSE(Exists(sOwn));
    EXPECT_TRUE(Exists(sOwnProgram));
    // The run value and the program file are removed by hand because nothing else deletes them.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str());
    DeleteFileW(sOwnProgram.c_str());
}

TEST_F(CExportsTest, LaunchesTakeTurnsOnTheLaunchMutex) {
    // Another process's launch in progress holds the mutex: this one waits for it.
    CKernelHandle hMutex(CreateMutexW(nullptr, TRUE, L"LUM3 StartCallingIcon /I"));
    ASSERT_TRUE(hMutex);
    std::atomic<bool> fDone{false};
    std::thread t([&] {
        PrIconInstall(L"Lumen Elsewhere", Driver().c_str(), Model().c_str());
        fDone = true;
    });
    lumtest::Pause(lumtest::QuietMs());
    EXPECT_FALSE(fDone.load());
    ReleaseMutex(hMutex.Get());
    t.join();
    EXPECT_TRUE(fDone.load());
}

// ------------------------------------------------------------ the document settings

TEST_F(CExportsTest, TheDeviceModeBufferIsAsLargeAsTheDriverReports) {
    // Larger than the device mode the spooler keeps for the printer.
    g_rec.nDriverSize = LONG(sizeof(DEVMODEW) + 3000);
    EXPECT_EQ(PrDocumentProperties(Printer().c_str()), 1);
    EXPECT_EQ(g_rec.nDocPrompt, 1);
    EXPECT_GE(g_rec.cbOutSeen, size_t(g_rec.nDriverSize));

    // What the user confirmed is stored: the next dialog starts from it.
    g_rec.cbOutSeen = 0;
    EXPECT_EQ(PrDocumentProperties(Printer().c_str()), 1);
    EXPECT_GE(g_rec.cbOutSeen, size_t(g_rec.nDriverSize));
    EXPECT_TRUE(g_rec.fInWasStored);
}

struct CSizeCase {
    LONG nReported;
    size_t cbExpected;
    const char* pszWhy;
};
// DeviceModeBytes gives back the reported size when it is usable, otherwise 0. The last case fails
// because 0x20000 = 131072 exceeds the 2 × 65535 = 131070 that dmSize and dmDriverExtra can
// describe together.
const CSizeCase kSizeCases[] = {
    {LONG(sizeof(DEVMODEW)), sizeof(DEVMODEW), "public part only"},
    {LONG(sizeof(DEVMODEW) + 4096), sizeof(DEVMODEW) + 4096, "with a private part"},
    {-1, 0, "the driver failed"},
    {0, 0, "nothing"},
    {16, 0, "smaller than the fields every device mode has"},
    {0x20000, 0, "beyond the two 16-bit size fields"},
};
class CDeviceModeSizeTest : public ::testing::TestWithParam<CSizeCase> {};
TEST_P(CDeviceModeSizeTest, Sizes) {
    const auto& c = GetParam();
    EXPECT_EQ(DeviceModeBytes(c.nReported), c.cbExpected) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Reports, CDeviceModeSizeTest, ::testing::ValuesIn(kSizeCases));

TEST_F(CExportsTest, AnUnusableDriverSizeShowsNoDialog) {
    // An unusable size gets one size query and no prompt, yet the export still reports 1.
    g_rec.nDriverSize = -1;
    EXPECT_EQ(PrDocumentProperties(Printer().c_str()), 1);
    EXPECT_EQ(g_rec.nDocSize, 1);
    EXPECT_EQ(g_rec.nDocPrompt, 0);
}

TEST_F(CExportsTest, ASecondDocumentDialogForThePrinterIsRefusedWhileTheFirstIsOpen) {
    g_rec.nDriverSize = LONG(sizeof(DEVMODEW) + 64);
    g_rec.nDocAnswer = IDCANCEL;
    CKernelHandle hEntered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CKernelHandle hRelease(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_rec.hPromptEntered = hEntered.Get();
    g_rec.hPromptRelease = hRelease.Get();
    int nFirst = -1;
    std::thread t([&] { nFirst = PrDocumentProperties(Printer().c_str()); });
    // The second call is made only once the first is inside the prompt and holds the mutex, so 0
    // means it was refused rather than run in turn.
    ASSERT_EQ(WaitForSingleObject(hEntered.Get(), lumtest::QuickMs()), WAIT_OBJECT_0);
    EXPECT_EQ(PrDocumentProperties(Printer().c_str()), 0);
    SetEvent(hRelease.Get());
    t.join();
    EXPECT_EQ(nFirst, 1);
    EXPECT_EQ(g_rec.nDocPrompt, 1);
    // Once it has closed, the next one runs.
    g_rec.hPromptEntered = nullptr;
    EXPECT_EQ(PrDocumentProperties(Printer().c_str()), 1);
    EXPECT_EQ(g_rec.nDocPrompt, 2);
}

TEST_F(CExportsTest, APrinterOfAnotherHostProgramShowsNothing) {
    g_rec.nDriverSize = LONG(sizeof(DEVMODEW));
    EXPECT_EQ(IsMyTargetPrinter(Printer().c_str()), 1);
    ASSERT_TRUE(SetHostProgram(L"C:\\Other\\host.exe"));
    // The ownership check and the export run while the host program is changed; the checks come
    // after the restore. Neither the size query nor the prompt may be reached.
    const int nMine = IsMyTargetPrinter(Printer().c_str());
    const int nResult = PrDocumentProperties(Printer().c_str());
    ASSERT_TRUE(RestoreHostProgram());
    EXPECT_EQ(nMine, 0);
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(g_rec.nDocSize + g_rec.nDocPrompt, 0);
    EXPECT_EQ(IsMyTargetPrinter(Printer().c_str()), 1);
    EXPECT_EQ(IsMyTargetPrinter(L"Lumen No Such Printer"), 0);
    EXPECT_EQ(IsMyTargetPrinter(L""), 0);
}

TEST_F(CExportsTest, MutexNamesOfNetworkPrintersAreValidKernelNames) {
    // "\\server\printer": with the name as passed the kernel refuses the mutex.
    const std::wstring sNetwork = L"\\\\lumsrv\\Lumen Net";
    CKernelHandle hRaw(CreateMutexW(nullptr, FALSE, (L"LUM3 CallDocumentProperties /DP_" + sNetwork).c_str()));
    EXPECT_FALSE(hRaw);
    CKernelHandle hOurs(
        CreateMutexW(nullptr, TRUE, KernelObjectName(L"LUM3 CallDocumentProperties /DP_", sNetwork).c_str()));
    ASSERT_TRUE(hOurs);
    // Held by "another dialog": the export refuses at once.
    int nResult = -1;
    std::thread t([&] { nResult = PrDocumentProperties(sNetwork.c_str()); });
    t.join();
    EXPECT_EQ(nResult, 0);
    ReleaseMutex(hOurs.Get());
}

// ------------------------------------------------------------ queue window, preferences, entry question

TEST_F(CExportsTest, SpoolJobAsksTheShellToOpenTheQueueWindow) {
    // Null and empty names both give -1 without reaching the shell. The owner handle is only
    // compared and is never used as a window.
    EXPECT_EQ(PrDisplaySpoolJob(L"", nullptr), -1);
    EXPECT_EQ(PrDisplaySpoolJob(nullptr, nullptr), -1);
    EXPECT_EQ(g_rec.nInvoke, 0);
    const HWND hOwner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(PrDisplaySpoolJob(Printer().c_str(), hOwner), 0);
    EXPECT_EQ(g_rec.nInvoke, 1);
    EXPECT_EQ(g_rec.hInvokeOwner, hOwner);
    EXPECT_EQ(g_rec.uInvokeAction, UINT(PRINTACTION_OPEN));
    EXPECT_EQ(g_rec.sInvoke1, Printer());
    EXPECT_TRUE(g_rec.fInvoke2Null);
    EXPECT_EQ(g_rec.fInvokeModal, TRUE);
}

TEST_F(CExportsTest, PreferencesRunForAValidMonitoredPrinterOnly) {
    // The dialog's answer is passed through unchanged, 0 and then 1. The masked and empty-port
    // calls return 1 without it, so the counter stays at 2.
    g_rec.nLumenAnswer = 0;
    EXPECT_EQ(PrStartPreference(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), L"prf", L"res"),
              0);
    EXPECT_EQ(g_rec.nLumenSetting, 1);
    EXPECT_EQ(g_rec.sPrinter, Printer());
    EXPECT_EQ(g_rec.sPort, Port());
    EXPECT_EQ(g_rec.sProfile, L"prf");
    EXPECT_EQ(g_rec.sResource, L"res");
    g_rec.nLumenAnswer = 1;
    EXPECT_EQ(PrStartPreference(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr, nullptr),
              1);
    EXPECT_EQ(g_rec.nLumenSetting, 2);

    // Masked monitoring, or names that do not make valid printer information: 1, no dialog.
    ASSERT_TRUE(Fx().SetPrinterDataDword(L"LUMSetting", 1));
    EXPECT_EQ(PrStartPreference(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr, nullptr),
              1);
    Fx().SetPrinterDataDword(L"LUMSetting", 0);
    EXPECT_EQ(PrStartPreference(Printer().c_str(), Driver().c_str(), L"", Model().c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(g_rec.nLumenSetting, 2);

    // The shipped call is the preferences dialog: without its resource
    // library it says so and reports -1.
    WindowCalls() = DefaultWindowCalls();
    static std::wstring s_sBox;
    const CUiCalls saved = UiCalls();
    UiCalls().pfnMessageBox = [](HWND, LPCWSTR pszText, LPCWSTR, UINT) noexcept -> int {
        s_sBox = pszText ? pszText : L"";
        return IDOK;
    };
    EXPECT_EQ(PrStartPreference(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr, nullptr),
              -1);
    UiCalls() = saved;
    EXPECT_EQ(s_sBox, L"Cannot link Resource Dll");
}

TEST_F(CExportsTest, EntryQuestionCancelledSwitchesTheIconOffAndLeavesTheRunEntry) {
    // The target key is set up, the icon switched on and the run value set to plain text. Cancel
    // must switch the icon off and leave that text as it was.
    PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
    ASSERT_TRUE(SetTargetDword(Printer(), L"TrayIconEnable", 1));
    SetRunValue(Printer(), L"keep");
    g_rec.nEntryAnswer = IDCANCEL;
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 0);
    EXPECT_EQ(g_rec.nEntryDialog, 1);
    EXPECT_EQ(g_rec.sModel, Model());
    EXPECT_EQ(TargetDword(Printer(), L"TrayIconEnable"), 0u);
    EXPECT_EQ(RunValue(Printer()), L"keep");
    // "keep" names no argument file, so the value is removed directly.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, Printer().c_str());
}

TEST_F(CExportsTest, EntryQuestionThatCannotBeAskedChangesNothing) {
    PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
    ASSERT_TRUE(SetTargetDword(Printer(), L"TrayIconEnable", 1));
    g_rec.nEntryAnswer = -1;
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), -1);
    EXPECT_EQ(TargetDword(Printer(), L"TrayIconEnable"), 1u);
    // Invalid printer information: -1 before any dialog.
    g_rec = CRecord();
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), L"", Model().c_str()), -1);
    EXPECT_EQ(g_rec.nEntryDialog, 0);
}

TEST_F(CExportsTest, ASecondEntryQuestionForThePrinterIsRefused) {
    PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
    int nInner = 0;
    // The hook clears itself first, so the inner call could not recurse again even if it reached
    // the dialog; it is refused at the mutex with -1.
    g_rec.fnInEntryDialog = [&] {
        g_rec.fnInEntryDialog = nullptr;
        nInner = PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
    };
    g_rec.nEntryAnswer = IDCANCEL;
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 0);
    EXPECT_EQ(nInner, -1);
    EXPECT_EQ(g_rec.nEntryDialog, 1);
}

TEST_F(CExportsTest, EntryQuestionConfirmedWritesTheRunEntryAndStartsTheTrayProgram) {
    PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
    const unsigned long long cbLog = TrayLogSize();
    g_rec.nEntryAnswer = IDOK;
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 0);
    std::wstring sFile;
    const std::wstring sRun = RunValue(Printer());
    ASSERT_TRUE(ArgFileOfRunText(sRun, sFile)) << Ansi(sRun);
    EXPECT_EQ(sRun, L"\"" + s_sTrayPath + L"\" /FU \"" + sFile + L"\" /EF \"HKCU\"");
    EXPECT_TRUE(IsOwnArgumentFile(sFile.c_str()));
    // Started on the bare name of a second argument file.
    const std::string sPrefix = "/FU \"Q_L";
    const std::vector<CTrayStart> starts = WaitTrayStarts(cbLog, sPrefix);
    ASSERT_FALSE(starts.empty());
    ASSERT_TRUE(lumtest::WaitUntil([&] { return !starts[0].Values(kStartUpResult).empty(); }, TrayStartMs()))
        << starts[0].Lines();
    EXPECT_EQ(starts[0].Values(kStartUpResult), Strings{"1"}) << starts[0].Lines();
    EXPECT_EQ(starts[0].Values("cmdInfo.m_szPortName"), Strings{"FILE:"}) << starts[0].Lines();
    const std::wstring sCmd = ProcessCommandLine(starts[0].dwPid);
    // rfind from position 0 equal to 0 is a starts-with check on the process's full command line.
    EXPECT_EQ(sCmd.rfind(L"\"" + s_sTrayPath + L"\" /FU \"Q_L", 0), 0u) << Ansi(sCmd);
}

}  // namespace
