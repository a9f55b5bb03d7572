// The tray-icon entry question end to end under Wine and Xvfb: the export
// shows the real dialog of the resource library against a fixture printer
// whose tray program is the recorder of started programs; the answers are
// read back from the logon entry, the user's key and the recorded command
// line.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/entryicondlg.h"
#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/targetkey.h"
#include "monitor/iconlaunch.h"
#include "monitor/launchtext.h"
#include "monitor/lumexports.h"
#include "monitor/traystart.h"
#include "monitor/windowexports.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// A namespace-scope constant is initialised when the program loads, so the crash handling is in
// place before the first test runs.
const bool g_fCrashFilter = winharness::EndProcessOnCrash();

// The start recorder keeps a "Calls" count under this key, and a numbered subkey for each start
// that holds its CommandLine.
constexpr wchar_t kRecKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";

std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

// Each UTF-16 unit is cut to one char. This is meant only for failure messages, and it garbles any
// character outside ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::wstring RegText(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName, bool* pfFound = nullptr) {
    wchar_t sz[2048] = {};
    // One unit less than the buffer is offered, so the last unit stays zero and the text is always
    // terminated.
    DWORD cb = sizeof sz - sizeof(wchar_t);
    const bool fFound =
        RegGetValueW(hRoot, sKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) == ERROR_SUCCESS;
    if (pfFound) *pfFound = fFound;
    // A missing value and an empty value both return ""; pfFound tells them apart.
    return fFound ? sz : L"";
}

DWORD RecordedStarts() {
    // dw starts at 0 and stays 0 when the key or value is absent, so "no starts yet" reads as 0.
    DWORD dw = 0, cb = sizeof dw;
    RegGetValueW(HKEY_CURRENT_USER, kRecKey, L"Calls", RRF_RT_REG_DWORD, nullptr, &dw, &cb);
    return dw;
}
// Starts are numbered from 1, as the tests read them.
std::wstring RecordedCommandLine(DWORD n) {
    return RegText(HKEY_CURRENT_USER, std::wstring(kRecKey) + L"\\" + std::to_wstring(n), L"CommandLine");
}

std::wstring RunValue(const std::wstring& sName, bool* pfFound = nullptr) {
    return RegText(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str(), pfFound);
}
void SetRunValue(const std::wstring& sName, const std::wstring& sText) {
    // The size includes the terminator.
    RegSetKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str(), REG_SZ, sText.c_str(),
                    DWORD((sText.size() + 1) * sizeof(wchar_t)));
}
// Run values fire at the prefix's next boot: never leave one behind.
void DeleteRunValue(const std::wstring& sName) {
    std::wstring sFile;
    // The file is deleted only when the entry names one and that file is one of ours. A foreign
    // text such as "keep" has its value removed, but no file is touched.
    if (ArgFileOfRunText(RunValue(sName), sFile) && IsOwnArgumentFile(sFile.c_str())) DeleteFileW(sFile.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, sName.c_str());
}

// The text of an argument file (UTF-16, trailing terminators dropped).
std::wstring FileText(const std::wstring& sPath, bool* pfFound = nullptr) {
    CFileHandle h(CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pfFound) *pfFound = h.IsValid();
    // A missing file returns "", and pfFound reports false.
    if (!h) return L"";
    std::wstring s(4096, L'\0');
    DWORD cb = 0;
    // At most 4096 units are read. cb is in bytes, so for example 10 bytes give 5 units, and an
    // odd last byte is dropped.
    ReadFile(h.Get(), s.data(), DWORD(s.size() * sizeof(wchar_t)), &cb, nullptr);
    s.resize(cb / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

std::wstring TempDir() {
    wchar_t sz[MAX_PATH] = {};
    // GetTempPathW returns the path with a trailing backslash, so file names are appended to it
    // directly.
    GetTempPathW(MAX_PATH, sz);
    return sz;
}

DWORD TargetDword(const std::wstring& sPrinter, const wchar_t* pszName) {
    wchar_t sz[kTargetPathUnits] = {};
    // 0xFFFFFFFF stands for both "no key path" and "no value". It cannot be mistaken for the 0 or
    // 1 that the tests expect.
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return 0xFFFFFFFF;
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, sz, pszName, RRF_RT_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return dw;
}
bool SetTargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dw) {
    wchar_t sz[kTargetPathUnits] = {};
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return false;
    return RegSetKeyValueW(HKEY_CURRENT_USER, sz, pszName, REG_DWORD, &dw, sizeof dw) == ERROR_SUCCESS;
}

std::wstring Counted(const wchar_t* pszSwitch, const std::wstring& s) {
    // The switch, the length in UTF-16 units, then the quoted text. For example, Counted(L"/O",
    // L"FILE:") gives /O5 "FILE:".
    return pszSwitch + std::to_wstring(s.size()) + L" \"" + s + L"\"";
}

// Pixels of the picture control that differ from the dialog's face.
int PicturePixels(const CPicture& pic, const RECT& rc) {
    // For example, a 105 x 80 rectangle has 8400 pixels; if 8000 of them are face-coloured, the
    // result is 400.
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    const int nAll = (rc.right - rc.left) * (rc.bottom - rc.top);
    return nAll - pic.Count(rc, crFace);
}

int ChangedPixels(const CPicture& a, const CPicture& b, const RECT& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

// One printer is installed for the whole suite. Each test starts with the recorder key cleared, no
// logon entry, and the fixture printer as the default.
class CEntryIconTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Install(L"Lumen Entry", L"tray dir"); }
    // The fixture printer, its tray program (the start recorder) in the
    // given folder of the install folder.
    static void Install(const std::wstring& sBase, const std::wstring& sTrayFolder) {
        CLumenFixtureOptions opt;
        opt.sBase = sBase;
        const std::wstring sTrayFile = sTrayFolder + L"\\lumicon.exe";
        // The tray path is the install folder of "<base> Driver", the given folder, and
        // lumicon.exe. Tests compare command lines against s_sTray.
        s_sTray = CPrinterFixture::InstallDirFor(opt.sBase + L" Driver") + L"\\" + sTrayFile;
        // The model keys switch the tray icon on, and LumIconExe holds the quoted tray path.
        opt.modelKeys = {{L"TrayIconEnable", L"1"}, {L"TrayIconSelected", L"0"}, {L"SoundNotifyEnable", L"0"}};
        opt.driverValues = {{L"LumIconExe", L"\"" + s_sTray + L"\""}};
        s_pSpec = new CLumenFixtureSpec(opt);
        s_pSpec->spec.installFiles.push_back(CFixtureFile::Copy(L"lumbmp.dll", Built(L"lumres.dll")));
        // The start recorder is installed under the tray program's name, so every start of the
        // tray program is recorded.
        s_pSpec->spec.installFiles.push_back(CFixtureFile::Copy(sTrayFile, Built(L"hostrec_standin.exe")));
        s_pFx = new CPrinterFixture();
        // A failed install is only recorded here; each test's SetUp asserts on it.
        s_fInstalled = s_pFx->Install(s_pSpec->spec);
    }
    static void TearDownTestSuite() {
        // The logon entry is removed while the fixture, and so the printer name, still exists.
        if (s_pFx) DeleteRunValue(s_pFx->PrinterName());
        delete s_pFx;
        delete s_pSpec;
        s_pFx = nullptr;
        s_pSpec = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecKey);
        DeleteRunValue(Printer());
        // The fixture printer is made the default on the FILE: port, so the exports see the same
        // printer, driver, port and model as the expected texts.
        PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
    }
    void TearDown() override {
        DeleteRunValue(Printer());
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecKey);
    }
    static const std::wstring& Printer() { return s_pFx->PrinterName(); }
    static const std::wstring& Driver() { return s_pFx->DriverName(); }
    static const std::wstring& Model() { return s_pSpec->sModel; }
    static std::wstring Port() { return L"FILE:"; }
    // The argument file of both the logon entry and the start.
    static std::wstring ArgFileText() {
        // Three lines of counted switches, each ending in a newline. Both the logon entry's file
        // and the start's file must match this exactly.
        return Counted(L"/P", Printer()) + L"\n" + Counted(L"/O", Port()) + L"\n" + Counted(L"/M", Model()) + L"\n";
    }

    // Answers the entry question with the button, capturing it first; the
    // export's result.
    int AnswerEntryQuestion(int nButton, CPicture* pFirst = nullptr, CPicture* pLater = nullptr,
                            RECT* prcPicture = nullptr, std::wstring* psText = nullptr, int* pnSecond = nullptr) {
        CUiScript script(lumtest::WindowMs());
        script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
        script.Then([&](CUiScript& s) {
            const HWND h = s.Dialog();
            if (pFirst) CaptureWindow(h, *pFirst, true);
            if (prcPicture) *prcPicture = ChildRectIn(h, GetDlgItem(h, CEntryIconDlg::kPictureId), true);
            if (psText) {
                wchar_t sz[1024] = {};
                GetDlgItemTextW(h, CEntryIconDlg::kTextId, sz, 1024);
                *psText = sz;
            }
            // This call runs while the first question is open, so it shows what a second question
            // for the same printer gets.
            if (pnSecond) *pnSecond = PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(),
                                                     Model().c_str());
            return true;
        });
        if (pLater) {
            // The pictures change once a second: the next one is taken as
            // soon as the picture shows something else (the script's time
            // limit ends a picture that never changes).
            script.Then([&](CUiScript& s) {
                // Returning false retries the step. Without pFirst and prcPicture there is nothing
                // to compare, and the script runs out of time.
                if (!CaptureWindow(s.Dialog(), *pLater, true) || !pFirst || !prcPicture) return false;
                // More than 100 changed pixels counts as a new picture, so small redraw noise is
                // ignored.
                return ChangedPixels(*pFirst, *pLater, *prcPicture) > 100;
            });
        }
        script.Then([&](CUiScript& s) {
            Click(s.Dialog(), nButton);
            return true;
        });
        script.Start();
        // This call returns only once the script has clicked a button, and the caller gets this
        // first call's result.
        const int nResult = PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
        EXPECT_FALSE(script.TimedOut());
        DrainQuit();
        return nResult;
    }

    static CLumenFixtureSpec* s_pSpec;
    static CPrinterFixture* s_pFx;
    static bool s_fInstalled;
    static std::wstring s_sTray;
};
CLumenFixtureSpec* CEntryIconTest::s_pSpec = nullptr;
CPrinterFixture* CEntryIconTest::s_pFx = nullptr;
bool CEntryIconTest::s_fInstalled = false;
std::wstring CEntryIconTest::s_sTray;

TEST_F(CEntryIconTest, OkWritesTheExactRunEntryAndStartsTheTrayProgramWithTheExactCommandLine) {
    CPicture first, later;
    RECT rcPicture{};
    std::wstring sText;
    int nSecond = 0;
    ASSERT_EQ(AnswerEntryQuestion(IDOK, &first, &later, &rcPicture, &sText, &nSecond), 0);

    // The dialog as shown: its text is string 247, the pictures cycle, and a
    // second question for the printer was refused while it was open.
    CRefString s247;
    // The expected text is loaded straight from the built library, apart from the dialog, so the
    // control's text is checked against the string table.
    ASSERT_TRUE(s247.LoadString(247, LoadLibraryExW(Built(L"lumres.dll").c_str(), nullptr,
                                                    LOAD_LIBRARY_AS_DATAFILE)));
    EXPECT_EQ(sText, std::wstring(s247.GetString()));
    // -1 is the refusal of the second question.
    EXPECT_EQ(nSecond, -1);
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(later.IsEmpty());
    SavePicture(first, L"entry_icon_dialog");
    EXPECT_EQ(rcPicture.right - rcPicture.left, CEntryIconDlg::kPictureCx);
    EXPECT_EQ(rcPicture.bottom - rcPicture.top, CEntryIconDlg::kPictureCy);
    // More than 1000 pixels away from the face colour shows that a picture was actually drawn in
    // the control.
    EXPECT_GT(PicturePixels(first, rcPicture), 1000) << "the first picture is drawn";
    EXPECT_GT(PicturePixels(later, rcPicture), 1000) << "the second picture is drawn";
    EXPECT_GT(ChangedPixels(first, later, rcPicture), 100) << "the second frame differs from the first";

    // The logon entry: quoted program, /FU and the quoted full path of a new
    // argument file of ours, /EF "HKCU".
    std::wstring sRunFile;
    const std::wstring sRun = RunValue(Printer());
    // The argument file's path is taken from the entry itself, because its name is made up when
    // the entry is written.
    ASSERT_TRUE(ArgFileOfRunText(sRun, sRunFile)) << Narrow(sRun);
    EXPECT_EQ(sRun, L"\"" + s_sTray + L"\" /FU \"" + sRunFile + L"\" /EF \"HKCU\"");
    EXPECT_TRUE(IsOwnArgumentFile(sRunFile.c_str()));
    EXPECT_EQ(FileText(sRunFile), ArgFileText());

    // The tray program: started on the bare name of a second argument file.
    ASSERT_TRUE(lumtest::WaitUntil([] { return RecordedStarts() >= 1; }, lumtest::WindowMs()));
    EXPECT_EQ(RecordedStarts(), 1u);
    const std::wstring sCmd = RecordedCommandLine(1);
    const std::wstring sHead = L"\"" + s_sTray + L"\" /FU \"";
    // rfind at position 0 tests whether the string starts with the head.
    ASSERT_EQ(sCmd.rfind(sHead, 0), 0u) << Narrow(sCmd);
    ASSERT_EQ(sCmd.back(), L'"');
    // The name lies between the head and the closing quote. For example, a 60-unit line with a
    // 40-unit head gives substr(40, 19).
    const std::wstring sName = sCmd.substr(sHead.size(), sCmd.size() - sHead.size() - 1);
    // The start names its file without a folder, so the file is looked up in the temporary folder.
    EXPECT_EQ(sName.find(L'\\'), std::wstring::npos) << Narrow(sName);
    EXPECT_TRUE(IsOwnArgumentFile((TempDir() + sName).c_str())) << Narrow(sName);
    // The logon entry and the start each get their own argument file.
    EXPECT_NE(TempDir() + sName, sRunFile);
    EXPECT_EQ(FileText(TempDir() + sName), ArgFileText());
    DeleteFileW((TempDir() + sName).c_str());
    EXPECT_EQ(TargetDword(Printer(), L"TrayIconEnable"), 1u);
}

TEST_F(CEntryIconTest, CancelSwitchesTheIconOffAndLeavesTheRunEntryAndStartsNothing) {
    // The flag is set to 1 first, so that Cancel's change to 0 can be seen.
    ASSERT_TRUE(SetTargetDword(Printer(), L"TrayIconEnable", 1));
    // A foreign text stands in as the entry, to show that Cancel leaves it untouched.
    SetRunValue(Printer(), L"keep");
    ASSERT_EQ(AnswerEntryQuestion(IDCANCEL), 0);
    EXPECT_EQ(TargetDword(Printer(), L"TrayIconEnable"), 0u);
    EXPECT_EQ(RunValue(Printer()), L"keep");
    // A wait that is expected to fail: the check passes only if no start is recorded within the
    // quiet time.
    EXPECT_FALSE(lumtest::WaitUntil([] { return RecordedStarts() > 0; }, lumtest::QuietMs()))
        << "Cancel starts no tray program";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, Printer().c_str());
}

TEST_F(CEntryIconTest, TheQuestionHoldsItsMutexOnlyWhileItIsOpen) {
    // The check reads 0 before the question opens, 1 while it is open, and 0 again after Cancel.
    EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(Printer().c_str()), 0);
    int nOpen = -1;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([&](CUiScript& s) {
        nOpen = CEntryIconDlg::MultiEntryIconDlgCheck(Printer().c_str());
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    EXPECT_EQ(PrEntryIconDlg(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 0);
    EXPECT_FALSE(script.TimedOut());
    DrainQuit();
    EXPECT_EQ(nOpen, 1);
    EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(Printer().c_str()), 0);
}

// ------------------------------------------------------------ the mutex

struct CMutexNameCase {
    const wchar_t* pszPrinter;
    const wchar_t* pszName;
    const char* pszWhy;
};
class CEntryMutexNameTest : public ::testing::TestWithParam<CMutexNameCase> {};
// The first create returns 1 with a handle. While that handle lives, the check reads 1, and a
// second create returns 0 and nulls h2; h2 starts as 1 to prove it was written. Releasing the
// first handle brings the check back to 0.
TEST_P(CEntryMutexNameTest, NamesAKernelObjectThatCanBeMade) {
    const auto& c = GetParam();
    EXPECT_EQ(EntryIconDlgMutexName(c.pszPrinter), c.pszName) << c.pszWhy;
    HANDLE h = nullptr;
    ASSERT_EQ(CEntryIconDlg::CreateMutex(c.pszPrinter, &h), 1) << c.pszWhy;
    CKernelHandle hFirst(h);
    EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(c.pszPrinter), 1) << c.pszWhy;
    HANDLE h2 = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(CEntryIconDlg::CreateMutex(c.pszPrinter, &h2), 0) << c.pszWhy;
    EXPECT_EQ(h2, nullptr) << c.pszWhy;
    hFirst.Reset();
    EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(c.pszPrinter), 0) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(
    Names, CEntryMutexNameTest,
    ::testing::Values(
        CMutexNameCase{L"Office Lumen", L"ENTRY_ICON_DLG_MUOBJNAME_Office Lumen", "a local printer"},
        CMutexNameCase{L"\\\\server\\Lumen", L"ENTRY_ICON_DLG_MUOBJNAME_//server/Lumen",
                       "a network printer: \\ cannot be part of a kernel object name"},
        CMutexNameCase{L"", L"ENTRY_ICON_DLG_MUOBJNAME_", "no printer name: the name ends after its prefix"},
        CMutexNameCase{nullptr, L"ENTRY_ICON_DLG_MUOBJNAME_", "a null printer name"}));

// ------------------------------------------------------------ the preferences' pair

TEST_F(CEntryIconTest, DisablingDeletesTheRunEntryWithItsFileAndTellsTheTrayProgramToRemoveItsIcon) {
    // Enabling first gives an entry with an argument file on disk, which the disabling must
    // remove.
    ASSERT_EQ(RegStartupEntry(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 1);
    std::wstring sOldFile;
    ASSERT_TRUE(ArgFileOfRunText(RunValue(Printer()), sOldFile));
    ASSERT_NE(GetFileAttributesW(sOldFile.c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(RegStartupEntry(0, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 1);
    bool fFound = true;
    RunValue(Printer(), &fFound);
    EXPECT_FALSE(fFound);
    EXPECT_EQ(GetFileAttributesW(sOldFile.c_str()), INVALID_FILE_ATTRIBUTES);

    // Even with the icon off, the tray program is started; its argument file carries an extra "/R"
    // line after the usual three.
    EXPECT_EQ(StartTrayIconExe(0, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 1);
    ASSERT_TRUE(lumtest::WaitUntil([] { return RecordedStarts() >= 1; }, lumtest::WindowMs()));
    const std::wstring sCmd = RecordedCommandLine(1);
    const std::wstring sHead = L"\"" + s_sTray + L"\" /FU \"";
    ASSERT_EQ(sCmd.rfind(sHead, 0), 0u) << Narrow(sCmd);
    const std::wstring sName = sCmd.substr(sHead.size(), sCmd.size() - sHead.size() - 1);
    EXPECT_EQ(FileText(TempDir() + sName), ArgFileText() + L"/R\n") << Narrow(FileText(TempDir() + sName));
    DeleteFileW((TempDir() + sName).c_str());
}

// Without a usable temporary folder no argument file can be written: the
// whole request goes on the command line, and the logon entry already there
// stays as it is (an empty one would start nothing at the next logon).
TEST_F(CEntryIconTest, WithoutAnArgumentFileTheRequestGoesOnTheCommandLine) {
    struct CCase {
        int fEnabled;
        const wchar_t* pszTail;
        const char* pszWhy;
    };
    const CCase cases[] = {{1, L"", "icon on: no remove switch"},
                           {0, L" /R", "icon off: the remove switch after a blank"}};
    // The old values are saved so they can be restored; an empty saved value restores the variable
    // as deleted.
    wchar_t szTmp[MAX_PATH] = {}, szTemp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", szTmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", szTemp, MAX_PATH);
    const std::wstring sOldEntry = L"\"C:\\Lumen\\lumicon.exe\" /FU \"C:\\Temp\\Q_L1.tmp\"";
    for (const CCase& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecKey);
        SetRunValue(Printer(), sOldEntry);
        // Pointing both variables at a folder that does not exist leaves no usable temporary
        // folder.
        SetEnvironmentVariableW(L"TMP", L"C:\\no such folder\\");
        SetEnvironmentVariableW(L"TEMP", L"C:\\no such folder\\");
        const int nStarted = StartTrayIconExe(c.fEnabled, Printer().c_str(), Driver().c_str(), Port().c_str(),
                                              Model().c_str());
        // This runs while there is no temporary folder, and the existing entry must survive it.
        RegStartupEntry(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
        // The environment is restored before any ASSERT below can end the loop, so a failure
        // cannot leave it pointing at the missing folder.
        SetEnvironmentVariableW(L"TMP", szTmp[0] ? szTmp : nullptr);
        SetEnvironmentVariableW(L"TEMP", szTemp[0] ? szTemp : nullptr);
        EXPECT_EQ(nStarted, 1) << c.pszWhy;
        ASSERT_TRUE(lumtest::WaitUntil([] { return RecordedStarts() >= 1; }, lumtest::WindowMs())) << c.pszWhy;
        // On the command line, /P and /O are counted but /M is only quoted. With the icon on, the
        // tail is empty, so the line ends in a blank.
        EXPECT_EQ(RecordedCommandLine(1), L"\"" + s_sTray + L"\" " + Counted(L"/P", Printer()) + L" " +
                                              Counted(L"/O", Port()) + L" /M \"" + Model() + L"\" " + c.pszTail)
            << c.pszWhy;
        EXPECT_EQ(RunValue(Printer()), sOldEntry) << c.pszWhy;
    }
}

// ------------------------------------------------------------ a long install path

// The tray program deep in its install folder: 240 characters, so that no
// logon entry naming it fits the platform's 259.
class CLongTrayPathTest : public CEntryIconTest {
protected:
    static constexpr size_t kTrayPathUnits = 240;
    static void SetUpTestSuite() {
        const std::wstring sBase = L"Lumen Deep";
        // the install folder, a backslash, the folder and "\\lumicon.exe"
        const size_t cchFixed = CPrinterFixture::InstallDirFor(sBase + L" Driver").size() + 1 + wcslen(L"\\lumicon.exe");
        Install(sBase, L"tray " + std::wstring(kTrayPathUnits - cchFixed - 5, L'd'));
    }
};

TEST_F(CLongTrayPathTest, AnEntryTooLongToRunLeavesTheOldEntryWithItsFileAndTheTrayProgramStillStarts) {
    ASSERT_EQ(s_sTray.size(), kTrayPathUnits);
    // The argument files go to a temporary folder of their own, where a file
    // left behind would show.
    const std::wstring sTemp = TempDir() + L"lum deep entry\\";
    CreateDirectoryW(sTemp.c_str(), nullptr);
    wchar_t szTmp[MAX_PATH] = {}, szTemp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", szTmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", szTemp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", sTemp.c_str());
    SetEnvironmentVariableW(L"TEMP", sTemp.c_str());

    // The entry of an earlier install, whose argument file is still there.
    CCmdInfo old;
    // WriteCmdFile writes into the folder just set in TMP and TEMP, so the old entry's file lies
    // inside it.
    const bool fOldWritten = old.WriteCmdFile(Printer().c_str(), Port().c_str(), Model().c_str()) != 0;
    const std::wstring sOldFile = std::wstring(old.m_szTempDir.GetString()) + old.m_szFileName.GetString();
    const std::wstring sOldEntry = L"\"C:\\Lumen\\lumicon.exe\" /FU \"" + sOldFile + L"\" /EF \"HKCU\"";
    SetRunValue(Printer(), sOldEntry);
    std::wstring sTrace;
    int nResult = 0;
    {
        // The capture is scoped so that its text is read before it ends.
        CTraceCapture trace(TempDir() + L"lum entry trace");
        nResult = RegStartupEntry(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str());
        sTrace = trace.Text();
    }
    // These results are taken, and the environment restored, before any ASSERT, so the cleanup
    // runs even if a check fails.
    const bool fOldFileKept = GetFileAttributesW(sOldFile.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileW(sOldFile.c_str());
    // RemoveDirectoryW fails on a non-empty folder. Success after deleting the old file shows that
    // no new argument file stayed behind.
    const bool fNothingElse = RemoveDirectoryW(sTemp.c_str()) != FALSE;
    SetEnvironmentVariableW(L"TMP", szTmp[0] ? szTmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", szTemp[0] ? szTemp : nullptr);

    ASSERT_TRUE(fOldWritten);
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(RunValue(Printer()), sOldEntry);
    EXPECT_TRUE(fOldFileKept) << "the old entry's file stays";
    EXPECT_TRUE(fNothingElse) << "the new argument file is not left behind";
    EXPECT_NE(sTrace.find(L"logon entry not written"), std::wstring::npos) << Narrow(sTrace);

    // Refusing the logon entry does not stop the tray program from being started.
    EXPECT_EQ(StartTrayIconExe(1, Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str()), 1);
    ASSERT_TRUE(lumtest::WaitUntil([] { return RecordedStarts() >= 1; }, lumtest::WindowMs()));
    const std::wstring sCmd = RecordedCommandLine(1);
    const std::wstring sHead = L"\"" + s_sTray + L"\" /FU \"";
    ASSERT_EQ(sCmd.rfind(sHead, 0), 0u) << Narrow(sCmd);
    // The start ran after the environment was restored, so its argument file is in the normal
    // temporary folder.
    DeleteFileW((TempDir() + sCmd.substr(sHead.size(), sCmd.size() - sHead.size() - 1)).c_str());
}

}  // namespace
