// The version dialog against a fixture printer, the product version of
// files, and the sound holder's module choice.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/handles.h"
#include "foundation/profile.h"
#include "foundation/uicalls.h"
#include "statuswindow/soundres.h"
#include "statuswindow/versiondlg.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// The full path of a file in the fixture's program folder.
std::wstring BinFile(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

std::wstring ProductVersion(const std::wstring& sPath) {
    // The buffer starts with 'x', so a call that failed without clearing the buffer would show as
    // "<x>".
    wchar_t sz[LUM_PATH_UNITS] = {L'x'};
    const int n = GetFileProductVersion(sPath.c_str(), sz);
    // Success returns the text as it is. A failure wraps the buffer in angle brackets, so "<>"
    // proves the buffer was emptied.
    return n ? std::wstring(sz) : L"<" + std::wstring(sz) + L">";
}

// SetUp and TearDown delete this key, so each test starts with the communication row's source
// missing.
constexpr wchar_t kVuZidInfo[] = L"Software\\NORVA\\VUZIDInfo";

// One fixture printer for the whole suite: installing through the spooler takes seconds.
class VersionDialog : public ::testing::Test {
protected:
    // The model key NVWVER feeds the driver row, and LumEnvExe points the host row at lumres.dll.
    // The "VUZID_VERSION", 3 text in the driver files is rewritten to 4 before Install, so the
    // installed files carry the new value. The result of Install is kept for SetUp to assert.
    static void SetUpTestSuite() {
        CLumenFixtureOptions opt;
        opt.sBase = L"Lumen Version Fixture";
        opt.modelKeys = {{L"NVWVER", L"1.23.4"}};
        opt.driverValues = {{L"LumEnvExe", L"\"lumres.dll\""}};
        s_pSpec = std::make_unique<CLumenFixtureSpec>(opt);
        // The communication library of the fourth generation.
        for (auto& f : s_pSpec->spec.driverFiles) {
            const std::string sFrom = "\"VUZID_VERSION\", 3";
            const size_t at = f.sBytes.find(sFrom);
            if (at != std::string::npos) f.sBytes.replace(at, sFrom.size(), "\"VUZID_VERSION\", 4");
        }
        s_pFx = std::make_unique<CPrinterFixture>();
        s_fInstalled = s_pFx->Install(s_pSpec->spec);
        // The script's bytes are saved after the rewrite, and SetDriverValues builds every variant
        // from this copy.
        for (const auto& f : s_pSpec->spec.driverFiles)
            if (f.sName == s_pSpec->sScriptName) s_sScript = f.sBytes;
    }
    static void TearDownTestSuite() {
        // The fixture is released before the spec it was installed from.
        s_pFx.reset();
        s_pSpec.reset();
    }
    void SetUp() override {
        // Every test stops here when the suite's install failed.
        ASSERT_TRUE(s_fInstalled);
        CBaseInfo& info = BaseInfo();
        // BaseInfo points at the fixture printer, its driver and its model, which OnInitDialog
        // reads.
        info.PrinterName = s_pFx->PrinterName().c_str();
        info.DriverName = s_pFx->DriverName().c_str();
        info.ModelID = s_pSpec->sModel.c_str();
        m_hRes = LoadLibraryW(L"lumres.dll");
        ASSERT_NE(m_hRes, nullptr);
        // The previous dialog module is saved and lumres.dll is set as the dialog module; TearDown
        // restores the saved module.
        m_hBefore = LumDialogModule();
        LumSetDialogModule(m_hRes);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfo);
    }
    void TearDown() override {
        // An empty list writes back the script without extra values, undoing any case that added
        // some.
        SetDriverValues({});
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfo);
        LumSetDialogModule(m_hBefore);
        if (m_hRes) FreeLibrary(m_hRes);
        BaseInfo().PrinterName.Clear();
        BaseInfo().DriverName.Clear();
        BaseInfo().ModelID.Clear();
    }
    // Stores a REG_SZ value under the info key. The size counts the terminator in bytes, so "1.50"
    // takes five units, which is 10 bytes. The test needs write access to HKEY_LOCAL_MACHINE.
    static void SetVuZidInfo(LPCWSTR pszName, LPCWSTR pszValue) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVuZidInfo, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
        RegSetValueExW(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                       static_cast<DWORD>((wcslen(pszValue) + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
    }

    // The install script with more values under the driver key (name, value
    // as the script writes it).
    static bool SetDriverValues(const std::vector<std::pair<std::string, std::string>>& values) {
        // Inserts REGENTER lines right after the line holding "VUZID_VERSION", 4 and writes the
        // script back. It returns false when that line or its newline is missing. Each call starts
        // again from s_sScript, so values from an earlier call are dropped. For example,
        // {"SAgentType", "1"} adds REGENTER = 1, "SAgentType", 1 followed by CR LF.
        std::string sScript = s_sScript;
        const size_t at = sScript.find("\"VUZID_VERSION\", 4");
        // When the marker is missing, end stays npos, and that is refused on the next line.
        const size_t end = at == std::string::npos ? at : sScript.find('\n', at);
        if (end == std::string::npos) return false;
        std::string sMore;
        for (const auto& [sName, sValue] : values) sMore += "REGENTER = 1, \"" + sName + "\", " + sValue + "\r\n";
        sScript.insert(end + 1, sMore);
        return s_pFx->WriteDriverFile(CFixtureFile{s_pSpec->sScriptName, sScript});
    }

    // Index i holds control 289 + i. Index 3 is the communication row, 4 the receiver row, 5 and 6
    // the environment notes, 7 the communication label and 8 the receiver label.
    struct CShown {
        std::wstring sText[9];   // 289..297
        bool fVisible[9] = {};
        int nResult = 0;
        std::wstring sPicture;
    };
    // Runs the dialog, reads its controls, captures it and ends it by nEnd.
    static CShown Run(UINT uEnd = WM_COMMAND) {
        CShown shown;
        CVersionDlg dlg;
        CUiScript script;
        script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
        script.Then([&](CUiScript& s) {
            for (int i = 0; i < 9; ++i) {
                HWND h = GetDlgItem(s.Dialog(), 289 + i);
                wchar_t sz[256] = {};
                GetWindowTextW(h, sz, 256);
                shown.sText[i] = sz;
                // This reads the control's own WS_VISIBLE style bit, which Hide clears.
                shown.fVisible[i] = (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
            }
            CPicture pic;
            EXPECT_TRUE(CaptureWindow(s.Dialog(), pic));
            EXPECT_GT(pic.Width(), 100);
            shown.sPicture = SavePicture(pic, L"versiondialog");
            // WM_COMMAND selects a click on IDOK, giving IDOK. Any other message is posted as it
            // is; WM_CLOSE, for example, yields IDCANCEL.
            if (uEnd == WM_COMMAND) Click(s.Dialog(), IDOK);
            else PostMessageW(s.Dialog(), uEnd, 0, 0);
            return true;
        });
        script.Start();
        shown.nResult = dlg.DoModal();
        // A timeout means the script's steps never all ran, so the texts read may be empty.
        EXPECT_FALSE(script.TimedOut());
        return shown;
    }

    HMODULE m_hRes = nullptr;
    HMODULE m_hBefore = nullptr;
    static std::unique_ptr<CLumenFixtureSpec> s_pSpec;
    static std::unique_ptr<CPrinterFixture> s_pFx;
    static bool s_fInstalled;
    static std::string s_sScript;
};
// Definitions of the suite-wide statics shared by SetUpTestSuite and every test.
std::string VersionDialog::s_sScript;
std::unique_ptr<CLumenFixtureSpec> VersionDialog::s_pSpec;
std::unique_ptr<CPrinterFixture> VersionDialog::s_pFx;
bool VersionDialog::s_fInstalled = false;

}  // namespace

// The successes are two program files and the test program itself. The failures are a missing
// file, a file without a version resource, and a null output buffer. The monitor library's name
// depends on the pointer size.
TEST(FileProductVersion, ReadsTheVersionResource) {
    const wchar_t* pszMonitor = sizeof(void*) == 8 ? L"lummon64.dll" : L"lummon32.dll";
    EXPECT_EQ(ProductVersion(BinFile(pszMonitor)), L"3.10") << "the monitor library carries its version";
    EXPECT_EQ(ProductVersion(BinFile(L"lumres.dll")), L"3.10");
    wchar_t szSelf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    EXPECT_EQ(ProductVersion(szSelf), L"9.87-test");
    EXPECT_EQ(ProductVersion(BinFile(L"no-such-file.dll")), L"<>") << "a missing file empties the buffer";
    EXPECT_EQ(ProductVersion(BinFile(L"VUZID.DLL")), L"<>") << "a file without a version resource";
    EXPECT_EQ(GetFileProductVersion(szSelf, nullptr), 0);
}

// The fixture reports generation 4 and sets no agent values, so the communication row shows
// VUZID4Version alone, and the base 1.50 is not added. No LumRcvExe value exists, so the receiver
// row keeps its template text.
TEST_F(VersionDialog, ShowsTheModulesVersionsFromTheirResources) {
    SetVuZidInfo(L"VUZIDVersion", L"1.50");
    SetVuZidInfo(L"VUZID4Version", L"2.00");
    const CShown shown = Run();
    EXPECT_EQ(shown.nResult, IDOK);
    EXPECT_EQ(shown.sText[0], L"Ver. 1.23.4") << "driver version from the profile";
    EXPECT_EQ(shown.sText[1], L"Ver. 3.10") << "host program (here the resource library) version";
    EXPECT_EQ(shown.sText[2], L"Ver. 9.87-test") << "the own module's version (this program)";
    EXPECT_EQ(shown.sText[3], L"Ver. 2.00") << "fourth generation, no agent: the generation's version";
    EXPECT_TRUE(shown.fVisible[3]);
    EXPECT_TRUE(shown.fVisible[7]);
    EXPECT_EQ(shown.sText[4], L"Not available") << "no receiving program: the template's text";
    EXPECT_FALSE(shown.sPicture.empty()) << "the capture was written";
}

// Without the info key the communication row and its label are hidden. The receiver row stays
// visible, because the library is not VUZID3.DLL.
TEST_F(VersionDialog, CommunicationVersionHiddenWithoutItsKey) {
    const CShown shown = Run(WM_CLOSE);
    EXPECT_EQ(shown.nResult, IDCANCEL) << "closing the window cancels";
    EXPECT_FALSE(shown.fVisible[3]);
    EXPECT_FALSE(shown.fVisible[7]) << "its label goes with it";
    EXPECT_TRUE(shown.fVisible[4]);
}

// At generation 4 the value read is VUZID4Version, which is unset, and with no network name the
// base "1.40" is not used. The row stays visible with its template text.
TEST_F(VersionDialog, BaseVersionWhenTheGenerationHasNone) {
    SetVuZidInfo(L"Version", L"1.40");
    const CShown shown = Run();
    EXPECT_EQ(shown.sText[3], L"Not available") << "no generation text and no agent: nothing set";
    EXPECT_TRUE(shown.fVisible[3]);
}

// A library name and generation, the expected result of IsVuZidVersionShown, and the expected flag
// afterwards.
struct CShownCase {
    const wchar_t* pszLibrary;
    int nGeneration;
    bool fShown;
    int fFlag;
};

// One dialog object serves every case, which also tests that the flag is reset on each call. The
// fixture sets no SAgentType, so each agent-rule case is expected to take the path that sets the
// flag. The lowercase name checks that the comparison ignores case.
TEST_F(VersionDialog, WhenTheCommunicationVersionIsShown) {
    const CShownCase cases[] = {
        {L"VUZID3.DLL", 0, false, 0}, {L"vuzid3.dll", 0, false, 0}, {L"VUZID4.DLL", 0, true, 1},
        {L"VUZID.DLL", 0, true, 1},   {L"VUZID.DLL", 3, false, 0},  {L"VUZID.DLL", 1, true, 1},
        {L"VUZID.DLL", 2, true, 1},   {L"VUZID.DLL", 4, true, 1},   {L"VUZID.DLL", 7, true, 1},
    };
    CVersionDlg dlg;
    for (const auto& c : cases) {
        EXPECT_EQ(dlg.IsVuZidVersionShown(c.pszLibrary, c.nGeneration), c.fShown) << c.pszLibrary << " " << c.nGeneration;
        EXPECT_EQ(dlg.m_fShowBaseVersion, c.fFlag) << c.pszLibrary << " " << c.nGeneration;
    }
}

// The driver key's values are the driver's: a window opened for a port (no
// printer name) reads the same ones as a printer's window.
TEST_F(VersionDialog, CommunicationVersionFollowsTheDriverKey) {
    // A case gives a reason for the trace, whether PrinterName is cleared, the extra driver
    // values, the expected communication text, and whether the receiver row shows.
    struct CCase {
        const char* pszWhy;
        bool fPortOnly;
        std::vector<std::pair<std::string, std::string>> values;
        const wchar_t* pszComm;   // control 292, null when hidden
        bool fReceiver;           // control 293 shown
    };
    // An agent type of 1 without a network name makes the agent rule refuse, so the row is hidden.
    // Type 0 acts like no agent. The VUZID3.DLL case still shows "Ver. 2.00", because generation 4
    // decides; only the receiver row and its label go.
    const CCase cases[] = {
        {"no agent: the generation's version", false, {}, L"Ver. 2.00", true},
        {"a network name adds the base version", false, {{"ADDNETWORK_NAME", "\"NET1\""}}, L"Ver. 2.00 / 1.50", true},
        {"the same in a port's window", true, {{"ADDNETWORK_NAME", "\"NET1\""}}, L"Ver. 2.00 / 1.50", true},
        {"no network name in a port's window", true, {}, L"Ver. 2.00", true},
        {"an agent with a network name", true, {{"SAgentType", "1"}, {"ADDNETWORK_NAME", "\"NET1\""}},
         L"Ver. 2.00 / 1.50", true},
        {"an agent without a network name", false, {{"SAgentType", "1"}}, nullptr, true},
        {"an agent without a network name, port's window", true, {{"SAgentType", "1"}}, nullptr, true},
        {"agent type 0 is no agent", false, {{"SAgentType", "0"}}, L"Ver. 2.00", true},
        {"agent type 0 with a network name", false, {{"SAgentType", "0"}, {"ADDNETWORK_NAME", "\"NET1\""}},
         L"Ver. 2.00 / 1.50", true},
        {"the third library has no receiving program", true, {{"VUZID32", "\"VUZID3.DLL\""}}, L"Ver. 2.00", false},
    };
    SetVuZidInfo(L"VUZIDVersion", L"1.50");
    SetVuZidInfo(L"VUZID4Version", L"2.00");
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        ASSERT_TRUE(SetDriverValues(c.values));
        // Clearing PrinterName gives the window opened for a port; the driver values must still be
        // found by driver name.
        if (c.fPortOnly) BaseInfo().PrinterName.Clear();
        else BaseInfo().PrinterName = s_pFx->PrinterName().c_str();
        const CShown shown = Run();
        EXPECT_EQ(shown.fVisible[3], c.pszComm != nullptr);
        EXPECT_EQ(shown.fVisible[7], c.pszComm != nullptr) << "the label goes with it";
        if (c.pszComm) {
            EXPECT_EQ(shown.sText[3], c.pszComm);
        }
        EXPECT_EQ(shown.fVisible[4], c.fReceiver);
        EXPECT_EQ(shown.fVisible[8], c.fReceiver);
    }
}

// The note that the library cannot report its environment: shown exactly
// when the library "VUZID.DLL" loads without that entry.
TEST_F(VersionDialog, EnvironmentNoteOnlyForALibraryWithoutItsEntry) {
    // The fixture's own VUZID.DLL exports NBGetEnvInfo, so both notes stay hidden.
    CShown shown = Run();
    EXPECT_FALSE(shown.fVisible[5]) << "the stand-in library has the entry";
    EXPECT_FALSE(shown.fVisible[6]);

    // A library of that name without the entry. The dialog looks for the
    // name only in the program's folder, where the stand-in lies, and the
    // system folder; a module of that name already in the process is taken
    // first, so this test (in a process of its own, where the stand-in is
    // not loaded yet) loads the copy by its full path beforehand.
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sDir = std::wstring(szTemp) + L"lum_envnote";
    const std::wstring sLibrary = sDir + L"\\VUZID.DLL";
    CreateDirectoryW(sDir.c_str(), nullptr);
    // A copy of lumres.dll named VUZID.DLL, which the test expects to lack the NBGetEnvInfo
    // export.
    ASSERT_TRUE(CopyFileW(BinFile(L"lumres.dll").c_str(), sLibrary.c_str(), FALSE));
    ASSERT_EQ(GetModuleHandleW(L"VUZID.DLL"), nullptr) << "the stand-in must not be loaded yet";
    CLibrary hCopy(LoadLibraryW(sLibrary.c_str()));
    ASSERT_TRUE(hCopy);
    shown = Run();
    EXPECT_TRUE(shown.fVisible[5]);
    EXPECT_TRUE(shown.fVisible[6]);

    // With VUZID2.DLL named as the library, the export is never checked and the notes stay hidden.
    ASSERT_TRUE(SetDriverValues({{"VUZID32", "\"VUZID2.DLL\""}}));
    shown = Run();
    EXPECT_FALSE(shown.fVisible[5]) << "another library is not asked";
    EXPECT_FALSE(shown.fVisible[6]);

    // The copy is unloaded first, since Windows refuses to delete the file of a loaded module.
    hCopy.Reset();
    DeleteFileW(sLibrary.c_str());
    RemoveDirectoryW(sDir.c_str());
}

// ------------------------------------------------------------ sound holder

TEST_F(VersionDialog, SoundsComeFromTheResourceLibraryWithoutWavRes) {
    // With no WAVRES value, the sounds come from the dialog module set in SetUp. WAVE resource
    // 16010 must be found there, and the install path must end in a backslash.
    CSoundResource sound(s_pSpec->sModel.c_str());
    ASSERT_TRUE(sound.IsReady());
    EXPECT_EQ(sound.Module(), m_hRes) << "the library-wide resource module";
    EXPECT_NE(FindResourceW(sound.Module(), MAKEINTRESOURCEW(16010), L"WAVE"), nullptr);
    EXPECT_EQ(std::wstring(sound.m_strInstallPath).back(), L'\\');

    CUiCallRecorder rec;
    // The recorder captures the call; the resource id appears in its text form "#16010", and the
    // module handle is the second value.
    EXPECT_TRUE(UiCalls().pfnPlaySound(MAKEINTRESOURCEW(16010), sound.Module(), SND_RESOURCE | SND_ASYNC));
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].sText1, L"#16010");
    EXPECT_EQ(rec.Calls()[0].nValue2, reinterpret_cast<uintptr_t>(m_hRes));
}

// A plain name has no separator and no drive prefix, and is not empty, "." or "..".
TEST(SoundHolder, PlainFileNamesHaveNoFolderPart) {
    EXPECT_TRUE(IsPlainFileName(L"lumwave.dll"));
    for (LPCWSTR psz : {L"", L"..", L".", L"..\\x.dll", L"sub\\x.dll", L"C:x.dll", L"C:\\x.dll", L"/x.dll"})
        EXPECT_FALSE(IsPlainFileName(psz)) << psz;
}

// Relative paths with either separator are accepted. Paths that climb out, paths that are
// absolute, UNC paths, drive-relative paths, doubled or trailing separators, stream suffixes and
// device prefixes are rejected.
TEST(SoundHolder, WavResNamesAFileInsideTheInstallFolder) {
    for (LPCWSTR psz : {L"lumwave.dll", L"sub\\x.dll", L"Sounds\\wav.dll", L"a/b\\c.dll", L"..x.dll", L"x..dll"})
        EXPECT_TRUE(IsInstallRelativePath(psz)) << psz;
    for (LPCWSTR psz : {L"", L"..", L".", L"..\\x.dll", L"sub\\..\\..\\x.dll", L"sub/../x.dll", L".. \\x.dll",
                        L"...\\x.dll", L"C:x.dll", L"C:\\x.dll", L"/x.dll", L"\\x.dll", L"\\\\server\\x.dll",
                        L"sub\\\\x.dll", L"sub\\", L"x.dll:wave", L"\\\\?\\C:\\x.dll"})
        EXPECT_FALSE(IsInstallRelativePath(psz)) << psz;
    EXPECT_FALSE(IsInstallRelativePath(nullptr));
}

// A WAVRES value may name a library in a folder of the install folder; one
// that leaves it is not loaded and the printer stays silent.
TEST_F(VersionDialog, SoundsComeFromTheLibraryWavResNames) {
    // wav.dll is placed inside the install folder, and outside.dll one level above it. The cases
    // cover both separators, two ways of leaving the folder, and a file that does not exist.
    const std::wstring sSounds = s_pSpec->sInstallDir + L"\\Sounds";
    CreateDirectoryW(sSounds.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(BinFile(L"lumres.dll").c_str(), (sSounds + L"\\wav.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(BinFile(L"lumres.dll").c_str(), (s_pSpec->sInstallDir + L"\\..\\outside.dll").c_str(), FALSE));
    // A temporary CSoundResource supplies the language section where WAVRES is written.
    const std::wstring sSection(CSoundResource(s_pSpec->sModel.c_str()).m_strLangSection);
    ASSERT_FALSE(sSection.empty());
    struct CCase { const wchar_t* pszValue; bool fReady; };
    const CCase cases[] = {{L"Sounds\\wav.dll", true}, {L"Sounds/wav.dll", true}, {L"..\\outside.dll", false},
                           {L"Sounds\\..\\..\\outside.dll", false}, {L"Sounds\\none.dll", false}};
    for (const CCase& c : cases) {
        WritePrivateProfileStringW(sSection.c_str(), L"WAVRES", c.pszValue, s_pSpec->sProfile.c_str());
        CSoundResource sound(s_pSpec->sModel.c_str());
        EXPECT_EQ(sound.IsReady(), c.fReady) << c.pszValue;
        if (!c.fReady) continue;
        EXPECT_NE(sound.Module(), m_hRes) << c.pszValue << ": the named library, not the resource library";
        EXPECT_NE(FindResourceW(sound.Module(), MAKEINTRESOURCEW(16010), L"WAVE"), nullptr) << c.pszValue;
        // The named library must not appear as a loaded module, which shows it was mapped as data.
        EXPECT_EQ(GetModuleHandleW((sSounds + L"\\wav.dll").c_str()), nullptr) << "mapped as data, not as code";
    }
    // Writing a null value deletes WAVRES again, before the files are removed.
    WritePrivateProfileStringW(sSection.c_str(), L"WAVRES", nullptr, s_pSpec->sProfile.c_str());
    DeleteFileW((sSounds + L"\\wav.dll").c_str());
    RemoveDirectoryW(sSounds.c_str());
    DeleteFileW((s_pSpec->sInstallDir + L"\\..\\outside.dll").c_str());
}

// With no printer or driver and an unknown model, nothing is loaded and Module() is null.
TEST(SoundHolder, NoPrinterNoModule) {
    BaseInfo().PrinterName.Clear();
    BaseInfo().DriverName.Clear();
    CSoundResource sound(L"NOMODEL");
    EXPECT_FALSE(sound.IsReady());
    EXPECT_EQ(sound.Module(), nullptr);
}
