// Driver configuration through a printer and a driver installed in the
// spooler: the install-script reader by printer and by driver, the auxiliary
// route, the profile helpers, the data-file readers and the driver modules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/config_testutil.h"
#include "foundation/datcases.h"
#include "foundation/datreader.h"
#include "foundation/drvaux.h"
#include "foundation/gonorvaurl.h"
#include "foundation/lumhelpers.h"
#include "foundation/nvdi.h"
#include "foundation/platform.h"
#include "foundation/prninkinfo.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/printerfixture/printerfixture.h"

namespace {

#if LUM_BUILD_TRAY
// Part of every fixture name, so the two builds install printers under different names.
constexpr wchar_t kVariant[] = L"Tray";
#else
constexpr wchar_t kVariant[] = L"Mon";
#endif
#ifdef _WIN64
// Default auxiliary library file name for the running bitness, used when the data file names none.
constexpr wchar_t kAuxDefault[] = L"nvdrvaux64.DLL";
#else
constexpr wchar_t kAuxDefault[] = L"nvdrvaux32.DLL";
#endif
constexpr wchar_t kUmpdi[] = L"User Mode Printer Driver Information";
constexpr wchar_t kModel[] = L"LUMTEST";

// Joins the fixed prefix, the word and kVariant with single spaces.
std::wstring Base(const wchar_t* pszWhat) { return std::wstring(L"LumCfg ") + pszWhat + L" " + kVariant; }

// A failing call leaves the buffer zero-filled, so the result is then empty.
std::wstring SystemDir() {
    wchar_t sz[MAX_PATH] = {};
    GetSystemDirectoryW(sz, MAX_PATH);
    return sz;
}

// ---------------------------------------------------------------------------
// The install-script cases, read through a printer and through its driver.

class DatReaderSpoolTest : public ::testing::TestWithParam<CDatCase> {
public:
    // One printer serves the whole suite; each case only rewrites the script file.
    static void SetUpTestSuite() {
        s_fx = std::make_unique<CPrinterFixture>();
        CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(Base(L"Dat"));
        // Names lumdat.dat as the script, in the section ScriptPath reads on NT.
        spec.dataFile.Section(kUmpdi).Key(L"SADatI", L"lumdat.dat");
        spec.dataFile.Section(spec.sDriverName).Key(L"DeviceName", L"Dat Device");
        // The script starts with an empty Install section until a case writes its own.
        spec.driverFiles.push_back(CFixtureFile::Text(L"lumdat.dat", L"[Install]\r\n"));
        // Every test asserts this flag first, so a failed install fails each test instead of
        // aborting the suite setup.
        s_bInstalled = s_fx->Install(spec);
    }
    static void TearDownTestSuite() { s_fx.reset(); }

protected:
    // The same placeholder scheme as the grammar test, filled with the fixture's real driver
    // directory and the system directory.
    static std::wstring Expand(std::wstring s) {
        for (auto [from, to] : {std::pair{std::wstring(L"<DRV>"), s_fx->DriverDir()},
                                std::pair{std::wstring(L"<SYS>"), SystemDir()}}) {
            const size_t at = s.find(from);
            if (at != std::wstring::npos) s.replace(at, from.size(), to);
        }
        return s;
    }
    static std::unique_ptr<CPrinterFixture> s_fx;
    static bool s_bInstalled;
};
std::unique_ptr<CPrinterFixture> DatReaderSpoolTest::s_fx;
bool DatReaderSpoolTest::s_bInstalled = false;

TEST_P(DatReaderSpoolTest, ByPrinterAndByDriver) {
    ASSERT_TRUE(s_bInstalled);
    const CDatCase& c = GetParam();
    // Each case overwrites the script, so the cases do not depend on their order.
    ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Text(L"lumdat.dat", c.pszScript)));
#if LUM_BUILD_TRAY
    // Same choice as the grammar test: the tray expectation when the case has one, else the
    // monitor one.
    const wchar_t* pszExpect = c.pszExpectTray ? c.pszExpectTray : c.pszExpectMon;
#else
    const wchar_t* pszExpect = c.pszExpectMon;
#endif
    const std::wstring sExpect = Expand(pszExpect);
    CDatReader reader;
    const std::wstring& sPrinter = s_fx->PrinterName();
    const std::wstring& sDriver = s_fx->DriverName();
    // Both routes must give the same answer, since the printer resolves to the very driver asked
    // for by name.
    if (c.bInt) {
        EXPECT_EQ(std::to_wstring(reader.GetPrivateRegInt(sPrinter.c_str(), c.pszKey, c.pszName)), sExpect)
            << c.pszWhy << " (by printer)";
        EXPECT_EQ(std::to_wstring(reader.GetPrivateRegIntByDriver(sDriver.c_str(), c.pszKey, c.pszName)), sExpect)
            << c.pszWhy << " (by driver)";
    } else {
        const std::wstring sMissing = L"<missing>";
        const CRefString a = reader.GetPrivateRegString(sPrinter.c_str(), c.pszKey, c.pszName);
        const CRefString b = reader.GetPrivateRegStringByDriver(sDriver.c_str(), c.pszKey, c.pszName);
        // An empty CRefString is shown as "<missing>", the form the expectations use.
        EXPECT_EQ(a.IsEmpty() ? sMissing : std::wstring(a), sExpect) << c.pszWhy << " (by printer)";
        EXPECT_EQ(b.IsEmpty() ? sMissing : std::wstring(b), sExpect) << c.pszWhy << " (by driver)";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DatReaderSpoolTest, ::testing::ValuesIn(kDatCases));

class DatReaderEdges : public DatReaderSpoolTest {};

TEST_F(DatReaderEdges, AnsiBytesBecomeTextThroughTheCodePage) {
    ASSERT_TRUE(s_bInstalled);
    // "Caf" + e-acute in the ANSI code page: a sign-extending reader would give U+FFE9.
    CFixtureFile f{L"lumdat.dat",
                   "[Install]\r\nREGPATH = 1, \"HKEY_LOCAL_MACHINE\\Software\\X\"\r\nREGENTER = 1, \"S\", \"Caf\xE9\"\r\n"};
    ASSERT_TRUE(s_fx->WriteDriverFile(f));
    wchar_t szExpect[8] = {};
    // The expectation goes through the same code page, so the test holds whatever the machine's
    // ANSI code page is.
    MultiByteToWideChar(CP_ACP, 0, "Caf\xE9", 4, szExpect, 8);
    EXPECT_STREQ(CDatReader().GetPrivateRegString(s_fx->PrinterName().c_str(), L"Software\\X", L"S"), szExpect);
}

TEST_F(DatReaderEdges, FinderAndMissingThings) {
    ASSERT_TRUE(s_bInstalled);
    CDatFileFinder finder;
    const wchar_t* pszPrinter = s_fx->PrinterName().c_str();
    // The finder's answers are compared with what the fixture actually installed.
    EXPECT_EQ(std::wstring(finder.GetDriverDir(pszPrinter)), s_fx->DriverDir());
    EXPECT_EQ(std::wstring(finder.GetDatPath(pszPrinter)), s_fx->DriverDir() + L"\\lumdat.dat");
    EXPECT_EQ(std::wstring(finder.GetDatPathByDriver(s_fx->DriverName().c_str())), s_fx->DriverDir() + L"\\lumdat.dat");
    EXPECT_EQ(std::wstring(finder.GetDriverName(pszPrinter)), s_fx->DriverName());
    CRefString dir, data;
    EXPECT_TRUE(finder.GetDriverFilesByDriver(s_fx->DriverName().c_str(), dir, data));
    EXPECT_EQ(std::wstring(data), s_fx->DriverDir() + L"\\" + CPrinterFixture::DefaultSpec(Base(L"Dat")).sDataFileName);
    // An unknown printer gives an empty string, not an error.
    EXPECT_STREQ(finder.GetDriverDir(L"LumCfg No Such Printer"), L"");
    CDatReader reader;
    EXPECT_EQ(reader.GetPrivateRegInt(L"LumCfg No Such Printer", L"Software\\X", L"N"), -1);
    EXPECT_EQ(reader.GetPrivateRegIntByDriver(L"LumCfg No Such Driver", L"Software\\X", L"N"), -1);
    // An empty key path counts as missing before any file is read.
    EXPECT_EQ(reader.GetPrivateRegInt(pszPrinter, L"", L"N"), -1);
    // With the script removed, even the installed printer's lookup reports missing.
    ASSERT_TRUE(s_fx->RemoveDriverFile(L"lumdat.dat"));
    EXPECT_EQ(reader.GetPrivateRegInt(pszPrinter, L"Software\\X", L"N"), -1);
}

TEST_F(DatReaderEdges, NoInstallPathFailsInsteadOfABareName) {
    ASSERT_TRUE(s_bInstalled);
    // The profile lies in a scratch directory and the script gives only the profile, no install
    // path.
    CScratchDir dir(L"noinst");
    dir.Write(L"model.prf", L"[LUMTEST]\r\nPrnDll=lumprn.dll\r\nBmpDll=lumbmp.dll\r\n");
    const std::wstring sDriver = s_fx->DriverName();
    CDatScriptText script;
    script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + sDriver)
        .RegEnter(L"1", L"Profile", L"\"" + dir.File(L"model.prf") + L"\"");
    ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Text(L"lumdat.dat", script.Text())));
    // The buffer starts with text so the test can see the failing call empty it.
    wchar_t sz[LUM_PATH_UNITS] = L"junk";
    // Without an install path the module paths fail with 0 rather than giving a bare file name,
    // while the profile, given as a full path, still resolves.
    EXPECT_EQ(GetPrnDllPath(sz, LUM_PATH_UNITS, sDriver.c_str(), kModel, s_fx->PrinterName().c_str()), 0);
    EXPECT_STREQ(sz, L"");
    EXPECT_EQ(GetBmpDllPath(sz, LUM_PATH_UNITS, sDriver.c_str(), kModel, nullptr), 0);
    EXPECT_EQ(GetResPath(sz, LUM_PATH_UNITS, sDriver.c_str(), kModel, s_fx->PrinterName().c_str()), 0);
    EXPECT_EQ(GetProfilePath(sz, LUM_PATH_UNITS, sDriver.c_str(), kModel, nullptr), 1);
    EXPECT_EQ(std::wstring(sz), dir.File(L"model.prf"));
}

TEST_F(DatReaderEdges, UrlModelNameFromTheDriverSection) {
    ASSERT_TRUE(s_bInstalled);
    // The model name comes from the DeviceName key the suite setup wrote into the driver's
    // section.
    CGoNorvaUrl url(s_fx->PrinterName().c_str());
    EXPECT_STREQ(url.GetModelName(), L"Dat Device");
    EXPECT_STREQ(url.GetUrlModulePath(), L"");   // the data file names no URL module
    DWORD cb = 0;
    // With no URL module even the size query fails.
    EXPECT_EQ(url.GetGoNorvaUrl(nullptr, nullptr, 1, &cb), GNURL_FAILED);
}

TEST_F(DatReaderEdges, DefaultAuxiliaryLibraryInTheDriverDirectory) {
    ASSERT_TRUE(s_bInstalled);
    // The data file has no library value: the default file name is used.
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, s_fx->PrinterName().c_str()), -1);
    // With a built library copied under the default name, the same call succeeds.
    ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Copy(kAuxDefault, BuiltFile(L"drvaux_standin.dll"))));
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, s_fx->PrinterName().c_str()), 1);
    // Ending the route has to unload the library and clear the module handle.
    EndDrvAuxRegistry();
    EXPECT_FALSE(IsDrvAuxRegistryOn());
    EXPECT_EQ(CDrvAuxLibBase::Module(), nullptr);
    // Removed so later tests see the data file without a library again.
    s_fx->RemoveDriverFile(kAuxDefault);
}

// ---------------------------------------------------------------------------
// A full driver: install script, auxiliary library, profile, modules.

class DriverConfigTest : public ::testing::Test {
public:
    // The full-driver suite installs once, with install directory, profile and modules laid out by
    // the fixture spec.
    static void SetUpTestSuite() {
        CLumenFixtureOptions opt;
        opt.sBase = Base(L"Full");
        opt.sModel = kModel;
        s_lumen = std::make_unique<CLumenFixtureSpec>(opt);
        // Kept on its own so Install() can build paths without going through the spec.
        s_sInstall = s_lumen->sInstallDir;
        s_fx = std::make_unique<CPrinterFixture>();
        s_bInstalled = s_fx->Install(s_lumen->spec);
    }
    static void TearDownTestSuite() { s_fx.reset(); }

protected:
    // Undone after each test, so a failing test does not leave the route on or an override in
    // force for the next one.
    void TearDown() override {
        EndDrvAuxRegistry();
        LumSetPlatformOverride(nullptr);
        LumSetUserLangOverride(0);
    }
    const wchar_t* Printer() const { return s_fx->PrinterName().c_str(); }
    const wchar_t* Driver() const { return s_fx->DriverName().c_str(); }
    static std::wstring Install(const wchar_t* pszFile) { return s_sInstall + L"\\" + pszFile; }

    static std::unique_ptr<CLumenFixtureSpec> s_lumen;
    static std::unique_ptr<CPrinterFixture> s_fx;
    static std::wstring s_sInstall;
    static bool s_bInstalled;
};
std::unique_ptr<CLumenFixtureSpec> DriverConfigTest::s_lumen;
std::unique_ptr<CPrinterFixture> DriverConfigTest::s_fx;
std::wstring DriverConfigTest::s_sInstall;
bool DriverConfigTest::s_bInstalled = false;

// Values the stand-in library answers from its own subtree, and the registry's own.
void WriteRouteValues() {
    CRegistryKey aux(HKEY_LOCAL_MACHINE, L"Software\\NorvaStandins\\DrvAux\\Software\\LumCfgRoute", TRUE);
    aux.SetString(L"V", L"through the library");
    aux.SetDWORD(L"N", 11);
    // Different values in the direct key let each test tell which route answered.
    CRegistryKey direct(HKEY_LOCAL_MACHINE, L"Software\\LumCfgRoute", TRUE);
    direct.SetString(L"V", L"direct");
    direct.SetDWORD(L"N", 22);
}

TEST_F(DriverConfigTest, RouteReadsFromTheLibrarysSubtree) {
    ASSERT_TRUE(s_bInstalled);
    ASSERT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, Printer()), 1);
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, Printer()), 1);   // no nesting
    {
        // The route values are written only while the sandbox object lives.
        CRegSandbox sandbox(false, true);
        ASSERT_TRUE(sandbox.IsOk());
        WriteRouteValues();
        {
            CDrvAuxRegKey key(L"Software\\LumCfgRoute");
            ASSERT_TRUE(key.IsOpen());
            EXPECT_TRUE(key.IsAuxRoute());
#if !LUM_BUILD_TRAY
            // String and DWORD reads through the key are checked only outside the tray build.
            EXPECT_STREQ(key.QueryString(L"V"), L"through the library");
            EXPECT_STREQ(key.QueryString(L"V", L"", 64), L"through the library");
            EXPECT_EQ(key.QueryDWORD(L"N"), 11u);
            EXPECT_EQ(key.QueryDWORD(L"Missing"), 0u);
#endif
        }
        EndDrvAuxRegistry();   // one switch-off ends the route
        EXPECT_FALSE(IsDrvAuxRegistryOn());
        // A key opened after the route ended reads the registry directly.
        CDrvAuxRegKey direct(L"Software\\LumCfgRoute");
        ASSERT_TRUE(direct.IsOpen());
        EXPECT_FALSE(direct.IsAuxRoute());
#if !LUM_BUILD_TRAY
        EXPECT_STREQ(direct.QueryString(L"V"), L"direct");
#endif
    }
    EXPECT_EQ(CDrvAuxLibBase::Module(), nullptr);   // the freed library's handle is cleared
}

TEST_F(DriverConfigTest, AKeyOutlivingTheRouteIsClosedByTheLibrary) {
    ASSERT_TRUE(s_bInstalled);
    ASSERT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_DRIVER, Driver()), 1);
    CRegSandbox sandbox(false, true);
    ASSERT_TRUE(sandbox.IsOk());
    WriteRouteValues();
    // Held on the heap so it can be released after the route has ended.
    auto key = std::make_unique<CDrvAuxRegKey>(L"Software\\LumCfgRoute");
    ASSERT_TRUE(key->IsAuxRoute());
    EndDrvAuxRegistry();
    // The key still answers through, and is closed by, the library that opened it.
    EXPECT_TRUE(key->IsAuxRoute());
#if !LUM_BUILD_TRAY
    EXPECT_STREQ(key->QueryString(L"V"), L"through the library");
#endif
    // Releasing the last key is what lets the library go.
    key.reset();
    const std::wstring sAux = s_fx->DriverDir() + L"\\" + s_lumen->sAuxName;
    EXPECT_EQ(GetModuleHandleW(sAux.c_str()), nullptr);   // and then it is unloaded
}

TEST_F(DriverConfigTest, ALibraryLackingAnOrdinalLeavesTheRouteOff) {
    ASSERT_TRUE(s_bInstalled);
    // Replaces the library with a build lacking an export the binder needs.
    ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Copy(s_lumen->sAuxName, BuiltFile(L"drvaux_standin_lack.dll"))));
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, Printer()), -1);
    EXPECT_FALSE(IsDrvAuxRegistryOn());
    EXPECT_EQ(CDrvAuxLibBase::Module(), nullptr);
    const std::wstring sAux = s_fx->DriverDir() + L"\\" + s_lumen->sAuxName;
    EXPECT_EQ(GetModuleHandleW(sAux.c_str()), nullptr);   // a failed bind unloads the library
    CDrvAuxLoader loader;
    // A loader reports 0 for a library it could load but not bind, with neither table bound.
    EXPECT_EQ(loader.Load(DRVAUX_BY_PRINTER, Printer()), 0);
    EXPECT_FALSE(loader.LibA().Table().IsBound());
    EXPECT_FALSE(loader.LibB().Table().IsBound());
    {
        CRegSandbox sandbox(false, true);
        WriteRouteValues();
        CDrvAuxRegKey key(L"Software\\LumCfgRoute");
        EXPECT_FALSE(key.IsAuxRoute());
#if !LUM_BUILD_TRAY
        EXPECT_STREQ(key.QueryString(L"V"), L"direct");
#endif
    }
    // Restores the full library so later tests can start the route again.
    ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Copy(s_lumen->sAuxName, BuiltFile(L"drvaux_standin.dll"))));
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, Printer()), 1);
}

TEST_F(DriverConfigTest, RouteArgumentsAndOlderPlatforms) {
    ASSERT_TRUE(s_bInstalled);
    // An unknown mode, an empty or null printer and an unknown driver each fail with -1.
    EXPECT_EQ(BeginDrvAuxRegistry(3, Printer()), -1);
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, L""), -1);
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, nullptr), -1);
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_DRIVER, L"LumCfg No Such Driver"), -1);
    // Pretends to be NT 4.0 at the current bitness; there the call returns 0 and leaves the route
    // off.
    const CDatEnv nt4{true, 4, 0, sizeof(void*) == 8};
    LumSetPlatformOverride(&nt4);
    EXPECT_EQ(BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, Printer()), 0);
    EXPECT_FALSE(IsDrvAuxRegistryOn());
    LumSetPlatformOverride(nullptr);
}

TEST_F(DriverConfigTest, ASecondBindUsesTheLoadedModule) {
    ASSERT_TRUE(s_bInstalled);
    CDrvAuxLoader first, second;
    ASSERT_EQ(first.Load(DRVAUX_BY_PRINTER, Printer()), 1);
    const HMODULE h = CDrvAuxLibBase::Module();
    // The second loader finds the module already loaded and binds to it.
    ASSERT_EQ(second.Load(DRVAUX_BY_DRIVER, Driver()), 1);
    EXPECT_EQ(CDrvAuxLibBase::Module(), h);
    second.Unload();   // did not load it: the module stays
    EXPECT_EQ(CDrvAuxLibBase::Module(), h);
    first.Unload();
    EXPECT_EQ(CDrvAuxLibBase::Module(), nullptr);

    // The loader that loaded it goes first: the other one's table stays callable.
    ASSERT_EQ(first.Load(DRVAUX_BY_PRINTER, Printer()), 1);
    ASSERT_EQ(second.Load(DRVAUX_BY_PRINTER, Printer()), 1);
    first.Unload();
    const std::wstring sAux = s_fx->DriverDir() + L"\\" + s_lumen->sAuxName;
    // The module stays loaded while the second loader still holds its table.
    EXPECT_NE(GetModuleHandleW(sAux.c_str()), nullptr);
    HKEY hKey = nullptr;
    wchar_t szKey[] = L"Software\\LumCfgNoSuchKey";
    // The key does not exist, so any non-success result will do; the point is that the call
    // through the table returns.
    EXPECT_NE(second.LibA().Table().OpenKey()(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
    second.Unload();
    // Only when the last user unloads does the module leave the process.
    EXPECT_EQ(GetModuleHandleW(sAux.c_str()), nullptr);
}

TEST_F(DriverConfigTest, ProfileAndPathHelpers) {
    ASSERT_TRUE(s_bInstalled);
    // Each helper is checked with a printer and with none, in which case only the driver is used.
    for (const wchar_t* pszPrinter : {Printer(), static_cast<const wchar_t*>(nullptr)}) {
        wchar_t sz[LUM_PATH_UNITS] = {};
        ASSERT_EQ(GetInstallPath(sz, Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), s_sInstall + L"\\");   // exactly one trailing backslash
        ASSERT_EQ(GetProfilePath(sz, LUM_PATH_UNITS, Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), s_lumen->sProfile);
        ASSERT_EQ(GetPrnDllPath(sz, LUM_PATH_UNITS, Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), Install(L"lumprn.dll"));
        ASSERT_EQ(GetBmpDllPath(sz, LUM_PATH_UNITS, Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), Install(L"lumbmp.dll"));
        ASSERT_EQ(GetSrvHelperPath(sz, Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), Install(L"lumsrvh1.EXE"));
        EXPECT_EQ(GetDriverRegString(sz, LUM_PATH_UNITS, L"ModelID", Driver(), kModel, pszPrinter), 1);
        EXPECT_STREQ(sz, L"LUMTEST");
        // Four units cannot hold the seven-letter model ID plus its terminator, so the call
        // reports 0.
        EXPECT_EQ(GetDriverRegString(sz, 4, L"ModelID", Driver(), kModel, pszPrinter), 0);   // does not fit
        // A missing registry value falls back to the given default file, but only when that file
        // exists in the install directory.
        EXPECT_EQ(GetDriverRegFile(sz, LUM_PATH_UNITS, L"Missing", L"lumres.dll", Driver(), kModel, pszPrinter), 1);
        EXPECT_EQ(std::wstring(sz), Install(L"lumres.dll"));
        EXPECT_EQ(GetDriverRegFile(sz, LUM_PATH_UNITS, L"Missing", L"none.dll", Driver(), kModel, pszPrinter), 0);
        // An empty driver or model name fails.
        EXPECT_EQ(GetInstallPath(sz, L"", kModel, pszPrinter), 0);
        EXPECT_EQ(GetInstallPath(sz, Driver(), L"", pszPrinter), 0);
    }
    // The version is found through the printer or the driver alone; an unknown printer gives 0.
    EXPECT_EQ(GetVuZidVersion(nullptr, Printer()), 3);
    EXPECT_EQ(GetVuZidVersion(Driver(), nullptr), 3);
    EXPECT_EQ(GetVuZidVersion(nullptr, L"LumCfg No Such Printer"), 0);
    EXPECT_STREQ(GetDriverModelID(Printer(), Driver()), L"LUMTEST");
    EXPECT_EQ(std::wstring(GetPrnDriverName(Printer())), s_fx->DriverName());
    CRefString driver, port;
    ASSERT_TRUE(GetPrnDriverAndPort(Printer(), driver, port));
    // The fixture printer prints to the FILE: port.
    EXPECT_STREQ(port, L"FILE:");
    EXPECT_TRUE(NV_OpenPrinter(Printer()).IsValid());
    EXPECT_FALSE(NV_OpenPrinter(L"LumCfg No Such Printer").IsValid());
}

TEST_F(DriverConfigTest, ResourcePathThroughTheLanguageModuleAndItsFallback) {
    ASSERT_TRUE(s_bInstalled);
    // Fixes the user language so the result does not depend on the machine running the test.
    LumSetUserLangOverride(0x0409);
    wchar_t sz[LUM_PATH_UNITS] = {};
    ASSERT_EQ(GetResPath(sz, LUM_PATH_UNITS, Driver(), kModel, Printer()), 1);
#if LUM_BUILD_TRAY
    EXPECT_EQ(std::wstring(sz), Install(L"lumres.dll"));   // lumtray asks no language module
#else
    EXPECT_EQ(std::wstring(sz), Install(L"lumres_lmw.dll"));
    // A module lacking an entry is skipped: the profile's choice is used.
    ASSERT_TRUE(s_fx->WriteInstallFile(CFixtureFile::Copy(CLumenFixtureSpec::kLanguageModule, BuiltFile(L"langmod_standin_lack.dll"))));
    ASSERT_EQ(GetResPath(sz, LUM_PATH_UNITS, Driver(), kModel, Printer()), 1);
    EXPECT_EQ(std::wstring(sz), Install(L"lumres.dll"));
    // Restores the complete language module for later tests.
    ASSERT_TRUE(s_fx->WriteInstallFile(CFixtureFile::Copy(CLumenFixtureSpec::kLanguageModule, BuiltFile(L"langmod_standin.dll"))));
#endif
    // Without a printer the driver's values are used and no module is asked.
    ASSERT_EQ(GetResPath(sz, LUM_PATH_UNITS, Driver(), kModel, nullptr), 1);
    EXPECT_EQ(std::wstring(sz), Install(L"lumres.dll"));
    // German is chosen for a Swiss German user only when its library exists.
    LumSetUserLangOverride(0x0807);
    ASSERT_EQ(GetResPath(sz, LUM_PATH_UNITS, Driver(), kModel, nullptr), 1);
    EXPECT_EQ(std::wstring(sz), Install(L"lumres.dll"));
    ASSERT_TRUE(s_fx->WriteInstallFile(CFixtureFile::Copy(L"lumres_de.dll", BuiltFile(L"lumres.dll"))));
    ASSERT_EQ(GetResPath(sz, LUM_PATH_UNITS, Driver(), kModel, nullptr), 1);
    EXPECT_EQ(std::wstring(sz), Install(L"lumres_de.dll"));
    // Removed so later tests do not pick up the copied library.
    s_fx->RemoveInstallFile(L"lumres_de.dll");
    EXPECT_EQ(GetResPath(sz, 8, Driver(), kModel, nullptr), 0);   // does not fit
}

TEST_F(DriverConfigTest, CartridgeNames) {
    ASSERT_TRUE(s_bInstalled);
    CPrnInkInfo ink;
    wchar_t sz[PRNINK_TEXT_UNITS] = {};
    // Index 0 gives the first cartridge name; the vertical form puts a line break where the other
    // has a slash.
    ASSERT_EQ(ink.GetVifInkInfo(Printer(), 0, sz), 1);
    EXPECT_STREQ(sz, L"Black/Pigment");
    ASSERT_EQ(ink.GetVifInkInfoVertical(Printer(), 0, sz), 1);
    EXPECT_STREQ(sz, L"Black\r\nPigment");
    ASSERT_EQ(ink.GetVifInkInfo(Printer(), 13, sz), 1);
    EXPECT_STREQ(sz, L"Light Light Black");
    // 16 lies past the last index and -1 before the first; both fail.
    EXPECT_EQ(ink.GetVifInkInfo(Printer(), 16, sz), 0);
    EXPECT_EQ(ink.GetVifInkInfo(Printer(), -1, sz), 0);
    EXPECT_EQ(ink.GetVifInkInfo(Printer(), 2, sz), 0);   // no "CY" key
    EXPECT_STREQ(sz, L"");
    EXPECT_EQ(ink.GetVifInkInfo(L"LumCfg No Such Printer", 0, sz), 0);   // not the last printer's data file
    CPrnInkInfo other;
    // A fresh object fails the same way.
    EXPECT_EQ(other.GetVifInkInfo(L"LumCfg No Such Printer", 0, sz), 0);
    EXPECT_STREQ(CPrnInkInfo::InkKey(15), L"OR");
    EXPECT_EQ(CPrnInkInfo::InkKey(16), nullptr);
}

TEST_F(DriverConfigTest, SettingsModuleAndHelpFile) {
    ASSERT_TRUE(s_bInstalled);
    {
        // The port passed is the fixture printer's FILE: port.
        CNvdi nvdi(Driver(), kModel, Printer(), L"FILE:");
        EXPECT_TRUE(nvdi.IsLoaded());
        EXPECT_TRUE(nvdi.IsBound());
        LumSetUserLangOverride(0x0409);
        const CRefString help = nvdi.GetHelpFile(s_lumen->sProfile.c_str());
        EXPECT_EQ(std::wstring(help), Install(L"lumhelp.chm"));
        EXPECT_EQ(IsChmFile(help), 1);
        // Without a profile, or when the chain breaks, the driver's own help file.
        EXPECT_EQ(std::wstring(nvdi.GetHelpFile(nullptr)), s_fx->DriverDir() + L"\\" + s_lumen->spec.sHelpFileName);
        CScratchDir dir(L"help");
        // A profile whose help value names no existing entry breaks the chain, so the driver's own
        // help file is returned.
        dir.Write(L"p.prf", L"[Language]\r\nEnglish=9,1\r\n[English]\r\nResDll=r.dll\r\nVifHelpFile=NoSuchKey\r\n");
        dir.Write(L"r.dll", L"MZ");
        EXPECT_EQ(std::wstring(nvdi.GetHelpFile(dir.File(L"p.prf").c_str())), s_fx->DriverDir() + L"\\" + s_lumen->spec.sHelpFileName);
    }
    // A settings module lacking an export loads but does not bind.
    ASSERT_TRUE(s_fx->WriteInstallFile(CFixtureFile::Copy(NVDI_MODULE_NAME, BuiltFile(L"nvset_standin_lack.dll"))));
    {
        CNvdi nvdi(Driver(), kModel, Printer(), L"FILE:");
        EXPECT_TRUE(nvdi.IsLoaded());
        EXPECT_FALSE(nvdi.IsBound());
    }
    ASSERT_TRUE(s_fx->WriteInstallFile(CFixtureFile::Copy(NVDI_MODULE_NAME, BuiltFile(L"nvset_standin.dll"))));
    // An unknown driver loads no module.
    CNvdi none(L"LumCfg No Such Driver", kModel, L"", L"");
    EXPECT_FALSE(none.IsLoaded());
}

TEST_F(DriverConfigTest, UrlModuleTwoCallSizeProtocol) {
    ASSERT_TRUE(s_bInstalled);
    const std::wstring sExpect = L"https://www.norva.example/lumen3/support?model=Lumen 3 Test&cat=5";
    // Byte size of the expected URL in UTF-16 with its terminator: length times 2 plus 2.
    const DWORD cbNeeded = static_cast<DWORD>(sExpect.size() * 2 + 2);
    // Both library builds must pass; the one lacking an export still yields the same URL.
    for (const wchar_t* pszModule : {L"gourl_standin.dll", L"gourl_standin_lack.dll"}) {
        ASSERT_TRUE(s_fx->WriteDriverFile(CFixtureFile::Copy(s_lumen->sUrlName, BuiltFile(pszModule))));
        CGoNorvaUrl url(Printer());
        EXPECT_STREQ(url.GetModelName(), L"Lumen 3 Test");
        EXPECT_EQ(std::wstring(url.GetUrlModulePath()), s_fx->DriverDir() + L"\\" + s_lumen->sUrlName);
        DWORD cb = 0;
        // A size query with no buffer reports the needed bytes in cb.
        EXPECT_EQ(url.GetGoNorvaUrl(nullptr, nullptr, 5, &cb), GNURL_TOO_SMALL);
        EXPECT_EQ(cb, cbNeeded);
        std::wstring small(4, L'#');
        cb = 8;
        EXPECT_EQ(url.GetGoNorvaUrl(small.data(), nullptr, 5, &cb), GNURL_TOO_SMALL);
        EXPECT_EQ(small, L"####");   // nothing written into a buffer that is too small
        std::wstring buf(cbNeeded / 2, L'#');
        // With exactly the needed bytes the call succeeds and reports the same count.
        cb = cbNeeded;
        ASSERT_EQ(url.GetGoNorvaUrl(buf.data(), nullptr, 5, &cb), GNURL_OK);
        EXPECT_STREQ(buf.c_str(), sExpect.c_str());
        EXPECT_EQ(cb, cbNeeded);
        cb = cbNeeded;
        EXPECT_EQ(url.GetGoNorvaUrl(buf.data(), nullptr, -1, &cb), GNURL_FAILED);   // the module gives nothing
    }
    // An empty printer name fails even with a generous size.
    CGoNorvaUrl none(L"");
    DWORD cb = 100;
    EXPECT_EQ(none.GetGoNorvaUrl(nullptr, nullptr, 5, &cb), GNURL_FAILED);
}

TEST_F(DriverConfigTest, MonitoringSwitch) {
    ASSERT_TRUE(s_bInstalled);
    // An empty name and a working printer both count as valid.
    EXPECT_EQ(IsLumInvalid(L""), 0);
    EXPECT_EQ(IsLumInvalid(Printer()), 0);
    // Printer data LUMSetting set to 1 turns the result to invalid; 2 turns it back.
    ASSERT_TRUE(s_fx->SetPrinterDataDword(L"LUMSetting", 1));
    EXPECT_EQ(IsLumInvalid(Printer()), 1);
    ASSERT_TRUE(s_fx->SetPrinterDataDword(L"LUMSetting", 2));
    EXPECT_EQ(IsLumInvalid(Printer()), 0);
    // An unknown printer is reported invalid.
    EXPECT_EQ(IsLumInvalid(L"LumCfg No Such Printer"), 1);
}

TEST(DeletedPrinter, IsLumInvalid) {
    CPrinterFixture fx;
    CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(Base(L"Deleted"));
    // The data file names a script that is never installed; validity does not depend on it.
    spec.dataFile.Section(kUmpdi).Key(L"SADatI", L"none.dat");
    ASSERT_TRUE(fx.Install(spec));
    EXPECT_EQ(IsLumInvalid(fx.PrinterName().c_str()), 0);
    // Deleting only the printer, with the driver left in place, makes the name invalid.
    ASSERT_TRUE(fx.DeletePrinterOnly());
    EXPECT_EQ(IsLumInvalid(fx.PrinterName().c_str()), 1);
}

}  // namespace

namespace {

TEST(PrinterFixtureTool, InstallInOneRunRemoveInAnother) {
    CLumenFixtureOptions opt;
    opt.sBase = Base(L"Tool");
    const CLumenFixtureSpec lumen(opt);
    std::wstring sDriverDir;
    {
        CPrinterFixture fx;
        ASSERT_TRUE(fx.Install(lumen.spec));
        sDriverDir = fx.DriverDir();
        // Detach keeps the installation when the fixture object goes away, as a separate run would
        // find it.
        fx.Detach();
    }
    EXPECT_EQ(IsLumInvalid(lumen.spec.sPrinterName.c_str()), 0);   // still installed
    EXPECT_NE(GetFileAttributesW(lumen.sProfile.c_str()), INVALID_FILE_ATTRIBUTES);
    // RemoveInstalled works from the spec alone, without the fixture that installed it, and
    // deletes the printer, profile, library and data file.
    CPrinterFixture::RemoveInstalled(lumen.spec);
    EXPECT_EQ(IsLumInvalid(lumen.spec.sPrinterName.c_str()), 1);
    EXPECT_EQ(GetFileAttributesW(lumen.sProfile.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((sDriverDir + L"\\" + lumen.sAuxName).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((sDriverDir + L"\\" + lumen.spec.sDataFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
