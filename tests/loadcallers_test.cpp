// The table of the library loader's callers (see loadcallers.h), run by each
// program for the callers it links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testplant/plantmark.h"
#include "tests/loadcallers.h"
#include "tests/tracecapture.h"

namespace {

using C = ELoadCaller;
using F = ENameForm;

// The trace the program switches on for its own code: lummon's scope log,
// lumtray's line log.
#if LUM_BUILD_TRAY
using CProgramTrace = CLineLogCapture;
#else
using CProgramTrace = CTraceCapture;
#endif

// The results of not loading: the note hidden (0), -53 for the one-shot read,
// the wrapper not enabled (0), no troubleshooting help (0), no utility run (0).
const CLoadCallerCase kCases[] = {
    {C::VersionNote, F::Bare, L"VUZID.DLL", 0, false, "the fixed name, bare"},
    {C::OneShotStatus, F::Bare, L"LUMPLANTOS.DLL", -53, false, "a bare driver value"},
    {C::OneShotStatus, F::Relative, L"LUMPLANTOS2.DLL", -53, true, "a driver value with a relative folder"},
    {C::OneShotStatus, F::DriveRelative, L"LUMPLANTOS3.DLL", -53, true, "a drive-relative driver value"},
    {C::CommLibrary, F::Bare, L"LUMPLANTCO.DLL", 0, false, "a bare driver file"},
    {C::CommLibrary, F::Relative, L"LUMPLANTCO2.DLL", 0, true, "a driver file with a relative folder"},
    {C::CommLibrary, F::DriveRelative, L"LUMPLANTCO3.DLL", 0, true, "a drive-relative driver file"},
    {C::Troubleshooting, F::Bare, L"LUMPLANTTS.DLL", 0, false, "a bare utility library"},
    {C::Troubleshooting, F::Relative, L"LUMPLANTTS2.DLL", 0, true, "a utility library with a relative folder"},
    {C::Troubleshooting, F::DriveRelative, L"LUMPLANTTS3.DLL", 0, true, "a drive-relative utility library"},
    // The worker turns a relative library away itself; a drive-relative one
    // is not relative to it and reaches the loader.
    {C::TrayUtility, F::Relative, L"LUMPLANTUT2.DLL", 0, false, "a menu library with a relative folder"},
    {C::TrayUtility, F::DriveRelative, L"LUMPLANTUT3.DLL", 0, true, "a drive-relative menu library"},
};

std::vector<CLoadCallerCase> LinkedCases() {
    std::vector<CLoadCallerCase> cases;
    for (const CLoadCallerCase& c : kCases)
        if (LinksLoadCaller(c.eCaller)) cases.push_back(c);
    return cases;
}

class LoadCallerTest : public ::testing::TestWithParam<CLoadCallerCase> {};

TEST_P(LoadCallerTest, NeverLoadsAPlantedLibrary) {
    const CLoadCallerCase& c = GetParam();
    ASSERT_EQ(GetFileAttributesW(BuiltFile(L"lumplant.dll").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
        << "the built files lie one folder above the program";
    wchar_t szProgram[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szProgram, MAX_PATH);
    std::wstring sBeside(szProgram);
    sBeside = sBeside.substr(0, sBeside.rfind(L'\\') + 1) + c.pszFile;
    ASSERT_EQ(GetFileAttributesW(sBeside.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the program's folder must not hold the name, or the test proves nothing";

    CPlantFolder folder(BuiltFile(L"lumplant.dll"));
    ASSERT_TRUE(folder.IsReady());
    ASSERT_TRUE(folder.Plant(c.pszFile));
    std::wstring sName = c.pszFile;
    if (c.eForm == F::Relative) sName = L"sub\\" + sName;
    if (c.eForm == F::DriveRelative) sName = folder.Path().substr(0, 2) + sName;

    CProgramTrace trace;
    EXPECT_EQ(RunLoadCaller(c.eCaller, sName), c.nDidNotLoad) << c.pszWhy;
    EXPECT_FALSE(PlantWasLoaded(c.pszFile)) << c.pszWhy;
    // The loader's refusal is written where this program's own trace goes.
    const std::wstring sLine = L"Refused:LoadLibrary(" + sName + L")";
    EXPECT_EQ(trace.Has(sLine.c_str()), c.fLoaderRefuses) << c.pszWhy << "\n" << std::string(sLine.begin(), sLine.end());
}

std::string CaseName(const ::testing::TestParamInfo<CLoadCallerCase>& info) {
    static const char* const kCallers[] = {"VersionNote", "OneShotStatus", "CommLibrary", "Troubleshooting", "TrayUtility"};
    static const char* const kForms[] = {"Bare", "Relative", "DriveRelative"};
    return std::string(kCallers[int(info.param.eCaller)]) + "_" + kForms[int(info.param.eForm)];
}

INSTANTIATE_TEST_SUITE_P(Callers, LoadCallerTest, ::testing::ValuesIn(LinkedCases()), CaseName);

}  // namespace

std::wstring BuiltFile(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s(sz, n < MAX_PATH ? n : 0);
    s.erase(s.rfind(L'\\') == std::wstring::npos ? 0 : s.rfind(L'\\'));   // the program's folder
    s.erase(s.rfind(L'\\') == std::wstring::npos ? 0 : s.rfind(L'\\'));   // the built files, one above
    return s + L"\\" + pszName;
}
