// The follower against a printer of the real spooler: the interface and
// service names it takes from the printer's driver (install script first,
// then the driver's data file, then the default; names that would lead out
// of their folder or pipe space are refused), and the spooler's word on
// which queued jobs still exist.
#include <gtest/gtest.h>

#include <string>

#include "foundation/handles.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "tests/printerfixture/printerfixture.h"

namespace {

struct CDriverNamesCase {
    const wchar_t* pszScriptName;   // install-script "ProgressDllName" (null: none)
    const wchar_t* pszDataName;     // data-file "ProgressMeterI" (null: none)
    const wchar_t* pszService;      // install-script "LUMSRV_INTERNALNAME" (null: none)
    const wchar_t* pszInterface;    // what the follower settles on
    int nLevel;
    const wchar_t* pszServiceWanted;
    const char* pszWhy;
};

class ProgressDriverNamesTest : public ::testing::TestWithParam<CDriverNamesCase> {};

TEST_P(ProgressDriverNamesTest, NamesFromTheDriver) {
    const auto& c = GetParam();
    CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(ProgressTestName(L"LumProg"));
    auto& section = spec.dataFile.Section(L"User Mode Printer Driver Information");
    section.Key(L"SADatI", L"lumprog.dat");
    if (c.pszDataName) section.Key(L"ProgressMeterI", c.pszDataName);
    CDatScriptText script;
    script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName);
    if (c.pszScriptName) script.RegEnter(L"1", L"ProgressDllName", std::wstring(L"\"") + c.pszScriptName + L"\"");
    if (c.pszService) script.RegEnter(L"1", L"LUMSRV_INTERNALNAME", std::wstring(L"\"") + c.pszService + L"\"");
    spec.driverFiles.push_back(CFixtureFile::Text(L"lumprog.dat", script.Text()));
    CPrinterFixture fixture;
    ASSERT_TRUE(fixture.Install(spec));

    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(fixture.PrinterName().c_str(), L"FILE:"), 1);
    EXPECT_STREQ(meter.GetInterfaceName().GetString(), c.pszInterface) << c.pszWhy;
    EXPECT_EQ(meter.GetInterfaceLevel(), c.nLevel) << c.pszWhy;
    EXPECT_STREQ(meter.GetServiceName().GetString(), c.pszServiceWanted) << c.pszWhy;
}

const CDriverNamesCase kDriverNames[] = {
    {L"lumprog2.dll", L"lumvif.dll", L"LUMSVC_X", L"lumprog2.dll", 2, L"LUMSVC_X", "install script first"},
    {nullptr, L"lumvif.dll", nullptr, L"lumvif.dll", 2, L"", "then the data file"},
    {nullptr, nullptr, nullptr, L"nvipgi10.dll", 1, L"", "then the default"},
    {L"..\\evil.dll", L"lumvif.dll", L"a\\b", L"lumvif.dll", 2, L"", "separators refused in the script"},
    {L"C:\\x\\evil.dll", L"sub/evil.dll", L"pipe/x", L"nvipgi10.dll", 1, L"", "and in the data file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgressDriverNamesTest, ::testing::ValuesIn(kDriverNames));

}  // namespace

namespace {

// The follower asks the spooler about its queued jobs (the debug switch is
// off); the interface has no job for the printer, so only that check can
// take a job out of the queue. The spooler answers a job it does not know
// with a needed size of 0: that job goes; the job it holds stays.
TEST(ProgressSpoolerTest, JobTheSpoolerDoesNotKnowGoesAndItsOwnStays) {
    CProgressSandbox sandbox(false);
    ASSERT_TRUE(sandbox.IsOk());
    CPrinterFixture fixture;
    ASSERT_TRUE(fixture.Install(CPrinterFixture::DefaultSpec(ProgressTestName(L"LumSpool"))));
    CPrinterHandle hPrinter;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(fixture.PrinterName().c_str()), hPrinter.Put(), nullptr));
    // The spooler holds the job while its document is open; an output file
    // keeps the port from asking for one.
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    std::wstring sOutput = std::wstring(szTemp) + ProgressTestName(L"held") + L".prn";
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"Held"), sOutput.data(), const_cast<LPWSTR>(L"RAW")};
    const DWORD dwHeld = StartDocPrinterW(hPrinter.Get(), 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(dwHeld, 0u);

    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(fixture.PrinterName().c_str(), L"FILE:"), 1);
    ASSERT_TRUE(meter.AddPMJob(dwHeld, 1));
    ASSERT_TRUE(meter.AddPMJob(dwHeld + 1000, 1));
    CNoticeWindow window;
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetPMJobCount() == 1; }, lumtest::QuickMs()));
    // Many more checks (one a tick) leave the held job where it is.
    window.PumpUntil([] { return false; }, lumtest::QuietMs());
    EXPECT_EQ(meter.GetPMJobCount(), 1);
    EXPECT_EQ(meter.GetPMJobID(0), dwHeld);
    meter.Destroy();
    DeleteFileW(sOutput.c_str());
}

}  // namespace
