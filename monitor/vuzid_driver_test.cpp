// Loading the communication library the way an installed driver names it:
// the install-script value "VUZID32" below the driver's install path, and
// "VUZID.DLL" by name when the driver names none. Runs against a printer
// installed through the spooler (tests/printerfixture).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "monitor/vuzidbase.h"
#include "tests/printerfixture/printerfixture.h"

namespace {

// Section of the driver's data file that receives the "SADatI" key, which points the driver at its
// install script.
constexpr wchar_t kUmpdi[] = L"User Mode Printer Driver Information";
// Model that FixturePrinter hands to the wrapper; both tests also pass it straight to
// VuZidDriverLibraryFile.
constexpr wchar_t kModel[] = L"LUMVZ";

// fInstalled keeps Install's result, so a failed install stops the test at its ASSERT instead of
// in suite setup.
struct CDriverCase {
    std::unique_ptr<CPrinterFixture> fx;
    bool fInstalled = false;
};
CDriverCase g_named;     // names its own library file
CDriverCase g_unnamed;   // names none

// Written by Use before a wrapper is built and read by FixturePrinter when the wrapper asks which
// printer it serves.
CRefString g_strDriver, g_strPrinter;
void FixturePrinter(CRefString& strDriver, CRefString& strModel, CRefString& strPrinter) {
    strDriver = g_strDriver;
    strModel = kModel;
    strPrinter = g_strPrinter;
}

// Each driver has its own script file: drivers share the spooler's driver folder.
void Install(CDriverCase& c, const wchar_t* pszBase, const wchar_t* pszScript, bool fNamesLibrary) {
    c.fx = std::make_unique<CPrinterFixture>();
    CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(pszBase);
    const std::wstring sInstall = CPrinterFixture::InstallDirFor(spec.sDriverName);
    // The "SADatI" key names this driver's own script file, so each driver reads only its own
    // values.
    spec.dataFile.Section(kUmpdi).Key(L"SADatI", pszScript);
    CDatScriptText script;
    // InstallPath is written quoted and ending in a backslash, under a key that carries the
    // driver's name; the first test expects InstallDir plus "\lumvz32.dll".
    script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName)
        .RegEnter(L"1", L"InstallPath", L"\"" + sInstall + L"\\\"");
    // Only the named case writes "VUZID32", so for the other driver the lookup finds no value and
    // answers an empty file name.
    if (fNamesLibrary) script.RegEnter(L"1", L"VUZID32", L"\"lumvz32.dll\"");
    spec.driverFiles.push_back(CFixtureFile::Text(pszScript, script.Text()));
    // Both cases copy lumvz32.dll into the program folder under the name VUZID.DLL, so a load by
    // name has a file to find.
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumvz32.dll", CPrinterFixture::ProgramDir() + L"\\VUZID.DLL"));
    c.fInstalled = c.fx->Install(spec);
}

class VuZidDriverTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // Different base names and script names keep the two drivers apart in the spooler's shared
        // driver folder.
        Install(g_named, L"LumComm Named", L"lumvzn.dat", true);
        Install(g_unnamed, L"LumComm Unnamed", L"lumvzu.dat", false);
    }
    static void TearDownTestSuite() {
        g_named.fx.reset();
        g_unnamed.fx.reset();
    }

protected:
    // The printer source is set for each test and cleared afterwards, so no later wrapper asks a
    // source that is no longer valid.
    void SetUp() override { VuZidSetPrinterSource(FixturePrinter); }
    void TearDown() override { VuZidSetPrinterSource(nullptr); }
    static void Use(const CDriverCase& c) {
        // Must run before a CVuZid is built, because FixturePrinter answers with these names.
        g_strDriver = c.fx->DriverName().c_str();
        g_strPrinter = c.fx->PrinterName().c_str();
    }
};

TEST_F(VuZidDriverTest, DriverValueNamesFileBelowInstallPath) {
    ASSERT_TRUE(g_named.fInstalled);
    const CRefString strFile = VuZidDriverLibraryFile(g_named.fx->DriverName().c_str(), kModel,
                                                      g_named.fx->PrinterName().c_str());
    EXPECT_EQ(std::wstring(strFile), g_named.fx->InstallDir() + L"\\lumvz32.dll");
    Use(g_named);
    CVuZidBase base;
    {
        // The user lives in an inner scope, so the check after the block sees the library freed
        // with its last user.
        CVuZid user(&base);
        EXPECT_TRUE(base.IsEnabled());
        EXPECT_NE(GetModuleHandleW(L"lumvz32.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleW(L"VUZID.DLL"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleW(L"lumvz32.dll"), nullptr) << "freed with the last user";
}

TEST_F(VuZidDriverTest, DriverWithoutValueLoadsByName) {
    ASSERT_TRUE(g_unnamed.fInstalled);
    EXPECT_TRUE(VuZidDriverLibraryFile(g_unnamed.fx->DriverName().c_str(), kModel,
                                       g_unnamed.fx->PrinterName().c_str())
                    .IsEmpty());
    Use(g_unnamed);
    CVuZidBase base;
    CVuZid user(&base);
    EXPECT_TRUE(base.IsEnabled());
    // With no driver value, the load falls back to VUZID.DLL by name, and the driver's own file
    // stays unloaded.
    EXPECT_NE(GetModuleHandleW(L"VUZID.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"lumvz32.dll"), nullptr);
}

}  // namespace
