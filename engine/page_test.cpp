// Whole pages through the exports, read back by the virtual printer: every
// designed mode, variant and x offset rebuilds exactly the dots that were sent.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/kolt_job.h"
#include "engine/sequencer.h"
#include "engine/test_host.h"
#include "engine/vprinter.h"
#include "engine/vprinter_job.h"

namespace {

using kolt::test::CPageImage;
using kolt::test::CPrinterSetup;
using kolt::test::CPrintout;

// Text-like content: inked stretches with blank lines and blank margins between.
CPageImage MakeImage(int bytesPerLine, int lines, int planes, uint32_t seed, int density) {
    CPageImage img;
    img.bytesPerLine = bytesPerLine;
    img.lines = lines;
    img.planes = planes;
    img.bytes.assign(size_t(lines) * planes * bytesPerLine, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < lines; ++y) {
        if ((y / 37) % 3 == 2) continue;   // blank bands of lines
        for (int p = 0; p < planes; ++p) {
            if ((y + p * 11) % 29 == 0) continue;   // a blank line of one plane
            const int from = int(rng() % bytesPerLine), to = from + int(rng() % (bytesPerLine - from + 1));
            uint8_t* l = img.Line(y, p);
            for (int b = from; b < to; ++b)
                if (int(rng() % 100) < density) l[b] = uint8_t(rng());
        }
    }
    return img;
}

struct CPageResult {
    int startJob = -1, startPage = -1, draw = 0, endPage = -1;
    CPrintout print;
    int topSkip = 0;
    int pageEnd = 0;
    std::vector<int> headCodes;
    // The sequencer after the last line: the re-plans the page went through.
    int planKind = 0;
    int yBase = 0;   // first line of the last stretch a plan started at
};

// Drives one page through the exports, `draw` handing over its lines, and
// reads the output back with a printer set up from the job's head geometry.
template <class Draw>
CPageResult RunPageWith(CTestHost& host, uint8_t key, int variant, int x, const CPageImage& img, Draw draw,
                        int64_t columnOrigin = 0, int pageLines = 0) {
    CPageResult r;
    CJobArgs args;
    args.mode = {key, variant};
    args.page = {img.bytesPerLine, pageLines > 0 ? pageLines : img.lines, int16_t(img.planes)};
    KOLT_Job* job = nullptr;
    r.startJob = KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks);
    if (r.startJob) return r;
    const char ids[] = {1, 2, 3, 0};
    r.startPage = KOLT_StartPage(job, x, ids);
    CPrinterSetup setup;
    if (r.startPage == 0) {
        const KoltSequencer* s = job->seq;
        kolt::test::SetupFromJob(job, setup);
        setup.columnOrigin = columnOrigin;
        for (int j = 0; j < img.planes; ++j) {
            setup.colourOffset[job->headCodes[j]] = s->planeOffset[j];
            r.headCodes.push_back(job->headCodes[j]);
        }
        r.topSkip = job->mode->topSkip;
        r.draw = draw(job);
        r.pageEnd = job->pageEnd;
        r.planKind = s->planKind;
        r.yBase = s->yBase;
        r.endPage = KOLT_EndPage(job);
    }
    KOLT_EndJob(job);
    r.print = kolt::test::Print(host.output, setup);
    return r;
}

// The same, every line handed over, one or two per call.
CPageResult RunPage(CTestHost& host, uint8_t key, int variant, int x, const CPageImage& img, bool pairs,
                    int64_t columnOrigin = 0, int pageLines = 0) {
    const auto draw = [&](KOLT_Job* job) { return kolt::test::DrawImage(job, img, [&](int) { return pairs; }); };
    return RunPageWith(host, key, variant, x, img, draw, columnOrigin, pageLines);
}

// A page of blank lines.
CPageImage BlankImage(int bytesPerLine, int lines, int planes) {
    CPageImage img;
    img.bytesPerLine = bytesPerLine;
    img.lines = lines;
    img.planes = planes;
    img.bytes.assign(size_t(lines) * size_t(planes) * size_t(bytesPerLine), 0);
    return img;
}

// Rebuilt dots against the sent ones on the printable window; counts mismatches.
int CompareDots(const CPageResult& r, const CPageImage& img, int x, std::string* first) {
    int bad = 0;
    for (int p = 0; p < img.planes; ++p) {
        const auto it = r.print.planes.find(r.headCodes[p]);
        static const kolt::test::CPlane empty;
        const kolt::test::CPlane& pl = it == r.print.planes.end() ? empty : it->second;
        for (int y = 0; y < img.lines; ++y) {
            const int line = y - r.topSkip;
            const bool inWindow = line >= 0 && line < r.pageEnd;
            for (int c = 0; c < img.bytesPerLine * 4; ++c) {
                const uint8_t want = inWindow ? img.Dot(y, p, c) : 0;
                const uint8_t got = pl.Dot(line, x + c);
                if (want != got && bad++ == 0 && first)
                    *first = "plane " + std::to_string(p) + " line " + std::to_string(y) + " col " +
                             std::to_string(c) + " want " + std::to_string(want) + " got " + std::to_string(got);
            }
        }
        // Nothing printed outside the page's columns.
        for (const auto& [line, dots] : pl.dots)
            for (size_t c = 0; c < dots.size(); ++c)
                if (dots[c] && (int(c) < x || int(c) >= x + img.bytesPerLine * 4) && bad++ == 0 && first)
                    *first = "dot outside the page at line " + std::to_string(line);
    }
    return bad;
}

// What a page's run got wrong: the first call that failed, a malformed
// stream, a dot printed twice or the first dot that differs from the sent
// image; empty when the page rebuilt exactly.
std::string PageFault(const CPageResult& r, const CPageImage& img, int x) {
    if (r.startPage != 0) return "StartPage returned " + std::to_string(r.startPage);
    if (r.draw != 0) return "DrawData returned " + std::to_string(r.draw);
    if (r.endPage != 0) return "EndPage returned " + std::to_string(r.endPage);
    if (!r.print.error.empty()) return "malformed stream: " + r.print.error;
    if (r.print.doubleHits != 0) return std::to_string(r.print.doubleHits) + " dots printed twice";
    std::string first;
    if (CompareDots(r, img, x, &first) != 0) return first;
    return "";
}

struct CModeCase {
    uint8_t key;
    const char* name;
};
const CModeCase kModes[] = {{0x70, "112"}, {0x71, "113"}, {0x72, "114"}, {0x73, "115"},
                             {0xD0, "208"}, {0x74, "116"}, {0xD1, "209"},
                             {0x75, "117"}, {0xD2, "210"}, {0x76, "118"}, {0xD3, "211"}};

class CPageSweep : public ::testing::TestWithParam<std::tuple<CModeCase, int>> {};

TEST_P(CPageSweep, RebuildsTheSentDotsAtEveryOffset) {
    const auto [mode, variant] = GetParam();
    const CPageImage img = MakeImage(20, 1300, 4, 1234u + mode.key + variant, 60);
    for (int x = 0; x < 64; ++x) {
        CTestHost host;
        host.tables = ShippedTables();
        const CPageResult r = RunPage(host, mode.key, variant, x, img, x % 2 == 1);
        ASSERT_EQ(r.startJob, 0);
        ASSERT_EQ(r.startPage, 0) << "x " << x;
        ASSERT_EQ(r.draw, 0) << "x " << x;
        ASSERT_EQ(r.endPage, 0) << "x " << x;
        ASSERT_EQ(r.print.error, "") << "x " << x;
        EXPECT_EQ(r.print.doubleHits, 0) << "x " << x << ": a dot printed twice";
        std::string first;
        EXPECT_EQ(CompareDots(r, img, x, &first), 0) << "x " << x << ": " << first;
        EXPECT_TRUE(host.live.empty()) << "every block freed";
        if (HasFailure()) return;
    }
}

// The further modes' bottom plan: a page with a blank foot ends with the
// bottom plan (250 lines above the page end), and still rebuilds exactly at
// every x offset.
TEST(FurtherModes, BottomPlanPagesRebuildTheSentDots) {
    CPageImage img = MakeImage(20, 1700, 4, 99u, 60);
    for (int y = 1250; y < 1700; ++y)
        for (int p = 0; p < 4; ++p) std::memset(img.Line(y, p), 0, size_t(img.bytesPerLine));
    for (uint8_t key : {0x74, 0xD1, 0x76, 0xD3}) {
        for (int x = 0; x < 64; ++x) {
            const std::string at = "key " + std::to_string(key) + " x " + std::to_string(x);
            CTestHost host;
            host.tables = ShippedTables();
            const CPageResult r = RunPage(host, key, 2, x, img, x % 2 == 1);
            EXPECT_EQ(PageFault(r, img, x), "") << at;
            EXPECT_TRUE(host.live.empty()) << at;
            EXPECT_EQ(r.planKind, 3) << at << ": the bottom plan ends the page";
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, CPageSweep,
                         ::testing::Combine(::testing::ValuesIn(kModes), ::testing::Range(0, 5)),
                         [](const auto& info) {
                             return std::string("mode") + std::get<0>(info.param).name + "_variant" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace

namespace {

// Plan-level check of a group: over all passes, each line of the page is
// printed by exactly one plain row per column bank, or by split rows of two
// passes whose dot phases differ.
std::string PlanCoverage(kolt::CPlan& plan, int period, int banks) {
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> seen;   // (line, sel) -> (state, subPass)
    for (int32_t n = 0; n < kolt::PlanPasses(plan); ++n) {
        if (!kolt::Assign(plan, n, 0, period)) return "pass " + std::to_string(n) + " not assigned";
        for (int i = 0; i < plan.nozzleCount; ++i)
            if (plan.rec.state[i])
                seen[{plan.rec.y + i * plan.group.pitch, plan.rec.selector}].push_back(
                    {plan.rec.state[i], plan.rec.subPass});
    }
    for (int line = 0; line < plan.pageEnd; ++line)
        for (int sel = 1; sel <= banks; ++sel) {
            const auto& v = seen[{line, sel}];
            const bool one = v.size() == 1 && v[0].first == kolt::NOZZLE_PLAIN;
            const bool split = v.size() == 2 && v[0].first != kolt::NOZZLE_PLAIN && v[1].first != kolt::NOZZLE_PLAIN;
            if (!one && !split)
                return "line " + std::to_string(line) + " sel " + std::to_string(sel) + " printed " +
                       std::to_string(v.size()) + " times of " + std::to_string(plan.pageEnd) + " (passes " +
                       std::to_string(plan.topPasses) + "/" + std::to_string(plan.bodyPasses) + "/" +
                       std::to_string(plan.endPasses) + ")";
        }
    return "";
}

TEST_P(CPageSweep, FirstPlanCoversEachLineOncePerBank) {
    const auto [mode, variant] = GetParam();
    for (int lines : {1300, 1501, 3000}) {
        CTestHost host;
        host.tables = ShippedTables();
        CJobArgs args;
        args.mode = {mode.key, variant};
        args.page = {20, lines, 4};
        KOLT_Job* job = nullptr;
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
        const char ids[] = {1, 2, 3, 0};
        ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
        EXPECT_EQ(PlanCoverage(job->seq->plan, job->mode->passPeriod, job->gather), "") << lines;
        KoltTestCloseJob(job);
    }
}

}  // namespace

namespace {

// Variant 2 with a blank page foot: the bottom plan takes over below the last
// inked line, and the page still rebuilds exactly.
TEST(BottomPlan, BlankFootEndsThePageEarly) {
    for (uint8_t key : {0x70, 0xD0}) {
        CPageImage img = MakeImage(16, 1800, 4, 7u, 60);
        // Inked down to printable line 1200: inside the bottom plan's start span
        // (below the pass at the page end less a head span), blank below it.
        std::fill(img.bytes.begin() + size_t(1256) * 4 * 16, img.bytes.end(), 0);
        for (int x : {0, 9}) {
            CTestHost host;
            host.tables = ShippedTables();
            const CPageResult r = RunPage(host, key, 2, x, img, true);
            ASSERT_EQ(r.startPage, 0);
            ASSERT_EQ(r.endPage, 0);
            ASSERT_EQ(r.print.error, "");
            EXPECT_EQ(r.print.doubleHits, 0);
            std::string first;
            EXPECT_EQ(CompareDots(r, img, x, &first), 0) << "key " << int(key) << " x " << x << ": " << first;
        }
    }
}

}  // namespace

namespace {

// Short pages: the head's start-up and run-out passes overlap the whole page.
TEST(ShortPages, RebuildExactly) {
    for (uint8_t key : {0x70, 0xD0}) {
        for (int lines : {1, 2, 7, 40, 95, 151, 160, 300, 600}) {
            const CPageImage img = MakeImage(8, lines, 4, 11u + lines, 70);
            CTestHost host;
            host.tables = ShippedTables();
            const CPageResult r = RunPage(host, key, 0, 3, img, false);
            ASSERT_EQ(r.startPage, 0) << lines;
            ASSERT_EQ(r.endPage, 0) << lines;
            ASSERT_EQ(r.print.error, "") << lines;
            EXPECT_EQ(r.print.doubleHits, 0) << lines;
            std::string first;
            EXPECT_EQ(CompareDots(r, img, 3, &first), 0) << "key " << int(key) << " lines " << lines << ": " << first;
        }
    }
}

}  // namespace

namespace {

// A page that fails inside a band (a later plane's position beyond 31 bits,
// seen with StartPage near x = 2147483647) stops at the end of a band: the
// planes written before the failure are closed by their band end, so the
// stream never ends inside a band.
TEST(FailedPage, EndsAtABandBoundary) {
    CPageImage img = BlankImage(64, 300, 4);
    for (int y = 0; y < img.lines; ++y) {
        img.Line(y, 0)[0] = 0x40;                              // plane 0 at the left edge
        for (int p = 1; p < 4; ++p) img.Line(y, p)[62] = 0x11;  // the others at the right
    }
    int failedInsideABand = 0;
    for (uint8_t key : {0x70, 0x72, 0xD0}) {
        // The band position is scaled by the interleave (x 4 at 1440 dpi, x 2 at 2880).
        for (int scale : {1, 2, 4}) {
            const int x = (INT32_MAX - 100) / scale;
            CTestHost host;
            host.tables = ShippedTables();
            // Dots are read back relative to the page's start.
            const CPageResult r = RunPage(host, key, 0, x, img, false, int64_t(x) - 64);
            const std::string at = "key " + std::to_string(key) + " x " + std::to_string(x);
            ASSERT_EQ(r.startPage, 0) << at;
            EXPECT_EQ(r.print.error, "") << at;
            EXPECT_TRUE(host.live.empty()) << at;
            if (r.draw == KOLT_E_WRITER_NEG_X && r.print.rasterBlocks > 0) ++failedInsideABand;
        }
    }
    EXPECT_GT(failedInsideABand, 0) << "some page failed after its band had begun";
}

}  // namespace

namespace {

// Pages with blank stretches longer than a head span: the restart modes
// re-plan below them (blank skip in variant 1) or switch plans at the edges
// of colour-free gaps (edge search in variant 4), and every page still
// rebuilds exactly the sent dots at every x offset.
struct CStretchCase {
    const char* name;
    int lines;
    std::vector<std::pair<int, int>> blank;   // [from, to) blank in the colour planes
    bool blackInGaps;                         // the excluded plane keeps its dots there
    bool longStretch;                         // a stretch longer than a head span and the search
};

CPageImage StretchImage(const CStretchCase& c, uint32_t seed) {
    CPageImage img = MakeImage(20, c.lines, 4, seed, 60);
    for (const auto& [from, to] : c.blank)
        for (int y = from; y < std::min(to, c.lines); ++y)
            for (int p = 0; p < 4; ++p)
                if (!(c.blackInGaps && p == 3)) std::memset(img.Line(y, p), 0, size_t(img.bytesPerLine));
    return img;
}

const CStretchCase kStretches[] = {
    {"one stretch", 1800, {{250, 1000}}, false, true},
    {"black in the gap", 1800, {{250, 1000}}, true, true},
    {"two stretches", 2400, {{200, 800}, {1100, 1750}}, false, true},
    {"blank top", 1500, {{0, 700}}, false, true},
    {"blank foot", 1500, {{600, 1500}}, false, true},
    {"black in two gaps", 2400, {{200, 800}, {1100, 1750}}, true, true},
    {"short gaps only", 1600, {{300, 520}, {700, 900}}, false, false},
};

class CRestartPages : public ::testing::TestWithParam<std::tuple<uint8_t, int>> {};

TEST_P(CRestartPages, RebuildTheSentDots) {
    const auto [key, variant] = GetParam();
    const bool searching = variant == 1 || variant == 4;
    for (const CStretchCase& c : kStretches) {
        // Blank skip needs every plane blank and ink below the stretch; the
        // edge search needs the colour planes blank only, and a gap that
        // starts below the passes already written (not at the page top,
        // where the search window starts inside it).
        const bool inkBelow = c.blank.back().second < c.lines;
        const bool gapBelowTop = c.blank.front().first > 0;
        const bool expect = c.longStretch && ((variant == 4 && gapBelowTop) ||
                                              (variant == 1 && !c.blackInGaps && inkBelow));
        int replanned = 0;
        const CPageImage img = StretchImage(c, 77u + key + variant);
        for (int x = 0; x < 64; x += searching ? 3 : 21) {
            const std::string at = std::string(c.name) + " x " + std::to_string(x);
            CTestHost host;
            host.tables = ShippedTables();
            const CPageResult r = RunPage(host, key, variant, x, img, x % 2 == 1);
            EXPECT_EQ(PageFault(r, img, x), "") << at;
            EXPECT_TRUE(host.live.empty()) << at;
            if (r.yBase > 0) ++replanned;
            if (HasFailure()) return;
        }
        if (expect) EXPECT_GT(replanned, 0) << c.name << ": no page re-planned below its blank stretch";
        else EXPECT_EQ(replanned, 0) << c.name << ": a re-plan where none can be sound";
    }
}

// A caller that skips its blank lines, with a short inked stretch between two
// gaps: the edge search switches three times, and the plan after the last
// switch starts above the pass where the plan before the inked stretch
// ended. That pass must not switch back to the stretch's plan: the head
// would feed back and print the stretch a second time.
TEST(RestartModes, ShortStretchBetweenGapsPrintsOnce) {
    CPageImage img = BlankImage(33, 1505, 4);
    const int inked[] = {0, 1, 506, 507, 508, 509, 513, 514};
    for (int y : inked)
        for (int p = 0; p < 4; ++p)
            for (int b = 0; b < 33; ++b) img.Line(y, p)[b] = uint8_t(0x11 + 7 * b + 3 * y + p);
    const auto drawInked = [&](KOLT_Job* job) {
        for (int y : inked) {
            const uint8_t* line[1] = {img.Line(y, 0)};
            KOLT_DrawRecord rec{line, uint32_t(img.bytesPerLine), 1, y};
            if (const int rc = KOLT_DrawData(job, &rec)) return rc;
        }
        return 0;
    };
    for (const auto& [key, x] : {std::pair<uint8_t, int>{0xD2, 0}, {0xD2, 135}, {0x75, 0}, {0x75, 135}}) {
        const std::string at = "key " + std::to_string(key) + " x " + std::to_string(x);
        CTestHost host;
        host.tables = ShippedTables();
        const CPageResult r = RunPageWith(host, key, 4, x, img, drawInked);
        EXPECT_EQ(PageFault(r, img, x), "") << at;
    }
}

INSTANTIATE_TEST_SUITE_P(RestartModes, CRestartPages,
                         ::testing::Combine(::testing::Values(uint8_t(0x75), uint8_t(0xD2)), ::testing::Range(0, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == 0x75 ? "mode117" : "mode210") +
                                    "_variant" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace

namespace {

// A continuous page (variant 3) whose plan restarted below a blank stretch:
// each growth of the page re-plans from the restart line (the plan's base),
// and the page still rebuilds exactly. The restart modes' variant 3 does not
// skip blanks; here it does, with the ring of the blank-skip variant.
TEST(RestartModes, ContinuousPageGrowsFromTheRestartLine) {
    for (uint8_t key : {0x75, 0xD2}) {
        const uint32_t id = key == 0x75 ? 117 : 210;
        CStretchCase c{"continuous", 2600, {{350, 1100}, {1500, 2150}}, false, true};
        const CPageImage img = StretchImage(c, 5u + key);
        for (int x : {0, 7, 30}) {
            const std::string at = "key " + std::to_string(key) + " x " + std::to_string(x);
            CTestHost host;
            host.tables = ShippedTables();
            std::vector<uint8_t>& mode = host.tables.at(id);
            const size_t variant1 = 64 + 14 * 1, variant3 = 64 + 14 * 3;
            mode[variant3] = 1;                                                     // blank-skip flag
            std::copy(mode.begin() + variant1 + 6, mode.begin() + variant1 + 10, mode.begin() + variant3 + 6);   // ring
            const CPageResult r = RunPage(host, key, 3, x, img, x % 2 == 1, 0, 500);
            ASSERT_EQ(r.startPage, 0) << at;
            ASSERT_EQ(r.draw, 0) << at;
            ASSERT_EQ(r.endPage, 0) << at;
            ASSERT_EQ(r.print.error, "") << at;
            EXPECT_GE(r.pageEnd, img.lines) << at << ": the page grew to hold every line";
            EXPECT_GT(r.yBase, 0) << at << ": no restart below a blank stretch";
            EXPECT_EQ(r.print.doubleHits, 0) << at << ": a dot printed twice";
            std::string first;
            EXPECT_EQ(CompareDots(r, img, x, &first), 0) << at << ": " << first;
            EXPECT_TRUE(host.live.empty()) << at;
        }
    }
}

}  // namespace

namespace {

// The bottom-phase modes: the body's last pass and the first bottom pass share
// their rows (one prints split A, the other split B, the bottom pass through
// its combined table), and the bottom alignment's three periods each keep the
// bottom passes on the body's cycle and column banks. Page lengths over one
// whole alignment cycle reach every period.
struct CBottomMode {
    uint8_t key;
    uint8_t combinedState;   // the first bottom pass's shared rows
    int cycle;               // lines of the bottom alignment (m feeds)
};
const CBottomMode kBottomModes[] = {{0x76, kolt::NOZZLE_COMBINED_A, 4 * 43}, {0xD3, kolt::NOZZLE_COMBINED_B, 8 * 19}};

TEST(BottomPhaseModes, EveryAlignmentPeriodCoversEachLineOncePerBank) {
    for (const CBottomMode& mode : kBottomModes) {
        for (int variant : {0, 2}) {
            for (int lines = 1300; lines < 1300 + mode.cycle; ++lines) {
                const std::string at = "key " + std::to_string(mode.key) + " variant " + std::to_string(variant) +
                                       " lines " + std::to_string(lines);
                CTestHost host;
                host.tables = ShippedTables();
                CJobArgs args;
                args.mode = {mode.key, variant};
                args.page = {20, lines, 4};
                KOLT_Job* job = nullptr;
                ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
                const char ids[] = {1, 2, 3, 0};
                ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0) << at;
                kolt::CPlan& plan = job->seq->plan;
                ASSERT_GT(plan.bottomPasses, 0) << at;
                ASSERT_GT(plan.bodyPasses, 0) << at;
                EXPECT_EQ(plan.endPasses, 0) << at;
                // The last body pass and the first bottom pass stand on one line.
                ASSERT_TRUE(kolt::Assign(plan, plan.topPasses + plan.bodyPasses - 1, 0, job->mode->passPeriod));
                const int32_t bodyY = plan.rec.y;
                int shared = 0;
                for (int i = 0; i < plan.nozzleCount; ++i) shared += plan.rec.state[i] == kolt::NOZZLE_OVERLAP;
                ASSERT_TRUE(kolt::Assign(plan, plan.topPasses + plan.bodyPasses, 0, job->mode->passPeriod));
                EXPECT_EQ(plan.rec.y, bodyY) << at;
                int combined = 0;
                for (int i = 0; i < plan.nozzleCount; ++i) combined += plan.rec.state[i] == mode.combinedState;
                EXPECT_GT(shared, 0) << at;
                EXPECT_EQ(combined, shared) << at << ": every shared row combined in the bottom pass";
                EXPECT_EQ(PlanCoverage(plan, job->mode->passPeriod, job->gather), "") << at;
                KoltTestCloseJob(job);
                if (HasFailure()) return;
            }
        }
    }
}

// Whole pages whose end falls in each alignment period, at a few x offsets
// (the sweep covers every offset at one length).
TEST(BottomPhaseModes, PagesInEveryAlignmentPeriodRebuild) {
    for (const CBottomMode& mode : kBottomModes) {
        for (int variant = 0; variant < 5; ++variant) {
            for (int lines = 1300; lines < 1300 + mode.cycle; lines += 11) {
                const CPageImage img = MakeImage(12, lines, 4, 3u + lines, 60);
                for (int x : {0, 13, 62}) {
                    const std::string at = "key " + std::to_string(mode.key) + " variant " + std::to_string(variant) +
                                           " lines " + std::to_string(lines) + " x " + std::to_string(x);
                    CTestHost host;
                    host.tables = ShippedTables();
                    const CPageResult r = RunPage(host, mode.key, variant, x, img, x % 2 == 1);
                    EXPECT_EQ(PageFault(r, img, x), "") << at;
                    EXPECT_TRUE(host.live.empty()) << at;
                    if (HasFailure()) return;
                }
            }
        }
    }
}

}  // namespace

namespace {

// A continuous page whose caller skips more than a page of lines: the page
// grows once and runs into its new end before the next line arrives. The
// passes with rows at or below that end wait for the next growth (written
// then, their rows below the old end would be cut off for good, and a body
// pass that shares its rows with the first bottom pass would leave them with
// one dot phase), and after the growth a pass waits again until its lines
// are stored. The lines skipped are blank; the one line beyond the grown end
// is dropped.
TEST(ContinuousPage, SkippingPastTheGrownEndLosesNoRows) {
    for (uint8_t key : {0x70, 0xD0, 0x76, 0xD3}) {
        for (int x : {0, 21}) {
            const std::string at = "key " + std::to_string(key) + " x " + std::to_string(x);
            const int pageLines = 200, skipFrom = 591, skipTo = 900, lines = 1400;
            CPageImage img = MakeImage(12, lines, 4, 41u + key, 60);
            for (int y = skipFrom; y <= skipTo; ++y)
                for (int p = 0; p < 4; ++p) std::memset(img.Line(y, p), 0, size_t(img.bytesPerLine));
            CTestHost host;
            host.tables = ShippedTables();
            CJobArgs args;
            args.mode = {key, 3};
            args.page = {img.bytesPerLine, pageLines, 4};
            KOLT_Job* job = nullptr;
            ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
            const char ids[] = {1, 2, 3, 0};
            ASSERT_EQ(KOLT_StartPage(job, x, ids), 0) << at;
            CPrinterSetup setup;
            kolt::test::SetupFromJob(job, setup);
            CPageResult r;
            for (int j = 0; j < 4; ++j) {
                setup.colourOffset[job->headCodes[j]] = job->seq->planeOffset[j];
                r.headCodes.push_back(job->headCodes[j]);
            }
            const size_t lineBytes = size_t(4) * size_t(img.bytesPerLine);
            bool ranIntoTheEnd = false;
            int dropAt = 0;   // page line the dropped line would have taken
            for (int y = 0; y < lines; ++y) {
                if (y >= skipFrom && y < skipTo) continue;
                const uint8_t* ptrs[1] = {&img.bytes[size_t(y) * lineBytes]};
                KOLT_DrawRecord rec{ptrs, uint32_t(img.bytesPerLine), 1, y};
                ASSERT_EQ(KOLT_DrawData(job, &rec), 0) << at << " line " << y;
                if (y == skipTo) {
                    ranIntoTheEnd = job->count == job->pageEnd && job->pageEnd <= skipTo;
                    dropAt = job->count;
                }
            }
            EXPECT_TRUE(ranIntoTheEnd) << at << ": the skip left the page at its end, before the next growth";
            EXPECT_EQ(dropAt, 800) << at;
            r.pageEnd = job->pageEnd;
            ASSERT_EQ(KOLT_EndPage(job), 0) << at;
            KOLT_EndJob(job);
            EXPECT_TRUE(host.live.empty()) << at;
            r.print = kolt::test::Print(host.output, setup);
            ASSERT_EQ(r.print.error, "") << at;
            EXPECT_EQ(r.print.doubleHits, 0) << at;
            // Lines are stored at the page's count: the skipped lines inside
            // the window are blank, the dropped line takes no place, and the
            // lines after it follow on at the grown end.
            CPageImage page = img;
            page.lines = lines - (skipTo + 1 - dropAt);
            page.bytes.assign(size_t(page.lines) * lineBytes, 0);
            for (int L = 0; L < page.lines; ++L) {
                const int y = L < skipFrom ? L : L < dropAt ? -1 : L + (skipTo + 1 - dropAt);
                if (y >= 0) std::memcpy(page.Line(L, 0), img.Line(y, 0), lineBytes);
            }
            std::string first;
            EXPECT_EQ(CompareDots(r, page, x, &first), 0) << at << ": " << first;
        }
    }
}

}  // namespace
