// Raster line store: ring addressing, plane slots, extents and the searches.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/kolt_linestore.h"
#include "engine/test_host.h"

namespace {

class CStoreTest : public ::testing::Test {
protected:
    // Builds a page of bpl source bytes per plane, 100 lines and the given plane count, with a
    // ring of ring lines of lineBytes bytes; an ASSERT failure here ends only this helper, so the
    // tests after it would dereference a null store.
    void Create(int16_t planes, int32_t ring = 10, int32_t lineBytes = 12, int32_t bpl = 8) {
        KOLT_Page page{bpl, 100, planes};
        ASSERT_EQ(KoltStoreCreate(host.callbacks, page, ring, lineBytes, &store), 0);
    }
    // Releasing the store must hand back every allocation the host recorded, and no free may name
    // a block the host did not give out.
    void TearDown() override {
        KoltStoreRelease(store);
        EXPECT_TRUE(host.live.empty());
        EXPECT_EQ(host.badFrees, 0);
    }
    CTestHost host;
    KoltLineStore* store = nullptr;
};

TEST_F(CStoreTest, BlankLineStoresNothing) {
    Create(4);
    KoltStoreStartPage(store, 2, false, 0, 0xF, 0);
    std::vector<uint8_t> src(4 * 8, 0);
    EXPECT_EQ(KoltStoreLine(store, 0, src.data(), 8), 0);
    EXPECT_EQ(KoltStoreLinePointer(store, 0, 0), nullptr);
    int32_t l, r;
    EXPECT_FALSE(KoltStoreExtents(store, 0, 0, &l, &r));
    EXPECT_EQ(host.live.size(), 1u + 4 * 3 + 1);  // record, per plane ring and extents, presence
}

// Mask 0b0101 keeps planes 0 and 2, so they land in slots 0 and 1, and the returned presence is
// 0b11 for those two slots.
TEST_F(CStoreTest, PlaneMaskTakesConsecutiveSlots) {
    Create(4);
    KoltStoreStartPage(store, 0, true, 0b0101, 0xF, 0);
    // Planes 20 bytes apart; each plane's first byte names it.
    std::vector<uint8_t> src(4 * 20, 0);
    for (int j = 0; j < 4; ++j) src[j * 20] = uint8_t(0x10 + j);
    EXPECT_EQ(KoltStoreLine(store, 3, src.data(), 20), 0b11);
    EXPECT_EQ(KoltStoreLinePointer(store, 3, 0)[0], 0x10);
    EXPECT_EQ(KoltStoreLinePointer(store, 3, 1)[0], 0x12);  // plane 2, after skipping plane 1's bytes
    EXPECT_EQ(KoltStoreLinePointer(store, 3, 2), nullptr);
}

// With xOffsetBytes 3 the 8 source bytes fill ring bytes 3 to 10. The last data byte sits at ring
// byte 7, so 12 - 1 - 7 = 4 blank bytes follow it, which is 3 within the source line plus
// rightAdjust 1.
TEST_F(CStoreTest, ExtentsAndOffset) {
    Create(1, 10, 12, 8);
    KoltStoreStartPage(store, 3, false, 0, 1, 0);
    EXPECT_EQ(store->rightAdjust, 1);  // 12 - 3 - 8
    const uint8_t src[8] = {0, 0, 7, 0, 9, 0, 0, 0};
    EXPECT_EQ(KoltStoreLine(store, 4, src, 8), 1);
    int32_t l = 0, r = 0;
    ASSERT_TRUE(KoltStoreExtents(store, 4, 0, &l, &r));
    EXPECT_EQ(l, 2 + 3);
    EXPECT_EQ(r, 3 + 1);
    const uint8_t* p = KoltStoreLinePointer(store, 4, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3 + 2], 7);
    EXPECT_EQ(p[3 + 4], 9);
    EXPECT_EQ(p[11], 0);
}

// Ring lines are picked by page line modulo ring size: 5, 15 and 25 share one ring line in a ring
// of 10, so a later line overwrites or clears an earlier one.
TEST_F(CStoreTest, RingReusesLines) {
    Create(1, 10);
    KoltStoreStartPage(store, 0, false, 0, 1, 0);
    const uint8_t a[8] = {1}, b[8] = {2};
    KoltStoreLine(store, 5, a, 8);
    EXPECT_EQ(KoltStoreLinePointer(store, 15, 0), KoltStoreLinePointer(store, 5, 0));
    KoltStoreLine(store, 15, b, 8);
    EXPECT_EQ(KoltStoreLinePointer(store, 5, 0)[0], 2);
    KoltStoreClearLine(store, 25);
    EXPECT_EQ(KoltStoreLinePointer(store, 5, 0), nullptr);
}

// rightAdjust here is 12 - 2 - 8 = 2; the first-byte answer -40 is raised to 0 and the last-byte
// answer 1000 is lowered to 7.
TEST_F(CStoreTest, ScannerAnswersAreClampedToTheLine) {
    Create(1, 10, 12, 8);
    KoltStoreStartPage(store, 2, false, 0, 1, 0);
    const uint8_t src[8] = {0, 0, 0, 5};
    host.findFirstOverride = -40;  // a broken scanner must not move the copy or the extents out
    host.findLastOverride = 1000;
    EXPECT_EQ(KoltStoreLine(store, 0, src, 8), 1);
    int32_t l = 0, r = 0;
    ASSERT_TRUE(KoltStoreExtents(store, 0, 0, &l, &r));
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r, 7 + 2);  // at most the bytes after the first data byte, plus the right margin
    host.findFirstOverride = 9;  // beyond the line: blank
    EXPECT_EQ(KoltStoreLine(store, 1, src, 8), 0);
}

TEST_F(CStoreTest, Searches) {
    Create(2, 20);
    KoltStoreStartPage(store, 0, false, 0, 0b10, 3);
    const uint8_t plane0[16] = {1};            // data in plane 0 only
    uint8_t plane1[16] = {};
    plane1[8] = 1;                            // data in plane 1 only
    KoltStoreLine(store, 2, plane0, 8);
    KoltStoreLine(store, 4, plane1, 8);
    KoltStoreLine(store, 9, plane1, 8);
    EXPECT_EQ(KoltStoreFirstInked(store, 0, 10), 2);
    EXPECT_EQ(KoltStoreFirstInked(store, 10, 5), -1);
    EXPECT_EQ(KoltStoreFirstSelected(store, 0, 10), 4);  // plane 0 is not selected
    EXPECT_EQ(KoltStoreFirstGap(store, 4, 10), 5);      // 5, 6, 7 are free of selected planes
    EXPECT_EQ(KoltStoreFirstGap(store, 4, 3), -1);      // the run must lie in the range
    EXPECT_EQ(KoltStoreBlankRun(store, 0, 10, 1), 4);
    EXPECT_EQ(KoltStoreBlankRun(store, 5, 3, 1), 3);
    store->gapLines = 0;
    EXPECT_EQ(KoltStoreFirstGap(store, 0, 10), -1);
}

// Fails the first, second, third allocation and so on until creation succeeds, so every allocation
// step is made to fail once.
TEST(LineStore, AllocFailuresFreeWhatWasTaken) {
    std::set<int> codes;
    for (int n = 1;; ++n) {
        CTestHost host;
        host.failAllocAt = n;
        KoltLineStore* store = nullptr;
        KOLT_Page page{8, 100, 2};
        const int rc = KoltStoreCreate(host.callbacks, page, 10, 12, &store);
        if (rc == 0) {
            KoltStoreRelease(store);
            EXPECT_TRUE(host.live.empty());
            break;
        }
        codes.insert(rc);
        EXPECT_EQ(store, nullptr);
        EXPECT_TRUE(host.live.empty()) << rc;
    }
    EXPECT_EQ(codes, (std::set<int>{401, 402, 403, 404}));
}

TEST(LineStore, MemoryFigures) {
    // The ring data alone is planes x lineBytes x ringLines.
    EXPECT_EQ(KoltStoreDataBytes(4, 72, 542), 4u * 72 * 542);
    // Each ring line costs lineBytes plus two 4-byte extents per plane and 2 bytes of presence: (4
    // x 80 + 2) x 542 = 174524 bytes, plus the record.
    EXPECT_EQ(KoltStoreBookkeeping(4, 72, 542), (4u * 80 + 2) * 542 + sizeof(KoltLineStore));
}

}  // namespace
