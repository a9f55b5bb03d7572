// The ink-purchase popups' rules as tables: colour codes of both versions,
// the level word, the ink table read within its bytes, the shop address and
// the sample print's placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/inkshoprules.h"

namespace {

// One colour code with the ink index, picture and known flag that both functions must give for it.
struct CColorCase {
    const wchar_t* pszColor;
    int nInkIndex;
    uint16_t wPicture;
    bool fKnown;
    const char* pszWhy;
};
class CColorTest : public ::testing::TestWithParam<CColorCase> {};
TEST_P(CColorTest, MapsToInkIndexAndPicture) {
    const auto& c = GetParam();
    // Each flag starts at the opposite of the expected value, so a case passes only if the
    // function writes the flag.
    bool fKnown2 = !c.fKnown, fKnown1 = !c.fKnown;
    EXPECT_EQ(InkIndexOfColor(c.pszColor, &fKnown2), c.nInkIndex) << c.pszWhy;
    EXPECT_EQ(PictureOfColor(c.pszColor, &fKnown1), c.wPicture) << c.pszWhy;
    EXPECT_EQ(fKnown2, c.fKnown) << c.pszWhy;
    EXPECT_EQ(fKnown1, c.fKnown) << c.pszWhy;
}
// All 16 codes of the table, then near misses in case, spacing, emptiness and null; each near miss
// falls back to ink index 0 and picture 31200.
INSTANTIATE_TEST_SUITE_P(
    Codes, CColorTest,
    ::testing::Values(CColorCase{L"BK", 0, 31200, true, "black"}, CColorCase{L"C", 1, 31201, true, "cyan"},
                      CColorCase{L"M", 2, 31202, true, "magenta"}, CColorCase{L"Y", 3, 31203, true, "yellow"},
                      CColorCase{L"LC", 4, 31204, true, "light cyan: ink index 4, picture 31204"},
                      CColorCase{L"LM", 5, 31205, true, "light magenta"},
                      CColorCase{L"DY", 6, 31206, true, "dark yellow"}, CColorCase{L"GR", 7, 31207, true, "green"},
                      CColorCase{L"PH", 8, 31208, true, "photo black"},
                      CColorCase{L"MB", 9, 31209, true, "matte black"}, CColorCase{L"RD", 10, 31210, true, "red"},
                      CColorCase{L"BL", 11, 31221, true, "blue shares its slot with orange"},
                      CColorCase{L"OR", 11, 31221, true, "orange gives the same picture as blue"},
                      CColorCase{L"CLR", 12, 31222, true, "gloss"},
                      CColorCase{L"CL", 99, 31199, true, "cleaning: not a prefix of CLR"},
                      CColorCase{L"LGY", 13, 31223, true, "light grey"},
                      CColorCase{L"lc", 0, 31200, false, "codes compare case-sensitively"},
                      CColorCase{L"LC ", 0, 31200, false, "codes compare whole"},
                      CColorCase{L"", 0, 31200, false, "empty: unknown"},
                      CColorCase{L"XX", 0, 31200, false, "unknown: black's index and picture"},
                      CColorCase{nullptr, 0, 31200, false, "no text"}));

// An ink status and a version in, the expected level word out.
struct CLevelCase {
    const wchar_t* pszStatus;
    bool fVersion2;
    const wchar_t* pszWord;
};
TEST(PurchaseLevelWordTest, FollowsTheStatusAndTheVersion) {
    // LH is the only status whose word depends on the version; matching is case-sensitive, and
    // empty or null text gives End.
    const CLevelCase cases[] = {{L"L", true, L"Low"},   {L"L", false, L"Low"},  {L"LH", true, L"Low2"},
                                {L"LH", false, L"End"}, {L"E", true, L"End"},   {L"l", true, L"End"},
                                {L"lh", true, L"End"},  {L"", false, L"End"},   {nullptr, true, L"End"}};
    // The status is narrowed to char one character at a time for the failure message, so only
    // ASCII statuses print as written.
    for (const CLevelCase& c : cases)
        EXPECT_STREQ(PurchaseLevelWord(c.pszStatus, c.fVersion2), c.pszWord)
            << (c.pszStatus ? std::string(c.pszStatus, c.pszStatus + wcslen(c.pszStatus)) : "null") << " v"
            << (c.fVersion2 ? 2 : 1);
}

// ------------------------------------------------------------ the ink table

std::vector<uint8_t> Table(std::initializer_list<uint16_t> words) {
    // Splits each 16-bit word into its low byte and then its high byte, the little-endian order
    // the table is read in: Table({4}) gives 04 00.
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w & 0xFF));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

// The table's bytes and the wanted ink index, then the expected result, position, bitmap, string
// and found flag.
struct CTableCase {
    std::vector<uint8_t> bytes;
    uint16_t wInk;
    bool fResult;
    int nIndex;
    uint16_t wBmp, wStr;
    bool fFound;
    const char* pszWhy;
};
class CInkTableTest : public ::testing::TestWithParam<CTableCase> {};
TEST_P(CInkTableTest, SelectsTheRecord) {
    const auto& c = GetParam();
    InkTableRecord rec;
    // ASSERT ends the case when the result differs, so the record is compared only when the
    // outcome is as expected, and a false result compares nothing further.
    ASSERT_EQ(SelectInkTableRecord(c.bytes.data(), c.bytes.size(), c.wInk, rec), c.fResult) << c.pszWhy;
    if (!c.fResult) return;
    EXPECT_EQ(rec.nIndex, c.nIndex) << c.pszWhy;
    EXPECT_EQ(rec.wBmpId, c.wBmp) << c.pszWhy;
    EXPECT_EQ(rec.wStrId, c.wStr) << c.pszWhy;
    EXPECT_EQ(rec.fFound, c.fFound) << c.pszWhy;
}
// In the first case, record 0 holds ink 0 and record 1 holds ink 4, which matches and gives index
// 1. The cut-short case has 10 bytes, one whole record plus 4 left over, so ink 7 is never read
// and record 0 stands in.
INSTANTIATE_TEST_SUITE_P(
    Tables, CInkTableTest,
    ::testing::Values(
        CTableCase{Table({0, 31200, 500, 4, 31204, 504, 0xFFFF, 0, 0}), 4, true, 1, 31204, 504, true, "found"},
        CTableCase{Table({0, 31200, 500, 4, 31204, 504, 0xFFFF, 0, 0}), 7, true, 0, 31200, 500, false,
                   "index 7 missing: the first record's picture and text"},
        CTableCase{Table({3, 31203, 503, 0xFFFF, 0, 0, 7, 31207, 507}), 7, true, 0, 31203, 503, false,
                   "records after the end record are not read"},
        CTableCase{Table({3, 31203, 503, 7, 31207, 507}), 7, true, 1, 31207, 507, true,
                   "a table without its end record ends where its bytes end"},
        CTableCase{Table({3, 31203, 503, 7, 31207}), 7, true, 0, 31203, 503, false,
                   "a record cut short is not read"},
        CTableCase{Table({0xFFFF, 0, 0}), 0, false, 0, 0, 0, false, "only the end record: nothing to show"},
        CTableCase{Table({}), 0, false, 0, 0, 0, false, "empty resource"},
        CTableCase{Table({3, 31203}), 3, false, 0, 0, 0, false, "shorter than one record"}));

// A null table with a nonzero size must read as no table at all.
TEST(InkTableTest, NullTableIsNoTable) {
    InkTableRecord rec;
    EXPECT_FALSE(SelectInkTableRecord(nullptr, 60, 0, rec));
}

// ------------------------------------------------------------ the shop address

struct CAddressCase {
    const wchar_t* pszFormat;
    const wchar_t* pszAddress;
    const char* pszWhy;
};
// Fields land by the position of each %s; every other percent sequence is copied unchanged.
TEST(ShopAddressTest, PutsTheFieldsInByPositionOnly) {
    const CAddressCase cases[] = {
        {L"https://shop/ink?m=%s&i=%s&s=%s", L"https://shop/ink?m=MOD&i=INK&s=42", "three fields in order"},
        {L"https://shop/%s", L"https://shop/MOD", "fewer than three: the rest unused"},
        {L"https://shop/%s/%s/%s/%s", L"https://shop/MOD/INK/42/", "a fourth %s takes nothing"},
        {L"https://shop/%d%n%x%S?%s", L"https://shop/%d%n%x%S?MOD", "other sequences stay as written"},
        {L"https://shop/100%%/%s", L"https://shop/100%/MOD", "%% is a percent sign"},
        {L"https://shop/%", L"https://shop/%", "a lone percent at the end"},
        {L"", L"", "empty format"},
    };
    for (const CAddressCase& c : cases)
        EXPECT_EQ(FormatShopAddress(c.pszFormat, L"MOD", L"INK", L"42"), c.pszAddress) << c.pszWhy;
}

TEST(ShopAddressTest, FieldTextIsNeverReadAsFormat) {
    // Field text holding %s, %n and %% comes out verbatim, because only the format is scanned.
    EXPECT_EQ(FormatShopAddress(L"a=%s&b=%s", L"%s%n", L"%%", L""), L"a=%s%n&b=%%");
}

// ------------------------------------------------------------ the sample print

struct CPlacementCase {
    // Bitmap size and screen and printer dpi go in; the expected result and the placement in dots
    // come out.
    int cx, cy, sx, sy, px, py;
    bool fResult;
    int x, y, w, h;
    const char* pszWhy;
};
class CPlacementTest : public ::testing::TestWithParam<CPlacementCase> {};
// Size is checked before offset, because the offset is derived from the size.
TEST_P(CPlacementTest, KeepsThePhysicalSizeCentredIn80By100Mm) {
    const auto& c = GetParam();
    SamplePlacement p;
    ASSERT_EQ(ComputeSamplePlacement(c.cx, c.cy, c.sx, c.sy, c.px, c.py, p), c.fResult) << c.pszWhy;
    if (!c.fResult) return;
    EXPECT_EQ(p.cx, c.w) << c.pszWhy;
    EXPECT_EQ(p.cy, c.h) << c.pszWhy;
    EXPECT_EQ(p.x, c.x) << c.pszWhy;
    EXPECT_EQ(p.y, c.y) << c.pszWhy;
}
// One inch on screen (96 pixels at 96 dpi) becomes px dots. On 300 dpi the area is about 945 x
// 1181 dots, so x = (945 - 300) / 2 = 322 and y = (1181 - 300) / 2 = 440. A 120 dpi screen shrinks
// 100 pixels to 300 dots. The last case asks for 100000 x 2147483 dots, beyond any int.
INSTANTIATE_TEST_SUITE_P(
    Geometry, CPlacementTest,
    ::testing::Values(
        CPlacementCase{100, 100, 96, 96, 360, 360, true, 379, 521, 375, 375,
                       "100 x 100 at 96 dpi prints 375 x 375 dots (26.5 mm) at 379, 521 on 360 dpi"},
        CPlacementCase{96, 96, 96, 96, 300, 300, true, 322, 440, 300, 300, "one inch square on 300 dpi"},
        CPlacementCase{96, 96, 96, 96, 720, 360, true, 773, 528, 720, 360, "different printer resolutions"},
        CPlacementCase{100, 100, 120, 96, 360, 360, true, 416, 521, 300, 375, "different screen resolutions"},
        CPlacementCase{2000, 3000, 96, 96, 360, 360, true, 0, 0, 7500, 11250,
                       "larger than the area: placed at the corner"},
        CPlacementCase{100, 100, 0, 96, 360, 360, false, 0, 0, 0, 0, "no screen resolution"},
        CPlacementCase{100, 100, 96, 96, 360, 0, false, 0, 0, 0, 0, "no printer resolution"},
        CPlacementCase{0, 100, 96, 96, 360, 360, false, 0, 0, 0, 0, "no picture"},
        CPlacementCase{100000, 100, 1, 96, 2147483, 360, false, 0, 0, 0, 0, "a size no int holds"}));

// ------------------------------------------------------------ the mutex name

TEST(PackagePopupMutexNameTest, ReplacesBackslashesOfThePrinterOnly) {
    // The ink number is appended unchanged; a printer name without backslashes passes through as
    // it is.
    EXPECT_EQ(PackagePopupMutexName(L"Office Lumen", L"03"), L"Office Lumen03");
    // A server path such as \\server\Lumen becomes //server/Lumen before the ink number is added.
    EXPECT_EQ(PackagePopupMutexName(L"\\\\server\\Lumen", L"1"), L"//server/Lumen1");
    // An empty printer name and ink number give an empty name.
    EXPECT_EQ(PackagePopupMutexName(L"", L""), L"");
}

}  // namespace
