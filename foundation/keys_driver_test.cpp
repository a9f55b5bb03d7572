// Target keys, argument files and the registration table against a fully
// installed driver (printer fixture): the model's monitor library found
// through the install script and profile, the driver's own mapping name, and
// the model identifier filled in by the parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/cmdinfo.h"
#include "foundation/keys_sandbox.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "tests/printerfixture/printerfixture.h"

namespace {

// The key under HKEY_CURRENT_USER where the tests read what the model's monitor library recorded
// about its call.
const std::wstring kStandinKey = L"Software\\NORVA\\LUM3Standin\\MonLib";

// HKCU text value, or "<missing>" when it is absent or does not fit 300 units, so a mismatch
// prints readably.
std::wstring ReadText(const std::wstring& sPath, const wchar_t* pszName) {
    wchar_t sz[300];
    DWORD cb = sizeof sz;
    if (RegGetValueW(HKEY_CURRENT_USER, sPath.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS)
        return L"<missing>";
    return sz;
}

// HKCU DWORD value, or 0xDEADBEEF when absent, a value none of the expectations use.
DWORD ReadDword(const std::wstring& sPath, const wchar_t* pszName) {
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, sPath.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return 0xDEADBEEF;
    return dw;
}

class CKeysDriverTest : public ::testing::Test {
public:
    // One printer serves the whole suite, with names carrying the process id so parallel runs stay
    // apart. The data file's SADatI names an install script that writes InstallPath, Profile,
    // ModelID and MapFileName under the driver's registry key; the profile's LUMKEYS section names
    // lumkeysmon.dll, a copy of the program directory's monlib_standin.dll placed in the install
    // directory.
    static void SetUpTestSuite() {
        const std::wstring sBase = L"LumKeys Drv " + std::to_wstring(GetCurrentProcessId());
        s_sMapName = L"LumKeysMap_" + std::to_wstring(GetCurrentProcessId());
        CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(sBase);
        const std::wstring sInstall = CPrinterFixture::InstallDirFor(spec.sDriverName);
        const std::wstring sProfile = sInstall + L"\\lumkeys.prf";
        // Driver files of all drivers share one directory: the script name is
        // unique per process so that parallel runs do not overwrite each other's.
        const std::wstring sScript = L"lumkeys" + std::to_wstring(GetCurrentProcessId()) + L".dat";
        spec.dataFile.Section(L"User Mode Printer Driver Information").Key(L"SADatI", sScript);
        CDatScriptText script;
        // InstallPath is quoted and ends in a backslash; the map name is the per-process one the
        // registration test looks for.
        script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName)
            .RegEnter(L"1", L"InstallPath", L"\"" + sInstall + L"\\\"")
            .RegEnter(L"1", L"Profile", L"\"" + sProfile + L"\"")
            .RegEnter(L"1", L"ModelID", L"\"LUMKEYS\"")
            .RegEnter(L"1", L"MapFileName", L"\"" + s_sMapName + L"\"");
        spec.driverFiles.push_back(CFixtureFile::Text(sScript, script.Text()));
        CIniText profile;
        profile.Section(L"LUMKEYS").Key(L"PrnDll", L"lumkeysmon.dll");
        spec.installFiles.push_back(CFixtureFile::Text(L"lumkeys.prf", profile.Text()));
        spec.installFiles.push_back(
            CFixtureFile::Copy(L"lumkeysmon.dll", CPrinterFixture::ProgramDir() + L"\\monlib_standin.dll"));
        s_fx = std::make_unique<CPrinterFixture>();
        // The result is checked in SetUp, so a failed install fails each test rather than the
        // suite setup.
        s_fInstalled = s_fx->Install(spec);
    }
    static void TearDownTestSuite() { s_fx.reset(); }

protected:
    void SetUp() override { ASSERT_TRUE(s_fInstalled); }
    // Valid while s_fx lives, which is until TearDownTestSuite.
    const wchar_t* Printer() const { return s_fx->PrinterName().c_str(); }

    static std::unique_ptr<CPrinterFixture> s_fx;
    static std::wstring s_sMapName;
    static bool s_fInstalled;
};
std::unique_ptr<CPrinterFixture> CKeysDriverTest::s_fx;
std::wstring CKeysDriverTest::s_sMapName;
bool CKeysDriverTest::s_fInstalled = false;

// fNetwork starts TRUE so that FALSE afterwards shows the call wrote it; the target key's Name is
// the printer, and the monitor library's key records printer, driver, port and model from exactly
// one call.
TEST_F(CKeysDriverTest, NewTargetCallsTheModelsMonitorLibrary) {
    CKeysSandbox sandbox;
    // Nothing is checked against the registry unless the sandbox reports it is ready.
    ASSERT_TRUE(sandbox.IsOk());
    BOOL fNetwork = TRUE, fCreated = FALSE;
    wchar_t szPath[kTargetPathUnits];
    ASSERT_EQ(GetOrCreateTargetPrnKey(Printer(), L"FILE:", L"LUMKEYS", &fNetwork, szPath, &fCreated), 0);
    EXPECT_TRUE(fCreated);
    EXPECT_FALSE(fNetwork);
    EXPECT_EQ(ReadText(szPath, L"Name"), Printer());
    EXPECT_EQ(ReadText(kStandinKey, L"Printer"), Printer());
    EXPECT_EQ(ReadText(kStandinKey, L"Driver"), s_fx->DriverName());
    EXPECT_EQ(ReadText(kStandinKey, L"Port"), L"FILE:");
    EXPECT_EQ(ReadText(kStandinKey, L"Model"), L"LUMKEYS");
    EXPECT_EQ(ReadDword(kStandinKey, L"NullArgs"), 3u) << "profile path and the next pointer are null";
    EXPECT_EQ(ReadDword(kStandinKey, L"Arg7"), 0u);
    EXPECT_EQ(ReadDword(kStandinKey, L"Calls"), 1u);
}

TEST_F(CKeysDriverTest, DriverNamesItsOwnRegistrationTable) {
    wchar_t sz[MAX_PATH];
    // Both calls return the length of the name the script wrote under MapFileName.
    EXPECT_EQ(GetDriverMapFileName(Printer(), sz), int(s_sMapName.size()));
    EXPECT_EQ(std::wstring(sz), s_sMapName);
    EXPECT_EQ(GetMapFileName(Printer(), sz), int(s_sMapName.size()));

    // A message-only window, enough to be registered in the table.
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"k", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CKernelHandle hMap;
    HWND hLive = nullptr;
    // Registers the printer and port as MAP_KIND_STATUS and returns the mapping's handle in hMap.
    ASSERT_EQ(MultiExecuteCheck(Printer(), L"FILE:", MAP_KIND_STATUS, hWnd, &hLive, hMap), MAP_REGISTERED);
    ASSERT_TRUE(hMap.IsValid());
    // A second, independent open by the driver's map name shows the table lives under it; its
    // first record names the printer.
    CKernelHandle hByName(OpenFileMappingW(FILE_MAP_READ, FALSE, s_sMapName.c_str()));
    ASSERT_TRUE(hByName.IsValid()) << "the table lives under the driver's name";
    CMappedView view(MapViewOfFile(hByName.Get(), FILE_MAP_READ, 0, 0, 0));
    EXPECT_STREQ(static_cast<const MAP_PRINTER_RECORD*>(view.Get())[0].szName, Printer());
    EXPECT_EQ(SethWindow(Printer(), L"FILE:", hWnd), 0);
    EXPECT_EQ(ClearMapPrinter(hMap.Get(), Printer(), L"FILE:", MAP_KIND_TRAY), 0);
    // The view and both mapping handles close at scope exit, the view first since it was declared
    // last.
    DestroyWindow(hWnd);
}

#if LUM_BUILD_TRAY
// Only in builds with the tray: a command file written for the printer alone is parsed back
// through /FU, and the parser supplies the driver, port and model ID from the installed printer.
TEST_F(CKeysDriverTest, ParserFillsDriverPortAndModelFromThePrinter) {
    CCmdInfo w;
    ASSERT_EQ(w.WriteCmdFile(Printer(), L"", L""), 1);
    CCmdInfo r;
    ASSERT_EQ(r.ParseCommandLine((L"lumtray.exe /FU \"" + std::wstring(w.m_szFileName) + L"\"").c_str()), 1);
    EXPECT_STREQ(r.m_szPrinterName, Printer());
    EXPECT_EQ(std::wstring(r.m_szDriverName), s_fx->DriverName());
    EXPECT_STREQ(r.m_szPortName, L"FILE:");
    EXPECT_STREQ(r.m_szModelID, L"LUMKEYS");
}
#endif

}  // namespace
