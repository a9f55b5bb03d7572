#include "engine/compress.h"
#include "engine/rle_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kolt {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in, int t) {
    Bytes out(RleBound(uint32_t(in.size())) + 1);
    out.resize(RleEncode(in.data(), uint32_t(in.size()), t, out.data()));
    return out;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }
Bytes Distinct(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 1);  // neighbours always differ
    return v;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes v;
    for (const Bytes& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

struct CRleCase {
    const char* pszWhy;
    int t;
    Bytes in;
    Bytes out;
};

class CRleExample : public ::testing::TestWithParam<CRleCase> {};

TEST_P(CRleExample, EncodesByteForByte) {
    const CRleCase& c = GetParam();
    EXPECT_EQ(Encode(c.in, c.t), c.out) << c.pszWhy;
    EXPECT_EQ(RleEstimate(c.in.data(), uint32_t(c.in.size()), c.t), c.out.size()) << c.pszWhy;
}

const Bytes k200 = Distinct(200);

INSTANTIATE_TEST_SUITE_P(
    Examples, CRleExample,
    ::testing::Values(
        CRleCase{"128 equal bytes are one repeat group", 3, Repeat(128, 0x5A), {0x81, 0x5A}},
        CRleCase{"128 equal bytes, negative threshold", -3, Repeat(128, 0x5A), {0x81, 0x5A}},
        CRleCase{"129 equal bytes: a full repeat, then a one-byte literal", 3, Repeat(129, 0x11),
                 {0x81, 0x11, 0x00, 0x11}},
        CRleCase{"a row shorter than the threshold is one literal", 5, {1, 2, 3}, {0x02, 1, 2, 3}},
        CRleCase{"a short row of equal bytes below the threshold is still literal", -4, {7, 7, 7},
                 {0x02, 7, 7, 7}},
        CRleCase{"t = 3: the literal starts at 3 bytes and takes the first 03", 3, {1, 2, 3, 3, 3, 3},
                 {0x02, 1, 2, 3, 0xFE, 3}},
        CRleCase{"t = -3: the literal is just the short runs", -3, {1, 2, 3, 3, 3, 3},
                 {0x01, 1, 2, 0xFD, 3}},
        CRleCase{"200 different bytes split into 127 and 73", 3, k200,
                 Cat({{0x7E}, Bytes(k200.begin(), k200.begin() + 127), {0x48},
                      Bytes(k200.begin() + 127, k200.end())})},
        CRleCase{"an empty row encodes as nothing", 3, {}, {}},
        CRleCase{"with |t| = 1 a single byte is a repeat of one (header 0)", 1, {9, 8}, {0x00, 9, 0x00, 8}}));

// Rows that exercise every branch: runs around the thresholds and around 128,
// long literals, mixed content and random bytes.
std::vector<Bytes> SweepRows() {
    std::vector<Bytes> rows;
    std::mt19937 rng(1234);
    for (size_t n : {0u, 1u, 2u, 3u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u})
        rows.push_back(Repeat(n, 0));
    for (size_t n : {1u, 126u, 127u, 128u, 129u, 254u, 255u, 300u})
        rows.push_back(Distinct(n));
    for (int k = 0; k < 40; ++k) {
        Bytes r;
        std::uniform_int_distribution<int> len(1, 140), val(0, 3);
        while (r.size() < 900)
            r.insert(r.end(), size_t(len(rng)), uint8_t(val(rng)));
        rows.push_back(r);
    }
    for (int k = 0; k < 10; ++k) {
        Bytes r(700);
        for (auto& b : r)
            b = uint8_t(rng() % 3 == 0 ? rng() : 0);  // sparse halftone-like rows
        rows.push_back(r);
    }
    for (size_t run = 1; run <= 130; ++run)  // every run length followed by a literal tail
        rows.push_back(Cat({Distinct(5), Repeat(run, 0xEE), Distinct(3), Repeat(run, 0xEE)}));
    return rows;
}

TEST(Rle, RoundTripsAndEstimatesForEveryThreshold) {
    const std::vector<Bytes> rows = SweepRows();
    for (int b = 1; b <= 128; ++b) {
        for (int t : {b, -b}) {
            for (size_t i = 0; i < rows.size(); ++i) {
                const Bytes& in = rows[i];
                const Bytes enc = Encode(in, t);
                ASSERT_EQ(enc, testref::RefRleEncode(in.data(), uint32_t(in.size()), t)) << "t=" << t << " row " << i;
                ASSERT_LE(enc.size(), RleBound(uint32_t(in.size()))) << "t=" << t << " row " << i;
                ASSERT_EQ(RleEstimate(in.data(), uint32_t(in.size()), t), enc.size()) << "t=" << t << " row " << i;
                // Group headers stay inside the printer's limits: literal <= 127, repeat <= 128.
                for (size_t p = 0; p < enc.size();) {
                    const int8_t h = int8_t(enc[p]);
                    ASSERT_NE(h, -128) << "t=" << t << " row " << i;
                    ASSERT_NE(h, 127) << "t=" << t << " row " << i;
                    p += h >= 0 ? size_t(h) + 2 : 2;
                }
                Bytes dec(in.size() + 1);
                uint32_t cb = 0;
                ASSERT_TRUE(RleExpand(enc.data(), uint32_t(enc.size()), dec.data(), uint32_t(dec.size()), &cb));
                dec.resize(cb);
                ASSERT_EQ(dec, in) << "t=" << t << " row " << i;
            }
        }
    }
}

TEST(Rle, RepeatGroupsStartAtTheThreshold) {
    // A run of exactly b bytes becomes a repeat group, one byte less stays literal.
    for (int b = 2; b <= 10; ++b) {
        const Bytes atB = Cat({Repeat(size_t(b), 0x33)});
        EXPECT_EQ(Encode(atB, -b), (Bytes{uint8_t(1 - b), 0x33})) << b;
        const Bytes below = Cat({Repeat(size_t(b - 1), 0x33), {0x44}});
        EXPECT_EQ(Encode(below, -b)[0], uint8_t(b - 1)) << b;  // one literal of b bytes
    }
}

struct CBadCase {
    const char* pszWhy;
    Bytes enc;
    uint32_t cbCap;
};

TEST(Rle, ExpandRefusesMalformedOrOversizedInput) {
    const CBadCase cases[] = {
        {"header 0x80 is never produced", {0x80, 0x00}, 1000},
        {"literal cut short", {0x05, 1, 2}, 1000},
        {"repeat without its byte", {0xFE}, 1000},
        {"literal longer than the output", {0x03, 1, 2, 3, 4}, 3},
        {"repeat longer than the output", {0x81, 7}, 127},
    };
    for (const CBadCase& c : cases) {
        Bytes out(c.cbCap + 16, 0xCC);
        uint32_t cb = 12345;
        EXPECT_FALSE(RleExpand(c.enc.data(), uint32_t(c.enc.size()), out.data(), c.cbCap, &cb)) << c.pszWhy;
        EXPECT_EQ(cb, 12345u) << c.pszWhy;
        for (size_t i = c.cbCap; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xCC) << c.pszWhy;  // nothing written beyond the capacity
    }
}

}  // namespace
}  // namespace kolt
