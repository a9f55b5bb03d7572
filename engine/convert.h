#pragma once
// Dot-data converters: one stored plane line -> the row bytes of one pass.
//
// A pass prints every g-th dot column (g, the gather ratio: 1, 2, 4, 8, 16).
// The converter table (from the mode table) has I banks, one per column phase;
// bank b holds g sub-tables of 256 16-bit entries, sub-table s mapping source
// byte s of a g-byte group to its packed dots in the entry's high byte. Every
// group's 16-bit value straddles two output bytes: its high byte completes
// output byte k, its low byte starts output byte k + 1 (the page's sub-byte dot
// shift moves dots into the low byte). So width source bytes give
// ceil(width / g) + 1 output bytes.
//
// Slots (chosen per nozzle state by the pass loop):
//   0 plain        base tables
//   1 split A      split set 1 (the dots a split mask sets), table k mod X
//   2 split B      split set 2 (the dots it clears),       table k mod X
//   3 masked 1     base tables AND dot mask table 1
//   4 masked 1 inv base tables AND its complement
//   5 masked 2     base tables AND dot mask table 2
//   6 masked 2 inv base tables AND its complement
// and the combiners of the paired writer: 1, 2 or 3 rows ORed byte by byte and
// spread like g = 1 through the first 256 base entries (width + 1 output bytes).
#include <cstdint>

#include "engine/kolt_api.h"

struct KoltModeRecord;

namespace kolt {

struct ConvertHost {
    KOLT_PFN_ALLOC pfnAlloc;
    KOLT_PFN_FREE pfnFree;
};

// Values of the mode and head tables the converters are built from. The
// converter table and split masks are read again at a StartPage with a new
// dot shift and must stay valid until Release (the loaded tables outlive the converter); the
// dot-mask data is read during Create only.
struct ConvertSetup {
    int nGather;                   // g = horizontal resolution / horizontal unit resolution
    int nBanks;                    // I = interleave width (banks of the converter table)
    int nBitsPerDot;               // bits per dot (2)
    const uint16_t* pwTable;       // converter table, cbTable / 2 entries
    uint32_t cbTable;              // T, bytes
    const uint16_t* pwSplitMasks;  // X split masks (low 8 bits used)
    int cSplit;                    // X
    // Dot masks (head table): W words forming W / 2 64-bit masks (first word
    // high), M order values, H row shifts; mask tables 1 and 2 list K indices.
    const uint32_t* pdwMaskWords;
    int cMaskWords;
    const uint8_t* pbOrder;
    int cOrder;
    const uint8_t* pbRowShift;
    int cMaskRows;
    bool fMask1;
    const int16_t* pnMask1;
    int cMask1;
    bool fMask2;
    const int16_t* pnMask2;
    int cMask2;
};

enum ConvSlot : int {
    CONV_PLAIN = 0,
    CONV_SPLIT_A = 1,
    CONV_SPLIT_B = 2,
    CONV_MASK1 = 3,
    CONV_MASK1_INV = 4,
    CONV_MASK2 = 5,
    CONV_MASK2_INV = 6,
    CONV_SLOTS = 7,
};

// The converters' set-up from the loaded mode record (whose tables outlive them).
ConvertSetup MakeConvertSetup(const KoltModeRecord& mode) noexcept;

// One line to convert.
struct ConvRow {
    int nBank;              // pass selector - 1
    const uint8_t* pbLine;  // the stored line, byte 0
    uint32_t cbLine;        // bytes readable at pbLine
    uint32_t nStartByte;    // first source byte (the band's start)
    uint32_t cbWidth;       // source bytes to convert
    uint32_t nMaskRow;      // masked slots: the plane's mask row (< H)
    uint32_t nRowIndex;     // masked slots: the nozzle's row index (< K of the table)
    bool fByBank = false;   // pbLine holds the line as StoreByBank laid it out
};

// A table whose banks, without a dot shift, each take fixed dot fields of
// every source byte and carry nothing into the next output byte: a line can
// then be stored already converted, bank by bank (StoreByBank). Each pass
// reads its bank's part of the line instead of all of it, and its row is a
// copy of that part (shifted and masked as the slot asks). Two forms:
//   g = 4, four banks: one two-bit field of each of a group's four bytes,
//          put at its own place in the output byte;
//   g = 2, two banks: each of a group's two bytes gives the OR of a lookup
//          of its high and of its low nibble, no place reached by both.
struct ByBankForm {
    uint8_t fForm;            // the table has the form and the processor the kernel
    uint8_t fOn;              // and the page's dot shift keeps it (see BuildByBank)
    uint8_t nGather;          // 2 or 4 (with as many banks), 0 without the form
    uint8_t nGatherLog;       // log2 of it (0 without the form)
    uint8_t abReach[4][4];    // per bank and source byte: the output bits it can set
    uint8_t abSrcBank[4];     // per bank on this page: the stored bank it prints (dot shift)
    uint8_t abShift[4];       // per bank on this page: bits the dot shift moves its dots right
    // g = 4: per bank, the field's low bit in each source byte and 2^(its
    // field's low bit in the output byte) per source byte.
    uint8_t abDotBit[4];
    uint8_t abWeight[4][4];
    // g = 4, when every bank places source byte s's field at the same even
    // bit and takes an even field (the shipped tables): a group's four banks
    // are a transpose of its 2-bit cells: the bytes are first put in their
    // output order (abPlace), transposed, and bank b is then byte abField[b].
    uint8_t fTranspose;
    uint8_t abPlace[16];      // byte shuffle: each group's bytes in output order
    uint8_t abByField[16];    // byte shuffle: four groups' byte f at 4f .. 4f + 3
    uint8_t abField[4];       // per bank: its field (dot bit / 2)
    // g = 2: per bank, the lookups of the even byte's high and low nibble and
    // of the odd byte's high and low nibble.
    uint8_t abNibble[2][4][16];
};

struct KernelArgs;
using PFN_CONV_KERNEL = void (*)(const KernelArgs& a) noexcept;

// One bank of one table set prepared for the pair path (see convert.cpp): per
// pair q of source bytes (2q, 2q + 1) of a group, the source bits that change
// the group's value (awMask, first byte low), how far they are shifted down to
// index the pair's entries (abShift), and the entries: the byte-swapped OR of
// the two sub-tables' values, so that the low byte completes output byte k and
// the high byte starts byte k + 1.
// At g >= 4 a bank whose picked bits (at most 8 per group) a multiplication
// packs into one byte also has the gather entries: one lookup per group; or,
// when each picked bit is one dot of the output byte, no lookup at all.
struct PairBank {
    const uint16_t* apw[4];
    uint16_t awMask[4];
    uint8_t abShift[4];
    uint8_t fReady;              // 0: this bank converts through its sub-tables
    uint8_t fNoCarry;            // 1: no value has dots in its low byte
    uint8_t fDirect;             // 1: the gather multiplication gives the output byte itself
    const uint8_t* pbBytes;      // g = 2 without carry: output bytes by the masked pair itself, or null
    const uint16_t* pwGather;    // 256 entries by packed bits, or null
    uint64_t qwGatherMask;       // the group's picked bits (byte s at bit 8s)
    uint64_t qwGatherMul;        // packs them, in order (direct: onto their dots), into the top byte
    uint8_t fDots;               // g = 4 direct by two-bit fields: the field kernel taken (see FieldKernel), or 0
    uint8_t nDotBit;             // the field's low bit in each source byte
    uint16_t awDotWeight[4];     // 2^(its low bit in the output byte), per source byte
    // g = 2 without carry, on processors with SSSE3: the output byte of a
    // group is the OR of four nibble lookups (high and low nibble of the even
    // and of the odd source byte), sixteen groups at a time (see NibbleKernel).
    uint8_t fNibbles;            // 1: the nibble kernel converts this bank
    uint8_t abNibble[4][16];     // even high, even low, odd high, odd low
};

class CDotConverter {
public:
    // Allocates the converter and its work area ((2X + 1) x T bytes; 33, also
    // for a table shorter than one bank) and builds the dot masks of the tables
    // the mode uses (36, also for mask data that cannot be used). Kernels for the
    // job's gather ratio are chosen here, once.
    static int Create(const ConvertHost& host, const ConvertSetup& setup, CDotConverter** ppConv) noexcept;
    static void Release(CDotConverter* pConv) noexcept;

    // Rebuilds the base, split and pair tables for the page's dot shift (in
    // dots), unless they were last built for the same shift.
    void StartPage(int nDotShift) noexcept;

    bool HasSlot(int nSlot) const noexcept {
        return nSlot >= 0 && nSlot < CONV_SLOTS && m_apfnSlot[nSlot] != nullptr;
    }
    int Gather() const noexcept { return m_nGather; }
    int Banks() const noexcept { return m_nBanks; }
    // Output bytes of a conversion of cbWidth source bytes.
    uint32_t OutputBytes(uint32_t cbWidth) const noexcept {
        return (cbWidth + uint32_t(m_nGather) - 1) / uint32_t(m_nGather) + 1;
    }

    // Converts one line into pbDst. Returns the bytes written, or -1 when the
    // row is refused: slot not set, bank outside the table, source range
    // outside the line, mask row outside the mask table, or cbDst too small.
    int32_t Convert(int nSlot, const ConvRow& row, uint8_t* pbDst, uint32_t cbDst) const noexcept;

    // Whether lines of this page can be stored bank by bank (StoreByBank):
    // the table has the form, the processor has SSSE3 and the page's dot
    // shift moves no dot beyond the next byte.
    bool StoresByBank() const noexcept;
    // Whether StoreByBank takes the transpose form (for checks).
    bool ByBankTransposes() const noexcept { return m_byBank.fForm && m_byBank.fTranspose; }
    // Lays out one ring line of cbLine bytes (a multiple of g) bank by bank:
    // bank b's cbLine / g bytes from pbDst + b x cbLine / g, byte k the
    // unshifted plain conversion of source group k. The ring line's bytes
    // are the source line's cbSrc bytes from nOffset on, zero elsewhere.
    void StoreByBank(const uint8_t* pbSrc, uint32_t cbSrc, uint32_t nOffset, uint32_t cbLine,
                     uint8_t* pbDst) const noexcept;
    // Where a pass of bank nBank reads a line stored bank by bank, from
    // source byte nStart on, and how many bytes of it cbWidth source bytes
    // make (the last short group not counted).
    const uint8_t* ByBankSource(const uint8_t* pbLine, uint32_t cbLine, int nBank, uint32_t nStart) const noexcept {
        const uint32_t n = m_byBank.nGatherLog;
        const uint32_t b = uint32_t(nBank) < (1u << n) ? m_byBank.abSrcBank[nBank] : 0;
        return pbLine + size_t(b) * (cbLine >> n) + (nStart >> n);
    }
    uint32_t ByBankBytes(uint32_t cbWidth) const noexcept { return cbWidth >> m_byBank.nGatherLog; }

    // Combines 1..3 lines (each readable for nStartByte + cbWidth bytes) into
    // pbDst: cbWidth + 1 bytes, or -1 when that does not fit in cbDst.
    int32_t Combine(const uint8_t* const* ppLines, int cLines, uint32_t nStartByte, uint32_t cbWidth,
                    uint8_t* pbDst, uint32_t cbDst) const noexcept;

    // The 64-byte mask row of table 1 or 2 (or its complement), or null.
    const uint8_t* MaskRow(int nTable, bool fInverse, uint32_t nMaskRow, uint32_t nRowIndex) const noexcept;

    // How Convert converts for this slot and bank on this page (for checks;
    // the output is the same either way).
    enum Path { PATH_SUBTABLES = 0, PATH_PAIRS = 1, PATH_GATHER = 2, PATH_DIRECT = 3, PATH_BYTES = 4 };
    Path PathFor(int nSlot, int nBank) const noexcept;
    // Whether that path writes each group's byte alone (no value of the bank
    // has dots for the next byte).
    bool CarryFree(int nSlot, int nBank) const noexcept;
    // Asks for the first bytes of a row's source that converts next (they
    // arrive while the current row converts; the kernels read further ahead).
    static void PrefetchRow(const uint8_t* pbSrc, uint32_t cbWidth) noexcept;
    // Whether a direct bank converts sixteen groups at a time by its two-bit
    // fields (g = 4, on processors with SSE2).
    bool ByFields(int nSlot, int nBank) const noexcept;
    // Whether a carry-free bank at g = 2 converts sixteen groups at a time by
    // nibble lookups (processors with SSSE3, x86-64 builds).
    bool ByNibbles(int nSlot, int nBank) const noexcept;
    // Bytes Create allocates beyond the base and split tables: the pair
    // entries and their banks (0 when the tables do not suit the pair path).
    static uint32_t PairBytes(const ConvertSetup& setup) noexcept;

    // Views of the page's tables (for checks): I x g x 256 entries each.
    const uint16_t* BaseTable() const noexcept { return m_pwBase; }
    const uint16_t* SplitTable(int nSet, int x) const noexcept;
    uint32_t TableEntries() const noexcept { return m_cwTable; }

private:
    CDotConverter() = default;

    ConvertHost m_host{};
    int m_nGather = 1;          // g of the kernels (2, 4, 8, 16, else 1)
    int m_nBanks = 1;           // banks usable in the table
    int m_nBitsPerDot = 2;
    int m_cSplit = 0;           // X
    uint32_t m_cwTable = 0;     // entries of one converted table: banks x g x 256
    const uint16_t* m_pwTable = nullptr;       // the mode's converter table
    const uint16_t* m_pwSplitMasks = nullptr;  // the mode's X split masks
    uint16_t* m_pwBase = nullptr;    // work area: base, split set 1, split set 2
    uint16_t* m_pwSplit1 = nullptr;
    uint16_t* m_pwSplit2 = nullptr;
    uint8_t* m_apbMask[2] = {};      // per mask table: mask rows, then the complement rows
    uint32_t m_acMaskIndex[2] = {};  // K of each mask table
    uint32_t m_cMaskRows = 0;        // H
    PFN_CONV_KERNEL m_apfnSlot[CONV_SLOTS] = {};
    // Pair path: per table set (base, and split sets 1 and 2 when X = 1) and
    // bank one PairBank; entries of pair q hold up to m_acwPairCap[q] values.
    PairBank* m_pPairs = nullptr;   // in the work area; null when not suited
    uint16_t* m_pwPairArea = nullptr;
    uint16_t* m_pwGatherArea = nullptr;  // 256 entries per PairBank (g >= 4), or null
    uint8_t* m_pbByteArea = nullptr;     // m_cbByteBank bytes per PairBank (g = 2), or null
    uint32_t m_cbByteBank = 0;
    uint32_t m_cPairSets = 0;
    uint32_t m_acwPairCap[4] = {};
    uint32_t m_cwPairBank = 0;      // sum of the caps: entries of one bank
    ByBankForm m_byBank{};
    bool m_fBuilt = false;          // the tables are built for m_nBuiltShift
    int m_nBuiltShift = 0;          // dot shift of the built tables

    void BuildPairs() noexcept;
    void BuildByBank() noexcept;
    int32_t ConvertByBank(int nSlot, const ConvRow& row, uint8_t* pbDst, const uint8_t* pbMask) const noexcept;
};

}  // namespace kolt
