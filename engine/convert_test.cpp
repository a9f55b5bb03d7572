#include "engine/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>
#include <type_traits>
#include <vector>

namespace kolt {
namespace {

using Bytes = std::vector<uint8_t>;

void* KOLT_CALL Alloc(uint32_t cb) { return std::malloc(cb); }
void KOLT_CALL Free(void* pv) { std::free(pv); }

int g_nAllocs = 0;
int g_nFailAt = -1;
int g_nLive = 0;
void* KOLT_CALL CountingAlloc(uint32_t cb) {
    if (g_nAllocs++ == g_nFailAt)
        return nullptr;
    ++g_nLive;
    return std::malloc(cb);
}
void KOLT_CALL CountingFree(void* pv) {
    --g_nLive;
    std::free(pv);
}

// A converter table whose entries are linear in the source bits (as a real
// gather table is): entry(x) = OR of the contributions of x's set bits. The
// contributions are random 16-bit values, so that every bit of every entry
// lands somewhere a mistake would show.
struct CLinearTable {
    int g = 1, banks = 1;
    std::vector<uint16_t> contrib;  // [bank][s][bit]
    std::vector<uint16_t> table;    // [bank][s][256]

    CLinearTable(int gather, int cBanks, uint32_t seed) : CLinearTable(gather, cBanks, seed, nullptr) {}
    // With pick, only the source bits it names contribute (pick(bank, s, bit)),
    // as in a real table, where a bank reads one column phase of the dots.
    // wKeep limits the contributions' bits (0xFF00: dots in the high byte only).
    template <class TPick>
    CLinearTable(int gather, int cBanks, uint32_t seed, TPick pick, uint16_t wKeep = 0xFFFF)
        : g(gather), banks(cBanks) {
        std::mt19937 rng(seed);
        contrib.resize(size_t(banks) * g * 8);
        for (auto& c : contrib)
            c = uint16_t(rng() & wKeep);
        if constexpr (!std::is_same_v<TPick, std::nullptr_t>)
            for (int b = 0; b < banks; ++b)
                for (int s = 0; s < g; ++s)
                    for (int p = 0; p < 8; ++p)
                        if (!pick(b, s, p))
                            contrib[(size_t(b) * g + s) * 8 + p] = 0;
        Rebuild();
    }
    // A real table's layout, 2 bits per dot: bank b keeps the dot columns
    // c = b (mod g) of each group, each bit of a dot standing for one bit of
    // the entry's high byte (first column highest).
    void SetDots() {
        for (int b = 0; b < banks; ++b)
            for (int s = 0; s < g; ++s)
                for (int p = 0; p < 8; ++p) {
                    const int col = s * 4 + (3 - p / 2);   // dot 0 in the byte's top bits
                    contrib[(size_t(b) * g + s) * 8 + p] =
                        col % g == b % g ? uint16_t(1u << (14 - 2 * (col / g) + (p & 1))) : uint16_t(0);
                }
        Rebuild();
    }
    void Rebuild() {
        table.resize(size_t(banks) * g * 256);
        for (int b = 0; b < banks; ++b)
            for (int s = 0; s < g; ++s)
                for (int x = 0; x < 256; ++x) {
                    uint16_t v = 0;
                    for (int p = 0; p < 8; ++p)
                        if (x & (1 << p))
                            v |= Contribution(b, s, p);
                    table[(size_t(b) * g + s) * 256 + x] = v;
                }
    }
    uint16_t Contribution(int bank, int s, int bit) const { return contrib[(size_t(bank) * g + s) * 8 + bit]; }
};

// Dot-mask data of the head table for the tests: 4 masks, order 1..5 shuffled, 3 rows.
const uint32_t kMaskWords[8] = {0x80000001u, 0x00000003u, 0x0F0F0F0Fu, 0x12345678u,
                                0xFFFF0000u, 0x0000FFFFu, 0xDEADBEEFu, 0x01020304u};
const uint8_t kOrder[5] = {3, 1, 5, 2, 4};
const uint8_t kRowShift[3] = {22, 11, 0};
const int16_t kMask1[3] = {0, 2, 3};
const int16_t kMask2[2] = {1, 3};
const uint16_t kSplit[3] = {0x33, 0x5A, 0x0F};

// Dot masks as described: per row r and index e, 8 steps of cumulative right
// rotation by (rowShift + order) x bitsPerDot, each written most significant first.
std::vector<Bytes> RefMasks(const int16_t* pnIndex, int cIndex, int bpd) {
    std::vector<Bytes> rows;  // [r * cIndex + e] -> 64 bytes
    for (int r = 0; r < 3; ++r) {
        int pos = 0;
        for (int e = 0; e < cIndex; ++e) {
            uint64_t m = (uint64_t(kMaskWords[2 * pnIndex[e]]) << 32) | kMaskWords[2 * pnIndex[e] + 1];
            Bytes out;
            for (int step = 0; step < 8; ++step) {
                const int o = kOrder[pos];
                pos = (pos + 1) % 5;
                const int rot = ((kRowShift[r] + o) * bpd) % 64;
                m = rot ? (m >> rot) | (m << (64 - rot)) : m;
                for (int byte = 7; byte >= 0; --byte)
                    out.push_back(uint8_t(m >> (8 * byte)));
            }
            pos = (pos + 1) % 5;
            rows.push_back(out);
        }
    }
    return rows;
}

// The mask row a masked slot ANDs its row with (inverted for the inverse
// slots); empty for the slots that take no mask.
Bytes MaskRowFor(const std::vector<Bytes> (&masks)[2], int slot, const ConvRow& row) {
    if (slot < CONV_MASK1)
        return {};
    const int tab = slot <= CONV_MASK1_INV ? 0 : 1;
    const int cIndex = tab == 0 ? 3 : 2;
    Bytes maskRow = masks[tab][size_t(row.nMaskRow) * cIndex + row.nRowIndex];
    if (slot == CONV_MASK1_INV || slot == CONV_MASK2_INV)
        for (auto& b : maskRow)
            b = uint8_t(~b);
    return maskRow;
}

struct CConvParams {
    int nGather;  // as the mode gives it
    int nBanks;
    int nBitsPerDot;
    int cSplit;
};

ConvertSetup MakeSetup(const CConvParams& p, const CLinearTable& t) {
    ConvertSetup s{};
    s.nGather = p.nGather;
    s.nBanks = p.nBanks;
    s.nBitsPerDot = p.nBitsPerDot;
    s.pwTable = t.table.data();
    s.cbTable = uint32_t(t.table.size() * 2);
    s.pwSplitMasks = kSplit;
    s.cSplit = p.cSplit;
    s.pdwMaskWords = kMaskWords;
    s.cMaskWords = 8;
    s.pbOrder = kOrder;
    s.cOrder = 5;
    s.pbRowShift = kRowShift;
    s.cMaskRows = 3;
    s.fMask1 = true;
    s.pnMask1 = kMask1;
    s.cMask1 = 3;
    s.fMask2 = true;
    s.pnMask2 = kMask2;
    s.cMask2 = 2;
    return s;
}

// Bit-by-bit reference of one conversion: every set source bit contributes
// its entry (masked for the split sets, shifted for the page's dot shift),
// whose 16 bits are laid into the output bit stream at the group's byte,
// bit 15 first; masked slots then keep only the mask's bits, byte by byte.
Bytes RefConvert(const CLinearTable& t, int bpd, int cSplit, int slot, int d, int bank, const Bytes& line,
                 uint32_t start, uint32_t width, const Bytes* pMask) {
    const int g = t.g;
    const int I = t.banks;
    int srcBank = bank, shift = 0;
    if (d > 0) {
        srcBank = (bank + I - d % I) % I;   // phase bank - d moves into bank
        shift = bpd * (d / g + (bank < d % g ? 1 : 0));
    }
    const uint32_t groups = (width + g - 1) / g;
    std::vector<bool> bits((groups + 1) * 8, false);
    for (uint32_t k = 0; k < groups; ++k) {
        uint32_t m = 0xFFFF;
        if (slot == CONV_SPLIT_A)
            m = (uint32_t(kSplit[k % cSplit]) & 0xFF) << 8;
        if (slot == CONV_SPLIT_B)
            m = (~uint32_t(kSplit[k % cSplit]) & 0xFF) << 8;
        for (int s = 0; s < g && k * g + s < width; ++s) {
            const uint8_t byte = line[start + k * g + s];
            for (int p = 0; p < 8; ++p) {
                if (!(byte & (1 << p)))
                    continue;
                const uint32_t c = (uint32_t(t.Contribution(srcBank, s, p)) & m) >> shift;
                for (int j = 0; j < 16; ++j)
                    if (c & (1u << j))
                        bits[k * 8 + (15 - j)] = true;
            }
        }
    }
    Bytes out(groups + 1, 0);
    for (size_t q = 0; q < bits.size(); ++q)
        if (bits[q])
            out[q / 8] |= uint8_t(0x80 >> (q % 8));
    if (pMask)
        for (size_t q = 0; q < out.size(); ++q)
            out[q] &= (*pMask)[(start / g + q) % 64];
    return out;
}

// Combiners: the rows ORed byte by byte, then every set bit spread as by the
// g = 1 member through sub-table 0 of base bank 0 (with that bank's dot shift).
Bytes RefCombine(const CLinearTable& t, int bpd, int d, const std::vector<const Bytes*>& rows, uint32_t start,
                 uint32_t width) {
    int srcBank = 0, shift = 0;
    if (d > 0) {
        srcBank = (t.banks - d % t.banks) % t.banks;   // bank 0 holds the dots of phase -d
        shift = bpd * (d / t.g + (0 < d % t.g ? 1 : 0));
    }
    std::vector<bool> bits((width + 1) * 8, false);
    for (uint32_t k = 0; k < width; ++k) {
        uint8_t byte = 0;
        for (const Bytes* r : rows)
            byte |= (*r)[start + k];
        for (int p = 0; p < 8; ++p) {
            if (!(byte & (1 << p)))
                continue;
            const uint32_t c = uint32_t(t.Contribution(srcBank, 0, p)) >> shift;
            for (int j = 0; j < 16; ++j)
                if (c & (1u << j))
                    bits[k * 8 + (15 - j)] = true;
        }
    }
    Bytes out(width + 1, 0);
    for (size_t q = 0; q < bits.size(); ++q)
        if (bits[q])
            out[q / 8] |= uint8_t(0x80 >> (q % 8));
    return out;
}

class CConverterSweep : public ::testing::TestWithParam<CConvParams> {};

TEST_P(CConverterSweep, EverySlotAndCombinerMatchesTheBitByBitReference) {
    const CConvParams& p = GetParam();
    const int g = (p.nGather == 2 || p.nGather == 4 || p.nGather == 8 || p.nGather == 16) ? p.nGather : 1;
    const CLinearTable t(g, p.nBanks, uint32_t(p.nGather * 100 + p.nBanks * 10 + p.cSplit));
    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup(p, t), &pConv), 0);
    ASSERT_EQ(pConv->Gather(), g);

    const std::vector<Bytes> masks[2] = {RefMasks(kMask1, 3, p.nBitsPerDot), RefMasks(kMask2, 2, p.nBitsPerDot)};
    for (int r = 0; r < 3; ++r)
        for (int e = 0; e < 3; ++e)
            for (int inv = 0; inv < 2; ++inv) {
                const uint8_t* pb = pConv->MaskRow(1, inv != 0, uint32_t(r), uint32_t(e));
                ASSERT_NE(pb, nullptr);
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(pb[i], uint8_t(inv ? ~masks[0][size_t(r * 3 + e)][i] : masks[0][size_t(r * 3 + e)][i]))
                        << "mask 1 row " << r << " index " << e << " byte " << i;
            }

    std::mt19937 rng(7);
    Bytes line(4096 + 64);
    for (auto& b : line)
        b = uint8_t(rng() % 4 == 0 ? 0 : rng());
    const uint32_t starts[] = {0, 1, uint32_t(g), uint32_t(3 * g + 1)};
    const uint32_t widths[] = {0, 1, uint32_t(g - 1), uint32_t(g), uint32_t(g + 1), uint32_t(5 * g + 3),
                               uint32_t(70 * g + 1)};
    Bytes line2(line.size()), line3(line.size());
    for (auto* pv : {&line2, &line3})
        for (auto& b : *pv)
            b = uint8_t(rng() % 3 == 0 ? rng() : 0);
    const std::vector<const Bytes*> others = {&line, &line2, &line3};
    const int cShifts = 8 / p.nBitsPerDot;  // dot shifts 0 .. 8 / bits per dot - 1
    Bytes dst(4096 + 64);
    for (int d = 0; d < cShifts; ++d) {
        pConv->StartPage(d);
        for (int bank = 0; bank < p.nBanks; ++bank)
            for (uint32_t start : starts)
                for (uint32_t width : widths)
                    for (int slot = 0; slot < CONV_SLOTS; ++slot) {
                        ConvRow row{bank, line.data(), uint32_t(line.size()), start, width,
                                    uint32_t((d + bank) % 3), uint32_t(bank % (slot <= CONV_MASK1_INV ? 3 : 2))};
                        const Bytes maskRow = MaskRowFor(masks, slot, row);
                        const Bytes* pMask = maskRow.empty() ? nullptr : &maskRow;
                        const Bytes want = RefConvert(t, p.nBitsPerDot, p.cSplit, slot, d, bank, line, start, width, pMask);
                        std::fill(dst.begin(), dst.end(), 0xCC);
                        const int32_t n = pConv->Convert(slot, row, dst.data(), uint32_t(dst.size()));
                        ASSERT_EQ(n, int32_t(want.size()));
                        ASSERT_EQ(Bytes(dst.begin(), dst.begin() + n), want)
                            << "g=" << p.nGather << " I=" << p.nBanks << " d=" << d << " bank=" << bank
                            << " start=" << start << " width=" << width << " slot=" << slot;
                        ASSERT_EQ(dst[size_t(n)], 0xCC) << "wrote past its output";
                    }
        for (uint32_t start : starts)
            for (uint32_t width : widths)
                for (size_t cRows = 1; cRows <= 3; ++cRows) {
                    std::vector<const Bytes*> rows(others.begin(), others.begin() + ptrdiff_t(cRows));
                    const uint8_t* ppLines[3] = {rows[0]->data(), cRows > 1 ? rows[1]->data() : nullptr,
                                                 cRows > 2 ? rows[2]->data() : nullptr};
                    const Bytes want = RefCombine(t, p.nBitsPerDot, d, rows, start, width);
                    std::fill(dst.begin(), dst.end(), 0xCC);
                    const int32_t n = pConv->Combine(ppLines, int(cRows), start, width, dst.data(), uint32_t(dst.size()));
                    ASSERT_EQ(n, int32_t(want.size()));
                    ASSERT_EQ(Bytes(dst.begin(), dst.begin() + n), want)
                        << "combine " << cRows << " d=" << d << " start=" << start << " width=" << width;
                    ASSERT_EQ(dst[size_t(n)], 0xCC) << "combiner wrote past its output";
                }
    }
    CDotConverter::Release(pConv);
}

INSTANTIATE_TEST_SUITE_P(Gathers, CConverterSweep,
                         ::testing::Values(CConvParams{1, 1, 2, 1}, CConvParams{2, 2, 2, 1}, CConvParams{4, 4, 2, 1},
                                           CConvParams{8, 8, 2, 3}, CConvParams{16, 16, 2, 1},
                                           CConvParams{2, 2, 2, 3}, CConvParams{4, 4, 2, 3},
                                           CConvParams{3, 2, 2, 1},   // ratio 3 runs the g = 1 members
                                           CConvParams{2, 4, 2, 2},   // more banks than the gather
                                           CConvParams{4, 2, 2, 1},   // fewer banks than the gather
                                           CConvParams{2, 2, 1, 1}),  // one bit per dot: shifts 0..7
                         [](const auto& info) {
                             const CConvParams& p = info.param;
                             return "g" + std::to_string(p.nGather) + "_I" + std::to_string(p.nBanks) + "_b" +
                                    std::to_string(p.nBitsPerDot) + "_X" + std::to_string(p.cSplit);
                         });

// Tables that only pick dots convert through byte-pair entries; long solid
// runs reuse the previous eight groups. Both must give the same bytes as the
// sub-tables, for every slot, bank, dot shift, start and width (around the
// eight-group blocks and the short last group), and the pair path must be
// left for the banks whose pairs would need too many entries.
struct CPairCase {
    const char* pszName;
    int nGather;
    int nBanks;
    int nBitsPerDot;
    int cSplit;
    int nDenseBank;  // this bank reads every bit (-1: none)
    CDotConverter::Path nPath;  // the path of the other banks
    uint16_t wKeep = 0xFFFF;    // 0xFF00: the table's dots lie in the high byte only
    bool fDots = false;         // a real table's layout: one entry bit per picked bit
};

class CPairPathSweep : public ::testing::TestWithParam<CPairCase> {};

// Whether the field kernel runs: SSE2 is in the x86-64 baseline, and the
// i686 build takes its SSE2 copy where the processor has SSE2.
bool FieldsRun() {
#if defined(__x86_64__) && defined(__SSE2__)
    return true;
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
#else
    return false;
#endif
}

bool NibblesRun() {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KOLT_CONV_NO_SSSE3) && \
    (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#else
    return false;
#endif
}

// Whether a linear table has the by-bank form at g = 2: two banks, no dots
// for the next byte, and no output bit that both bytes of a group reach.
bool HasTwoBankForm(const CLinearTable& t) {
    if (t.g != 2 || t.banks != 2)
        return false;
    for (int b = 0; b < 2; ++b) {
        uint16_t reach[2] = {};
        for (int s = 0; s < 2; ++s)
            for (int p = 0; p < 8; ++p)
                reach[s] = uint16_t(reach[s] | t.Contribution(b, s, p));
        if (((reach[0] | reach[1]) & 0xFF) || (reach[0] & reach[1]))
            return false;
    }
    return true;
}

TEST_P(CPairPathSweep, MatchesTheBitByBitReference) {
    const CPairCase& c = GetParam();
    const int g = c.nGather;
    const int dotsPerByte = 8 / c.nBitsPerDot;
    CLinearTable t(g, c.nBanks, uint32_t(g * 7 + c.nBanks), [&](int b, int s, int p) {
        return b == c.nDenseBank || (s * dotsPerByte + p / c.nBitsPerDot) % g == b % g;
    }, c.wKeep);
    if (c.fDots)
        t.SetDots();
    const CConvParams params{g, c.nBanks, c.nBitsPerDot, c.cSplit};
    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup(params, t), &pConv), 0);

    // Random bytes, solid runs of 0xFF and of one other byte, zero runs, each
    // from a few bytes to several blocks long.
    std::mt19937 rng(11);
    Bytes line;
    while (line.size() < 3000) {
        const size_t n = 1 + rng() % (rng() % 2 ? 12 : 200);
        const int kind = int(rng() % 4);
        const uint8_t solid = kind == 1 ? 0xFF : kind == 2 ? uint8_t(rng()) : 0;
        for (size_t i = 0; i < n; ++i)
            line.push_back(kind == 0 ? uint8_t(rng()) : solid);
    }
    const uint32_t cbLine = uint32_t(line.size());
    const uint32_t starts[] = {0, uint32_t(g), uint32_t(8 * g + 1), uint32_t(100 * g)};
    const uint32_t widths[] = {0, 1, uint32_t(g + 1), uint32_t(8 * g - 1), uint32_t(8 * g), uint32_t(8 * g + 1),
                               uint32_t(16 * g), uint32_t(24 * g + g - 1), 1000, 2500};
    const std::vector<Bytes> masks[2] = {RefMasks(kMask1, 3, c.nBitsPerDot), RefMasks(kMask2, 2, c.nBitsPerDot)};
    Bytes dst(4096);
    for (int d = 0; d < dotsPerByte; ++d) {
        pConv->StartPage(d);
        for (int bank = 0; bank < c.nBanks; ++bank) {
            // A page's dot shift moves the dense bank's entries into bank
            // (bank + d) mod I.
            const int srcBank = (bank + c.nBanks - d % c.nBanks) % c.nBanks;
            const bool fShifted = d / g + (bank < d % g ? 1 : 0) > 0;
            auto want = srcBank == c.nDenseBank ? CDotConverter::PATH_SUBTABLES : c.nPath;
            // A shifted bank of a real table has dots for the next byte: it is
            // gathered through its table instead of directly.
            if (want == CDotConverter::PATH_DIRECT && fShifted)
                want = CDotConverter::PATH_GATHER;
            // At g = 8 banks 4..6 read bits 58..63 of the group for the
            // output's lowest dot: a multiplication cannot move them down.
            if (want == CDotConverter::PATH_DIRECT && g == 8 && srcBank >= 4 && srcBank <= 6)
                want = CDotConverter::PATH_GATHER;
            // At g = 2 a bank without dots for the next byte reads its output
            // bytes by the masked pair alone.
            const bool fCarryFree = (c.wKeep == 0xFF00 || c.fDots) && !fShifted;
            if (want == CDotConverter::PATH_PAIRS && g == 2 && fCarryFree)
                want = CDotConverter::PATH_BYTES;
            EXPECT_EQ(pConv->PathFor(CONV_PLAIN, bank), want) << "d=" << d << " bank=" << bank;
            EXPECT_EQ(pConv->PathFor(CONV_MASK1, bank), want);
            // The shipped layout at g = 4 converts sixteen groups at a time by
            // its dot fields; every other direct table keeps the multiplication.
            EXPECT_EQ(pConv->ByFields(CONV_PLAIN, bank),
                      c.fDots && want == CDotConverter::PATH_DIRECT && g == 4 && FieldsRun())
                << "d=" << d << " bank=" << bank;
            // A carry-free bank at g = 2 converts by nibble lookups where the
            // processor runs the SSSE3 kernel.
            EXPECT_EQ(pConv->ByNibbles(CONV_PLAIN, bank), want == CDotConverter::PATH_BYTES && NibblesRun())
                << "d=" << d << " bank=" << bank;
            // Lines are stored bank by bank for the shipped layout at g = 4
            // and for two carry-free banks at g = 2 whose group bytes reach
            // apart, where the processor runs the SSSE3 kernel.
            EXPECT_EQ(pConv->StoresByBank(),
                      ((c.fDots && g == 4 && c.nBitsPerDot == 2) || HasTwoBankForm(t)) && NibblesRun());
            // High-byte dots reach the next output byte only when the dot shift
            // moves this bank's entries.
            if (want != CDotConverter::PATH_SUBTABLES) {
                EXPECT_EQ(pConv->CarryFree(CONV_PLAIN, bank), fCarryFree)
                    << "d=" << d << " bank=" << bank;
            }
            // A split set drops some picked bits, which may leave a set the
            // multiplication no longer packs: then its pairs serve.
            EXPECT_EQ(pConv->PathFor(CONV_SPLIT_B, bank) != CDotConverter::PATH_SUBTABLES,
                      c.cSplit == 1 && want != CDotConverter::PATH_SUBTABLES)
                << "several split masks keep their own kernel";
            for (uint32_t start : starts)
                for (uint32_t width : widths) {
                    if (start + width > cbLine)
                        continue;
                    for (int slot = 0; slot < CONV_SLOTS; ++slot) {
                        ConvRow row{bank, line.data(), cbLine, start, width, uint32_t(d % 3), uint32_t(bank % 2)};
                        const Bytes maskRow = MaskRowFor(masks, slot, row);
                        const Bytes* pMask = maskRow.empty() ? nullptr : &maskRow;
                        const Bytes want =
                            RefConvert(t, c.nBitsPerDot, c.cSplit, slot, d, bank, line, start, width, pMask);
                        std::fill(dst.begin(), dst.end(), 0xCC);
                        const int32_t n = pConv->Convert(slot, row, dst.data(), uint32_t(dst.size()));
                        ASSERT_EQ(n, int32_t(want.size()));
                        ASSERT_EQ(Bytes(dst.begin(), dst.begin() + n), want)
                            << c.pszName << " d=" << d << " bank=" << bank << " start=" << start
                            << " width=" << width << " slot=" << slot;
                        ASSERT_EQ(dst[size_t(n)], 0xCC) << "wrote past its output";
                    }
                }
        }
    }
    CDotConverter::Release(pConv);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CPairPathSweep,
    ::testing::Values(CPairCase{"g2", 2, 2, 2, 1, -1, CDotConverter::PATH_PAIRS},
                      CPairCase{"g4", 4, 4, 2, 1, -1, CDotConverter::PATH_GATHER},
                      CPairCase{"g8", 8, 8, 2, 1, -1, CDotConverter::PATH_GATHER},
                      CPairCase{"g2_three_split_masks", 2, 2, 2, 3, -1, CDotConverter::PATH_PAIRS},
                      CPairCase{"g4_three_split_masks", 4, 4, 2, 3, -1, CDotConverter::PATH_GATHER},
                      CPairCase{"g4_one_dense_bank", 4, 4, 2, 1, 1, CDotConverter::PATH_GATHER},
                      CPairCase{"g2_high_byte", 2, 2, 2, 1, -1, CDotConverter::PATH_PAIRS, 0xFF00},
                      CPairCase{"g4_high_byte", 4, 4, 2, 1, -1, CDotConverter::PATH_GATHER, 0xFF00},
                      CPairCase{"g4_one_bit_per_dot_high_byte", 4, 4, 1, 1, -1, CDotConverter::PATH_PAIRS,
                                0xFF00},
                      // the shipped tables' layout: each picked bit is one dot
                      CPairCase{"g2_dots", 2, 2, 2, 1, -1, CDotConverter::PATH_PAIRS, 0xFFFF, true},
                      CPairCase{"g4_dots", 4, 4, 2, 1, -1, CDotConverter::PATH_DIRECT, 0xFFFF, true},
                      CPairCase{"g8_dots", 8, 8, 2, 1, -1, CDotConverter::PATH_DIRECT, 0xFFFF, true},
                      CPairCase{"g4_dots_three_split_masks", 4, 4, 2, 3, -1, CDotConverter::PATH_DIRECT, 0xFFFF,
                                true},
                      // one bit per dot at g = 4: single bits four apart, which
                      // no multiplication packs in order: the pair entries
                      CPairCase{"g4_one_bit_per_dot", 4, 4, 1, 1, -1, CDotConverter::PATH_PAIRS},
                      // one bit per dot at g = 2: the picked bits of a pair span
                      // 15 bits, too many entries: all through the sub-tables
                      CPairCase{"g2_one_bit_per_dot", 2, 2, 1, 1, -1, CDotConverter::PATH_SUBTABLES},
                      // g = 16 and g = 1 have no pair path
                      CPairCase{"g16", 16, 16, 2, 1, -1, CDotConverter::PATH_SUBTABLES},
                      CPairCase{"g1", 1, 1, 2, 1, -1, CDotConverter::PATH_SUBTABLES}),
    [](const auto& info) { return std::string(info.param.pszName); });

// Tables of the by-bank form at g = 4, 2 bits per dot: bank b takes the
// field at bits dotBit[b], dotBit[b] + 1 of each source byte and puts byte
// s's at bits place[s], place[s] + 1 of its output byte.
// Bank 3 may place the bytes otherwise (place3).
CLinearTable FieldTable(const int (&dotBit)[4], const int (&place)[4], const int (&place3)[4]) {
    CLinearTable t(4, 4, 1);
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 4; ++s)
            for (int p = 0; p < 8; ++p) {
                const int at = b == 3 ? place3[s] : place[s];
                t.contrib[(size_t(b) * 4 + s) * 8 + p] =
                    p == dotBit[b] || p == dotBit[b] + 1 ? uint16_t(1u << (8 + at + p - dotBit[b])) : 0;
            }
    t.Rebuild();
    return t;
}

// A carry-free g = 2 table whose entries are not the OR of their nibbles'
// entries (a byte whose two picked dots of a bank are both full adds a dot
// of its own).
std::vector<uint16_t> NotByNibblesTable() {
    std::vector<uint16_t> table(2 * 2 * 256);
    for (int b = 0; b < 2; ++b)
        for (uint32_t x = 0; x < 256; ++x) {
            // bank 0 picks dots 0 and 2 of a byte (bits 7-6, 3-2), bank 1 dots 1 and 3
            const uint32_t m = b ? 0x33u : 0xCCu;
            const uint32_t both = (x & m) == m ? 1 : 0;
            const uint32_t hi0 = (b ? ((x & 0x30) << 2) | ((x & 0x03) << 4) : (x & 0xC0) | ((x & 0x0C) << 2)) | both;
            const uint32_t hi1 = (b ? ((x & 0x30) >> 2) | (x & 0x03) : ((x & 0xC0) >> 4) | ((x & 0x0C) >> 2)) |
                                 both << 1;
            table[(size_t(b) * 2 + 0) * 256 + x] = uint16_t(hi0 << 8);
            table[(size_t(b) * 2 + 1) * 256 + x] = uint16_t(hi1 << 8);
        }
    return table;
}

// Tables of the by-bank form at g = 2, 2 bits per dot: bank b takes the
// fields at bits field[b][j], field[b][j] + 1 of each source byte and puts
// byte s's field j at bits place[b][s][j], place[b][s][j] + 1.
CLinearTable TwoBankTable(const int (&field)[2][2], const int (&place)[2][2][2]) {
    CLinearTable t(2, 2, 1);
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 2; ++s)
            for (int p = 0; p < 8; ++p) {
                uint16_t c = 0;
                for (int j = 0; j < 2; ++j)
                    if (p == field[b][j] || p == field[b][j] + 1)
                        c = uint16_t(1u << (8 + place[b][s][j] + p - field[b][j]));
                t.contrib[(size_t(b) * 2 + s) * 8 + p] = c;
            }
    t.Rebuild();
    return t;
}

// A g = 2 table of the form that is no set of fields: random sums of source
// bits, byte 0's in output bits 0x96 and byte 1's in 0x69.
CLinearTable ScatteredTwoBankTable() {
    CLinearTable t(2, 2, 17, nullptr, 0xFF00);
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 2; ++s)
            for (int p = 0; p < 8; ++p)
                t.contrib[(size_t(b) * 2 + s) * 8 + p] &= s == 0 ? 0x9600 : 0x6900;
    t.Rebuild();
    return t;
}

struct CByBankCase {
    const char* pszName;
    CLinearTable (*make)();
    int cSplit;
    bool fTranspose;   // the form the g = 4 line kernel takes
};

class CByBankSweep : public ::testing::TestWithParam<CByBankCase> {};

// A line stored bank by bank, in a ring line with zero margins, converts for
// every slot, bank, dot shift, start and width exactly as the bit-by-bit
// reference converts the ring line itself.
TEST_P(CByBankSweep, RowsFromTheStoredPartsMatchTheBitByBitReference) {
    const CByBankCase& c = GetParam();
    const CLinearTable t = c.make();
    const uint32_t g = uint32_t(t.g);
    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup({t.g, t.banks, 2, c.cSplit}, t), &pConv), 0);
    if (!NibblesRun()) {
        EXPECT_FALSE(pConv->StoresByBank()) << "needs the SSSE3 kernel";
        CDotConverter::Release(pConv);
        GTEST_SKIP() << "no SSSE3 kernel in this build or on this processor";
    }
    ASSERT_TRUE(pConv->StoresByBank());
    EXPECT_EQ(pConv->ByBankTransposes(), c.fTranspose);

    std::mt19937 rng(23);
    const std::vector<Bytes> masks[2] = {RefMasks(kMask1, 3, 2), RefMasks(kMask2, 2, 2)};
    // Ring lines of 1332 bytes end on a short block of every kernel; 1300 at
    // g = 2 on one that fills only the first vector of each bank. Source
    // line placements: offset into the ring line and zero bytes after.
    const uint32_t places[][3] = {{1332, 0, 0}, {1332, 5, 3}, {1332, 16, 100}, {1332, 63, 1},
                                  {1332, 64, 64}, {1332, 0, 1300}, {1300, 2, 30}};
    for (const auto& pl : places) {
        const uint32_t cbLine = pl[0];
        const uint32_t cbSrc = cbLine - pl[1] - pl[2];
        Bytes src;
        while (src.size() < cbSrc) {
            // Halftone, solid runs (repeated blocks) and blanks.
            const size_t n = 1 + rng() % (rng() % 2 ? 12 : 300);
            const int kind = int(rng() % 3);
            const uint8_t solid = kind == 1 ? uint8_t(rng() | 1) : 0;
            for (size_t i = 0; i < n && src.size() < cbSrc; ++i)
                src.push_back(kind == 0 ? uint8_t(rng()) : solid);
        }
        Bytes ring(cbLine, 0);
        std::copy(src.begin(), src.end(), ring.begin() + pl[1]);
        Bytes stored(cbLine + 16, 0xA5);
        pConv->StoreByBank(src.data(), cbSrc, pl[1], cbLine, stored.data());
        ASSERT_TRUE(std::all_of(stored.begin() + cbLine, stored.end(), [](uint8_t b) { return b == 0xA5; }))
            << "wrote past the ring line";
        Bytes dst(1024);
        for (int d = 0; d < 4; ++d) {
            pConv->StartPage(d);
            ASSERT_TRUE(pConv->StoresByBank());
            for (int bank = 0; bank < t.banks; ++bank)
                for (uint32_t start : {0u, g, 36u, 256u, 1296u, 1328u})
                    for (uint32_t width : {0u, 1u, 2u, 3u, 4u, 5u, 63u, 64u, 65u, 256u, 1000u, 1332u}) {
                        if (start + width > cbLine)
                            continue;
                        for (int slot = 0; slot < CONV_SLOTS; ++slot) {
                            ConvRow row{bank, stored.data(), cbLine, start, width, uint32_t(d % 3),
                                        uint32_t(bank % 2), true};
                            const Bytes maskRow = MaskRowFor(masks, slot, row);
                            const Bytes* pMask = maskRow.empty() ? nullptr : &maskRow;
                            const Bytes want = RefConvert(t, 2, c.cSplit, slot, d, bank, ring, start, width, pMask);
                            std::fill(dst.begin(), dst.end(), 0xCC);
                            const int32_t n = pConv->Convert(slot, row, dst.data(), uint32_t(dst.size()));
                            ASSERT_EQ(n, int32_t(want.size()));
                            ASSERT_EQ(Bytes(dst.begin(), dst.begin() + n), want)
                                << c.pszName << " line=" << cbLine << " offset=" << pl[1] << " d=" << d
                                << " bank=" << bank << " start=" << start << " width=" << width << " slot=" << slot;
                            ASSERT_EQ(dst[size_t(n)], 0xCC) << "wrote past its output";
                        }
                    }
        }
    }
    CDotConverter::Release(pConv);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CByBankSweep,
    ::testing::Values(
        // the shipped layout at g = 4: bank b the field at bits 6 - 2b, byte s at 6 - 2s
        CByBankCase{"shipped", [] { return FieldTable({6, 4, 2, 0}, {6, 4, 2, 0}, {6, 4, 2, 0}); }, 1, true},
        CByBankCase{"shipped_three_split_masks",
                    [] { return FieldTable({6, 4, 2, 0}, {6, 4, 2, 0}, {6, 4, 2, 0}); }, 3, true},
        // other orders of fields and places
        CByBankCase{"permuted", [] { return FieldTable({2, 6, 0, 4}, {0, 4, 6, 2}, {0, 4, 6, 2}); }, 1, true},
        // odd fields, a field two banks share, a bank with places of its
        // own: the per-bank kernel
        CByBankCase{"odd_fields", [] { return FieldTable({1, 3, 5, 1}, {4, 0, 6, 2}, {4, 0, 6, 2}); }, 1, false},
        CByBankCase{"shared_field", [] { return FieldTable({6, 6, 2, 0}, {6, 4, 2, 0}, {6, 4, 2, 0}); }, 2, false},
        CByBankCase{"bank_places", [] { return FieldTable({6, 4, 2, 0}, {6, 4, 2, 0}, {0, 2, 4, 6}); }, 1, false},
        // the shipped layout at g = 2: bank 0 the fields at bits 6 and 2,
        // bank 1 those at 4 and 0; byte 0's at 6 and 4, byte 1's at 2 and 0
        CByBankCase{"g2_shipped", [] { return TwoBankTable({{6, 2}, {4, 0}}, {{{6, 4}, {2, 0}}, {{6, 4}, {2, 0}}}); },
                    1, false},
        CByBankCase{"g2_shipped_three_split_masks",
                    [] { return TwoBankTable({{6, 2}, {4, 0}}, {{{6, 4}, {2, 0}}, {{6, 4}, {2, 0}}}); }, 3, false},
        // byte 1 before byte 0, odd fields, places of each bank's own
        CByBankCase{"g2_odd_fields", [] { return TwoBankTable({{5, 1}, {0, 3}}, {{{0, 4}, {2, 6}}, {{3, 1}, {5, 7}}}); },
                    2, false},
        CByBankCase{"g2_scattered", &ScatteredTwoBankTable, 1, false}),
    [](const auto& info) { return std::string(info.param.pszName); });

// A converter refuses a row marked as stored bank by bank when its table has
// no such form, and a start that is not on a group.
TEST(ConverterByBank, RefusesRowsItCannotReadByBank) {
    // Places that overlap add up where the table ORs: no by-bank form.
    {
        const CLinearTable o = FieldTable({6, 4, 2, 0}, {6, 4, 2, 1}, {6, 4, 2, 1});
        CDotConverter* p = nullptr;
        ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup({4, 4, 2, 1}, o), &p), 0);
        EXPECT_FALSE(p->StoresByBank());
        CDotConverter::Release(p);
    }
    CLinearTable t(4, 4, 5);   // random linear entries: no field form
    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup({4, 4, 2, 1}, t), &pConv), 0);
    EXPECT_FALSE(pConv->StoresByBank());
    Bytes line(64, 0x55), dst(64);
    EXPECT_EQ(pConv->Convert(CONV_PLAIN, ConvRow{0, line.data(), 64, 0, 16, 0, 0, true}, dst.data(), 64), -1);
    CDotConverter::Release(pConv);

    const CLinearTable f = FieldTable({6, 4, 2, 0}, {6, 4, 2, 0}, {6, 4, 2, 0});
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup({4, 4, 2, 1}, f), &pConv), 0);
    if (pConv->StoresByBank()) {
        EXPECT_EQ(pConv->Convert(CONV_PLAIN, ConvRow{0, line.data(), 64, 2, 16, 0, 0, true}, dst.data(), 64), -1);
        EXPECT_EQ(pConv->Convert(CONV_PLAIN, ConvRow{0, line.data(), 62, 0, 16, 0, 0, true}, dst.data(), 64), -1);
        EXPECT_EQ(pConv->Convert(CONV_PLAIN, ConvRow{0, line.data(), 64, 4, 16, 0, 0, true}, dst.data(), 64), 5);
    }
    CDotConverter::Release(pConv);
}

// At g = 2 the form needs two banks that carry nothing into the next byte,
// split by nibbles, with no output bit both bytes of a group reach (a short
// last group keeps its first byte's bits alone); rows must start on a group.
TEST(ConverterByBank, TwoBankFormIsRefusedWhereItWouldNotGiveTheTablesBytes) {
    const int shippedFields[2][2] = {{6, 2}, {4, 0}};
    const int shippedPlaces[2][2][2] = {{{6, 4}, {2, 0}}, {{6, 4}, {2, 0}}};
    const CLinearTable shipped = TwoBankTable(shippedFields, shippedPlaces);
    CLinearTable shared = TwoBankTable(shippedFields, {{{6, 4}, {4, 0}}, {{6, 4}, {2, 0}}});
    CLinearTable carry = shipped;
    carry.contrib[(size_t(1) * 2 + 1) * 8 + 0] = 0x0080;  // bank 1, byte 1, bit 0: a dot in the low byte
    carry.Rebuild();
    CLinearTable fourBanks(2, 4, 1);
    fourBanks.SetDots();
    CLinearTable notByNibbles(2, 2, 1);
    notByNibbles.table = NotByNibblesTable();
    struct CCase {
        const char* pszWhy;
        const CLinearTable* pTable;
        int nBanks;
        bool fForm;
    } cases[] = {
        {"the shipped layout", &shipped, 2, true},
        {"a place both bytes reach", &shared, 2, false},
        {"a dot for the next byte", &carry, 2, false},
        {"entries that are not the OR of their nibbles'", &notByNibbles, 2, false},
        {"four banks: no room for a part each", &fourBanks, 4, false},
        {"one bank", &shipped, 1, false},
    };
    for (const CCase& c : cases) {
        CDotConverter* p = nullptr;
        ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup({2, c.nBanks, 2, 1}, *c.pTable), &p), 0) << c.pszWhy;
        EXPECT_EQ(p->StoresByBank(), c.fForm && NibblesRun()) << c.pszWhy;
        Bytes line(64, 0x55), dst(64);
        if (!p->StoresByBank())
            EXPECT_EQ(p->Convert(CONV_PLAIN, ConvRow{0, line.data(), 64, 0, 16, 0, 0, true}, dst.data(), 64), -1)
                << c.pszWhy;
        else {
            EXPECT_EQ(p->Convert(CONV_PLAIN, ConvRow{1, line.data(), 64, 1, 16, 0, 0, true}, dst.data(), 64), -1);
            EXPECT_EQ(p->Convert(CONV_PLAIN, ConvRow{1, line.data(), 63, 0, 16, 0, 0, true}, dst.data(), 64), -1);
            EXPECT_EQ(p->Convert(CONV_PLAIN, ConvRow{1, line.data(), 64, 2, 16, 0, 0, true}, dst.data(), 64), 9);
        }
        CDotConverter::Release(p);
    }
}

class CConverterTest : public ::testing::Test {
protected:
    void Make(CConvParams p) {
        m_pTable = std::make_unique<CLinearTable>(p.nGather, p.nBanks, 99);
        ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, MakeSetup(p, *m_pTable), &m_pConv), 0);
    }
    void TearDown() override { CDotConverter::Release(m_pConv); }
    std::unique_ptr<CLinearTable> m_pTable;
    CDotConverter* m_pConv = nullptr;
};

TEST_F(CConverterTest, WidthZeroWritesOnlyAZeroByte) {
    Make({2, 2, 2, 1});
    const Bytes line(16, 0xFF);
    Bytes dst(4, 0xCC);
    for (int slot = 0; slot < CONV_SLOTS; ++slot) {
        ASSERT_EQ(m_pConv->Convert(slot, {1, line.data(), 16, 3, 0, 0, 0}, dst.data(), 4), 1);
        EXPECT_EQ(dst, (Bytes{0, 0xCC, 0xCC, 0xCC})) << slot;
    }
}

TEST_F(CConverterTest, ShiftZeroBaseTablesEqualTheConverterTable) {
    Make({4, 4, 2, 1});
    m_pConv->StartPage(2);
    m_pConv->StartPage(0);
    ASSERT_EQ(m_pConv->TableEntries(), m_pTable->table.size());
    for (size_t i = 0; i < m_pTable->table.size(); ++i)
        ASSERT_EQ(m_pConv->BaseTable()[i], m_pTable->table[i]) << i;
}

TEST_F(CConverterTest, SplitSetsPartitionTheHighByte) {
    Make({2, 2, 2, 3});
    for (int x = 0; x < 3; ++x)
        for (size_t i = 0; i < m_pTable->table.size(); ++i) {
            const uint16_t a = m_pConv->SplitTable(1, x)[i], b = m_pConv->SplitTable(2, x)[i];
            ASSERT_EQ(a & b, 0);
            ASSERT_EQ(a | b, m_pTable->table[i] & 0xFF00);
        }
}

TEST_F(CConverterTest, HandWorkedMask) {
    // Mask pair 0 is 80000001:00000003; row shift 22, first order value 3:
    // rotation (22 + 3) x 2 = 50 bits right.
    Make({2, 2, 2, 1});
    const uint64_t m = 0x8000000100000003ull;
    const uint64_t want = std::rotr(m, 50);
    const uint8_t* pb = m_pConv->MaskRow(1, false, 0, 0);
    ASSERT_NE(pb, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pb[i], uint8_t(want >> (56 - 8 * i))) << i;
}

TEST_F(CConverterTest, CombinerOrsTheRowsBeforeLookingUp) {
    Make({2, 2, 2, 1});
    const Bytes a = {0x0F, 0x00, 0x31}, b = {0xF0, 0x00, 0x02}, c = {0x00, 0x80, 0x04}, one = {0xFF, 0x80, 0x37};
    Bytes out2(4), out1(4);
    const uint8_t* pair[2] = {a.data(), b.data()};
    const uint8_t* three[3] = {a.data(), b.data(), c.data()};
    const uint8_t* single[1] = {one.data()};
    ASSERT_EQ(m_pConv->Combine(pair, 2, 0, 1, out2.data(), 4), 2);
    ASSERT_EQ(m_pConv->Combine(single, 1, 0, 1, out1.data(), 4), 2);
    EXPECT_EQ(out2, out1) << "0x0F | 0xF0 converts as one row of 0xFF";
    ASSERT_EQ(m_pConv->Combine(three, 3, 0, 3, out2.data(), 4), 4);
    ASSERT_EQ(m_pConv->Combine(single, 1, 0, 3, out1.data(), 4), 4);
    EXPECT_EQ(out2, out1);
    // And the single row matches the g = 1 reference over bank 0, sub-table 0.
    CLinearTable g1(1, 1, 0);
    g1.contrib.assign(m_pTable->contrib.begin(), m_pTable->contrib.begin() + 8);
    EXPECT_EQ(out1, RefConvert(g1, 2, 1, CONV_PLAIN, 0, 0, one, 0, 3, nullptr));
}

TEST_F(CConverterTest, RefusesWhatWouldReadOrWriteOutside) {
    Make({2, 2, 2, 1});
    const Bytes line(40, 0x55);
    Bytes dst(32, 0xCC);
    struct CBad {
        const char* pszWhy;
        int slot;
        ConvRow row;
        uint32_t cbDst;
    } cases[] = {
        {"bank beyond the table", CONV_PLAIN, {2, line.data(), 40, 0, 8, 0, 0}, 32},
        {"negative bank", CONV_PLAIN, {-1, line.data(), 40, 0, 8, 0, 0}, 32},
        {"range past the line", CONV_PLAIN, {0, line.data(), 40, 36, 8, 0, 0}, 32},
        {"start past the line", CONV_PLAIN, {0, line.data(), 40, 41, 0, 0, 0}, 32},
        {"destination too small", CONV_PLAIN, {0, line.data(), 40, 0, 40, 0, 0}, 20},
        {"mask row index beyond table 1", CONV_MASK1, {0, line.data(), 40, 0, 8, 0, 3}, 32},
        {"mask row index beyond table 2", CONV_MASK2_INV, {0, line.data(), 40, 0, 8, 0, 2}, 32},
        {"plane mask row beyond the head's rows", CONV_MASK1, {0, line.data(), 40, 0, 8, 3, 0}, 32},
        {"no such slot", CONV_SLOTS, {0, line.data(), 40, 0, 8, 0, 0}, 32},
    };
    for (const CBad& c : cases) {
        EXPECT_EQ(m_pConv->Convert(c.slot, c.row, dst.data(), c.cbDst), -1) << c.pszWhy;
        EXPECT_EQ(dst, Bytes(32, 0xCC)) << c.pszWhy;
    }
    // Exactly enough room is accepted: 40 bytes at g = 2 give 21.
    EXPECT_EQ(m_pConv->Convert(CONV_PLAIN, {0, line.data(), 40, 0, 40, 0, 0}, dst.data(), 21), 21);
    // The paired writer's rows are not gathered: a row buffer sized for the
    // gathered width is refused instead of overrun.
    const uint8_t* rows[1] = {line.data()};
    Bytes small(21, 0xCC);
    EXPECT_EQ(m_pConv->Combine(rows, 1, 0, 40, small.data(), 21), -1);
    EXPECT_EQ(small, Bytes(21, 0xCC));
    EXPECT_EQ(m_pConv->Combine(rows, 0, 0, 4, dst.data(), 32), -1);
    EXPECT_EQ(m_pConv->Combine(rows, 4, 0, 4, dst.data(), 32), -1);
}

// A carry-free g = 2 table whose entries are not the OR of their nibbles'
// entries (a byte whose two picked dots of a bank are both full adds a dot
// of its own): the nibble kernel would give wrong bytes, so the bank must
// keep its byte entries, and its rows must still be the sub-tables' bytes.
TEST(ConverterNibbles, ATableNotSplitByNibblesKeepsItsByteEntries) {
    const std::vector<uint16_t> table = NotByNibblesTable();
    ConvertSetup s{};
    s.nGather = 2;
    s.nBanks = 2;
    s.nBitsPerDot = 2;
    s.pwTable = table.data();
    s.cbTable = uint32_t(table.size() * 2);
    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, s, &pConv), 0);
    std::mt19937 rng(5);
    Bytes line(3000);
    for (auto& b : line)
        b = rng() % 4 == 0 ? uint8_t(rng() % 2 ? 0xCC : 0x33) : uint8_t(rng());
    Bytes dst(2048);
    for (int bank = 0; bank < 2; ++bank) {
        // The byte entries are the path the nibble kernel would otherwise replace.
        EXPECT_EQ(pConv->PathFor(CONV_PLAIN, bank), CDotConverter::PATH_BYTES) << "bank " << bank;
        EXPECT_FALSE(pConv->ByNibbles(CONV_PLAIN, bank)) << "bank " << bank;
        for (uint32_t width : {0u, 1u, 31u, 32u, 33u, 64u, 2999u}) {
            const uint16_t* pw = table.data() + size_t(bank) * 512;
            const ConvRow row{bank, line.data(), uint32_t(line.size()), 1, width, 0, 0};
            // Row from byte 1: the groups pair bytes (1, 2), (3, 4), ...
            Bytes wantFrom1;
            for (uint32_t k = 0; 2 * k < width; ++k) {
                uint32_t v = pw[line[1 + 2 * k]];
                if (2 * k + 1 < width)
                    v |= pw[256 + line[2 + 2 * k]];
                wantFrom1.push_back(uint8_t(v >> 8));
            }
            wantFrom1.push_back(0);
            const int32_t n = pConv->Convert(CONV_PLAIN, row, dst.data(), uint32_t(dst.size()));
            ASSERT_EQ(n, int32_t(wantFrom1.size()));
            EXPECT_EQ(Bytes(dst.begin(), dst.begin() + n), wantFrom1) << "bank " << bank << " width " << width;
        }
    }
    CDotConverter::Release(pConv);
}

TEST(ConverterSlots, MaskSlotsExistOnlyForTheTablesTheModeUses) {
    CLinearTable t(2, 2, 1);
    ConvertSetup s = MakeSetup({2, 2, 2, 0}, t);
    s.fMask2 = false;
    CDotConverter* p = nullptr;
    ASSERT_EQ(CDotConverter::Create({&Alloc, &Free}, s, &p), 0);
    EXPECT_TRUE(p->HasSlot(CONV_PLAIN));
    EXPECT_FALSE(p->HasSlot(CONV_SPLIT_A)) << "no split masks, no split members";
    EXPECT_TRUE(p->HasSlot(CONV_MASK1_INV));
    EXPECT_FALSE(p->HasSlot(CONV_MASK2));
    EXPECT_FALSE(p->HasSlot(CONV_MASK2_INV));
    CDotConverter::Release(p);
}

TEST(ConverterCreate, FailuresGiveTheirCodesAndFreeEverything) {
    CLinearTable t(4, 4, 3);
    struct CCase {
        const char* pszWhy;
        int nFailAt;
        void (*edit)(ConvertSetup&);
        int nCode;
    } cases[] = {
        {"record", 0, [](ConvertSetup&) {}, 33},
        {"work area", 1, [](ConvertSetup&) {}, 33},
        {"mask table 1", 2, [](ConvertSetup&) {}, 36},
        {"mask table 2", 3, [](ConvertSetup&) {}, 36},
        {"table shorter than one bank", -1, [](ConvertSetup& s) { s.cbTable = 4 * 256 * 2 - 2; }, 33},
        {"mask index beyond the head's masks", -1,
         [](ConvertSetup& s) { static const int16_t bad[1] = {4}; s.pnMask2 = bad; s.cMask2 = 1; }, 36},
        {"mask used without head mask data", -1, [](ConvertSetup& s) { s.cMaskWords = 0; }, 36},
    };
    for (const CCase& c : cases) {
        ConvertSetup s = MakeSetup({4, 4, 2, 1}, t);
        c.edit(s);
        g_nAllocs = 0;
        g_nLive = 0;
        g_nFailAt = c.nFailAt;
        CDotConverter* p = reinterpret_cast<CDotConverter*>(1);
        EXPECT_EQ(CDotConverter::Create({&CountingAlloc, &CountingFree}, s, &p), c.nCode) << c.pszWhy;
        EXPECT_EQ(p, nullptr) << c.pszWhy;
        EXPECT_EQ(g_nLive, 0) << c.pszWhy;
    }
    g_nFailAt = -1;
}

}  // namespace
}  // namespace kolt
