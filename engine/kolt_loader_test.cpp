// Model-table loader: the generated tables against a hand-written fixture, the
// values the loader reads from them, and one case per malformed table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/kolt_tables.h"
#include "engine/test_host.h"

namespace {

// With sizes set, the loader is told each table's length through CTestHost::TableBytes. With sizes
// false it calls KoltLoadTables, which must bound every table from its own counts and the format's
// limits; only LoadsWithoutReportedSizes takes that path.
int Load(CTestHost& host, uint8_t key, int variant, KoltTableSet** out, bool sizes = true) {
    return sizes ? KoltLoadTablesBoundedForTest(host.callbacks, key, variant, CTestHost::TableBytes, out)
                 : KoltLoadTables(host.callbacks, key, variant, out);
}

TEST(Tables, TinyModelMatchesTheHandWrittenFixture) {
    const KoltTables fixture = ReadHexFixture(KOLT_TINY_HEX);
    const KoltTables generated = TinyTables();
    ASSERT_EQ(fixture.size(), 3u);
    // Only the fixture's ids are walked, so the generated set may hold ids the fixture lacks
    // without failing; the fixture itself must hold exactly three.
    for (const auto& [id, bytes] : fixture) {
        ASSERT_TRUE(generated.count(id)) << id;
        EXPECT_EQ(generated.at(id), bytes) << "table " << id;
    }
}

TEST(Tables, TinyModelValues) {
    CTestHost host;
    host.tables = ReadHexFixture(KOLT_TINY_HEX);
    KoltTableSet* set = nullptr;
    ASSERT_EQ(Load(host, 0x01, 0, &set), 0);
    const KoltModeRecord& m = *set->mode;
    EXPECT_EQ(m.tableId, 1u);
    EXPECT_EQ(m.gather, 1);
    EXPECT_EQ(m.bitsPerDot, 1);
    EXPECT_EQ(m.ringLines, 8);
    EXPECT_EQ(m.converterBytes, 512);
    // The tiny converter puts the byte in the high half of its entry: byte 0x5A becomes 0x5A00.
    EXPECT_EQ(m.converterTable[0x5A], 0x5A00);
    EXPECT_EQ(m.splitMasks[0], 0x0F);
    EXPECT_EQ(m.colorMapCount, 1);
    EXPECT_EQ(set->writer->threshold, 0);
    const KoltPhaseSet& ph = *set->phases;
    ASSERT_EQ(ph.groupCount, 1);
    EXPECT_EQ(ph.planKind[0], 0);
    // planKind maps a plan kind to a loaded group index, and -1 marks a kind with no group; here
    // only kind 0 has one.
    EXPECT_EQ(ph.planKind[1], -1);
    const KoltPhaseGroup& g = ph.groups[0];
    EXPECT_EQ(g.pitch, 2);
    ASSERT_EQ(g.passTableCount, 1);
    EXPECT_EQ(g.passTables[0].type, 1);
    EXPECT_EQ(g.passTables[0].cycleFeed, 3);
    EXPECT_EQ(g.passTables[0].ranges[1], 3);
    EXPECT_EQ(g.maxEndNozzle, 3);
    // The loader has already handed back all three tables it fetched. It keeps only what it
    // copied, and that is freed by KoltReleaseTables, after which the host must hold nothing live.
    EXPECT_EQ(host.getTableCalls, 3);
    EXPECT_EQ(host.releaseCalls, 3);
    KoltReleaseTables(host.callbacks, set);
    EXPECT_TRUE(host.live.empty());
}

TEST(Tables, ShippedValues) {
    CTestHost host;
    host.tables = ShippedTables();
    EXPECT_EQ(host.tables.at(256).size(), 362u + 7 * 5) << "twelve selector records";
    EXPECT_EQ(host.tables.at(257).size(), 26u);
    KoltTableSet* set = nullptr;
    // Variant 2 of key 0x70 is the one that loads three groups, so the planKind and yOffset checks
    // below depend on that variant.
    ASSERT_EQ(Load(host, 0x70, 2, &set), 0);
    const KoltModeRecord& m = *set->mode;
    EXPECT_EQ(m.hres, 1440);
    EXPECT_EQ(m.gather, 2);
    EXPECT_EQ(m.passPeriod, 12);
    EXPECT_EQ(m.topSkip, 56);
    EXPECT_EQ(m.bottomSkip, 94);
    EXPECT_EQ(m.ringLines, 542);
    EXPECT_EQ(m.headStartOffset, -506);
    ASSERT_EQ(m.mask1Count, 11);
    EXPECT_EQ(m.mask1Indices[0], 2);
    EXPECT_EQ(m.mask1Indices[10], 30);
    // Bank 0 keeps the even columns: byte 0x04 holds column 2 (dot 1), packed into dot 1.
    EXPECT_EQ(m.converterTable[1], 0);
    EXPECT_EQ(m.converterTable[4], 4096);
    EXPECT_EQ(m.converterTable[12], 12288);
    EXPECT_EQ(m.splitMasks[0], 51);
    EXPECT_EQ(m.dotMaskWordCount, 62);
    EXPECT_EQ(m.dotMaskOrder[0], 26);
    EXPECT_EQ(m.dotMaskRowShifts[0], 22);
    EXPECT_EQ(set->writer->methodByte, 112);
    EXPECT_EQ(set->writer->dotSize, 17);
    EXPECT_EQ(set->writer->threshold, -3);
    EXPECT_EQ(set->writer->unitBase, 14400);
    const KoltPhaseSet& ph = *set->phases;
    const uint8_t colors[4] = {1, 2, 0, 4};
    const int16_t rows[4] = {0, 0, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ph.colorCodes[i], colors[i]);
        EXPECT_EQ(ph.colorCodes2[i], colors[i]);
        EXPECT_EQ(ph.rowOffsets[i], rows[i]);
    }
    EXPECT_EQ(ph.headRowPositions[0], 400);
    EXPECT_EQ(ph.headOffsetA, 618);
    // Variant 2 names groups 0, 2 and 3 for plan kinds 0, 2 and 3.
    EXPECT_EQ(ph.groupCount, 3);
    EXPECT_EQ(ph.planKind[0], 0);
    EXPECT_EQ(ph.planKind[1], -1);
    // Plan kinds index the compacted group array: kinds 2 and 3 point at loaded groups 1 and 2,
    // not at their table group numbers 2 and 3.
    EXPECT_EQ(ph.planKind[2], 1);
    EXPECT_EQ(ph.planKind[3], 2);
    EXPECT_EQ(ph.groups[0].yOffset, 510);   // one head span: the passes start above the page
    EXPECT_EQ(ph.groups[1].yOffset, 510);   // a re-plan keeps the pass numbers: one geometry
    KoltReleaseTables(host.callbacks, set);

    // The further modes switch on what the first ones leave at 0.
    for (uint8_t key : {0x74, 0xD1}) {
        ASSERT_EQ(Load(host, key, 2, &set), 0);
        EXPECT_EQ(set->phases->bottomDistance, -250);
        EXPECT_GT(set->phases->groups[0].endAlignCount, 1);
        EXPECT_EQ(set->phases->groups[0].queryFlag, 1);
        KoltReleaseTables(host.callbacks, set);
    }

    // The restart modes: one body group for every plan kind, searches that
    // look further than a head span, and rings that hold what they search.
    for (uint8_t key : {0x75, 0xD2}) {
        for (int variant : {1, 4}) {
            ASSERT_EQ(Load(host, key, variant, &set), 0);
            const KoltPhaseSet& ph = *set->phases;
            EXPECT_EQ(ph.groupCount, 1);
            EXPECT_EQ(ph.groups[0].passTableCount, 1);
            EXPECT_EQ(ph.groups[0].passTables[0].type, 1);
            // A head span is six times one less than the largest end nozzle. For example, a
            // largest end nozzle of 11 gives 6 * 10 = 60, so both reaches must exceed 60. The ring
            // must then be longer than what variant 1 (blankSkipReach) or variant 4 (twice
            // gapLength) searches.
            const int32_t span = 6 * (ph.groups[0].maxEndNozzle - 1);
            const int32_t search = variant == 1 ? set->mode->blankSkipReach : 2 * set->mode->gapLength;
            EXPECT_GT(set->mode->blankSkipReach, span);
            EXPECT_GT(set->mode->gapLength, span);
            EXPECT_GT(set->mode->ringLines, search);
            EXPECT_EQ(set->mode->passPeriod, 1);
            KoltReleaseTables(host.callbacks, set);
        }
    }

    // The bottom-phase modes: body, bottom (type 6) and a combined table
    // (type 8 at 1440 dpi, 7 at 2880), bottom alignment over three periods,
    // no end alignment; variant 2 has its own group and the bottom plan.
    for (const auto& [key, combined] : {std::pair<uint8_t, int16_t>{0x76, 8}, {0xD3, 7}}) {
        for (int variant : {0, 2}) {
            ASSERT_EQ(Load(host, key, variant, &set), 0);
            const KoltPhaseSet& ph = *set->phases;
            ASSERT_EQ(ph.groupCount, 1);
            const KoltPhaseGroup& g = ph.groups[0];
            ASSERT_EQ(g.passTableCount, 3);
            EXPECT_EQ(g.passTables[0].type, 1);
            EXPECT_EQ(g.passTables[1].type, 6);
            EXPECT_EQ(g.passTables[2].type, combined);
            EXPECT_EQ(g.endAlignCount, 0);
            EXPECT_EQ(g.bottomAlignCount, 3);
            // Only variant 2 moves the bottom table's first y to -560, gives plan kind 3 group 0
            // and sets a bottom distance of -250. Other variants keep -300, no kind-3 group and
            // distance 0.
            EXPECT_EQ(g.passTables[1].firstY, variant == 2 ? -560 : -300);
            EXPECT_EQ(ph.planKind[3], variant == 2 ? 0 : -1);
            EXPECT_EQ(ph.bottomDistance, variant == 2 ? -250 : 0);
            KoltReleaseTables(host.callbacks, set);
        }
    }

    // The paired mode: gather 1, the pairing flag and its own colour pairs.
    ASSERT_EQ(Load(host, 0x64, 0, &set), 0);
    EXPECT_EQ(set->mode->hres, 720);
    EXPECT_EQ(set->mode->gather, 1);
    EXPECT_EQ(set->mode->pairingFlag, 1);
    // The first feed of the paired mode's body table is checked to tell its group apart from the
    // other modes'.
    EXPECT_EQ(set->phases->groups[0].passTables[0].feeds[0], 85);
    KoltReleaseTables(host.callbacks, set);

    ASSERT_EQ(Load(host, 0xD0, 4, &set), 0);
    EXPECT_EQ(set->mode->gather, 4);
    EXPECT_EQ(set->mode->interleaveWidth, 4);
    ASSERT_EQ(set->mode->cycleCount, 2);
    EXPECT_EQ(set->mode->interleaveOrder[4], 1);
    KoltReleaseTables(host.callbacks, set);
    // One host served every load in this test, so these checks cover all of the loads and releases
    // above together.
    EXPECT_TRUE(host.live.empty());
    EXPECT_EQ(host.getTableCalls, host.releaseCalls);
}

// Each shipped table is needed to its last byte: without it the load fails.
TEST(Tables, ShippedTablesParseToTheirLastByte) {
    const KoltTables shipped = ShippedTables();
    // Each pair names a table and a key whose load reads it. Head 256 and colour 257 are reached
    // through any key, here 0x64 and 0x70.
    const std::pair<uint32_t, uint8_t> tables[] = {{256, 0x64}, {257, 0x70}, {112, 0x70}, {113, 0x71}, {114, 0x72},
                                                   {115, 0x73}, {116, 0x74}, {117, 0x75}, {208, 0xD0},
                                                   {209, 0xD1}, {210, 0xD2}, {118, 0x76}, {211, 0xD3}, {100, 0x64}};
    for (auto [id, key] : tables) {
        for (int variant = 0; variant < 5; ++variant) {
            // A fresh host for every variant means the shortened table below never carries over
            // into the next variant's run.
            CTestHost host;
            host.tables = shipped;
            KoltTableSet* set = nullptr;
            ASSERT_EQ(Load(host, key, variant, &set), 0) << id;
            KoltReleaseTables(host.callbacks, set);
            // Sizes are reported, so dropping one byte must make the loader see the table as too
            // short. The failed load must still return every table it fetched.
            host.tables[id].pop_back();
            EXPECT_EQ(Load(host, key, variant, &set), KOLT_E_TABLE_DATA) << id << " variant " << variant;
            EXPECT_EQ(host.getTableCalls, host.releaseCalls);
            EXPECT_TRUE(host.live.empty());
        }
    }
}

TEST(Tables, MissingTables) {
    for (uint32_t missing : {256u, 257u, 1u}) {
        CTestHost host;
        host.tables = TinyTables();
        host.tables.erase(missing);
        KoltTableSet* set = nullptr;
        // Each missing table has its own return code: 111 for the head, 121 for the colour table
        // and 131 for the mode table.
        const int expected = missing == 256 ? 111 : missing == 257 ? 121 : 131;
        EXPECT_EQ(Load(host, 0x01, 0, &set), expected);
        EXPECT_EQ(set, nullptr);
        // The fetch that found no table counts as a call but has nothing to release, hence one
        // release fewer.
        EXPECT_EQ(host.releaseCalls, host.getTableCalls - 1);
        EXPECT_TRUE(host.live.empty());
    }
}

// A patch of the tiny model (offsets from modeltables/tiny_model.hex).
struct CPatch {
    // Shown with the test's failure message.
    const char* pszWhy;
    uint32_t table;
    uint32_t offset;
    // Multi-byte values are little-endian: {0x30, 0x75} is 0x7530 = 30000 and {0xff, 0xff} is -1
    // as a 16-bit count.
    std::vector<uint8_t> bytes;  // written at offset; empty with cut = truncate there
    bool cut;
    // The loader's return code that the patch must produce; 0 marks a patch that must still load.
    int expected;
    // Only the selector-records patch overrides the key: it sets the count to 2 and asks for key
    // 0x02.
    uint8_t key = 0x01;
};

// Each patch changes one table of the tiny model and expects one return code. Most expect 172;
// version, selector and mask-table patches have their own codes, and "edge table loads" expects 0
// to show that a type-3 table is accepted. For example, "hres 3 x unit resolution" writes 0x0870 =
// 2160.
const CPatch kPatches[] = {
    {"head version 2", 256, 0, {2, 0}, false, 70},
    {"head second word 1", 256, 2, {1, 0}, false, 70},
    {"colour version 0", 257, 0, {0, 0}, false, 71},
    {"mode version 3", 1, 0, {3, 0}, false, 72},
    {"head shorter than its header", 256, 10, {}, true, 172},
    {"no selector for the key", 256, 49, {0x02}, false, 114},
    {"selector count with bit 15", 256, 41, {0x01, 0x80}, false, 114},
    {"selector records beyond the table", 256, 41, {0x02, 0x00}, false, 172, 0x02},
    {"base resolution 0", 256, 16, {0, 0}, false, 172},
    {"row count 17", 256, 22, {17, 0}, false, 172},
    {"row count -1", 256, 22, {0xff, 0xff}, false, 172},
    {"odd dot-mask word count", 256, 35, {3, 0}, false, 172},
    {"extra-word count 30000", 256, 33, {0x30, 0x75}, false, 172},
    {"colour count -1", 257, 16, {0xff, 0xff}, false, 172},
    {"colour count beyond the table", 257, 16, {2, 0}, false, 172},
    {"hres 0", 1, 16, {0, 0}, false, 172},
    {"vres 0", 1, 18, {0, 0}, false, 172},
    {"bits per dot 3", 1, 20, {3}, false, 172},
    {"bits per dot 0", 1, 20, {0}, false, 172},
    {"pass period 0", 1, 22, {0, 0}, false, 172},
    {"negative top skip", 1, 24, {0xff, 0xff, 0xff, 0xff}, false, 172},
    {"ring length 0", 1, 70, {0, 0, 0, 0}, false, 172},
    {"ring length -5", 1, 70, {0xfb, 0xff, 0xff, 0xff}, false, 172},
    {"hres 3 x unit resolution", 1, 16, {0x70, 0x08}, false, 172},
    {"hres 32 x unit resolution", 1, 16, {0x00, 0x5a}, false, 172},
    {"unit hres 0", 1, 479, {0, 0}, false, 172},
    {"unit vres 0", 1, 481, {0, 0}, false, 172},
    {"unit base 0", 1, 477, {0, 0}, false, 172},
    {"colour-function length 256", 1, 220, {0, 1}, false, 172},
    {"colour count 0", 1, 484, {0, 0}, false, 172},
    {"colour count 17", 1, 484, {17, 0}, false, 172},
    {"interleave width 17", 1, 202, {17, 0}, false, 172},
    {"converter table too small for its banks", 1, 204, {0, 1, 0, 0}, false, 172},
    {"converter table odd", 1, 204, {1, 2, 0, 0}, false, 172},
    {"converter table beyond the table", 1, 204, {0, 4, 0, 0}, false, 172},
    {"split-mask count 0", 1, 210, {0, 0}, false, 172},
    {"interleave without cycles", 1, 212, {1}, false, 172},
    {"group count -1", 1, 526, {0xff, 0xff}, false, 172},
    {"plan kind names group 1 of 1", 1, 486, {1, 0}, false, 172},
    {"plan kind -2", 1, 488, {0xfe, 0xff}, false, 172},
    {"head adjustment without row positions", 1, 186, {1}, false, 172},
    {"mask table 1 without head dot masks", 1, 196, {1, 1, 0}, false, 163},
    {"mask table 2 without head dot masks", 1, 199, {1, 1, 0}, false, 164},
    {"substitution list beyond the table", 1, 483, {1}, false, 172},
    {"group larger than the table", 1, 1065, {0x33, 0, 0, 0}, false, 172},
    {"group size 0", 1, 1065, {0, 0, 0, 0}, false, 172},
    {"group shorter than its contents", 1, 1065, {0x31, 0, 0, 0}, false, 172},
    {"pitch 0", 1, 1069, {0, 0}, false, 172},
    {"pass-table count 2", 1, 1073, {2, 0, 0, 0}, false, 172},
    {"pass-table count -1", 1, 1073, {0xff, 0xff, 0xff, 0xff}, false, 172},
    {"row-offset count beyond the group", 1, 1077, {5, 0}, false, 172},
    {"pass type 9", 1, 1087, {9, 0}, false, 172},
    {"end table without end alignment", 1, 1087, {2, 0}, false, 172},
    {"bottom table without bottom alignment", 1, 1087, {6, 0}, false, 172},
    {"edge table loads", 1, 1087, {3, 0}, false, 0},
    {"feed count 0", 1, 1097, {0, 0}, false, 172},
    {"selector count 0", 1, 1099, {0, 0}, false, 172},
    {"sub-pass count 0", 1, 1101, {0, 0}, false, 172},
    {"feed 0 (cycle feed 0)", 1, 1109, {0, 0}, false, 172},
    {"feed -3", 1, 1109, {0xfd, 0xff}, false, 172},
    {"nozzle range end before first", 1, 1111, {4, 0}, false, 172},
    {"negative first nozzle", 1, 1111, {0xff, 0xff}, false, 172},
    {"end nozzle 5000", 1, 1113, {0x88, 0x13}, false, 172},
    {"selector 0", 1, 1115, {0, 0}, false, 172},
    {"selector 2 of interleave width 1", 1, 1115, {2, 0}, false, 172},
    {"mode table cut in the fixed part", 1, 300, {}, true, 172},
    {"mode table cut in the converter", 1, 700, {}, true, 172},
    {"mode table cut in the group", 1, 1100, {}, true, 172},
};

class CMalformedTest : public ::testing::TestWithParam<CPatch> {};

TEST_P(CMalformedTest, Refused) {
    const CPatch& c = GetParam();
    CTestHost host;
    host.tables = TinyTables();
    std::vector<uint8_t>& t = host.tables[c.table];
    // A cut truncates the table to offset bytes. Otherwise the patch must fit inside the table so
    // the memcpy stays in bounds.
    if (c.cut) {
        t.resize(c.offset);
    } else {
        ASSERT_LE(c.offset + c.bytes.size(), t.size()) << c.pszWhy;
        std::memcpy(t.data() + c.offset, c.bytes.data(), c.bytes.size());
    }
    KoltTableSet* set = nullptr;
    // Every patch loads variant 0.
    EXPECT_EQ(Load(host, c.key, 0, &set), c.expected) << c.pszWhy;
    // Release runs for every case, so the one patch that loads does not leave its blocks live.
    KoltReleaseTables(host.callbacks, set);
    EXPECT_TRUE(host.live.empty()) << c.pszWhy;
    EXPECT_EQ(host.getTableCalls, host.releaseCalls) << c.pszWhy;
    // The host's badFrees and badReleases counters must stay at zero on every error path as well
    // as on success.
    EXPECT_EQ(host.badFrees + host.badReleases, 0) << c.pszWhy;
}

// Instantiates one Refused case per entry of kPatches.
INSTANTIATE_TEST_SUITE_P(Tiny, CMalformedTest, ::testing::ValuesIn(kPatches));

// Without reported sizes a table is bounded by its counts and the format's
// limits; the valid tables load the same.
TEST(Tables, LoadsWithoutReportedSizes) {
    CTestHost host;
    host.tables = ShippedTables();
    for (uint8_t key : {0x70, 0x71, 0x72, 0x73, 0xD0}) {
        KoltTableSet* set = nullptr;
        // Variant 1 is loaded with no reported sizes, so each table is bounded only by what it
        // declares.
        ASSERT_EQ(Load(host, key, 1, &set, false), 0);
        // The set's reported size must exceed the mode record alone; a set holding only that
        // record fails this check.
        EXPECT_GT(KoltTablesSize(set), sizeof(KoltModeRecord));
        KoltReleaseTables(host.callbacks, set);
    }
    EXPECT_TRUE(host.live.empty());
}

TEST(Tables, MaskIndexBeyondTheHeadMasks) {
    CTestHost host;
    host.tables = ShippedTables();
    // 112's first mask index sits right after the fixed part (no per-row bytes).
    host.tables[112][548] = 31;  // 31 masks: 0..30
    KoltTableSet* set = nullptr;
    // Index 31 points past the head's dot masks. The load must refuse it with KOLT_E_TABLE_DATA
    // and still return every table it fetched.
    EXPECT_EQ(Load(host, 0x70, 0, &set), KOLT_E_TABLE_DATA);
    EXPECT_TRUE(host.live.empty());
}

}  // namespace
