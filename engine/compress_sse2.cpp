// The row encoders compiled once more for SSE2 (the i686 build compiles this
// file with -msse2 -mstackrealign; elsewhere it is empty). Win32 callers keep
// the stack aligned to 4 bytes only, so every function here realigns its
// frame before it spills a 16-byte register.
#include "engine/rle_encoders.h"

#if KOLT_RLE_SSE2_COPY
#if !defined(__SSE2__)
#error "compress_sse2.cpp must be compiled with -msse2"
#endif

namespace kolt {

uint32_t RleEncodeRowSse2(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b, uint8_t* pDst) noexcept {
    return EncodeRow<true>(pSrc, cb, fPositive, b, pDst);
}

uint32_t RleEstimateRowSse2(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b) noexcept {
    return EncodeRow<false>(pSrc, cb, fPositive, b, nullptr);
}

}  // namespace kolt
#endif
