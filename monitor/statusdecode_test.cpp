// From a reply to the status the user sees: every row of the status-code
// table reached by hand-built replies of both "@BDC" forms, the ink state, the
// row search, the shut-off and button adjustments, and the tables' structure.
#include "monitor/statusdecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "monitor/statusreply.h"
#include "monitor/statustest_replies.h"

using namespace statustest;

namespace {

// One printer situation, written as both reply forms.
struct CSituation {
    // Names the situation in every failure message, so a failing row says which printer case
    // broke.
    const char* pszWhy;
    int nStatus;
    int nError;                     // -1: no error field
    std::vector<uint8_t> warnings;
    std::vector<uint8_t> levels;    // binary level bytes ('n' etc. allowed)
    int nCodeRow;                   // status-code table row expected
    // Status number that GetStatusNumber must return for this situation, checked with nCodeRow so
    // that a row that matches too early is caught.
    int nStatusNo;
};

// Builds the binary "@BDC ST2" form: record 0x01 holds the status byte, 0x02 the error only when
// nError is 0 or more, 0x04 the warnings and 0x0F the levels; the records' total size goes in the
// byte after CR LF, followed by 0.
Bytes BinaryOf(const CSituation& s) {
    Bytes rec;
    auto add = [&](const Bytes& r) { Append(rec, r); };
    add(Rec(0x01, {uint8_t(s.nStatus)}));
    if (s.nError >= 0) add(Rec(0x02, {uint8_t(s.nError)}));
    if (!s.warnings.empty()) add(Rec(0x04, Bytes(s.warnings)));
    if (!s.levels.empty()) {
        // The level record starts with 3, then three bytes per cartridge: its index twice and its
        // level byte; the letters 'n', 'r' and 'i' go in unchanged.
        Bytes d{3};
        for (size_t i = 0; i < s.levels.size(); ++i) {
            d.push_back(uint8_t(i));
            d.push_back(uint8_t(i));
            d.push_back(s.levels[i]);
        }
        add(Rec(0x0F, d));
    }
    Bytes b{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', uint8_t(rec.size()), 0};
    Append(b, rec);
    return b;
}

// Two uppercase hex digits of the low byte, e.g. 5 gives "05" and 67 gives "43".
std::string Hex(int v) {
    char sz[8];
    std::snprintf(sz, sizeof sz, "%02X", v & 0xFF);
    return sz;
}

// Builds the text form, e.g. {0, 5, {}, {'r', 50, 'r'}} gives "ST:00;ER:05;IQ:RE32RE;": warnings
// are comma-separated, while levels run together with 'n', 'r' and 'i' spelled NA, RE and CI.
Bytes TextOf(const CSituation& s) {
    std::string f = "ST:" + Hex(s.nStatus) + ";";
    if (s.nError >= 0) f += "ER:" + Hex(s.nError) + ";";
    if (!s.warnings.empty()) {
        f += "WR:";
        for (size_t i = 0; i < s.warnings.size(); ++i) f += (i ? "," : "") + Hex(s.warnings[i]);
        f += ";";
    }
    if (!s.levels.empty()) {
        f += "IQ:";
        for (uint8_t b : s.levels) f += b == 'n' ? "NA" : b == 'r' ? "RE" : b == 'i' ? "CI" : Hex(b);
        f += ";";
    }
    return Text(f);
}

// Mostly one situation per status-code row in table order; the later entries revisit rows 11, 23
// and 31 by other paths. In "warning 32 chosen before 0x43", 32 is 0x20, whose high nibble 2 is
// tried before 4.
const CSituation kSituations[] = {
    {"status 0 without error or warnings", 0, -1, {}, {}, 0, 21},
    {"error 0", 0, 0, {}, {}, 1, 14},
    {"error 1", 0, 1, {0x10}, {}, 2, 18},
    {"paper jam", 0, 4, {}, {}, 3, 6},
    {"first and another cartridge removed", 0, 5, {}, {'r', 50, 'r'}, 4, 34},
    {"first cartridge removed", 0, 5, {}, {'r', 50, 60}, 5, 23},
    {"another cartridge removed", 0, 5, {}, {50, 'r', 60}, 6, 24},
    {"first and another not available", 0, 5, {}, {'n', 'n'}, 7, 25},
    {"first not available", 0, 5, {}, {'n', 40}, 8, 26},
    {"another not available", 0, 5, {}, {40, 30, 'n'}, 9, 27},
    {"first and another empty", 0, 5, {}, {0, 20, 0}, 10, 2},
    {"first empty", 0, 5, {}, {0, 20, 30}, 11, 3},
    {"another empty", 0, 5, {}, {20, 0, 30}, 12, 4},
    {"first and another unrecognised", 0, 5, {}, {'i', 'i'}, 13, 34},
    {"first unrecognised", 0, 5, {}, {'i', 50}, 14, 23},
    {"another unrecognised", 0, 5, {}, {50, 'i'}, 15, 24},
    {"out of paper", 0, 6, {}, {}, 16, 5},
    {"error 16", 0, 16, {}, {}, 17, 31},
    {"error 26", 0, 26, {}, {}, 18, 44},
    {"error 44", 0, 44, {}, {}, 19, 60},
    {"error 50", 0, 50, {}, {}, 20, 65},
    {"error 51", 0, 51, {}, {}, 21, 66},
    {"error 52", 0, 52, {}, {}, 22, 67},
    {"other error", 0, 7, {}, {}, 23, 9},
    {"ink out without levels: the first level reads its initial 0", 0, 5, {}, {}, 11, 3},
    {"status 0 with warnings only", 0, -1, {0x10}, {}, 23, 9},
    {"status 8", 8, -1, {}, {}, 24, 19},
    {"warning 67", 1, -1, {0x10, 67}, {}, 25, 20},
    {"warning 32 chosen before 0x43", 1, -1, {0x43, 32}, {}, 26, 32},
    {"status 2", 2, -1, {}, {}, 27, 11},
    {"printing", 3, -1, {}, {50, 50}, 28, 11},
    {"ready", 4, -1, {}, {}, 29, 1},
    {"status 7", 7, -1, {}, {}, 30, 10},
    {"anything else", 1, -1, {}, {}, 31, 21},
    {"unknown status with an error", 9, 3, {0x55}, {}, 31, 21},
};

class CStatusCodeRowTest : public ::testing::TestWithParam<CSituation> {};

// Both reply forms must decode and land on the same number and row, so the binary and text
// decoders are held to one StatusBuff.
TEST_P(CStatusCodeRowTest, BothFormsReachTheRow) {
    const auto& s = GetParam();
    for (const Bytes& reply : {BinaryOf(s), TextOf(s)}) {
        StatusBuff sb;
        InitStatusBuff(sb);
        ASSERT_TRUE(DecodeBdcStatus(reply.data(), reply.size(), sb)) << s.pszWhy;
        // Starts at -2, a value GetStatusNumber never writes, so a call that leaves pnRow alone
        // fails the row check.
        int nRow = -2;
        EXPECT_EQ(GetStatusNumber(sb, &nRow), s.nStatusNo) << s.pszWhy;
        EXPECT_EQ(nRow, s.nCodeRow) << s.pszWhy;
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, CStatusCodeRowTest, ::testing::ValuesIn(kSituations));

// Adding a row to the status-code table makes this fail until a situation in kSituations expects
// that row index.
TEST(StatusCodeRowCoverage, EveryRowReached) {
    std::set<int> rows;
    for (const auto& s : kSituations) rows.insert(s.nCodeRow);
    for (int i = 0; i < int(GetStatusCodeTable().size()); ++i) EXPECT_TRUE(rows.count(i)) << "row " << i;
}

// A status no row names, with every other field as InitStatusBuff left it, must fall through to
// the catch-all row 31 with number 21.
TEST(StatusNumberTest, CatchAllRowTakesAnUntouchedRecord) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byStatus = 0x99;
    // Starts at 0, a real row index, so the expected 31 shows the call wrote it.
    int nRow = 0;
    EXPECT_EQ(GetStatusNumber(sb, &nRow), 21);
    EXPECT_EQ(nRow, 31);
}

struct CInkStateCase {
    const char* pszWhy;
    std::vector<uint8_t> levels;
    int nState;
};
class CInkStateTest : public ::testing::TestWithParam<CInkStateCase> {};
// byInkCount follows the case's level count, so an empty case leaves byInkLevel[0] at its initial
// 0.
TEST_P(CInkStateTest, FromLevels) {
    const auto& c = GetParam();
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byInkCount = uint8_t(c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) sb.byInkLevel[i] = c.levels[i];
    EXPECT_EQ(GetInkState(sb), c.nState) << c.pszWhy;
}
// Traces: {50, 0, 254} stops at the first other with a class, the 0 at index 1, giving 0x10; {5,
// 50, 60} has no classed level and no other below or equal to 5, giving 0x4; {5, 50, 5} ties the
// lowest other with the first, giving 0x14; {70} has no others, giving 0x4.
const CInkStateCase kInkStates[] = {
    {"no inks: the first level's initial 0 counts as empty", {}, 0x4},
    {"both removed", {254, 30, 254}, 0x120},
    {"both unavailable", {255, 255}, 0x240},
    {"both empty", {0, 50, 0}, 0x14},
    {"both unrecognised", {253, 253}, 0x480},
    {"first removed, other empty", {254, 0}, 0x20 | 0x10},
    {"first empty, other unavailable", {0, 255}, 0x4 | 0x200},
    {"first unrecognised, other removed", {253, 10, 254}, 0x80 | 0x100},
    {"only the first other with a class counts", {50, 0, 254}, 0x10},
    {"single cartridge empty", {0}, 0x4},
    {"single cartridge unavailable", {255}, 0x40},
    {"first lowest alone", {5, 50, 60}, 0x4},
    {"first lowest shared", {5, 50, 5}, 0x14},
    {"another lower", {50, 5, 60}, 0x10},
    {"single cartridge with ink", {70}, 0x4},
};
INSTANTIATE_TEST_SUITE_P(Levels, CInkStateTest, ::testing::ValuesIn(kInkStates));

// The count of 200 must be clamped to LUM_STATUS_MAX_INKS; the 0 at index 9 lies within that bound
// and is the first other with a class, giving 0x10.
TEST(InkStateTest, CountAboveTheFieldIsBounded) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byInkCount = 200;   // never produced by the decoders; a caller's stray record
    for (int i = 0; i < LUM_STATUS_MAX_INKS; ++i) sb.byInkLevel[i] = 50;
    sb.byInkLevel[9] = 0;
    EXPECT_EQ(GetInkState(sb), 0x10);
}

// Each case sets byWarningCount, so entries left from a longer earlier case are ignored. {0x50,
// 0x11} has no nibble 2, 4 or 3 and picks 0x11; {0x50, 0x61} matches no nibble and falls back to
// the first warning.
TEST(WarningChoiceTest, ByHighNibble) {
    StatusBuff sb;
    InitStatusBuff(sb);
    EXPECT_EQ(ChooseWarningCode(sb), 0xFF);
    const struct { std::vector<uint8_t> w; int nChosen; } cases[] = {
        {{0x10, 0x31, 0x45, 0x22}, 0x22},
        {{0x10, 0x31, 0x45}, 0x45},
        {{0x10, 0x31}, 0x31},
        {{0x50, 0x11}, 0x11},
        {{0x50, 0x61}, 0x50},
    };
    for (const auto& c : cases) {
        sb.byWarningCount = uint8_t(c.w.size());
        for (size_t i = 0; i < c.w.size(); ++i) sb.byWarning[i] = c.w[i];
        EXPECT_EQ(ChooseWarningCode(sb), c.nChosen);
    }
}

// Status numbers 2 and 20 fix the word without looking at the record; otherwise both levels at 0
// give ink state 0x14, which counts only with status 8 or error 5.
TEST(InkEndWordTest, Rules) {
    StatusBuff sb;
    InitStatusBuff(sb);
    EXPECT_EQ(GetInkEndWord(sb, 2), 20);
    EXPECT_EQ(GetInkEndWord(sb, 20), 10);
    EXPECT_EQ(GetInkEndWord(sb, 3), 0);
    sb.byInkCount = 2;
    sb.byInkLevel[0] = 0;
    sb.byInkLevel[1] = 0;
    EXPECT_EQ(GetInkEndWord(sb, 9), 0) << "no ink-out error, status not 8";
    sb.byStatus = 8;
    EXPECT_EQ(GetInkEndWord(sb, 19), 20);
    sb.byStatus = 0;
    sb.byError = 5;
    EXPECT_EQ(GetInkEndWord(sb, 9), 20);
    // With levels 0 and 40 only the first cartridge is out, state 0x4, so the word drops back to
    // 0.
    sb.byInkLevel[1] = 40;
    EXPECT_EQ(GetInkEndWord(sb, 3), 0);
}

// --- whole decode -------------------------------------------------------

DecodedStatus Decode(uint32_t dwChannel, const Bytes& reply, int nForced = 0, bool bButtonFlag = false,
                     int nButtonValue = 0, bool bShutOffDefOn = false, bool* pbOk = nullptr) {
    StatusDecodeRequest req;
    req.dwChannel = dwChannel;
    req.nForcedStatusNo = nForced;
    req.bButtonFlag = bButtonFlag;
    req.nButtonValue = nButtonValue;
    req.bShutOffDefOn = bShutOffDefOn;
    DecodedStatus d;
    // An empty reply is passed as a null pointer, taking the decoder's no-reply path.
    const bool bOk = DecodeStatusReply(req, reply.empty() ? nullptr : reply.data(), reply.size(), d);
    // With pbOk the caller checks a failure itself; without it every decode must succeed.
    if (pbOk) {
        *pbOk = bOk;
    } else {
        EXPECT_TRUE(bOk);
    }
    return d;
}

// Runs the binary forms through the whole decode on the local channel: kind 1, the info row of the
// same real number, and the icon row of that row's icon state.
TEST(DecodeStatusTest, EverySituationFindsItsRow) {
    for (const auto& s : kSituations) {
        const DecodedStatus d = Decode(LUM_CHANNEL_LOCAL, BinaryOf(s));
        EXPECT_TRUE(d.bValid);
        EXPECT_EQ(d.nStatusNo, s.nStatusNo) << s.pszWhy;
        EXPECT_EQ(d.row.nRealStatusNo, s.nStatusNo) << s.pszWhy;
        EXPECT_EQ(d.nCodeRow, s.nCodeRow) << s.pszWhy;
        EXPECT_EQ(d.row.nKind, 1);
        EXPECT_EQ(d.icon.nIconState, d.row.nIconState) << s.pszWhy;
    }
}

TEST(DecodeStatusTest, MalformedReplyGivesNothing) {
    bool bOk = true;
    // A text reply holding only an ER field is refused.
    Decode(LUM_CHANNEL_LOCAL, Text("ER:05;"), 0, false, 0, false, &bOk);
    EXPECT_FALSE(bOk);
    Decode(LUM_CHANNEL_LOCAL, Bytes{'x', 'y', 'z'}, 0, false, 0, false, &bOk);
    EXPECT_FALSE(bOk) << "neither header";
    // On the HBM channel these bytes do not decode as an HBM reply, so the call fails.
    Decode(LUM_CHANNEL_HBM, Bytes{'x', 'y', 'z', 0xFE, 1, 22}, 0, false, 0, false, &bOk);
    EXPECT_FALSE(bOk) << "hbm channel without hbm";
}

// This channel gives kind 0, so no reply is decoded, the number stays -1 and the kind 0 fallback
// is the last row, 34.
TEST(DecodeStatusTest, OtherChannelTakesTheKindZeroDefault) {
    const DecodedStatus d = Decode(0x10000004, Text("ST:04;"));
    EXPECT_EQ(d.nKind, 0);
    EXPECT_FALSE(d.bValid);
    EXPECT_EQ(d.nRowIndex, 34);
    EXPECT_EQ(d.row.nStatusStrId, 2002);
}

// Channel 0 with no reply: only the forced number picks the row, and the buttons stay as the table
// has them.
TEST(DecodeStatusTest, ForcedSearchingOnKindZero) {
    const DecodedStatus d = Decode(0, {}, LUM_STATUSNO_SEARCHING);
    EXPECT_EQ(d.nRowIndex, 33);
    EXPECT_EQ(d.row.nRealStatusNo, 1000);
    EXPECT_EQ(d.row.nButton1, LUM_BUTTON_CLOSE);
}

// The forced number picks the row, but the reply is still decoded into sb.
TEST(DecodeStatusTest, ForcedNumberReplacesTheDecodedOne) {
    const DecodedStatus d = Decode(LUM_CHANNEL_LOCAL, Text("ST:04;"), 22);
    EXPECT_TRUE(d.bValid);
    EXPECT_EQ(d.sb.byStatus, 4);
    EXPECT_EQ(d.row.nRealStatusNo, 22);
}

// An unknown number falls back to its kind's -1 row: 30 for kind 1, 32 for kind 2, 34 for kind 0;
// HBM number 22 has its own row, 31.
TEST(DecodeStatusTest, UnknownNumberFallsBackToTheKindRow) {
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, Text("ST:04;"), 555).nRowIndex, 30);
    EXPECT_EQ(Decode(LUM_CHANNEL_HBM, Hbm({Rec(0xFE, {99})})).nRowIndex, 32);
    EXPECT_EQ(Decode(LUM_CHANNEL_HBM, Hbm({Rec(0xFE, {22})})).nRowIndex, 31);
    EXPECT_EQ(Decode(0, {}, 555).nRowIndex, 34);
}

// Only kind 1 fills sb, so an HBM reply leaves bValid false.
TEST(DecodeStatusTest, HbmReplyHasNoStatusBuffer) {
    const DecodedStatus d = Decode(LUM_CHANNEL_HBM, Hbm({Rec(0xFE, {22})}));
    EXPECT_EQ(d.nKind, 2);
    EXPECT_FALSE(d.bValid);
}

// The local channel with no reply keeps the number -1 and takes kind 1's fallback row.
TEST(DecodeStatusTest, KindOneWithoutReplyTakesTheFallback) {
    const DecodedStatus d = Decode(LUM_CHANNEL_LOCAL, {});
    EXPECT_FALSE(d.bValid);
    EXPECT_EQ(d.row.nRealStatusNo, -1);
    EXPECT_EQ(d.row.nKind, 1);
}

// "IQ:0000" reads two empty cartridges (0x14), giving 20; "IQ:0050" has only the first out (0x4),
// giving 0; "ST:01;WR:43;" decodes to number 20, whose word is 10.
TEST(DecodeStatusTest, InkEndWordStored) {
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, Text("ST:00;ER:05;IQ:0000;")).sb.wInkEnd, 20);
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, Text("ST:00;ER:05;IQ:0050;")).sb.wInkEnd, 0);
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, Text("ST:01;WR:43;")).sb.wInkEnd, 10);
}

// Status 1 with warning 67 decodes to number 20; the 0x26 record here sets shut-off mode 1, so the
// row takes the shut-off outline, string and icon 8 regardless of the profile.
TEST(DecodeStatusTest, ShutOffModeOneShowsTheShutOffStatus) {
    const Bytes reply = Binary({Rec(0x01, {1}), Rec(0x04, {67}), Rec(0x26, {0, 0, 0, 0, 1})});
    const DecodedStatus d = Decode(LUM_CHANNEL_LOCAL, reply);
    EXPECT_EQ(d.row.nRealStatusNo, 20);
    EXPECT_EQ(d.row.nOutlineId, 4009);
    EXPECT_EQ(d.row.nStatusStrId, 3102);
    EXPECT_EQ(d.row.nIconState, 8);
    EXPECT_EQ(d.icon.nIconState, 8);
    EXPECT_EQ(d.icon.nFrameId, 510);
}

// Mode 2 switches to the shut-off string only when the profile flag is set; mode 0 never does.
TEST(DecodeStatusTest, ShutOffModeTwoFollowsTheProfile) {
    const Bytes reply = Text("ST:01;WR:43;");   // no shut-off record: mode stays 2
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, reply).row.nStatusStrId, 3101);
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, reply, 0, false, 0, true).row.nStatusStrId, 3102);
    const Bytes mode0 = Binary({Rec(0x01, {1}), Rec(0x04, {67}), Rec(0x26, {0, 0, 0, 0, 0})});
    EXPECT_EQ(Decode(LUM_CHANNEL_LOCAL, mode0, 0, false, 0, true).row.nStatusStrId, 3101);
}

struct CButtonCase {
    const char* pszWhy;
    uint32_t dwChannel;
    int nForced;
    bool bFlag;
    int nValue;
    int nButton1, nButton2;
};
class CButtonTest : public ::testing::TestWithParam<CButtonCase> {};
// Channel 0 gets no reply so the forced number alone picks the row; other channels decode "ST:04;"
// and are then forced.
TEST_P(CButtonTest, Adjusted) {
    const auto& c = GetParam();
    const Bytes reply = c.dwChannel == 0 ? Bytes{} : Text("ST:04;");
    const DecodedStatus d = Decode(c.dwChannel, reply, c.nForced, c.bFlag, c.nValue);
    EXPECT_EQ(d.row.nButton1, c.nButton1) << c.pszWhy;
    EXPECT_EQ(d.row.nButton2, c.nButton2) << c.pszWhy;
}
// Number 5's row has buttons 1606 and 1608; number 6's first is the job cancel, turned to OK even
// with a button value; number 1's close alone and number 59's print-queue second are left
// untouched.
const CButtonCase kButtons[] = {
    {"local channel keeps the row", LUM_CHANNEL_LOCAL, 5, false, 0, 1606, 1608},
    {"network channel: OK only", LUM_CHANNEL_NETWORK, 5, false, 0, 1601, 0},
    {"button flag: OK only", LUM_CHANNEL_LOCAL, 5, true, 0, 1601, 0},
    {"button value keeps the first", LUM_CHANNEL_NETWORK, 5, false, 1, 1606, 0},
    {"job cancel always becomes OK", LUM_CHANNEL_NETWORK, 6, false, 1, 1601, 0},
    {"close alone is left", LUM_CHANNEL_NETWORK, 1, false, 0, 1600, 0},
    {"print-queue row left to the caller", LUM_CHANNEL_NETWORK, 59, false, 0, 1600, 1614},
    {"no channel: no change", 0, 1000, false, 0, 1600, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, CButtonTest, ::testing::ValuesIn(kButtons));

// --- tables ---------------------------------------------------------------

TEST(StatusTablesTest, EveryCodeTableNumberHasAKindOneRow) {
    // Every number the status-code table can yield needs a kind 1 info row of that real number, so
    // a decoded number never falls back.
    for (const StatusCodeEntry& e : GetStatusCodeTable()) {
        const int i = SearchStatusInfoIndex(1, e.nStatusNo);
        ASSERT_GE(i, 0) << e.nStatusNo;
        EXPECT_EQ(GetStatusInfoTable()[i].nRealStatusNo, e.nStatusNo);
    }
}

// Every info row's icon state, and the shut-off icon DecodeStatusReply sets, must have an icon
// row; states 0 and 10 have none.
TEST(StatusTablesTest, EveryIconStateResolves) {
    for (const StatusInfoEntry& e : GetStatusInfoTable()) {
        const StatusIconEntry* p = FindStatusIcon(e.nIconState);
        ASSERT_NE(p, nullptr) << e.nIconState;
        EXPECT_EQ(p->nIconState, e.nIconState);
    }
    EXPECT_NE(FindStatusIcon(LUM_ICON_SHUTOFF), nullptr);
    EXPECT_EQ(FindStatusIcon(0), nullptr);
    EXPECT_EQ(FindStatusIcon(10), nullptr);
}

// Each kind has a -1 row; the kind 0 one is the last row, which a kind 0 search finds, and an
// unknown kind finds nothing.
TEST(StatusTablesTest, EveryKindHasAFallbackAndTheEndRowIsLast) {
    for (int nKind : {0, 1, 2}) EXPECT_GE(SearchStatusInfoIndex(nKind, -1), 0) << nKind;
    const auto rows = GetStatusInfoTable();
    EXPECT_EQ(rows.back().nKind, 0);
    EXPECT_EQ(rows.back().nRealStatusNo, -1);
    EXPECT_EQ(SearchStatusInfoIndex(0, -1), int(rows.size()) - 1);
    EXPECT_EQ(SearchStatusInfoIndex(3, 1), -1);
}

// Number 59's print-queue second button is the row DecodeStatusReply leaves for the caller to
// settle with the spooler.
TEST(StatusTablesTest, CommunicationErrorAndOfflineRows) {
    for (int n : {21, 22, 59}) EXPECT_GE(SearchStatusInfoIndex(1, n), 0) << n;
    EXPECT_EQ(GetStatusInfoTable()[SearchStatusInfoIndex(1, 59)].nButton2, LUM_BUTTON_PRINT_QUEUE);
}

}  // namespace
