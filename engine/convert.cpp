#include "engine/convert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/convert_kernel.h"
#include "engine/kolt_tables.h"

static_assert(std::endian::native == std::endian::little, "kernels pack words little-endian");

namespace kolt {

namespace {

enum KernelKind { kPlain, kSplitN };

// PairBank::fDots: the field kernel a bank takes (0: none).
constexpr uint8_t kFieldsSse2 = 1;
#if KOLT_CONV_SSSE3
constexpr uint8_t kFieldsSsse3 = 2;
#endif

// The packed value of one g-byte group: OR of its bytes' sub-table entries.
template <int G>
inline uint32_t GroupValue(const uint16_t* pw, const uint8_t* pb) noexcept {
    uint32_t v = 0;
    for (int s = 0; s < G; ++s)
        v |= pw[s * 256 + pb[s]];
    return v;
}

inline uint32_t Swap16(uint32_t v) noexcept { return ((v & 0xFF) << 8) | (v >> 8); }

// The pair path. A converter table only picks dots: a pass's bank reads one
// column phase, so of the 16 bits of two source bytes only a few (4 at g = 2,
// 2 per byte pair at g = 4) change the group's value. Masking a byte pair with
// those bits and shifting them down gives a small index (at most 2^14 entries,
// of which only the 2^bits reached are built) into entries that are already
// the OR of both sub-tables: one lookup per byte pair instead of one per byte.
// The entries are byte-swapped: with u_k the swapped value of group k, output
// byte k is (u_k & 0xFF) | (u_k-1 >> 8), so eight groups assemble into one
// 64-bit store: acc = carry | u_0 | u_1 << 8 | ... | u_7 << 56, carry = u_7 >> 8.
//
// Solid areas repeat their source bytes: a block of eight groups equal to the
// block before it, with the same carry coming in, gives the same eight bytes
// and the same carry out, so it is stored again without a lookup.
//
// How a group's value is found:
//   kPairs   one lookup per byte pair;
//   kTable   the whole group in one lookup, its picked bits packed by a
//            multiplication (checked for every combination when built);
//   kDirect  the multiplication moves each picked bit straight to its dot in
//            the output byte: no lookup (each bit of the table stands for one
//            dot of the high byte, as in the shipped tables without a shift);
//   kBytes   g = 2 without carry: the masked pair indexes output bytes as it
//            is, without the shift (a table up to the mask's value long).
// kNoCarry: no entry of the bank has dots for the next byte (no dot shift
// moved them there), so each group is its output byte and the last byte is 0.
enum GroupHow { kPairs, kTable, kDirect, kBytes };

template <int G, GroupHow kHow, bool kNoCarry>
void PairKernel(const KernelArgs& a) noexcept {
    static_assert((kHow != kDirect && kHow != kBytes) || kNoCarry, "direct and byte groups have no carry");
    static_assert(kHow != kBytes || G == 2, "byte entries index one byte pair");
    constexpr int P = G / 2;
    constexpr uint32_t kBlock = 8 * G;  // source bytes of eight groups
    const PairBank& f = *a.pPair;
    const uint16_t* apw[P];
    uint32_t amask[P], ashift[P];
    for (int q = 0; q < P; ++q) {
        apw[q] = f.apw[q];
        amask[q] = f.awMask[q];
        ashift[q] = f.abShift[q];
    }
    const uint16_t* pwGather = f.pwGather;
    const uint8_t* pbBytes = f.pbBytes;
    const uint64_t qwMask = f.qwGatherMask, qwMul = f.qwGatherMul;
    auto group = [&](const uint8_t* p) noexcept {
        if constexpr (kHow == kBytes) {
            uint16_t w;
            std::memcpy(&w, p, 2);
            return uint32_t(pbBytes[w & amask[0]]);
        } else if constexpr (kHow != kPairs) {
            uint64_t x;
            if constexpr (G == 4) {
                uint32_t w;
                std::memcpy(&w, p, 4);  // little-endian: byte s at bit 8s
                x = w;
            } else {
                std::memcpy(&x, p, 8);
            }
            if constexpr (kHow == kDirect)
                return uint32_t(((x & qwMask) * qwMul) >> 56);
            else
                return uint32_t(pwGather[((x & qwMask) * qwMul) >> 56]);
        } else {
            uint32_t u = 0;
            for (int q = 0; q < P; ++q) {
                uint16_t w;
                std::memcpy(&w, p + 2 * q, 2);  // little-endian: byte 2q low
                u |= apw[q][(w & amask[q]) >> ashift[q]];
            }
            return u;
        }
    };
    const uint32_t cFull = a.cbWidth / G;
    const uint32_t cRest = a.cbWidth % G;
    const uint8_t* pb = a.pbSrc;
    uint8_t* pd = a.pbDst;
    if constexpr (kNoCarry) {
        uint32_t k = 0;
        for (; k + 8 <= cFull; k += 8, pb += kBlock) {
            if (k != 0 && SameAsBefore<kBlock>(pb)) {
                std::memcpy(pd + k, pd + k - 8, 8);
                continue;
            }
            if ((k * G) % 64 == 0 && k * G + kReadAhead < a.cbWidth)
                ReadSoon(a.pbSrc + k * G + kReadAhead);
            for (int i = 0; i < 8; ++i)
                pd[k + i] = uint8_t(group(pb + i * G));
        }
        for (; k < cFull; ++k, pb += G)
            pd[k] = uint8_t(group(pb));
        if (cRest)
            pd[k++] = uint8_t(PartialValue<G>(a.pwTab, pb, cRest) >> 8);
        pd[k] = 0;
        return;
    }
    uint32_t nCarry = 0;             // u_k-1 >> 8: the low byte of the previous group
    uint32_t nPrevCarry = 0x100;     // carry into the previous block; none yet
    uint64_t qwPrev = 0;             // the previous block's eight bytes
    uint32_t k = 0;
    for (; k + 8 <= cFull; k += 8, pb += kBlock) {
        // nPrevCarry only matches once a block was converted, so pb - kBlock
        // is then inside the source.
        if (nCarry == nPrevCarry && SameAsBefore<kBlock>(pb)) {
            std::memcpy(pd + k, &qwPrev, 8);
            continue;
        }
        if ((k * G) % 64 == 0 && k * G + kReadAhead < a.cbWidth)
            ReadSoon(a.pbSrc + k * G + kReadAhead);
        nPrevCarry = nCarry;
        uint64_t acc = nCarry;
        uint32_t u = 0;
        for (int i = 0; i < 8; ++i) {
            u = group(pb + i * G);
            acc |= uint64_t(u) << (8 * i);  // u_7's high byte falls off: it is the carry
        }
        nCarry = u >> 8;
        std::memcpy(pd + k, &acc, 8);
        qwPrev = acc;
    }
    for (; k < cFull; ++k, pb += G) {
        const uint32_t u = group(pb);
        pd[k] = uint8_t((u & 0xFF) | nCarry);
        nCarry = u >> 8;
    }
    if (cRest) {
        // The last group is short: its bytes go through the sub-tables, no byte
        // beyond the width is read.
        const uint32_t u = Swap16(PartialValue<G>(a.pwTab, pb, cRest));
        pd[k++] = uint8_t((u & 0xFF) | nCarry);
        nCarry = u >> 8;
    }
    pd[k] = uint8_t(nCarry);
}

// Output byte k = (high byte of group k) | (low byte of group k - 1), written
// once: the straddle is carried in a register instead of read back from the row.
template <int G, KernelKind kKind>
void Kernel(const KernelArgs& a) noexcept {
    const uint32_t cFull = a.cbWidth / G;
    const uint32_t cRest = a.cbWidth % G;
    const uint8_t* pb = a.pbSrc;
    uint8_t* pd = a.pbDst;
    const uint16_t* pw = a.pwTab;
    uint32_t nTable = 0;
    if constexpr (kKind == kPlain && (G == 2 || G == 4 || G == 8)) {
        if (a.pPair) {
            const bool fNoCarry = a.pPair->fNoCarry != 0;
            if constexpr (G >= 4) {
                if (a.pPair->fDirect) {
#if KOLT_CONV_FIELDS
                    if constexpr (G == 4) {
                        if (a.pPair->fDots) {
#if KOLT_CONV_SSSE3
                            if (a.pPair->fDots == kFieldsSsse3) {
                                FieldKernelSsse3(a);
                                return;
                            }
#endif
#if KOLT_CONV_SSE2_FILE
                            FieldKernelSse2(a);
#else
                            FieldKernel<false>(a);
#endif
                            return;
                        }
                    }
#endif
                    PairKernel<G, kDirect, true>(a);
                    return;
                }
                if (a.pPair->pwGather) {
                    fNoCarry ? PairKernel<G, kTable, true>(a) : PairKernel<G, kTable, false>(a);
                    return;
                }
            }
            if constexpr (G == 2) {
#if KOLT_CONV_SSSE3
                if (a.pPair->fNibbles) {
                    NibbleKernelSsse3(a);
                    return;
                }
#endif
                if (a.pPair->pbBytes) {
                    PairKernel<G, kBytes, true>(a);
                    return;
                }
            }
            fNoCarry ? PairKernel<G, kPairs, true>(a) : PairKernel<G, kPairs, false>(a);
            return;
        }
    }
    uint32_t nLow = 0;  // low byte of the previous group
    uint32_t k = 0;
    if constexpr (kKind == kPlain && G <= 8) {
        // Eight source bytes per load and 8 / G output bytes per store: the
        // loads left are the table lookups themselves.
        constexpr uint32_t kGroups = 8 / G;
        for (; k + kGroups <= cFull; k += kGroups, pb += 8) {
            uint64_t qwSrc;
            std::memcpy(&qwSrc, pb, 8);
            uint64_t qwOut = 0;
            for (uint32_t i = 0; i < kGroups; ++i) {
                uint32_t v = 0;
                for (uint32_t s = 0; s < G; ++s)
                    v |= pw[s * 256 + uint32_t((qwSrc >> (8 * (i * G + s))) & 0xFF)];
                qwOut |= uint64_t((v >> 8) | nLow) << (8 * i);
                nLow = v & 0xFF;
            }
            std::memcpy(pd + k, &qwOut, kGroups);  // little-endian: byte i is group k + i
        }
    }
    for (; k < cFull; ++k, pb += G) {
        const uint32_t v = GroupValue<G>(pw, pb);
        uint32_t nOut = (v >> 8) | nLow;
        nLow = v & 0xFF;
        pd[k] = uint8_t(nOut);
        if constexpr (kKind == kSplitN) {
            // table k mod X for group k: step and wrap without dividing
            if (++nTable == a.cTables) {
                nTable = 0;
                pw = a.pwTab;
            } else {
                pw += a.cwStride;
            }
        }
    }
    if (cRest) {
        const uint32_t v = PartialValue<G>(pw, pb, cRest);
        uint32_t nOut = (v >> 8) | nLow;
        nLow = v & 0xFF;
        pd[k++] = uint8_t(nOut);
    }
    pd[k] = uint8_t(nLow);
}

// Combiners: rows ORed byte by byte, spread like g = 1 (first 256 base entries).
template <int kRows>
void CombineKernel(const uint16_t* pw, const uint8_t* const* pp, uint32_t nStart, uint32_t cb,
                   uint8_t* pd) noexcept {
    const uint8_t* p0 = pp[0] + nStart;
    const uint8_t* p1 = kRows > 1 ? pp[1] + nStart : nullptr;
    const uint8_t* p2 = kRows > 2 ? pp[2] + nStart : nullptr;
    uint32_t nLow = 0;
    for (uint32_t k = 0; k < cb; ++k) {
        uint32_t b = p0[k];
        if constexpr (kRows > 1)
            b |= p1[k];
        if constexpr (kRows > 2)
            b |= p2[k];
        const uint32_t v = pw[b];
        pd[k] = uint8_t((v >> 8) | nLow);
        nLow = v & 0xFF;
    }
    pd[cb] = uint8_t(nLow);
}

// Masked members: the plain conversion, then each output byte ANDed with mask
// byte (start + k) mod 64 (masking each half of a group with the mask byte of
// the output byte it lands in, as the dots are laid down, comes to the same). Going through a doubled copy of the 64-byte row
// keeps every 64-byte stretch contiguous, so the AND runs over whole vectors.
template <int G>
void MaskedKernel(const KernelArgs& a) noexcept {
    Kernel<G, kPlain>(a);
    alignas(64) uint8_t abTwice[128];
    std::memcpy(abTwice, a.pbMask, 64);
    std::memcpy(abTwice + 64, a.pbMask, 64);
    const uint8_t* pbMask = abTwice + a.nMaskStart;
    const uint32_t cbOut = (a.cbWidth + G - 1) / G + 1;
    uint8_t* pd = a.pbDst;
    uint32_t k = 0;
    for (; k + 64 <= cbOut; k += 64)
        for (uint32_t j = 0; j < 64; ++j)
            pd[k + j] &= pbMask[j];
    for (uint32_t j = 0; k + j < cbOut; ++j)
        pd[k + j] &= pbMask[j];
}

template <int G>
void ChooseKernels(PFN_CONV_KERNEL (&apfn)[CONV_SLOTS], int cSplit) noexcept {
    apfn[CONV_PLAIN] = &Kernel<G, kPlain>;
    // With one split mask every group uses the same table: the plain loop over it.
    PFN_CONV_KERNEL pfnSplit = cSplit == 1 ? &Kernel<G, kPlain> : &Kernel<G, kSplitN>;
    apfn[CONV_SPLIT_A] = cSplit > 0 ? pfnSplit : nullptr;
    apfn[CONV_SPLIT_B] = cSplit > 0 ? pfnSplit : nullptr;
    apfn[CONV_MASK1] = apfn[CONV_MASK1_INV] = apfn[CONV_MASK2] = apfn[CONV_MASK2_INV] = &MaskedKernel<G>;
}

inline int EffectiveGather(int g) noexcept {
    return (g == 2 || g == 4 || g == 8 || g == 16) ? g : 1;
}

inline void PutU64BE(uint8_t* p, uint64_t v) noexcept {
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = uint8_t(v);
}

// Builds one mask table: H rows x K indices x 64 bytes, then the complement.
bool BuildMasks(const ConvertSetup& s, const int16_t* pnIndex, uint32_t cIndex, uint8_t* pbOut) noexcept {
    const uint32_t cPairs = uint32_t(s.cMaskWords) / 2;
    const uint32_t cRows = uint32_t(s.cMaskRows);
    const uint32_t cOrder = uint32_t(s.cOrder);
    const size_t cbHalf = size_t(cRows) * cIndex * 64;
    uint8_t* pbInv = pbOut + cbHalf;
    for (uint32_t r = 0; r < cRows; ++r) {
        uint32_t nOrder = 0;  // restarts for each row, runs on through its indices
        for (uint32_t e = 0; e < cIndex; ++e) {
            const int nPair = pnIndex[e];
            if (nPair < 0 || uint32_t(nPair) >= cPairs)
                return false;  // an index beyond the head's masks would read past them
            uint64_t qw = (uint64_t(s.pdwMaskWords[2 * nPair]) << 32) | s.pdwMaskWords[2 * nPair + 1];
            const size_t nOff = (size_t(r) * cIndex + e) * 64;
            for (int step = 0; step < 8; ++step) {
                const uint32_t o = s.pbOrder[nOrder];
                nOrder = nOrder + 1 == cOrder ? 0 : nOrder + 1;
                const uint32_t nRot = uint32_t((uint64_t(s.pbRowShift[r]) + o) * uint32_t(s.nBitsPerDot) % 64);
                qw = std::rotr(qw, int(nRot));
                PutU64BE(pbOut + nOff + step * 8, qw);
                PutU64BE(pbInv + nOff + step * 8, ~qw);
            }
            nOrder = nOrder + 1 == cOrder ? 0 : nOrder + 1;  // one entry skipped per index
        }
    }
    return true;
}

// Source bits of one sub-table that change its value: bit j counts when some
// byte differs from the same byte with bit j flipped. Clearing the others one
// at a time never changes a value, so t[b] == t[b & mask] for every byte b.
uint32_t RelevantBits(const uint16_t* pw) noexcept {
    uint32_t nMask = 0;
    for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t nBit = 1u << j;
        for (uint32_t b = 0; b < 256; ++b)
            if (!(b & nBit) && pw[b] != pw[b | nBit]) {
                nMask |= nBit;
                break;
            }
    }
    return nMask;
}

// Entries an index (pair & mask) >> shift can reach, as a power of two.
uint32_t PairSpan(uint32_t nMask) noexcept {
    if (!nMask)
        return 1;
    return 1u << std::bit_width(nMask >> std::countr_zero(nMask));
}

// A dense table (every bit of a byte pair counting) would need 2^16 entries
// per pair: such tables convert through their sub-tables instead.
constexpr uint32_t kMaxPairEntries = 1u << 14;

// The gather path of one bank: with p_0 < ... < p_k-1 the group's picked bits
// (k <= 8), the multiplier holds 2^(56 + i - p_i), which moves bit p_i to bit
// 56 + i; every combination of the k bits is checked to come out as itself in
// the top byte (no other partial product reaching it), else the bank keeps its
// pair entries. Fills 2^k entries.
bool BuildGather(const uint16_t* pwBank, uint32_t g, uint64_t qwMask, uint16_t* pwOut, uint64_t* pqwMul) noexcept {
    uint32_t aPos[8];
    uint32_t k = 0;
    uint64_t qwMul = 0;
    for (uint32_t b = 0; b < 64; ++b) {
        if (!((qwMask >> b) & 1))
            continue;
        if (k == 8 || b > 56 + k)
            return false;  // more than a byte of picked bits, or one beyond the top byte's reach
        aPos[k] = b;
        qwMul |= 1ull << (56 + k - b);
        ++k;
    }
    for (uint32_t c = 0; c < (1u << k); ++c) {
        uint64_t x = 0;
        for (uint32_t i = 0; i < k; ++i)
            if ((c >> i) & 1)
                x |= 1ull << aPos[i];
        if (((x * qwMul) >> 56) != c)
            return false;
        uint32_t v = 0;
        for (uint32_t s = 0; s < g; ++s)
            v |= pwBank[s * 256 + ((x >> (8 * s)) & 0xFF)];
        pwOut[c] = uint16_t(Swap16(v));
    }
    *pqwMul = qwMul;
    return true;
}

// The direct form of the gather path: every picked bit p alone gives one dot
// bit t of the high byte (and nothing in the low byte), so 2^(56 + t - p) in
// the multiplier moves it there and the product's top byte is the output byte.
// Checked for every combination of the picked bits, as the gather table is.
bool BuildDirect(const uint16_t* pwBank, uint32_t g, uint64_t qwMask, uint64_t* pqwMul) noexcept {
    auto value = [&](uint64_t x) noexcept {
        uint32_t v = 0;
        for (uint32_t s = 0; s < g; ++s)
            v |= pwBank[s * 256 + ((x >> (8 * s)) & 0xFF)];
        return v;
    };
    uint64_t aBit[8];
    uint32_t k = 0;
    uint64_t qwMul = 0;
    for (uint32_t b = 0; b < 64; ++b) {
        if (!((qwMask >> b) & 1))
            continue;
        const uint32_t v = value(1ull << b);
        const uint32_t nHigh = v >> 8;
        if (k == 8 || (v & 0xFF) || std::popcount(nHigh) != 1)
            return false;
        const int e = 56 + std::countr_zero(nHigh) - int(b);
        if (e < 0)
            return false;  // a bit above its dot's place cannot be moved down
        aBit[k++] = 1ull << b;
        qwMul |= 1ull << e;
    }
    for (uint32_t c = 0; c < (1u << k); ++c) {
        uint64_t x = 0;
        for (uint32_t i = 0; i < k; ++i)
            if ((c >> i) & 1)
                x |= aBit[i];
        const uint32_t v = value(x);
        if ((v & 0xFF) || ((x * qwMul) >> 56) != (v >> 8))
            return false;
    }
    *pqwMul = qwMul;
    return true;
}

uint8_t FieldKernelKind() noexcept {
#if KOLT_CONV_SSSE3 || KOLT_CONV_SSE2_FILE
    static const uint8_t s_nKind = [] {
        __builtin_cpu_init();
#if KOLT_CONV_SSE2_FILE
        if (!__builtin_cpu_supports("sse2"))
            return uint8_t(0);  // the multiplication path, as without fields
#endif
#if KOLT_CONV_SSSE3
        if (__builtin_cpu_supports("ssse3"))
            return kFieldsSsse3;
#endif
        return kFieldsSse2;
    }();
    return s_nKind;
#else
    return kFieldsSse2;
#endif
}

// The field form of a direct bank at g = 4 (see FieldKernel): the picked bits
// are bits p, p + 1 of every byte, and the multiplication moves byte s's pair
// to two adjacent bits t_s, t_s + 1 of the output byte (BuildDirect checked
// that the multiplication gives the table's byte for every combination).
bool BuildFields(uint64_t qwMask, uint64_t qwMul, PairBank& bank) noexcept {
    if (qwMask == 0)
        return false;
    const uint32_t p = uint32_t(std::countr_zero(qwMask));
    if (p > 6 || qwMask != 0x03030303ull << p)
        return false;
    auto place = [&](uint32_t b) noexcept {
        const uint64_t top = ((1ull << b) * qwMul) >> 56;  // one bit, as BuildDirect checked
        return uint32_t(std::countr_zero(top));
    };
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t t = place(8 * s + p);
        if (t > 6 || place(8 * s + p + 1) != t + 1)
            return false;
        bank.awDotWeight[s] = uint16_t(1u << t);
    }
    bank.nDotBit = uint8_t(p);
    bank.fDots = FieldKernelKind();
    return true;
}

#if KOLT_CONV_SSSE3
// Whether a g = 2 bank's two sub-tables have no dots in their low byte and
// each entry's high byte is the OR of the high bytes of its two nibbles'
// entries (abNibble: even high, even low, odd high, odd low). Checked for
// all 256 bytes, so lookups by nibble give the sub-tables' bytes for any
// source.
bool SplitByNibbles(const uint16_t* pwBank, uint8_t (&abNibble)[4][16]) noexcept {
    for (uint32_t s = 0; s < 2; ++s) {
        const uint16_t* pw = pwBank + size_t(s) * 256;
        for (uint32_t n = 0; n < 16; ++n) {
            abNibble[2 * s][n] = uint8_t(pw[n << 4] >> 8);
            abNibble[2 * s + 1][n] = uint8_t(pw[n] >> 8);
        }
        for (uint32_t x = 0; x < 256; ++x)
            if ((pw[x] & 0xFF) != 0 ||
                (pw[x] >> 8) != uint32_t(abNibble[2 * s][x >> 4] | abNibble[2 * s + 1][x & 15]))
                return false;
    }
    return true;
}

// The g = 4 by-bank form: every bank takes one two-bit field (bits p, p + 1)
// of each source byte and puts byte s's at its own place, no two places
// overlapping (the kernels add the fields up where the table ORs them).
bool FindByBankForm4(const uint16_t* pwTable, ByBankForm& f) noexcept {
    for (uint32_t b = 0; b < 4; ++b) {
        const uint16_t* pwBank = pwTable + size_t(b) * 4 * 256;
        const uint32_t nBits = RelevantBits(pwBank);
        if (nBits == 0)
            return false;
        const uint32_t p = uint32_t(std::countr_zero(nBits));
        if (p > 6 || nBits != 3u << p)
            return false;
        uint32_t nUsed = 0;
        for (uint32_t s = 0; s < 4; ++s) {
            const uint16_t* pw = pwBank + s * 256;
            const uint32_t v = pw[3u << p];
            if ((v & 0xFF) || !v)
                return false;
            const uint32_t t = uint32_t(std::countr_zero(v >> 8));
            if (t > 6 || (v >> 8) != 3u << t || (nUsed & (3u << t)))
                return false;
            nUsed |= 3u << t;
            for (uint32_t x = 0; x < 256; ++x)
                if (pw[x] != (((x >> p) & 3) << t) << 8)
                    return false;
            f.abWeight[b][s] = uint8_t(1u << t);
            f.abReach[b][s] = uint8_t(3u << t);
        }
        f.abDotBit[b] = uint8_t(p);
    }
    // The transpose form: the same even places in every bank, each output
    // place taken once, and even fields, each taken by one bank.
    uint32_t nPlaces = 0;
    bool fTranspose = true;
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t t = uint32_t(std::countr_zero(uint32_t(f.abWeight[0][s])));
        nPlaces |= 1u << t;
        fTranspose = fTranspose && t % 2 == 0;
        for (uint32_t b = 1; b < 4; ++b)
            fTranspose = fTranspose && f.abWeight[b][s] == f.abWeight[0][s];
        for (uint32_t g = 0; g < 4; ++g) {
            f.abPlace[4 * g + t / 2] = uint8_t(4 * g + s);
            f.abByField[4 * s + g] = uint8_t(4 * g + s);
        }
    }
    uint32_t nFields = 0;
    for (uint32_t b = 0; b < 4; ++b) {
        fTranspose = fTranspose && f.abDotBit[b] % 2 == 0;
        f.abField[b] = uint8_t(f.abDotBit[b] / 2);
        nFields |= 1u << f.abField[b];
    }
    f.fTranspose = fTranspose && nPlaces == 0x55 && nFields == 0xF ? 1 : 0;
    return true;
}

// The g = 2 by-bank form: both banks split by nibbles without carry, and
// no output bit reachable from both bytes of a group, so that a short last
// group's byte keeps the first byte's bits alone.
bool FindByBankForm2(const uint16_t* pwTable, ByBankForm& f) noexcept {
    for (uint32_t b = 0; b < 2; ++b) {
        const uint16_t* pwBank = pwTable + size_t(b) * 2 * 256;
        if (!SplitByNibbles(pwBank, f.abNibble[b]))
            return false;
        for (uint32_t s = 0; s < 2; ++s) {
            uint8_t nReach = 0;
            for (uint32_t n = 0; n < 16; ++n)
                nReach = uint8_t(nReach | f.abNibble[b][2 * s][n] | f.abNibble[b][2 * s + 1][n]);
            f.abReach[b][s] = nReach;
        }
        if (f.abReach[b][0] & f.abReach[b][1])
            return false;
    }
    return true;
}
#endif

// The by-bank form (see ByBankForm): checked on the mode's own table, for
// every bank and every byte of each sub-table, so that the stored parts
// are exactly what the plain conversion without a dot shift gives. A line
// holds one part per bank, each a g-th of it: as many banks as g.
bool FindByBankForm(const uint16_t* pwTable, uint32_t cbTable, int g, int cBanks, ByBankForm& f) noexcept {
    f = ByBankForm{};
#if KOLT_CONV_SSSE3
    if ((g != 2 && g != 4) || cBanks != g || !pwTable || cbTable / 2 < uint32_t(g) * uint32_t(g) * 256 ||
        FieldKernelKind() != kFieldsSsse3)
        return false;
    if (!(g == 4 ? FindByBankForm4(pwTable, f) : FindByBankForm2(pwTable, f))) {
        f = ByBankForm{};
        return false;
    }
    f.fForm = 1;
    f.nGather = uint8_t(g);
    f.nGatherLog = uint8_t(g == 4 ? 2 : 1);
    return true;
#else
    (void)pwTable;
    (void)cbTable;
    (void)g;
    (void)cBanks;
    return false;
#endif
}

// The nibble form of a carry-free bank at g = 2 (see NibbleKernelSsse3).
bool BuildNibbles(const uint16_t* pwBank, PairBank& bank) noexcept {
#if KOLT_CONV_SSSE3
    if (FieldKernelKind() != kFieldsSsse3)
        return false;  // the shuffle needs SSSE3
    return SplitByNibbles(pwBank, bank.abNibble);
#else
    (void)pwBank;
    (void)bank;
    return false;      // the kernel is not compiled for SSSE3 here
#endif
}

struct PairPlan {
    uint32_t cSets = 0;        // table sets with pair entries: base (+ split 1, 2)
    uint32_t acwCap[4] = {};   // entries of pair q in every bank
    uint32_t cwBank = 0;       // sum of the caps
    uint32_t cbBytes = 0;      // g = 2: byte entries per bank (the widest mask + 1)
    uint64_t cbTotal = 0;      // PairBanks then entries, 0 = no pair path
};

// Sizes the pair area from the mode's table before any page: a page's dot
// shift only moves a source bank's entries right and the split sets only mask
// them, so no page's bank reaches more entries than the widest source bank.
PairPlan PlanPairs(uint32_t g, uint32_t cBanks, const uint16_t* pwTable, int cSplit) noexcept {
    PairPlan plan;
    if (g != 2 && g != 4 && g != 8)
        return plan;
    const uint32_t cPairs = g / 2;
    // A bank with a pair too wide gets no room: it converts through its
    // sub-tables, as does any bank a page's dot shift moves its entries into
    // (unless shifted they fit the room of the others).
    bool fAny = false;
    uint32_t nWidestMask = 0;
    for (uint32_t b = 0; b < cBanks; ++b) {
        uint32_t acwSpan[4] = {};
        uint32_t nMask0 = 0;
        bool fFits = true;
        for (uint32_t q = 0; q < cPairs; ++q) {
            const uint16_t* pw = pwTable + (size_t(b) * g + 2 * q) * 256;
            const uint32_t nMask = RelevantBits(pw) | RelevantBits(pw + 256) << 8;
            if (q == 0)
                nMask0 = nMask;
            acwSpan[q] = PairSpan(nMask);
            fFits = fFits && acwSpan[q] <= kMaxPairEntries;
        }
        if (!fFits)
            continue;
        fAny = true;
        nWidestMask = std::max(nWidestMask, nMask0);
        for (uint32_t q = 0; q < cPairs; ++q)
            plan.acwCap[q] = std::max(plan.acwCap[q], acwSpan[q]);
    }
    if (!fAny)
        return plan;
    for (uint32_t q = 0; q < cPairs; ++q)
        plan.cwBank += plan.acwCap[q];
    // The split slots convert through one table per group only when X = 1;
    // with more split masks they keep their own kernel.
    plan.cSets = cSplit == 1 ? 3 : 1;
    const uint64_t cwGather = g >= 4 ? 256 : 0;
    // A page's masks are subsets of the source banks': never above the widest.
    plan.cbBytes = g == 2 ? nWidestMask + 1 : 0;
    plan.cbTotal = uint64_t(plan.cSets) * cBanks *
                   (sizeof(PairBank) + (uint64_t(plan.cwBank) + cwGather) * 2 + plan.cbBytes);
    return plan;
}

}  // namespace

ConvertSetup MakeConvertSetup(const KoltModeRecord& m) noexcept {
    ConvertSetup s{};
    s.nGather = m.gather;
    s.nBanks = m.interleaveWidth;
    s.nBitsPerDot = m.bitsPerDot;
    s.pwTable = m.converterTable;
    s.cbTable = m.converterBytes > 0 ? uint32_t(m.converterBytes) : 0;
    s.pwSplitMasks = m.splitMasks;
    s.cSplit = m.splitMaskCount;
    s.pdwMaskWords = m.dotMaskWords;
    s.cMaskWords = m.dotMaskWordCount;
    s.pbOrder = m.dotMaskOrder;
    s.cOrder = m.dotMaskOrderCount;
    s.pbRowShift = m.dotMaskRowShifts;
    s.cMaskRows = m.dotMaskRowCount;
    s.fMask1 = m.mask1Used != 0;
    s.pnMask1 = m.mask1Indices;
    s.cMask1 = m.mask1Count;
    s.fMask2 = m.mask2Used != 0;
    s.pnMask2 = m.mask2Indices;
    s.cMask2 = m.mask2Count;
    return s;
}

int CDotConverter::Create(const ConvertHost& host, const ConvertSetup& s, CDotConverter** ppConv) noexcept {
    *ppConv = nullptr;
    const int g = EffectiveGather(s.nGather);
    // The kernels index banks x g x 256 entries: a table shorter than one bank
    // cannot be converted, a shorter one than I banks limits the banks usable.
    const uint32_t cwBank = uint32_t(g) * 256;
    const uint32_t cBanksInTable = s.pwTable ? s.cbTable / 2 / cwBank : 0;
    if (cBanksInTable == 0)
        return KOLT_E_ALLOC_WORK;
    const int cSplit = s.cSplit > 0 && s.pwSplitMasks ? s.cSplit : 0;

    void* pv = host.pfnAlloc(uint32_t(sizeof(CDotConverter)));
    if (!pv)
        return KOLT_E_ALLOC_WORK;
    CDotConverter* p = new (pv) CDotConverter();
    p->m_host = host;
    p->m_nGather = g;
    p->m_nBanks = int(s.nBanks < 1 ? 1 : (uint32_t(s.nBanks) > cBanksInTable ? cBanksInTable : uint32_t(s.nBanks)));
    p->m_nBitsPerDot = s.nBitsPerDot;
    p->m_cSplit = cSplit;
    p->m_cwTable = uint32_t(p->m_nBanks) * cwBank;
    p->m_pwTable = s.pwTable;
    p->m_pwSplitMasks = s.pwSplitMasks;

    // One block: base tables, split sets, then the pair banks and entries (the
    // tables end on a 512-byte multiple, so the banks' pointers stay aligned).
    const PairPlan pairs = PlanPairs(uint32_t(g), uint32_t(p->m_nBanks), s.pwTable, cSplit);
    const uint64_t cbTables = uint64_t(2 * cSplit + 1) * p->m_cwTable * 2;
    const uint64_t cbWork = cbTables + pairs.cbTotal;
    p->m_pwBase = cbWork <= 0xFFFFFFFFu ? static_cast<uint16_t*>(host.pfnAlloc(uint32_t(cbWork))) : nullptr;
    if (!p->m_pwBase) {
        Release(p);
        return KOLT_E_ALLOC_WORK;
    }
    p->m_pwSplit1 = p->m_pwBase + p->m_cwTable;
    p->m_pwSplit2 = p->m_pwSplit1 + size_t(cSplit) * p->m_cwTable;
    if (pairs.cbTotal) {
        uint8_t* pb = reinterpret_cast<uint8_t*>(p->m_pwBase) + cbTables;
        const uint32_t cBanks = pairs.cSets * uint32_t(p->m_nBanks);
        p->m_pPairs = reinterpret_cast<PairBank*>(pb);
        for (uint32_t i = 0; i < cBanks; ++i)
            new (p->m_pPairs + i) PairBank{};
        p->m_pwPairArea = reinterpret_cast<uint16_t*>(pb + sizeof(PairBank) * cBanks);
        if (g >= 4)
            p->m_pwGatherArea = p->m_pwPairArea + size_t(cBanks) * pairs.cwBank;
        if (pairs.cbBytes) {
            p->m_pbByteArea = reinterpret_cast<uint8_t*>(p->m_pwPairArea + size_t(cBanks) * pairs.cwBank);
            p->m_cbByteBank = pairs.cbBytes;
        }
        p->m_cPairSets = pairs.cSets;
        for (int q = 0; q < 4; ++q)
            p->m_acwPairCap[q] = pairs.acwCap[q];
        p->m_cwPairBank = pairs.cwBank;
    }

    const bool afUsed[2] = {s.fMask1, s.fMask2};
    const int16_t* apnIndex[2] = {s.pnMask1, s.pnMask2};
    const int acIndex[2] = {s.cMask1, s.cMask2};
    for (int t = 0; t < 2; ++t) {
        if (!afUsed[t])
            continue;
        // The loader refuses a mode that uses masks the head lacks; these checks
        // keep the construction inside the data whatever it was handed.
        if (s.cMaskWords < 2 || s.cOrder < 1 || s.cMaskRows < 1 || acIndex[t] < 1 || !apnIndex[t] ||
            !s.pdwMaskWords || !s.pbOrder || !s.pbRowShift) {
            Release(p);
            return KOLT_E_ALLOC_MASKS;
        }
        const uint64_t cbMask = 2ull * uint32_t(s.cMaskRows) * uint32_t(acIndex[t]) * 64;
        p->m_apbMask[t] = cbMask <= 0xFFFFFFFFu ? static_cast<uint8_t*>(host.pfnAlloc(uint32_t(cbMask))) : nullptr;
        if (!p->m_apbMask[t] || !BuildMasks(s, apnIndex[t], uint32_t(acIndex[t]), p->m_apbMask[t])) {
            Release(p);
            return KOLT_E_ALLOC_MASKS;
        }
        p->m_acMaskIndex[t] = uint32_t(acIndex[t]);
        p->m_cMaskRows = uint32_t(s.cMaskRows);
    }

    switch (g) {
    case 2: ChooseKernels<2>(p->m_apfnSlot, cSplit); break;
    case 4: ChooseKernels<4>(p->m_apfnSlot, cSplit); break;
    case 8: ChooseKernels<8>(p->m_apfnSlot, cSplit); break;
    case 16: ChooseKernels<16>(p->m_apfnSlot, cSplit); break;
    default: ChooseKernels<1>(p->m_apfnSlot, cSplit); break;
    }
    if (!s.fMask1)
        p->m_apfnSlot[CONV_MASK1] = p->m_apfnSlot[CONV_MASK1_INV] = nullptr;
    if (!s.fMask2)
        p->m_apfnSlot[CONV_MASK2] = p->m_apfnSlot[CONV_MASK2_INV] = nullptr;

    FindByBankForm(s.pwTable, s.cbTable, g, p->m_nBanks, p->m_byBank);
    p->StartPage(0);
    *ppConv = p;
    return 0;
}

void CDotConverter::Release(CDotConverter* p) noexcept {
    if (!p)
        return;
    const ConvertHost host = p->m_host;
    for (uint8_t* pb : p->m_apbMask)
        if (pb)
            host.pfnFree(pb);
    if (p->m_pwBase)
        host.pfnFree(p->m_pwBase);
    p->~CDotConverter();
    host.pfnFree(p);
}

void CDotConverter::StartPage(int d) noexcept {
    // The tables depend on the dot shift alone: a page with the shift of the
    // one before it (most pages of a job) finds them built.
    if (m_fBuilt && d == m_nBuiltShift)
        return;
    m_fBuilt = true;
    m_nBuiltShift = d;
    const uint32_t g = uint32_t(m_nGather);
    const uint32_t I = uint32_t(m_nBanks);
    const uint32_t cwBank = g * 256;
    for (uint32_t i = 0; i < I; ++i) {
        uint32_t nSrcBank = i;
        uint32_t nShift = 0;
        if (d > 0) {
            // Bank i prints column phase i; shifted right by d dots, that
            // phase holds the source dots of phase i - d.
            nSrcBank = (i + I - uint32_t(d) % I) % I;
            nShift = uint32_t(m_nBitsPerDot) * (uint32_t(d) / g + (i < uint32_t(d) % g ? 1 : 0));
            if (nShift > 16)
                nShift = 16;  // everything shifted out; keeps the shift defined
        }
        const uint16_t* pwSrc = m_pwTable + size_t(nSrcBank) * cwBank;
        uint16_t* pwBase = m_pwBase + size_t(i) * cwBank;
        for (uint32_t e = 0; e < cwBank; ++e)
            pwBase[e] = uint16_t(uint32_t(pwSrc[e]) >> nShift);
        for (int x = 0; x < m_cSplit; ++x) {
            const uint32_t nSet = (uint32_t(m_pwSplitMasks[x]) & 0xFF) << 8;
            const uint32_t nClear = (~uint32_t(m_pwSplitMasks[x]) & 0xFF) << 8;
            uint16_t* pw1 = m_pwSplit1 + size_t(x) * m_cwTable + size_t(i) * cwBank;
            uint16_t* pw2 = m_pwSplit2 + size_t(x) * m_cwTable + size_t(i) * cwBank;
            for (uint32_t e = 0; e < cwBank; ++e) {
                const uint32_t v = pwSrc[e];
                pw1[e] = uint16_t((v & nSet) >> nShift);
                pw2[e] = uint16_t((v & nClear) >> nShift);
            }
        }
    }
    BuildPairs();
    BuildByBank();
}

// The base table of bank i on a page is stored bank (i - d) mod I shifted
// right (StartPage): its row is that bank's part, moved by the shift.
// A shift of a whole byte or more (a dot shift the form's tables never
// reach) keeps the lines as they come.
void CDotConverter::BuildByBank() noexcept {
    ByBankForm& f = m_byBank;
    f.fOn = 0;
    if (!f.fForm)
        return;
    const int d = m_nBuiltShift;
    const uint32_t g = uint32_t(m_nGather), I = uint32_t(m_nBanks);
    for (uint32_t i = 0; i < I; ++i) {
        uint32_t nSrcBank = i, nShift = 0;
        if (d > 0) {
            nSrcBank = (i + I - uint32_t(d) % I) % I;
            nShift = uint32_t(m_nBitsPerDot) * (uint32_t(d) / g + (i < uint32_t(d) % g ? 1 : 0));
        }
        if (nShift >= 8)
            return;
        f.abSrcBank[i] = uint8_t(nSrcBank);
        f.abShift[i] = uint8_t(nShift);
    }
    f.fOn = 1;
}

bool CDotConverter::StoresByBank() const noexcept { return m_byBank.fOn != 0; }

void CDotConverter::StoreByBank(const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                                uint8_t* pbDst) const noexcept {
#if KOLT_CONV_SSSE3
    StoreByBankSsse3(m_byBank, pbSrc, cbSrc, nOffset, cbLine, pbDst);
#else
    (void)pbSrc;
    (void)cbSrc;
    (void)nOffset;
    (void)cbLine;
    (void)pbDst;
#endif
}

// A row from a line stored bank by bank: the bank's part from the band's
// start, split-masked before the shift as the split tables are, shifted by
// the bank's bits (each byte's low bits starting the next), then ANDed with
// the dot mask from the band's start as the masked members do.
int32_t CDotConverter::ConvertByBank(int nSlot, const ConvRow& row, uint8_t* pbDst,
                                     const uint8_t* pbMask) const noexcept {
    const ByBankForm& f = m_byBank;
    const uint32_t nLog = f.nGatherLog, nGroupMask = (1u << nLog) - 1;
    if (!f.fOn || (row.cbLine & nGroupMask) || (row.nStartByte & nGroupMask))
        return -1;
    const uint32_t i = uint32_t(row.nBank);
    const uint8_t* pbSrc = ByBankSource(row.pbLine, row.cbLine, row.nBank, row.nStartByte);
    const uint32_t cRest = row.cbWidth & nGroupMask;
    const uint32_t n = (row.cbWidth >> nLog) + (cRest ? 1 : 0);
    uint8_t* pd = pbDst;
    if ((nSlot == CONV_SPLIT_A || nSlot == CONV_SPLIT_B) && m_cSplit > 0) {
        const uint8_t nFlip = nSlot == CONV_SPLIT_B ? 0xFF : 0;
        if (m_cSplit == 1) {
            const uint8_t m = uint8_t(m_pwSplitMasks[0] ^ nFlip);
            for (uint32_t k = 0; k < n; ++k)
                pd[k] = uint8_t(pbSrc[k] & m);
        } else {
            uint32_t x = 0;
            for (uint32_t k = 0; k < n; ++k) {
                pd[k] = uint8_t(pbSrc[k] & (m_pwSplitMasks[x] ^ nFlip));
                x = x + 1 == uint32_t(m_cSplit) ? 0 : x + 1;
            }
        }
    } else if (n) {
        std::memcpy(pd, pbSrc, n);
    }
    if (cRest) {
        // A short last group: the bytes beyond the width count for nothing.
        uint32_t nKeep = 0;
        for (uint32_t s = 0; s < cRest; ++s)
            nKeep |= f.abReach[f.abSrcBank[i]][s];
        pd[n - 1] = uint8_t(pd[n - 1] & nKeep);
    }
    const uint32_t nShift = f.abShift[i];
    if (nShift == 0) {
        pd[n] = 0;
    } else if (n == 0) {
        pd[0] = 0;
    } else {
        pd[n] = uint8_t(pd[n - 1] << (8 - nShift));
        for (uint32_t k = n - 1; k > 0; --k)
            pd[k] = uint8_t((pd[k] >> nShift) | (pd[k - 1] << (8 - nShift)));
        pd[0] = uint8_t(pd[0] >> nShift);
    }
    if (pbMask) {
        uint32_t j = (row.nStartByte >> nLog) & 63;
        for (uint32_t k = 0; k <= n; ++k) {
            pd[k] = uint8_t(pd[k] & pbMask[j]);
            j = (j + 1) & 63;
        }
    }
    return int32_t(n + 1);
}

void CDotConverter::BuildPairs() noexcept {
    if (!m_pPairs)
        return;
    const uint32_t g = uint32_t(m_nGather);
    const uint32_t cBanks = uint32_t(m_nBanks);
    const uint16_t* apwSet[3] = {m_pwBase, m_pwSplit1, m_pwSplit2};  // split sets: table 0 (X = 1)
    for (uint32_t nSet = 0; nSet < m_cPairSets; ++nSet)
        for (uint32_t i = 0; i < cBanks; ++i) {
            PairBank& bank = m_pPairs[nSet * cBanks + i];
            const uint16_t* pwBank = apwSet[nSet] + size_t(i) * g * 256;
            uint16_t* pwEntries = m_pwPairArea + (size_t(nSet) * cBanks + i) * m_cwPairBank;
            bank.fReady = 1;
            bank.fNoCarry = 1;
            for (uint32_t q = 0; q < g / 2; ++q) {
                const uint16_t* pw0 = pwBank + size_t(2 * q) * 256;
                const uint16_t* pw1 = pw0 + 256;
                const uint32_t nMask = RelevantBits(pw0) | RelevantBits(pw1) << 8;
                const uint32_t nShift = nMask ? uint32_t(std::countr_zero(nMask)) : 0;
                // Sized from the widest source bank; checked so that no table
                // can write past its entries.
                if (PairSpan(nMask) > m_acwPairCap[q]) {
                    bank.fReady = 0;
                    break;
                }
                // Only the indices of masked pairs are ever read: each subset of
                // the mask, from 0 up and back to 0.
                uint32_t c = 0;
                do {
                    const uint32_t u = Swap16(uint32_t(pw0[c & 0xFF]) | pw1[c >> 8]);
                    pwEntries[c >> nShift] = uint16_t(u);
                    // Every value of the sub-tables is inside one of these ORs.
                    if (u >> 8)
                        bank.fNoCarry = 0;
                    c = (c - nMask) & nMask;
                } while (c != 0);
                bank.apw[q] = pwEntries;
                bank.awMask[q] = uint16_t(nMask);
                bank.abShift[q] = uint8_t(nShift);
                pwEntries += m_acwPairCap[q];
            }
            bank.pwGather = nullptr;
            bank.pbBytes = nullptr;
            bank.fDirect = 0;
            bank.fDots = 0;
            bank.fNibbles = 0;
            if (bank.fReady && bank.fNoCarry && m_pbByteArea && bank.awMask[0] < m_cbByteBank) {
                uint8_t* pbBytes = m_pbByteArea + (size_t(nSet) * cBanks + i) * m_cbByteBank;
                const uint32_t nMask = bank.awMask[0];
                uint32_t c = 0;
                do {
                    pbBytes[c] = uint8_t(bank.apw[0][c >> bank.abShift[0]]);
                    c = (c - nMask) & nMask;
                } while (c != 0);
                bank.pbBytes = pbBytes;
                bank.fNibbles = BuildNibbles(pwBank, bank) ? 1 : 0;
            }
            if (!bank.fReady || !m_pwGatherArea)
                continue;
            uint64_t qwMask = 0;
            for (uint32_t q = 0; q < g / 2; ++q)
                qwMask |= uint64_t(bank.awMask[q]) << (16 * q);
            uint16_t* pwGather = m_pwGatherArea + (size_t(nSet) * cBanks + i) * 256;
            uint64_t qwMul = 0;
            if (bank.fNoCarry && BuildDirect(pwBank, g, qwMask, &qwMul)) {
                bank.fDirect = 1;
                bank.qwGatherMask = qwMask;
                bank.qwGatherMul = qwMul;
                if (g == 4)
                    BuildFields(qwMask, qwMul, bank);
            } else if (BuildGather(pwBank, g, qwMask, pwGather, &qwMul)) {
                bank.pwGather = pwGather;
                bank.qwGatherMask = qwMask;
                bank.qwGatherMul = qwMul;
            }
        }
}

CDotConverter::Path CDotConverter::PathFor(int nSlot, int nBank) const noexcept {
    if (!HasSlot(nSlot) || nBank < 0 || nBank >= m_nBanks || !m_pPairs)
        return PATH_SUBTABLES;
    const uint32_t nSet = nSlot == CONV_SPLIT_A ? 1 : nSlot == CONV_SPLIT_B ? 2 : 0;
    if (nSet >= m_cPairSets)
        return PATH_SUBTABLES;
    const PairBank& bank = m_pPairs[nSet * uint32_t(m_nBanks) + uint32_t(nBank)];
    if (!bank.fReady)
        return PATH_SUBTABLES;
    if (bank.fDirect)
        return PATH_DIRECT;
    if (bank.pbBytes)
        return PATH_BYTES;
    return bank.pwGather ? PATH_GATHER : PATH_PAIRS;
}

bool CDotConverter::CarryFree(int nSlot, int nBank) const noexcept {
    if (PathFor(nSlot, nBank) == PATH_SUBTABLES)
        return false;
    const uint32_t nSet = nSlot == CONV_SPLIT_A ? 1 : nSlot == CONV_SPLIT_B ? 2 : 0;
    return m_pPairs[nSet * uint32_t(m_nBanks) + uint32_t(nBank)].fNoCarry != 0;
}

void CDotConverter::PrefetchRow(const uint8_t* pb, uint32_t cb) noexcept {
    const uint32_t cbAhead = cb < kReadAhead ? cb : kReadAhead;
    for (uint32_t i = 0; i < cbAhead; i += 64)
        ReadSoon(pb + i);
}

bool CDotConverter::ByFields(int nSlot, int nBank) const noexcept {
    if (!KOLT_CONV_FIELDS || PathFor(nSlot, nBank) != PATH_DIRECT)
        return false;
    const uint32_t nSet = nSlot == CONV_SPLIT_A ? 1 : nSlot == CONV_SPLIT_B ? 2 : 0;
    return m_pPairs[nSet * uint32_t(m_nBanks) + uint32_t(nBank)].fDots != 0;
}

bool CDotConverter::ByNibbles(int nSlot, int nBank) const noexcept {
    if (PathFor(nSlot, nBank) != PATH_BYTES)
        return false;
    const uint32_t nSet = nSlot == CONV_SPLIT_A ? 1 : nSlot == CONV_SPLIT_B ? 2 : 0;
    return m_pPairs[nSet * uint32_t(m_nBanks) + uint32_t(nBank)].fNibbles != 0;
}

uint32_t CDotConverter::PairBytes(const ConvertSetup& s) noexcept {
    const int g = EffectiveGather(s.nGather);
    const uint32_t cwBank = uint32_t(g) * 256;
    const uint32_t cBanksInTable = s.pwTable ? s.cbTable / 2 / cwBank : 0;
    if (cBanksInTable == 0)
        return 0;
    const uint32_t cBanks = s.nBanks < 1 ? 1 : std::min(uint32_t(s.nBanks), cBanksInTable);
    const int cSplit = s.cSplit > 0 && s.pwSplitMasks ? s.cSplit : 0;
    const uint64_t cb = PlanPairs(uint32_t(g), cBanks, s.pwTable, cSplit).cbTotal;
    return cb > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cb);
}

const uint16_t* CDotConverter::SplitTable(int nSet, int x) const noexcept {
    if (x < 0 || x >= m_cSplit)
        return nullptr;
    return (nSet == 1 ? m_pwSplit1 : m_pwSplit2) + size_t(x) * m_cwTable;
}

const uint8_t* CDotConverter::MaskRow(int nTable, bool fInverse, uint32_t nMaskRow,
                                      uint32_t nRowIndex) const noexcept {
    if (nTable < 1 || nTable > 2)
        return nullptr;
    const uint8_t* pb = m_apbMask[nTable - 1];
    const uint32_t cIndex = m_acMaskIndex[nTable - 1];
    // Row indices come from the pass tables: one beyond the mask table is refused.
    if (!pb || nMaskRow >= m_cMaskRows || nRowIndex >= cIndex)
        return nullptr;
    const size_t cbHalf = size_t(m_cMaskRows) * cIndex * 64;
    return pb + (fInverse ? cbHalf : 0) + (size_t(nMaskRow) * cIndex + nRowIndex) * 64;
}

int32_t CDotConverter::Convert(int nSlot, const ConvRow& row, uint8_t* pbDst, uint32_t cbDst) const noexcept {
    if (!HasSlot(nSlot) || !pbDst)
        return -1;
    // Selectors and extents come from the tables and the line store: refuse a
    // bank the table lacks and any range outside the line or the destination.
    if (row.nBank < 0 || row.nBank >= m_nBanks || !row.pbLine)
        return -1;
    if (row.nStartByte > row.cbLine || row.cbWidth > row.cbLine - row.nStartByte)
        return -1;
    const uint32_t cbOut = OutputBytes(row.cbWidth);
    if (cbOut > cbDst)
        return -1;

    KernelArgs a;
    const size_t nBankOff = size_t(row.nBank) * uint32_t(m_nGather) * 256;
    a.pwTab = m_pwBase + nBankOff;
    a.cwStride = m_cwTable;
    a.cTables = uint32_t(m_cSplit);
    a.pbSrc = row.pbLine + row.nStartByte;
    a.cbWidth = row.cbWidth;
    a.pbMask = nullptr;
    a.nMaskStart = (row.nStartByte / uint32_t(m_nGather)) & 63;
    a.pbDst = pbDst;
    a.pPair = nullptr;
    if (m_pPairs) {
        const uint32_t nSet = nSlot == CONV_SPLIT_A ? 1 : nSlot == CONV_SPLIT_B ? 2 : 0;
        if (nSet < m_cPairSets) {
            const PairBank& bank = m_pPairs[nSet * uint32_t(m_nBanks) + uint32_t(row.nBank)];
            if (bank.fReady)
                a.pPair = &bank;
        }
    }
    switch (nSlot) {
    case CONV_SPLIT_A: a.pwTab = m_pwSplit1 + nBankOff; break;
    case CONV_SPLIT_B: a.pwTab = m_pwSplit2 + nBankOff; break;
    case CONV_MASK1:
    case CONV_MASK1_INV:
    case CONV_MASK2:
    case CONV_MASK2_INV:
        a.pbMask = MaskRow(nSlot <= CONV_MASK1_INV ? 1 : 2, nSlot == CONV_MASK1_INV || nSlot == CONV_MASK2_INV,
                           row.nMaskRow, row.nRowIndex);
        if (!a.pbMask)
            return -1;
        break;
    default: break;
    }
    if (row.fByBank)
        return ConvertByBank(nSlot, row, pbDst, a.pbMask);
    m_apfnSlot[nSlot](a);
    return int32_t(cbOut);
}

int32_t CDotConverter::Combine(const uint8_t* const* ppLines, int cLines, uint32_t nStartByte,
                               uint32_t cbWidth, uint8_t* pbDst, uint32_t cbDst) const noexcept {
    // The paired writer's rows are not gathered: width + 1 bytes, which the
    // destination must hold (it is refused rather than overrun).
    if (cLines < 1 || cLines > 3 || !ppLines || !pbDst || cbWidth >= cbDst)
        return -1;
    for (int i = 0; i < cLines; ++i)
        if (!ppLines[i])
            return -1;
    switch (cLines) {
    case 1: CombineKernel<1>(m_pwBase, ppLines, nStartByte, cbWidth, pbDst); break;
    case 2: CombineKernel<2>(m_pwBase, ppLines, nStartByte, cbWidth, pbDst); break;
    default: CombineKernel<3>(m_pwBase, ppLines, nStartByte, cbWidth, pbDst); break;
    }
    return int32_t(cbWidth + 1);
}

}  // namespace kolt
