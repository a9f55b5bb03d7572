// The ink-order and ink-monitor rules as tables of cases.
#include "dialogs/inkorderrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ------------------------------------------------------------ border lines

struct CBorderCase {
    const wchar_t* pszList;
    // Expected lines after parsing; the empty and null cases expect the struct's defaults.
    uint32_t dw[4];
    const char* pszWhy;
};
class BorderLineTest : public ::testing::TestWithParam<CBorderCase> {};
// Each case starts from default-constructed lines, so a case that parses nothing shows 20, 10, 5,
// 0.
TEST_P(BorderLineTest, Parses) {
    const auto& c = GetParam();
    InkBorderLines lines;
    ParseBorderLineList(c.pszList, lines);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines.dw[i], c.dw[i]) << c.pszWhy << " line " << i;
}
// "20,10" finds no comma after 10, so 10 is read twice more. "30,x,7," reads 0 at the x and 0
// after the final comma. Twenty nines stop growing once the value passes 100000000.
INSTANTIATE_TEST_SUITE_P(Lists, BorderLineTest,
                         ::testing::Values(CBorderCase{L"20,10,5,0", {20, 10, 5, 0}, "four lines"},
                                           CBorderCase{L"20,10", {20, 10, 10, 10}, "two lines: the last repeats"},
                                           CBorderCase{L"15", {15, 15, 15, 15}, "a lone number four times"},
                                           CBorderCase{L"", {20, 10, 5, 0}, "empty leaves the defaults"},
                                           CBorderCase{nullptr, {20, 10, 5, 0}, "missing leaves the defaults"},
                                           CBorderCase{L"30,x,7,", {30, 0, 7, 0}, "no number reads 0"},
                                           CBorderCase{L"40,30,20,10,5", {40, 30, 20, 10}, "a fifth is ignored"},
                                           CBorderCase{L"99999999999999999999", {999999999u, 999999999u, 999999999u,
                                                                                999999999u},
                                                       "a long run stops growing instead of wrapping"}));

// ------------------------------------------------------------ lowest level

TEST(InkLevelTest, LowestLevelReadsOnlyTheInksTheRecordHolds) {
    StatusBuff sb{};
    InitStatusBuff(sb);
    uint8_t m = 0;
    // The test expects a freshly initialised record to report no inks, so no minimum is written.
    EXPECT_FALSE(LowestInkLevel(sb, LUM_STATUS_MAX_INKS, &m)) << "no inks: no minimum";
    sb.byInkCount = 3;
    sb.byInkLevel[0] = 40;
    sb.byInkLevel[1] = 253;
    sb.byInkLevel[2] = 15;
    sb.byInkLevel[3] = 0;   // not an ink of this record
    // With count 3, the 0 at index 3 is outside the record, so the minimum is 15, not 0.
    ASSERT_TRUE(LowestInkLevel(sb, LUM_STATUS_MAX_INKS, &m));
    EXPECT_EQ(m, 15);
    // nMax 2 limits the scan to 40 and 253, and 40 is lower.
    ASSERT_TRUE(LowestInkLevel(sb, 2, &m));
    EXPECT_EQ(m, 40) << "a level code counts as a large number";
    // A count beyond the record (a caller's stray record) is clamped to it.
    sb.byInkCount = 200;
    for (int i = 0; i < LUM_STATUS_MAX_INKS; ++i) sb.byInkLevel[i] = uint8_t(50 + i);
    // Count 200 and nMax 255 both clamp to the record size; levels rise from 50, so index 0 is
    // lowest.
    ASSERT_TRUE(LowestInkLevel(sb, 255, &m));
    EXPECT_EQ(m, 50);
    EXPECT_EQ(InkRecordCount(sb), LUM_STATUS_MAX_INKS);
}

// ------------------------------------------------------------ the popup decision

struct CDecisionCase {
    const char* pszWhy;
    InkOrderFacts f;
    // dwNewLevel and dwModeBorder are compared only when the matching flag is expected.
    bool fStop, fWriteLevel;
    uint32_t dwNewLevel;
    bool fPopup;
    uint32_t dwModeBorder;
    // Expected text of InkOrderModeText for the decided border under the case's own borders.
    const wchar_t* pszMode;
    bool fWriteLast;
};
// Base facts: popups on, tank type and key present, default borders; nLevel -1 leaves the stored
// level missing.
InkOrderFacts Facts(uint8_t byMin, uint32_t dwLast, int nLevel /* -1: missing */) {
    InkOrderFacts f;
    f.fPopupOn = true;
    f.fTankType = true;
    f.fKeyOpen = true;
    f.dwLastStored = dwLast;
    f.fLevelStored = nLevel >= 0;
    f.dwLevelStored = nLevel >= 0 ? uint32_t(nLevel) : 0;
    f.byMin = byMin;
    return f;
}
// Takes a copy; a captureless lambda converts to the function pointer and changes one or two
// fields.
InkOrderFacts With(InkOrderFacts f, void (*pfn)(InkOrderFacts&)) {
    pfn(f);
    return f;
}
std::vector<CDecisionCase> DecisionCases() {
    // Facts(15,100,20): 15 is not above 100, so nothing has risen; level 20 is above 15, so border
    // 20. Facts(15,15,10): level 10 is not above 15, so no popup. Facts(100,15,10): risen, v stays
    // 20, which is stored, and 20 is not above 100. Facts(7,3,0): v steps 20, 10, 5; level 5 is
    // not above 7.
    return {
        {"15 % under level 20: AUTO20", Facts(15, 100, 20), false, false, 0, true, 20, L"AUTO20", true},
        {"again 15 % under level 20: again", Facts(15, 15, 20), false, false, 0, true, 20, L"AUTO20", true},
        {"reminded later (level 10): nothing at 15 %", Facts(15, 15, 10), false, false, 0, false, 0, L"", true},
        {"below 10: AUTO10", Facts(9, 15, 10), false, false, 0, true, 10, L"AUTO10", true},
        {"below 5: AUTO05", Facts(4, 9, 5), false, false, 0, true, 5, L"AUTO05", true},
        {"out of ink: AUTO00 even at level 0", Facts(0, 4, 0), false, false, 0, true, 0, L"AUTO00", true},
        {"cartridge changed: back to the band of 100, no popup", Facts(100, 15, 10), false, true, 20, false, 0, L"",
         true},
        {"risen to 7: band 5, popup due under level 5? no", Facts(7, 3, 0), false, true, 5, false, 0, L"", true},
        {"risen to 12 from 3: band 10", Facts(12, 3, 0), false, true, 10, false, 0, L"", true},
        {"level codes on every ink: band 20, no popup", Facts(253, 15, 10), false, true, 20, false, 0, L"", true},
        {"switch off: nothing at all", With(Facts(0, 100, 20), [](InkOrderFacts& f) { f.fPopupOn = false; }), true,
         false, 0, false, 0, L"", false},
        {"closed by the user: no popup, last still kept",
         With(Facts(0, 100, 20), [](InkOrderFacts& f) { f.fDisabled = true; }), false, false, 0, false, 0, L"", true},
        {"dialog on screen: no popup", With(Facts(15, 100, 20), [](InkOrderFacts& f) { f.fDialogOpen = true; }),
         false, false, 0, false, 0, L"", true},
        {"no tank type: due (the start then fails), nothing written",
         With(Facts(15, 100, 20), [](InkOrderFacts& f) { f.fTankType = false; }), false, false, 0, true, 20,
         L"AUTO20", false},
        {"no tank type ignores the user's disable",
         With(Facts(15, 100, 20),
              [](InkOrderFacts& f) {
                  // Without a tank type the last value reads 0, and the stored level and the
                  // disable are ignored, so the popup is due and nothing is written.
                  f.fTankType = false;
                  f.fDisabled = true;
              }),
         false, false, 0, true, 20, L"AUTO20", false},
        {"level missing counts as above every minimum", Facts(50, 100, -1), false, false, 0, true, 0, L"AUTO00",
         true},
        {"lone border 15: mode border 15 is AUTO00",
         With(Facts(10, 12, 15), [](InkOrderFacts& f) { f.borders = {{15, 15, 15, 15}}; }), false, false, 0, true, 15,
         L"AUTO00", true},
        {"border 3 equal to the minimum wins",
         With(Facts(2, 2, 5), [](InkOrderFacts& f) { f.borders = {{20, 10, 5, 2}}; }), false, false, 0, true, 2,
         L"AUTO00", true},
    };
}
class DecisionTest : public ::testing::TestWithParam<CDecisionCase> {};
TEST_P(DecisionTest, Decides) {
    const auto& c = GetParam();
    const InkOrderDecision d = DecideInkOrder(c.f);
    EXPECT_EQ(d.fStop, c.fStop) << c.pszWhy;
    EXPECT_EQ(d.fWriteLevel, c.fWriteLevel) << c.pszWhy;
    // A field the case does not expect set is not compared, since its value carries no rule there.
    if (c.fWriteLevel) {
        EXPECT_EQ(d.dwNewLevel, c.dwNewLevel) << c.pszWhy;
    }
    EXPECT_EQ(d.fPopup, c.fPopup) << c.pszWhy;
    if (c.fPopup) {
        EXPECT_EQ(d.dwModeBorder, c.dwModeBorder) << c.pszWhy;
        // Using the case's borders lets the lone-15 and border-3 cases check that the last equal
        // line wins.
        EXPECT_STREQ(InkOrderModeText(d.dwModeBorder, c.f.borders), c.pszMode) << c.pszWhy;
    }
    EXPECT_EQ(d.fWriteLast, c.fWriteLast) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Rules, DecisionTest, ::testing::ValuesIn(DecisionCases()));

TEST(InkOrderModeTest, NoEqualBorderLeavesTheModeEmpty) {
    InkBorderLines lines;
    // 7 equals none of 20, 10, 5, 0, so no line matches.
    EXPECT_STREQ(InkOrderModeText(7, lines), L"");
    EXPECT_STREQ(InkOrderModeText(20, lines), L"AUTO20");
    EXPECT_STREQ(InkOrderModeText(0, lines), L"AUTO00");
}

// ------------------------------------------------------------ argument texts

TEST(InkOrderArgumentsTest, ExactText) {
    StatusBuff sb{};
    InitStatusBuff(sb);
    sb.byInkCount = 1;
    sb.byInkLevel[0] = 15;
    sb.wInkCode[0] = 0x40;
    // Level 15 gives "0F"; code 0x40 is 64 in decimal, and its table number 4 is padded to "04".
    EXPECT_EQ(InkOrderArguments(L"AUTO20", L"Lumen P", L"Lumen D", L"LUMTEST", L"USB001", sb),
              L" /A\n /T \"AUTO20\"\n /P \"Lumen P\"\n /D \"Lumen D\"\n /M \"LUMTEST\"\n /O \"USB001\"\n"
              L"/L \"0F\"\n/N \"04\"\n/IC \"64\"\n");
}

TEST(InkOrderArgumentsTest, OnlyTheFirstFourInksAndOnlyThoseThatExist) {
    StatusBuff sb{};
    InitStatusBuff(sb);
    sb.byInkCount = 6;
    // Only the first four inks are written: levels 00 64 FD 07, numbers 04 00 04 00, codes 64 17
    // 64 511, the last in three digits.
    const uint8_t levels[6] = {0, 100, 253, 7, 50, 60};
    const uint16_t codes[6] = {0x40, 0x11, 0x40, 0x1FF, 0x40, 0x40};
    for (int i = 0; i < 6; ++i) {
        sb.byInkLevel[i] = levels[i];
        sb.wInkCode[i] = codes[i];
    }
    const std::wstring s = InkOrderArguments(L"", L"P", L"D", L"M", L"O", sb);
    EXPECT_NE(s.find(L" /T \"\"\n"), std::wstring::npos);
    EXPECT_NE(s.find(L"/L \"0064FD07\"\n"), std::wstring::npos) << "four levels in hexadecimal";
    EXPECT_NE(s.find(L"/N \"04000400\"\n"), std::wstring::npos) << "unknown codes give 00";
    EXPECT_NE(s.find(L"/IC \"641764511\"\n"), std::wstring::npos) << "codes in decimal, wider ones whole";
    sb.byInkCount = 250;   // more than the record holds: still four
    EXPECT_NE(InkOrderArguments(L"", L"P", L"D", L"M", L"O", sb).find(L"/L \"0064FD07\"\n"), std::wstring::npos);
    // Zero inks leave all three quoted fields empty.
    sb.byInkCount = 0;
    EXPECT_NE(InkOrderArguments(L"", L"P", L"D", L"M", L"O", sb).find(L"/L \"\"\n/N \"\"\n/IC \"\"\n"),
              std::wstring::npos);
}

TEST(InkOrderArgumentsTest, CartridgeCodeTable) {
    // Only 0x40 is in the table; 0x41 is absent.
    EXPECT_EQ(CartridgeNumberOfInkCode(0x40), 4u);
    EXPECT_EQ(CartridgeNumberOfInkCode(0x41), 0u);
    EXPECT_EQ(CartridgeNumberOfInkCode(0xFFFF), 0u) << "the end row is no entry";
}

TEST(InkOrderMutexTest, NameFromTheLastParts) {
    // Only the text after each path's last backslash is kept.
    EXPECT_EQ(InkOrderMutexName(L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget\\P0000000000000003",
                                L"C:\\Program Files\\Norva\\lumdep.exe"),
              L"/P P0000000000000003/M lumdep.exe");
    EXPECT_EQ(InkOrderMutexName(L"P1", L"dep.exe"), L"/P P1/M dep.exe");
    // The 260-unit key part is over the 259 limit, so the name is empty.
    EXPECT_EQ(InkOrderMutexName((L"K\\" + std::wstring(260, L'a')).c_str(), L"x.exe"), L"") << "a part too long";
}

// ------------------------------------------------------------ the remaining-ink text

struct CRemainCase {
    const wchar_t* psz;
    int nCount;
    uint32_t levels[4];
};
class InkRemainTest : public ::testing::TestWithParam<CRemainCase> {};
TEST_P(InkRemainTest, Parses) {
    const auto& c = GetParam();
    // Slots start at 7, so the cases show which ones the parser leaves alone.
    uint32_t levels[4] = {7, 7, 7, 7};
    EXPECT_EQ(ParseInkRemainText(c.psz, levels), c.nCount);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(levels[i], c.levels[i]) << i;
}
// "0A1e" fills two slots with 10 and 30; "zz" counts a pair but gives 0; "4g0A0B0C0D" gives 0x40,
// because g adds nothing, and stops after four pairs.
INSTANTIATE_TEST_SUITE_P(Texts, InkRemainTest,
                         ::testing::Values(CRemainCase{L"0A1e", 2, {10, 30, 7, 7}},
                                           CRemainCase{L"NA", 1, {255, 7, 7, 7}},
                                           CRemainCase{L"zz", 1, {0, 7, 7, 7}},
                                           CRemainCase{L"", 0, {0, 0, 0, 0}},
                                           CRemainCase{nullptr, 0, {0, 0, 0, 0}},
                                           CRemainCase{L"ciReweNa", 4, {253, 254, 254, 255}},
                                           CRemainCase{L"5", 1, {0x50, 7, 7, 7}},
                                           CRemainCase{L"4g0A0B0C0D", 4, {0x40, 10, 11, 12}}));

TEST(InkRemainTest, FirstPair) {
    // Only the first two characters count, so "6401" stops at 64.
    EXPECT_EQ(FirstPairDecimal(L"6401"), 64u);
    EXPECT_EQ(FirstPairDecimal(L"04"), 4u);
    EXPECT_EQ(FirstPairDecimal(L"7"), 7u);
    EXPECT_EQ(FirstPairDecimal(L""), 0u);
    EXPECT_EQ(FirstPairDecimal(nullptr), 0u);
}

// ------------------------------------------------------------ the ink monitor

struct CKindCase {
    uint32_t dwIsPopup, dwPopup;
    const wchar_t* pszKind;
    bool fAllowed;
};
class InkMonitorKindTest : public ::testing::TestWithParam<CKindCase> {};
TEST_P(InkMonitorKindTest, Allows) {
    const auto& c = GetParam();
    EXPECT_EQ(InkMonitorKindAllowed(c.dwIsPopup, c.dwPopup, c.pszKind), c.fAllowed)
        << "IsPopup " << c.dwIsPopup << " Popup " << c.dwPopup;
}
// IsPopup 1 refuses every kind. "L" needs Popup 0, "LH" at most 1 and "E" at most 2; "X" and
// lower-case "l" are other kinds and pass. 0xFFFFFFFF is above 2 for "E".
INSTANTIATE_TEST_SUITE_P(
    States, InkMonitorKindTest,
    ::testing::Values(CKindCase{0, 0, L"L", true}, CKindCase{0, 1, L"L", false}, CKindCase{0, 0, L"LH", true},
                      CKindCase{0, 1, L"LH", true}, CKindCase{0, 2, L"LH", false}, CKindCase{0, 1, L"E", true},
                      CKindCase{0, 2, L"E", true}, CKindCase{0, 3, L"E", false}, CKindCase{0, 3, L"L", false},
                      CKindCase{0, 3, L"LH", false}, CKindCase{0, 3, L"X", true}, CKindCase{1, 0, L"L", false},
                      CKindCase{1, 0, L"E", false}, CKindCase{1, 0, L"X", false}, CKindCase{0, 0, L"", false},
                      CKindCase{0, 0, nullptr, false}, CKindCase{0, 0, L"l", true},
                      CKindCase{0, 0xFFFFFFFF, L"E", false}));

TEST(InkMonitorTest, PopupValueAfterAStart) {
    // These values feed the next Allowed check: after "L" only "LH", "E" and other kinds pass.
    EXPECT_EQ(InkMonitorPopupValue(L"L"), 1u);
    EXPECT_EQ(InkMonitorPopupValue(L"LH"), 2u);
    EXPECT_EQ(InkMonitorPopupValue(L"E"), 3u);
    EXPECT_EQ(InkMonitorPopupValue(L"other"), 3u);
}

TEST(InkMonitorTest, MutexNameUsesSlashes) {
    // Each backslash becomes a slash, then "00" is appended.
    EXPECT_EQ(InkMonitorMutexName(L"\\\\server\\name"), L"//server/name00");
    EXPECT_EQ(InkMonitorMutexName(L"Lumen"), L"Lumen00");
}

struct CMonArgsCase {
    const wchar_t *pszPrinter, *pszDriver, *pszPort, *pszModel, *pszKind;
    EInkMonitorArgs eResult;
};
class InkMonitorArgsTest : public ::testing::TestWithParam<CMonArgsCase> {};
TEST_P(InkMonitorArgsTest, MissingItemStops) {
    const auto& c = GetParam();
    std::wstring s;
    EXPECT_EQ(InkMonitorArguments(c.pszPrinter, c.pszDriver, c.pszPort, c.pszModel, c.pszKind, s), c.eResult);
}
// Each case empties or nulls one item; the result names the first gap in the order printer,
// driver, port, model, kind.
INSTANTIATE_TEST_SUITE_P(Items, InkMonitorArgsTest,
                         ::testing::Values(CMonArgsCase{L"", L"D", L"O", L"M", L"L", EInkMonitorArgs::NoPrinter},
                                           CMonArgsCase{L"P", nullptr, L"O", L"M", L"L", EInkMonitorArgs::NoDriver},
                                           CMonArgsCase{L"P", L"D", L"", L"M", L"L", EInkMonitorArgs::NoPort},
                                           CMonArgsCase{L"P", L"D", L"O", L"", L"L", EInkMonitorArgs::NoModel},
                                           CMonArgsCase{L"P", L"D", L"O", L"M", L"", EInkMonitorArgs::NoKind},
                                           CMonArgsCase{L"P", L"D", L"O", L"M", L"E", EInkMonitorArgs::Ok}));

TEST(InkMonitorArgsTest, ExactText) {
    std::wstring s;
    ASSERT_EQ(InkMonitorArguments(L"\\\\srv\\Lumen", L"Lumen D", L"USB001", L"LUMTEST", L"LH", s),
              EInkMonitorArgs::Ok);
    // The p, d, o and m switches touch the quote, while PS and X have a space; the printer's
    // backslashes stay.
    EXPECT_EQ(s, L"/PPOP\n /p\"\\\\srv\\Lumen\"\n /d\"Lumen D\"\n /o\"USB001\"\n /m\"LUMTEST\"\n /PS \"LH\"\n /X \"00\"\n");
}

struct CLowKindCase {
    uint32_t dwLowRemain;
    uint8_t byMin;
    const wchar_t* pszKind;
    bool fWriteLow;
};
class InkMonitorLowTest : public ::testing::TestWithParam<CLowKindCase> {};
TEST_P(InkMonitorLowTest, Kind) {
    const auto& c = GetParam();
    // Starts opposite to the expected value, so the check proves the function writes the flag
    // either way.
    bool fWrite = !c.fWriteLow;
    EXPECT_STREQ(InkMonitorLowKind(c.dwLowRemain, c.byMin, &fWrite), c.pszKind);
    EXPECT_EQ(fWrite, c.fWriteLow);
}
// With 18 stored, 9 is at most 18/2 and gives "LH", while 10 gives "L". 19/2 is also 9 by integer
// division, and a stored 0 with minimum 0 gives "LH".
INSTANTIATE_TEST_SUITE_P(Levels, InkMonitorLowTest,
                         ::testing::Values(CLowKindCase{0xFFFFFFFF, 18, L"L", true},
                                           CLowKindCase{18, 10, L"L", false}, CLowKindCase{18, 9, L"LH", false},
                                           CLowKindCase{19, 9, L"LH", false}, CLowKindCase{19, 10, L"L", false},
                                           CLowKindCase{0, 0, L"LH", false}));

TEST(InkMonitorTest, TriggerList) {
    EXPECT_TRUE(IsInkMonitorWarning(0x43, 0));
    EXPECT_TRUE(IsInkMonitorWarning(0x10, 4));
    EXPECT_TRUE(IsInkMonitorWarning(0x13, 4));
    EXPECT_FALSE(IsInkMonitorWarning(0x14, 4));
    // Zero colours leave 0x43 as the only trigger.
    EXPECT_FALSE(IsInkMonitorWarning(0x10, 0));
    // 50 colours clamp to ten, so 0x19 is the last accepted code.
    EXPECT_TRUE(IsInkMonitorWarning(0x19, 50)) << "at most ten ink codes";
    EXPECT_FALSE(IsInkMonitorWarning(0x1A, 50));
    // 0x0F lies just below the range.
    EXPECT_FALSE(IsInkMonitorWarning(0x0F, 4));
}

// ------------------------------------------------------------ help and window position

struct CHelpCase {
    const wchar_t* psz;
    long nId;
};
class HelpContextTest : public ::testing::TestWithParam<CHelpCase> {};
TEST_P(HelpContextTest, Reads) { EXPECT_EQ(HelpContextId(GetParam().psz), GetParam().nId); }
// "0x1A2b" is 6699 in either case. "0x1g" fails at g and gives 0, and "12ab" reads 12.
// "0xFFFFFFFF" is -1 as signed 32 bits, and eleven nines clamp to 2147483647.
INSTANTIATE_TEST_SUITE_P(Texts, HelpContextTest,
                         ::testing::Values(CHelpCase{L"0x1A2b", 6699}, CHelpCase{L"0X1a2B", 6699},
                                           CHelpCase{L"0x1g", 0}, CHelpCase{L"0x", 0}, CHelpCase{L"42", 42},
                                           CHelpCase{L"-5", -5}, CHelpCase{L"", 0}, CHelpCase{nullptr, 0},
                                           CHelpCase{L"12ab", 12}, CHelpCase{L"0xFFFFFFFF", -1},
                                           CHelpCase{L"99999999999", 0x7FFFFFFF}));

struct CTopCase {
    int nTop, nHeight, nFull, nResult;
};
class KeepOnScreenTest : public ::testing::TestWithParam<CTopCase> {};
TEST_P(KeepOnScreenTest, Top) {
    const auto& c = GetParam();
    EXPECT_EQ(KeepOnScreenTop(c.nTop, c.nHeight, c.nFull), c.nResult);
}
// Bottom 800 is past 768, so the top moves to 468. A height of 900 leaves no room and gives 0. Top
// 468 ends exactly at 768 and stays. The huge top would overflow an int sum, but its room is
// negative, so 0.
INSTANTIATE_TEST_SUITE_P(Screens, KeepOnScreenTest,
                         ::testing::Values(CTopCase{100, 300, 768, -1}, CTopCase{500, 300, 768, 468},
                                           CTopCase{0, 900, 768, 0}, CTopCase{468, 300, 768, -1},
                                           CTopCase{2147483000, 1000, 768, 0}));

}  // namespace
