#include "engine/compress.h"

#include "engine/rle_encoders.h"

// x86-64 processors with BMI1/BMI2 (2013 on) take a second copy of the span
// encoder compiled for them, chosen once at run time: its group loop counts
// and clears boundary bits and tests kind bits in one instruction each.
// KOLT_RLE_NO_DISPATCH keeps the baseline copy only (its own tests use it).
#if defined(__x86_64__) && defined(__SSE2__) && !defined(KOLT_RLE_PORTABLE) && \
    !defined(KOLT_RLE_NO_DISPATCH) && (defined(__GNUC__) || defined(__clang__))
#define KOLT_RLE_BMI 1
#else
#define KOLT_RLE_BMI 0
#endif

namespace kolt {
namespace {

#if KOLT_RLE_BMI
// The shipped threshold's encoder once more, compiled for BMI1/BMI2.
template <bool kWrite>
__attribute__((target("bmi,bmi2"))) uint32_t EncodeBySpans3Bmi(const uint8_t* pSrc, uint32_t cb,
                                                                       uint8_t* pDst) noexcept {
    return EncodeBySpans<kWrite, 3>(pSrc, cb, 3, pDst);
}

bool CpuHasBmi() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

#if KOLT_RLE_SSE2_COPY
bool CpuHasSse2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}
#endif

// The threshold's sign and magnitude; 0 is taken as -128, and a magnitude above
// 128 acts as 128 since a run never exceeds it.
template <bool kWrite>
uint32_t Dispatch(const uint8_t* pSrc, uint32_t cb, int nThreshold, uint8_t* pDst) noexcept {
    if (nThreshold == 0)
        nThreshold = -128;
    const bool fPositive = nThreshold > 0;
    uint32_t b = uint32_t(fPositive ? nThreshold : -nThreshold);
    if (b > kMaxRun)
        b = kMaxRun;
#if KOLT_RLE_BMI
    if (!fPositive && b == 3) {
        static const bool s_fBmi = CpuHasBmi();
        if (s_fBmi)
            return EncodeBySpans3Bmi<kWrite>(pSrc, cb, pDst);
    }
#endif
#if KOLT_RLE_SSE2_COPY
    static const bool s_fSse2 = CpuHasSse2();
    if (s_fSse2) {
        if constexpr (kWrite)
            return RleEncodeRowSse2(pSrc, cb, fPositive, b, pDst);
        else
            return RleEstimateRowSse2(pSrc, cb, fPositive, b);
    }
#endif
    return EncodeRow<kWrite>(pSrc, cb, fPositive, b, pDst);
}

}  // namespace

uint32_t RleEncode(const uint8_t* pSrc, uint32_t cb, int nThreshold, uint8_t* pDst) noexcept {
    return Dispatch<true>(pSrc, cb, nThreshold, pDst);
}

uint32_t RleEstimate(const uint8_t* pSrc, uint32_t cb, int nThreshold) noexcept {
    return Dispatch<false>(pSrc, cb, nThreshold, nullptr);
}

bool RleExpand(const uint8_t* pSrc, uint32_t cbSrc, uint8_t* pDst, uint32_t cbCap,
               uint32_t* pcbOut) noexcept {
    uint32_t nIn = 0;
    uint32_t nOut = 0;
    while (nIn < cbSrc) {
        const int8_t h = int8_t(pSrc[nIn++]);
        if (h == -128)
            return false;  // never produced: 129 bytes would exceed the longest run
        if (h >= 0) {
            const uint32_t d = uint32_t(h) + 1;
            if (cbSrc - nIn < d || cbCap - nOut < d)
                return false;  // literal cut short, or more than the caller can hold
            std::memcpy(pDst + nOut, pSrc + nIn, d);
            nIn += d;
            nOut += d;
        } else {
            const uint32_t r = uint32_t(1 - h);
            if (nIn >= cbSrc || cbCap - nOut < r)
                return false;
            std::memset(pDst + nOut, pSrc[nIn++], r);
            nOut += r;
        }
    }
    *pcbOut = nOut;
    return true;
}

}  // namespace kolt
