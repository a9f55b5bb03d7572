// Engine-owned records built from the model tables (head, colour and mode
// table) by the loader. Nothing of a table is referenced after loading: every
// list here was allocated through the job's Alloc and is freed by
// KoltReleaseTables. Counts are validated by the loader, so users may index the
// lists by them without further checks.
#pragma once

#include <cstdint>

#include "engine/kolt_api.h"

// Format limits the loader enforces (larger values are refused with
// KOLT_E_TABLE_DATA; they bound how far any table can make us read).
inline constexpr int kKoltMaxPlanes = 16;          // planes, mode colours, head rows
inline constexpr int kKoltMaxColorFunction = 255;  // colour-function table bytes
inline constexpr int kKoltMaxVariants = 5;
inline constexpr int kKoltPlanKinds = 4;           // top(0) .. bottom(3) plan kinds
inline constexpr int kKoltMaxGather = 16;

// Table ids and header values.
inline constexpr uint32_t kKoltHeadTableId = 256;
inline constexpr int kKoltTableHeaderBytes = 16;
// Largest table the format allows when the caller reports no size: the fixed
// part, worst-case variable lists and 64 groups stay far below it.
inline constexpr uint32_t kKoltMaxTableBytes = 1u << 20;

// One pass table of a phase group (little-endian in the table, see the
// generator in modeltables/). Lists point into one block owned by the table.
struct KoltPassTable {
    int16_t type;          // 0 top, 1 body, 2 end, 3/4 edge band, 5 continuation, 6 bottom, 7/8 combined
    int32_t firstY;        // lines; negative values count from the page end
    int32_t lastY;         // lines; 0 = last printable line
    int16_t feedCount;     // n >= 1
    int16_t selectorCount; // m >= 1
    int16_t subPassCount;  // k >= 1
    int16_t layout[3];     // as stored (overwritten by the layout)
    int16_t* feeds;        // n feeds in lines, each >= 0, sum (cycleFeed) >= 1
    int16_t* ranges;       // n x {first nozzle, end nozzle (exclusive)}, 0 <= first <= end
    int16_t* selectors;    // m selectors, 1..interleave width (or 0 = any)
    int16_t* subPasses;    // k dot phases
    // Layout values, set by the sequencer for each plan.
    int32_t startIndex;
    int32_t selectorStart;
    int32_t cycleFeed;     // sum of the n feeds, lines (computed by the loader)
};

// One phase group.
struct KoltPhaseGroup {
    int16_t pitch;             // nozzle pitch in raster lines, >= 1
    uint16_t yOffset;          // lines
    int32_t passTableCount;    // N
    int16_t rowOffsetCount;    // A
    uint8_t endGapFlag;        // query export: end gap reported only when set
    uint8_t queryFlag;         // query export: page refused when 0
    int16_t queryOptions;      // bit 0: query export reports zero positions
    int16_t endAlignCount;     // B
    int16_t bottomAlignCount;  // C
    KoltPassTable* passTables; // N tables
    // One block: A row offsets, then B periods, flags, shifts, start indexes,
    // then C periods, shifts, start indexes. Null when A + 4B + 3C is 0.
    int16_t* rowOffsets;
    int16_t* endPeriods;
    int16_t* endFlags;
    int16_t* endShifts;
    int16_t* endStarts;
    int16_t* bottomPeriods;
    int16_t* bottomShifts;
    int16_t* bottomStarts;
    int32_t maxEndNozzle;      // largest end nozzle over the group's tables (computed)
};

// The mode record: resolutions, the chosen variant's values, converter and
// interleave tables, mask index lists, the head's dot-mask data and colour map.
struct KoltModeRecord {
    uint32_t tableId;          // resource id of the mode table
    int16_t hres;              // dpi, horizontal
    int16_t vres;              // dpi, vertical
    uint8_t bitsPerDot;        // 1, 2, 4 or 8
    uint8_t bitsHigh;          // stored only
    int16_t passPeriod;        // D: alternate dot phase / blank-skip period, >= 1
    uint16_t gather;           // hres / unitHres: 1, 2, 4, 8 or 16
    // The job's variant.
    int32_t topSkip;           // lines
    int32_t bottomSkip;        // lines
    uint8_t blankSkipFlag;
    uint8_t planeMaskFlag;
    uint8_t variantKept;
    uint8_t bottomPhaseFlag;
    uint8_t feedStartFlag;
    uint8_t rowBytesPresent;
    int32_t ringLines;         // lines the line store keeps, >= 1
    int32_t bottomDistance;    // lines; 0 = derive from the end group
    int32_t headStartOffset;   // lines
    int16_t planKindGroup[kKoltPlanKinds]; // as stored: file group index or -1
    // Fixed values.
    int32_t blankSkipStart;    // lines below the current pass
    int32_t blankSkipReach;    // lines below the current pass
    int32_t modeValue142;      // stored only
    int32_t gapLength;         // lines
    int16_t exclusion[16];     // head colour codes, -1 ends the list
    int32_t modeValue182;      // stored only
    uint8_t headAdjustFlag;
    uint8_t pairingFlag;
    uint8_t colorPairs[4][2];  // head colour codes of the even / odd nozzles
    uint8_t mask1Used;
    uint8_t mask2Used;
    int16_t mask1Count;        // K1
    int16_t mask2Count;        // K2
    int16_t interleaveWidth;   // I; <= 1 lets the pass loop choose compression per band
    int32_t converterBytes;    // T (even, >= 2)
    int16_t dotStateFlag;
    int16_t splitMaskCount;    // X
    uint8_t interleaveUsed;
    int16_t interleaveScale;
    int16_t cycleCount;        // C (interleave cycles)
    int16_t colorCount;        // P, 1..16
    // Variable part.
    uint8_t* rowBytes;         // R bytes when rowBytesPresent, else null
    int16_t* mask1Indices;     // K1, each < W / 2
    int16_t* mask2Indices;     // K2, each < W / 2
    uint16_t* converterTable;  // T / 2 entries
    uint16_t* splitMasks;      // X entries
    int16_t* cycleLengths;     // C entries (interleave), each >= 1
    int16_t* interleaveOrder;  // I x C entries
    // Colour table map (caller id -> head colour code).
    int16_t colorMapCount;
    uint8_t* callerIds;
    uint8_t* headCodes;
    // The head's dot-mask data (present when W, M and H are all non-zero).
    int16_t dotMaskWordCount;  // W (even)
    int16_t dotMaskOrderCount; // M
    int16_t dotMaskRowCount;   // H
    uint32_t* dotMaskWords;    // W words; pair i = 64-bit mask i, first word high
    uint8_t* dotMaskOrder;     // M values, each 1..M
    uint8_t* dotMaskRowShifts; // H values
};

// The phase set: colours, groups and head geometry for the pass sequencer.
struct KoltPhaseSet {
    int16_t colorCount;        // P
    uint8_t* colorCodes;       // P head colour codes in head-offset order
    uint8_t* colorCodes2;      // the same P bytes, kept twice
    int16_t* rowOffsets;       // P row offsets in lines
    int16_t planKind[kKoltPlanKinds]; // index into groups, or -1
    int32_t groupCount;        // groups named by the variant
    KoltPhaseGroup* groups;
    int16_t headRowCount;      // R
    int16_t* headRowPositions; // R positions in base-resolution lines
    int16_t baseResolution;    // dpi of the head values, >= 1
    int32_t headBottomOffset;  // base-resolution lines
    int16_t headValue24;       // stored only
    int16_t headValue26;       // stored only
    int16_t headOffsetA;       // base-resolution lines
    int16_t headOffsetB;
    int32_t headStartOffset;   // lines, the variant's
    int32_t bottomDistance;    // lines, the variant's
};

// Writer parameters.
struct KoltWriterParams {
    uint8_t dotSize;
    uint8_t methodByte;
    int8_t threshold;          // compression threshold; 0 = never compress
    uint8_t bitsByte;          // bits per dot
    int16_t colorFunctionLength;           // L, 0..255
    uint8_t colorFunction[kKoltMaxColorFunction];
    int16_t unitBase;          // >= 1
    int16_t unitHres;          // >= 1
    int16_t unitVres;          // >= 1
    int16_t extraWordCount;    // E
    int16_t* extraWords1;      // E
    int16_t* extraWords2;      // E
    int16_t substitutionCount; // D
    uint8_t* substituteFrom;   // D colour codes
    uint8_t* substituteTo;     // D replacement codes
};

struct KoltTableSet {
    KoltModeRecord* mode;
    KoltPhaseSet* phases;
    KoltWriterParams* writer;
};

// Loads the head table, the colour table it names and the mode table of the
// selector record for modeKey, keeping the variant's entries. Returns 0 or a
// loader code (70-72, 101-172); on failure *out stays null and every table
// obtained from GetTable has been released.
// GetTable delivers no length: each table is read by its own counts, bounded by
// kKoltMaxTableBytes.
int KoltLoadTables(const KOLT_Callbacks& callbacks, uint8_t modeKey, int32_t variant, KoltTableSet** out) noexcept;

// Test seam (the engine's exports never pass a bound): the same load with each
// table bounded by tableBytes(id) as well, so that the loader's tests see a
// short table refused instead of read past its end.
using KoltTableBytesFn = uint32_t (*)(uint32_t id);
int KoltLoadTablesBoundedForTest(const KOLT_Callbacks& callbacks, uint8_t modeKey, int32_t variant,
                                 KoltTableBytesFn tableBytes, KoltTableSet** out) noexcept;

// Frees every list and record; null-safe.
void KoltReleaseTables(const KOLT_Callbacks& callbacks, KoltTableSet* set) noexcept;

// Bytes allocated for the set (each list at its element width), for GetMemorySize.
uint64_t KoltTablesSize(const KoltTableSet* set) noexcept;
