// A text used as a format is formatted only when its conversions fit the
// arguments the caller passes.
#include <gtest/gtest.h>

#include "foundation/formatcheck.h"

namespace {

// One row for FormatTakes: pszArgs spells the caller's arguments in its letters, 's' for a wide
// text and 'd' for an int, bFits is the expected answer, and pszWhy is printed when the row fails.
struct CFormatCase {
    const wchar_t* pszFormat;
    const char* pszArgs;
    bool bFits;
    const char* pszWhy;
};

class CFormatCheckTest : public ::testing::TestWithParam<CFormatCase> {};

// Limits traced through ParseFormatConversion: four digits of width or precision pass and a fifth
// is refused; 'l' is accepted only before 's', so "%ls" fits while "%hs", "%ld" and "%I64d" do
// not; in "ends with %-" the flag is skipped and the terminator that follows is neither 's' nor an
// integer type.
const CFormatCase kCases[] = {
    {L"model=%s&country=%d", "sd", true, "the header as shipped"},
    {L"&inkcart%d=%s", "ds", true, "the level part as shipped"},
    {L"no conversions", "ds", true, "plain text takes nothing"},
    {L"", "s", true, "empty"},
    {L"100%% sure %s", "s", true, "a literal percent"},
    {L"only %d", "ds", true, "fewer conversions than arguments"},
    {L"%-10s|%05d|%.3s|%x|%X|%u|%i|%o", "sddsdddddd", false, "more conversions than arguments"},
    {L"%-10s|%05d|%.3s|%x", "sdsd", true, "flags, width, precision and hex"},
    {L"%s%s", "s", false, "a second text that is not passed"},
    {L"%d=%s", "sd", false, "the arguments swapped"},
    {L"%s", "d", false, "a text where an int is passed"},
    {L"%d", "s", false, "an int where a text is passed"},
    {L"%n", "d", false, "a write through an argument"},
    {L"%*d", "dd", false, "a width taken from the arguments"},
    {L"%ls", "s", true, "the wide text spelled out"},
    {L"%hs", "s", false, "a narrow text by its length modifier"},
    {L"%ld", "d", false, "a length modifier on an int"},
    {L"%9999s|%.9999d", "sd", true, "width and precision of four digits"},
    {L"%10000s", "s", false, "a width of five digits"},
    {L"%.10000d", "d", false, "a precision of five digits"},
    {L"%I64d", "d", false, "a 64-bit int"},
    {L"%S", "s", false, "a narrow text"},
    {L"%p", "d", false, "a pointer"},
    {L"%f", "d", false, "a floating-point number"},
    {L"%c", "d", false, "a character"},
    {L"ends with %", "s", false, "a cut-off conversion"},
    {L"ends with %-", "s", false, "a cut-off conversion after a flag"},
};

TEST_P(CFormatCheckTest, Fits) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatTakes(c.pszFormat, c.pszArgs), c.bFits) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Formats, CFormatCheckTest, ::testing::ValuesIn(kCases));

// Both null checks come before any scanning, so one null side is refused even when the other alone
// would fit.
TEST(FormatCheck, NullFormatOrArgumentsNeverFit) {
    EXPECT_FALSE(FormatTakes(nullptr, "s"));
    EXPECT_FALSE(FormatTakes(L"%s", nullptr));
}

// The checked formatting itself: a text that fits prints its arguments, one
// that does not gives nothing at all.
TEST(FormatCheckedText, PrintsOnlyWhatFits) {
    // An int 7 followed by the text "ab"; every case below formats against both, with nArgs 2.
    const FormatArg args[] = {{false, nullptr, 7}, {true, L"ab", 0}};
    struct CCase { const wchar_t* pszFormat; bool fOk; const wchar_t* pszOut; };
    // Traced: %03d of 7 gives "007", %-4s pads "ab" to four units, %x gives "7" and %.1s keeps
    // "a"; "%s" and "%ls" fail because the first argument is an int, "%d%d%d" because its second
    // conversion meets the text, and "%d%s%d" because a third argument is asked for.
    const CCase cases[] = {
        {L"%03d|%-4s|100%%", true, L"007|ab  |100%"}, {L"%x%.1s", true, L"7a"}, {L"none", true, L"none"},
        {L"%s", false, L""},  {L"%n", false, L""},  {L"%d%d%d", false, L""}, {L"%*d", false, L""},
        {L"%ls", false, L""}, {L"%d%s%d", false, L""}, {L"%I64d", false, L""},
    };
    for (const CCase& c : cases) {
        // Starts as "old" so each row also shows that sOut is cleared, failures included.
        std::wstring s = L"old";
        EXPECT_EQ(FormatCheckedText(c.pszFormat, args, 2, s), c.fOk) << c.pszFormat;
        EXPECT_EQ(s, c.pszOut) << c.pszFormat;
    }
    std::wstring s = L"old";
    // A conversion with a null argument list is refused rather than read.
    EXPECT_FALSE(FormatCheckedText(L"%d", nullptr, 1, s)) << "no argument list";
    EXPECT_TRUE(FormatCheckedText(nullptr, args, 2, s));
    EXPECT_EQ(s, L"");
}

}  // namespace
