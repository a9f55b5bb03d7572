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

}  // namespace kolt
#endif
