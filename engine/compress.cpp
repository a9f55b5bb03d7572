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

// High bit set in exactly the bytes of qw that are zero (no borrow between
// bytes, so every flag can be combined with its neighbours').
inline uint64_t ZeroBytes(uint64_t qw) noexcept {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((qw & kLow7) + kLow7) | qw | kLow7);
}

// First position i >= d of p where cbRun equal bytes start (the run there
// is a repeat group), looked for below nLimit; some value >= nLimit when there
// is none. Runs shorter than cbRun never end a literal, so every position up to
// the returned one belongs to it.
inline uint32_t FindRepeat(const uint8_t* p, uint32_t d, uint32_t cbLeft, uint32_t cbRun,
                           uint32_t nLimit) noexcept {
    if (cbRun >= 2 && cbRun <= 8) {
        // Halftone rows are mostly runs of one to a few bytes: test nine bytes at
        // once. Byte k of qwEqual flags p[i + k] == p[i + k + 1]; a repeat starts
        // at i + k when cbRun - 1 flags in a row are set from k on, which can be
        // decided for the first 10 - cbRun positions of the word.
        const uint32_t cStep = 10 - cbRun;
        const uint64_t qwValid = cStep >= 8 ? ~0ull : (1ull << (8 * cStep)) - 1;
        while (d < nLimit && cbLeft - d >= 9) {
            uint64_t qwHere, qwNext;
            std::memcpy(&qwHere, p + d, 8);
            std::memcpy(&qwNext, p + d + 1, 8);
            const uint64_t qwEqual = ZeroBytes(qwHere ^ qwNext);
            uint64_t qwStart = qwEqual;
            for (uint32_t k = 1; k + 1 < cbRun; ++k)
                qwStart &= qwEqual >> (8 * k);
            qwStart &= qwValid;
            if (qwStart != 0)
                return d + uint32_t(std::countr_zero(qwStart) >> 3);
            d += cStep;
        }
    }
    // Near the row's end, and for long thresholds: walk run by run.
    while (d < nLimit) {
        const uint32_t s = RunAt(p + d, cbLeft - d);
        if (s >= cbRun)
            return d;
        d += s;
    }
    return d;
}

// One encoder for writing and for counting, so that the estimate can never
// drift from the encoding: kWrite = false only adds up the group sizes.
// kFixed, when not 0, is the threshold's magnitude known at compile time (the
// shipped modes use 3), so that the repeat search unrolls.
template <bool kWrite, uint32_t kFixed>
uint32_t Encode(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t bRuntime, uint8_t* pDst) noexcept {
    const uint32_t b = kFixed ? kFixed : bRuntime;

    uint32_t nPos = 0;
    uint32_t cbOut = 0;
    while (cb - nPos >= b) {
        const uint32_t cbLeft = cb - nPos;
        const uint32_t r = RunAt(pSrc + nPos, cbLeft);
        if (r >= b) {
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(1 - int(r));
                pDst[cbOut + 1] = pSrc[nPos];
            }
            cbOut += 2;
            nPos += r;
            continue;
        }
        // A literal runs up to the first run of at least b bytes (that one is the
        // next group), up to the row's end, and never beyond 127 bytes. A repeat
        // needs b bytes left and has to start within 127 bytes to end the group
        // early; from 127 on the group is full whatever follows.
        const uint32_t cbMax = cbLeft < kMaxLiteral ? cbLeft : kMaxLiteral;
        const uint32_t nRepeatEnd = cbLeft - b + 1;
        const uint32_t nLimit = nRepeatEnd < kMaxLiteral ? nRepeatEnd : kMaxLiteral;
        const uint32_t i = FindRepeat(pSrc + nPos, fPositive ? b : r, cbLeft, b, nLimit);
        const uint32_t d = i < nLimit ? i : cbMax;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(d - 1);
            if (d <= 16 && cbLeft >= 16) {
                // Short literals are the common case in halftone rows: copy a fixed
                // 16 bytes instead of calling memcpy. The bytes past d are
                // overwritten by the next group; they stay inside the bound, as
                // the encoding so far holds at most two bytes per byte read and
                // at least 16 bytes are left.
                std::memcpy(pDst + cbOut + 1, pSrc + nPos, 16);
            } else {
                std::memcpy(pDst + cbOut + 1, pSrc + nPos, d);
            }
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

namespace {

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
    if (b == 3)
        return Encode<kWrite, 3>(pSrc, cb, fPositive, b, pDst);
    return Encode<kWrite, 0>(pSrc, cb, fPositive, b, pDst);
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
