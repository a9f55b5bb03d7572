// What the dot converter's kernels are handed, and what kernels in more than
// one source file share: convert.cpp holds the kernels for every processor;
// convert_ssse3.cpp, compiled for SSSE3, the field kernel's faster copy and
// the g = 2 nibble kernel; in the i686 build, whose baseline has no SSE2,
// convert_sse2.cpp holds the field kernel's SSE2 copy.
//
// The helpers below have internal linkage on purpose: each file gets its own
// copy compiled with its own instruction set, so the linker can never hand
// the copy built for SSSE3 to code that runs on any processor.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

// Field kernels: x86-64 builds compile the SSE2 one with everything else;
// the i686 build compiles it in a file of its own and takes it at run time
// when the processor has SSE2 (2001 on).
#if defined(__x86_64__) && defined(__SSE2__)
#define KOLT_CONV_FIELDS 1
#define KOLT_CONV_SSE2_FILE 0
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define KOLT_CONV_FIELDS 1
#define KOLT_CONV_SSE2_FILE 1
#else
#define KOLT_CONV_FIELDS 0
#define KOLT_CONV_SSE2_FILE 0
#endif

// Both builds also compile the field kernel for SSSE3 (2006 on), chosen at
// run time; KOLT_CONV_NO_SSSE3 keeps the SSE2 kernel only (its own tests).
#if KOLT_CONV_FIELDS && (defined(__GNUC__) || defined(__clang__)) && !defined(KOLT_CONV_NO_SSSE3)
#define KOLT_CONV_SSSE3 1
#else
#define KOLT_CONV_SSSE3 0
#endif

namespace kolt {

// Everything a kernel needs, resolved once per row by Convert.
struct KernelArgs {
    const uint16_t* pwTab;   // sub-table 0 of the bank (of split table 0 for split kernels)
    uint32_t cwStride;       // entries from one split table to the next
    uint32_t cTables;        // X, split kernels
    const uint8_t* pbSrc;    // first source byte
    uint32_t cbWidth;        // source bytes
    const uint8_t* pbMask;   // 64-byte mask row, masked kernels
    uint32_t nMaskStart;     // mask byte of output group 0: (startByte / g) mod 64
    uint8_t* pbDst;
    const PairBank* pPair;   // the bank's pair entries, or null: convert through pwTab
};

#if KOLT_CONV_SSE2_FILE
// The field kernel compiled for SSE2 (convert_sse2.cpp, i686 build).
void FieldKernelSse2(const KernelArgs& a) noexcept;
#endif

#if KOLT_CONV_SSSE3
// The field kernel compiled for SSSE3 (convert_ssse3.cpp).
void FieldKernelSsse3(const KernelArgs& a) noexcept;
// The g = 2 nibble kernel, which needs SSSE3's byte shuffle (convert_ssse3.cpp).
void NibbleKernelSsse3(const KernelArgs& a) noexcept;
// One ring line laid out bank by bank (see CDotConverter::StoreByBank).
void StoreByBankSsse3(const ByBankForm& f, const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                      uint8_t* pbDst) noexcept;
#endif

namespace {

template <int G>
inline uint32_t PartialValue(const uint16_t* pw, const uint8_t* pb, uint32_t cb) noexcept {
    uint32_t v = 0;
    for (uint32_t s = 0; s < cb; ++s)
        v |= pw[s * 256 + pb[s]];
    return v;
}

// Whether the kBlock source bytes at pb repeat the kBlock bytes before them;
// the first word decides most blocks that differ.
template <uint32_t kBlock>
inline bool SameAsBefore(const uint8_t* pb) noexcept {
    uint64_t a, b;
    std::memcpy(&a, pb, 8);
    std::memcpy(&b, pb - kBlock, 8);
    return a == b && std::memcmp(pb + 8, pb + 8 - kBlock, kBlock - 8) == 0;
}

// Source bytes read ahead of the group being converted. A row is a few KB of
// one stored line and the next row is another line far away in the ring
// (megabytes at 2880 dpi, so mostly out of cache), and the hardware
// prefetcher has barely picked up a row's stream when the row ends. A memory
// read takes as long as converting a few KB, so the requests run 2 KB ahead;
// the first 2 KB of a row were asked for while the row before it converted
// (PrefetchRow). Once per 64 source bytes, and only where blocks are
// converted: in solid areas, whose blocks are only compared and copied, the
// requests cost more than the hardware prefetcher leaves to gain.
constexpr uint32_t kReadAhead = 2048;

inline void ReadSoon(const uint8_t* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 0, 3);
#else
    (void)p;
#endif
}

#if KOLT_CONV_FIELDS && defined(__SSE2__)
// The direct path at g = 4 as the shipped tables have it: a bank prints one
// column phase, so it takes the same two-bit dot field (bits p, p + 1) from
// each of a group's four bytes and puts byte s's at its own place t_s of the
// output byte. Sixteen bytes (four groups) go at once: shifted by p and
// masked, each byte holds its field; multiply-adds by 2^t_s sum each group's
// four fields into one 32-bit lane (the places are disjoint, so the sum is
// the OR the table gives), and two packs narrow 16 groups to 16 output bytes.
// SSSE3's byte-wise multiply-add pairs the fields in one step where SSE2
// needs the bytes of each 16-bit lane apart. Solid blocks (sixteen groups
// equal to the sixteen before) reuse the bytes before.
template <bool kSsse3>
void FieldKernel(const KernelArgs& a) noexcept {
    const PairBank& f = *a.pPair;
    const __m128i nLow = _mm_cvtsi32_si128(int(f.nDotBit));
    const __m128i nHigh = _mm_cvtsi32_si128(int(f.nDotBit) + 8);
    const __m128i wEven = _mm_set1_epi32(int(uint32_t(f.awDotWeight[0]) | uint32_t(f.awDotWeight[2]) << 16));
    const __m128i wOdd = _mm_set1_epi32(int(uint32_t(f.awDotWeight[1]) | uint32_t(f.awDotWeight[3]) << 16));
    const __m128i wBytes = _mm_set1_epi32(int(uint32_t(f.awDotWeight[0]) | uint32_t(f.awDotWeight[1]) << 8 |
                                              uint32_t(f.awDotWeight[2]) << 16 | uint32_t(f.awDotWeight[3]) << 24));
    auto four = [&](const uint8_t* p) noexcept {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (kSsse3) {
            const __m128i t = _mm_and_si128(_mm_srl_epi16(x, nLow), _mm_set1_epi8(3));
            return _mm_madd_epi16(_mm_maddubs_epi16(t, wBytes), _mm_set1_epi16(1));
        } else {
            const __m128i even = _mm_and_si128(_mm_srl_epi16(x, nLow), _mm_set1_epi16(3));
            const __m128i odd = _mm_and_si128(_mm_srl_epi16(x, nHigh), _mm_set1_epi16(3));
            return _mm_or_si128(_mm_madd_epi16(even, wEven), _mm_madd_epi16(odd, wOdd));
        }
    };
    constexpr uint32_t kBlock = 64;  // source bytes of sixteen groups
    const uint32_t cFull = a.cbWidth / 4;
    const uint32_t cRest = a.cbWidth % 4;
    const uint8_t* pb = a.pbSrc;
    uint8_t* pd = a.pbDst;
    uint32_t k = 0;
    for (; k + 16 <= cFull; k += 16, pb += kBlock) {
        if (k != 0 && SameAsBefore<kBlock>(pb)) {
            std::memcpy(pd + k, pd + k - 16, 16);
            continue;
        }
        if (k * 4 + kReadAhead < a.cbWidth)
            ReadSoon(pb + kReadAhead);
        const __m128i v = _mm_packus_epi16(_mm_packs_epi32(four(pb), four(pb + 16)),
                                           _mm_packs_epi32(four(pb + 32), four(pb + 48)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k), v);
    }
    const uint64_t qwMask = f.qwGatherMask, qwMul = f.qwGatherMul;
    for (; k < cFull; ++k, pb += 4) {
        uint32_t w;
        std::memcpy(&w, pb, 4);
        pd[k] = uint8_t(((w & qwMask) * qwMul) >> 56);
    }
    if (cRest)
        pd[k++] = uint8_t(PartialValue<4>(a.pwTab, pb, cRest) >> 8);
    pd[k] = 0;
}
#endif

}  // namespace
}  // namespace kolt
