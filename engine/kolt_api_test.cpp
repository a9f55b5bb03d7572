// The exported interface: argument and callback checks in their order, the job
// states, allocation failures and the page bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/kolt_job.h"
#include "engine/test_host.h"

namespace {

// One StartJob case: a label for failure messages, a mutation applied to the host and to the
// default arguments before the call, and the expected result code. Setting the bool passes a null
// callback table instead of the host's.
struct CStartCase {
    const char* pszWhy;
    std::function<void(CTestHost&, CJobArgs&, bool& nullCallbacks)> mutate;
    int expected;
};

// Treats the callback table as an array of pointers and nulls the one at the given index. This
// holds only because every member of KOLT_Callbacks is pointer-sized, which the header's
// static_asserts pin: 14 slots, 56 or 112 bytes. Indices follow the header's slot numbers.
void NullSlot(CTestHost& h, int slot) {
    reinterpret_cast<void**>(&h.callbacks)[slot] = nullptr;
}

// The cases probe the order of the checks. A null table gives 4 first. Each required slot gives 6,
// while the optional slots 9, 11 and 13 may be null. A null slot outranks a bad page (6, not 9),
// and range errors (9) outrank plane adjustments (10). Boundary pairs pin the inclusive limits:
// variant 0..4, planeCount 1..16, headAdjust -128..127. Variant 2 skips 56 + 94 = 150 lines, so a
// 150-line page fails and 151 leaves one printable line.
const CStartCase kStartCases[] = {
    {"callback table null", [](CTestHost&, CJobArgs&, bool& n) { n = true; }, 4},
    {"Alloc null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 0); }, 6},
    {"Reserved1 null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 1); }, 6},
    {"Free null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 2); }, 6},
    {"Copy null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 3); }, 6},
    {"Reserved2 null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 4); }, 6},
    {"Fill null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 5); }, 6},
    {"FindFirstData null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 6); }, 6},
    {"FindLastData null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 7); }, 6},
    {"Write null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 8); }, 6},
    {"GetTable null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 10); }, 6},
    {"ReleaseTable null", [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 12); }, 6},
    {"optional slots null",
     [](CTestHost& h, CJobArgs&, bool&) { NullSlot(h, 9); NullSlot(h, 11); NullSlot(h, 13); }, 0},
    {"slot checked before the mode pointer",
     [](CTestHost& h, CJobArgs& a, bool&) { NullSlot(h, 12); a.page.planeCount = 0; }, 6},
    {"bytesPerLine negative", [](CTestHost&, CJobArgs& a, bool&) { a.page.bytesPerLine = -77; }, 9},
    {"variant -1", [](CTestHost&, CJobArgs& a, bool&) { a.mode.variant = -1; }, 9},
    {"variant 5", [](CTestHost&, CJobArgs& a, bool&) { a.mode.variant = 5; }, 9},
    {"variant 4", [](CTestHost&, CJobArgs& a, bool&) { a.mode.variant = 4; }, 0},
    {"bytesPerLine 0", [](CTestHost&, CJobArgs& a, bool&) { a.page.bytesPerLine = 0; }, 9},
    {"linesPerPage 0", [](CTestHost&, CJobArgs& a, bool&) { a.page.linesPerPage = 0; }, 9},
    {"planeCount 0", [](CTestHost&, CJobArgs& a, bool&) { a.page.planeCount = 0; }, 9},
    {"planeCount 17", [](CTestHost&, CJobArgs& a, bool&) { a.page.planeCount = 17; }, 9},
    {"planeCount 16", [](CTestHost&, CJobArgs& a, bool&) { a.page.planeCount = 16; }, 0},
    {"headAdjust -129", [](CTestHost&, CJobArgs& a, bool&) { a.adjust.headAdjust = -129; }, 9},
    {"headAdjust 128", [](CTestHost&, CJobArgs& a, bool&) { a.adjust.headAdjust = 128; }, 9},
    {"headAdjust -128", [](CTestHost&, CJobArgs& a, bool&) { a.adjust.headAdjust = -128; }, 0},
    {"plane adjustment 17", [](CTestHost&, CJobArgs& a, bool&) { a.planeAdjust[3] = 17; }, 10},
    {"plane adjustment -17", [](CTestHost&, CJobArgs& a, bool&) { a.planeAdjust[0] = -17; }, 10},
    {"plane adjustment beyond planeCount ignored", [](CTestHost&, CJobArgs& a, bool&) { a.planeAdjust[4] = 99; }, 0},
    {"plane adjustments null", [](CTestHost&, CJobArgs& a, bool&) { a.adjust.planeAdjust = nullptr; }, 10},
    {"range before plane adjustment",
     [](CTestHost&, CJobArgs& a, bool&) { a.planeAdjust[0] = 17; a.adjust.headAdjust = 300; }, 9},
    {"page no longer than its skips (variant 2: 56 + 94)",
     [](CTestHost&, CJobArgs& a, bool&) { a.mode.variant = 2; a.page.linesPerPage = 150; }, 9},
    {"one printable line", [](CTestHost&, CJobArgs& a, bool&) { a.mode.variant = 2; a.page.linesPerPage = 151; }, 0},
    {"unknown mode key", [](CTestHost&, CJobArgs& a, bool&) { a.mode.modeKey = 0x11; }, 114},
    {"line too wide for 32-bit sizes", [](CTestHost&, CJobArgs& a, bool&) { a.page.bytesPerLine = 0x7FFFFFFF; }, 32},
    {"ring too large for 32-bit sizes", [](CTestHost&, CJobArgs& a, bool&) { a.page.bytesPerLine = 0x7FFFFFF; }, 402},
};

// Of the last two cases, bytesPerLine 0x7FFFFFFF already fails the row allocation (32) because its
// size does not fit the 32-bit Alloc. 0x7FFFFFF passes the row but not the line store, which holds
// many rounded rows per plane (see the lineStoreBytes formula below), so it fails at the ring
// (402).
class CStartJobTest : public ::testing::TestWithParam<CStartCase> {};

// Runs one case on the shipped tables, then checks that every path, success followed by EndJob or
// failure inside StartJob, leaves no live block, balances GetTable with ReleaseTable and frees or
// releases nothing the host did not hand out.
TEST_P(CStartJobTest, ChecksInOrder) {
    const CStartCase& c = GetParam();
    CTestHost host;
    host.tables = ShippedTables();
    CJobArgs a;
    bool nullCallbacks = false;
    c.mutate(host, a, nullCallbacks);
    // A non-null sentinel, so a failed StartJob that wrote the handle is caught by the check on
    // the failure branch.
    KOLT_Job* job = reinterpret_cast<KOLT_Job*>(0x1);
    const int rc = KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution,
                                 nullCallbacks ? nullptr : &host.callbacks);
    EXPECT_EQ(rc, c.expected) << c.pszWhy;
    if (rc == 0) {
        KOLT_EndJob(job);
    } else {
        EXPECT_EQ(job, reinterpret_cast<KOLT_Job*>(0x1)) << "handle written on failure: " << c.pszWhy;
    }
    EXPECT_TRUE(host.live.empty()) << c.pszWhy;
    EXPECT_EQ(host.getTableCalls, host.releaseCalls) << c.pszWhy;
    EXPECT_TRUE(host.outstanding.empty()) << c.pszWhy;
    EXPECT_EQ(host.badFrees + host.badReleases, 0) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Args, CStartJobTest, ::testing::ValuesIn(kStartCases));

// Nulls the mode, page, adjust and resolution pointers and, for which == 4, the handle pointer,
// one at a time. Each gives 7 with no callback made, so these checks run before any Alloc or
// GetTable.
TEST(StartJob, NullPointersGive7WithoutCallingBack) {
    for (int which = 0; which < 5; ++which) {
        CTestHost host;
        host.tables = ShippedTables();
        CJobArgs a;
        KOLT_Job* job = nullptr;
        const int rc = KOLT_StartJob(which == 4 ? nullptr : &job, which == 0 ? nullptr : &a.mode,
                                     which == 1 ? nullptr : &a.page, which == 2 ? nullptr : &a.adjust,
                                     which == 3 ? nullptr : &a.resolution, &host.callbacks);
        EXPECT_EQ(rc, 7) << which;
        EXPECT_EQ(host.callbackCalls, 0) << which;
    }
}

// Reads the job record's fields through kolt_job.h; the public header keeps the handle opaque.
// Default arguments give a 64-byte line, 4 planes and 200 lines.
TEST(StartJob, ResolutionFromTheHeadTable) {
    CTestHost host;
    host.tables = ShippedTables();
    CJobArgs a;
    KOLT_Job* job = nullptr;
    ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0);
    EXPECT_EQ(a.resolution.headOffsetA, 618);  // 618 lines at 720 dpi over base 720
    EXPECT_EQ(a.resolution.headOffsetB, 4);
    EXPECT_EQ(job->state, KOLT_STATE_JOB);
    EXPECT_EQ(job->gather, 2);
    EXPECT_EQ(job->marginWidth, 8);                  // 2 bits x gather 2 x 2 bits
    EXPECT_EQ(job->roundedLineBytes, 72);            // 64 + 8, already even
    EXPECT_EQ(job->bufferWidth, 38);                 // 72 / 2 + 2
    // Every table fetched during StartJob has been released by the time it returns; none is held
    // for the job's life.
    EXPECT_EQ(host.getTableCalls, host.releaseCalls);
    KOLT_EndJob(job);
    EXPECT_TRUE(host.live.empty());
}

// Every Alloc failing in turn: documented codes only, nothing leaked, every table released.
TEST(StartJob, AllocFailureSweep) {
    // Every allocation code the header lists for job setup, table loading, sequencer, writer and
    // line store, except the sequencer's plan and layout codes. Any other code from a failed Alloc
    // means a failure path reports the wrong code.
    const std::set<int> documented = {31, 32, 33, 35, 36, 101, 102, 112, 113, 115, 122, 132, 133, 134, 135,
                                      136, 137, 138, 139, 141, 142, 151, 161, 162, 171, 201, 301, 302,
                                      401, 402, 403, 404};
    const std::set<int> pageCodes = {202, 203};   // the page's plan allocates
    // Three mode keys times five variants. In each run the n-th Alloc call fails. The inner loop
    // ends only when StartJob and StartPage both succeed, that is, once n is past every allocation
    // they make. At that point at least ten allocations must have happened. ASSERT_LT bounds
    // StartJob failures at 500.
    for (uint8_t key : {0x70, 0x73, 0xD0}) {
        for (int variant = 0; variant < 5; ++variant) {
            for (int n = 1;; ++n) {
                CTestHost host;
                host.tables = ShippedTables();
                host.failAllocAt = n;
                CJobArgs a;
                a.mode = {key, variant};
                KOLT_Job* job = nullptr;
                const int rc = KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks);
                if (rc == 0) {
                    // A zero-terminated list of colour ids that the shipped colour table knows.
                    const char ids[4] = {1, 2, 3, 0};
                    const int page = KOLT_StartPage(job, 0, ids);
                    if (page != 0) {
                        EXPECT_TRUE(pageCodes.count(page)) << "page code " << page << " at alloc " << n;
                        // EndJob must free everything after a failed StartPage. CallOrder shows
                        // that EndJob is ignored while a page is open, so this relies on the
                        // failed page leaving a state that EndJob accepts, as StartPageCodes
                        // checks for codes 11 and 12.
                        KOLT_EndJob(job);
                        EXPECT_TRUE(host.live.empty()) << "leak after page code " << page;
                        continue;
                    }
                    EXPECT_EQ(KOLT_EndPage(job), 0);
                    KOLT_EndJob(job);
                    EXPECT_TRUE(host.live.empty());
                    EXPECT_GT(n, 10);
                    break;
                }
                EXPECT_TRUE(documented.count(rc)) << "code " << rc << " at alloc " << n;
                EXPECT_TRUE(host.live.empty()) << "leak after code " << rc;
                EXPECT_EQ(host.getTableCalls, host.releaseCalls);
                EXPECT_EQ(host.badFrees + host.badReleases, 0);
                ASSERT_LT(n, 500);
            }
        }
    }
}

// The output pointer is checked before any callback, and no tables are set: 21 comes back with the
// call count still zero.
TEST(GetMemorySize, NullOutputCallsNothing) {
    CTestHost host;
    CJobArgs a;
    EXPECT_EQ(KOLT_GetMemorySize(&a.mode, &a.page, &a.adjust, nullptr, &host.callbacks), 21);
    EXPECT_EQ(host.callbackCalls, 0);
}

// The estimate against what a whole page really holds: the peak of the live
// blocks (through Alloc and Free) from StartJob to EndJob never exceeds
// lineStoreBytes + workBytes, the ring alone reaches lineStoreBytes, and no
// band's bytes exceed outputBytes.
size_t g_bandBytes = 0, g_largestBand = 0;
// Write callback that sums the bytes of the current band. A non-zero endOfBand closes the band:
// its total becomes a candidate for the largest band and the sum restarts. Globals are used
// because the callback ignores its context. Returns 1 for every write.
uint8_t KOLT_CALL BandMeasuringWrite(void*, const uint8_t*, uint32_t n, int32_t end) {
    g_bandBytes += n;
    if (end) {
        g_largestBand = std::max(g_largestBand, g_bandBytes);
        g_bandBytes = 0;
    }
    return 1;
}

// The restart modes re-plan below blank stretches: plans are released and
// laid out again, and the live blocks still stay within the figures.
TEST(GetMemorySize, SizesCoverTheRestartModesReplans) {
    for (uint8_t key : {0x75, 0xD2}) {
        for (int variant = 0; variant < 5; ++variant) {
            const std::string at = "key " + std::to_string(key) + " variant " + std::to_string(variant);
            CTestHost host;
            host.tables = ShippedTables();
            host.callbacks.Write = BandMeasuringWrite;
            g_bandBytes = g_largestBand = 0;
            CJobArgs a;
            a.mode = {key, variant};
            a.page = {64, 2000, 4};
            KOLT_MemorySize size{};
            ASSERT_EQ(KOLT_GetMemorySize(&a.mode, &a.page, &a.adjust, &size, &host.callbacks), 0) << at;
            // Reset after GetMemorySize, so the peak covers only the blocks that are live between
            // StartJob and EndJob.
            host.peakLiveBytes = 0;
            KOLT_Job* job = nullptr;
            ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0) << at;
            const char ids[4] = {1, 2, 3, 0};
            ASSERT_EQ(KOLT_StartPage(job, 7, ids), 0) << at;
            std::vector<uint8_t> line(4 * 64);
            for (int y = 0; y < 2000; ++y) {
                const bool blank = y >= 300 && y < 1100;
                // The && binds before ?:, so a byte is 0x41 when the line is not blank and (5y +
                // 3i) mod 7 is non-zero. For y = 0, byte 0 is 0 and byte 1 is 0x41. Inked and
                // empty bytes are spread over all four planes.
                for (size_t i = 0; i < line.size(); ++i) line[i] = !blank && (y * 5 + i * 3) % 7 ? 0x41 : 0;
                const uint8_t* ptrs[1] = {line.data()};
                // The vector holds the four planes back to back, so a planeStride of 64 reaches
                // each plane's line.
                KOLT_DrawRecord rec{ptrs, 64, 1, y};
                ASSERT_EQ(KOLT_DrawData(job, &rec), 0) << at << " line " << y;
            }
            ASSERT_EQ(KOLT_EndPage(job), 0) << at;
            KOLT_EndJob(job);
            EXPECT_TRUE(host.live.empty()) << at;
            EXPECT_GE(host.peakLiveBytes, uint64_t(size.lineStoreBytes)) << at << ": the ring alone";
            EXPECT_LE(host.peakLiveBytes, uint64_t(size.lineStoreBytes) + size.workBytes) << at;
            EXPECT_LE(g_largestBand, size.outputBytes) << at;
        }
    }
}

// Besides the live peak, pins the structure of the figures: outputBytes is a multiple of 65536,
// and lineStoreBytes = planes x rounded x 542. Rounded is 64 plus a margin of 4 x gather, rounded
// up to a multiple of gather. Gather 4 gives 80 and 4 x 80 x 542 = 173440; gather 2 gives 72;
// gather 1 gives 68. The test derives the gather from the key: 4 from 0xD0 up, 1 for 0x64, 2
// otherwise.
TEST(GetMemorySize, SizesCoverTheLiveBlocksOfAWholePage) {
    for (uint8_t key : {0x70, 0x71, 0x72, 0x73, 0xD0, 0x74, 0xD1, 0x76, 0xD3, 0x64}) {
        for (int variant = 0; variant < 5; ++variant) {
            for (int lines : {200, 1500}) {
                const std::string at = "key " + std::to_string(key) + " variant " + std::to_string(variant) +
                                       " lines " + std::to_string(lines);
                CTestHost host;
                host.tables = ShippedTables();
                host.callbacks.Write = BandMeasuringWrite;
                g_bandBytes = g_largestBand = 0;
                CJobArgs a;
                a.mode = {key, variant};
                a.page = {64, lines, 4};
                KOLT_MemorySize size{};
                ASSERT_EQ(KOLT_GetMemorySize(&a.mode, &a.page, &a.adjust, &size, &host.callbacks), 0) << at;
                EXPECT_EQ(size.outputBytes % 65536, 0u);
                const uint32_t gather = key >= 0xD0 ? 4 : key == 0x64 ? 1 : 2;
                const uint32_t rounded = (64 + 2 * gather * 2 + gather - 1) / gather * gather;
                EXPECT_EQ(size.lineStoreBytes, 4u * rounded * 542u);
                // GetMemorySize frees every block it allocated and releases every table it fetched
                // before returning.
                EXPECT_TRUE(host.live.empty());
                EXPECT_EQ(host.getTableCalls, host.releaseCalls);

                host.peakLiveBytes = 0;
                KOLT_Job* job = nullptr;
                ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0) << at;
                const char ids[4] = {1, 2, 3, 0};
                ASSERT_EQ(KOLT_StartPage(job, 7, ids), 0) << at;
                std::vector<uint8_t> line(4 * 64);
                for (int y = 0; y < lines; ++y) {
                    for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t((y * 5 + i * 3) % 7 ? 0x41 : 0);
                    const uint8_t* ptrs[1] = {line.data()};
                    KOLT_DrawRecord rec{ptrs, 64, 1, y};
                    ASSERT_EQ(KOLT_DrawData(job, &rec), 0) << at << " line " << y;
                }
                ASSERT_EQ(KOLT_EndPage(job), 0) << at;
                KOLT_EndJob(job);
                EXPECT_TRUE(host.live.empty()) << at;
                EXPECT_GE(host.peakLiveBytes, uint64_t(size.lineStoreBytes)) << at << ": the ring alone";
                EXPECT_LE(host.peakLiveBytes, uint64_t(size.lineStoreBytes) + size.workBytes) << at;
                // Every mode must write some band, otherwise the bound on the largest band would
                // hold trivially.
                EXPECT_GT(g_largestBand, 0u) << at;
                EXPECT_LE(g_largestBand, size.outputBytes) << at;
            }
        }
    }
    // GetMemorySize refuses a null callback table with 4, the same code StartJob uses.
    CTestHost host;
    CJobArgs a;
    KOLT_MemorySize size{};
    EXPECT_EQ(KOLT_GetMemorySize(&a.mode, &a.page, &a.adjust, &size, nullptr), 4);
}

// A job on the shipped tables with one page open.
class CJobTest : public ::testing::Test {
protected:
    // Only starts the job on the default arguments; each test opens its own pages.
    void SetUp() override {
        host.tables = ShippedTables();
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
    }
    // Tests that end the job themselves set job to null first, so only a job still open is closed
    // here, and nothing may stay live.
    void TearDown() override {
        KoltTestCloseJob(job);
        EXPECT_TRUE(host.live.empty());
        EXPECT_EQ(host.badFrees, 0);
    }
    // Builds a record of count lines whose entries both point at the same 4 x 64 buffer, one plane
    // per 64 bytes. nullEntry nulls the first entry to trigger 14.
    int Draw(int y, int count = 1, bool nullEntry = false) {
        const uint8_t* lines[2] = {nullEntry ? nullptr : data, data};
        KOLT_DrawRecord rec{lines, 64, static_cast<int16_t>(count), y};
        return KOLT_DrawData(job, &rec);
    }
    CTestHost host;
    CJobArgs args;
    KOLT_Job* job = nullptr;
    // Only byte 2 is non-zero; the rest of the four planes is zero-initialised.
    uint8_t data[4 * 64] = {0, 0, 5};
    const char ids[4] = {1, 2, 3, 0};
};

// Each export checks the job handle first and has its own code. EndJob and AbortJob return nothing
// and must accept a null job without faulting.
TEST_F(CJobTest, NullJobCodes) {
    EXPECT_EQ(KOLT_StartPage(nullptr, 0, ids), 1);
    EXPECT_EQ(KOLT_EndPage(nullptr), 2);
    KOLT_DrawRecord rec{};
    EXPECT_EQ(KOLT_DrawData(nullptr, &rec), 3);
    KOLT_EndJob(nullptr);
    KOLT_AbortJob(nullptr);
}

TEST_F(CJobTest, CallOrder) {
    EXPECT_EQ(Draw(0), 53);
    EXPECT_EQ(KOLT_EndPage(job), 52);
    EXPECT_EQ(job->state, KOLT_STATE_JOB);
    ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
    EXPECT_EQ(job->state, KOLT_STATE_PAGE);
    EXPECT_EQ(KOLT_StartPage(job, 0, ids), 51);
    EXPECT_EQ(job->state, KOLT_STATE_PAGE);
    KOLT_EndJob(job);  // ignored while a page is open
    EXPECT_EQ(job->state, KOLT_STATE_PAGE);
    EXPECT_EQ(Draw(0), 0);
    EXPECT_EQ(KOLT_EndPage(job), 0);
    EXPECT_EQ(job->state, KOLT_STATE_JOB);
    EXPECT_EQ(job->count, 200);  // the missing lines were counted as blank
    ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);  // a second page
    EXPECT_EQ(job->count, 0);
    EXPECT_EQ(KOLT_EndPage(job), 0);
    KOLT_EndJob(job);
    job = nullptr;
}

struct CDrawCase {
    const char* pszWhy;
    int firstY;      // a valid line drawn first, -1 = none
    int y;
    int count;
    bool nullRecord;
    bool nullLines;
    bool nullEntry;
    int expected;
};

class CDrawTest : public CJobTest, public ::testing::WithParamInterface<CDrawCase> {};

// After a refused record the page is in state 3. There DrawData gives 53, and EndPage returns 0,
// drops the page and moves to state 4. In state 4 StartPage gives 51 and only EndJob is accepted.
TEST_P(CDrawTest, RefusesBadRecords) {
    const CDrawCase& c = GetParam();
    ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
    if (c.firstY >= 0) { ASSERT_EQ(Draw(c.firstY, 2), 0); }
    int rc;
    if (c.nullRecord) {
        rc = KOLT_DrawData(job, nullptr);
    } else if (c.nullLines) {
        KOLT_DrawRecord rec{nullptr, 64, 1, c.y};
        rc = KOLT_DrawData(job, &rec);
    } else {
        rc = Draw(c.y, c.count, c.nullEntry);
    }
    EXPECT_EQ(rc, c.expected) << c.pszWhy;
    EXPECT_EQ(job->state, c.expected ? KOLT_STATE_PAGE_INPUT : KOLT_STATE_PAGE) << c.pszWhy;
    if (c.expected) {
        EXPECT_EQ(Draw(199), 53) << "a failed page takes no more lines";
        EXPECT_EQ(KOLT_EndPage(job), 0);  // the page is dropped
        EXPECT_EQ(job->state, KOLT_STATE_PAGE_FAILED);
        EXPECT_EQ(KOLT_StartPage(job, 0, ids), 51);
        KOLT_EndJob(job);  // accepted from state 4
        job = nullptr;
    }
}

// Gaps and lines past the page are not errors: y 150 after 11 is accepted, as is y 5000 on a
// 200-line page. Only y going back, or a record after the page is complete, is refused.
const CDrawCase kDrawCases[] = {
    {"record null", -1, 0, 1, true, false, false, 13},
    {"lines null", -1, 0, 1, false, true, false, 14},
    {"line entry null", -1, 0, 1, false, false, true, 14},
    {"count 0", -1, 0, 0, false, false, false, 14},
    {"count 3", -1, 0, 3, false, false, false, 14},
    {"y going back", 10, 11, 1, false, false, false, 14},
    {"y right after", 10, 12, 1, false, false, false, 0},
    {"y skipping ahead", 10, 150, 2, false, false, false, 0},
    {"page already complete", 198, 200, 1, false, false, false, 14},
    {"y beyond the page", -1, 5000, 1, false, false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Records, CDrawTest, ::testing::ValuesIn(kDrawCases));

// Each failing StartPage leaves state 4, where only EndJob is accepted, so a fresh job is started
// before each check. A negative x and null ids both give 11; id 9, absent from the colour table,
// gives 12.
TEST_F(CJobTest, StartPageCodes) {
    EXPECT_EQ(KOLT_StartPage(job, -1, ids), 11);
    EXPECT_EQ(job->state, KOLT_STATE_PAGE_FAILED);
    KOLT_EndJob(job);
    ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
    EXPECT_EQ(KOLT_StartPage(job, 0, nullptr), 11);
    KOLT_EndJob(job);
    ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
    const char unknown[4] = {1, 2, 9, 0};
    EXPECT_EQ(KOLT_StartPage(job, 0, unknown), 12);
    EXPECT_EQ(job->state, KOLT_STATE_PAGE_FAILED);
}

TEST_F(CJobTest, ColorCodesAndXSplit) {
    // x = 101 dots: a margin of 8 bytes holds 32 dots of 2 bits; 101 = 96 + 5,
    // and 5 dots are one whole byte (4 dots) and a shift of 1 dot.
    ASSERT_EQ(KOLT_StartPage(job, 101, ids), 0);
    // Through the shipped colour table, ids 1, 2 and 3 become head codes 2, 1 and 4; the entry
    // after the last id stays 0.
    EXPECT_EQ(job->headCodes[0], 2);
    EXPECT_EQ(job->headCodes[1], 1);
    EXPECT_EQ(job->headCodes[2], 4);
    EXPECT_EQ(job->headCodes[3], 0);
    EXPECT_EQ(job->pageX, 96);
    EXPECT_EQ(job->storeOffsetBytes, 1);  // 2 bits x 5 dots / 8
    EXPECT_EQ(job->dotShift, 1);
    EXPECT_EQ(job->shiftedLine, 1);
}

// From state 1 and from state 2, AbortJob frees every block. A new job is started each round, and
// the last one is left for TearDown.
TEST_F(CJobTest, AbortEndsAnOpenJobOrPage) {
    for (int state = 1; state <= 2; ++state) {
        if (state > 1) { ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0); }
        EXPECT_EQ(job->state, state);
        KOLT_AbortJob(job);
        EXPECT_TRUE(host.live.empty()) << "state " << state;
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
    }
}

// After a failed page the caller goes on as the contract says: AbortJob, then
// EndPage, then EndJob. The abort must leave the job whole for the other two
// (the sanitizers see any use of a freed block).
TEST_F(CJobTest, AbortAfterAFailedPageLeavesTheJobForEndPageAndEndJob) {
    for (int state = 3; state <= 4; ++state) {
        ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
        ASSERT_EQ(Draw(0), 0);
        EXPECT_EQ(KOLT_DrawData(job, nullptr), 13);
        if (state == 4) { EXPECT_EQ(KOLT_EndPage(job), 0); }
        ASSERT_EQ(job->state, state);
        const size_t liveBefore = host.live.size();
        const size_t outputBefore = host.output.size();
        const int callsBefore = host.callbackCalls;
        KOLT_AbortJob(job);
        EXPECT_EQ(job->state, state);
        EXPECT_EQ(host.live.size(), liveBefore);
        EXPECT_EQ(host.output.size(), outputBefore);
        EXPECT_EQ(host.callbackCalls, callsBefore) << "no callback at all";
        EXPECT_EQ(KOLT_EndPage(job), state == 3 ? 0 : 52);
        EXPECT_EQ(job->state, 4);
        EXPECT_EQ(KOLT_StartPage(job, 0, ids), 51) << "a failed job takes only EndJob";
        KOLT_EndJob(job);
        job = nullptr;
        EXPECT_TRUE(host.live.empty()) << "state " << state;
        EXPECT_EQ(host.badFrees, 0);
        ASSERT_EQ(KOLT_StartJob(&job, &args.mode, &args.page, &args.adjust, &args.resolution, &host.callbacks), 0);
    }
}

// pageFlags bit 0: in variant 2 the feed-start command goes into the page
// header (written by StartPage) instead of before the first inked line; other
// variants and the other bits change nothing.
TEST(PageFlags, BitZeroMovesTheFeedStartIntoThePageHeader) {
    // The byte sequence counted in the output.
    static const uint8_t kFeedStart[] = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};
    // Counts every offset at which the whole sequence starts.
    auto count = [](const std::vector<uint8_t>& out) {
        int n = 0;
        for (size_t i = 0; i + sizeof kFeedStart <= out.size(); ++i)
            n += std::memcmp(&out[i], kFeedStart, sizeof kFeedStart) == 0;
        return n;
    };
    // Variants 0 and 2, with flags 0, 1 and every bit but bit 0. In variant 2 the command appears
    // exactly once per run, already after StartPage when bit 0 is set; in variant 0 it never
    // appears. The output for flags 0 and for all bits but bit 0 must match byte for byte.
    for (int variant : {0, 2}) {
        std::vector<uint8_t> whole[2];
        for (uintptr_t flags : {uintptr_t(0), uintptr_t(1), ~uintptr_t(1)}) {
            const std::string at = "variant " + std::to_string(variant) + " flags " + std::to_string(flags);
            CTestHost host;
            host.tables = ShippedTables();
            CJobArgs a;
            a.mode = {0x70, variant};
            a.page = {16, 400, 4};
            a.adjust.pageFlags = flags;
            KOLT_Job* job = nullptr;
            ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0) << at;
            const char ids[4] = {1, 2, 3, 0};
            ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0) << at;
            const bool inHeader = variant == 2 && (flags & 1);
            EXPECT_EQ(count(host.output), inHeader ? 1 : 0) << at << ": after StartPage";
            std::vector<uint8_t> line(4 * 16, 0x30);
            const uint8_t* ptrs[1] = {line.data()};
            for (int y = 100; y < 400; ++y) {
                KOLT_DrawRecord rec{ptrs, 16, 1, y};
                ASSERT_EQ(KOLT_DrawData(job, &rec), 0) << at;
            }
            ASSERT_EQ(KOLT_EndPage(job), 0) << at;
            KOLT_EndJob(job);
            EXPECT_EQ(count(host.output), variant == 2 ? 1 : 0) << at << ": sent once in all";
            EXPECT_TRUE(host.live.empty());
            // The flag-1 run is kept out of the comparison because its command moves into the
            // header.
            if (flags != 1) {
                // The bits other than bit 0 are ignored.
                std::vector<uint8_t>& w = whole[flags == 0 ? 0 : 1];
                w = host.output;
            }
        }
        EXPECT_EQ(whole[0], whole[1]) << "variant " << variant << ": bits 1..n ignored";
    }
}

// Variant 2: 56 lines not printed at the top, 94 at the bottom.
TEST(DrawData, LinesOutsideThePrintableWindowAreDropped) {
    CTestHost host;
    host.tables = ShippedTables();
    CJobArgs a;
    a.mode.variant = 2;
    a.page.linesPerPage = 300;
    KOLT_Job* job = nullptr;
    ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0);
    const char ids[4] = {1, 2, 3, 0};
    ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
    EXPECT_EQ(job->pageEnd, 150);
    uint8_t data[256] = {1};
    const uint8_t* lines[2] = {data, data};
    KOLT_DrawRecord rec{lines, 64, 2, 0};
    ASSERT_EQ(KOLT_DrawData(job, &rec), 0);
    EXPECT_EQ(job->count, 0);
    rec.y = 55;
    ASSERT_EQ(KOLT_DrawData(job, &rec), 0);  // line 55 dropped, 56 stored
    EXPECT_EQ(job->count, 1);
    EXPECT_EQ(KoltStorePresence(job->store, 0), 1);
    rec.y = 60;
    ASSERT_EQ(KOLT_DrawData(job, &rec), 0);  // 57..59 blank, 60 and 61 stored
    EXPECT_EQ(job->count, 6);
    EXPECT_EQ(KoltStorePresence(job->store, 3), 0);
    rec.y = 205;
    ASSERT_EQ(KOLT_DrawData(job, &rec), 0);  // blank up to the window's end at 206
    EXPECT_EQ(job->count, 150);
    rec.y = 250;
    ASSERT_EQ(KOLT_DrawData(job, &rec), 0);  // below the printable end
    EXPECT_EQ(job->count, 150);
    EXPECT_EQ(KOLT_EndPage(job), 0);
    KOLT_EndJob(job);
    EXPECT_TRUE(host.live.empty());
}

// Variant 3 takes lines past linesPerPage. Twenty two-line records fill 0..39 of a 10-line page,
// and pageEnd grows with them rather than the page being refused as complete, as happens in
// variant 0.
TEST(DrawData, ContinuousPageGrows) {
    CTestHost host;
    host.tables = ShippedTables();
    CJobArgs a;
    a.mode.variant = 3;
    a.page.linesPerPage = 10;
    KOLT_Job* job = nullptr;
    ASSERT_EQ(KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks), 0);
    const char ids[4] = {1, 2, 3, 0};
    ASSERT_EQ(KOLT_StartPage(job, 0, ids), 0);
    uint8_t data[256] = {1};
    const uint8_t* lines[2] = {data, data};
    for (int y = 0; y < 40; y += 2) {
        KOLT_DrawRecord rec{lines, 64, 2, y};
        ASSERT_EQ(KOLT_DrawData(job, &rec), 0) << y;
    }
    EXPECT_EQ(job->count, 40);  // past linesPerPage: the page end moved on
    EXPECT_GE(job->pageEnd, 40);
    EXPECT_EQ(job->continuation, 0) << "the pass loop re-planned for the grown page";
    EXPECT_EQ(KOLT_EndPage(job), 0);
    KOLT_EndJob(job);
    EXPECT_TRUE(host.live.empty());
}

}  // namespace

namespace {

// The tiny model: one plane, one colour, an eight-line ring.
class CTinyJobTest : public ::testing::Test {
protected:
    // One plane of 4 bytes, 20 lines, mode key 0x01, variant 0 and no adjustments. Each test loads
    // host.tables before calling this.
    int Start() {
        const KOLT_Mode mode{0x01, 0};
        const KOLT_Page page{4, 20, 1};
        const int8_t planeAdjust[1] = {0};
        const KOLT_Adjust adjust{0, planeAdjust, 0};
        KOLT_Resolution res{};
        return KOLT_StartJob(&job, &mode, &page, &adjust, &res, &host.callbacks);
    }
    void TearDown() override {
        KoltTestCloseJob(job);
        EXPECT_TRUE(host.live.empty());
        EXPECT_EQ(host.getTableCalls, host.releaseCalls);
    }
    CTestHost host;
    KOLT_Job* job = nullptr;
    const char ids[1] = {0};
};

TEST_F(CTinyJobTest, PageStartToEnd) {
    host.tables = ReadHexFixture(KOLT_TINY_HEX);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(job->gather, 1);
    EXPECT_EQ(job->marginWidth, 1);
    EXPECT_EQ(job->roundedLineBytes, 5);
    ASSERT_EQ(KOLT_StartPage(job, 3, ids), 0);
    EXPECT_EQ(job->storeOffsetBytes, 0);  // a margin byte holds 8 dots: x 3 is a shift of 3 dots
    EXPECT_EQ(job->dotShift, 3);
    EXPECT_EQ(job->storedThreshold, 8);
    const uint8_t line[4] = {0, 0x81, 0, 0};
    const uint8_t* lines[2] = {line, line};
    for (int y = 0; y < 20; y += 4) {
        KOLT_DrawRecord rec{lines, 4, 1, y};
        ASSERT_EQ(KOLT_DrawData(job, &rec), 0);
    }
    EXPECT_EQ(job->count, 17);
    EXPECT_EQ(KoltStorePresence(job->store, 16), 1);
    EXPECT_EQ(KoltStorePresence(job->store, 15), 0);
    EXPECT_EQ(KOLT_EndPage(job), 0);
    EXPECT_EQ(job->count, 20);
    KOLT_EndJob(job);
    job = nullptr;
}

// With the flag set, a job with a single colour id fails StartPage with 15 and is left in state 4,
// for TearDown's EndJob.
TEST_F(CTinyJobTest, PairedWriterNeedsFourColours) {
    host.tables = TinyTables();
    host.tables[1][187] = 1;  // plane-pairing flag
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(KOLT_StartPage(job, 0, ids), 15);
    EXPECT_EQ(job->state, KOLT_STATE_PAGE_FAILED);
}

// Every Alloc failing in turn through StartJob and StartPage of the tiny model.
TEST(TinyJob, AllocFailureSweep) {
    // The tiny model's sweep. Every started job is closed whether or not StartPage succeeded; the
    // loop ends when both succeed, and a StartPage failure may only report the plan or layout
    // allocation codes.
    const char ids[1] = {0};
    for (int n = 1;; ++n) {
        CTestHost sweep;
        sweep.tables = TinyTables();
        sweep.failAllocAt = n;
        KOLT_Job* j = nullptr;
        const KOLT_Mode mode{0x01, 0};
        const KOLT_Page page{4, 20, 1};
        const int8_t planeAdjust[1] = {0};
        const KOLT_Adjust adjust{0, planeAdjust, 0};
        KOLT_Resolution res{};
        const int rc = KOLT_StartJob(&j, &mode, &page, &adjust, &res, &sweep.callbacks);
        if (rc == 0) {
            // The page's plan allocates too: 202 or 203, then the next Alloc.
            const int page = KOLT_StartPage(j, 0, ids);
            KoltTestCloseJob(j);
            EXPECT_TRUE(sweep.live.empty());
            if (page == 0) break;
            EXPECT_TRUE(page == 202 || page == 203) << page;
            ASSERT_LT(n, 100);
            continue;
        }
        EXPECT_TRUE(sweep.live.empty()) << rc;
        EXPECT_EQ(sweep.getTableCalls, sweep.releaseCalls) << rc;
        ASSERT_LT(n, 100);
    }
}

}  // namespace
