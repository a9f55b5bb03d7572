// The version dialog against a fixture printer, the product version of
// files, and the sound holder's module choice.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <string>

#include "foundation/profile.h"
#include "foundation/uicalls.h"
#include "statuswindow/soundres.h"
#include "statuswindow/versiondlg.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

std::wstring BinFile(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

std::wstring ProductVersion(const std::wstring& sPath) {
    wchar_t sz[LUM_PATH_UNITS] = {L'x'};
    const int n = GetFileProductVersion(sPath.c_str(), sz);
    return n ? std::wstring(sz) : L"<" + std::wstring(sz) + L">";
}

constexpr wchar_t kVuZidInfo[] = L"Software\\NORVA\\VUZIDInfo";

// One fixture printer for the whole suite: installing through the spooler takes seconds.
class VersionDialog : public ::testing::Test {
protected:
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
    }
    static void TearDownTestSuite() {
        s_pFx.reset();
        s_pSpec.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        CBaseInfo& info = BaseInfo();
        info.PrinterName = s_pFx->PrinterName().c_str();
        info.DriverName = s_pFx->DriverName().c_str();
        info.ModelID = s_pSpec->sModel.c_str();
        m_hRes = LoadLibraryW(L"lumres.dll");
        ASSERT_NE(m_hRes, nullptr);
        m_hBefore = LumDialogModule();
        LumSetDialogModule(m_hRes);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfo);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfo);
        LumSetDialogModule(m_hBefore);
        if (m_hRes) FreeLibrary(m_hRes);
        BaseInfo().PrinterName.Clear();
        BaseInfo().DriverName.Clear();
        BaseInfo().ModelID.Clear();
    }
    static void SetVuZidInfo(LPCWSTR pszName, LPCWSTR pszValue) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVuZidInfo, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
        RegSetValueExW(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                       static_cast<DWORD>((wcslen(pszValue) + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
    }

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
                shown.fVisible[i] = (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
            }
            CPicture pic;
            EXPECT_TRUE(CaptureWindow(s.Dialog(), pic));
            EXPECT_GT(pic.Width(), 100);
            shown.sPicture = SavePicture(pic, L"versiondialog");
            if (uEnd == WM_COMMAND) Click(s.Dialog(), IDOK);
            else PostMessageW(s.Dialog(), uEnd, 0, 0);
            return true;
        });
        script.Start();
        shown.nResult = dlg.DoModal();
        EXPECT_FALSE(script.TimedOut());
        return shown;
    }

    HMODULE m_hRes = nullptr;
    HMODULE m_hBefore = nullptr;
    static std::unique_ptr<CLumenFixtureSpec> s_pSpec;
    static std::unique_ptr<CPrinterFixture> s_pFx;
    static bool s_fInstalled;
};
std::unique_ptr<CLumenFixtureSpec> VersionDialog::s_pSpec;
std::unique_ptr<CPrinterFixture> VersionDialog::s_pFx;
bool VersionDialog::s_fInstalled = false;

}  // namespace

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

TEST_F(VersionDialog, CommunicationVersionHiddenWithoutItsKey) {
    const CShown shown = Run(WM_CLOSE);
    EXPECT_EQ(shown.nResult, IDCANCEL) << "closing the window cancels";
    EXPECT_FALSE(shown.fVisible[3]);
    EXPECT_FALSE(shown.fVisible[7]) << "its label goes with it";
    EXPECT_TRUE(shown.fVisible[4]);
}

TEST_F(VersionDialog, BaseVersionWhenTheGenerationHasNone) {
    SetVuZidInfo(L"Version", L"1.40");
    const CShown shown = Run();
    EXPECT_EQ(shown.sText[3], L"Not available") << "no generation text and no agent: nothing set";
    EXPECT_TRUE(shown.fVisible[3]);
}

struct CShownCase {
    const wchar_t* pszLibrary;
    int nGeneration;
    bool fShown;
    int fFlag;
};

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

// ------------------------------------------------------------ sound holder

TEST_F(VersionDialog, SoundsComeFromTheResourceLibraryWithoutWavRes) {
    CSoundResource sound(s_pSpec->sModel.c_str());
    ASSERT_TRUE(sound.IsReady());
    EXPECT_EQ(sound.Module(), m_hRes) << "the library-wide resource module";
    EXPECT_NE(FindResourceW(sound.Module(), MAKEINTRESOURCEW(16010), L"WAVE"), nullptr);
    EXPECT_EQ(std::wstring(sound.m_strInstallPath).back(), L'\\');

    CUiCallRecorder rec;
    EXPECT_TRUE(UiCalls().pfnPlaySound(MAKEINTRESOURCEW(16010), sound.Module(), SND_RESOURCE | SND_ASYNC));
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].sText1, L"#16010");
    EXPECT_EQ(rec.Calls()[0].nValue2, reinterpret_cast<uintptr_t>(m_hRes));
}

TEST(SoundHolder, WavResNamesOnlyAFileOfTheInstallFolder) {
    EXPECT_TRUE(IsPlainFileName(L"lumwave.dll"));
    for (LPCWSTR psz : {L"", L"..", L".", L"..\\x.dll", L"sub\\x.dll", L"C:x.dll", L"C:\\x.dll", L"/x.dll"})
        EXPECT_FALSE(IsPlainFileName(psz)) << psz;
}

TEST(SoundHolder, NoPrinterNoModule) {
    BaseInfo().PrinterName.Clear();
    BaseInfo().DriverName.Clear();
    CSoundResource sound(L"NOMODEL");
    EXPECT_FALSE(sound.IsReady());
    EXPECT_EQ(sound.Module(), nullptr);
}
