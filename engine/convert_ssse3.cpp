// The field kernel once more, compiled for SSSE3 (see convert_kernel.h).
#include "engine/convert_kernel.h"

#if KOLT_CONV_SSSE3
#if !defined(__SSSE3__)
#error "convert_ssse3.cpp must be compiled with -mssse3"
#endif

namespace kolt {

void FieldKernelSsse3(const KernelArgs& a) noexcept { FieldKernel<true>(a); }

// A carry-free bank at g = 2 (the shipped 1440-dpi tables): output byte k is
// the high byte of T0[b0] | T1[b1] for the group's bytes b0, b1. Each
// sub-table is an OR of its nibbles' entries (checked for all 256 bytes when
// the bank was built), so a 16-entry shuffle per nibble looks a byte's part
// up for sixteen bytes at once. 32 source bytes are first split into their
// sixteen even and sixteen odd bytes (two packs), then four shuffles and
// three ORs give the sixteen output bytes; the loop takes 64 source bytes a
// step.
void NibbleKernelSsse3(const KernelArgs& a) noexcept {
    const PairBank& f = *a.pPair;
    const __m128i evenHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abNibble[0]));
    const __m128i evenLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abNibble[1]));
    const __m128i oddHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abNibble[2]));
    const __m128i oddLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abNibble[3]));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i evenByte = _mm_set1_epi16(0x00FF);
    auto sixteen = [&](__m128i x0, __m128i x1) noexcept {
        const __m128i even = _mm_packus_epi16(_mm_and_si128(x0, evenByte), _mm_and_si128(x1, evenByte));
        const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(x0, 8), _mm_srli_epi16(x1, 8));
        const __m128i e = _mm_or_si128(_mm_shuffle_epi8(evenHigh, _mm_and_si128(_mm_srli_epi16(even, 4), nibble)),
                                       _mm_shuffle_epi8(evenLow, _mm_and_si128(even, nibble)));
        const __m128i o = _mm_or_si128(_mm_shuffle_epi8(oddHigh, _mm_and_si128(_mm_srli_epi16(odd, 4), nibble)),
                                       _mm_shuffle_epi8(oddLow, _mm_and_si128(odd, nibble)));
        return _mm_or_si128(e, o);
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

// The four banks of sixteen groups (x0 .. x3: 64 source bytes) into out[b].
// Generic form: each bank's fields picked and summed by multiply-adds, as
// the field kernel does for one bank.
inline void BanksByFields(const ByBankForm& f, __m128i x0, __m128i x1, __m128i x2, __m128i x3,
                          __m128i (&out)[4]) noexcept {
    const __m128i three = _mm_set1_epi8(3);
    const __m128i one = _mm_set1_epi16(1);
    for (int b = 0; b < 4; ++b) {
        const __m128i nBit = _mm_cvtsi32_si128(int(f.abDotBit[b]));
        const __m128i wBytes = _mm_set1_epi32(int(uint32_t(f.abWeight[b][0]) | uint32_t(f.abWeight[b][1]) << 8 |
                                                  uint32_t(f.abWeight[b][2]) << 16 |
                                                  uint32_t(f.abWeight[b][3]) << 24));
        auto four = [&](__m128i x) noexcept {
            return _mm_madd_epi16(_mm_maddubs_epi16(_mm_and_si128(_mm_srl_epi16(x, nBit), three), wBytes), one);
        };
        out[b] = _mm_packus_epi16(_mm_packs_epi32(four(x0), four(x1)), _mm_packs_epi32(four(x2), four(x3)));
    }
}

// Transpose form: in each 32-bit group, cell (byte s, field f) moves to
// (byte f, field s) by two exchanges (2 x 2 blocks of cells, 12 bits apart,
// then single cells, 6 bits apart); the bytes were put in output order
// first, so byte f is then the packed byte of field f. A shuffle gathers
// each vector's byte f of its four groups, and a 4 x 4 transpose of 32-bit
// lanes makes sixteen groups of each field: out[f].
inline __m128i TransposeCells(__m128i x, __m128i place, __m128i byField) noexcept {
    x = _mm_shuffle_epi8(x, place);
    __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(x, 12), x), _mm_set1_epi32(0x0000F0F0));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi32(t, 12)));
    t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(x, 6), x), _mm_set1_epi32(0x00CC00CC));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi32(t, 6)));
    return _mm_shuffle_epi8(x, byField);
}

inline void FieldsByTranspose(__m128i place, __m128i byField, __m128i x0, __m128i x1, __m128i x2, __m128i x3,
                              __m128i (&out)[4]) noexcept {
    const __m128i a = TransposeCells(x0, place, byField), b = TransposeCells(x1, place, byField);
    const __m128i c = TransposeCells(x2, place, byField), d = TransposeCells(x3, place, byField);
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    out[0] = _mm_unpacklo_epi64(ab0, cd0);
    out[1] = _mm_unpackhi_epi64(ab0, cd0);
    out[2] = _mm_unpacklo_epi64(ab1, cd1);
    out[3] = _mm_unpackhi_epi64(ab1, cd1);
}

// kTranspose: out[i] is field i, which bank apbOut[i] takes (the form's
// fields are then a permutation of the banks); else out[i] is bank i.
template <bool kTranspose>
inline void Banks(const ByBankForm& f, __m128i place, __m128i byField, const uint8_t* pb, __m128i (&out)[4]) noexcept {
    auto load = [](const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    if constexpr (kTranspose)
        FieldsByTranspose(place, byField, load(pb), load(pb + 16), load(pb + 32), load(pb + 48), out);
    else
        BanksByFields(f, load(pb), load(pb + 16), load(pb + 32), load(pb + 48), out);
}

template <bool kTranspose>
void StoreByBankLine(const ByBankForm& f, const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                     uint8_t* pbDst) noexcept {
    const uint32_t cQuarter = cbLine / 4;
    const __m128i place = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abPlace));
    const __m128i byField = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.abByField));
    auto load = [](const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    uint8_t* apbOut[4];
    for (int b = 0; b < 4; ++b)
        apbOut[kTranspose ? (f.abField[b] & 3) : b] = pbDst + size_t(b) * cQuarter;
    // Blocks j (ring bytes 64j .. 64j + 63, groups 16j ..) wholly inside the
    // source line are read from it; the others (the margins, the line's
    // end) from a zeroed copy of what they hold of it.
    const uint64_t nDataEnd = uint64_t(nOffset) + cbSrc;
    const uint32_t cBlocks = (cQuarter + 15) / 16;
    const uint32_t jFirst = (nOffset + 63) / 64;
    uint64_t jEnd64 = nDataEnd / 64;
    if (jEnd64 > cQuarter / 16)
        jEnd64 = cQuarter / 16;
    const uint32_t jEnd = jEnd64 > jFirst ? uint32_t(jEnd64) : jFirst;
    auto edge = [&](uint32_t j) noexcept {
        const uint32_t k = 16 * j;
        const uint32_t cGroups = cQuarter - k < 16 ? cQuarter - k : 16;
        const uint64_t nPos = 64ull * j;
        alignas(16) uint8_t abBlock[64];
        std::memset(abBlock, 0, sizeof abBlock);
        const uint64_t nFrom = nPos > nOffset ? nPos : nOffset;
        const uint64_t nTo = nPos + 4 * cGroups < nDataEnd ? nPos + 4 * cGroups : nDataEnd;
        if (nFrom < nTo)
            std::memcpy(abBlock + (nFrom - nPos), pbSrc + (nFrom - nOffset), size_t(nTo - nFrom));
        __m128i out[4];
        Banks<kTranspose>(f, place, byField, abBlock, out);
        for (int i = 0; i < 4; ++i) {
            alignas(16) uint8_t abOut[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(abOut), out[i]);
            std::memcpy(apbOut[i] + k, abOut, cGroups);
        }
    };
    for (uint32_t j = 0; j < jFirst && j < cBlocks; ++j)
        edge(j);
    const uint8_t* pb = pbSrc + (64ull * jFirst - nOffset);
    for (uint32_t j = jFirst; j < jEnd; ++j, pb += 64) {
        const uint32_t k = 16 * j;
        // Solid ink repeats its blocks: a block equal to the 64 source bytes
        // before it repeats their sixteen bytes of each bank. Halftone
        // differs within the first 16 bytes, so one compare turns it away.
        if (j > jFirst && _mm_movemask_epi8(_mm_cmpeq_epi8(load(pb), load(pb - 64))) == 0xFFFF) {
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(load(pb + 16), load(pb - 48)),
                                               _mm_and_si128(_mm_cmpeq_epi8(load(pb + 32), load(pb - 32)),
                                                             _mm_cmpeq_epi8(load(pb + 48), load(pb - 16))));
            if (_mm_movemask_epi8(same) == 0xFFFF) {
                for (int i = 0; i < 4; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(apbOut[i] + k), load(apbOut[i] + k - 16));
                continue;
            }
        }
        __m128i out[4];
        Banks<kTranspose>(f, place, byField, pb, out);
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(apbOut[i] + k), out[i]);
    }
    for (uint32_t j = jEnd > jFirst ? jEnd : jFirst; j < cBlocks; ++j)
        if (j >= jFirst)
            edge(j);
}

}  // namespace

// A ring line bank by bank: 64 bytes (sixteen groups) are loaded once and
// give sixteen output bytes for each of the four banks. Blocks that touch
// the line's zero margins or its end go through a zeroed copy.
void StoreByBankSsse3(const ByBankForm& f, const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                      uint8_t* pbDst) noexcept {
    if (f.fTranspose)
        StoreByBankLine<true>(f, pbSrc, cbSrc, nOffset, cbLine, pbDst);
    else
        StoreByBankLine<false>(f, pbSrc, cbSrc, nOffset, cbLine, pbDst);
}

}  // namespace kolt
#endif
