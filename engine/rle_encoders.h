#pragma once
// The row encoders behind RleEncode and RleEstimate (compress.cpp), for the
// files that compile them: compress.cpp for the build's baseline, and
// compress_sse2.cpp once more for SSE2 in the i686 build, whose baseline has
// none. Everything here has internal linkage on purpose: each file keeps the
// copy compiled with its own instruction set, which the linker must never
// merge with the other's.
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(KOLT_RLE_PORTABLE)
#include <emmintrin.h>
#endif

// The span encoder's helpers are forced inline so that the copy compiled for
// BMI1/BMI2 holds its whole hot loop (calls would reach the baseline code).
// The other encoders, and rare whole-row cases, stay out of line: inlined
// into one function with the span encoder they would change how its loops
// are laid out and which values stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define KOLT_RLE_INLINE __attribute__((always_inline)) inline
#define KOLT_RLE_NOINLINE __attribute__((noinline))
#define KOLT_RLE_LAMBDA __attribute__((always_inline))
#else
#define KOLT_RLE_INLINE inline
#define KOLT_RLE_NOINLINE
#define KOLT_RLE_LAMBDA
#endif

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

inline uint64_t Load64(const uint8_t* p) noexcept {
    uint64_t qw;
    std::memcpy(&qw, p, 8);  // unaligned, and no aliasing assumptions
    return qw;
}

// Writes one literal group of d bytes (1 .. 127) from pSrc at pDst.
// cbLeft is the count of source bytes from pSrc to the row's end.
inline void PutLiteral(uint8_t* pDst, const uint8_t* pSrc, uint32_t d, uint32_t cbLeft) noexcept {
    pDst[0] = uint8_t(d - 1);
    if (d <= 16 && cbLeft >= 16) {
        // Short literals are the common case in halftone rows: copy a fixed
        // 16 bytes instead of calling memcpy. The bytes past d are
        // overwritten by the next group; they stay inside the bound, as
        // the encoding so far holds at most two bytes per byte read and
        // at least 16 bytes are left.
        std::memcpy(pDst + 1, pSrc, 16);
    } else {
        std::memcpy(pDst + 1, pSrc, d);
    }
}

// Closes a row whose last cb - nPos bytes are fewer than the threshold's
// magnitude (b <= 128, so at most 127): one last literal. Returns the bytes of
// the encoding.
template <bool kWrite>
inline uint32_t PutLastLiteral(const uint8_t* pSrc, uint32_t nPos, uint32_t cb, uint8_t* pDst,
                               uint32_t cbOut) noexcept {
    if (nPos < cb) {
        const uint32_t d = cb - nPos;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(d - 1);
            std::memcpy(pDst + cbOut + 1, pSrc + nPos, d);
        }
        cbOut += 1 + d;
    }
    return cbOut;
}

// ---------------------------------------------------------------------------
// Thresholds of any magnitude: walk the row run by run.

// First position i >= d of p where cbRun equal bytes start (the run there
// is a repeat group), looked for below nLimit; some value >= nLimit when there
// is none. Runs shorter than cbRun never end a literal, so every position up to
// the returned one belongs to it.
inline uint32_t FindRepeatByRuns(const uint8_t* p, uint32_t d, uint32_t cbLeft, uint32_t cbRun,
                                 uint32_t nLimit) noexcept {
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
template <bool kWrite>
KOLT_RLE_NOINLINE uint32_t EncodeByRuns(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b,
                                        uint8_t* pDst) noexcept {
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
        const uint32_t i = FindRepeatByRuns(pSrc + nPos, fPositive ? b : r, cbLeft, b, nLimit);
        const uint32_t d = i < nLimit ? i : cbMax;
        if constexpr (kWrite)
            PutLiteral(pDst + cbOut, pSrc + nPos, d, cbLeft);
        cbOut += 1 + d;
        nPos += d;
    }
    return PutLastLiteral<kWrite>(pSrc, nPos, cb, pDst, cbOut);
}

// ---------------------------------------------------------------------------
// Positive thresholds of 2 .. 64: bit masks of the row. (The walk serves
// either sign; negative thresholds take the whole-span encoder below.)
//
// Halftone rows alternate short literals and short repeats every few bytes,
// so the cost is in finding each group's end. Two bit masks over a window of
// the row answer that with a shift and a count of trailing zeros:
//   equal bit i:  p[i] == p[i + 1]                    (a run continues)
//   start bit i:  p[i] .. p[i + b - 1] are all equal  (a repeat group starts)
// A literal ends at the first start bit from its minimum length on: any
// position before it is a run shorter than b or the middle of one, so the
// literal need not be walked run by run. A repeat is one plus the count of
// equal bits from its start.

constexpr uint32_t kMaskMinRun = 2;
constexpr uint32_t kMaskMaxRun = 64;   // a start bit needs the next equal word only
constexpr uint32_t kWindowWords = 64;  // 4096 positions per window
// Mask words held: a group reads start bits up to 126 positions and equal
// bits up to 127 positions past its start, which lies in the window's words.
constexpr uint32_t kMaskWords = kWindowWords + 2;

// Equal bits of the 64 positions from nFirst (bit k: p[nFirst + k] == p[nFirst + k + 1]);
// clear from position cb - 1 on, which has no next byte.
inline uint64_t EqualWord(const uint8_t* p, uint32_t cb, uint32_t nFirst) noexcept {
    const uint32_t cbAvail = cb - nFirst;  // >= 1
    uint64_t qwEqual = 0;
    uint32_t k = 0;
#if defined(__SSE2__) && !defined(KOLT_RLE_PORTABLE)
    // Sixteen positions per compare; needs 17 bytes from the block's start.
    for (; k < 64 && cbAvail - k >= 17; k += 16) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + nFirst + k));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + nFirst + k + 1));
        qwEqual |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x0, x1)))) << k;
    }
#endif
    // Eight positions per word: bit 7 of a byte of qwSome is set where the
    // byte differs from its successor; the multiply gathers the eight flags
    // into the top byte (byte j -> bit 56 + j; the partial products land on
    // distinct bits, so nothing carries). Needs 9 bytes from the block's start.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kGather = 0x0102040810204080ull;
    for (; k < 64 && cbAvail - k >= 9; k += 8) {
        const uint8_t* q = p + nFirst + k;
        const uint64_t qwDiff = Load64(q) ^ Load64(q + 1);
        const uint64_t qwSome = (((qwDiff & kLow7) + kLow7) | qwDiff) & kHigh;
        qwEqual |= (~(((qwSome >> 7) * kGather) >> 56) & 0xFF) << k;
    }
    // The row's last positions one by one.
    for (; k < 64 && cbAvail - k >= 2; ++k)
        qwEqual |= uint64_t(p[nFirst + k] == p[nFirst + k + 1]) << k;
    return qwEqual;
}

static_assert(kMaskMaxRun - 2 < 64, "a start word combines one equal word with the next only");

struct CRunMasks {
    uint64_t aqwEqual[kMaskWords];
    uint64_t aqwStart[kMaskWords];
    uint32_t nBase = 0;  // row position of bit 0 of word 0 (a multiple of 64)

    // Fills the masks for the window from nBase on (b = 2 .. 64). Words past
    // the row's end stay clear, so searches may run over it.
    template <uint32_t kFixed>
    void Fill(const uint8_t* p, uint32_t cb, uint32_t nFirst, uint32_t bRuntime) noexcept {
        const uint32_t b = kFixed ? kFixed : bRuntime;
        nBase = nFirst;
        const uint32_t cbAvail = cb - nFirst;
        uint32_t cWords = (cbAvail + 63) >> 6;
        if (cWords > kMaskWords)
            cWords = kMaskWords;
        for (uint32_t w = 0; w < cWords; ++w)
            aqwEqual[w] = EqualWord(p, cb, nFirst + 64 * w);
        for (uint32_t w = cWords; w < kMaskWords; ++w)
            aqwEqual[w] = 0;
        // Start bit i: equal bits i .. i + b - 2 all set. The last word's
        // successor is taken as clear; its start bits are never read.
        for (uint32_t w = 0; w < kMaskWords; ++w) {
            const uint64_t qwHere = aqwEqual[w];
            const uint64_t qwNext = w + 1 < kMaskWords ? aqwEqual[w + 1] : 0;
            uint64_t qwStart = qwHere;
            for (uint32_t k = 1; k + 1 < b; ++k)
                qwStart &= (qwHere >> k) | (qwNext << (64 - k));
            aqwStart[w] = qwStart;
        }
    }
};

// kFixed, when not 0, is the threshold's magnitude known at compile time (the
// shipped modes use 3), so that the start mask unrolls.
template <bool kWrite, uint32_t kFixed>
KOLT_RLE_NOINLINE uint32_t EncodeByMasks(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t bRuntime,
                                         uint8_t* pDst) noexcept {
    const uint32_t b = kFixed ? kFixed : bRuntime;
    // A literal's first possible end: b bytes with a positive threshold; with
    // a negative one the short run in hand, and any position inside that run
    // will do as no repeat starts there.
    const uint32_t dFirst = fPositive ? b : 1;
    CRunMasks m;
    uint32_t nRefill = 0;  // first position that needs the next window
    uint32_t nPos = 0;
    uint32_t cbOut = 0;
    while (cb - nPos >= b) {
        if (nPos >= nRefill) {
            m.Fill<kFixed>(pSrc, cb, nPos & ~63u, b);
            // A window serves groups starting until 128 positions before its
            // end, or to the row's end when it covers the rest of the row.
            const uint32_t nWindowEnd = m.nBase + 64 * kWindowWords;
            nRefill = cb - m.nBase <= 64 * kWindowWords ? cb : nWindowEnd - kMaxRun;
        }
        const uint32_t cbLeft = cb - nPos;
        const uint32_t nRel = nPos - m.nBase;
        const uint32_t w = nRel >> 6;
        const uint32_t sh = nRel & 63;
        if ((m.aqwStart[w] >> sh) & 1) {
            // Repeat: one byte plus the equal bits that follow, at most 128.
            uint32_t c = uint32_t(std::countr_zero(~(m.aqwEqual[w] >> sh)));
            if (c == 64 - sh) {
                c += uint32_t(std::countr_zero(~m.aqwEqual[w + 1]));
                if (c == 128 - sh)
                    c += uint32_t(std::countr_zero(~m.aqwEqual[w + 2]));
            }
            const uint32_t r = c < kMaxRun - 1 ? c + 1 : kMaxRun;
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(1 - int(r));
                pDst[cbOut + 1] = pSrc[nPos];
            }
            cbOut += 2;
            nPos += r;
            continue;
        }
        // Literal: up to the first start bit in [dFirst, 127), else 127 bytes
        // or the row's end. Start bits stop b - 1 positions before the row's
        // end, so a repeat found always has its b bytes.
        uint32_t d = cbLeft < kMaxLiteral ? cbLeft : kMaxLiteral;
        const uint32_t nFrom = nRel + dFirst;
        const uint32_t nEnd = nRel + kMaxLiteral;
        uint32_t wq = nFrom >> 6;
        uint64_t qw = m.aqwStart[wq] >> (nFrom & 63);
        uint32_t nBit = nFrom;
        while (qw == 0) {
            ++wq;
            nBit = wq << 6;
            if (nBit >= nEnd)
                break;
            qw = m.aqwStart[wq];
        }
        if (qw != 0) {
            const uint32_t i = nBit + uint32_t(std::countr_zero(qw));
            if (i < nEnd && i - nRel < d)
                d = i - nRel;
        }
        if constexpr (kWrite)
            PutLiteral(pDst + cbOut, pSrc + nPos, d, cbLeft);
        cbOut += 1 + d;
        nPos += d;
    }
    return PutLastLiteral<kWrite>(pSrc, nPos, cb, pDst, cbOut);
}

// ---------------------------------------------------------------------------
// Negative thresholds of 2 .. 64 (the shipped modes use -3): whole spans.
//
// With a negative threshold a literal takes exactly the short runs in hand,
// so the groups follow the row's own structure: every maximal run of at least
// b equal bytes is a repeat group (cut into pieces of 128), and every stretch
// between two such runs is a literal (cut into pieces of 127). Where a cut
// leaves fewer than b bytes of a long run, those bytes open the literal that
// follows (or stand alone before another repeat).
//
// Per 64 positions, from the equal bits E (bit i: p[i] == p[i + 1]):
//   start bits  R: E[i] & .. & E[i + b - 2]         (a long run starts or goes on at i)
//   long bits   L: R[i] | R[i - 1] | .. | R[i - b + 1]  (i lies in a long run)
//   run starts  S: !E[i - 1]
//   boundaries  B: L changes at i, or a long run starts at i (L & S)
// Each boundary closes one group, so the groups come out a count of trailing
// zeros apiece, and a short group is written as its header byte and a fixed
// copy. Where no long run follows another within a word (L & S & L[i - 1]
// clear), its groups alternate between literal and repeat and are written
// without asking their kind.

// Writes the group [s, e) of kind fRepeat where it needs more than one piece,
// or lies within 16 bytes of the row's end. Returns the start of the group
// left open: e, or the start of a run remainder that joins the literal from e
// on (when the group from e is a literal, fNextRepeat false).
template <bool kWrite>
uint32_t PutSpanSlow(const uint8_t* pSrc, uint32_t s, uint32_t e, bool fRepeat, bool fNextRepeat, bool fLast,
                     uint32_t b, uint8_t* pDst, uint32_t& cbOut) noexcept {
    uint32_t len = e - s;
    if (!fRepeat) {
        while (len > 0) {
            const uint32_t d = len < kMaxLiteral ? len : kMaxLiteral;
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(d - 1);
                std::memcpy(pDst + cbOut + 1, pSrc + s, d);
            }
            cbOut += 1 + d;
            s += d;
            len -= d;
        }
        return e;
    }
    while (len >= b) {
        const uint32_t r = len < kMaxRun ? len : kMaxRun;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(1 - int(r));
            pDst[cbOut + 1] = pSrc[s];
        }
        cbOut += 2;
        s += r;
        len -= r;
    }
    if (len == 0)
        return e;
    // Fewer than b bytes of the run are left after its last full piece.
    if (!fNextRepeat && !fLast)
        return s;  // they open the literal that follows
    if constexpr (kWrite) {
        pDst[cbOut] = uint8_t(len - 1);
        std::memcpy(pDst + cbOut + 1, pSrc + s, len);
    }
    cbOut += 1 + len;
    return e;
}

// Equal bits of the 64 positions from nFirst, which has at least 65 bytes
// from it to the row's end.
KOLT_RLE_INLINE uint64_t EqualWordFull(const uint8_t* p) noexcept {
#if defined(__SSE2__) && !defined(KOLT_RLE_PORTABLE)
    uint64_t qwEqual = 0;
    for (uint32_t k = 0; k < 64; k += 16) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
        qwEqual |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x0, x1)))) << k;
    }
    return qwEqual;
#else
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kGather = 0x0102040810204080ull;
    uint64_t qwDiffer = 0;
    for (uint32_t k = 0; k < 64; k += 8) {
        const uint64_t qwDiff = Load64(p + k) ^ Load64(p + k + 1);
        const uint64_t qwSome = (((qwDiff & kLow7) + kLow7) | qwDiff) & kHigh;
        qwDiffer |= (((qwSome >> 7) * kGather) >> 56) << k;
    }
    return ~qwDiffer;
#endif
}

// Equal bits of the 64 positions from nFirst when fewer than 65 bytes are
// left (cb - nFirst <= 64) but the row holds at least 65: the full word of the
// row's last 65 bytes, shifted down to nFirst. Positions from cb - 1 on come
// out clear, as they have no next byte.
KOLT_RLE_INLINE uint64_t EqualWordTail(const uint8_t* p, uint32_t cb, uint32_t nFirst) noexcept {
    const uint32_t cbAvail = cb - nFirst;
    if (cbAvail < 2)
        return 0;
    return EqualWordFull(p + cb - 65) >> (65 - cbAvail);
}

// Long bits and group ends of a row, a chunk of up to kSpanWords words at a
// time, carrying the neighbour words across chunks. The masks of a chunk are
// all built before its groups are written: a word's groups end where the
// predictor cannot know, and the next word's masks are then ready rather
// than started only after the misprediction.
constexpr uint32_t kSpanWords = 64;

template <uint32_t kFixed>
struct CSpanMasks {
    uint64_t aqwLong[kSpanWords];
    uint64_t aqwBound[kSpanWords];  // group ends
    uint64_t aqwAgain[kSpanWords];  // group ends where a repeat follows a repeat
    uint64_t qwEqual = 0;           // equal bits of the next chunk's first word
    uint64_t qwEqualBefore = 0;
    uint64_t qwStartBefore = 0;
    uint64_t qwLongBefore = 0;

    // The carried words, held in registers while a chunk is filled (the
    // compiler cannot tell the array stores from the members).
    struct CCarry {
        uint64_t qwEqual;
        uint64_t qwEqualBefore;
        uint64_t qwStartBefore;
        uint64_t qwLongBefore;
    };

    KOLT_RLE_INLINE void Step(CCarry& c, uint32_t i, uint64_t qwEqualNext, uint32_t bRuntime) noexcept {
        const uint32_t b = kFixed ? kFixed : bRuntime;
        const uint64_t qwEqualHere = c.qwEqual;
        uint64_t qwStart = qwEqualHere;
        for (uint32_t k = 1; k + 1 < b; ++k)
            qwStart &= (qwEqualHere >> k) | (qwEqualNext << (64 - k));
        uint64_t qwLong = qwStart;
        for (uint32_t k = 1; k < b; ++k)
            qwLong |= (qwStart << k) | (c.qwStartBefore >> (64 - k));
        const uint64_t qwRunStart = ~((qwEqualHere << 1) | (c.qwEqualBefore >> 63));
        const uint64_t qwLongShifted = (qwLong << 1) | (c.qwLongBefore >> 63);
        const uint64_t qwAgain = qwLong & qwLongShifted & qwRunStart;
        aqwLong[i] = qwLong;
        aqwBound[i] = (qwLong ^ qwLongShifted) | qwAgain;
        aqwAgain[i] = qwAgain;
        c.qwEqualBefore = qwEqualHere;
        c.qwStartBefore = qwStart;
        c.qwLongBefore = qwLong;
        c.qwEqual = qwEqualNext;
    }

    // Fills cWords words from word nWord0 on; the first call has nWord0 = 0.
    // The words before nFullEnd (see EncodeBySpans) take the plain loads.
    KOLT_RLE_INLINE void Fill(const uint8_t* pSrc, uint32_t cb, uint32_t nWord0, uint32_t cWords, uint32_t nFullEnd,
                              uint32_t b) noexcept {
        CCarry c{qwEqual, qwEqualBefore, qwStartBefore, qwLongBefore};
        if (nWord0 == 0)
            c.qwEqual = cb > 64 ? EqualWordFull(pSrc) : EqualWord(pSrc, cb, 0);
        uint32_t iFullEnd = nFullEnd > nWord0 ? nFullEnd - nWord0 : 0;
        if (iFullEnd > cWords)
            iFullEnd = cWords;
        uint32_t i = 0;
        for (; i < iFullEnd; ++i)
            Step(c, i, EqualWordFull(pSrc + ((nWord0 + i + 1) << 6)), b);
        for (; i < cWords; ++i) {
            const uint32_t nNext = (nWord0 + i + 1) << 6;
            uint64_t qwEqualNext = 0;
            if (nNext < cb)  // then the row holds more than 64 bytes
                qwEqualNext = cb - nNext > 64 ? EqualWordFull(pSrc + nNext) : EqualWordTail(pSrc, cb, nNext);
            Step(c, i, qwEqualNext, b);
        }
        qwEqual = c.qwEqual;
        qwEqualBefore = c.qwEqualBefore;
        qwStartBefore = c.qwStartBefore;
        qwLongBefore = c.qwLongBefore;
    }
};

// Whether all cb (>= 1) bytes equal the first: solid ink, or a converted row
// without dots. Such rows skip the masks; any other row is told apart within
// its first few words.
inline bool RowIsUniform(const uint8_t* p, uint32_t cb) noexcept {
    const uint64_t qwPattern = 0x0101010101010101ull * p[0];
    uint32_t i = 0;
    for (; cb - i >= 64; i += 64) {
        uint64_t qwDiff = 0;
        for (uint32_t k = 0; k < 64; k += 8)
            qwDiff |= Load64(p + i + k) ^ qwPattern;
        if (qwDiff != 0)
            return false;
    }
    for (; cb - i >= 8; i += 8)
        if (Load64(p + i) != qwPattern)
            return false;
    for (; i < cb; ++i)
        if (p[i] != p[0])
            return false;
    return true;
}

// The state of a row's encoding between boundaries. Positions are size_t so
// that the hot loop indexes without widening them group by group.
struct CSpanState {
    size_t s;        // start of the open group
    bool fRepeat;    // its kind
    size_t cbOut;    // bytes written so far
};

// Closes the groups of one word's boundaries. kNearEnd: the word lies near
// the row's end (see EncodeBySpans), so a literal checks whether its
// fixed-size copy fits.
//
// In halftone rows the groups alternate: a literal always ends where a long
// run starts, so a literal is followed by a repeat without asking its kind.
// A repeat writes its header and its byte; a literal of up to 16 bytes its
// header and a fixed 16-byte copy, one of up to 32 two such copies. The bytes
// copied past a literal's end are overwritten by the groups that follow. At
// most two bytes were written per byte read so far and at least 32 bytes
// (16 for the short copy) are left to read, so every copy stays inside the
// bound of the encoding.
template <bool kWrite, bool kNearEnd>
KOLT_RLE_INLINE void PutSpans(const uint8_t* pSrc, uint32_t cb, uint32_t b, uint8_t* pDst, uint32_t nBase,
                     uint64_t qwBound, uint64_t qwLong, CSpanState& st) noexcept {
    size_t s = st.s;
    bool fRepeat = st.fRepeat;
    size_t cbOut = st.cbOut;
    while (qwBound != 0) {
        size_t e = nBase + uint32_t(std::countr_zero(qwBound));
        qwBound &= qwBound - 1;
        if (!fRepeat) {
            const size_t len = e - s;
            const size_t cbSrcLeft = cb - s;
            if (len <= 16 && (!kNearEnd || cbSrcLeft >= 16)) {
                if constexpr (kWrite) {
                    pDst[cbOut] = uint8_t(len - 1);
                    std::memcpy(pDst + cbOut + 1, pSrc + s, 16);
                }
            } else if (len <= 32 && (!kNearEnd || cbSrcLeft >= 32)) {
                if constexpr (kWrite) {
                    pDst[cbOut] = uint8_t(len - 1);
                    std::memcpy(pDst + cbOut + 1, pSrc + s, 16);
                    std::memcpy(pDst + cbOut + 17, pSrc + s + 16, 16);
                }
            } else {
                uint32_t cbOut32 = uint32_t(cbOut);
                s = PutSpanSlow<kWrite>(pSrc, uint32_t(s), uint32_t(e), false, true, false, b, pDst, cbOut32);
                cbOut = cbOut32;
                fRepeat = true;
                continue;
            }
            cbOut += len + 1;
            s = e;
            fRepeat = true;
            if (qwBound == 0)
                break;
            e = nBase + uint32_t(std::countr_zero(qwBound));
            qwBound &= qwBound - 1;
        }
        // A repeat group [s, e): one piece unless it is longer than 128.
        const size_t len = e - s;
        const bool fNextRepeat = ((qwLong >> (e & 63)) & 1) != 0;
        if (len <= kMaxRun) {
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(1 - int(len));
                pDst[cbOut + 1] = pSrc[s];
            }
            cbOut += 2;
            s = e;
            fRepeat = fNextRepeat;
            continue;
        }
        uint32_t cbOut32 = uint32_t(cbOut);
        s = PutSpanSlow<kWrite>(pSrc, uint32_t(s), uint32_t(e), true, fNextRepeat, false, b, pDst, cbOut32);
        cbOut = cbOut32;
        // A run's remainder opens the literal from e on.
        fRepeat = s == e && fNextRepeat;
    }
    st.s = s;
    st.fRepeat = fRepeat;
    st.cbOut = cbOut;
}

// The slow steps of PutAlternating, inline so that its loop holds no call
// (a call would keep its positions out of the registers the call may use).
// Its words end more than 65 bytes before the row's end, so 16-byte copies
// past a group's end stay inside the row and the bound of the encoding.

// A literal of more than 30 bytes: pieces of 127, copied 16 bytes at a time.
template <bool kWrite>
KOLT_RLE_INLINE size_t PutLiteralPieces(const uint8_t* p, size_t len, uint8_t* pDst, size_t cbOut) noexcept {
    do {
        const size_t d = len < kMaxLiteral ? len : kMaxLiteral;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(d - 1);
            for (size_t k = 0; k < d; k += 16)
                std::memcpy(pDst + cbOut + 1 + k, p + k, 16);
        }
        cbOut += d + 1;
        p += d;
        len -= d;
    } while (len != 0);
    return cbOut;
}

// A repeat of more than 128 bytes: pieces of 128 while b bytes are left.
// Fewer than b bytes left open the literal that follows.
struct CRunPieces {
    size_t cbOut;
    size_t cbLeft;
};
template <bool kWrite>
KOLT_RLE_INLINE CRunPieces PutRunPieces(uint8_t by, size_t len, uint32_t b, uint8_t* pDst, size_t cbOut) noexcept {
    while (len >= b) {
        const size_t r = len < kMaxRun ? len : kMaxRun;
        if constexpr (kWrite) {
            pDst[cbOut] = uint8_t(1 - int(r));
            pDst[cbOut + 1] = by;
        }
        cbOut += 2;
        len -= r;
    }
    return {cbOut, len};
}

// Closes the groups of cWords (>= 1) words from nBase on in which no repeat
// follows a repeat, away from the row's ends: the groups alternate, so each
// is written without asking its kind, and a literal of up to 30 bytes is its
// header and a fixed 32-byte copy (see PutSpans for why the copy fits), which
// also puts the byte of the repeat that follows in place. The loop goes on
// from one word's ends to the next word's without leaving, so a word's last
// group costs one misprediction and no more.
template <bool kWrite>
KOLT_RLE_INLINE void PutAlternating(const uint8_t* pSrc, uint32_t b, uint8_t* pDst, size_t nBase,
                                    const uint64_t* pqwBound, uint32_t cWords, CSpanState& st) noexcept {
    // Positions relative to the word: the open group may start before it.
    const uint8_t* pWord = pSrc + nBase;
    std::ptrdiff_t s = std::ptrdiff_t(st.s) - std::ptrdiff_t(nBase);
    size_t cbOut = st.cbOut;
    uint64_t qwBound = pqwBound[0];
    uint32_t w = 0;
    bool fRepeat = st.fRepeat;
    // Moves to the next word with a group end; false after the last word.
    const auto next = [&]() KOLT_RLE_LAMBDA -> bool {
        while (qwBound == 0) {
            if (++w == cWords)
                return false;
            qwBound = pqwBound[w];
            pWord += 64;
            s -= 64;
        }
        return true;
    };
    if (fRepeat) {
        if (!next())
            goto done;
        const std::ptrdiff_t e = std::countr_zero(qwBound);
        qwBound &= qwBound - 1;
        const CRunPieces r = PutRunPieces<kWrite>(pWord[s], size_t(e - s), b, pDst, cbOut);
        cbOut = r.cbOut;
        s = e - std::ptrdiff_t(r.cbLeft);
        fRepeat = false;
    }
    // A turn writes a literal and a repeat. Between the two, cbOut is two
    // less than the bytes written, so that each group adds to it once.
    if (next()) {
        for (;;) {
            std::ptrdiff_t e = std::countr_zero(qwBound);
            qwBound &= qwBound - 1;
            // The literal [s, e): its header is its length less one.
            const size_t cbLess1 = size_t(e - 1 - s);
            if (cbLess1 < 30) {
                if constexpr (kWrite) {
                    pDst[cbOut] = uint8_t(cbLess1);
                    std::memcpy(pDst + cbOut + 1, pWord + s, 32);
                }
                cbOut += cbLess1;
            } else {
                cbOut = PutLiteralPieces<kWrite>(pWord + s, size_t(e - s), pDst, cbOut) - 2;
                if constexpr (kWrite)
                    pDst[cbOut + 3] = pWord[e];
            }
            // The repeat that follows has its byte in place: the literal's
            // copy took the byte after the repeat's first, which equals it.
            s = e;
            if (!next()) {
                cbOut += 2;
                fRepeat = true;
                break;
            }
            e = std::countr_zero(qwBound);
            qwBound &= qwBound - 1;
            // The repeat [s, e): its header is one less its length.
            const std::ptrdiff_t nHeader = s + 1 - e;
            if (nHeader >= 1 - std::ptrdiff_t(kMaxRun)) {
                if constexpr (kWrite)
                    pDst[cbOut + 2] = uint8_t(nHeader);
                cbOut += 4;
                s = e;
            } else {
                const CRunPieces r = PutRunPieces<kWrite>(pWord[s], size_t(e - s), b, pDst, cbOut + 2);
                cbOut = r.cbOut;
                s = e - std::ptrdiff_t(r.cbLeft);
            }
            if (!next())
                break;
        }
    }
done:
    st.s = size_t(pWord + s - pSrc);
    st.cbOut = cbOut;
    st.fRepeat = fRepeat;
}

// A row of one byte value (solid ink, or no dots): repeats of 128, and what
// is left of the run. Out of line, so that the short loop keeps its own
// layout whatever the span encoder around it compiles to.
template <bool kWrite>
KOLT_RLE_NOINLINE uint32_t PutUniformRow(const uint8_t* pSrc, uint32_t cb, uint32_t b, uint8_t* pDst) noexcept {
    uint32_t cbOut = 0;
    if (cb >= b) {
        const uint32_t cFull = cb / kMaxRun;
        if constexpr (kWrite) {
            const uint16_t wGroup = uint16_t(uint8_t(1 - int(kMaxRun)) | (uint32_t(pSrc[0]) << 8));
            for (uint32_t i = 0; i < cFull; ++i)
                std::memcpy(pDst + 2 * i, &wGroup, 2);  // header, then the byte
        }
        cbOut = 2 * cFull;
        const uint32_t cbLeft = cb - cFull * kMaxRun;
        if (cbLeft == 0)
            return cbOut;
        if (cbLeft >= b) {
            if constexpr (kWrite) {
                pDst[cbOut] = uint8_t(1 - int(cbLeft));
                pDst[cbOut + 1] = pSrc[0];
            }
            return cbOut + 2;
        }
        cb = cbLeft;  // fewer than b bytes left: one last literal
    }
    if constexpr (kWrite) {
        pDst[cbOut] = uint8_t(cb - 1);
        std::memset(pDst + cbOut + 1, pSrc[0], cb);
    }
    return cbOut + 1 + cb;
}

template <bool kWrite, uint32_t kFixed>
KOLT_RLE_INLINE uint32_t EncodeBySpans(const uint8_t* pSrc, uint32_t cb, uint32_t b, uint8_t* pDst) noexcept {
    if (cb == 0)
        return 0;
    if (RowIsUniform(pSrc, cb))
        return PutUniformRow<kWrite>(pSrc, cb, b, pDst);
    const uint32_t cWordsRow = (cb + 63) >> 6;
    // Words before nFullEnd have a next word of 65 bytes or more from its
    // start: its equal bits take the plain loads, and every group they close
    // starts more than 80 bytes before the row's end, so its fixed-size
    // copies need no check. The words from nFullEnd on take the checked steps.
    const uint32_t nFullEnd = cb >= 129 ? ((cb - 1) >> 6) - 1 : 0;
    CSpanMasks<kFixed> m;
    CSpanState st{0, false, 0};
    for (uint32_t nWord0 = 0; nWord0 < cWordsRow; nWord0 += kSpanWords) {
        const uint32_t cWords = cWordsRow - nWord0 < kSpanWords ? cWordsRow - nWord0 : kSpanWords;
        m.Fill(pSrc, cb, nWord0, cWords, nFullEnd, b);
        if (nWord0 == 0) {
            st.fRepeat = (m.aqwLong[0] & 1) != 0;
            m.aqwBound[0] &= ~1ull;  // position 0 opens the first group
        }
        uint32_t i = 0;
        uint32_t iFullEnd = nFullEnd > nWord0 ? nFullEnd - nWord0 : 0;
        if (iFullEnd > cWords)
            iFullEnd = cWords;
        while (i < iFullEnd) {
            const size_t nBase = size_t(nWord0 + i) << 6;
            if (m.aqwAgain[i] != 0) {
                PutSpans<kWrite, false>(pSrc, cb, b, pDst, uint32_t(nBase), m.aqwBound[i], m.aqwLong[i], st);
                ++i;
                continue;
            }
            uint32_t iEnd = i + 1;
            while (iEnd < iFullEnd && m.aqwAgain[iEnd] == 0)
                ++iEnd;
            PutAlternating<kWrite>(pSrc, b, pDst, nBase, m.aqwBound + i, iEnd - i, st);
            i = iEnd;
        }
        for (; i < cWords; ++i) {
            uint64_t qwBound = m.aqwBound[i];
            if (nWord0 + i == cWordsRow - 1 && (cb & 63) != 0)
                qwBound &= (1ull << (cb & 63)) - 1;  // the row's end closes the last group
            PutSpans<kWrite, true>(pSrc, cb, b, pDst, (nWord0 + i) << 6, qwBound, m.aqwLong[i], st);
        }
    }
    uint32_t cbOut = uint32_t(st.cbOut);
    PutSpanSlow<kWrite>(pSrc, uint32_t(st.s), cb, st.fRepeat, false, true, b, pDst, cbOut);
    return cbOut;
}

// The encoder for a threshold's sign and magnitude (b = 1 .. 128).
template <bool kWrite>
KOLT_RLE_INLINE uint32_t EncodeRow(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b,
                                   uint8_t* pDst) noexcept {
    if (!fPositive && b == 3)
        return EncodeBySpans<kWrite, 3>(pSrc, cb, b, pDst);
    if (!fPositive && b >= kMaskMinRun && b <= kMaskMaxRun)
        return EncodeBySpans<kWrite, 0>(pSrc, cb, b, pDst);
    if (b == 3)
        return EncodeByMasks<kWrite, 3>(pSrc, cb, fPositive, b, pDst);
    if (b >= kMaskMinRun && b <= kMaskMaxRun)
        return EncodeByMasks<kWrite, 0>(pSrc, cb, fPositive, b, pDst);
    return EncodeByRuns<kWrite>(pSrc, cb, fPositive, b, pDst);
}

}  // namespace

// The i686 build's copy of the encoders compiled for SSE2 (compress_sse2.cpp),
// taken at run time when the processor has SSE2. KOLT_RLE_PORTABLE and
// KOLT_RLE_NO_DISPATCH keep the baseline copy only (their own tests).
#if defined(__i386__) && !defined(KOLT_RLE_PORTABLE) && !defined(KOLT_RLE_NO_DISPATCH) && \
    (defined(__GNUC__) || defined(__clang__))
#define KOLT_RLE_SSE2_COPY 1
uint32_t RleEncodeRowSse2(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b, uint8_t* pDst) noexcept;
uint32_t RleEstimateRowSse2(const uint8_t* pSrc, uint32_t cb, bool fPositive, uint32_t b) noexcept;
#else
#define KOLT_RLE_SSE2_COPY 0
#endif

}  // namespace kolt
