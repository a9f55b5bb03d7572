// Head offsets, blank pages, refused writes and the query export on the
// shipped model tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kolt_getvalue.h"
#include "engine/kolt_job.h"
#include "engine/sequencer.h"
#include "engine/test_host.h"

namespace {

const char kIds[4] = {1, 2, 3, 0};   // head colour codes 2, 1, 4, 0

struct COpenJob {
    CTestHost host;
    CJobArgs args;
    KOLT_Job* job = nullptr;
    COpenJob(uint8_t key, int variant, int lines = 1400, int16_t headAdjust = 0) {
        host.tables = ShippedTables();
        args.mode = {key, variant};
        args.page = {24, lines, 4};
        args.adjust.headAdjust = headAdjust;
    }
    int Start() { return KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks); }
    ~COpenJob() {
        KoltTestCloseJob(job);
        EXPECT_TRUE(host.live.empty()) << "every block freed";
    }
};

struct COffsetCase {
    int16_t adjust;
    int16_t want[4];   // per plane (colour codes 2, 1, 4, 0)
    const char* why;
};

class CHeadOffsetTest : public ::testing::TestWithParam<COffsetCase> {};

TEST_P(CHeadOffsetTest, PlaneOffsets) {
    const COffsetCase& c = GetParam();
    COpenJob j(0x70, 0, 1400, c.adjust);
    ASSERT_EQ(j.Start(), 0);
    ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(j.job->seq->planeOffset[p], c.want[p]) << c.why << " plane " << p;
}

// Colours 1, 2, 0, 4 have row offsets 0, 0, 2, 4 and head rows 400, 320, 80, 0.
const COffsetCase kOffsetCases[] = {
    {0, {0, 0, -4, -2}, "no adjustment: minus the row offsets"},
    // code 4 at row 0: (400 x 100 x 10 / 400) x 720 / 25400 = 28, + 5, / 10 = 3 -> 3 - 4;
    // code 2: 200 x 720 / 25400 = 5, + 5 -> 1; then the largest (1) is taken off every plane.
    {100, {0, -1, -2, -1}, "slant moves the rows, largest made 0"},
    {-100, {-1, 0, -7, -4}, "negative slant rounds away from zero"},
};
INSTANTIATE_TEST_SUITE_P(Shipped, CHeadOffsetTest, ::testing::ValuesIn(kOffsetCases));

TEST(Sequencer, OrderNumbersRankTheRowOffsets) {
    COpenJob j(0x70, 0);
    ASSERT_EQ(j.Start(), 0);
    ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0);
    const int16_t want[4] = {0, 0, 2, 1};   // row offsets 0, 0, 4, 2
    for (int p = 0; p < 4; ++p) EXPECT_EQ(j.job->seq->planeOrder[p], want[p]);
    // Head start offset -618 of variant 0, minus the smallest offset, plus the smallest -rowOff.
    EXPECT_EQ(j.job->seq->startY, -618 + 4 - 4);
}

TEST(Sequencer, BlankPageWritesOnlyThePageHeader) {
    for (uint8_t key : {0x70, 0xD0}) {
        for (int variant = 0; variant < 5; ++variant) {
            COpenJob j(key, variant);
            ASSERT_EQ(j.Start(), 0);
            ASSERT_EQ(KOLT_StartPage(j.job, 5, kIds), 0);
            std::vector<uint8_t> zero(24 * 4, 0);
            const uint8_t* lines[1] = {zero.data()};
            for (int y = 0; y < 1400; y += 3) {
                KOLT_DrawRecord rec{lines, 24, 1, y};
                ASSERT_EQ(KOLT_DrawData(j.job, &rec), 0);
            }
            ASSERT_EQ(KOLT_EndPage(j.job), 0);
            const uint8_t method = key == 0x70 ? 112 : 208;
            const std::vector<uint8_t> header = {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x14,
                                                 0x1B, 0x28, 0x6D, 0x01, 0x00, method,
                                                 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11};
            EXPECT_EQ(j.host.output, header) << "key " << int(key) << " variant " << variant;
        }
    }
}

// Refuses the n-th Write; every other call goes to the test host.
int g_writeCalls = 0;
int g_refuseAt = 0;
KOLT_PFN_WRITE g_passOn = nullptr;
uint8_t KOLT_CALL CountingWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t end) {
    if (++g_writeCalls == g_refuseAt) return 0;
    return g_passOn(ctx, b, n, end);
}

TEST(Sequencer, RefusedWriteGivesItsCodeAndLeaksNothing) {
    const std::vector<int> codes = {331, 332, 333, 334, 335, 336, 337, 338, 339, 341, 342};
    std::vector<uint8_t> ink(24 * 4);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(i * 37 + 11);
    int refusals = 0;
    for (int n = 1; n < 400; ++n) {
        COpenJob j(0x70, 2);
        g_passOn = j.host.callbacks.Write;
        j.host.callbacks.Write = CountingWrite;
        g_writeCalls = 0;
        g_refuseAt = n;
        ASSERT_EQ(j.Start(), 0);
        int rc = KOLT_StartPage(j.job, 0, kIds);
        const uint8_t* lines[1] = {ink.data()};
        for (int y = 0; y < 1400 && rc == 0; ++y) {
            KOLT_DrawRecord rec{lines, 24, 1, y};
            rc = KOLT_DrawData(j.job, &rec);
        }
        const int end = KOLT_EndPage(j.job);
        if (rc == 0) rc = end;
        if (g_writeCalls < n) {
            EXPECT_EQ(rc, 0);
            break;   // every write of the page happened before the n-th
        }
        ++refusals;
        EXPECT_NE(std::find(codes.begin(), codes.end(), rc), codes.end()) << "write " << n << " gave " << rc;
        EXPECT_NE(j.job->state, KOLT_STATE_PAGE) << "the page is over";
        KOLT_EndJob(j.job);
        j.job = nullptr;
    }
    EXPECT_GT(refusals, 20) << "the sweep reached the bands";
}

// A group that answers queries (the shipped ones refuse them all).
void AllowQueries(KOLT_Job* job) {
    KoltPhaseSet& ph = *job->tables->phases;
    for (int32_t g = 0; g < ph.groupCount; ++g) ph.groups[g].queryFlag = 1;
}

TEST(GetValue, ChecksInOrder) {
    COpenJob j(0x70, 0);
    ASSERT_EQ(j.Start(), 0);
    KOLT_ValueRecord out;
    std::memset(&out, 0x5A, sizeof out);
    const KOLT_ValueRecord before = out;
    EXPECT_EQ(KOLT_GetValue(nullptr, 0, &out), 22);
    EXPECT_EQ(KOLT_GetValue(j.job, 0, nullptr), 22);
    EXPECT_EQ(KOLT_GetValue(j.job, 2, &out), 22);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "refusals leave the record alone";
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 54) << "no page open";
    EXPECT_EQ(KOLT_GetValue(j.job, 0, &out), 61) << "shipped groups refuse queries";
    ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0);
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 61);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST(GetValue, BlankSkipVariantRefused) {
    COpenJob j(0x70, 1);
    ASSERT_EQ(j.Start(), 0);
    AllowQueries(j.job);
    KOLT_ValueRecord out{};
    EXPECT_EQ(KOLT_GetValue(j.job, 0, &out), 62);
}

TEST(GetValue, SelectorZeroDescribesTheFirstGroup) {
    for (int variant : {0, 2}) {
        COpenJob j(0x70, variant);
        ASSERT_EQ(j.Start(), 0);
        AllowQueries(j.job);
        KOLT_ValueRecord out;
        std::memset(&out, 0x5A, sizeof out);
        ASSERT_EQ(KOLT_GetValue(j.job, 0, &out), 0);
        EXPECT_EQ(out.hasTop, 1);
        EXPECT_EQ(out.hasEnd, 1);
        EXPECT_EQ(out.hasBottomPlan, variant == 2 ? 1 : 0);
        EXPECT_EQ(out.topSkip, variant == 2 ? 56 : 0);
        EXPECT_EQ(out.bodyEndY, 0x5A5A5A5A) << "selector 0 leaves the selector-1 fields";
    }
}

// The further modes' groups answer queries as designed.
TEST(GetValue, FurtherModesAnswer) {
    for (uint8_t key : {0x74, 0xD1}) {
        for (int variant : {0, 1, 2, 4}) {
            const std::string at = "key " + std::to_string(key) + " variant " + std::to_string(variant);
            COpenJob j(key, variant);
            ASSERT_EQ(j.Start(), 0) << at;
            KOLT_ValueRecord out{};
            if (variant == 1) {
                EXPECT_EQ(KOLT_GetValue(j.job, 0, &out), 62) << at << ": the blank-skip variant";
                continue;
            }
            ASSERT_EQ(KOLT_GetValue(j.job, 0, &out), 0) << at;
            EXPECT_EQ(out.hasTop, 1);
            EXPECT_EQ(out.hasEnd, 1);
            EXPECT_EQ(out.hasBottomPlan, variant == 2 ? 1 : 0) << at;
            EXPECT_EQ(out.topSkip, variant == 2 ? 56 : 0) << at;
            ASSERT_EQ(KOLT_StartPage(j.job, 3, kIds), 0) << at;
            std::memset(&out, 0x5A, sizeof out);
            ASSERT_EQ(KOLT_GetValue(j.job, 1, &out), 0) << at;
            const kolt::CPlan& p = j.job->seq->plan;
            // A variant with a bottom plan reports zero positions.
            const int32_t want = variant == 2 ? 0 : kolt::PassY(p.tables[p.iEnd], 0) + j.job->seq->minOffset;
            EXPECT_EQ(out.bodyEndY, want) << at;
            EXPECT_EQ(out.endGap, 0) << at;
            EXPECT_EQ(out.hasTop, 0x5A) << "selector 1 leaves the selector-0 fields";
        }
    }
}

// The bottom-phase modes' plans have bottom passes: the body ends at the
// pass before them (its last pass, the one the first bottom pass shares its
// rows with), and no end gap is reported. Neither group has a top or end table;
// variant 2 has a bottom plan, which counts as an end.
TEST(GetValue, BottomPhaseModesAnswer) {
    for (uint8_t key : {0x76, 0xD3}) {
        for (int variant : {0, 2, 3, 4}) {
            const std::string at = "key " + std::to_string(key) + " variant " + std::to_string(variant);
            COpenJob j(key, variant);
            ASSERT_EQ(j.Start(), 0) << at;
            KOLT_ValueRecord out{};
            ASSERT_EQ(KOLT_GetValue(j.job, 0, &out), 0) << at;
            EXPECT_EQ(out.hasTop, 0) << at;
            EXPECT_EQ(out.hasBottomPlan, variant == 2 ? 1 : 0) << at;
            EXPECT_EQ(out.hasEnd, variant == 2 ? 1 : 0) << at;
            ASSERT_EQ(KOLT_StartPage(j.job, 3, kIds), 0) << at;
            kolt::CPlan& p = j.job->seq->plan;
            ASSERT_GT(p.bottomPasses, 0) << at;
            ASSERT_TRUE(kolt::Assign(p, p.topPasses + p.bodyPasses - 1, j.job->seq->minOffset, j.job->mode->passPeriod));
            const int32_t want = p.rec.y;
            std::memset(&out, 0x5A, sizeof out);
            ASSERT_EQ(KOLT_GetValue(j.job, 1, &out), 0) << at;
            EXPECT_EQ(out.bodyEndY, want) << at;
            EXPECT_NE(out.bodyEndY, 0) << at;
            EXPECT_EQ(out.endGap, 0) << at;
        }
    }
}

// What pages of the designed tables never reach: a plan without bottom and
// end passes (both positions 0, or 254 when the end gap is asked of a pass
// that does not exist), a scratch record that cannot be allocated (252), a
// body feed that makes the end gap negative (stored, 253).
TEST(GetValue, CodesOfPlansThePagesDoNotReach) {
    COpenJob j(0x74, 0);
    ASSERT_EQ(j.Start(), 0);
    ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0);
    kolt::CPlan& p = j.job->seq->plan;
    KoltPhaseGroup& first = j.job->tables->phases->groups[j.job->tables->phases->planKind[0]];
    KOLT_ValueRecord out{};

    const int32_t endPasses = p.endPasses;
    p.endPasses = 0;
    ASSERT_EQ(p.bottomPasses, 0);
    first.endGapFlag = 0;
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 0);
    EXPECT_EQ(out.bodyEndY, 0);
    EXPECT_EQ(out.endGap, 0);
    first.endGapFlag = 1;
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 254) << "the pass after the body does not exist";
    EXPECT_EQ(out.bodyEndY, 0);
    EXPECT_EQ(out.endGap, 0x5A5A5A5A) << "left untouched";
    p.endPasses = endPasses;

    j.host.failAllocAt = j.host.allocCalls + 1;
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 252);
    EXPECT_EQ(out.endGap, 0x5A5A5A5A);
    j.host.failAllocAt = 0;

    kolt::CPassTable& body = p.tables[p.iBody];
    // The feeds are the loaded table's list (the plan reads them in place).
    int16_t& feed = const_cast<int16_t*>(body.feeds)[(int64_t(body.startIndex) + p.bodyPasses) % body.feedCount];
    const int16_t saved = feed;
    feed = -1000;
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 253);
    EXPECT_LT(out.endGap, 0) << "a negative gap is stored";
    feed = saved;
    EXPECT_EQ(KOLT_GetValue(j.job, 1, &out), 0);
    EXPECT_EQ(out.endGap, 0);
}

TEST(GetValue, SelectorOneReadsWithoutDisturbingThePage) {
    std::vector<uint8_t> ink(24 * 4);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(i * 13 + 5);
    std::vector<uint8_t> plain, asked;
    for (bool ask : {false, true}) {
        COpenJob j(0x70, 0);
        ASSERT_EQ(j.Start(), 0);
        AllowQueries(j.job);
        ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0);
        const uint8_t* lines[1] = {ink.data()};
        for (int y = 0; y < 1400; ++y) {
            KOLT_DrawRecord rec{lines, 24, 1, y};
            ASSERT_EQ(KOLT_DrawData(j.job, &rec), 0);
            if (ask && y % 97 == 0) {
                KOLT_ValueRecord out{};
                ASSERT_EQ(KOLT_GetValue(j.job, 1, &out), 0);
                // The end passes carry the body's cycle on: the pass after the
                // body is one regular feed below the last body pass.
                EXPECT_EQ(out.endGap, 0);
                const kolt::CPlan& p = j.job->seq->plan;
                EXPECT_EQ(out.bodyEndY, kolt::PassY(p.tables[p.iEnd], 0) + j.job->seq->minOffset);
            }
        }
        ASSERT_EQ(KOLT_EndPage(j.job), 0);
        (ask ? asked : plain) = j.host.output;
    }
    EXPECT_EQ(asked, plain) << "queries change nothing the page writes";
}

}  // namespace

namespace {

// The tiny model's page, byte for byte. Worked out by hand from the tiny
// model (modeltables/tiny_model.hex): one plane, 1 bit per dot, gather 1,
// three nozzles at pitch 2, feed 3, group y offset 3, ring 8, threshold 0.
// Page: 1 byte per line, 6 lines, x 0; lines 80 01 00 FF 18 00.
//  - marginWidth 1 x 1 x 1 = 1 byte; rounded line 1 + 1 = 2 bytes; every
//    stored line has left extent 0 and right extent 0 + (2 - 0 - 1) = 1, so a
//    band starts at byte 0 and is 2 - 0 - 1 = 1 byte wide: row bytes 1, made
//    even: 2 (the converter's second byte is the empty low half).
//  - Head offset 0, start y = head start 0; the body's first line 0 - 3 = -3,
//    last line 6 - 1 = 5: passes at -3, 0, 3 (6 is past the page).
//  - The loop waits for min(ring 8, page 6) = 6 lines, then writes:
//    pass -3: nozzles on lines -3, -1 (above the page, blank) and 1 (01);
//    pass 0: lines 0 (80), 2 (blank), 4 (18); pass 3: lines 3 (FF), 5 (blank),
//    7 (below the page, blank). Threshold 0: every band raw (compression 0).
const uint8_t kTinyPage[] = {
    0x1B, 0x28, 0x44, 0x04, 0x00, 0xD0, 0x02, 0x01, 0x01,   // unit: base 720, 720/720, 720/720
    0x1B, 0x28, 0x6D, 0x01, 0x00, 0x01,                     // print method: mode table 1
    0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01,               // dot size 1 (no colour function: L 0)
    0x1B, 0x28, 0x76, 0x04, 0x00, 0xFD, 0xFF, 0xFF, 0xFF,   // move 0 -> -3
    0x1B, 0x69, 0x00, 0x00, 0x01, 0x02, 0x00, 0x03, 0x00,   // colour 0, raw, 1 bit, 2 bytes, 3 rows
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00,                     // (-3) (-1) line 1
    0x0D,
    0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00,   // move -3 -> 0
    0x1B, 0x69, 0x00, 0x00, 0x01, 0x02, 0x00, 0x03, 0x00,
    0x80, 0x00, 0x00, 0x00, 0x18, 0x00,                     // lines 0, 2, 4
    0x0D,
    0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00,   // move 0 -> 3
    0x1B, 0x69, 0x00, 0x00, 0x01, 0x02, 0x00, 0x03, 0x00,
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,                     // lines 3, 5, (7)
    0x0D,
};

TEST(TinyModel, PageComesOutAsWorkedOutByHand) {
    for (bool pairs : {false, true}) {
        CTestHost host;
        host.tables = TinyTables();
        CJobArgs a;
        a.mode = {0x01, 0};
        a.page = {1, 6, 1};
        KOLT_Job* job = nullptr;
        ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0);
        const char id[1] = {0};
        ASSERT_EQ(KOLT_StartPage(job, 0, id), 0);
        const uint8_t data[6] = {0x80, 0x01, 0x00, 0xFF, 0x18, 0x00};
        for (int y = 0; y < 6; y += pairs ? 2 : 1) {
            const uint8_t* lines[2] = {&data[y], &data[y + 1]};
            KOLT_DrawRecord rec{lines, 1, int16_t(pairs ? 2 : 1), y};
            ASSERT_EQ(KOLT_DrawData(job, &rec), 0);
        }
        ASSERT_EQ(KOLT_EndPage(job), 0);
        KOLT_EndJob(job);
        EXPECT_EQ(host.output, std::vector<uint8_t>(std::begin(kTinyPage), std::end(kTinyPage))) << pairs;
        EXPECT_TRUE(host.live.empty());
    }
}

}  // namespace

namespace {

// The page's plan is allocated at StartPage; drawing a page that needs no
// re-plan allocates nothing.
TEST(Sequencer, DrawDataAllocatesNothingWithoutReplan) {
    for (uint8_t key : {0x70, 0xD0}) {
        COpenJob j(key, 0);
        ASSERT_EQ(j.Start(), 0);
        ASSERT_EQ(KOLT_StartPage(j.job, 3, kIds), 0);
        std::vector<uint8_t> ink(24 * 4);
        for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(i * 29 + 3);
        const int before = j.host.allocCalls;
        const uint8_t* lines[1] = {ink.data()};
        for (int y = 0; y < 1400; ++y) {
            KOLT_DrawRecord rec{lines, 24, 1, y};
            ASSERT_EQ(KOLT_DrawData(j.job, &rec), 0);
        }
        ASSERT_EQ(KOLT_EndPage(j.job), 0);
        EXPECT_EQ(j.host.allocCalls, before) << "key " << int(key);
        EXPECT_GT(j.host.output.size(), 1000u);
    }
}

}  // namespace

namespace {

// Give up on a page that keeps writing or re-planning far past any real
// page's length, so that an endless pass loop fails here instead of hanging
// the run.
int g_boundedCalls = 0;
KOLT_PFN_WRITE g_boundedPassOn = nullptr;
constexpr int kWriteBound = 2000000;
constexpr int kAllocBound = 200000;
uint8_t KOLT_CALL BoundedWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t end) {
    if (++g_boundedCalls > kWriteBound) return 0;
    return g_boundedPassOn(ctx, b, n, end);
}

struct CEdgeCase {
    uint8_t key;
    int32_t gap;         // the caller's table's edge-search gap, lines
    int32_t blankFrom;   // first blank line
    int32_t blankTo;     // first inked line after the blank stretch
    const char* why;
};

class CEdgeSearchTest : public ::testing::TestWithParam<CEdgeCase> {};

// A caller's table may hold any gap length: after a plan switch the new
// plan's first passes lie above the switch line, and a search that looked
// there again found the previous stretch's gap or ink and switched back for
// ever. Whatever the weave, the page must end: printed, or failed with a code.
TEST_P(CEdgeSearchTest, PageEnds) {
    const CEdgeCase& c = GetParam();
    COpenJob j(c.key, 4);
    g_boundedPassOn = j.host.callbacks.Write;
    j.host.callbacks.Write = BoundedWrite;
    g_boundedCalls = 0;
    j.host.failAllocAt = kAllocBound;
    ASSERT_EQ(j.Start(), 0);
    j.job->tables->mode->gapLength = c.gap;
    ASSERT_NE(j.job->mode->planeMaskFlag, 0) << "variant 4 searches for edges";
    int rc = KOLT_StartPage(j.job, 0, kIds);
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> ink(24 * 4), zero(24 * 4, 0);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(i * 37 + 11);
    for (int y = 0; y < 1400 && rc == 0; ++y) {
        const bool blank = y >= c.blankFrom && y < c.blankTo;
        const uint8_t* lines[1] = {blank ? zero.data() : ink.data()};
        KOLT_DrawRecord rec{lines, 24, 1, y};
        rc = KOLT_DrawData(j.job, &rec);
    }
    if (rc == 0) rc = KOLT_EndPage(j.job);
    EXPECT_LE(g_boundedCalls, kWriteBound) << c.why << ": the pass loop never ended";
    EXPECT_LT(j.host.allocCalls, kAllocBound) << c.why << ": the pass loop re-planned without end";
    // A weave whose end phase cannot fit the stretch before the gap fails
    // the page with the plan's fitting code.
    EXPECT_TRUE(rc == 0 || rc == KOLT_E_SEQ_NO_BODY) << c.why << ": code " << rc;
    EXPECT_NE(j.job->state, KOLT_STATE_PAGE) << c.why;
}

const CEdgeCase kEdgeCases[] = {
    {0x74, 86 * 6 / 2, 250, 1000, "half a head span, long blank stretch"},
    {0x74, 86 * 6 / 2, 600, 1300, "half a head span, blank stretch further down"},
    {0x74, 24, 250, 1000, "short gap"},
    {0xD1, 86 * 6 / 2, 250, 1000, "2880 dpi, half a head span"},
};
INSTANTIATE_TEST_SUITE_P(CallerTables, CEdgeSearchTest, ::testing::ValuesIn(kEdgeCases));

}  // namespace

namespace {

// A continuous page whose plan restarted below a blank stretch (a non-zero
// base): each growth re-plans with the new page end and keeps the base, so
// the grown plan's passes stand where the restarted plan put them.
TEST(Sequencer, ContinuousGrowthKeepsTheRestartBase) {
    for (uint8_t key : {0x75, 0xD2}) {
        const uint32_t id = key == 0x75 ? 117 : 210;
        const std::string at = "key " + std::to_string(key);
        COpenJob j(key, 3, 500);
        // Variant 3 with the blank skip and the ring of variant 1.
        std::vector<uint8_t>& mode = j.host.tables.at(id);
        const size_t variant1 = 64 + 14 * 1, variant3 = 64 + 14 * 3;
        mode[variant3] = 1;
        std::copy(mode.begin() + variant1 + 6, mode.begin() + variant1 + 10, mode.begin() + variant3 + 6);
        ASSERT_EQ(j.Start(), 0) << at;
        ASSERT_EQ(KOLT_StartPage(j.job, 0, kIds), 0) << at;
        std::vector<uint8_t> ink(24 * 4, 0x5A), blank(24 * 4, 0);
        const KoltSequencer* s = j.job->seq;
        const int32_t yOffset = s->plan.group.yOffset;
        int grownWithBase = 0;
        for (int32_t y = 0; y < 2600; ++y) {
            const bool inked = y < 300 || (y >= 1100 && y < 1500) || y >= 2150;
            const uint8_t* lines[1] = {inked ? ink.data() : blank.data()};
            KOLT_DrawRecord rec{lines, 24, 1, y};
            const int32_t endBefore = s->plan.pageEnd;
            const int32_t baseBefore = s->yBase;
            ASSERT_EQ(KOLT_DrawData(j.job, &rec), 0) << at << " line " << y;
            if (s->plan.pageEnd == endBefore || baseBefore == 0 || s->yBase != baseBefore) continue;
            // Grown (not restarted) with a base: the body's first line is still
            // one head span above the restart line.
            ++grownWithBase;
            EXPECT_EQ(s->plan.tables[0].firstY, s->yBase - yOffset) << at << " line " << y;
            EXPECT_GE(s->plan.pageEnd, y + 1) << at;
        }
        EXPECT_GT(grownWithBase, 0) << at << ": the page grew after its restart";
        EXPECT_EQ(KOLT_EndPage(j.job), 0) << at;
    }
}

}  // namespace
