// The status window's pure decisions as tables: dialog-type transitions,
// forced status numbers, sounds, the second caller's request and the
// remembered position.
#include "statuswindow/detailrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ dialog types

struct CTransitionCase {
    // Dialog type before the decision; the case texts call 1 popup, 2 detail, 3 progress and 4
    // hidden.
    int nType;
    // Together with nQueued and fError this goes through ConditionCode, so a case states the job
    // situation rather than a raw code.
    bool fPrinting;
    int nQueued;
    bool fError;
    bool fAutoHide;
    bool fSameStatus;
    bool fHelp;
    // Row index that DecideDialogType reports through its out parameter; it counts from 0 in
    // ConditionTable.
    int nRow;       // expected row, -1 none
    // Type that DecideDialogType returns: 0 closes the window and -1 means that no row fitted.
    int nNewType;   // expected new type, -1 none, 0 close
    const char* pszWhy;
};

// Each case is traced through the real table. In the first case the printer is not printing and
// has 2 jobs queued with no error, so the code is 0x401; auto-hide is on, so row 0 (flags 0x10401)
// fits first and gives type 4. The last case shows that ConditionCode treats a count of -1 like 0,
// which makes the code 0x101 and leads to row 8.
const CTransitionCase kTransitions[] = {
    {2, false, 2, false, true, false, false, 0, 4, "detail with queued jobs and auto-hide hides"},
    {2, false, 2, false, false, false, false, 12, 2, "detail with queued jobs stays detail without auto-hide"},
    {3, false, 1, false, true, false, false, 1, 4, "progress waiting hides with auto-hide"},
    {4, false, 1, false, false, false, false, 2, 4, "hidden stays hidden while waiting"},
    {4, false, 1, true, false, true, false, 3, 4, "hidden error, same real status: stays hidden"},
    {4, false, 1, true, false, false, false, 4, 1, "hidden error, new real status: pops up"},
    {1, false, 1, true, false, false, false, 5, 1, "popup error with queued jobs stays popup"},
    {3, false, 0, false, true, false, true, 6, 4, "ready with auto-hide and help open hides"},
    {3, false, 0, false, true, false, false, 7, 0, "ready with auto-hide closes"},
    {1, false, 0, false, true, true, false, 7, 0, "popup start closes when ready"},
    {3, false, 0, false, false, false, false, 8, 2, "ready without auto-hide becomes detail"},
    {1, false, 0, true, true, false, false, 9, 2, "ready with an error is detail, auto-hide or not"},
    {2, false, 0, true, false, false, false, 9, 2, "jam on an idle printer shows detail"},
    {2, true, 0, false, false, false, false, 10, 3, "printing without error shows progress"},
    {4, true, 3, false, true, false, false, 10, 3, "printing wins over the queue count"},
    {3, true, 0, true, false, false, false, 11, 1, "error while printing pops up"},
    {1, false, 3, false, false, false, false, 12, 2, "popup waiting without error is detail"},
    {2, false, 3, true, false, false, false, 13, 2, "detail waiting with error stays detail"},
    {4, false, -1, false, false, false, false, 8, 2, "a negative queue count is no queue"},
};

// Runs the RowAndType check once for each kTransitions entry.
class TransitionTest : public ::testing::TestWithParam<CTransitionCase> {};

TEST_P(TransitionTest, RowAndType) {
    const auto& c = GetParam();
    // The facts are built the way CheckDialogCondition builds them: the code comes from
    // ConditionCode and the three requirement flags are passed straight in.
    ConditionFacts f{c.nType, ConditionCode(c.fPrinting, c.nQueued, c.fError), c.fAutoHide, c.fSameStatus, c.fHelp};
    // The row starts at -2, which no case expects, so a call that never writes the row fails even
    // where -1 is expected.
    int nRow = -2;
    EXPECT_EQ(DecideDialogType(f, &nRow), c.nNewType) << c.pszWhy;
    // Checking the row as well as the type catches a case that reaches the right type through a
    // different row.
    EXPECT_EQ(nRow, c.nRow) << c.pszWhy;
}

// ValuesIn expands the array into one test per entry.
INSTANTIATE_TEST_SUITE_P(Table, TransitionTest, ::testing::ValuesIn(kTransitions));

// Counts the rows up to the type-0 terminator, checks a few stored flag words, and proves that
// every reachable code has a row.
TEST(ConditionTableTest, StoredFormAndEnd) {
    const ConditionRow* t = ConditionTable();
    int n = 0;
    while (t[n].nType != 0) ++n;
    // The terminator is not counted, so the table holds 14 rows plus its end row.
    ASSERT_EQ(n, 14);
    // 0x10401 is the auto-hide requirement (0x10000) plus the waiting, no-error code 0x401.
    EXPECT_EQ(t[0].nFlags, 0x10401);
    // 0x20402 is the same-status requirement (0x20000) plus waiting with an error (0x402); this is
    // the row 3 that keeps a hidden window hidden.
    EXPECT_EQ(t[3].nFlags, 0x20402);
    // 0x110101 combines the help-window requirement 0x100000, auto-hide 0x10000 and the ready,
    // no-error code 0x101.
    EXPECT_EQ(t[6].nFlags, 0x110101);
    // Row 7 is the close row that the "ready with auto-hide" cases reach.
    EXPECT_EQ(t[7].nNewType, 0);
    // Every code the situation can give is covered by some "any type" row.
    for (int nCode : {0x101, 0x102, 0x201, 0x202, 0x401, 0x402})
        for (int nType : {1, 2, 3, 4}) {
            // With every extra requirement false, only rows without requirements can fit, so each
            // of the six codes in each of the four types must have such a fallback row.
            ConditionFacts f{nType, nCode, false, false, false};
            EXPECT_GE(FindConditionRow(f), 0) << nCode << " in type " << nType;
        }
}

// The high byte comes from printing, then from a positive queue count, then defaults to ready; the
// low byte is 1 or 2 depending on the error flag.
TEST(ConditionTableTest, CodeFromSituation) {
    EXPECT_EQ(ConditionCode(false, 0, false), 0x101);
    EXPECT_EQ(ConditionCode(false, 0, true), 0x102);
    EXPECT_EQ(ConditionCode(true, 0, false), 0x201);
    // Printing wins even with 5 jobs queued, so the code is 0x202 and not 0x402.
    EXPECT_EQ(ConditionCode(true, 5, true), 0x202);
    EXPECT_EQ(ConditionCode(false, 1, false), 0x401);
    EXPECT_EQ(ConditionCode(false, 7, true), 0x402);
}

// ConditionCode never produces the high byte 3, so 0x301 matches no row even with every
// requirement met, and the type is -1.
TEST(ConditionTableTest, UnknownCodeFitsNoRow) {
    ConditionFacts f{2, 0x301, true, true, true};
    EXPECT_EQ(DecideDialogType(f), -1);
}

// ------------------------------------------------------------ forced numbers

TEST(ForcedStatusTest, Results) {
    // Only -2, -3 and -4 map to a number (16, 22, 59); every other result, -1 included, returns 0
    // and leaves the choice to ForcedErrorStatus.
    struct { int nResult, nForced; } cases[] = {{-2, 16}, {-3, 22}, {-4, 59}, {-1, 0}, {0, 0}, {1, 0}, {-17, 0}};
    for (auto c : cases) EXPECT_EQ(ForcedStatusForResult(c.nResult), c.nForced) << c.nResult;
}

// The order of precedence is: offline gives 59; otherwise option 1 gives 22 whether or not errors
// are visible; otherwise visible errors give 21; otherwise 1000, searching.
TEST(ForcedStatusTest, ErrorStatus) {
    struct { bool fOffline; int nOption; bool fVisible; int nForced; const char* why; } cases[] = {
        {true, 1, true, 59, "offline wins"},
        {true, 0, false, 59, "offline wins over the grace period"},
        {false, 1, true, 22, "model shows status errors"},
        {false, 1, false, 22, "the model's error status is no communication error to hold back"},
        {false, 0, true, 21, "plain communication error"},
        {false, -1, true, 21, "option not read yet"},
        {false, 0, false, 1000, "grace period shows searching"},
        {false, -1, false, 1000, "grace period, option not read"},
    };
    // The option value -1 behaves like 0 in every pairing.
    for (auto c : cases) EXPECT_EQ(ForcedErrorStatus(c.fOffline, c.nOption, c.fVisible), c.nForced) << c.why;
}

// ComStatus 1 gives 0 (read the stored status) even when the printer is offline. The values 3, 4
// and 5 give the same numbers as the results -2, -3 and -4. Any other value falls back to 59 when
// the printer is offline and to 21 otherwise, never to searching.
TEST(ForcedStatusTest, DefStatusFromComStatus) {
    struct { uint32_t dw; bool fOffline; int n; } cases[] = {
        {1, true, 0}, {3, false, 16}, {4, false, 22}, {5, false, 59}, {0, false, 21}, {2, false, 21},
        {2, true, 59}, {0xFFFFFFFF, false, 21}};
    for (auto c : cases) EXPECT_EQ(DefStatusForComStatus(c.dw, c.fOffline), c.n) << c.dw;
}

// ------------------------------------------------------------ sounds

TEST(SoundTest, OncePerChangeWhileActive) {
    // While inactive, the last sound status is reset to -1 and nothing plays. While active, the
    // new last value is always the current simple number, even when the sound is off or no module
    // exists, so switching the sound on later does not replay the same status.
    struct { bool fActive; int nSimple, nLast; bool fFlag, fModule; bool fPlay; int nNewLast; const char* why; } cases[] = {
        {false, 5, 5, true, true, false, -1, "not printing resets"},
        {false, 5, -1, true, true, false, -1, "not printing never plays"},
        {true, 5, -1, true, true, true, 5, "first status plays"},
        {true, 5, 5, true, true, false, 5, "same status twice plays once"},
        {true, 6, 5, false, true, false, 6, "sound switched off: remembered, silent"},
        {true, 6, 5, true, false, false, 6, "no module: remembered, silent"},
        {true, 0, 5, true, true, true, 0, "back to ready plays its sound too"},
    };
    for (auto c : cases) {
        // DecideSound gets no status object; fPlay already reflects both the change check and the
        // two enabling flags.
        const SoundDecision d = DecideSound(c.fActive, c.nSimple, c.nLast, c.fFlag, c.fModule);
        EXPECT_EQ(d.fPlay, c.fPlay) << c.why;
        EXPECT_EQ(d.nNewLast, c.nNewLast) << c.why;
    }
}

// ------------------------------------------------------------ the request

// Builds a job-information block: header, item table, flag area, then data.
struct CItem {
    // The parser reads only key 10 as the job id and key 11 as the option; any other key is
    // skipped.
    uint32_t dwKey;
    // The data is stored as undelimited text, so its length comes only from the item's size field.
    std::string sData;   // empty with fNoData: offset 0
    // When set, the entry's offset and size stay 0, which the parser reads as the number zero.
    bool fNoData = false;
};
// The layout is a 24-byte header, then 16-byte entries, then the flag bytes, then each item's data
// in order. The header holds the total size at offset 0, the table offset at 4, the table size at
// 8, the item count at 16 and the flag count at 20. Each entry holds the data offset at +0, the
// data size at +4 and the key at +8.
std::vector<uint8_t> Block(const std::vector<CItem>& items, const std::vector<uint8_t>& flags) {
    // The initial size excludes item data, which is appended later so that each data offset is
    // known when it is written.
    std::vector<uint8_t> b(24 + 16 * items.size() + flags.size());
    auto put = [&b](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put(4, 24);
    put(8, uint32_t(16 * items.size()));
    put(16, uint32_t(items.size()));
    put(20, uint32_t(flags.size()));
    // The flags are copied right after the table and before any data, so data offsets start past
    // them.
    std::memcpy(b.data() + 24 + 16 * items.size(), flags.data(), flags.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t e = 24 + 16 * i;
        put(e + 8, items[i].dwKey);
        if (items[i].fNoData) continue;
        // The offset is the current end of the buffer, which is where the insert below places this
        // item's text.
        put(e, uint32_t(b.size()));
        put(e + 4, uint32_t(items[i].sData.size()));
        b.insert(b.end(), items[i].sData.begin(), items[i].sData.end());
    }
    // The total size is written last because every insert above grows the buffer.
    put(0, uint32_t(b.size()));
    return b;
}

// For example, the flag byte 8 turns a block with a job and an option into IGNORE. A job id of
// 2147483647 is rejected like an overflow. When an overflowing later key-10 entry follows a valid
// one, the earlier id of 12 is kept. With only an option present the kind is DETAIL, yet the
// option is still returned.
TEST(RequestTest, Kinds) {
    struct { std::vector<CItem> items; std::vector<uint8_t> flags; int nKind; uint32_t dwJob, dwOption; const char* why; } cases[] = {
        {{{10, "1234"}, {11, "5"}}, {}, LUM_REQUEST_ADDJOB, 1234, 5, "job and option"},
        {{{11, "5"}, {10, "1234"}}, {1, 2}, LUM_REQUEST_ADDJOB, 1234, 5, "order and other flags do not matter"},
        {{{10, "77"}}, {}, LUM_REQUEST_ADDJOB, 77, 0, "job without option"},
        {{{10, "1234"}, {11, "5"}}, {3, 8}, LUM_REQUEST_IGNORE, 0, 0, "flag 8 asks for nothing"},
        {{}, {}, LUM_REQUEST_DETAIL, 0, 0, "no entries: detail"},
        {{{11, "5"}}, {}, LUM_REQUEST_DETAIL, 0, 5, "option alone: detail"},
        {{{10, "99999999999"}}, {}, LUM_REQUEST_DETAIL, 0, 0, "job id beyond 32 bits is ignored"},
        {{{10, "2147483647"}}, {}, LUM_REQUEST_DETAIL, 0, 0, "the saturated value is ignored"},
        {{{10, "12"}, {10, "4294967296"}}, {}, LUM_REQUEST_ADDJOB, 12, 0, "an overflowing later entry keeps the earlier"},
        {{{10, "abc"}}, {}, LUM_REQUEST_DETAIL, 0, 0, "no number"},
        {{{10, "", true}}, {}, LUM_REQUEST_DETAIL, 0, 0, "offset 0 reads as zero: no job"},
        {{{10, " 42xyz"}}, {}, LUM_REQUEST_ADDJOB, 42, 0, "leading blanks, trailing text"},
        {{{10, "9"}, {12, "13"}}, {}, LUM_REQUEST_ADDJOB, 9, 0, "other keys are not read"},
    };
    for (const auto& c : cases) {
        const auto b = Block(c.items, c.flags);
        // The whole buffer is passed as received, so the block's own total size equals cbReceived.
        const DetailRequest r = ParseDetailRequest(b.data(), b.size());
        EXPECT_EQ(r.nKind, c.nKind) << c.why;
        EXPECT_EQ(r.dwJobId, c.dwJob) << c.why;
        EXPECT_EQ(r.dwOption, c.dwOption) << c.why;
    }
}

// The bytes appended after the block lie beyond its claimed size, and the item's size of 2 already
// limits the digits read to "12".
TEST(RequestTest, NumberIsReadWithinItsSize) {
    // "12" followed by "34" that belongs to nothing: only the item's two bytes count.
    auto b = Block({{10, "12"}}, {});
    // The total size at offset 0 was written before these pushes, so the block still claims its
    // old length.
    b.push_back('3');
    b.push_back('4');
    const DetailRequest r = ParseDetailRequest(b.data(), b.size());
    EXPECT_EQ(r.dwJobId, 12u);
}

// Each break overwrites one 4-byte field of a valid block; offsets 24 and 28 are the first entry's
// data offset and size. Every such block must give NONE rather than a partial result.
TEST(RequestTest, MalformedBlocksAskForNothing) {
    const auto good = Block({{10, "1234"}, {11, "5"}}, {1});
    struct { size_t at; uint32_t value; const char* why; } breaks[] = {
        {0, 0, "total size 0"},
        {0, 0xFFFFFFFF, "total size beyond what arrived"},
        {0, 10, "total size below the header"},
        {4, 0xFFFFFFF0, "item table past the end"},
        {8, 0xFFFFFFFF, "item table size wraps"},
        {16, 0x7FFFFFFF, "more items than the table holds"},
        {16, 0x80000000, "negative item count"},
        {20, 0xFFFF, "flag area past the end"},
        {24, 0xFFFFFF00, "item data past the end"},
        {28, 0xFFFFFFFF, "item size wraps"},
    };
    for (auto c : breaks) {
        auto b = good;
        // The copy keeps good untouched for the next break.
        std::memcpy(&b[c.at], &c.value, 4);
        EXPECT_EQ(ParseDetailRequest(b.data(), b.size()).nKind, LUM_REQUEST_NONE) << c.why;
    }
    // Fewer bytes arrived than the block claims.
    EXPECT_EQ(ParseDetailRequest(good.data(), good.size() - 1).nKind, LUM_REQUEST_NONE);
    // Three bytes is less than the 24-byte header.
    EXPECT_EQ(ParseDetailRequest(good.data(), 3).nKind, LUM_REQUEST_NONE);
    // A null block is rejected even when the size claims data.
    EXPECT_EQ(ParseDetailRequest(nullptr, 100).nKind, LUM_REQUEST_NONE);
    // More bytes arrived than the block claims: the block itself is read.
    auto longer = good;
    // The extra '9' bytes lie outside the claimed total, so they neither break the block nor
    // extend its numbers.
    longer.resize(good.size() + 100, '9');
    EXPECT_EQ(ParseDetailRequest(longer.data(), longer.size()).nKind, LUM_REQUEST_ADDJOB);
}

// ------------------------------------------------------------ position

TEST(PositionTest, RememberedOrFallback) {
    // Window 300 x 200 on a work area of 1000 x 700.
    struct { int x, y, nType; int xWant, yWant; bool fFallback; const char* why; } cases[] = {
        {100, 50, 1, 100, 50, false, "remembered inside"},
        {LUM_POS_UNSET, LUM_POS_UNSET, 1, 350, 250, true, "never stored: centre for a popup"},
        {LUM_POS_UNSET, LUM_POS_UNSET, 2, 350, 250, true, "centre for detail"},
        {LUM_POS_UNSET, LUM_POS_UNSET, 3, 700, 500, true, "bottom-right for progress"},
        {LUM_POS_UNSET, 10, 4, 700, 10, true, "only the axis outside moves"},
        {1000, 700, 1, 1000, 700, false, "exactly at the edge stays"},
        {1001, 0, 1, 350, 0, true, "one past the edge"},
        {-300, -200, 1, -300, -200, false, "touching from the left stays"},
        {-301, -201, 3, 700, 500, true, "off the left and top"},
        {INT32_MIN, INT32_MAX, 2, 350, 250, true, "extremes do not wrap"},
    };
    for (auto c : cases) {
        // With a 300 x 200 window on a 1000 x 700 work area, the centre is ((1000-300)/2,
        // (700-200)/2) = (350, 250) and the bottom-right corner is (700, 500). A coordinate is
        // kept from -300 to 1000 on x and from -200 to 700 on y, both ends included, as the edge
        // cases show. INT32_MIN and INT32_MAX must be caught without overflowing.
        const PopupPosition p = ComputePopupPosition(c.x, c.y, 300, 200, 1000, 700, c.nType);
        EXPECT_EQ(p.x, c.xWant) << c.why;
        EXPECT_EQ(p.y, c.yWant) << c.why;
        // fFallback is set whenever either axis was replaced.
        EXPECT_EQ(p.fFallback, c.fFallback) << c.why;
    }
}

}  // namespace
