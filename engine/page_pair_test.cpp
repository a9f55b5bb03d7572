// Paired-plane pages through the exports, read back by the virtual printer.
//
// The paired modes are made from the designed modes by setting the pairing
// flag and four colour pairs; the pass geometry is the designed one (pitch 6)
// or derived from it: pitch 1, or one nozzle fewer (an odd nozzle count).
// The planes present the colours 2, 1, 4, 0, so pair position p is plane p and
// the reference colour (head code 0) is plane 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/kolt_job.h"
#include "engine/sequencer.h"
#include "engine/test_host.h"
#include "engine/vprinter.h"
#include "engine/vprinter_job.h"

namespace {

using kolt::test::CPageImage;
using kolt::test::CPairedPlacement;
using kolt::test::CPrinterSetup;
using kolt::test::CPrintout;

// Data in every plane on most lines, over stretches of varying width, with a
// few lines blank in one plane so that rows of one or two sources occur.
CPageImage MakeImage(int bytesPerLine, int lines, uint32_t seed, bool blankLines = true) {
    CPageImage img;
    img.bytesPerLine = bytesPerLine;
    img.lines = lines;
    img.planes = 4;
    img.bytes.assign(size_t(lines) * 4 * bytesPerLine, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < lines; ++y)
        for (int p = 0; p < 4; ++p) {
            if (blankLines && (y + p * 7) % 23 == 0) continue;   // a blank line of one plane
            const int from = int(rng() % (bytesPerLine / 2)), to = from + 1 + int(rng() % (bytesPerLine - from));
            uint8_t* l = img.Line(y, p);
            for (int b = from; b < to; ++b) l[b] = uint8_t(rng() | 0x41);   // a dot in every byte of the stretch
        }
    return img;
}

enum class EGeometry { kDesigned, kPitch1, kOddNozzles };

struct CRun {
    int startJob = -1, startPage = -1, draw = 0, endPage = -1;
    CPrinterSetup setup;
    CPrintout print;
    int topSkip = 0, pageEnd = 0;
    int pairIndex = 0, pairFlag = 0;
    uint8_t codes[4][2] = {};
    bool planesInPairOrder = true;
    int planeOffset[4] = {};
    int headCodes[4] = {};
    size_t largestBand = 0;
    KOLT_MemorySize size{};
    uint64_t peakLive = 0;
};

uint8_t ModeId(uint8_t key) { return key == 0xD0 ? 208 : uint8_t(key - 0x70 + 112); }

// Pairs in the order of the mode's colours (1, 2, 0, 4).
void SetPairs(KoltTables& tables, uint8_t key, const uint8_t* pairs) {
    std::vector<uint8_t>& mode = tables.at(ModeId(key));
    mode[187] = 1;
    std::memcpy(&mode[188], pairs, 8);
}

// Bytes between band ends and the peak of the live blocks, for the memory estimate.
size_t g_bandBytes = 0, g_largestBand = 0;
KOLT_PFN_WRITE g_write = nullptr;
uint8_t KOLT_CALL MeasuringWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t end) {
    g_bandBytes += n;
    if (end) {
        g_largestBand = std::max(g_largestBand, g_bandBytes);
        g_bandBytes = 0;
    }
    return g_write(ctx, b, n, end);
}
uint64_t g_peak = 0;
KOLT_PFN_ALLOC g_alloc = nullptr;
void* KOLT_CALL MeasuringAlloc(uint32_t cb) {
    void* p = g_alloc(cb);
    uint64_t live = 0;
    for (const auto& [block, size] : CTestHost::Current()->live) live += size;
    g_peak = std::max(g_peak, live);
    return p;
}

void Derive(KOLT_Job* job, EGeometry geometry) {
    KoltSequencer* s = job->seq;
    for (int32_t g = 0; g < s->groupCount; ++g) {
        kolt::CPhaseGroup& grp = s->groups[g];
        if (geometry == EGeometry::kPitch1) grp.pitch = 1;
        if (geometry != EGeometry::kOddNozzles) continue;
        // One nozzle fewer in every pass: the ranges are the loader's lists, shared by the plans.
        const KoltPhaseGroup& loaded = job->tables->phases->groups[g];
        for (int32_t t = 0; t < loaded.passTableCount; ++t) {
            const KoltPassTable& tab = loaded.passTables[t];
            for (int i = 0; i < tab.feedCount; ++i) {
                int16_t* r = &tab.ranges[2 * i];
                r[1] = int16_t(std::max<int>(r[1] - 1, 0));
                r[0] = std::min(r[0], r[1]);
            }
        }
    }
}

// Pairs null: the same page unpaired, through the normal writer.
CRun RunPage(uint8_t key, int variant, int x, const CPageImage& img, const uint8_t* pairs, EGeometry geometry,
             bool measure = false) {
    CRun r;
    CTestHost host;
    host.tables = ShippedTables();
    if (pairs) SetPairs(host.tables, key, pairs);
    if (measure) {
        g_write = host.callbacks.Write;
        host.callbacks.Write = MeasuringWrite;
        g_alloc = host.callbacks.Alloc;
        host.callbacks.Alloc = MeasuringAlloc;
        g_bandBytes = g_largestBand = 0;
        g_peak = 0;
    }
    CJobArgs args;
    args.mode = {key, variant};
    args.page = {img.bytesPerLine, img.lines, 4};
    if (measure &&
        KOLT_GetMemorySize(&args.mode, &args.page, &args.adjust, &r.size, &host.callbacks) != 0)
        return r;
    KOLT_Job* job = nullptr;
    r.startJob = KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks);
    if (r.startJob) return r;
    Derive(job, geometry);
    const char ids[] = {1, 2, 3, 0};
    r.startPage = KOLT_StartPage(job, x, ids);
    CPrinterSetup& setup = r.setup;
    if (r.startPage == 0) {
        const KoltSequencer* s = job->seq;
        kolt::test::SetupFromJob(job, setup);
        setup.recordRows = true;
        for (int j = 0; j < 4; ++j) {
            setup.colourOffset[job->headCodes[j]] = s->planeOffset[j];
            r.planeOffset[j] = s->planeOffset[j];
            r.headCodes[j] = job->headCodes[j];
        }
        setup.paired = pairs != nullptr;
        std::memcpy(setup.pairCodes, job->pairBytes, sizeof setup.pairCodes);
        setup.carriedPair = job->pairIndex;
        setup.carriedHalf = job->pairFlag;
        std::memcpy(r.codes, job->pairBytes, sizeof r.codes);
        setup.pairNozzles = s->plan.nozzleCount;
        setup.pairLineOffset = s->planeOffset[0];
        setup.pairDotShift = job->dotShift;
        std::memcpy(setup.pairTable, s->conv->BaseTable(), sizeof setup.pairTable);
        for (int p = 0; p < 4; ++p) r.planesInPairOrder = r.planesInPairOrder && job->pairColors[p] == job->headCodes[p];
        r.pairIndex = job->pairIndex;
        r.pairFlag = job->pairFlag;
        r.topSkip = job->mode->topSkip;
        r.draw = kolt::test::DrawImage(job, img, [](int y) { return y % 3 == 1; });
        r.pageEnd = job->pageEnd;
        r.endPage = KOLT_EndPage(job);
    }
    KOLT_EndJob(job);
    r.print = kolt::test::Print(host.output, setup);
    r.largestBand = g_largestBand;
    r.peakLive = g_peak;
    EXPECT_TRUE(host.live.empty()) << "every block freed";
    return r;
}

uint8_t DotOf(uint8_t b, int o) { return uint8_t(b >> (6 - 2 * o)) & 3; }

// Checks the paired printout against the image; returns the first fault, or "".
std::string CheckPairs(const CRun& r, const CPageImage& img, int x) {
    const CPrinterSetup& setup = r.setup;
    const int ref = r.pairIndex, flag = r.pairFlag, pitch = setup.pitch, bpl = img.bytesPerLine;
    // Source byte of plane p on printable line L (blank outside the window).
    auto src = [&](int p, int L, int b) -> uint8_t {
        const int y = L + r.topSkip;
        if (L < 0 || L >= r.pageEnd || y < 0 || y >= img.lines) return 0;
        return img.Byte(y, p, b);
    };
    uint8_t canonical[256];
    for (int b = 0; b < 256; ++b) canonical[b] = kolt::test::PairedCanonical(setup, uint8_t(b));
    auto canon = [&](uint8_t b) { return canonical[b]; };
    static const std::vector<CPairedPlacement> none;
    auto placed = [&](int code, int L) -> const std::vector<CPairedPlacement>& {
        const auto c = r.print.pairedPlaced.find(code);
        if (c == r.print.pairedPlaced.end()) return none;
        const auto l = c->second.find(L);
        return l == c->second.end() ? none : l->second;
    };
    static const std::vector<uint8_t> blank;
    auto dotsOf = [&](int code, int L) -> const std::vector<uint8_t>& {
        const auto c = r.print.pairedDots.find(code);
        if (c == r.print.pairedDots.end()) return blank;
        const auto l = c->second.dots.find(L);
        return l == c->second.dots.end() ? blank : l->second;
    };
    auto dot = [](const std::vector<uint8_t>& dots, int col) -> uint8_t {
        return col >= 0 && size_t(col) < dots.size() ? dots[size_t(col)] : 0;
    };
    auto where = [](int p, int h, int L, int b) {
        return "pair " + std::to_string(p) + " half " + std::to_string(h) + " line " + std::to_string(L) + " byte " +
               std::to_string(b);
    };
    // Nothing printed beside the page's columns.
    for (const auto& [code, plane] : r.print.pairedDots)
        for (const auto& [L, dots] : plane.dots)
            for (size_t c = 0; c < dots.size(); ++c)
                if (dots[c] && (int(c) < x || int(c) >= x + bpl * 4))
                    return "code " + std::to_string(code) + " dot beside the page on line " + std::to_string(L);
    for (int L = -8 * pitch; L < r.pageEnd + 8 * pitch; ++L) {
        for (int p = 0; p < 4; ++p) {
            // An equal pair (other than the reference's) prints every nozzle
            // under its one code; its rows are told apart by their nozzles.
            const bool whole = r.codes[p][0] == r.codes[p][1] && p != ref;
            bool inkedAny = false;
            const bool same = r.codes[p][0] == r.codes[p][1];
            for (int h = 0; h < 2; ++h) {
                // One code: its rows are looked at once (the reference pair's on its own half).
                if (same && h != (p == ref ? 1 - flag : 0)) continue;
                const int code = r.codes[p][h];
                const auto& rows = placed(code, L);
                // One pass places at most one row of a pair on a line.
                for (size_t a = 0; a < rows.size(); ++a)
                    for (size_t b = a + 1; b < rows.size(); ++b)
                        if (rows[a].band == rows[b].band) return where(p, h, L, 0) + ": two rows of one band";
                const std::vector<uint8_t>& dots = dotsOf(code, L);
                bool inked = false;
                for (const auto& pl : rows) inked = inked || !pl.blank;
                inkedAny = inkedAny || inked;
                if (!same && p == ref && h == flag && !rows.empty()) return where(p, h, L, 0) + ": the carried half printed";
                // Every row carries its own line: nothing lands outside the window.
                if (L < 0 || L >= r.pageEnd) {
                    if (inked) return where(p, h, L, 0) + ": ink outside the printable window";
                    continue;
                }
                for (int b = 0; b < bpl; ++b) {
                    // A row shows plane p's line, with the reference's when its
                    // nozzle is on the carried half; only those dots, all of them.
                    uint8_t want = 0, upper = 0;
                    for (const auto& pl : rows) {
                        if (pl.blank) continue;
                        const int half = whole ? pl.nozzle % 2 : h;
                        const uint8_t row = canon(uint8_t(src(p, L, b) | (half == flag && p != ref ? src(ref, L, b) : 0)));
                        want |= row;
                        upper |= row;
                    }
                    for (int o = 0; o < 4; ++o) {
                        const uint8_t g = dot(dots, x + 4 * b + o);
                        const uint8_t w = DotOf(want, o), u = DotOf(upper, o);
                        if ((g & w) != w) return where(p, h, L, b) + ": dot lost";
                        if ((g & ~u) != 0) return where(p, h, L, b) + ": dot that no source holds";
                    }
                }
            }
            // A line with dots of plane p is printed by the pair (the reference
            // pair's carried half is checked below).
            if (L >= 0 && L < r.pageEnd && p != ref && !inkedAny)
                for (int b = 0; b < bpl; ++b)
                    if (canon(src(p, L, b))) return where(p, -1, L, b) + ": line never printed";
        }
        // The reference's dots: on its own other half, or carried by another pair.
        if (L < 0 || L >= r.pageEnd) continue;
        const std::vector<uint8_t>& own = dotsOf(r.codes[ref][1 - flag], L);
        const std::vector<uint8_t>* carried[4] = {};
        for (int q = 0; q < 4; ++q) carried[q] = &dotsOf(r.codes[q][flag], L);
        for (int b = 0; b < bpl; ++b) {
            const uint8_t want = canon(src(ref, L, b));
            for (int o = 0; o < 4 && want; ++o) {
                const uint8_t w = DotOf(want, o);
                if (!w) continue;
                const int col = x + 4 * b + o;
                bool covered = (dot(own, col) & w) == w;
                for (int q = 0; q < 4 && !covered; ++q)
                    if (q != ref) covered = (dot(*carried[q], col) & w) == w;
                if (!covered) return where(ref, flag, L, b) + ": reference dot lost";
            }
        }
    }
    return "";
}

struct CPairCase {
    const char* name;
    uint8_t pairs[8];   // even / odd codes of the mode colours 1, 2, 0, 4
    int pairFlag;
};
const CPairCase kPairCases[] = {
    {"Unequal_ReferenceOddHalfCarried", {0x11, 0x12, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42}, 1},
    {"Unequal_ReferenceEvenHalfCarried", {0x11, 0x12, 0x21, 0x22, 0x30, 0x31, 0x41, 0x42}, 0},
    {"MixedEqualPairs", {0x11, 0x11, 0x21, 0x22, 0x00, 0x31, 0x44, 0x44}, 1},
    {"EqualReferencePairOddCarried", {0x11, 0x12, 0x21, 0x22, 0x00, 0x00, 0x41, 0x42}, 1},
    {"EqualReferencePairEvenCarried", {0x11, 0x12, 0x22, 0x22, 0x30, 0x30, 0x41, 0x42}, 0},
    {"AllEqual", {1, 1, 2, 2, 0, 0, 4, 4}, 1},
};

struct CGeometryCase {
    EGeometry geometry;
    const char* name;
};
const CGeometryCase kGeometries[] = {
    {EGeometry::kDesigned, "Pitch6"}, {EGeometry::kPitch1, "Pitch1"}, {EGeometry::kOddNozzles, "OddNozzles"}};

class CPairedPage : public ::testing::TestWithParam<std::tuple<CPairCase, CGeometryCase>> {};

TEST_P(CPairedPage, PrintsEachPairWithItsHalves) {
    const auto [pc, geo] = GetParam();
    for (uint8_t key : {0x70, 0x71, 0x72, 0x73, 0xD0}) {
        for (int variant = 0; variant < 5; ++variant) {
            const CPageImage img = MakeImage(12, 700, 7u + key + variant);
            for (int x : {0, 7, 33}) {
                const CRun r = RunPage(key, variant, x, img, pc.pairs, geo.geometry);
                const std::string at = "key " + std::to_string(key) + " variant " + std::to_string(variant) + " x " +
                                       std::to_string(x);
                ASSERT_EQ(r.startJob, 0) << at;
                ASSERT_EQ(r.startPage, 0) << at;
                ASSERT_EQ(r.draw, 0) << at;
                ASSERT_EQ(r.endPage, 0) << at;
                ASSERT_TRUE(r.planesInPairOrder) << at;
                ASSERT_EQ(r.pairIndex, 3) << at;
                ASSERT_EQ(r.pairFlag, pc.pairFlag) << at;
                if (geo.geometry == EGeometry::kOddNozzles) {
                    ASSERT_EQ(r.setup.pairNozzles % 2, 1) << at;
                }
                if (geo.geometry == EGeometry::kPitch1) {
                    ASSERT_EQ(r.setup.pitch, 1) << at;
                }
                // Row counts: the printer refuses a block whose count differs from the rows of its half.
                ASSERT_EQ(r.print.error, "") << at;
                ASSERT_GT(r.print.bands, 0) << at;
                EXPECT_EQ(r.print.planes.size(), 0u) << at << ": a plane printed unpaired";
                EXPECT_EQ(CheckPairs(r, img, x), "") << at;
                if (HasFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SynthesisedModes, CPairedPage,
                         ::testing::Combine(::testing::ValuesIn(kPairCases), ::testing::ValuesIn(kGeometries)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The designed paired mode (table 100, key 0x64, 720 dpi, gather 1): its
// own pairs and pass geometry, no patching. One pass per line, so on every
// line of the window exactly one nozzle of one pass prints each pair, and
// every page rebuilds at every variant and x offset.
TEST(PairingMode, DesignedGatherOneModeRebuildsAtEveryOffset) {
    const uint8_t designed[8] = {0x11, 0x12, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42};
    {
        const KoltTables tables = ShippedTables();
        const std::vector<uint8_t>& mode = tables.at(100);
        ASSERT_EQ(mode[187], 1) << "the shipped table pairs its planes";
        ASSERT_TRUE(std::equal(designed, designed + 8, mode.begin() + 188));
    }
    for (int variant = 0; variant < 5; ++variant) {
        const CPageImage img = MakeImage(12, 1300, 21u + variant);
        for (int x = 0; x < 64; ++x) {
            const CRun r = RunPage(0x64, variant, x, img, designed, EGeometry::kDesigned);
            const std::string at = "variant " + std::to_string(variant) + " x " + std::to_string(x);
            ASSERT_EQ(r.startJob, 0) << at;
            ASSERT_EQ(r.startPage, 0) << at;
            ASSERT_EQ(r.draw, 0) << at;
            ASSERT_EQ(r.endPage, 0) << at;
            ASSERT_EQ(r.pairIndex, 3) << at;
            ASSERT_EQ(r.pairFlag, 1) << at;
            ASSERT_EQ(r.setup.gather, 1) << at;
            ASSERT_EQ(r.print.error, "") << at;
            EXPECT_EQ(r.print.doubleHits, 0) << at;
            EXPECT_EQ(r.print.planes.size(), 0u) << at << ": a plane printed unpaired";
            EXPECT_EQ(CheckPairs(r, img, x), "") << at;
            // One inked row per pair and line: no line printed by two passes.
            for (int p = 0; p < 4; ++p)
                for (int L = 0; L < r.pageEnd; ++L) {
                    int inked = 0;
                    for (int h = 0; h < 2; ++h) {
                        const auto c = r.print.pairedPlaced.find(r.codes[p][h]);
                        if (c == r.print.pairedPlaced.end()) continue;
                        const auto l = c->second.find(L);
                        if (l == c->second.end()) continue;
                        for (const CPairedPlacement& pl : l->second) inked += pl.blank ? 0 : 1;
                    }
                    ASSERT_LE(inked, 1) << at << " pair " << p << " line " << L;
                }
            if (HasFailure()) return;
        }
    }
}

// Pairs are placed where the plan prints (an equal pair's rows each on its own line): on every line, the passes
// that place a row with dots of pair p are those whose rows of plane p carry
// dots when the same page is written unpaired (planes on the first plane's
// head row; every dot of the image inked, so that no unpaired row, not even a
// split or masked one, is blank).
TEST(PairingMode, PlacesRowsWhereThePlanPrints) {
    const CPageImage img = [] {
        CPageImage i = MakeImage(32, 700, 17u, false);
        for (uint8_t& b : i.bytes) b |= 0x55;
        return i;
    }();
    for (const CPairCase& pc : {kPairCases[0], kPairCases[1], kPairCases[2]}) {
        for (const CGeometryCase& geo : kGeometries) {
            for (uint8_t key : {0x70, 0x72, 0xD0}) {
                for (int variant : {0, 2, 4}) {
                    const std::string at = std::string(pc.name) + " " + geo.name + " key " + std::to_string(key) +
                                           " variant " + std::to_string(variant);
                    const CRun paired = RunPage(key, variant, 6, img, pc.pairs, geo.geometry);
                    const CRun plain = RunPage(key, variant, 6, img, nullptr, geo.geometry);
                    ASSERT_EQ(paired.endPage, 0) << at;
                    ASSERT_EQ(plain.endPage, 0) << at;
                    ASSERT_EQ(paired.print.error, "") << at;
                    ASSERT_EQ(plain.print.error, "") << at;
                    int compared = 0;
                    for (int p = 0; p < 4; ++p) {
                        if (p == paired.pairIndex || plain.planeOffset[p] != plain.planeOffset[0]) continue;
                        const auto& rows = plain.print.inkedRowBands;
                        const auto plane = rows.find(plain.headCodes[p]);
                        for (int L = -20; L < paired.pageEnd + 20; ++L) {
                            std::vector<int> want, got;
                            if (plane != rows.end())
                                if (auto l = plane->second.find(L); l != plane->second.end()) want = l->second;
                            for (int h = 0; h < (paired.codes[p][0] == paired.codes[p][1] ? 1 : 2); ++h) {
                                const auto c = paired.print.pairedPlaced.find(paired.codes[p][h]);
                                if (c == paired.print.pairedPlaced.end()) continue;
                                const auto l = c->second.find(L);
                                if (l == c->second.end()) continue;
                                for (const CPairedPlacement& pl : l->second)
                                    if (!pl.blank) got.push_back(paired.print.bandLines[size_t(pl.band)]);
                            }
                            std::sort(want.begin(), want.end());
                            std::sort(got.begin(), got.end());
                            ASSERT_EQ(got, want) << at << " plane " << p << " line " << L;
                            compared += int(want.size());
                        }
                    }
                    EXPECT_GT(compared, paired.pageEnd) << at;
                }
            }
        }
    }
}

// A pass where only the reference colour has dots still writes the other
// pairs' carrying halves: the reference's lines on that half have no rows of
// their own, so skipping them there would lose those dots.
TEST(PairingMode, ReferenceAloneIsCarried) {
    CPageImage img = MakeImage(12, 600, 11u);
    for (int y = 0; y < img.lines; ++y)
        for (int p = 0; p < 3; ++p) std::memset(img.Line(y, p), 0, size_t(img.bytesPerLine));
    for (const CPairCase& pc : kPairCases) {
        for (const CGeometryCase& geo : kGeometries) {
            for (uint8_t key : {0x70, 0xD0}) {
                const CRun r = RunPage(key, 0, 5, img, pc.pairs, geo.geometry);
                const std::string at = std::string(pc.name) + " " + geo.name + " key " + std::to_string(key);
                ASSERT_EQ(r.endPage, 0) << at;
                ASSERT_EQ(r.print.error, "") << at;
                EXPECT_EQ(CheckPairs(r, img, 5), "") << at;
            }
        }
    }
}

// The paired bands are written from the job's buffers: a page without
// re-plans (variant 0) allocates nothing between StartPage and EndPage.
TEST(PairingMode, WritesWithoutAllocating) {
    const uint8_t pairs[8] = {0x11, 0x11, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42};
    const CPageImage img = MakeImage(12, 700, 13u);
    for (uint8_t key : {0x70, 0xD0}) {
        CTestHost host;
        host.tables = ShippedTables();
        SetPairs(host.tables, key, pairs);
        CJobArgs args;
        args.mode = {key, 0};
        args.page = {img.bytesPerLine, img.lines, 4};
        KOLT_Job* job = nullptr;
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
        const char ids[] = {1, 2, 3, 0};
        ASSERT_EQ(KOLT_StartPage(job, 9, ids), 0);
        const int allocs = host.allocCalls;
        const size_t before = host.output.size();
        for (int y = 0; y < img.lines; ++y) {
            const uint8_t* lines[1] = {&img.bytes[size_t(y) * 4 * img.bytesPerLine]};
            KOLT_DrawRecord rec{lines, uint32_t(img.bytesPerLine), 1, y};
            ASSERT_EQ(KOLT_DrawData(job, &rec), 0);
        }
        EXPECT_GT(host.output.size(), before) << "bands were written while drawing";
        EXPECT_EQ(host.allocCalls, allocs) << "key " << int(key);
        EXPECT_EQ(KOLT_EndPage(job), 0);
        KOLT_EndJob(job);
        EXPECT_TRUE(host.live.empty());
    }
}

// Rows are a whole line wide: the row buffer, the writer's buffers and the
// memory estimate follow, and no band outgrows the estimated output.
TEST(PairingMode, MemoryEstimateCoversThePage) {
    const uint8_t pairs[8] = {0x11, 0x12, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42};
    for (uint8_t key : {0x70, 0xD0}) {
        const CPageImage img = MakeImage(40, 800, 3u);
        const CRun r = RunPage(key, 0, 5, img, pairs, EGeometry::kDesigned, true);
        ASSERT_EQ(r.startJob, 0);
        ASSERT_EQ(r.endPage, 0);
        ASSERT_EQ(r.print.error, "");
        EXPECT_GT(r.largestBand, 0u);
        EXPECT_GT(r.peakLive, uint64_t(r.size.lineStoreBytes)) << "the ring alone is that large";
        EXPECT_LE(r.largestBand, r.size.outputBytes) << "key " << int(key);
        EXPECT_LE(r.peakLive, uint64_t(r.size.lineStoreBytes) + r.size.workBytes) << "key " << int(key);
    }
}

// The n-th Write refused, for every n of a paired page: a writer code, the
// page over, and every block freed.
int g_writes = 0, g_refuseAt = 0;
KOLT_PFN_WRITE g_passOn = nullptr;
uint8_t KOLT_CALL RefusingWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t end) {
    if (++g_writes == g_refuseAt) return 0;
    return g_passOn(ctx, b, n, end);
}

TEST(PairingMode, RefusedWriteGivesItsCodeAndLeaksNothing) {
    const std::vector<int> codes = {331, 332, 333, 334, 335, 336, 337, 338, 339, 341, 342};
    const uint8_t pairs[8] = {0x11, 0x11, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42};
    const CPageImage img = MakeImage(12, 300, 5u);
    int refusals = 0;
    for (int n = 1; n < 5000; ++n) {
        CTestHost host;
        host.tables = ShippedTables();
        SetPairs(host.tables, 0x70, pairs);
        g_passOn = host.callbacks.Write;
        host.callbacks.Write = RefusingWrite;
        g_writes = 0;
        g_refuseAt = n;
        CJobArgs args;
        args.page = {img.bytesPerLine, img.lines, 4};
        KOLT_Job* job = nullptr;
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
        const char ids[] = {1, 2, 3, 0};
        int rc = KOLT_StartPage(job, 3, ids);
        for (int y = 0; y < img.lines && rc == 0; ++y) {
            const uint8_t* lines[1] = {&img.bytes[size_t(y) * 4 * img.bytesPerLine]};
            KOLT_DrawRecord rec{lines, uint32_t(img.bytesPerLine), 1, y};
            rc = KOLT_DrawData(job, &rec);
        }
        const int end = KOLT_EndPage(job);
        if (rc == 0) rc = end;
        if (g_writes < n) {
            EXPECT_EQ(rc, 0);
            break;   // every write of the page happened before the n-th
        }
        ++refusals;
        EXPECT_NE(std::find(codes.begin(), codes.end(), rc), codes.end()) << "write " << n << " gave " << rc;
        EXPECT_NE(job->state, KOLT_STATE_PAGE) << "the page is over";
        KOLT_EndJob(job);
        EXPECT_TRUE(host.live.empty()) << "write " << n;
        if (HasFailure()) return;
    }
    EXPECT_GT(refusals, 100) << "the sweep reached the paired rows";
}

}  // namespace
