// printf-style formatting and the ANSI conversion helper.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/coretest_util.h"
#include "foundation/refstring.h"

namespace {

// One case: a label shown when a check fails, the call that formats into the string, and the exact
// text expected afterwards.
struct CFormatCase {
    const char* pszWhy;
    std::function<void(CRefString&)> fnFormat;
    const wchar_t* pszExpected;
};

class CRefStringFormatTest : public ::testing::TestWithParam<CFormatCase> {};

// Each case starts from non-empty text, so an empty expectation proves the old text was dropped.
// The length check confirms that the header's length, which FormatArgs sets with wcslen, matches
// the text up to its terminator.
TEST_P(CRefStringFormatTest, Formats) {
    const CFormatCase& c = GetParam();
    CRefString s(L"previous text");
    c.fnFormat(s);
    EXPECT_STREQ(s.GetString(), c.pszExpected) << c.pszWhy;
    EXPECT_EQ(s.GetLength(), static_cast<int>(wcslen(c.pszExpected))) << c.pszWhy;
}

// The value needs more than 32 bits. If I64 consumed only four bytes, the following %s would read
// the wrong argument and the text would differ.
const int64_t kBig = -1234567890123LL;

// The %n cases are refused by HasCountConversion before the run time sees the format, so the
// result is empty. In "100%% %%n" the scanner skips each doubled percent, so n is plain text. In
// "%5ln" the width digit and l are skipped as prefix characters, and the n is still found. For
// %hd, 70000 narrowed to 16 bits gives 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(
    Cases, CRefStringFormatTest,
    ::testing::Values(
        CFormatCase{"I64 then a wide text", [](CRefString& s) { s.Format(L"%I64d %s", kBig, L"wide"); },
                    L"-1234567890123 wide"},
        CFormatCase{"ll keeps the next argument in step",
                    [](CRefString& s) { s.Format(L"%lld|%d|%s", 1LL << 40, 7, L"end"); }, L"1099511627776|7|end"},
        CFormatCase{"I (pointer-sized) keeps the next argument in step",
                    [](CRefString& s) { s.Format(L"%Iu|%s", static_cast<size_t>(123456), L"end"); },
                    L"123456|end"},
        CFormatCase{"I64x", [](CRefString& s) { s.Format(L"%I64X/%d", 0xABCDEF0123ULL, 3); }, L"ABCDEF0123/3"},
        CFormatCase{"I32", [](CRefString& s) { s.Format(L"%I32d,%s", -5, L"x"); }, L"-5,x"},
        CFormatCase{"h narrows a number", [](CRefString& s) { s.Format(L"%hd", 70000); }, L"4464"},
        CFormatCase{"%s is wide, %S narrow", [](CRefString& s) { s.Format(L"%s+%S", L"wide", "narrow"); },
                    L"wide+narrow"},
        CFormatCase{"hs and ls", [](CRefString& s) { s.Format(L"%hs+%ls", "narrow", L"wide"); }, L"narrow+wide"},
        CFormatCase{"characters", [](CRefString& s) { s.Format(L"%c%C%hc%lc", L'w', 'n', 'h', L'l'); }, L"wnhl"},
        CFormatCase{"null text", [](CRefString& s) { s.Format(L"%s", static_cast<const wchar_t*>(nullptr)); },
                    L"(null)"},
        CFormatCase{"width 5, precision 2", [](CRefString& s) { s.Format(L"%5.2s", L"abcdef"); }, L"   ab"},
        CFormatCase{"star width and precision", [](CRefString& s) { s.Format(L"%*d|%.*s", 5, 42, 3, L"abcdef"); },
                    L"   42|abc"},
        CFormatCase{"flags", [](CRefString& s) { s.Format(L"%-6d|%+d|%#x|% d|%05d", 42, 3, 255, 4, -7); },
                    L"42    |+3|0xff| 4|-0007"},
        CFormatCase{"floating point", [](CRefString& s) { s.Format(L"%08.3f|%g", 3.14159, 0.5); },
                    L"0003.142|0.5"},
        CFormatCase{"percent pair", [](CRefString& s) { s.Format(L"100%% %%n"); }, L"100% %n"},
        CFormatCase{"nothing to print", [](CRefString& s) { s.Format(L"%s", L""); }, L""},
        CFormatCase{"null format", [](CRefString& s) { s.Format(static_cast<LPCWSTR>(nullptr)); }, L""},
        CFormatCase{"%n refused", [](CRefString& s) { int n = 0; s.Format(L"abc%n", &n); }, L""},
        CFormatCase{"%hn refused", [](CRefString& s) { short n = 0; s.Format(L"%s%hn", L"x", &n); }, L""},
        CFormatCase{"%5ln refused", [](CRefString& s) { long n = 0; s.Format(L"%5ln", &n); }, L""}));

// Prefixes this C run time may or may not know: whatever it makes of them,
// the sized result must be exactly what its own print gives.
template <class... TArgs>
void ExpectSameAsRuntime(const wchar_t* pszFormat, TArgs... args) {
    // The string is built with its own sizing while the run time's print fills a fixed buffer, and
    // the two texts must match.
    CRefString s;
    s.Format(pszFormat, args...);
    wchar_t szExpected[512];
    // A negative n means the text did not fit in 511 units or the print failed. The assertion
    // stops before n is used as an index.
    const int n = _snwprintf(szExpected, 511, pszFormat, args...);
    ASSERT_GE(n, 0) << "format " << testing::PrintToString(std::wstring(pszFormat));
    szExpected[n] = 0;
    EXPECT_STREQ(s.GetString(), szExpected);
}

// These checks do not fix what each prefix means. They only require the sized result to equal the
// run time's print, so a prefix the count misread would shift the following %s.
TEST(CRefStringFormat, OtherPrefixesMatchTheRuntime) {
    ExpectSameAsRuntime(L"%zu|%s", static_cast<size_t>(99), L"after");
    ExpectSameAsRuntime(L"%jd|%s", static_cast<intmax_t>(-99), L"after");
    ExpectSameAsRuntime(L"%td|%s", static_cast<ptrdiff_t>(-98), L"after");
    ExpectSameAsRuntime(L"%p|%s", static_cast<void*>(nullptr), L"after");
    ExpectSameAsRuntime(L"%e|%s", 12345.678, L"after");
    ExpectSameAsRuntime(L"%wS|%s", L"w", L"after");
    ExpectSameAsRuntime(L"%Lf|%s", 1.25, L"after");
}

// FormatArgs allocates exactly the counted units: "12-ab" has 5, so the capacity is 5, and the new
// block has a count of 1.
TEST(CRefStringFormat, ResultBlockFitsTheText) {
    CRefString s;
    s.Format(L"%d-%s", 12, L"ab");
    EXPECT_STREQ(s.GetString(), L"12-ab");
    EXPECT_EQ(HeaderOf(s)->nCapacity, 5);
    EXPECT_EQ(HeaderOf(s)->nRefs, 1);
}

// Format reads s's text while producing the result. It writes into a new block and releases the
// old one only afterwards, so both arguments still read "abc".
TEST(CRefStringFormat, OwnTextAsArgument) {
    CRefString s(L"abc");
    s += L"";   // keep the block: formatting must still not read what it writes
    s.Format(L"%s-%s", s.GetString(), s.GetString());
    EXPECT_STREQ(s.GetString(), L"abc-abc");
}

// After the copy, b shares a's block. Format gives b a new block, and Release only lowers the
// shared count, so a keeps its text.
TEST(CRefStringFormat, LeavesOtherHoldersAlone) {
    CRefString a(L"original");
    CRefString b(a);
    b.Format(L"%d", 5);
    EXPECT_STREQ(a.GetString(), L"original");
    EXPECT_STREQ(b.GetString(), L"5");
}

// Two brackets around 100000 units give 100002 units, far beyond the 512-unit buffer the
// comparison helper uses.
TEST(CRefStringFormat, LongText) {
    const std::wstring strLong(100000, L'z');
    CRefString s;
    s.Format(L"<%s>", strLong.c_str());
    ASSERT_EQ(s.GetLength(), 100002);
    EXPECT_EQ(std::wstring(s.GetString()), L"<" + strLong + L">");
}

// n keeps its value because the format is refused before any print call runs.
TEST(CRefStringFormat, PercentNArgumentIsNeverWritten) {
    int n = 12345;
    CRefString s;
    s.Format(L"text%n", &n);
    EXPECT_EQ(n, 12345);
    EXPECT_TRUE(s.IsEmpty());
}

// WideToAnsiZ into a window of a larger buffer whose guard bytes must stay.
struct CAnsiCase {
    const wchar_t* pszText;
    // Zero or negative values exercise the early return that writes nothing.
    int cbDest;
    int nExpected;
    const char* pszExpected;   // nullptr: the window must stay untouched
};

class CWideToAnsiTest : public ::testing::TestWithParam<CAnsiCase> {};

// The destination window starts 8 bytes into a buffer filled with 0xCC. Every byte before the
// window and after its cbDest bytes must stay 0xCC.
TEST_P(CWideToAnsiTest, StaysInsideTheBuffer) {
    const CAnsiCase& c = GetParam();
    char buf[40];
    memset(buf, 0xCC, sizeof(buf));
    char* pszDest = buf + 8;
    EXPECT_EQ(WideToAnsiZ(pszDest, c.pszText, c.cbDest), c.nExpected);
    if (c.pszExpected) {
        EXPECT_STREQ(pszDest, c.pszExpected);
    } else {
        EXPECT_EQ(static_cast<unsigned char>(pszDest[0]), 0xCC);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<unsigned char>(buf[i]), 0xCC) << "guard before, byte " << i;
    // A negative cbDest gives an empty window, so the after-guard begins right at pszDest.
    const size_t cbWindow = c.cbDest > 0 ? static_cast<size_t>(c.cbDest) : 0;
    for (size_t i = 8 + cbWindow; i < sizeof(buf); ++i)
        EXPECT_EQ(static_cast<unsigned char>(buf[i]), 0xCC) << "guard after, byte " << i;
}

// "hello" needs 6 bytes with its terminator. 6 fits and returns 6, while 5 makes the conversion
// fail, so the result is "" and 0. Null text counts as L"" and needs 1 byte.
INSTANTIATE_TEST_SUITE_P(Cases, CWideToAnsiTest,
                         ::testing::Values(CAnsiCase{L"hello", 6, 6, "hello"},        // exact fit
                                           CAnsiCase{L"hello", 16, 6, "hello"},       // room to spare
                                           CAnsiCase{L"hello", 5, 0, ""},             // one byte short
                                           CAnsiCase{L"hello world", 4, 0, ""},       // far too long
                                           CAnsiCase{L"", 1, 1, ""},                  // only the terminator
                                           CAnsiCase{nullptr, 4, 1, ""},              // null counts as empty
                                           CAnsiCase{L"hello", 0, 0, nullptr},        // no room: nothing written
                                           CAnsiCase{L"hello", -3, 0, nullptr}));     // negative: nothing written

// With a null destination, cbDest is ignored and the converter returns the bytes needed, including
// the terminator: 5 letters + 1 = 6.
TEST(CWideToAnsi, NullDestinationGivesTheSize) {
    EXPECT_EQ(WideToAnsiZ(nullptr, L"hello", 0), 6);
}

}  // namespace
