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

// The encoder finds groups through masks of 64 positions (8 or 16 at a time
// when building them) and windows of 4096 positions, and writes short
// literals with fixed 16- and 32-byte copies. Runs and stretches that start, end or cross each
// of those edges, rows just around them, and thresholds on both sides of the
// mask paths' range must give the step-by-step groups; buffers are exactly
// the input and the bound, so a read or write past them is caught.
struct CEdgeRow {
    std::string why;
    Bytes in;
};

Bytes Noise(size_t n, uint32_t seed) {
    // Neighbours differ and no byte is 0xEE (the runs' byte).
    Bytes v(n);
    std::mt19937 rng(seed);
    uint8_t prev = 0;
    for (auto& b : v) {
        do
            b = uint8_t(rng());
        while (b == prev || b == 0xEE);
        prev = b;
    }
    return v;
}

Bytes Halftone(size_t n, uint32_t seed) {
    Bytes v(n, 0);
    std::mt19937 rng(seed);
    for (auto& b : v)
        for (int d = 0; d < 4; ++d)
            if (rng() % 10 == 0)
                b |= uint8_t((1 + rng() % 3) << (2 * d));
    return v;
}

std::vector<CEdgeRow> EdgeRows() {
    std::vector<CEdgeRow> rows;
    for (size_t off = 0; off <= 72; ++off)
        for (size_t run : {2u, 3u, 4u, 15u, 16u, 17u, 63u, 64u, 65u, 127u, 128u, 129u, 130u, 131u, 256u, 257u})
            rows.push_back({"run of " + std::to_string(run) + " at " + std::to_string(off),
                            Cat({Noise(off, uint32_t(off)), Repeat(run, 0xEE), Noise(150, uint32_t(run))})});
    for (size_t n = 1; n <= 140; ++n) {
        rows.push_back({"halftone row of " + std::to_string(n), Halftone(n, uint32_t(n))});
        rows.push_back({"noise row of " + std::to_string(n), Noise(n, uint32_t(n))});
        rows.push_back({"equal row of " + std::to_string(n), Repeat(n, 0x00)});
        rows.push_back({"run of " + std::to_string(n) + " ending the row", Cat({Noise(20, 3), Repeat(n, 0xEE)})});
    }
    for (size_t n : {4095u, 4096u, 4097u, 4159u, 4160u, 4161u, 8269u, 20000u})
        rows.push_back({"long halftone row of " + std::to_string(n), Halftone(n, uint32_t(n))});
    for (size_t start : {3900u, 3968u, 4000u, 4031u, 4032u, 4095u, 4096u, 4097u}) {
        for (size_t run : {3u, 129u, 300u}) {
            Bytes r = Halftone(9000, uint32_t(start));
            for (size_t i = start; i < start + run; ++i)
                r[i] = 0xEE;
            rows.push_back({"run of " + std::to_string(run) + " at " + std::to_string(start) + " in a long row", r});
        }
        Bytes r = Cat({Halftone(start, 5), Noise(400, uint32_t(start)), Halftone(500, 6)});
        rows.push_back({"stretch of 400 different bytes from " + std::to_string(start), r});
    }
    rows.push_back({"long equal row", Repeat(10000, 0x55)});
    // Literals around the lengths of the fixed 16- and 32-byte copies, ending
    // at every distance from the row's end (the copies may not read past it),
    // and starting at every position of a word between long zero runs.
    for (size_t lit : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 34u, 127u, 128u}) {
        for (size_t tail = 0; tail <= 100; ++tail)
            rows.push_back({"literal of " + std::to_string(lit) + " with " + std::to_string(tail) + " zeros after it",
                            Cat({Repeat(70, 0), Noise(lit, uint32_t(lit + tail)), Repeat(tail, 0)})});
        for (size_t lead = 0; lead <= 70; ++lead)
            rows.push_back({"literal of " + std::to_string(lit) + " after " + std::to_string(lead) + " zeros",
                            Cat({Repeat(lead, 0), Noise(lit, uint32_t(lit * lead)), Repeat(200, 0),
                                 Noise(lit, uint32_t(lead)), Repeat(3, 0)})});
    }
    return rows;
}

// Each row encodes as the step-by-step reference does, into exactly the
// bound, and the estimate counts the same bytes.
void ExpectStepByStep(const std::vector<CEdgeRow>& rows, int t) {
    const int tRef = t == 0 ? -128 : t;  // 0 is taken as -128
    for (const CEdgeRow& row : rows) {
        const uint32_t n = uint32_t(row.in.size());
        const std::vector<uint8_t> src(row.in.begin(), row.in.end());  // exactly n bytes
        std::vector<uint8_t> dst(RleBound(n));                          // exactly the bound
        const uint32_t cb = RleEncode(src.data(), n, t, dst.data());
        dst.resize(cb);
        ASSERT_EQ(dst, testref::RefRleEncode(src.data(), n, tRef)) << "t=" << t << ": " << row.why;
        ASSERT_EQ(RleEstimate(src.data(), n, t), cb) << "t=" << t << ": " << row.why;
    }
}

TEST(Rle, MatchesStepByStepAcrossWordAndWindowEdges) {
    const std::vector<CEdgeRow> rows = EdgeRows();
    for (int t : {-3, 3, -2, 2, -4, -8, 8, -64, 64, -65, 65, -1, 1, -128, 0}) ExpectStepByStep(rows, t);
}

// Stretches of words in which no long run follows another are written in
// literal-and-repeat turns: a literal of up to 30 bytes takes a fixed copy
// that also places the next repeat's byte, longer literals and repeats are
// cut into pieces inline (a run's remainder of fewer than b bytes opens the
// next literal), the turns go on across words (also words without a group
// end), and a long run right after another ends the stretch. Each case sits
// at every offset of a word away from the row's ends.
std::vector<CEdgeRow> AlternatingRows() {
    std::vector<CEdgeRow> rows;
    for (size_t off = 0; off < 64; ++off) {
        const std::string at = " at offset " + std::to_string(off);
        for (size_t lit : {1u, 28u, 29u, 30u, 31u, 32u, 33u, 34u, 63u, 64u, 65u, 126u, 127u, 128u, 129u, 200u, 255u})
            rows.push_back({"literal of " + std::to_string(lit) + at,
                            Cat({Halftone(128 + off, uint32_t(off)), Repeat(3, 0), Noise(lit, uint32_t(lit + off)),
                                 Repeat(4, 0), Noise(2, 7), Repeat(3, 0), Halftone(300, uint32_t(lit))})});
        for (size_t run : {2u, 3u, 64u, 65u, 127u, 128u, 129u, 130u, 131u, 132u, 256u, 257u, 258u, 259u, 300u})
            rows.push_back({"zero run of " + std::to_string(run) + at,
                            Cat({Halftone(128 + off, uint32_t(off + 1)), Noise(5, 3), Repeat(run, 0), Noise(6, 4),
                                 Repeat(3, 0), Halftone(300, uint32_t(run))})});
        rows.push_back({"a long run right after another" + at,
                        Cat({Halftone(128 + off, uint32_t(off + 2)), Noise(3, 5), Repeat(5, 0), Repeat(5, 0xEE),
                             Noise(3, 6), Repeat(3, 0), Halftone(300, 9)})});
        rows.push_back({"a remainder run right before another run" + at,
                        Cat({Halftone(128 + off, uint32_t(off + 3)), Noise(3, 5), Repeat(129, 0), Repeat(4, 0xEE),
                             Noise(3, 6), Repeat(3, 0), Halftone(300, 10)})});
    }
    for (size_t n = 129; n <= 400; ++n)
        rows.push_back({"halftone row of " + std::to_string(n), Halftone(n, uint32_t(n + 1000))});
    return rows;
}

TEST(Rle, MatchesStepByStepInAlternatingStretches) {
    const std::vector<CEdgeRow> rows = AlternatingRows();
    for (int t : {-3, -2, -4, -6}) ExpectStepByStep(rows, t);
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
