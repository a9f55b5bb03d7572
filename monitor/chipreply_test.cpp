// Chip-reply parsers and the chip warning rules, natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/chiprules.h"
#include "monitor/chipreply.h"

namespace {

// Embedded control bytes such as \x0C and \xFF are carried into the buffer unchanged.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

const std::string kHead = "@BDC PS\r\n";
// Has every tag exactly once and ends with the 0x0C end mark. The prefix test below cuts this same
// reply.
const std::string kFull = kHead + "II:01;PDY:1A;PDM:05;IC1:0102;IC2:0304;IK1:01;IK2:02;LOG:NORVA;\x0C";

// Slot 0 is passed, and the parser ignores the slot argument.
int ParseII(const std::string& s, VrexIIInfo& info) {
    const std::vector<uint8_t> v = Bytes(s);
    return ParseIIReply(v.data(), v.size(), info, 0);
}

TEST(ChipReply, FullIIReplyFillsEveryField) {
    VrexIIInfo info;
    // ASSERT stops the test here, so the field checks never run on a record from a failed parse.
    ASSERT_EQ(ParseII(kFull, info), 1);
    EXPECT_EQ(info.byVersion, 1);
    // Values are stored as raw hex: "1A" becomes 0x1A, not the decimal 1A.
    EXPECT_EQ(info.byYear, 0x1A);
    EXPECT_EQ(info.byMonth, 5);
    EXPECT_EQ(info.wIC1, 0x0102);
    EXPECT_EQ(info.wIC2, 0x0304);
    EXPECT_EQ(info.byIK1, 1);
    EXPECT_EQ(info.byIK2, 2);
    EXPECT_EQ(info.strLogo, "NORVA");
    EXPECT_EQ(ChipLogoError(info), 0);
}

TEST(ChipReply, ParserResetsTheRecordFirst) {
    VrexIIInfo info;
    info.strLogo = "OLD";
    info.wIC1 = 7;
    // The 0xFF end mark comes straight after the version. The "OLD" logo and IC1 value 7 set above
    // must come back as reset values.
    ASSERT_EQ(ParseII(kHead + "II:02;\xFF", info), 1);
    EXPECT_EQ(info.byVersion, 2);
    EXPECT_EQ(info.wIC1, 0xFFFF);
    EXPECT_EQ(info.byYear, 0xFF);
    EXPECT_TRUE(info.strLogo.empty());
}

// Each malformed form, including a field whose fixed width runs past what arrived.
TEST(ChipReply, MalformedIIReplies) {
    // Every case must give -1. For "II:01;IC1:0102" all four digits are read, and then the ";"
    // read fails at the end of the reply.
    const std::string cases[] = {
        "",
        "@BDC PS\r\nII",                       // shorter than 12 bytes
        "@BDC PX\r\nII:01;\x0C",                // wrong header
        kHead + "IR:01;\x0C",                   // another reply
        kHead + "II:0",                         // version cut off
        kHead + "II:0G;\x0C",                   // not hex
        kHead + "II:01\x0C",                    // no ";" after the version
        kHead + "II:01;PDY:1",                  // field cut off by the end
        kHead + "II:01;IC1:01",                 // four digits expected
        kHead + "II:01;IC1:0102",               // ";" missing at the end
        kHead + "II:01;PDY:1A;",                // no end mark
        kHead + "II:01;LOG:NORVA",              // logo without ";"
        kHead + "II:01;PDM:05X\x0C",            // wrong byte after the value
    };
    for (const std::string& s : cases) {
        VrexIIInfo info;
        EXPECT_EQ(ParseII(s, info), -1) << s;
    }
}

TEST(ChipReply, UnknownBytesAreSkippedOneAtATime) {
    VrexIIInfo info;
    // Traced through the parser: "XYZ;" and "PD;" are skipped byte by byte, "PDM:0C;" gives month
    // 12, "ZZ" is skipped, "LOG:A;" gives the logo "A", "B;" is skipped, and 0x0C ends the record.
    ASSERT_EQ(ParseII(kHead + "II:01;XYZ;PD;PDM:0C;ZZLOG:A;B;\x0C", info), 1);
    EXPECT_EQ(info.byMonth, 12);
    EXPECT_EQ(info.strLogo, "A");
}

// Each reply must parse, and only the logo decision is checked. Version 0 gives 0 whatever the
// logo says, and any other version needs an exact brand match.
TEST(ChipReply, LogoDecisionTable) {
    struct Case {
        std::string reply;
        int nError;
    } cases[] = {
        {kHead + "II:01;LOG:NORVA;\x0C", 0},
        {kHead + "II:01;LOG:NORVA INKS;\x0C", 0},
        {kHead + "II:01;LOG:norva;\x0C", 1},        // case counts
        {kHead + "II:01;LOG:NORVA ;\x0C", 1},       // whole text only
        {kHead + "II:01;LOG:;\x0C", 1},
        {kHead + "II:01;PDY:10;\x0C", 1},           // no logo at all
        {kHead + "II:00;PDY:10;\x0C", 0},           // version 0: no marking to check
        {kHead + "II:00;LOG:ACME;\x0C", 0},
        {kHead + "II:03;LOG:ACME INKS;\x0C", 1},
    };
    for (const Case& c : cases) {
        VrexIIInfo info;
        ASSERT_EQ(ParseII(c.reply, info), 1) << c.reply;
        EXPECT_EQ(ChipLogoError(info), c.nError) << c.reply;
    }
}

TEST(ChipReply, LogoFlag) {
    // The first pair has bit 0 set in both words, so it gives 1. In (1, 2) bit 0 of the RC flags
    // is clear, so it gives 0.
    EXPECT_EQ(LogoFlagError(1, 3), 1);
    EXPECT_EQ(LogoFlagError(1, 2), 0);
    EXPECT_EQ(LogoFlagError(2, 3), 0);
    EXPECT_EQ(LogoFlagError(3, 1), 1);
    EXPECT_EQ(LogoFlagError(0xFFFFFFFEu, 3), 0);
}

// n1 and n2 start at -1, so every case with a result other than 1 also checks that the parser
// wrote 0 into both.
TEST(ChipReply, IRReplies) {
    struct Case {
        std::string reply;
        int nResult, n1, n2;
    } cases[] = {
        {kHead + "IR:00640032;", 1, 100, 50},
        {kHead + "IR:FFFF0000;\x0C", 1, 0xFFFF, 0},
        {kHead + "IR:NAVL0032;", 0, 0, 0},
        {kHead + "IR:0064BUSY;", 0, 0, 0},
        {kHead + "II:01;\x0C", 0, 0, 0},
        {kHead + "IR:0064003", -1, 0, 0},
        {kHead + "IR:00640032", -1, 0, 0},
        {kHead + "IR:0064003Z;", -1, 0, 0},
        {kHead + "IR:NAV", -1, 0, 0},
        {"@BDC PS\r\nIR", -1, 0, 0},
        {"xBDC PS\r\nIR:00640032;", -1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> v = Bytes(c.reply);
        int n1 = -1, n2 = -1;
        EXPECT_EQ(ParseIRReply(v.data(), v.size(), n1, n2), c.nResult) << c.reply;
        EXPECT_EQ(n1, c.n1) << c.reply;
        EXPECT_EQ(n2, c.n2) << c.reply;
    }
}

// No prefix reaches the 0x0C end mark, so each one has to end at AtEnd with -1. The empty prefix
// is passed as nullptr.
TEST(ChipReply, EveryCutOfAGoodReplyIsMalformedAndStaysInside) {
    // Each prefix of a good reply: the parsers see exactly that many bytes.
    for (size_t n = 0; n < kFull.size(); ++n) {
        std::vector<uint8_t> v(kFull.begin(), kFull.begin() + long(n));
        VrexIIInfo info;
        EXPECT_EQ(ParseIIReply(v.empty() ? nullptr : v.data(), v.size(), info, 0), -1) << n;
    }
}

// The country table against the listed groups: a few countries of each
// (design, check type, help flag) group, countries not listed, and the size
// of every group.
TEST(ChipRules, CountryTable) {
    // Each row is written as {country, design, check type, help}. Countries 1, 2, -1 and 0 are not
    // listed, so they get the all-zero end row.
    const ChipCountryRow cases[] = {
        {12, 1, 0, 0},    {183, 1, 0, 0},   {244, 1, 0, 0},       // (1, 0, 0)
        {122, 1, 2, 1},   {134, 1, 2, 1},                         // (1, 2, 1)
        {104, 1, 3, 1},   {151, 1, 3, 1},   {237, 1, 3, 1},       // (1, 3, 1)
        {11, 2, 1, 0},    {106, 2, 1, 0},   {249, 2, 1, 0},       // (2, 1, 0)
        {23, 2, 3, 1},    {138, 2, 3, 1},   {7299303, 2, 3, 1},   // (2, 3, 1)
        {45, 3, 3, 1},    {154, 3, 3, 1},                         // (3, 3, 1)
        {3, 0, 3, 1},     {100, 0, 3, 1},   {269, 0, 3, 1},   {15126, 0, 3, 1}, {19618, 0, 3, 1},   // (0, 3, 1)
        {1, 0, 0, 0},     {2, 0, 0, 0},     {-1, 0, 0, 0},    {0, 0, 0, 0},     // not listed: the end row
    };
    for (const ChipCountryRow& c : cases) {
        const ChipCountryRow r = LookupChipCountry(c.nCountry);
        EXPECT_EQ(r.nDesign, c.nDesign) << c.nCountry;
        EXPECT_EQ(r.nCheckType, c.nCheckType) << c.nCountry;
        EXPECT_EQ(r.nHelp, c.nHelp) << c.nCountry;
    }
    // The group sizes add up to 4 + 2 + 3 + 21 + 18 + 2 + 120 = 170, the table size. Together with
    // nInGroups == n below, this proves that every row belongs to one of these groups.
    const struct {
        ChipCountryRow group;   // country unused
        int nCountries;
    } groups[] = {
        {{0, 1, 0, 0}, 4},  {{0, 1, 2, 1}, 2},  {{0, 1, 3, 1}, 3}, {{0, 2, 1, 0}, 21},
        {{0, 2, 3, 1}, 18}, {{0, 3, 3, 1}, 2}, {{0, 0, 3, 1}, 120},
    };
    int n = 0;
    const ChipCountryRow* rows = ChipCountryRows(n);
    ASSERT_EQ(n, 170);
    int nInGroups = 0;
    for (const auto& g : groups) {
        int nFound = 0;
        for (int i = 0; i < n; ++i)
            nFound += rows[i].nDesign == g.group.nDesign && rows[i].nCheckType == g.group.nCheckType &&
                      rows[i].nHelp == g.group.nHelp;
        EXPECT_EQ(nFound, g.nCountries) << g.group.nDesign << g.group.nCheckType << g.group.nHelp;
        nInGroups += nFound;
    }
    EXPECT_EQ(nInGroups, n);   // no row outside the listed groups
    // Designs 0 to 3 map to 132 to 135, and anything outside that range maps to 0.
    EXPECT_EQ(WarningDesignTemplate(0), 132);
    EXPECT_EQ(WarningDesignTemplate(3), 135);
    EXPECT_EQ(WarningDesignTemplate(4), 0);
    EXPECT_EQ(WarningDesignTemplate(-1), 0);
}

TEST(ChipRules, DateText) {
    ChipDate d;
    // Zero-padded fields parse to plain numbers, and formatting pads them back to four digits.
    ASSERT_TRUE(ParseChipDate(L"2009,0001,0005", d));
    EXPECT_EQ(d.nYear, 2009);
    EXPECT_EQ(d.nMonth, 1);
    EXPECT_EQ(d.nDay, 5);
    EXPECT_EQ(FormatChipDate(d), L"2009,0001,0005");
    // "9999999,1,1" fails on the six-digit limit, "2009,1,0" on the day range, and "2009,1,5x" on
    // the text left over after the day.
    for (const wchar_t* bad : {L"", L"2009,1", L"2009,13,1", L"2009,1,0", L"2009,1,5,", L"a,b,c", L"2009,,5",
                               L"9999999,1,1", L"2009,1,5x"})
        EXPECT_FALSE(ParseChipDate(bad, d)) << bad;
}

// Weekly (type 1) from 2008-12-28 to 2009-01-03 counts 365 + 3 - 362 = 6 days, so it is not due.
// Type 0 and type 7 follow the RC code: 0x14 & 3 = 0 gives 0, and 0 gives 1.
TEST(ChipRules, IsCheckDueTable) {
    const std::optional<ChipDate> none;
    struct Case {
        int nType;
        int32_t nRC;
        std::optional<ChipDate> last;
        ChipDate today;
        int nDue;
    } cases[] = {
        {1, 3, ChipDate{2008, 3, 10}, {2008, 3, 15}, 0},
        {1, 3, ChipDate{2008, 3, 10}, {2008, 3, 17}, 1},
        {1, 3, ChipDate{2008, 3, 10}, {2008, 3, 16}, 0},
        {1, 3, ChipDate{2008, 12, 28}, {2009, 1, 3}, 0},   // 6 days over the year's end
        {1, 3, ChipDate{2008, 3, 10}, {2009, 3, 12}, 1},
        {1, 3, none, {2009, 3, 12}, 1},
        {2, 3, ChipDate{2009, 1, 5}, {2009, 1, 5}, 0},
        {2, 3, ChipDate{2009, 1, 4}, {2009, 1, 5}, 1},
        {2, 3, ChipDate{2008, 12, 31}, {2009, 1, 5}, 1},
        {2, 3, ChipDate{2008, 1, 5}, {2009, 1, 5}, 1},
        {2, 3, none, {2009, 1, 5}, 1},
        {3, -1, ChipDate{2009, 1, 5}, {2009, 1, 5}, 1},
        {0, 0x10, none, {2009, 1, 5}, 0},
        {0, 0, none, {2009, 1, 5}, 1},
        {0, -1, none, {2009, 1, 5}, 0},
        {0, 1, none, {2009, 1, 5}, 1},
        {0, 2, none, {2009, 1, 5}, 1},
        {7, 0x14, none, {2009, 1, 5}, 0},
        // A stored date after today counts as none.
        {1, 3, ChipDate{2030, 1, 1}, {2009, 3, 12}, 1},
        {1, 3, ChipDate{2009, 3, 13}, {2009, 3, 12}, 1},
        {2, 3, ChipDate{2009, 2, 1}, {2009, 1, 31}, 1},
        {2, 3, ChipDate{2010, 1, 1}, {2009, 6, 15}, 1},
    };
    // The failure message prints the type, the RC code and today's date, so a failing row can be
    // found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(IsCheckDue(c.nType, c.nRC, c.last, c.today), c.nDue)
            << c.nType << " rc " << c.nRC << " today " << c.today.nYear << "-" << c.today.nMonth << "-" << c.today.nDay;
}

}  // namespace

namespace {
// With no "MDL:" tag, "ABCLM;" starts reading at index 3 and gives "LM". "ABC" gives an empty
// result because its start lies at its own end. Only the first "MDL:" tag is used.
TEST(ChipRules, DeviceIdModelTable) {
    const struct {
        const wchar_t* pszId;
        const wchar_t* pszModel;
    } cases[] = {
        {L"MFG:NORVA;MDL:LM-300;CMD:ESC;", L"LM-300"},
        {L"MFG:NORVA;MDL:LM-300", L""},   // no ";" after the model
        {L"MDL:;", L""},
        {L"MDL:", L""},
        {L"ABCLM;", L"LM"},               // no "MDL:": from the fourth character
        {L"AB", L""},
        {L"ABC", L""},
        {L"", L""},
        {L"MFG:X;MDL:A;MDL:B;", L"A"},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceIdModelText(c.pszId), c.pszModel) << c.pszId;
}
}  // namespace
