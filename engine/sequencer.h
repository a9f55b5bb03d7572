// Pass sequencer: head offsets, the page's plans and the pass loop that writes
// each pass as one band. It owns the job's dot converter and command writer.
#pragma once
#include <cstdint>

#include "engine/kolt_api.h"
#include "engine/passtable.h"

namespace kolt {
class CDotConverter;
class CCmdWriter;
}  // namespace kolt

// One entry of the edge list: where a plan that ends at a blank gap (kind 1)
// or at the first inked line after it (kind 0) hands over to the next plan.
struct KoltEdgeEntry {
    int32_t kind;        // plan kind laid out at the switch
    int32_t passY;       // line of the last pass of the ending plan
    int32_t switchLine;  // first line of the next plan
    int32_t lastLine;    // last page line of the next plan
};

struct KoltSequencer {
    KOLT_Job* job;
    kolt::CDotConverter* conv;
    kolt::CCmdWriter* writer;
    // The variant's phase groups in the pass-table form of the layout.
    kolt::CPhaseGroup* groups;
    int32_t groupCount;
    int16_t maxNozzles;            // largest end nozzle over the groups
    int16_t planeCount;            // head-offset entries of the page
    int16_t planeOffset[16];       // lines
    int16_t planeOrder[16];        // rank of the plane's row offset
    int16_t maxIndex, minIndex;    // entries with the largest / smallest offset
    int16_t maxOffset, minOffset;  // lines (after normalisation: max 0)
    int32_t startY;                // line of the printer's head at page start
    int32_t bottomY;               // where the bottom plan ends
    int32_t passY;                 // line of the current pass
    int32_t yBase;                 // first line of the current plan's stretch
    int32_t startLine;             // first line the current stretch's plans print
    int32_t passCount;             // current pass in its plan
    int32_t planKind;              // kind of the current plan (0..3)
    kolt::CPlan plan;              // current plan (owned lists)
    bool pageOpen;                 // a plan is held
    // Page-plan record.
    uint8_t endPhaseExists;
    int32_t endPhaseY;
    int32_t bottomPassY, bottomSpan;
    KoltEdgeEntry edges[2];
    int32_t edgeWrite, edgeRead;
    int32_t cycleIndex, cycleCount;  // interleave position
    const uint8_t** estimateRows;    // maxNozzles source pointers for the compression estimate
    bool linesByBank;                // the page's lines are stored bank by bank (StoreByBank)
};

// StartJob: sequencer record (201), dot converter (33, 36), command writer (301, 302).
int KoltSeqCreate(KOLT_Job* job) noexcept;
void KoltSeqRelease(KOLT_Job* job) noexcept;
// StartPage step 7: head offsets (243), first plan (202, 242, layout codes),
// end-phase start (224), bottom placement (240, 241, 245), converter tables
// for the page's dot shift and the page header (331-334, 341, 342).
int KoltSeqStartPage(KOLT_Job* job) noexcept;
// Frees the page's plan; safe when none is held.
void KoltSeqReleasePage(KOLT_Job* job) noexcept;
// DrawData: the pending feed-start command, written at the first inked line.
int KoltSeqFeedStart(KOLT_Job* job) noexcept;
// Bytes of the sequencer record plus its largest plan, for GetMemorySize.
uint64_t KoltSeqSize(const KOLT_Job* job) noexcept;
// Whether a nozzle may read a line: stored and not yet overwritten in the ring.
bool KoltSeqLineReadable(const KOLT_Job* job, int32_t line) noexcept;
// The converter slot that prints a nozzle of the given state in a pass of
// this dot phase (subPass) and alternate phase, by the mode's mask tables
// and dot-state flag.
int KoltSeqConverterSlot(uint8_t state, uint16_t subPass, int16_t altPhase, bool mask1, bool mask2,
                         bool dotState) noexcept;
// Sends the row converted into the job's row buffer (got bytes, zero-padded to
// rowBytes), or the blank row when the converter refused it (got < 0), so a
// refused row never sends stale bytes.
int KoltSeqSendRow(KOLT_Job* job, kolt::CCmdWriter& w, int32_t got, int64_t rowBytes) noexcept;
