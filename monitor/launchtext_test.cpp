// Texts of the tray launch: argument files, command line, logon entry, the
// printer part of a friendly name and kernel object names.
#include <gtest/gtest.h>

#include <string>

#include "monitor/launchtext.h"

namespace {

TEST(LaunchText, LaunchArgumentFileCountsUnitsAndAddsRemoveOnlyForADisabledIcon) {
    // "Lumen A" and "LUMTEST" are both 7 units, hence "/P7" and "/M7".
    EXPECT_EQ(FormatLaunchArgText(L"Lumen A", L"LUMTEST", false), L"/P7 \"Lumen A\"\n/M7 \"LUMTEST\"\n/I\n");
    EXPECT_EQ(FormatLaunchArgText(L"Lumen A", L"LUMTEST", true), L"/P7 \"Lumen A\"\n/M7 \"LUMTEST\"\n/R\n/I\n");
    // Quotes and "/" inside a name are covered by its length.
    EXPECT_EQ(FormatLaunchArgText(L"a\"/b", L"", false), L"/P4 \"a\"/b\"\n/M0 \"\"\n/I\n");
}

TEST(LaunchText, LogonArgumentFileHasNoModelLengthAndFitsTheBuffer) {
    std::wstring s;
    ASSERT_TRUE(FormatLogonArgText(L"Lumen A", L"FILE:", L"LUMTEST", s));
    EXPECT_EQ(s, L"/P7 \"Lumen A\"\n/O5 \"FILE:\"\n/M \"LUMTEST\"");
    // 259 units fit with the terminator, 260 do not.
    const std::wstring sFixed = L"/P0 \"\"\n/O0 \"\"\n/M \"\"";
    // sFixed is the text with all three parts empty, so padding the model to 259 minus its size
    // gives exactly 259 units, the largest text that still fits.
    EXPECT_TRUE(FormatLogonArgText(L"", L"", std::wstring(259 - sFixed.size(), L'm'), s));
    EXPECT_FALSE(FormatLogonArgText(L"", L"", std::wstring(260 - sFixed.size(), L'm'), s));
    // A refusal must clear the output, not leave a partial text.
    EXPECT_TRUE(s.empty());
}

// One program path, whether it is accepted, the expected quoted text (empty when refused), and the
// reason printed on failure.
struct CQuoteCase {
    const wchar_t* pszPath;
    bool fOk;
    const wchar_t* pszQuoted;
    const char* pszWhy;
};
const CQuoteCase kQuoteCases[] = {
    {L"C:\\Lumen\\lumtray64.exe", true, L"\"C:\\Lumen\\lumtray64.exe\"", "plain path"},
    {L"C:\\Program Files\\Lumen\\lumtray64.exe", true, L"\"C:\\Program Files\\Lumen\\lumtray64.exe\"",
     "blanks: CreateProcess would otherwise try C:\\Program.exe"},
    {L"\"C:\\Lumen A\\t.exe\"", true, L"\"C:\\Lumen A\\t.exe\"", "already quoted: not quoted twice"},
    {L"", false, L"", "empty path"},
    {L"\"\"", false, L"", "only quotes"},
    {L"C:\\a\" /X \"b.exe", false, L"", "a quote inside would end the quoting early"},
    {L"\"", false, L"", "a lone quote"},
};
class CQuoteTest : public ::testing::TestWithParam<CQuoteCase> {};
TEST_P(CQuoteTest, QuotesTheProgram) {
    const auto& c = GetParam();
    std::wstring s;
    EXPECT_EQ(QuoteProgramPath(c.pszPath, s), c.fOk) << c.pszWhy;
    // The output is checked on refusal too, where it must be empty.
    EXPECT_EQ(s, c.pszQuoted) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Paths, CQuoteTest, ::testing::ValuesIn(kQuoteCases));

TEST(LaunchText, CommandLineAndRunTextQuoteProgramAndFile) {
    std::wstring s;
    ASSERT_TRUE(FormatLaunchCommandLine(L"C:\\Program Files\\L\\lumtray64.exe", L"C:\\T\\Q_L1.tmp", s));
    EXPECT_EQ(s, L"\"C:\\Program Files\\L\\lumtray64.exe\" /FU \"C:\\T\\Q_L1.tmp\"");
    ASSERT_TRUE(FormatRunText(L"C:\\L\\lumtray64.exe", L"C:\\T\\Q_L2.tmp", s));
    EXPECT_EQ(s, L"\"C:\\L\\lumtray64.exe\" /FU \"C:\\T\\Q_L2.tmp\" /EF \"HKCU\"");
    // An empty program path gives no text at all, never one that starts with " /FU".
    EXPECT_FALSE(FormatRunText(L"", L"C:\\T\\Q_L2.tmp", s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(FormatLaunchCommandLine(L"", L"C:\\T\\Q_L1.tmp", s));
    // An empty argument file is refused as well, even with a usable program.
    EXPECT_FALSE(FormatRunText(L"C:\\L\\t.exe", L"", s));
    // The Run value is bounded like the logon text.
    EXPECT_FALSE(FormatRunText(L"C:\\" + std::wstring(250, L'x') + L".exe", L"C:\\T\\Q_L2.tmp", s));
}

struct CSplitCase {
    const wchar_t* pszIn;
    const wchar_t* pszOut;
    const char* pszWhy;
};
// The "  ,x" case shows only one trailing blank is removed, and "a,b,c" that the first comma ends
// the printer part.
const CSplitCase kSplitCases[] = {
    {L"Lumen A,FILE: port", L"Lumen A", "cut at the comma"},
    {L"Lumen A ,FILE:", L"Lumen A", "one trailing blank goes"},
    {L"Lumen A  ,x", L"Lumen A ", "only one trailing blank goes"},
    {L"Lumen A\t,x", L"Lumen A", "a trailing control character goes"},
    {L"Lumen A", L"Lumen A", "no comma: whole name"},
    {L"Lumen A ", L"Lumen A", "no comma, trailing blank"},
    {L",port", L"", "empty printer part"},
    {L"", L"", "empty"},
    {L"a,b,c", L"a", "first comma"},
};
class CSplitTest : public ::testing::TestWithParam<CSplitCase> {};
TEST_P(CSplitTest, TakesThePrinterPart) {
    const auto& c = GetParam();
    EXPECT_EQ(SplitPrinterFriendlyName(c.pszIn), c.pszOut) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Names, CSplitTest, ::testing::ValuesIn(kSplitCases));

struct CRunFileCase {
    const wchar_t* pszRun;
    bool fFound;
    const wchar_t* pszPath;
    const char* pszWhy;
};
// The first case has a quoted program path before "/FU", so a search from the first quote would
// return the program; the file must come out instead.
const CRunFileCase kRunFileCases[] = {
    {L"\"C:\\L\\lumtray64.exe\" /FU \"C:\\T\\Q_L1.tmp\" /EF \"HKCU\"", true, L"C:\\T\\Q_L1.tmp",
     "quoted program: the file after /FU, never the program"},
    {L"C:\\L\\lumtray64.exe /FU \"C:\\T\\Q_L1.tmp\" /EF \"HKCU\"", true, L"C:\\T\\Q_L1.tmp", "plain program"},
    {L"C:\\L\\lumtray64.exe /P3 \"abc\"", false, L"", "no /F switch"},
    {L"C:\\L\\lumtray64.exe /FU C:\\T\\Q_L1.tmp", false, L"", "no quoted path"},
    {L"C:\\L\\lumtray64.exe /FU \"C:\\T\\Q_L1.tmp", false, L"", "no closing quote"},
    {L"x /FU \"\"", false, L"", "empty quoted path"},
    {L"", false, L"", "empty entry"},
};
class CRunFileTest : public ::testing::TestWithParam<CRunFileCase> {};
TEST_P(CRunFileTest, FindsTheArgumentFile) {
    const auto& c = GetParam();
    std::wstring s;
    EXPECT_EQ(ArgFileOfRunText(c.pszRun, s), c.fFound) << c.pszWhy;
    EXPECT_EQ(s, c.pszPath) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Entries, CRunFileTest, ::testing::ValuesIn(kRunFileCases));

TEST(LaunchText, KernelObjectNamesCarryNoBackslashFromThePrinterName) {
    EXPECT_EQ(KernelObjectName(L"LUM3 CallDocumentProperties /DP_", L"\\\\srv\\Lumen A"),
              L"LUM3 CallDocumentProperties /DP_//srv/Lumen A");
    // A backslash in the prefix stays; only the name's backslash becomes "/".
    EXPECT_EQ(KernelObjectName(L"P\\", L"a\\b"), L"P\\a/b");   // the prefix is ours and stays
    // An empty name leaves the prefix alone.
    EXPECT_EQ(KernelObjectName(L"ENTRY_ICON_DLG_MUOBJNAME_", L""), L"ENTRY_ICON_DLG_MUOBJNAME_");
}

}  // namespace
