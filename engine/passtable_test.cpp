#include "engine/passtable.h"

#include "engine/convert.h"
#include "engine/sequencer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kolt {
namespace {

void* TestAlloc(void* ctx, uint32_t cb) {
    ++*static_cast<int*>(ctx);
    return std::malloc(cb);
}
void TestFree(void* ctx, void* p) {
    --*static_cast<int*>(ctx);
    std::free(p);
}

struct CTableSpec {
    int16_t type;
    int32_t firstY, lastY;
    std::vector<int16_t> feeds;
    std::vector<int16_t> ranges;   // pairs
    std::vector<int16_t> selectors;
    std::vector<int16_t> subPasses;
};

// Owns the lists a group points at, as the loaded tables do.
class CGroupFixture {
public:
    CGroupFixture(int16_t pitch, uint16_t yOffset, std::vector<CTableSpec> specs) : m_specs(std::move(specs)) {
        for (auto& s : m_specs) {
            CPassTable t{};
            t.type = s.type;
            t.firstY = s.firstY;
            t.lastY = s.lastY;
            t.feedCount = int16_t(s.feeds.size());
            t.selectorCount = int16_t(s.selectors.size());
            t.subPassCount = int16_t(s.subPasses.size());
            t.feeds = s.feeds.data();
            t.ranges = s.ranges.data();
            t.selectors = s.selectors.data();
            t.subPasses = s.subPasses.data();
            m_tables.push_back(t);
        }
        m_group.pitch = pitch;
        m_group.yOffset = yOffset;
        m_group.tableCount = int32_t(m_tables.size());
        m_group.tables = m_tables.data();
    }
    ~CGroupFixture() {
        PlanRelease(m_plan, m_mem);
        EXPECT_EQ(m_live, 0) << "every plan allocation is freed";
    }
    int Plan(int32_t pageEnd, int32_t minOffset = 0) {
        if (int rc = PlanCopyGroup(m_plan, m_group, m_mem)) return rc;
        return Layout(m_plan, pageEnd, minOffset, &m_mem);
    }
    CPlan& plan() { return m_plan; }
    CPhaseGroup& group() { return m_group; }

private:
    std::vector<CTableSpec> m_specs;
    std::vector<CPassTable> m_tables;
    CPhaseGroup m_group{};
    int m_live = 0;
    CPlanMemory m_mem{&m_live, TestAlloc, TestFree};
    CPlan m_plan{};
};

// Prints per (line, selector) how many nozzles print it and in which states.
struct CCoverage {
    std::map<std::pair<int, int>, std::vector<int>> states;
};

CCoverage Cover(CPlan& plan, int32_t planeOffset = 0) {
    CCoverage cov;
    for (int32_t n = 0; n < PlanPasses(plan); ++n) {
        EXPECT_TRUE(Assign(plan, n, planeOffset, 12)) << "pass " << n;
        for (int i = 0; i < plan.nozzleCount; ++i) {
            if (plan.rec.state[i] == NOZZLE_OFF) continue;
            const int line = plan.rec.y + i * plan.group.pitch;
            cov.states[{line, plan.rec.selector}].push_back(plan.rec.state[i]);
        }
    }
    return cov;
}

TEST(PassY, FeedsStepCyclically) {
    const int16_t feeds[] = {4, 3};
    const int16_t ranges[] = {0, 1, 0, 1};
    CPassTable t{};
    t.feedCount = 2;
    t.feeds = feeds;
    t.ranges = ranges;
    t.cycleFeed = 7;
    const int32_t want[] = {0, 4, 7, 11, 14, 18};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(PassY(t, p), want[p]) << p;
    t.startIndex = 1;   // a cycle started at the second feed
    EXPECT_EQ(PassY(t, 1), 3);
    EXPECT_EQ(PassY(t, 2), 7);
}

// Body only: 7 nozzles at pitch 4, feed 7, two selectors at each position.
// Every line of the page is printed once per selector, all plain.
CGroupFixture SimpleWeave() {
    return CGroupFixture(4, 28, {{PASS_BODY, 0, 0, {0, 7}, {0, 7, 0, 7}, {1, 2}, {1}}});
}

TEST(Layout, LastLineZeroEndsAtPageEnd) {
    auto f = SimpleWeave();
    ASSERT_EQ(f.Plan(50), 0);
    EXPECT_EQ(f.plan().tables[0].lastY, 49);
    EXPECT_EQ(f.plan().tables[0].firstY, -28) << "group y offset taken off a non-negative first line";
    EXPECT_EQ(f.plan().nozzleCount, 7);
    EXPECT_EQ(f.plan().endRanges, nullptr) << "no end table, no end list";
}

TEST(Layout, BodyCoversEveryLineOncePerSelector) {
    for (int32_t pageEnd : {1, 7, 50, 333}) {
        for (int32_t minOffset : {0, -3}) {
            auto f = SimpleWeave();
            ASSERT_EQ(f.Plan(pageEnd, minOffset), 0);
            for (int32_t off : {0, minOffset}) {
                const CCoverage cov = Cover(f.plan(), off);
                for (int line = 0; line < pageEnd; ++line)
                    for (int sel : {1, 2}) {
                        auto it = cov.states.find({line, sel});
                        ASSERT_NE(it, cov.states.end()) << "line " << line << " sel " << sel << " end " << pageEnd
                                                        << " offset " << off;
                        EXPECT_EQ(it->second, std::vector<int>{NOZZLE_PLAIN}) << line;
                    }
                for (auto& [key, v] : cov.states) {
                    EXPECT_GE(key.first, 0);
                    EXPECT_LT(key.first, pageEnd) << "clipped to the page";
                }
            }
        }
    }
}

TEST(Layout, TrimsPassesThatPrintBelowThePage) {
    auto f = SimpleWeave();
    ASSERT_EQ(f.Plan(50), 0);
    CPlan& p = f.plan();
    // The last pass must still put its first nozzle on the page; one more would not.
    const int32_t last = PassY(p.tables[0], p.bodyPasses - 1);
    EXPECT_LT(last, 50);
    EXPECT_GE(PassY(p.tables[0], p.bodyPasses), 50);
}

TEST(Assign, EmptyRangeMarksNothingAndBeyondIsFalse) {
    CGroupFixture f(4, 0, {{PASS_BODY, 0, 0, {7}, {3, 3}, {1}, {1}}, {PASS_TOP, 0, 0, {7}, {0, 2}, {1}, {1}}});
    ASSERT_EQ(f.Plan(20), 0);
    CPlan& p = f.plan();
    ASSERT_GT(p.bodyPasses, 0);
    ASSERT_TRUE(Assign(p, p.topPasses, 0, 12));
    for (int i = 0; i < p.nozzleCount; ++i) EXPECT_EQ(p.rec.state[i], NOZZLE_OFF);
    EXPECT_FALSE(Assign(p, PlanPasses(p), 0, 12));
    EXPECT_FALSE(Assign(p, -1, 0, 12));
}

TEST(Assign, BodyAltPhaseFollowsThePeriod) {
    auto f = SimpleWeave();
    ASSERT_EQ(f.Plan(300), 0);
    // ((d div D) mod 2 + d mod D) mod 2 with D = 12
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {11, 1}, {12, 1}, {13, 0}, {24, 0}};
    for (auto [d, alt] : cases) {
        ASSERT_TRUE(Assign(f.plan(), d, 0, 12));
        EXPECT_EQ(f.plan().rec.altPhase, alt) << d;
    }
}

TEST(Layout, RefusesTablesThatNeverAdvance) {
    CGroupFixture f(4, 0, {{PASS_BODY, 0, 0, {0}, {0, 7}, {1}, {1}}});
    EXPECT_EQ(f.Plan(50), PLAN_BAD_TABLE);
    CGroupFixture g(0, 0, {{PASS_BODY, 0, 0, {7}, {0, 7}, {1}, {1}}});
    EXPECT_EQ(g.Plan(50), PLAN_BAD_TABLE);
}

// A top phase above a body, an end phase below it: the top passes leave to
// the body what it prints, and the end takes over the body's continuation.
TEST(Assign, TopBodyEndCoverOnce) {
    // Body: 7 nozzles, pitch 4, feed 7, starting at line 0; top: 7 nozzles
    // stepping 1 line so that lines 0..27 get covered from the very top.
    // Continuation: the body's cycle continued to below the page; the end
    // passes step 1 line from the page end region.
    for (int32_t pageEnd : {80, 81, 95, 100, 203}) {
        CGroupFixture f(4, 0,
                        {{PASS_TOP, 0, 27, {1}, {0, 7}, {1}, {1}},
                         {PASS_BODY, 0, -28, {7}, {0, 7}, {1}, {1}},
                         {PASS_CONTINUATION, 0, -1, {7}, {0, 7}, {1}, {1}},
                         {PASS_END, -34, -1, {1}, {0, 7}, {1}, {1}}});
        f.group().endAlignCount = 0;
        ASSERT_EQ(f.Plan(pageEnd), 0) << pageEnd;
        CPlan& p = f.plan();
        EXPECT_GT(p.topPasses, 0);
        EXPECT_GT(p.bodyPasses, 0);
        EXPECT_GT(p.endPasses, 0);
        const CCoverage cov = Cover(p);
        for (int line = 0; line < pageEnd; ++line) {
            auto it = cov.states.find({line, 1});
            ASSERT_NE(it, cov.states.end()) << "line " << line << " page " << pageEnd;
            EXPECT_EQ(it->second.size(), 1u) << "line " << line << " page " << pageEnd;
        }
    }
}


// In the body, rows shared with a bottom pass become overlap rows only down to
// the bottom table's last line as the plane sees it (last y - plane offset);
// below it the body pass keeps its rows whole.
TEST(Assign, BodyOverlapWithTheBottomStopsAtItsLastLine) {
    // Body: 8 nozzles at pitch 1, a pass every 8 lines from 0. Bottom: the
    // same, from line 4 to line 27, so each body pass meets two bottom passes.
    CGroupFixture f(1, 0,
                    {{PASS_BODY, 0, 0, {8}, {0, 8}, {1}, {1}}, {PASS_BOTTOM, 4, 27, {8}, {0, 8}, {1}, {1}}});
    ASSERT_EQ(f.Plan(64), 0);
    CPlan& p = f.plan();
    ASSERT_EQ(p.tables[1].lastY, 27);
    ASSERT_GE(p.bottomPasses, 4) << "a bottom pass at line 28 too";
    ASSERT_GT(p.bodyPasses, 3);
    struct CCase {
        int32_t planeOffset;
        int lastOverlapNozzle;   // of body pass 3 (lines 24..31 before the offset)
    };
    for (const CCase c : {CCase{0, 3}, CCase{2, 1}, CCase{-2, 5}, CCase{4, -1}}) {
        ASSERT_TRUE(Assign(p, p.topPasses + 3, c.planeOffset, 12));
        for (int i = 0; i < 8; ++i) {
            const int want = i <= c.lastOverlapNozzle ? NOZZLE_OVERLAP : NOZZLE_PLAIN;
            EXPECT_EQ(p.rec.state[i], want) << "offset " << c.planeOffset << " nozzle " << i;
        }
    }
}

// A plan that takes over at a line (a restart below a blank stretch, a switch
// at a gap's edge) lays its passes out from a head span above that line and
// prints no row above it: every line from there on is printed once per
// selector, for every plane offset, and nothing above it.
TEST(Assign, PlanPrintsFromItsStartLine) {
    for (int32_t start : {0, 5, 13, 40}) {
        for (int32_t planeOffset : {0, -2, -3}) {
            // 7 nozzles at pitch 4, two selectors per position, feed 7; the
            // y offset puts the first pass's last nozzle on the start line.
            CGroupFixture f(4, 24, {{PASS_BODY, start, 0, {0, 7}, {0, 7, 0, 7}, {1, 2}, {1}}});
            const int32_t pageEnd = start + 90;
            ASSERT_EQ(f.Plan(pageEnd, planeOffset), 0);
            f.plan().startLine = start;
            const CCoverage cov = Cover(f.plan(), planeOffset);
            const std::string at = "start " + std::to_string(start) + " offset " + std::to_string(planeOffset);
            for (const auto& [key, states] : cov.states)
                EXPECT_GE(key.first, start) << at << ": row above the start line";
            for (int line = start; line < pageEnd; ++line)
                for (int sel : {1, 2}) {
                    const auto it = cov.states.find({line, sel});
                    ASSERT_NE(it, cov.states.end()) << at << " line " << line << " sel " << sel;
                    EXPECT_EQ(it->second.size(), 1u) << at << " line " << line << " sel " << sel;
                }
        }
    }
}

// The states Assign gives the rows of edge-band, overlap and combined tables,
// and the converter each state prints with (shipped mode flags: no mask
// tables, dot-state flag set).
struct CStateCase {
    const char* name;
    std::vector<CTableSpec> tables;
    int32_t pageEnd;
    int32_t pass;                 // pass number in the plan
    std::vector<uint8_t> states;  // per nozzle
    std::vector<int> slots;       // converter slot per nozzle (-1: idle)
};

TEST(Assign, NozzleStatesAndTheirConverters) {
    const int off = -1;
    const CStateCase cases[] = {
        // Body pass 2 on line 16: the type-3 band (nozzles 0, 1) is edge A,
        // the type-4 band (6, 7) edge B.
        {"edge bands in the body",
         {{PASS_BODY, 0, 0, {8}, {0, 8}, {1}, {0, 1}},
          {PASS_EDGE_TOP, 0, 0, {8}, {0, 2}, {1}, {0, 1}},
          {PASS_EDGE_END, 0, 0, {8}, {6, 8}, {1}, {0, 1}}},
         64, 2,
         {2, 2, 1, 1, 1, 1, 3, 3},
         {CONV_SPLIT_A, CONV_SPLIT_A, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_SPLIT_B, CONV_SPLIT_B}},
        // Top pass 0 (lines 0..7): lines 4 and 5 are printed by the later
        // type-3 pass on line 4 too, so they take edge state B.
        {"later edge pass in the top",
         {{PASS_TOP, 0, 15, {8}, {0, 8}, {1}, {0}}, {PASS_EDGE_TOP, 4, 0, {8}, {0, 2}, {1}, {0}}},
         64, 0,
         {1, 1, 1, 1, 3, 3, 1, 1},
         {CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_SPLIT_B, CONV_SPLIT_B, CONV_PLAIN, CONV_PLAIN}},
        // Body pass 3 (lines 24..31) of dot phase 1 shares lines 24..27 with
        // the bottom pass on line 20: overlap rows, split A for phase 1.
        {"overlap with the bottom",
         {{PASS_BODY, 0, 0, {8}, {0, 8}, {1}, {1}}, {PASS_BOTTOM, 4, 27, {8}, {0, 8}, {1}, {1}}},
         64, 3,
         {5, 5, 5, 5, 1, 1, 1, 1},
         {CONV_SPLIT_A, CONV_SPLIT_A, CONV_SPLIT_A, CONV_SPLIT_A, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN}},
        // Body pass 1 (lines 8..15, dot phase 0) meets the type-7 pass on
        // line 4 (phase 1, lines 4..11) and the one on line 12: combined A.
        {"combined with a type-7 table",
         {{PASS_BODY, 0, 0, {8}, {0, 8}, {1}, {0}}, {PASS_COMBINED_A, 4, 0, {8}, {0, 8}, {1}, {1}}},
         64, 1,
         {7, 7, 7, 7, 7, 7, 7, 7},
         {CONV_SPLIT_B, CONV_SPLIT_B, CONV_SPLIT_B, CONV_SPLIT_B, CONV_SPLIT_B, CONV_SPLIT_B, CONV_SPLIT_B,
          CONV_SPLIT_B}},
        // A type-8 table of half-width passes (lines 4..7, 12..15, ...):
        // the rows it shares are combined B, the others stay plain.
        {"combined with a type-8 table",
         {{PASS_BODY, 0, 0, {8}, {0, 8}, {1}, {0}}, {PASS_COMBINED_B, 4, 0, {8}, {0, 4}, {1}, {1}}},
         64, 1,
         {1, 1, 1, 1, 6, 6, 6, 6},
         {CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_PLAIN, CONV_SPLIT_A, CONV_SPLIT_A, CONV_SPLIT_A, CONV_SPLIT_A}},
    };
    for (const CStateCase& c : cases) {
        CGroupFixture f(1, 0, c.tables);
        ASSERT_EQ(f.Plan(c.pageEnd), 0) << c.name;
        CPlan& p = f.plan();
        ASSERT_TRUE(Assign(p, c.pass, 0, 12)) << c.name;
        ASSERT_EQ(size_t(p.nozzleCount), c.states.size()) << c.name;
        for (int i = 0; i < p.nozzleCount; ++i) {
            EXPECT_EQ(int(p.rec.state[i]), int(c.states[i])) << c.name << " nozzle " << i;
            const int slot = p.rec.state[i] == NOZZLE_OFF
                                 ? off
                                 : KoltSeqConverterSlot(p.rec.state[i], p.rec.subPass, p.rec.altPhase, false, false, true);
            EXPECT_EQ(slot, c.slots[i]) << c.name << " nozzle " << i;
        }
    }
}

// The converter choice for every state against the mode's mask tables,
// dot-state flag, the pass's dot phase and its alternate phase.
TEST(ConverterChoice, EveryStateAndModeFlag) {
    struct CCase {
        uint8_t state;
        uint16_t subPass;
        int16_t altPhase;
        bool mask1, mask2, dotState;
        int slot;
    };
    const CCase cases[] = {
        {NOZZLE_PLAIN, 0, -1, true, true, false, CONV_PLAIN},
        {NOZZLE_OVERLAP, 1, -1, false, false, true, CONV_SPLIT_A},
        {NOZZLE_OVERLAP, 0, -1, true, true, true, CONV_SPLIT_B},
        {NOZZLE_OVERLAP, 2, 1, false, false, false, CONV_SPLIT_B},
        {NOZZLE_COMBINED_B, 0, -1, false, true, true, CONV_MASK2},
        {NOZZLE_COMBINED_B, 1, -1, true, false, true, CONV_SPLIT_A},
        {NOZZLE_COMBINED_A, 0, -1, false, true, false, CONV_MASK2_INV},
        {NOZZLE_COMBINED_A, 1, 0, true, false, false, CONV_SPLIT_B},
        // Edge rows with mask table 1: the dot-state flag picks by state,
        // else the alternate phase picks.
        {NOZZLE_EDGE_A, 0, 1, true, false, true, CONV_MASK1},
        {NOZZLE_EDGE_B, 0, 0, true, false, true, CONV_MASK1_INV},
        {NOZZLE_EDGE_A, 0, 1, true, false, false, CONV_MASK1_INV},
        {NOZZLE_EDGE_B, 0, 0, true, false, false, CONV_MASK1},
        {NOZZLE_EDGE_B, 0, -1, true, false, false, CONV_MASK1},
        // Without mask table 1: the split converters the same way.
        {NOZZLE_EDGE_A, 0, 0, false, true, true, CONV_SPLIT_A},
        {NOZZLE_EDGE_B, 0, 1, false, false, true, CONV_SPLIT_B},
        {NOZZLE_EDGE_A, 0, 1, false, false, false, CONV_SPLIT_B},
        {NOZZLE_EDGE_B, 0, 0, false, false, false, CONV_SPLIT_A},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(KoltSeqConverterSlot(c.state, c.subPass, c.altPhase, c.mask1, c.mask2, c.dotState), c.slot)
            << "state " << int(c.state) << " sub-pass " << c.subPass << " alt " << c.altPhase << " mask1 " << c.mask1
            << " mask2 " << c.mask2 << " dot state " << c.dotState;
}

// Each line of [0, pageEnd) of selector 1: one plain row, or split rows of
// two passes. Returns the first line that is not, or -1.
int FirstBadLine(const CCoverage& cov, int32_t pageEnd) {
    for (int line = 0; line < pageEnd; ++line) {
        const auto it = cov.states.find({line, 1});
        if (it == cov.states.end()) return line;
        const std::vector<int>& v = it->second;
        const bool one = v.size() == 1 && v[0] == NOZZLE_PLAIN;
        const bool split = v.size() == 2 && v[0] != NOZZLE_PLAIN && v[1] != NOZZLE_PLAIN;
        if (!one && !split) return line;
    }
    return -1;
}

// With a bottom phase, the end passes start below the rows that the body and
// bottom passes of their selector already print. Pitch 1, no alignment: the
// body prints to 16 lines above the page end, two bottom passes of 8 nozzles
// 4 lines apart (sharing 4 lines) to 8 lines above it, and the end pass built
// from the continuation starts 8 lines above it with all 8 nozzles: its first
// 4 rows are the second bottom pass's last 4, so it keeps nozzles 4..7, unless
// the bottom passes print another selector.
TEST(EndRanges, BottomTrimStartsTheEndBelowTheBottomPasses) {
    struct CCase {
        int32_t pageEnd;
        int16_t bottomSelector;
        int16_t wantFirst;   // end pass 0's first nozzle after the trim
    };
    for (const CCase c : {CCase{64, 1, 4}, CCase{72, 1, 4}, CCase{96, 1, 4}, CCase{64, 2, 0}}) {
        const std::string at = "page " + std::to_string(c.pageEnd) + " bottom selector " + std::to_string(c.bottomSelector);
        CGroupFixture f(1, 0,
                        {{PASS_BODY, 0, -24, {8}, {0, 8}, {1}, {0, 1}},
                         {PASS_BOTTOM, -16, -9, {4}, {0, 8}, {c.bottomSelector}, {0, 1}},
                         {PASS_CONTINUATION, -16, 0, {4}, {0, 8}, {1}, {0, 1}},
                         {PASS_END, -8, -1, {8}, {0, 8}, {1}, {0, 1}}});
        ASSERT_EQ(f.Plan(c.pageEnd), 0) << at;
        CPlan& p = f.plan();
        ASSERT_EQ(p.bottomPasses, 2) << at;
        ASSERT_EQ(p.continuationPasses, 2) << at;
        ASSERT_EQ(p.endPasses, 1) << at;
        EXPECT_EQ(p.endRanges[0].first, c.wantFirst) << at;
        EXPECT_EQ(p.endRanges[0].end, 8) << at;
        if (c.bottomSelector != 1) continue;
        // No end row on a line the body or the bottom prints for its selector,
        // and every line of the page still printed once (or split in two).
        EXPECT_EQ(FirstBadLine(Cover(p), c.pageEnd), -1) << at;
    }
}

// Hand-over chains: a continuation whose passes are narrower than the end
// passes cannot give an end pass all its rows down to the pass's last line;
// the rest is handed to the next continuation entry whose first row is the
// line handed on, and so on, and entries used up that way are not matched
// again. Pitch 1; body and continuation 4 nozzles every 4 lines, the end
// passes 8 or 12 nozzles from 12 lines above the page end.
TEST(EndRanges, NarrowContinuationHandsRowsOn) {
    struct CCase {
        const char* name;
        int16_t endFeed, endWidth;
        std::vector<CEndRange> want;
    };
    const CCase cases[] = {
        // End pass 0 (lines 52..59) takes entry 0 (52..55) and entry 1 (56..59)
        // by one hand-over; end pass 1 starts at entry 2 (60..63).
        // Entries 0 and 2 are continuation passes 13 and 15: dot phase 1.
        {"one hand-over", 8, 8, {{0, 8, 1, 1}, {0, 8, 1, 1}}},
        // End pass 1 on line 56 finds entry 1 used up by pass 0's hand-over:
        // its first row is entry 2's (line 60, nozzle 4). Pass 2 finds nothing.
        {"used entry not matched again", 4, 8, {{0, 8, 1, 1}, {4, 8, 1, 1}}},
        // One end pass of 12 rows: entries 0, 1 and 2 by two hand-overs.
        {"chain of two", 12, 12, {{0, 12, 1, 1}}},
    };
    for (const CCase& c : cases) {
        std::vector<int16_t> endRange = {0, c.endWidth};
        CGroupFixture f(1, 0,
                        {{PASS_BODY, 0, -16, {4}, {0, 4}, {1}, {0, 1}},
                         {PASS_CONTINUATION, 0, 0, {4}, {0, 4}, {1}, {0, 1}},
                         {PASS_END, -12, -1, {c.endFeed}, endRange, {1}, {0, 1}}});
        ASSERT_EQ(f.Plan(64), 0) << c.name;
        CPlan& p = f.plan();
        ASSERT_EQ(p.bodyPasses, 13) << c.name;
        ASSERT_EQ(p.continuationPasses, 3) << c.name;
        ASSERT_EQ(p.endPasses, int32_t(c.want.size())) << c.name;
        for (size_t e = 0; e < c.want.size(); ++e) {
            EXPECT_EQ(p.endRanges[e].first, c.want[e].first) << c.name << " end pass " << e;
            EXPECT_EQ(p.endRanges[e].end, c.want[e].end) << c.name << " end pass " << e;
            EXPECT_EQ(p.endRanges[e].selector, c.want[e].selector) << c.name << " end pass " << e;
            EXPECT_EQ(p.endRanges[e].subPass, c.want[e].subPass) << c.name << " end pass " << e;
        }
        EXPECT_EQ(FirstBadLine(Cover(p), 64), -1) << c.name;
    }
}

}  // namespace
}  // namespace kolt
