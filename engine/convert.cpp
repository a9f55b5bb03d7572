#include "engine/convert.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/kolt_tables.h"

static_assert(std::endian::native == std::endian::little, "kernels pack words little-endian");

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
};

namespace {

enum KernelKind { kPlain, kSplitN };

// The packed value of one g-byte group: OR of its bytes' sub-table entries.
template <int G>
inline uint32_t GroupValue(const uint16_t* pw, const uint8_t* pb) noexcept {
    uint32_t v = 0;
    for (int s = 0; s < G; ++s)
        v |= pw[s * 256 + pb[s]];
    return v;
}

template <int G>
inline uint32_t PartialValue(const uint16_t* pw, const uint8_t* pb, uint32_t cb) noexcept {
    uint32_t v = 0;
    for (uint32_t s = 0; s < cb; ++s)
        v |= pw[s * 256 + pb[s]];
    return v;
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

    const uint64_t cbWork = uint64_t(2 * cSplit + 1) * p->m_cwTable * 2;
    p->m_pwBase = cbWork <= 0xFFFFFFFFu ? static_cast<uint16_t*>(host.pfnAlloc(uint32_t(cbWork))) : nullptr;
    if (!p->m_pwBase) {
        Release(p);
        return KOLT_E_ALLOC_WORK;
    }
    p->m_pwSplit1 = p->m_pwBase + p->m_cwTable;
    p->m_pwSplit2 = p->m_pwSplit1 + size_t(cSplit) * p->m_cwTable;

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
