// Pass tables of a phase group, their layout over a page and the nozzle
// assignment of one pass. Pure logic: no Windows API, no callbacks except the
// caller's allocator for the plan's own lists.
#pragma once
#include <cstdint>

namespace kolt {

// Pass types of a pass table.
enum EPassType : int16_t {
    PASS_TOP = 0, PASS_BODY = 1, PASS_END = 2, PASS_EDGE_TOP = 3, PASS_EDGE_END = 4,
    PASS_CONTINUATION = 5, PASS_BOTTOM = 6, PASS_COMBINED_A = 7, PASS_COMBINED_B = 8,
};

// Nozzle states of the pass record.
enum ENozzleState : uint8_t {
    NOZZLE_OFF = 0, NOZZLE_PLAIN = 1, NOZZLE_EDGE_A = 2, NOZZLE_EDGE_B = 3,
    NOZZLE_OVERLAP = 5, NOZZLE_COMBINED_B = 6, NOZZLE_COMBINED_A = 7,
};

struct CNozzleRange {
    int16_t first;   // first nozzle of the pass
    int16_t end;     // one past the last nozzle
};

// In-memory pass table. The lists belong to the loaded model tables and are
// only read; the scalar part is copied per plan because the layout rewrites it.
struct CPassTable {
    int16_t type;
    int32_t firstY;              // line of the first pass (page lines after layout)
    int32_t lastY;               // line of the last pass
    int16_t feedCount;           // n
    int16_t selectorCount;       // m
    int16_t subPassCount;        // k
    const int16_t* feeds;        // n lines the paper advances after each pass
    const int16_t* ranges;       // n x {first nozzle, end nozzle (exclusive)}
    const int16_t* selectors;    // m selectors (column bank + 1)
    const int16_t* subPasses;    // k dot phases
    int32_t startIndex;          // cycle position of pass 0
    int32_t selectorStart;       // selector-list position of pass 0
    int32_t cycleFeed;           // sum of the feeds, lines
    int32_t passCount;           // passes between first and last y (layout)
};

// A phase group as loaded from a mode table.
struct CPhaseGroup {
    int16_t pitch;               // nozzle pitch, raster lines
    uint16_t yOffset;            // lines taken off non-negative first/last lines
    int32_t tableCount;
    int16_t rowOffsetCount;
    uint8_t endGapFlag;          // query: an end gap may be reported
    uint8_t queryFlag;           // query: the page may be asked about at all
    int16_t queryOptions;        // query: bit 0 = report zero positions
    int16_t endAlignCount;       // B
    int16_t bottomAlignCount;    // C
    const CPassTable* tables;
    const int16_t* rowOffsets;
    const int16_t* endPeriods;
    const int16_t* endFlags;
    const int16_t* endShifts;
    const int16_t* endStarts;
    const int16_t* bottomPeriods;
    const int16_t* bottomShifts;
    const int16_t* bottomStarts;
};

// One end-phase pass: the nozzles it prints and with which selector and dot phase.
struct CEndRange {
    int16_t first;
    int16_t end;
    uint8_t selector;
    uint8_t subPass;
};
static_assert(sizeof(CEndRange) == 6);

// Result of the assignment of one pass.
struct CPassRecord {
    int32_t y;                   // page line of nozzle 0 (with the plane offset)
    uint16_t selector;
    uint16_t subPass;
    int16_t altPhase;            // -1, or the alternate dot phase 0/1
    uint8_t* state;              // nozzleCount nozzle states (ENozzleState)
    int32_t* row;                // nozzleCount row indices within the printing pass
};

// Allocator of the plan's lists (the job's Alloc/Free callbacks).
struct CPlanMemory {
    void* ctx;
    void* (*pfnAlloc)(void* ctx, uint32_t cb);
    void (*pfnFree)(void* ctx, void* p);
};

// A phase group laid out for one page: a private copy of the tables plus the
// pass counts of each phase.
struct CPlan {
    CPhaseGroup group;           // copy; group.tables points at 'tables'
    CPassTable* tables;          // owned copy of the group's tables
    int32_t pageEnd;             // lines [startLine, pageEnd) may be printed
    // First line the plan may print: 0, or the line a re-started plan takes
    // over at. The plan before printed every line above it (the lines above
    // are complete, or blank), so rows there would print their dots twice.
    int32_t startLine;
    int32_t minOffset;           // smallest plane offset when negative, else 0
    int32_t topPasses;
    int32_t bodyPasses;
    int32_t bottomPasses;
    int32_t endPasses;
    int32_t continuationPasses;
    int16_t nozzleCount;         // largest end nozzle
    int16_t rowCount;            // nozzleCount + last row offset
    int32_t y1, y2, y6;          // first lines of the first type-1, -2 and -6 tables
    int32_t endShift;            // pageEnd minus the end-alignment residue
    int32_t iTop, iBody, iEnd, iCont, iBottom;   // first table of each type, -1 = none
    int32_t bodyStartIndex;      // sub-pass alignment of top and body tables
    CEndRange* endRanges;        // endPasses entries (owned)
    uint32_t endRangeCapacity;
    CPassRecord rec;             // arrays owned
    uint32_t recCapacity;        // nozzles the record's arrays hold
};

// Result codes of the layout.
constexpr int PLAN_ALLOC_FAILED = 203;
constexpr int PLAN_NO_BODY_PASSES = 244;
// Not one of the documented codes' reasons, but the same outcome: a table
// whose cycle does not advance would never end a count.
constexpr int PLAN_BAD_TABLE = 244;

// Line of pass p of a table (p >= 0).
int32_t PassY(const CPassTable& t, int32_t p) noexcept;

// Copies the group's table headers into plan (allocating the copy), ready for Layout.
int PlanCopyGroup(CPlan& plan, const CPhaseGroup& group, const CPlanMemory& mem) noexcept;
// Frees the plan's copies and arrays; the plan becomes empty.
void PlanRelease(CPlan& plan, const CPlanMemory& mem) noexcept;

// Lays the plan's group out for a page of pageEnd lines. minOffset is the
// smallest plane offset (0 when none is negative). With mem null nothing is
// allocated (size estimates): no pass record, no end list.
int Layout(CPlan& plan, int32_t pageEnd, int32_t minOffset, const CPlanMemory* mem) noexcept;

// Fills plan.rec for pass n of the plan; false when n lies beyond the last phase.
bool Assign(CPlan& plan, int32_t n, int32_t planeOffset, int32_t period) noexcept;

// Total passes of the plan's four phases.
inline int32_t PlanPasses(const CPlan& p) noexcept {
    return p.topPasses + p.bodyPasses + p.bottomPasses + p.endPasses;
}

}  // namespace kolt
