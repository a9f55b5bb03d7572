// The field kernel once more, compiled for SSSE3 (see convert_kernel.h).
#include "engine/convert_kernel.h"

#if KOLT_CONV_SSSE3
#if !defined(__SSSE3__)
#error "convert_ssse3.cpp must be compiled with -mssse3"
#endif

namespace kolt {

void FieldKernelSsse3(const KernelArgs& a) noexcept { FieldKernel<true>(a); }

namespace {

// Sixteen g = 2 groups (x0, x1: 32 source bytes) as the nibbles of their
// sixteen even and sixteen odd bytes: even high, even low, odd high, odd low.
inline void SplitNibbles(__m128i x0, __m128i x1, __m128i (&n)[4]) noexcept {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i evenByte = _mm_set1_epi16(0x00FF);
    const __m128i even = _mm_packus_epi16(_mm_and_si128(x0, evenByte), _mm_and_si128(x1, evenByte));
    const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(x0, 8), _mm_srli_epi16(x1, 8));
    n[0] = _mm_and_si128(_mm_srli_epi16(even, 4), nibble);
    n[1] = _mm_and_si128(even, nibble);
    n[2] = _mm_and_si128(_mm_srli_epi16(odd, 4), nibble);
    n[3] = _mm_and_si128(odd, nibble);
}

// The sixteen output bytes of one bank: the OR of its four nibble lookups.
inline __m128i LookUpNibbles(const __m128i (&tab)[4], const __m128i (&n)[4]) noexcept {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(tab[0], n[0]), _mm_shuffle_epi8(tab[1], n[1])),
                        _mm_or_si128(_mm_shuffle_epi8(tab[2], n[2]), _mm_shuffle_epi8(tab[3], n[3])));
}

inline void LoadNibbleTables(const uint8_t (&ab)[4][16], __m128i (&tab)[4]) noexcept {
    for (int i = 0; i < 4; ++i)
        tab[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ab[i]));
}

}  // namespace

// A carry-free bank at g = 2 (the shipped 1440-dpi tables): output byte k is
// the high byte of T0[b0] | T1[b1] for the group's bytes b0, b1. Each
// sub-table is an OR of its nibbles' entries (checked for all 256 bytes when
// the bank was built), so a 16-entry shuffle per nibble looks a byte's part
// up for sixteen bytes at once. 32 source bytes are first split into their
// sixteen even and sixteen odd bytes (two packs), then four shuffles and
// three ORs give the sixteen output bytes; the loop takes 64 source bytes a
// step.
void NibbleKernelSsse3(const KernelArgs& a) noexcept {
    __m128i tab[4];
    LoadNibbleTables(a.pPair->abNibble, tab);
    auto sixteen = [&](__m128i x0, __m128i x1) noexcept {
        __m128i n[4];
        SplitNibbles(x0, x1, n);
        return LookUpNibbles(tab, n);
    };
    constexpr uint32_t kBlock = 64;  // source bytes of 32 groups
    const uint32_t cFull = a.cbWidth / 2;
    const uint8_t* pb = a.pbSrc;
    uint8_t* pd = a.pbDst;
    uint32_t k = 0;
    if (cFull >= 32) {
        // Solid ink repeats its blocks: a block equal to the one before it
        // gives the same 32 bytes, kept in registers.
        auto load = [](const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        __m128i prev0 = load(pb), prev1 = load(pb + 16), prev2 = load(pb + 32), prev3 = load(pb + 48);
        __m128i out0 = sixteen(prev0, prev1), out1 = sixteen(prev2, prev3);
        // Read-ahead requests stop kReadAhead bytes before the row's end.
        const uint8_t* pbAheadEnd = a.cbWidth > kReadAhead ? a.pbSrc + (a.cbWidth - kReadAhead) : a.pbSrc;
        for (;;) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k + 16), out1);
            k += 32;
            pb += kBlock;
            if (k + 32 > cFull)
                break;
            if (pb < pbAheadEnd)
                ReadSoon(pb + kReadAhead);
            // Halftone differs from the block before within its first 16
            // bytes: one compare turns most blocks away.
            const __m128i x0 = load(pb);
            const __m128i x1 = load(pb + 16), x2 = load(pb + 32), x3 = load(pb + 48);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(x0, prev0)) == 0xFFFF) {
                const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(x1, prev1),
                                                   _mm_and_si128(_mm_cmpeq_epi8(x2, prev2), _mm_cmpeq_epi8(x3, prev3)));
                if (_mm_movemask_epi8(same) == 0xFFFF)
                    continue;
            }
            out0 = sixteen(x0, x1);
            out1 = sixteen(x2, x3);
            prev0 = x0;
            prev1 = x1;
            prev2 = x2;
            prev3 = x3;
        }
    }
    if (k + 16 <= cFull) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k),
                         sixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16))));
        k += 16;
        pb += 32;
    }
    for (; k < cFull; ++k, pb += 2)
        pd[k] = uint8_t(PartialValue<2>(a.pwTab, pb, 2) >> 8);
    if (a.cbWidth % 2)
        pd[k++] = uint8_t(PartialValue<2>(a.pwTab, pb, 1) >> 8);
    pd[k] = 0;
}

namespace {

// What StoreByBankLine hands a block of 64 source bytes to: it gives four
// vectors of sixteen output bytes, each for one bank's part of the line
// (see the block kinds below for which).
//
// g = 4, generic form: out[b] is bank b's sixteen groups, each bank's fields
// picked and summed by multiply-adds, as the field kernel does for one bank.
class FieldBlocks {
public:
    explicit FieldBlocks(const ByBankForm& f) noexcept {
        for (int b = 0; b < 4; ++b) {
            m_bit[b] = _mm_cvtsi32_si128(int(f.abDotBit[b]));
            m_weight[b] = _mm_set1_epi32(int(uint32_t(f.abWeight[b][0]) | uint32_t(f.abWeight[b][1]) << 8 |
                                             uint32_t(f.abWeight[b][2]) << 16 | uint32_t(f.abWeight[b][3]) << 24));
        }
    }
    void operator()(const uint8_t* pb, __m128i (&out)[4]) const noexcept {
        const __m128i x0 = Load(pb), x1 = Load(pb + 16), x2 = Load(pb + 32), x3 = Load(pb + 48);
        const __m128i three = _mm_set1_epi8(3);
        const __m128i one = _mm_set1_epi16(1);
        for (int b = 0; b < 4; ++b) {
            auto four = [&](__m128i x) noexcept {
                return _mm_madd_epi16(
                    _mm_maddubs_epi16(_mm_and_si128(_mm_srl_epi16(x, m_bit[b]), three), m_weight[b]), one);
            };
            out[b] = _mm_packus_epi16(_mm_packs_epi32(four(x0), four(x1)), _mm_packs_epi32(four(x2), four(x3)));
        }
    }
    static __m128i Load(const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

private:
    __m128i m_bit[4], m_weight[4];
};

// g = 4, transpose form: in each 32-bit group, cell (byte s, field f) moves
// to (byte f, field s) by two exchanges (2 x 2 blocks of cells, 12 bits
// apart, then single cells, 6 bits apart); the bytes were put in output
// order first, so byte f is then the packed byte of field f. A shuffle
// gathers each vector's byte f of its four groups, and a 4 x 4 transpose of
// 32-bit lanes makes sixteen groups of each field: out[f], which the bank
// taking field f stores.
class TransposeBlocks {
public:
    explicit TransposeBlocks(const ByBankForm& f) noexcept
        : m_place(FieldBlocks::Load(f.abPlace)), m_byField(FieldBlocks::Load(f.abByField)) {}
    void operator()(const uint8_t* pb, __m128i (&out)[4]) const noexcept {
        const __m128i a = Cells(FieldBlocks::Load(pb)), b = Cells(FieldBlocks::Load(pb + 16));
        const __m128i c = Cells(FieldBlocks::Load(pb + 32)), d = Cells(FieldBlocks::Load(pb + 48));
        const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
        const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
        out[0] = _mm_unpacklo_epi64(ab0, cd0);
        out[1] = _mm_unpackhi_epi64(ab0, cd0);
        out[2] = _mm_unpacklo_epi64(ab1, cd1);
        out[3] = _mm_unpackhi_epi64(ab1, cd1);
    }

private:
    __m128i Cells(__m128i x) const noexcept {
        x = _mm_shuffle_epi8(x, m_place);
        __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(x, 12), x), _mm_set1_epi32(0x0000F0F0));
        x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi32(t, 12)));
        t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(x, 6), x), _mm_set1_epi32(0x00CC00CC));
        x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi32(t, 6)));
        return _mm_shuffle_epi8(x, m_byField);
    }
    __m128i m_place, m_byField;
};

// g = 2: 32 groups; each half's bytes are split into nibbles once, and both
// banks look them up: out[2b + h] is bank b's groups 16h .. 16h + 15.
class NibbleBlocks {
public:
    explicit NibbleBlocks(const ByBankForm& f) noexcept {
        LoadNibbleTables(f.abNibble[0], m_tab[0]);
        LoadNibbleTables(f.abNibble[1], m_tab[1]);
    }
    void operator()(const uint8_t* pb, __m128i (&out)[4]) const noexcept {
        for (int h = 0; h < 2; ++h) {
            __m128i n[4];
            SplitNibbles(FieldBlocks::Load(pb + 32 * h), FieldBlocks::Load(pb + 32 * h + 16), n);
            out[h] = LookUpNibbles(m_tab[0], n);
            out[2 + h] = LookUpNibbles(m_tab[1], n);
        }
    }

private:
    __m128i m_tab[2][4];
};

// One ring line of G-byte groups: block j (ring bytes 64j .. 64j + 63) gives
// each bank's kOut = 64 / G bytes from byte kOut x j of its part; vector i
// of a block goes to apbOut[i] + kOut x j, the first (i x 16) mod kOut of
// them being its place inside the block's bytes.
// The kind and the pointers are copies of the caller's: the bytes stored
// through a uint8_t pointer might alias anything reached through a pointer
// or reference, which would reload them after every store.
template <uint32_t G, class TBlocks>
void StoreByBankLine(const TBlocks blocks, uint8_t* const* ppbOut, const uint8_t* pbSrc, uint32_t cbSrc,
                     uint32_t nOffset, uint32_t cbLine) noexcept {
    constexpr uint32_t kOut = 64 / G;
    uint8_t* const apbOut[4] = {ppbOut[0], ppbOut[1], ppbOut[2], ppbOut[3]};
    const uint32_t cPart = cbLine / G;
    auto load = [](const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // Blocks wholly inside the source line are read from it; the others (the
    // margins, the line's end) from a zeroed copy of what they hold of it.
    const uint64_t nDataEnd = uint64_t(nOffset) + cbSrc;
    const uint32_t cBlocks = (cPart + kOut - 1) / kOut;
    const uint32_t jFirst = (nOffset + 63) / 64;
    uint64_t jEnd64 = nDataEnd / 64;
    if (jEnd64 > cPart / kOut)
        jEnd64 = cPart / kOut;
    const uint32_t jEnd = jEnd64 > jFirst ? uint32_t(jEnd64) : jFirst;
    auto edge = [&](uint32_t j) noexcept {
        const uint32_t k = kOut * j;
        const uint32_t cGroups = cPart - k < kOut ? cPart - k : kOut;
        const uint64_t nPos = 64ull * j;
        alignas(16) uint8_t abBlock[64];
        std::memset(abBlock, 0, sizeof abBlock);
        const uint64_t nFrom = nPos > nOffset ? nPos : nOffset;
        const uint64_t nTo = nPos + G * cGroups < nDataEnd ? nPos + G * cGroups : nDataEnd;
        if (nFrom < nTo)
            std::memcpy(abBlock + (nFrom - nPos), pbSrc + (nFrom - nOffset), size_t(nTo - nFrom));
        __m128i out[4];
        blocks(abBlock, out);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t nPlace = (i * 16) % kOut;
            if (cGroups <= nPlace)
                continue;
            alignas(16) uint8_t abOut[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(abOut), out[i]);
            std::memcpy(apbOut[i] + k, abOut, cGroups - nPlace < 16 ? cGroups - nPlace : 16);
        }
    };
    for (uint32_t j = 0; j < jFirst && j < cBlocks; ++j)
        edge(j);
    const uint8_t* pb = pbSrc + (64ull * jFirst - nOffset);
    for (uint32_t j = jFirst; j < jEnd; ++j, pb += 64) {
        const uint32_t k = kOut * j;
        // Solid ink repeats its blocks: a block equal to the 64 source bytes
        // before it repeats the bytes it gave. Halftone differs within the
        // first 16 bytes, so one compare turns it away.
        if (j > jFirst && _mm_movemask_epi8(_mm_cmpeq_epi8(load(pb), load(pb - 64))) == 0xFFFF) {
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(load(pb + 16), load(pb - 48)),
                                               _mm_and_si128(_mm_cmpeq_epi8(load(pb + 32), load(pb - 32)),
                                                             _mm_cmpeq_epi8(load(pb + 48), load(pb - 16))));
            if (_mm_movemask_epi8(same) == 0xFFFF) {
                for (int i = 0; i < 4; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(apbOut[i] + k), load(apbOut[i] + k - kOut));
                continue;
            }
        }
        __m128i out[4];
        blocks(pb, out);
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(apbOut[i] + k), out[i]);
    }
    for (uint32_t j = jEnd > jFirst ? jEnd : jFirst; j < cBlocks; ++j)
        edge(j);
}

}  // namespace

// A ring line bank by bank: 64 bytes are loaded once and give each bank's
// bytes of those groups. Blocks that touch the line's zero margins or its
// end go through a zeroed copy.
void StoreByBankSsse3(const ByBankForm& f, const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                      uint8_t* pbDst) noexcept {
    if (f.nGather == 2) {
        const uint32_t cHalf = cbLine / 2;
        uint8_t* const apbOut[4] = {pbDst, pbDst + 16, pbDst + cHalf, pbDst + cHalf + 16};
        StoreByBankLine<2>(NibbleBlocks(f), apbOut, pbSrc, cbSrc, nOffset, cbLine);
        return;
    }
    const uint32_t cQuarter = cbLine / 4;
    uint8_t* apbOut[4];
    for (int b = 0; b < 4; ++b)
        apbOut[f.fTranspose ? (f.abField[b] & 3) : b] = pbDst + size_t(b) * cQuarter;
    uint8_t* const apbTo[4] = {apbOut[0], apbOut[1], apbOut[2], apbOut[3]};
    if (f.fTranspose)
        StoreByBankLine<4>(TransposeBlocks(f), apbTo, pbSrc, cbSrc, nOffset, cbLine);
    else
        StoreByBankLine<4>(FieldBlocks(f), apbTo, pbSrc, cbSrc, nOffset, cbLine);
}

}  // namespace kolt
#endif
