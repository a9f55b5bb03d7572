#include "engine/compress.h"

#include <bit>
#include <cstring>

namespace kolt {
namespace {

static_assert(std::endian::native == std::endian::little, "run scan reads words little-endian");

constexpr uint32_t kMaxRun = 128;      // longest repeat group (header -127)
constexpr uint32_t kMaxLiteral = 127;  // longest literal group (header 126)

// Number of bytes equal to p[0] from p on, at most 128 and at most cbLeft (>= 1).
// Compares eight bytes at a time: blank rows are mostly long runs of zero.
inline uint32_t RunAt(const uint8_t* p, uint32_t cbLeft) noexcept {
    const uint32_t cbLimit = cbLeft < kMaxRun ? cbLeft : kMaxRun;
    const uint64_t qwPattern = 0x0101010101010101ull * p[0];
    uint32_t i = 1;
    while (i + 8 <= cbLimit) {
        uint64_t qw;
        std::memcpy(&qw, p + i, 8);
        const uint64_t qwDiff = qw ^ qwPattern;
        if (qwDiff != 0)
            return i + uint32_t(std::countr_zero(qwDiff) >> 3);
        i += 8;
    }
    while (i < cbLimit && p[i] == p[0])
        ++i;
    return i;
}

// High bit set in the bytes of qw that are zero. Nonzero exactly when a byte is
// zero, and its lowest set bit marks the lowest zero byte (a borrow can only
// mark bytes above a true zero byte).
inline uint64_t ZeroBytes(uint64_t qw) noexcept {
    return (qw - 0x0101010101010101ull) & ~qw & 0x8080808080808080ull;
}

// One encoder for writing and for counting, so that the estimate can never
// drift from the encoding: kWrite = false only adds up the group sizes.
template <bool kWrite>
uint32_t Encode(const uint8_t* pSrc, uint32_t cb, int nThreshold, uint8_t* pDst) noexcept {
    if (nThreshold == 0)
        nThreshold = -128;
    const bool fPositive = nThreshold > 0;
    uint32_t b = uint32_t(fPositive ? nThreshold : -nThreshold);
    if (b > kMaxRun)  // a run never exceeds 128, so a larger threshold acts as 128
        b = kMaxRun;

    uint32_t nPos = 0;
    uint32_t cbOut = 0;
    uint32_t cCarried = 0;  // run already measured at nPos by the previous group (0 = none)
    while (cb - nPos >= b) {
        const uint32_t cbLeft = cb - nPos;
        const uint32_t r = cCarried ? cCarried : RunAt(pSrc + nPos, cbLeft);
        cCarried = 0;
        if (r >= b) {
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(1 - int(r));
                pDst[cbOut + 1] = pSrc[nPos];
            }
            cbOut += 2;
            nPos += r;
            continue;
        }
        uint32_t d = fPositive ? b : r;
        for (;;) {
            // Runs of one byte never end a literal (b >= 2 here: with b = 1 every
            // run repeats). Step over them eight positions at a time: up to the
            // first byte of the next eight that equals its successor, every
            // position is such a run; the group limit below still applies as if
            // they had been taken one by one.
            while (cbLeft - d >= 9 && d <= kMaxLiteral) {
                uint64_t qwHere, qwNext;
                std::memcpy(&qwHere, pSrc + nPos + d, 8);
                std::memcpy(&qwNext, pSrc + nPos + d + 1, 8);
                const uint64_t qwEqual = ZeroBytes(qwHere ^ qwNext);
                if (qwEqual != 0) {
                    d += uint32_t(std::countr_zero(qwEqual) >> 3);
                    break;
                }
                d += 8;
            }
            if (d >= kMaxLiteral + 1) {
                // The group is full; the rest of the run in hand starts the next
                // group (re-measured there: it is the same count).
                d = kMaxLiteral;
                break;
            }
            if (d == cbLeft)
                break;
            const uint32_t s = RunAt(pSrc + nPos + d, cbLeft - d);
            if (s >= b) {
                cCarried = s;
                break;
            }
            d += s;
        }
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(d - 1);
            std::memcpy(pDst + cbOut + 1, pSrc + nPos, d);
        }
        cbOut += 1 + d;
        nPos += d;
    }
    if (nPos < cb) {
        // Fewer than b bytes are left (b <= 128, so at most 127): one last literal.
        const uint32_t d = cb - nPos;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(d - 1);
            std::memcpy(pDst + cbOut + 1, pSrc + nPos, d);
        }
        cbOut += 1 + d;
    }
    return cbOut;
}

}  // namespace

uint32_t RleEncode(const uint8_t* pSrc, uint32_t cb, int nThreshold, uint8_t* pDst) noexcept {
    return Encode<true>(pSrc, cb, nThreshold, pDst);
}

uint32_t RleEstimate(const uint8_t* pSrc, uint32_t cb, int nThreshold) noexcept {
    return Encode<false>(pSrc, cb, nThreshold, nullptr);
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
