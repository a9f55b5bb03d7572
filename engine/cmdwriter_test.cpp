/*
 * Tests the printer command writer against a recording host. The checks cover the exact bytes and
 * end-of-band flag of each command, the code returned when any one write is refused, and the
 * position and size refusals that come before any write. They also cover round trips of compressed
 * rows through the expander, the choice to compress, allocation failures, and the row-capacity and
 * band-position arithmetic. The allocation callbacks take no context, so they reach the running
 * test's sink through a thread-local pointer. Each fixture test makes one writer, and TearDown
 * releases it and checks that no block it allocated is still live.
 */
#include "engine/cmdwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/compress.h"
#include "engine/kolt_tables.h"

namespace kolt {
namespace {

using Bytes = std::vector<uint8_t>;

// A recording printer: every accepted write with its end-of-band flag; write
// number nRefuseAt (0-based) is refused. Allocations are counted and can fail.
struct CSink {
    // writes and flags grow together, one entry per accepted write; a refused write adds to
    // neither, so their size counts only what the printer received.
    std::vector<Bytes> writes;
    std::vector<int> flags;
    // Counts every write attempt, refused ones included, so that nRefuseAt numbers the writes of a
    // command from 0.
    int nCalls = 0;
    int nRefuseAt = -1;
    // Counts allocation attempts; the attempt numbered nFailAllocAt returns null and is not
    // counted live.
    int nAllocs = 0;
    int nFailAllocAt = -1;
    // Allocations minus frees; TearDown and the Create test expect 0.
    int nLive = 0;
};
thread_local CSink* g_pSink = nullptr;

void* KOLT_CALL TestAlloc(uint32_t cb) {
    // Post-increment: the first allocation is number 0, so nFailAllocAt 0 fails the very first
    // one.
    if (g_pSink->nAllocs++ == g_pSink->nFailAllocAt)
        return nullptr;
    ++g_pSink->nLive;
    return std::malloc(cb);
}
void KOLT_CALL TestFree(void* pv) {
    --g_pSink->nLive;
    std::free(pv);
}
uint8_t KOLT_CALL TestWrite(void* pvContext, const uint8_t* pb, uint32_t cb, int32_t fEnd) {
    CSink* s = static_cast<CSink*>(pvContext);
    // Same numbering for writes; returning 0 is what the writer's Send reads as a refusal.
    if (s->nCalls++ == s->nRefuseAt)
        return 0;
    s->writes.emplace_back(pb, pb + cb);
    s->flags.push_back(fEnd);
    return 1;
}

const uint8_t kColourFn[3] = {0xA1, 0xA2, 0xA3};
// Code 4 appears twice; the substituted-colour case expects the later pair to win, giving 7 rather
// than 9.
const uint8_t kSubstFrom[3] = {4, 5, 4};
const uint8_t kSubstTo[3] = {9, 8, 7};

WriterParams ShippedParams() {
    WriterParams p{};
    p.bDotSize = 0x11;
    p.bMethod = 0x70;
    p.nBaseUnit = 14400;
    p.nHorzUnitRes = 720;
    p.nVertUnitRes = 120;
    // Threshold -3: runs of three or more equal bytes become repeat groups, and each shorter run
    // goes into a literal group as it stands.
    p.nThreshold = -3;
    p.bBits = 2;
    return p;
}

class CWriterTest : public ::testing::Test {
protected:
    void SetUp() override { g_pSink = &m_sink; }
    void TearDown() override {
        CCmdWriter::Release(m_pWriter);
        EXPECT_EQ(m_sink.nLive, 0) << "every block the writer allocated is freed";
        g_pSink = nullptr;
    }
    // The default of 64 covers most cases; tests that send wider rows pass their own cbMaxRow.
    void Make(const WriterParams& p, uint32_t cbMaxRow = 64) {
        const WriterHost host{&TestAlloc, &TestFree, &TestWrite, &m_sink};
        ASSERT_EQ(CCmdWriter::Create(host, p, cbMaxRow, &m_pWriter), 0);
    }
    // Joins the writes in order, so a test compares the whole stream however the writer split it
    // into calls.
    Bytes All() const {
        Bytes v;
        for (const Bytes& w : m_sink.writes)
            v.insert(v.end(), w.begin(), w.end());
        return v;
    }
    // Clears only what was recorded and the refusal point; the allocation counters stay, so nLive
    // keeps tracking the live writer.
    void Reset() {
        m_sink.writes.clear();
        m_sink.flags.clear();
        m_sink.nCalls = 0;
        m_sink.nRefuseAt = -1;
    }
    CSink m_sink;
    CCmdWriter* m_pWriter = nullptr;
};

struct CCmdCase {
    const char* pszName;
    std::function<int(CCmdWriter&)> run;
    Bytes bytes;
    std::vector<int> flags;  // end-of-band flag of each write
};

const Bytes kRow = {0, 0, 0, 0, 5, 5, 5, 5, 1, 2};

TEST_F(CWriterTest, CommandBytes) {
    WriterParams p = ShippedParams();
    p.pbColourFunction = kColourFn;
    p.cbColourFunction = 3;
    p.pbSubstFrom = kSubstFrom;
    p.pbSubstTo = kSubstTo;
    p.cSubst = 3;
    // cbMaxRow 0x1234 lets the compressed raster header of 0x1234-byte rows pass the buffer-width
    // check.
    Make(p, 0x1234);
    const CCmdCase cases[] = {
        {"page header with colour function", [](CCmdWriter& w) { return w.PageHeader(0, false); },
         {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x14, 0x1B, 0x28, 0x6D, 0x01, 0x00, 0x70,
          0x1B, 0x28, 0x66, 0x04, 0x00, 0x01, 0xA1, 0xA2, 0xA3, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11},
         {0, 0, 0, 0, 0}},
        {"vertical move down", [](CCmdWriter& w) { return w.MoveY(0x102); },
         {0x1B, 0x28, 0x76, 0x04, 0x00, 0x02, 0x01, 0x00, 0x00}, {0}},
        {"vertical move up", [](CCmdWriter& w) { w.SetY(10); return w.MoveY(5); },
         {0x1B, 0x28, 0x76, 0x04, 0x00, 0xFB, 0xFF, 0xFF, 0xFF}, {0}},
        {"vertical move to the current line", [](CCmdWriter& w) { w.SetY(7); return w.MoveY(7); }, {}, {}},
        {"horizontal position", [](CCmdWriter& w) { return w.MoveX(0x12345); },
         {0x1B, 0x28, 0x24, 0x04, 0x00, 0x45, 0x23, 0x01, 0x00}, {0}},
        {"horizontal position 0", [](CCmdWriter& w) { return w.MoveX(0); }, {}, {}},
        {"feed start", [](CCmdWriter& w) { w.SetY(0); return w.FeedStart(3); },
         {0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x64, 0x01, 0x00, 0x00}, {0, 1}},
        {"raster header, raw", [](CCmdWriter& w) { return w.RasterHeader(2, 10, 180, false); },
         {0x1B, 0x69, 0x02, 0x00, 0x02, 0x0A, 0x00, 0xB4, 0x00}, {0}},
        {"raster header, compressed", [](CCmdWriter& w) { return w.RasterHeader(1, 0x1234, 0x7FFF, true); },
         {0x1B, 0x69, 0x01, 0x01, 0x02, 0x34, 0x12, 0xFF, 0x7F}, {0}},
        {"raster header, substituted colour: last match, bits 3",
         [](CCmdWriter& w) { return w.RasterHeader(4, 2, 1, false); },
         {0x1B, 0x69, 0x07, 0x00, 0x03, 0x02, 0x00, 0x01, 0x00}, {0}},
        {"raw row", [](CCmdWriter& w) { w.RasterHeader(2, 10, 1, false); return w.Row(kRow.data()); },
         Bytes{0x1B, 0x69, 0x02, 0x00, 0x02, 0x0A, 0x00, 0x01, 0x00, 0, 0, 0, 0, 5, 5, 5, 5, 1, 2}, {0, 0}},
        {"raw blank row", [](CCmdWriter& w) { w.RasterHeader(2, 4, 1, false); return w.Row(nullptr); },
         {0x1B, 0x69, 0x02, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0, 0, 0, 0}, {0, 0}},
        {"compressed row", [](CCmdWriter& w) { w.RasterHeader(2, 10, 1, true); return w.Row(kRow.data()); },
         {0x1B, 0x69, 0x02, 0x01, 0x02, 0x0A, 0x00, 0x01, 0x00, 0xFD, 0, 0xFD, 5, 0x01, 1, 2}, {0, 0}},
        {"compressed blank row", [](CCmdWriter& w) { w.RasterHeader(2, 10, 1, true); return w.Row(nullptr); },
         {0x1B, 0x69, 0x02, 0x01, 0x02, 0x0A, 0x00, 0x01, 0x00, 0xF7, 0x00}, {0, 0}},
        {"band end", [](CCmdWriter& w) { return w.EndBand(); }, {0x0D}, {1}},
    };
    // The compressed blank row of 10 bytes is F7 00, since 1 - (-9) = 10; the band end is the only
    // single command flagged as ending a band.
    for (const CCmdCase& c : cases) {
        Reset();
        m_pWriter->SetY(0);
        ASSERT_EQ(c.run(*m_pWriter), 0) << c.pszName;
        EXPECT_EQ(All(), c.bytes) << c.pszName;
        EXPECT_EQ(m_sink.flags, c.flags) << c.pszName;
    }
}

TEST_F(CWriterTest, ShippedPageHeaderHasNoColourFunction) {
    Make(ShippedParams());
    ASSERT_EQ(m_pWriter->PageHeader(0, false), 0);
    EXPECT_EQ(All(), (Bytes{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x14, 0x1B, 0x28, 0x6D, 0x01, 0x00,
                            0x70, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11}));
}

TEST_F(CWriterTest, PageHeaderWithFeedStartMovesFirst) {
    Make(ShippedParams());
    // From -618 to -600 the move before feed start covers 18 lines. It follows the three header
    // writes (no colour function), giving five writes, and only the last is flagged.
    m_pWriter->SetY(-618);
    ASSERT_EQ(m_pWriter->PageHeader(-600, true), 0);
    ASSERT_EQ(m_sink.writes.size(), 5u);
    EXPECT_EQ(m_sink.writes[3], (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 18, 0, 0, 0}));
    EXPECT_EQ(m_sink.writes[4], (Bytes{0x1B, 0x28, 0x64, 0x01, 0x00, 0x00}));
    EXPECT_EQ(m_sink.flags[4], 1);
    EXPECT_EQ(m_pWriter->CurrentY(), -600);
}

// Each command refused at each of its writes: its code, and the writer's
// vertical position as before the command.
struct CRefusal {
    const char* pszName;
    std::function<int(CCmdWriter&)> run;
    int nWrite;  // which write of the command is refused
    int nCode;
    // Matches the SetY(20) in the loop; only a case whose move was accepted expects another line.
    int32_t nY = 20;  // the vertical position afterwards: only an accepted move changes it
};

TEST_F(CWriterTest, RefusalAtEachCommandGivesItsCodeAndKeepsThePosition) {
    WriterParams p = ShippedParams();
    p.pbColourFunction = kColourFn;
    p.cbColourFunction = 3;
    // With a colour function the header with feed start makes seven writes (unit, method, colour
    // header, table, dot size, move, feed start), refused here at indexes 0 to 6.
    Make(p);
    const auto header = [](CCmdWriter& w) { return w.PageHeader(50, true); };
    const CRefusal cases[] = {
        {"unit", header, 0, 331},
        {"print method", header, 1, 332},
        {"colour function header", header, 2, 333},
        {"colour function table", header, 3, 334},
        {"dot size", header, 4, 341},
        {"feed start's move", header, 5, 335},
        {"feed start (its move was accepted)", header, 6, 342, 50},
        {"vertical move", [](CCmdWriter& w) { return w.MoveY(99); }, 0, 335},
        {"horizontal position", [](CCmdWriter& w) { return w.MoveX(99); }, 0, 336},
        {"plane's horizontal position", [](CCmdWriter& w) { return w.BeginPlane(99, 1, 8, 4, true); }, 0, 336},
        {"raster header", [](CCmdWriter& w) { return w.RasterHeader(1, 8, 4, false); }, 0, 337},
        {"plane's raster header", [](CCmdWriter& w) { return w.BeginPlane(99, 1, 8, 4, true); }, 1, 337},
        {"raw row", [](CCmdWriter& w) { w.RasterHeader(1, 10, 1, false); return w.Row(kRow.data()); }, 1, 338},
        {"compressed row", [](CCmdWriter& w) { w.RasterHeader(1, 10, 1, true); return w.Row(kRow.data()); }, 1, 338},
        {"blank row", [](CCmdWriter& w) { w.RasterHeader(1, 10, 1, true); return w.Row(nullptr); }, 1, 338},
        {"band end", [](CCmdWriter& w) { return w.EndBand(); }, 0, 339},
    };
    for (const CRefusal& c : cases) {
        Reset();
        m_pWriter->SetY(20);
        // The writes before nRefuseAt are accepted, so a command that stops at the refusal leaves
        // exactly nWrite recorded writes.
        m_sink.nRefuseAt = c.nWrite;
        EXPECT_EQ(c.run(*m_pWriter), c.nCode) << c.pszName;
        EXPECT_EQ(m_pWriter->CurrentY(), c.nY) << c.pszName;
        EXPECT_EQ(int(m_sink.writes.size()), c.nWrite) << c.pszName << ": nothing after the refusal";
    }
}

struct CEarly {
    const char* pszName;
    std::function<int(CCmdWriter&)> run;
    int nCode;
    // The line set before the command, which an early refusal must leave unchanged.
    int32_t nY = 0;  // the writer's line before the command
};

TEST_F(CWriterTest, PositionAndSizeRefusalsComeBeforeAnyWrite) {
    // Rows up to 200 bytes: a width of 201 is refused and 200 still passes at the end.
    Make(ShippedParams(), 200);
    // Traced values: INT32_MAX + 4 x 8 / 2 is INT32_MAX + 16, and 0x40000000 x 5760 / 1440 + 3 is
    // 2^32 + 3. A move from -10 to INT32_MAX spans INT32_MAX + 10 lines, and a feed start from
    // INT32_MIN to 1 spans 2^31, so each exceeds 32 bits.
    const CEarly cases[] = {
        {"negative x", [](CCmdWriter& w) { return w.MoveX(-1); }, 317},
        {"x beyond 32 bits", [](CCmdWriter& w) { return w.MoveX(int64_t(INT32_MAX) + 1); }, 317},
        {"plane at negative x", [](CCmdWriter& w) { return w.BeginPlane(-5, 1, 8, 4, false); }, 317},
        {"plane at x beyond 32 bits",
         [](CCmdWriter& w) { return w.BeginPlane(BandPositionX(INT32_MAX, 4, 2, false, 0, 0, 0, 1), 1, 8, 4, false); },
         317},
        {"interleaved x that overflows 32 bits",
         [](CCmdWriter& w) { return w.BeginPlane(BandPositionX(0x40000000, 0, 2, true, 3, 5760, 1440, 1), 1, 8, 4, false); },
         317},
        {"line beyond 32 bits", [](CCmdWriter& w) { return w.MoveY(int64_t(INT32_MAX) + 1); }, 317},
        {"distance beyond 32 bits", [](CCmdWriter& w) { return w.MoveY(INT32_MAX); }, 317, -10},
        {"feed start beyond 32 bits", [](CCmdWriter& w) { return w.FeedStart(1); }, 317, INT32_MIN},
        {"band of 32768 rows", [](CCmdWriter& w) { return w.BeginPlane(100, 1, 8, 32768, false); }, 318},
        {"row of 32768 bytes", [](CCmdWriter& w) { return w.RasterHeader(1, 32768, 4, false); }, 318},
        {"row wider than the writer's buffers", [](CCmdWriter& w) { return w.BeginPlane(100, 1, 201, 4, true); }, 318},
        {"negative row count", [](CCmdWriter& w) { return w.RasterHeader(1, 8, -1, false); }, 318},
    };
    for (const CEarly& c : cases) {
        Reset();
        m_pWriter->SetY(c.nY);
        EXPECT_EQ(c.run(*m_pWriter), c.nCode) << c.pszName;
        EXPECT_TRUE(m_sink.writes.empty()) << c.pszName;
        // nCalls being 0 shows no write was even attempted, not just that none was recorded.
        EXPECT_EQ(m_sink.nCalls, 0) << c.pszName;
        EXPECT_EQ(m_pWriter->CurrentY(), c.nY) << c.pszName;
    }
    // The widest row the writer was made for still passes, compressed or raw.
    Reset();
    // A compressed plane of the full 200 bytes still fits, since each buffer holds twice cbMaxRow.
    EXPECT_EQ(m_pWriter->BeginPlane(100, 1, 200, 4, true), 0);
}

TEST_F(CWriterTest, CompressedRowsDecodeToTheirSource) {
    Make(ShippedParams(), 300);
    // Positions with i % 37 below 20 are zero and the next 17 vary, so the encoding has both
    // repeat and literal groups.
    Bytes row(300);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i % 37 < 20 ? 0 : i * 13);
    ASSERT_EQ(m_pWriter->RasterHeader(1, 300, 2, true), 0);
    ASSERT_EQ(m_pWriter->Row(row.data()), 0);
    ASSERT_EQ(m_pWriter->Row(nullptr), 0);
    // The raster header plus the two rows.
    ASSERT_EQ(m_sink.writes.size(), 3u);
    for (int i = 1; i <= 2; ++i) {
        Bytes out(300);
        uint32_t cb = 0;
        // The cap of 300 makes expansion fail if a row decodes to more than its width.
        ASSERT_TRUE(RleExpand(m_sink.writes[i].data(), uint32_t(m_sink.writes[i].size()), out.data(), 300, &cb));
        EXPECT_EQ(cb, 300u);
        EXPECT_EQ(out, i == 1 ? row : Bytes(300, 0));
    }
    // A raw plane after a compressed one sends zeros for its blank rows again.
    Reset();
    ASSERT_EQ(m_pWriter->RasterHeader(1, 300, 1, false), 0);
    ASSERT_EQ(m_pWriter->Row(nullptr), 0);
    EXPECT_EQ(m_sink.writes[1], Bytes(300, 0));
}

TEST_F(CWriterTest, ThresholdZeroNeverCompresses) {
    WriterParams p = ShippedParams();
    p.nThreshold = 0;
    Make(p);
    ASSERT_EQ(m_pWriter->RasterHeader(1, 10, 1, true), 0);
    // Byte 3 is 0 in the raw header and 1 in the compressed one in CommandBytes, so threshold 0
    // turns the request to compress into a raw plane.
    EXPECT_EQ(m_sink.writes[0][3], 0);
    EXPECT_FALSE(m_pWriter->Compressing());
    EXPECT_EQ(m_pWriter->Estimate(kRow.data(), 10), INT32_MAX);
    const uint8_t* rows[1] = {nullptr};
    // An estimate of INT32_MAX exceeds any raw size, so even one blank row never pays.
    EXPECT_FALSE(m_pWriter->CompressionPays(rows, 1, 10));
}

TEST_F(CWriterTest, CompressionPaysOnlyWhenTheSumStaysWithinTheRawSize) {
    Make(ShippedParams());
    Bytes noisy(64);
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = uint8_t(i);
    // t = -3: 64 distinct bytes cost 65, a blank line of 64 bytes costs 2.
    EXPECT_EQ(m_pWriter->Estimate(noisy.data(), 64), 65);
    const uint8_t* oneNoisy[2] = {noisy.data(), nullptr};
    EXPECT_TRUE(m_pWriter->CompressionPays(oneNoisy, 2, 64));  // 65 + 2 <= 128
    const uint8_t* allNoisy[2] = {noisy.data(), noisy.data()};
    EXPECT_FALSE(m_pWriter->CompressionPays(allNoisy, 2, 64));  // 65 > 64 already at the first row
}

TEST(WriterCreate, AllocationFailuresAreReportedAndNothingLeaks) {
    // Attempt 0 is the writer itself and gives 301; attempts 1 and 2 are its buffers and give 302,
    // with the earlier blocks freed.
    for (int nFail : {0, 1, 2}) {
        CSink sink;
        g_pSink = &sink;
        sink.nFailAllocAt = nFail;
        const WriterHost host{&TestAlloc, &TestFree, &TestWrite, &sink};
        // A non-null start shows that Create itself sets the result to null on failure.
        CCmdWriter* p = reinterpret_cast<CCmdWriter*>(1);
        EXPECT_EQ(CCmdWriter::Create(host, ShippedParams(), 100, &p), nFail == 0 ? 301 : 302);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(sink.nLive, 0);
        g_pSink = nullptr;
    }
}

TEST_F(CWriterTest, LoadedParametersGiveTheShippedPageHeader) {
    // Static because the writer's parameters point into these tables, which must outlive the
    // writer.
    static KoltWriterParams t{};
    t.dotSize = 0x11;
    t.methodByte = 0x71;
    t.threshold = -3;
    t.bitsByte = 2;
    t.unitBase = 14400;
    t.unitHres = 720;
    t.unitVres = 120;
    static uint8_t from[2] = {1, 2}, to[2] = {5, 6};
    t.substitutionCount = 2;
    t.substituteFrom = from;
    t.substituteTo = to;
    Make(MakeWriterParams(t));
    ASSERT_EQ(m_pWriter->PageHeader(0, false), 0);
    EXPECT_EQ(All(), (Bytes{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x14, 0x1B, 0x28, 0x6D, 0x01, 0x00,
                            0x71, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11}));
    Reset();
    ASSERT_EQ(m_pWriter->RasterHeader(2, 4, 1, true), 0);
    // Colour 2 is substituted by 6, and as in CommandBytes the substituted header carries bits
    // byte 3 instead of the table's 2.
    EXPECT_EQ(All(), (Bytes{0x1B, 0x69, 0x06, 0x01, 0x03, 0x04, 0x00, 0x01, 0x00}));
}

TEST(WriterRowCapacity, HoldsTheWidestRowOfEitherWriter) {
    for (int g : {1, 2, 4, 8, 16})
        for (uint32_t cbLine = uint32_t(g); cbLine < 400; cbLine += uint32_t(g)) {
            // Gathered: ceil(width / g) + 1 converted bytes, or width / g + 1 sent, made even.
            const uint32_t cbConverted = cbLine / uint32_t(g) + 1;
            const uint32_t cbSent = (cbLine / uint32_t(g) + 1 + 1) & ~1u;
            EXPECT_GE(RowCapacity(cbLine, g, false), std::max(cbConverted, cbSent)) << g << " " << cbLine;
            EXPECT_EQ(RowCapacity(cbLine, g, false) % 2, 0u);
            // Paired: width + 1 combined, width + 1 made even sent.
            EXPECT_GE(RowCapacity(cbLine, g, true), (cbLine + 1 + 1) & ~1u) << g << " " << cbLine;
        }
}

TEST(WriterPosition, BandPositionIsComputedIn64Bits) {
    // With selector 1 there is no selector term, so the start byte 0 leaves the page offset
    // unchanged.
    EXPECT_EQ(BandPositionX(100, 0, 2, false, 0, 0, 0, 1), 100);
    // 16 bytes x 8 / 2 bits is 64 dots, and selector 3 adds 3 - 1 = 2.
    EXPECT_EQ(BandPositionX(100, 16, 2, false, 0, 0, 0, 3), 100 + 64 + 2);
    // With interleave the selector is ignored: order entry 2 plus 164 x 5760 / 2880.
    EXPECT_EQ(BandPositionX(100, 16, 2, true, 2, 5760, 2880, 3), 2 + (100 + 64) * 2);
    EXPECT_EQ(BandPositionX(INT32_MAX, 1000, 2, false, 0, 0, 0, 1), int64_t(INT32_MAX) + 4000);
    // 0x7FFF0000 x 5760 / 720 is eight times the offset, beyond 32 bits yet exact in 64.
    EXPECT_EQ(BandPositionX(0x7FFF0000, 0, 2, true, 0, 5760, 720, 1), int64_t(0x7FFF0000) * 8);
    // Zero bits per dot, and below a zero resolution, yield -1 rather than dividing by zero.
    EXPECT_EQ(BandPositionX(1, 1, 0, false, 0, 0, 0, 1), -1);
    EXPECT_EQ(BandPositionX(1, 1, 2, true, 0, 5760, 0, 1), -1);
}

}  // namespace
}  // namespace kolt
