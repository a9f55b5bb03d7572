// The ink-order rules without a window: order modes, buttons, the main
// message's arguments, the checked message format and the command line of
// the host program.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/inkordertext.h"

namespace {

// One mode text and the type it must map to; a null pszMode exercises the null-pointer path.
struct CModeCase {
    const wchar_t* pszMode;
    int nType;
};
class OrderModeTest : public ::testing::TestWithParam<CModeCase> {};

TEST_P(OrderModeTest, MapsToTheOrderType) {
    const CModeCase& c = GetParam();
    // The null case is streamed as "(null)" because a null wide pointer cannot be streamed.
    EXPECT_EQ(InkOrderTypeOfMode(c.pszMode), c.nType) << (c.pszMode ? c.pszMode : L"(null)");
}

// Covers each mode in mixed case, then near misses that differ by a digit, a blank at either end
// or an extra zero, plus empty and null input, all of which must give 0.
INSTANTIATE_TEST_SUITE_P(Modes, OrderModeTest,
                         ::testing::Values(CModeCase{L"MENU", 3}, CModeCase{L"menu", 3}, CModeCase{L"Menu", 3},
                                           CModeCase{L"AUTO20", 4}, CModeCase{L"auto10", 5},
                                           CModeCase{L"Auto05", 6}, CModeCase{L"AUTO00", 7},
                                           CModeCase{L"AUTO5", 0}, CModeCase{L"AUTO15", 0},
                                           CModeCase{L"MENU ", 0}, CModeCase{L" MENU", 0}, CModeCase{L"", 0},
                                           CModeCase{nullptr, 0}, CModeCase{L"AUTO000", 0}));

// Rows span every valid type 3..7 and invalid ones on both sides (2, 8, 0, -1), which must turn
// all three buttons off.
TEST(InkOrderButtonsTest, EnablingByOrderType) {
    struct {
        int nType;
        bool fBuy, fRemind, fCancel;
    } const rows[] = {{3, true, false, true},  {4, true, true, true},   {5, true, true, true},
                      {6, true, true, true},   {7, true, false, true},  {2, false, false, false},
                      {8, false, false, false}, {0, false, false, false}, {-1, false, false, false}};
    for (const auto& r : rows) {
        const InkOrderButtons b = InkOrderButtonsFor(r.nType);
        EXPECT_EQ(b.fBuyNow, r.fBuy) << r.nType;
        EXPECT_EQ(b.fRemindLater, r.fRemind) << r.nType;
        EXPECT_EQ(b.fCancel, r.fCancel) << r.nType;
    }
}

// One row of the message table: the inputs, the expected string id and the argument letters;
// uString is compared only when pszArgs is non-null.
struct CMessageCase {
    int nType, nShutOff, nWordOrder;
    unsigned uString;
    const char* pszArgs;   // null: no message
};
class MessageArgsTest : public ::testing::TestWithParam<CMessageCase> {};

TEST_P(MessageArgsTest, StringAndArguments) {
    const CMessageCase& c = GetParam();
    const char* psz = InkOrderMessageArgs(c.nType, c.nShutOff, c.nWordOrder);
    // Invalid combinations check only the null arguments; their string id of 0 is not compared.
    if (!c.pszArgs) {
        EXPECT_EQ(psz, nullptr);
        return;
    }
    // ASSERT stops the test here, so EXPECT_STREQ never receives null.
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, c.pszArgs) << c.nType << "/" << c.nShutOff << "/" << c.nWordOrder;
    EXPECT_EQ(InkOrderMessageString(c.nType, c.nShutOff), c.uString);
}

// The expected ids show the two blocks: shut-off 1 runs 31250..31254 and shut-off 0 runs
// 31065..31069 for types 3..7. The last five rows are an out-of-range type on each side, shut-off
// 2, and word orders 2 and 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageArgsTest,
    ::testing::Values(CMessageCase{3, 1, 1, 31250, "BC"}, CMessageCase{3, 1, 3, 31250, "BC"},
                      CMessageCase{3, 0, 1, 31065, "BC"}, CMessageCase{3, 0, 3, 31065, "B"},
                      CMessageCase{4, 1, 1, 31251, "BCR"}, CMessageCase{4, 1, 3, 31251, "CBR"},
                      CMessageCase{4, 0, 1, 31066, "0BCR1"}, CMessageCase{4, 0, 3, 31066, "C0BR1"},
                      CMessageCase{5, 0, 1, 31067, "1BCR2"}, CMessageCase{5, 0, 3, 31067, "C1BR2"},
                      CMessageCase{6, 0, 1, 31068, "2BCR3"}, CMessageCase{6, 0, 3, 31068, "C2BR"},
                      CMessageCase{6, 1, 3, 31253, "CBR"}, CMessageCase{7, 1, 1, 31254, "BC"},
                      CMessageCase{7, 1, 3, 31254, "CB"}, CMessageCase{7, 0, 1, 31069, "BC"},
                      CMessageCase{7, 0, 3, 31069, "CB"}, CMessageCase{2, 0, 1, 0, nullptr},
                      CMessageCase{8, 1, 1, 0, nullptr}, CMessageCase{4, 2, 1, 0, nullptr},
                      CMessageCase{4, 0, 2, 0, nullptr}, CMessageCase{4, 1, 0, 0, nullptr}));

// A format, whether it must be accepted, the exact output (empty on failure) and a label printed
// when the case fails.
struct CFormatCase {
    const wchar_t* pszFormat;
    bool fOk;
    const wchar_t* pszOut;
    const char* pszWhy;
};
class FormatTest : public ::testing::TestWithParam<CFormatCase> {};

TEST_P(FormatTest, FormatsOnlyWhatFitsTheArguments) {
    const CFormatCase& c = GetParam();
    // The arguments of the 20 % message with the switch off: B0, B, C, R, B1.
    const InkMessageArg args[] = {{false, nullptr, 20}, {true, L"Order Ink", 0}, {true, L"NV-31", 0},
                                  {true, L"Later", 0},  {false, nullptr, 10}};
    // Starts non-empty so that each case also proves the output is replaced, or cleared on
    // failure.
    std::wstring s = L"left over";
    EXPECT_EQ(FormatInkMessage(c.pszFormat, args, 5, s), c.fOk) << c.pszWhy;
    EXPECT_EQ(s, c.pszOut) << c.pszWhy;
}

// Accepted cases bind conversions in order to the five arguments, e.g. "%.2s" takes the third,
// NV-31, and keeps NV. Rejected cases cover type mismatches, too many conversions, writes through
// an argument, pointers, narrow text, a width from the list, a longer integer size, a huge width
// and a trailing percent sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        CFormatCase{L"Below %d%%: click %s for %s, or %s until %d%%.", true,
                    L"Below 20%: click Order Ink for NV-31, or Later until 10%.", "the shipped form"},
        CFormatCase{L"%3d|%-4s|%.2s|%ls", true, L" 20|Order Ink|NV|Later", "flags, width, precision, l"},
        CFormatCase{L"%i %ls", true, L"20 Order Ink", "i and ls"},
        CFormatCase{L"plain text", true, L"plain text", "no conversion at all"},
        CFormatCase{L"%d", true, L"20", "fewer conversions than arguments"},
        CFormatCase{L"%s", false, L"", "a text where a number is due"},
        CFormatCase{L"%d %d", false, L"", "a number where a text is due"},
        CFormatCase{L"%d %s %s %s %d %s", false, L"", "more conversions than arguments"},
        CFormatCase{L"%n", false, L"", "writes through an argument"},
        CFormatCase{L"%d %S", false, L"", "narrow text"},
        CFormatCase{L"%*d", false, L"", "width from the list"},
        CFormatCase{L"%p", false, L"", "pointer"},
        CFormatCase{L"%lld", false, L"", "a wider number than given"},
        CFormatCase{L"%99999d", false, L"", "a width past any text"},
        CFormatCase{L"%", false, L"", "a lone percent sign at the end"},
        CFormatCase{L"100%% sure", true, L"100% sure", "an escaped percent sign"}));

// A null format with no arguments yields an empty text and succeeds, while a conversion with no
// arguments fails.
TEST(FormatTest, NullFormatIsAnEmptyText) {
    std::wstring s = L"x";
    EXPECT_TRUE(FormatInkMessage(nullptr, nullptr, 0, s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(FormatInkMessage(L"%s", nullptr, 0, s));
}

// Distinct values per line show which index each type reads: dw[0]=30 is never expected, and types
// 4, 5, 6 give 15, 7, 2.
TEST(RemindLevelTest, BorderLineByOrderType) {
    InkBorderLines lines;
    lines.dw[0] = 30;
    lines.dw[1] = 15;
    lines.dw[2] = 7;
    lines.dw[3] = 2;
    struct {
        int nType;
        bool fWrite;
        uint32_t dw;
    } const rows[] = {{3, false, 0}, {4, true, 15}, {5, true, 7}, {6, true, 2}, {7, false, 0}, {0, false, 0}};
    for (const auto& r : rows) {
        // Preset so that a write shows up; rows that expect false do not check the value.
        uint32_t dw = 0xFFFF;
        EXPECT_EQ(InkOrderRemindLevel(r.nType, lines, &dw), r.fWrite) << r.nType;
        if (r.fWrite) {
            EXPECT_EQ(dw, r.dw) << r.nType;
        }
    }
}

// The expected text keeps the path with blanks inside quotes and the /O switch with no blank
// before its quote.
TEST(SameDriversTest, CommandLineHasTheExactForm) {
    SameDriversNames names{L"C:\\Program Files\\Host\\host.exe", false, L"MENU", L"Office Printer", L"USB001",
                           L"Lumen Driver", L"LM-300"};
    std::wstring s;
    ASSERT_TRUE(SameDriversCommandLine(names, s));
    EXPECT_EQ(s, L"\"C:\\Program Files\\Host\\host.exe\" /A /T \"MENU\" /P \"Office Printer\" /O\"USB001\" "
                 L"/D \"Lumen Driver\" /M \"LM-300\"");
    names.fSmart = true;
    ASSERT_TRUE(SameDriversCommandLine(names, s));
    // The first "\" /A" must sit where "/ASMRT /T" starts, so with fSmart only the switch changes.
    EXPECT_EQ(s.find(L"\" /ASMRT /T \"MENU\""), s.find(L"\" /A"));
    EXPECT_NE(s.find(L"/ASMRT"), std::wstring::npos);
}

TEST(SameDriversTest, ANameWithAQuoteStartsNothing) {
    // Holds a quote that would close a field and bring in a /X switch of its own.
    const wchar_t* const bad = L"Evil\" /X \"1";
    // Puts the bad text into each of the six fields in turn through pointers into a fresh names,
    // then sets that field to null, so each field is tried for both the quote check and the null
    // check.
    for (int nField = 0; nField < 6; ++nField) {
        SameDriversNames names{L"C:\\host.exe", false, L"MENU", L"P", L"FILE:", L"D", L"M"};
        const wchar_t** fields[] = {&names.pszProgram, &names.pszMode,   &names.pszPrinter,
                                    &names.pszPort,    &names.pszDriver, &names.pszModel};
        *fields[nField] = bad;
        std::wstring s = L"left over";
        EXPECT_FALSE(SameDriversCommandLine(names, s)) << nField;
        // Failure must also clear the earlier content of s.
        EXPECT_TRUE(s.empty()) << nField;
        *fields[nField] = nullptr;
        EXPECT_FALSE(SameDriversCommandLine(names, s)) << nField;
    }
}

}  // namespace
