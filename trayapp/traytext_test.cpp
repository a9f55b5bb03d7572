// The tray program's text rules: argument texts, command splitting, the
// utility command, separators and logon-entry paths.
#include "trayapp/traytext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The counts are UTF-16 units: "Lumen 3" is 7 and "FILE:" is 5. Only the preferences text ends in
// "/E", which has no line end.
TEST(TrayArgText, HostProgramTextCountsUnitsAndEndsByKind) {
    EXPECT_EQ(BuildHostArgText(L"Lumen 3", L"FILE:", L"LUMTEST", false),
              L"/P7 \"Lumen 3\"\n/O5 \"FILE:\"\n/M7 \"LUMTEST\"\n");
    EXPECT_EQ(BuildHostArgText(L"Lumen 3", L"FILE:", L"LUMTEST", true),
              L"/P7 \"Lumen 3\"\n/O5 \"FILE:\"\n/M7 \"LUMTEST\"\n/E");
    // A network port's icon has no printer name: length 0 and empty quotes.
    EXPECT_EQ(BuildHostArgText(L"", L"IP_10.0.0.7", L"LUMTEST", false),
              L"/P0 \"\"\n/O11 \"IP_10.0.0.7\"\n/M7 \"LUMTEST\"\n");
    // Quotes and slashes inside a name are counted, not escaped.
    EXPECT_EQ(BuildHostArgText(L"a\"/b", L"", L"M", false), L"/P4 \"a\"/b\"\n/O0 \"\"\n/M1 \"M\"\n");
}

// The rest "/X 1" keeps its place before the fixed switches, and nothing follows the port's
// closing quote.
TEST(TrayArgText, DependentProgramTextPutsTheRestFirst) {
    EXPECT_EQ(BuildDependentArgText(L"/X 1", L"Lumen", L"LUMTEST", L"Lumen Driver", L"FILE:"),
              L"/X 1\n/P \"Lumen\"\n/M \"LUMTEST\"\n/D \"Lumen Driver\"\n/O \"FILE:\"");
}

// pszWhy is streamed into each failed expectation, so a failure names the rule its case checks.
struct CSplitCase {
    const wchar_t* pszText;
    const wchar_t* pszProgram;
    const wchar_t* pszParams;
    const char* pszWhy;
};

class CShellSplitTest : public ::testing::TestWithParam<CSplitCase> {};
// Both halves are compared for every case, so a wrong split point shows in the program or in the
// parameters.
TEST_P(CShellSplitTest, Splits) {
    const CSplitCase& c = GetParam();
    const CShellCommand r = SplitShellCommand(c.pszText);
    EXPECT_EQ(r.sProgram, c.pszProgram) << c.pszWhy;
    EXPECT_EQ(r.sParams, c.pszParams) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CShellSplitTest,
    ::testing::Values(
        CSplitCase{L"C:\\Tools\\viewer.exe|C:\\Doc\\guide.pdf", L"C:\\Tools\\viewer.exe", L"C:\\Doc\\guide.pdf",
                   "a bar separates program and document and is dropped"},
        CSplitCase{L"C:\\Tools\\tool.exe /a /b", L"C:\\Tools\\tool.exe", L"/a /b",
                   "the first slash starts the parameters; the blank before it is trimmed"},
        CSplitCase{L"  C:\\Doc\\guide.pdf  ", L"C:\\Doc\\guide.pdf", L"", "neither: the whole text, trimmed"},
        CSplitCase{L"a|b/c|d", L"a", L"b/c|d", "the bar wins over an earlier or later slash"},
        CSplitCase{L"http://example/x", L"http:", L"//example/x", "a slash splits even inside an address"},
        CSplitCase{L"", L"", L"", "empty"}));

// The second "%s" stays because only the first is replaced. "upd.exe %d" holds no "%s" and comes
// back unchanged.
TEST(TrayDriverUpdate, PercentSIsReplacedAsPlainText) {
    EXPECT_EQ(ReplaceFirstPercentS(L"%sUpdate.exe /q %s", L"C:\\Drv\\"), L"C:\\Drv\\Update.exe /q %s");
    // The folder may hold format characters: they stay as they are.
    EXPECT_EQ(ReplaceFirstPercentS(L"%supd.exe", L"C:\\100%d%n\\"), L"C:\\100%d%n\\upd.exe");
    EXPECT_EQ(ReplaceFirstPercentS(L"upd.exe %d", L"X"), L"upd.exe %d");
    const CShellCommand c = SplitDriverUpdateCommand(L"C:\\Drv\\Update.exe /q /r");
    EXPECT_EQ(c.sProgram, L"C:\\Drv\\Update.exe");
    EXPECT_EQ(c.sParams, L"/q /r");
    // The bar would split a shell command, but the driver-update split ignores it.
    const CShellCommand d = SplitDriverUpdateCommand(L"C:\\Drv\\a|b.exe");
    EXPECT_EQ(d.sProgram, L"C:\\Drv\\a|b.exe") << "only a slash splits the driver-update command";
    EXPECT_EQ(d.sParams, L"");
}

TEST(TrayDependent, SplitsAtTheFirstBlankOnly) {
    std::wstring p, r;
    // The blank inside the quoted "x y" is not the first blank, so it stays in the rest with its
    // quotes.
    ASSERT_TRUE(SplitAtFirstBlank(L"C:\\p.exe /A \"x y\"", p, r));
    EXPECT_EQ(p, L"C:\\p.exe");
    EXPECT_EQ(r, L"/A \"x y\"");
    EXPECT_FALSE(SplitAtFirstBlank(L"C:\\p.exe", p, r));
}

struct CUtyCase {
    const wchar_t* pszText;
    bool fOk;
    const wchar_t* pszLibrary;
    int nNumber;
};
class CUtyParseTest : public ::testing::TestWithParam<CUtyCase> {};
// When failure is expected, only the return value is checked, since the fields are then just the
// reset defaults.
TEST_P(CUtyParseTest, Parses) {
    const CUtyCase& c = GetParam();
    CUtyCommand u;
    ASSERT_EQ(ParseUtyCommand(c.pszText, u), c.fOk) << testing::PrintToString(std::wstring(c.pszText));
    if (!c.fOk) return;
    EXPECT_EQ(u.sLibrary, c.pszLibrary);
    EXPECT_EQ(u.nNumber, c.nNumber);
}
// "/U" with no digits still parses, as 0. Eleven nines overflow and read 0 too. "util.dll/U2"
// lacks the blank before "/U" and fails.
INSTANTIATE_TEST_SUITE_P(Cases, CUtyParseTest,
                         ::testing::Values(CUtyCase{L"C:\\D\\util.dll /U2", true, L"C:\\D\\util.dll", 2},
                                           CUtyCase{L"C:\\D\\util.dll /U11 /X", true, L"C:\\D\\util.dll", 11},
                                           CUtyCase{L"C:\\D\\util.dll /U", true, L"C:\\D\\util.dll", 0},
                                           CUtyCase{L"C:\\D\\util.dll /U99999999999", true, L"C:\\D\\util.dll", 0},
                                           CUtyCase{L"C:\\D\\util.dll/U2", false, L"", 0},
                                           CUtyCase{L"UTILITY only", false, L"", 0}));

// 259 units is exactly kTrayNameMax, so " /U" found at 259 passes. At 260 it is refused.
TEST(TrayUty, PathLongerThanTheBufferIsRefused) {
    CUtyCommand u;
    EXPECT_TRUE(ParseUtyCommand(std::wstring(259, L'a') + L" /U1", u));
    EXPECT_FALSE(ParseUtyCommand(std::wstring(260, L'a') + L" /U1", u));
}

// The loop from -1 to 14 passes both ends of the table, so only in-table numbers with fCalled set
// are collected.
TEST(TrayUty, EntryTableAndSemaphoreName) {
    EXPECT_STREQ(UtyEntryName(1), L"UtPrintNozzleTestPatternW");
    EXPECT_STREQ(UtyEntryName(11), L"UtAutoCleanHeadW");
    EXPECT_STREQ(UtyEntryName(13), L"WndMaintenanceTankReplacementW");
    EXPECT_EQ(UtyEntryName(0), nullptr);
    EXPECT_EQ(UtyEntryName(14), nullptr);
    std::vector<int> called;
    for (int n = -1; n <= 14; ++n)
        if (IsCalledUty(n)) called.push_back(n);
    EXPECT_EQ(called, (std::vector<int>{1, 2, 3, 11}));
    // A UNC name's leading double backslash becomes a double slash like every other backslash.
    EXPECT_EQ(UtySemaphoreName(L"\\\\server\\Lumen 3"), L"LUM_UtyCall_OBJ_//server/Lumen 3");
}

// Blanks around parts are trimmed. "x" and the 11-digit part each read 0 but keep their place.
TEST(TraySeparators, ParsesPositions) {
    EXPECT_EQ(ParseSeparators(L"2,4"), (std::vector<int>{2, 4}));
    EXPECT_EQ(ParseSeparators(L" 3 , x ,5"), (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(ParseSeparators(L"99999999999,1"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(ParseSeparators(L"").empty());
    std::wstring many;
    // A hundred positions, each followed by a comma, exceed the limit. The parse stops after the
    // 79th.
    for (int i = 1; i <= 100; ++i) many += std::to_wstring(i) + L",";
    EXPECT_EQ(ParseSeparators(many).size(), 79u) << "at most 79 positions are kept";
}

// The program's own quoted path comes before "/FU", and the search for quotes starts at "/F", so
// it is skipped.
TEST(TrayRunValue, FindsTheQuotedFileAfterF) {
    std::wstring s;
    ASSERT_TRUE(ExtractArgFileFromRunValue(
        L"\"C:\\Program Files\\lumtray64.exe\" /FU \"C:\\T\\Q_L1.tmp\" /EF \"HKCU\"", s));
    EXPECT_EQ(s, L"C:\\T\\Q_L1.tmp") << "the quoted program path before /FU is never taken";
    EXPECT_FALSE(ExtractArgFileFromRunValue(L"C:\\lumtray64.exe /EF \"HKCU\"", s));
    EXPECT_FALSE(ExtractArgFileFromRunValue(L"C:\\lumtray64.exe /FU \"unterminated", s));
    // Empty quotes give an empty path, which counts as none.
    EXPECT_FALSE(ExtractArgFileFromRunValue(L"C:\\lumtray64.exe /FU \"\"", s));
}

TEST(TrayMisc, UpperCaseIconClampAndWaits) {
    // U+00E9 lies outside a to z and is left in lower case.
    EXPECT_EQ(UpperAscii(L"c:\\Lum\\dep\u00e9.exe"), L"C:\\LUM\\DEP\u00e9.EXE");
    EXPECT_EQ(AfterLastBackslash(L"C:\\a\\b.exe"), L"b.exe");
    EXPECT_EQ(AfterLastBackslash(L"b.exe"), L"");
    EXPECT_EQ(ClampIconIndex(-5), 0);
    EXPECT_EQ(ClampIconIndex(1), 1);
    // 0xFFFFFFFF is passed as a long long, so it is large and positive rather than -1, and clamps
    // to 2.
    EXPECT_EQ(ClampIconIndex(0xFFFFFFFFLL), 2);
    EXPECT_EQ(StartupWaitMs(2, false, true), 2000u);
    EXPECT_EQ(StartupWaitMs(2, true, false), 2000u);
    EXPECT_EQ(StartupWaitMs(1, false, false), 100u);
    EXPECT_EQ(StartupWaitMs(1, false, true), 1600u);
    // With fRemove set, the 1500 for another instance is never added.
    EXPECT_EQ(StartupWaitMs(0, true, true), 100u) << "/R never waits the extra time";
}

}  // namespace
