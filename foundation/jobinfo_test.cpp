// Job-information blocks: well-formed ones are copied whole, malformed ones
// (short, overlong counts, offsets past the end, wrapping sums) are refused.
#include "foundation/jobinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes v little-endian at byte at, growing the vector when needed.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Writes ASCII text as UTF-16LE units without a terminator.
void PutText(std::vector<uint8_t>& b, size_t at, const char* psz) {
    for (size_t i = 0; psz[i]; ++i) {
        if (b.size() < at + 2 * i + 2) b.resize(at + 2 * i + 2);
        b[at + 2 * i] = uint8_t(psz[i]);
        b[at + 2 * i + 1] = 0;
    }
}

// Header, two items (ids 10 and 11) at 24, their texts at 56 and 64, and a
// 4-byte flag area after the item table.
std::vector<uint8_t> GoodBlock() {
    // 84 bytes: 24 of header, 32 of item table at 24, 4 of flags at 56, "1234" in 8 bytes at 60
    // and "98765432" in 16 bytes at 68, ending exactly at 84.
    std::vector<uint8_t> b(84, 0);
    Put32(b, 0, 84);
    Put32(b, 4, 24);   // item table
    Put32(b, 8, 32);   // two entries
    // Any value will do: the reserved word is only copied, which the test checks.
    Put32(b, 12, 0xDEADBEEF);
    Put32(b, 16, 2);
    Put32(b, 20, 4);   // flags at 56..59
    // Item 0: data at 60, 8 bytes, identifier 10; item 1 below follows the same layout at 40.
    Put32(b, 24, 60);
    Put32(b, 28, 8);
    Put32(b, 32, 10);
    Put32(b, 40, 68);
    Put32(b, 44, 16);
    Put32(b, 48, 11);
    b[56] = 7;
    PutText(b, 60, "1234");
    PutText(b, 68, "98765432");
    return b;
}

TEST(JobInfoBlock, CopiesAWellFormedBlock) {
    const std::vector<uint8_t> b = GoodBlock();
    JOBINFO_BLOCK j;
    ASSERT_EQ(CopyJobInfoBlock(&j, b.data(), b.size()), 1);
    EXPECT_EQ(j.cbTotal, 84u);
    EXPECT_EQ(j.dwReserved, 0xDEADBEEFu);
    EXPECT_EQ(j.nItems, 2);
    ASSERT_NE(j.pBlock, nullptr);
    EXPECT_EQ(std::memcmp(j.pBlock, b.data(), b.size()), 0);
    EXPECT_EQ(GetJobInfoItemNumber(j, 10, -1), 1234);
    EXPECT_EQ(GetJobInfoItemNumber(j, 11, -1), 98765432);
    EXPECT_EQ(GetJobInfoItemNumber(j, 12, -1), -1);
    uint32_t cbFlags = 0;
    const uint8_t* pFlags = GetJobInfoFlags(j, &cbFlags);
    ASSERT_EQ(cbFlags, 4u);
    EXPECT_EQ(pFlags[0], 7);
    FreeJobInfoBlock(&j);
    EXPECT_EQ(j.pBlock, nullptr);
    EXPECT_EQ(j.cbTotal, 0u);
}

TEST(JobInfoBlock, ALaterItemReplacesAnEarlierOne) {
    std::vector<uint8_t> b = GoodBlock();
    // Changes item 1's identifier to 10, so GetJobInfoItem's last match gives the second number.
    Put32(b, 48, 10);   // both items carry id 10
    JOBINFO_BLOCK j;
    ASSERT_EQ(CopyJobInfoBlock(&j, b.data(), b.size()), 1);
    EXPECT_EQ(GetJobInfoItemNumber(j, 10, -1), 98765432);
    FreeJobInfoBlock(&j);
}

TEST(JobInfoBlock, ItemTextNeedNotBeTerminated) {
    std::vector<uint8_t> b = GoodBlock();
    // 4 bytes are two units, so parsing stops at "12" though "34" follows in the block.
    Put32(b, 28, 4);   // item 10 holds "12" only, followed directly by more digits
    JOBINFO_BLOCK j;
    ASSERT_EQ(CopyJobInfoBlock(&j, b.data(), b.size()), 1);
    EXPECT_EQ(GetJobInfoItemNumber(j, 10, -1), 12);
    FreeJobInfoBlock(&j);
}

// One change to GoodBlock and how many of its bytes arrive.
struct CBadBlock {
    const char* pszWhy;
    size_t nAt;        // word to change (SIZE_MAX: none)
    uint32_t dwValue;
    size_t cbReceived; // 0: the block's own size
};

class JobInfoBadBlock : public ::testing::TestWithParam<CBadBlock> {};

TEST_P(JobInfoBadBlock, IsRefused) {
    const CBadBlock& c = GetParam();
    std::vector<uint8_t> b = GoodBlock();
    if (c.nAt != SIZE_MAX) Put32(b, c.nAt, c.dwValue);
    const size_t cb = c.cbReceived ? c.cbReceived : b.size();
    // The received bytes only: an over-read shows under the sanitizers.
    std::vector<uint8_t> received(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(cb, b.size())));
    JOBINFO_BLOCK j;
    EXPECT_EQ(CopyJobInfoBlock(&j, received.data(), received.size()), 0) << c.pszWhy;
    // A refused copy leaves the target empty, so item lookups return their default.
    EXPECT_EQ(j.pBlock, nullptr);
    EXPECT_EQ(GetJobInfoItemNumber(j, 10, -5), -5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobInfoBadBlock,
    ::testing::Values(CBadBlock{"shorter than the header", SIZE_MAX, 0, 23},
                      CBadBlock{"received less than the total", SIZE_MAX, 0, 83},
                      CBadBlock{"total beyond what arrived", 0, 85, 0},
                      CBadBlock{"total below the header", 0, 20, 0},
                      CBadBlock{"item table past the end", 4, 80, 0},
                      CBadBlock{"item table size wraps", 8, 0xFFFFFFF0u, 0},
                      CBadBlock{"item table offset wraps", 4, 0xFFFFFFF8u, 0},
                      CBadBlock{"more items than the table holds", 16, 3, 0},
                      CBadBlock{"huge item count", 16, 0x10000001u, 0},
                      CBadBlock{"negative item count", 16, 0xFFFFFFFFu, 0},
                      CBadBlock{"negative flag size", 20, 0x80000000u, 0},
                      CBadBlock{"flag area past the end", 20, 29, 0},
                      CBadBlock{"item data past the end", 24, 80, 0},
                      CBadBlock{"item data size wraps", 44, 0xFFFFFFF0u, 0},
                      CBadBlock{"item data offset wraps", 40, 0xFFFFFFFCu, 0}));

// Either null pointer gives 0 before any byte is read.
TEST(JobInfoBlock, NullInputsAreRefused) {
    JOBINFO_BLOCK j;
    EXPECT_EQ(CopyJobInfoBlock(&j, nullptr, 100), 0);
    const std::vector<uint8_t> b = GoodBlock();
    EXPECT_EQ(CopyJobInfoBlock(nullptr, b.data(), b.size()), 0);
}

// Every prefix from 0 to 83 bytes is shorter than the header or than the total of 84 it claims.
TEST(JobInfoBlock, SweepOfTruncationsNeverReadsPastTheEnd) {
    const std::vector<uint8_t> b = GoodBlock();
    for (size_t cb = 0; cb < b.size(); ++cb) {
        std::vector<uint8_t> part(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cb));
        JOBINFO_BLOCK j;
        EXPECT_EQ(CopyJobInfoBlock(&j, part.data(), part.size()), 0) << cb;
    }
}

}  // namespace
