// Pass sequencer: per-plane head offsets, the page's plans and their
// re-plans, and the pass loop that writes one band per pass.
#include "engine/sequencer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/cmdwriter.h"
#include "engine/convert.h"
#include "engine/kolt_job.h"
#include "engine/kolt_mem.h"
#include "engine/pairwriter.h"

using kolt::CPlan;

namespace {

// The plan's lists come from the job's callbacks.
void* HostAlloc(void* ctx, uint32_t cb) { return static_cast<KOLT_Job*>(ctx)->callbacks.Alloc(cb); }
void HostFree(void* ctx, void* p) { static_cast<KOLT_Job*>(ctx)->callbacks.Free(p); }
kolt::CPlanMemory PlanMem(KOLT_Job* job) { return {job, HostAlloc, HostFree}; }

const KoltPhaseSet& Phases(const KOLT_Job* job) { return *job->tables->phases; }

// Maps the loader's groups onto the layout's table form; the lists stay the loader's.
int AdaptGroups(KOLT_Job* job, KoltSequencer* s) {
    const KoltPhaseSet& ph = Phases(job);
    s->groupCount = ph.groupCount;
    if (ph.groupCount <= 0) return KOLT_OK;
    uint64_t tables = 0;
    for (int32_t g = 0; g < ph.groupCount; ++g) tables += uint64_t(ph.groups[g].passTableCount);
    const uint64_t bytes = uint64_t(ph.groupCount) * sizeof(kolt::CPhaseGroup) + tables * sizeof(kolt::CPassTable);
    void* p = KoltAllocZero(job->callbacks, bytes);
    if (!p) return KOLT_E_SEQ_ALLOC;
    s->groups = static_cast<kolt::CPhaseGroup*>(p);
    auto* t = reinterpret_cast<kolt::CPassTable*>(s->groups + ph.groupCount);
    for (int32_t g = 0; g < ph.groupCount; ++g) {
        const KoltPhaseGroup& src = ph.groups[g];
        kolt::CPhaseGroup& dst = s->groups[g];
        dst.pitch = src.pitch;
        dst.yOffset = src.yOffset;
        dst.tableCount = src.passTableCount;
        dst.rowOffsetCount = src.rowOffsetCount;
        dst.endGapFlag = src.endGapFlag;
        dst.queryFlag = src.queryFlag;
        dst.queryOptions = src.queryOptions;
        dst.endAlignCount = src.endAlignCount;
        dst.bottomAlignCount = src.bottomAlignCount;
        dst.rowOffsets = src.rowOffsets;
        dst.endPeriods = src.endPeriods;
        dst.endFlags = src.endFlags;
        dst.endShifts = src.endShifts;
        dst.endStarts = src.endStarts;
        dst.bottomPeriods = src.bottomPeriods;
        dst.bottomShifts = src.bottomShifts;
        dst.bottomStarts = src.bottomStarts;
        dst.tables = t;
        for (int32_t i = 0; i < src.passTableCount; ++i, ++t) {
            const KoltPassTable& a = src.passTables[i];
            t->type = a.type;
            t->firstY = a.firstY;
            t->lastY = a.lastY;
            t->feedCount = a.feedCount;
            t->selectorCount = a.selectorCount;
            t->subPassCount = a.subPassCount;
            t->feeds = a.feeds;
            t->ranges = a.ranges;
            t->selectors = a.selectors;
            t->subPasses = a.subPasses;
        }
        s->maxNozzles = std::max<int16_t>(s->maxNozzles, int16_t(std::min<int32_t>(src.maxEndNozzle, 0x7FFF)));
    }
    return KOLT_OK;
}

// Head offsets of the page's planes (lines, the largest made 0) and the
// line of the head at page start.
int HeadOffsets(KOLT_Job* job, KoltSequencer* s) {
    const KoltModeRecord& m = *job->mode;
    const KoltPhaseSet& ph = Phases(job);
    s->passCount = 0;
    s->yBase = 0;
    s->bottomY = 0;
    const int a = job->headAdjust;
    const bool adjust = m.headAdjustFlag && a != 0;
    int32_t maxPos = 0;
    for (int r = 0; r < ph.headRowCount; ++r) maxPos = std::max<int32_t>(maxPos, ph.headRowPositions[r]);
    int16_t rowOff[16] = {};
    int n = 0;
    for (int j = 0; j < job->page.planeCount; ++j) {
        if (m.pairingFlag && !(job->storePlaneMask & (1u << j))) continue;   // the pair's partner plane
        int k = -1;
        for (int c = 0; c < ph.colorCount && k < 0; ++c)
            if (ph.colorCodes[c] == job->headCodes[j]) k = c;
        if (k < 0) return KOLT_E_SEQ_COLOR;
        rowOff[n] = ph.rowOffsets[k];
        int32_t off = -rowOff[n];
        if (adjust && maxPos > 0) {
            const int32_t pos = k < ph.headRowCount ? ph.headRowPositions[k] : maxPos;
            // The slant in tenths of a line, rounded away from zero; the
            // product before the last division is a 16-bit value.
            const int32_t tenths = ((maxPos - pos) * a * 10 / maxPos) * m.vres / 25400 + (a > 0 ? 5 : -5);
            off = int16_t(tenths) / 10 - rowOff[n];
        }
        s->planeOffset[n] = int16_t(off);
        ++n;
    }
    s->planeCount = int16_t(n);
    if (n == 0) return KOLT_E_SEQ_COLOR;
    s->maxIndex = s->minIndex = 0;
    for (int e = 1; e < n; ++e) {
        if (s->planeOffset[e] > s->planeOffset[s->maxIndex]) s->maxIndex = int16_t(e);
        if (s->planeOffset[e] < s->planeOffset[s->minIndex]) s->minIndex = int16_t(e);
    }
    const int16_t maxOff = s->planeOffset[s->maxIndex];
    if (maxOff != 0)
        for (int e = 0; e < std::min<int>(n, ph.colorCount); ++e) s->planeOffset[e] = int16_t(s->planeOffset[e] - maxOff);
    s->maxOffset = s->planeOffset[s->maxIndex];
    s->minOffset = s->planeOffset[s->minIndex];
    int16_t minNeg = int16_t(-rowOff[0]);
    for (int e = 1; e < n; ++e) minNeg = std::min<int16_t>(minNeg, int16_t(-rowOff[e]));
    s->startY = ph.headStartOffset - s->minOffset + minNeg;
    for (int e = 0; e < n; ++e) {
        int rank = 0;
        for (int f = 0; f < n; ++f) {
            bool seen = false;   // count each smaller distinct row offset once
            for (int g = 0; g < f; ++g) seen = seen || rowOff[g] == rowOff[f];
            if (!seen && rowOff[f] < rowOff[e]) ++rank;
        }
        s->planeOrder[e] = int16_t(rank);
    }
    return KOLT_OK;
}

int32_t LayoutMinOffset(const KoltSequencer* s) { return s->minOffset < 0 ? s->minOffset : 0; }

// Lays out group gi with its non-negative first lines moved by shift.
int LayPlan(KOLT_Job* job, KoltSequencer* s, int gi, int32_t shift, int32_t pageEnd) {
    const kolt::CPlanMemory mem = PlanMem(job);
    if (gi < 0 || gi >= s->groupCount) return KOLT_E_SEQ_NO_GROUP;
    // The pass record's arrays survive a re-plan: keep them.
    CPlan& p = s->plan;
    void* tables = p.tables;
    if (tables) mem.pfnFree(mem.ctx, tables);
    p.tables = nullptr;
    if (p.endRanges) mem.pfnFree(mem.ctx, p.endRanges);
    p.endRanges = nullptr;
    const kolt::CPassRecord rec = p.rec;
    const uint32_t cap = p.recCapacity;
    p = CPlan{};
    int rc = kolt::PlanCopyGroup(p, s->groups[gi], mem);
    // PlanCopyGroup starts from an empty plan: give the record back to it.
    p.rec = rec;
    p.recCapacity = cap;
    p.startLine = s->startLine;
    if (rc) return rc == kolt::PLAN_ALLOC_FAILED ? KOLT_E_SEQ_ALLOC_PLAN : rc;
    s->pageOpen = true;
    for (int32_t i = 0; i < p.group.tableCount; ++i)
        if (p.tables[i].firstY >= 0) p.tables[i].firstY += shift;
    return kolt::Layout(p, pageEnd, LayoutMinOffset(s), &mem);
}

bool AssignPass(KoltSequencer* s, int32_t n, int32_t offset, const KOLT_Job* job) {
    return kolt::Assign(s->plan, n, offset, job->mode->passPeriod);
}

// Re-plans the page from its current pass. Kinds: -1 continuous page grown
// to line, 0/1 plan ending before line, 2 restart at line, 3 bottom plan.
int Replan(KOLT_Job* job, KoltSequencer* s, int kind, int32_t line, int32_t* lastY) {
    const KoltPhaseSet& ph = Phases(job);
    const int gi = kind < 0 ? ph.planKind[s->planKind] : ph.planKind[kind];
    int32_t shift = s->yBase, end = job->pageEnd;
    switch (kind) {
    case -1: end = line; break;
    // The plan covers the lines before line: line is its exclusive end.
    case 0:
    case 1: end = line; break;
    case 2:
        s->yBase = line;
        s->passCount = 0;
        shift = line;
        // The lagging planes start their rows up to the smallest offset above
        // the restart line; every plane is blank from there (the blank search).
        s->startLine = std::max<int32_t>(0, line + LayoutMinOffset(s));
        break;
    default:
        shift = s->yBase > 0 ? s->yBase : 0;
        end = s->bottomY;
        break;
    }
    int rc = LayPlan(job, s, gi, shift, end);
    if (rc) return rc;
    if (kind >= 0) s->planKind = kind;
    if (!AssignPass(s, s->passCount, s->maxOffset, job)) return 223;
    s->passY = s->plan.rec.y;
    if (kind == 0 || kind == 1) {
        if (!AssignPass(s, kolt::PlanPasses(s->plan) - 1, s->maxOffset, job)) return 225;
        if (lastY) *lastY = s->plan.rec.y;
    }
    return KOLT_OK;
}

void SetCurrent(KOLT_Job* job, KoltSequencer* s, int32_t y) {
    job->curY = y;
    job->lowY = y + s->minOffset;
    s->passY = y;
}

// Lines a nozzle may read: stored, and not yet overwritten in the ring.
bool LineReadable(const KOLT_Job* job, int32_t line) {
    return line >= 0 && line < job->count && line >= job->count - job->mode->ringLines;
}

int ConverterSlot(const KOLT_Job* job, const kolt::CPassRecord& rec, uint8_t state) {
    const KoltModeRecord& m = *job->mode;
    return KoltSeqConverterSlot(state, rec.subPass, rec.altPhase, m.mask1Used, m.mask2Used, m.dotStateFlag != 0);
}

// The stored line of slot `slot` that nozzle k prints in this pass, or null:
// the nozzle is idle, its line is not (or no longer) in the ring, or the line
// has no data of the slot.
const uint8_t* NozzleLine(const KOLT_Job* job, const kolt::CPassRecord& rec, int k, int pitch, int slot) {
    if (rec.state[k] == kolt::NOZZLE_OFF) return nullptr;
    const int32_t line = rec.y + k * pitch;
    if (!LineReadable(job, line)) return nullptr;
    return KoltStoreLinePointer(job->store, line, slot);
}

// Horizontal position of a plane's band.
int64_t BandX(const KOLT_Job* job, const KoltSequencer* s, int32_t h, int selector) {
    const KoltModeRecord& m = *job->mode;
    const bool inter = m.interleaveUsed && m.interleaveWidth > 0 && m.cycleCount > 0;
    int64_t order = 0;
    if (inter) {
        const int64_t i = int64_t(m.interleaveWidth) * s->cycleIndex + (selector > 0 ? selector - 1 : 0);
        if (i >= 0 && i < int64_t(m.interleaveWidth) * m.cycleCount) order = m.interleaveOrder[i];
    }
    return kolt::BandPositionX(job->pageX, h, m.bitsPerDot, inter, order, m.interleaveScale, m.hres, selector);
}

void StoreLineByBank(const void* context, const uint8_t* source, uint32_t bytesPerLine, uint32_t offset,
                     uint32_t lineBytes, uint8_t* ringLine) noexcept {
    static_cast<const kolt::CDotConverter*>(context)->StoreByBank(source, bytesPerLine, offset, lineBytes, ringLine);
}

// Writes the current pass as one band (the normal writer).
int WriteBand(KOLT_Job* job, KoltSequencer* s) {
    const KoltModeRecord& m = *job->mode;
    kolt::CCmdWriter& w = *s->writer;
    const CPlan& plan = s->plan;
    const kolt::CPassRecord& rec = plan.rec;
    const int pitch = plan.group.pitch;
    const int slots = std::min<int>(s->planeCount, KoltStoreSlotCount(job->store));
    bool moved = false;
    for (int i = 0; i < slots; ++i) {
        if (!AssignPass(s, s->passCount, s->planeOffset[i], job)) return 221;
        const int N = plan.nozzleCount;
        // Each nozzle's stored line is looked up once per plane, here: the
        // extents, the estimate and the rows read it from this list (null: an
        // idle nozzle, or no data of the plane on its line). A plan wider than
        // the groups the tables declared (none is) looks them up per row.
        const uint8_t** lines = N <= s->maxNozzles ? s->estimateRows : nullptr;
        int32_t left = INT32_MAX, right = INT32_MAX;
        for (int k = 0; k < N; ++k) {
            const uint8_t* pb = NozzleLine(job, rec, k, pitch, i);
            if (lines) lines[k] = pb;
            int32_t l, r;
            if (!pb || !KoltStoreExtents(job->store, rec.y + k * pitch, i, &l, &r)) continue;
            left = std::min(left, l);
            right = std::min(right, r);
        }
        if (left == INT32_MAX) continue;   // nothing of this plane in the pass
        if (!moved) {
            if (int rc = w.MoveY(s->passY)) return rc;
            moved = true;
        }
        const int32_t g = job->gather;
        const int32_t h = left / job->marginWidth * job->marginWidth;
        int32_t width = job->roundedLineBytes - h - right;
        width = std::max<int32_t>(0, (width + g - 1) / g * g);
        width = std::min<int32_t>(width, job->roundedLineBytes - h);
        int64_t rowBytes = width / g + (job->shiftedLine ? 1 : 0);
        if (rowBytes & 1) ++rowBytes;
        const int selector = rec.selector;
        const int64_t x = BandX(job, s, h, selector);
        // From here on the list points at each line's band start.
        if (lines)
            for (int k = 0; k < N; ++k)
                if (lines[k]) lines[k] += h;
        bool compress = true;
        if (m.interleaveWidth <= 1 && lines) compress = w.CompressionPays(lines, uint32_t(N), uint32_t(width));
        if (int rc = w.BeginPlane(x, job->headCodes[i], rowBytes, N, compress)) return rc;
        const uint32_t maskRows = m.dotMaskRowCount > 0 ? uint32_t(m.dotMaskRowCount) : 1;
        const uint32_t maskRow = std::min<uint32_t>(uint32_t(s->planeOrder[i]), maskRows - 1);
        for (int k = 0; k < N; ++k) {
            // The next nozzle's line lies elsewhere in the ring, mostly out of
            // cache: its first bytes arrive while this row converts.
            if (lines && k + 1 < N && lines[k + 1]) {
                if (s->linesByBank)
                    kolt::CDotConverter::PrefetchRow(
                        s->conv->ByBankSource(lines[k + 1] - h, uint32_t(job->roundedLineBytes),
                                              selector > 0 ? selector - 1 : 0, uint32_t(h)),
                        s->conv->ByBankBytes(uint32_t(width)));
                else
                    kolt::CDotConverter::PrefetchRow(lines[k + 1], uint32_t(width));
            }
            const uint8_t* pbLine = lines ? (lines[k] ? lines[k] - h : nullptr) : NozzleLine(job, rec, k, pitch, i);
            if (!pbLine) {
                if (int rc = w.Row(nullptr)) return rc;
                continue;
            }
            const uint8_t st = rec.state[k];
            kolt::ConvRow row{};
            row.nBank = selector > 0 ? selector - 1 : 0;
            row.pbLine = pbLine;
            row.cbLine = uint32_t(job->roundedLineBytes);
            row.nStartByte = uint32_t(h);
            row.cbWidth = uint32_t(width);
            row.nMaskRow = maskRow;
            row.nRowIndex = uint32_t(std::max<int32_t>(rec.row[k], 0));
            row.fByBank = s->linesByBank;
            const int32_t got = s->conv->Convert(ConverterSlot(job, rec, st), row, job->rowBuffer,
                                                 uint32_t(job->bufferWidth));
            if (int rc = KoltSeqSendRow(job, w, got, rowBytes)) return rc;
        }
    }
    if (moved) return w.EndBand();
    return KOLT_OK;
}

}  // namespace

int KoltSeqConverterSlot(uint8_t state, uint16_t subPass, int16_t altPhase, bool mask1, bool mask2,
                         bool dotState) noexcept {
    switch (state) {
    case kolt::NOZZLE_PLAIN: return kolt::CONV_PLAIN;
    case kolt::NOZZLE_OVERLAP: return subPass == 1 ? kolt::CONV_SPLIT_A : kolt::CONV_SPLIT_B;
    case kolt::NOZZLE_COMBINED_B: return mask2 ? kolt::CONV_MASK2 : kolt::CONV_SPLIT_A;
    case kolt::NOZZLE_COMBINED_A: return mask2 ? kolt::CONV_MASK2_INV : kolt::CONV_SPLIT_B;
    default: break;
    }
    const bool alt = altPhase == 1;
    if (mask1) {
        if (dotState) return state == kolt::NOZZLE_EDGE_A ? kolt::CONV_MASK1 : kolt::CONV_MASK1_INV;
        return alt ? kolt::CONV_MASK1_INV : kolt::CONV_MASK1;
    }
    if (dotState) return state == kolt::NOZZLE_EDGE_A ? kolt::CONV_SPLIT_A : kolt::CONV_SPLIT_B;
    return alt ? kolt::CONV_SPLIT_B : kolt::CONV_SPLIT_A;
}

int KoltSeqSendRow(KOLT_Job* job, kolt::CCmdWriter& w, int32_t got, int64_t rowBytes) noexcept {
    if (got < 0) return w.Row(nullptr);
    if (got < rowBytes) std::memset(job->rowBuffer + got, 0, size_t(rowBytes - got));
    return w.Row(job->rowBuffer);
}

namespace {

int Advance(KOLT_Job* job, KoltSequencer* s) {
    if (kolt::PlanPasses(s->plan) <= s->passCount + 1) {
        job->finished = 1;
        return KOLT_OK;
    }
    ++s->passCount;
    if (!AssignPass(s, s->passCount, s->maxOffset, job)) return 222;
    SetCurrent(job, s, s->plan.rec.y);
    return KOLT_OK;
}

// The pass line of an edge entry that matches no pass.
constexpr int32_t kNoSwitchPass = -32768;

int SwitchAt(KOLT_Job* job, KoltSequencer* s, const KoltEdgeEntry& e) {
    const KoltPhaseSet& ph = Phases(job);
    // The next stretch starts at the switch line and runs to the page's end.
    // The plan before printed every line above the switch line; the new one
    // starts its rows there.
    s->startLine = std::max<int32_t>(0, e.switchLine);
    int rc = LayPlan(job, s, ph.planKind[e.kind], e.switchLine, e.lastLine + 1);
    if (rc) return rc;
    s->planKind = e.kind;
    s->yBase = e.switchLine;
    s->passCount = 0;
    if (!AssignPass(s, 0, s->maxOffset, job)) return 226;
    SetCurrent(job, s, s->plan.rec.y);
    job->edgeState = e.kind == 1 ? 3 : 1;
    // The entry is used up. Left as it was, it would be read again two
    // switches on, and a later plan whose passes come by its pass line would
    // switch back to the old stretch: the head would feed back up the page
    // and print that stretch twice.
    s->edges[s->edgeRead].passY = kNoSwitchPass;
    s->edgeRead ^= 1;
    return KOLT_OK;
}

// Whether a plan that takes over at `line` (printing its rows from there)
// leaves the passes already written alone: those lie at or above the current
// pass `curY`, and reach a head span below it.
bool ClearOfWrittenPasses(const KoltSequencer* s, int32_t curY, int64_t line) {
    const int64_t reach = int64_t(curY) + int64_t(s->plan.group.pitch) * std::max<int32_t>(s->plan.nozzleCount - 1, 0) +
                          std::max<int32_t>(s->maxOffset, 0);
    return line > reach;
}

int BlankSkip(KOLT_Job* job, KoltSequencer* s) {
    const KoltModeRecord& m = *job->mode;
    const int32_t D = m.passPeriod > 0 ? m.passPeriod : 1;
    if (!job->blankSkipOn || job->passCounter % D != 0) return KOLT_OK;
    const int64_t c = int64_t(job->curY) + m.blankSkipReach;
    if (s->endPhaseExists && c >= s->endPhaseY) {
        job->blankSkipOn = 0;
        return KOLT_OK;
    }
    const int64_t b = int64_t(job->curY) + m.blankSkipStart;
    const int32_t f = s->minOffset;
    if (f < 0) {
        for (int i = 0; i < s->planeCount; ++i) {
            const int64_t from = std::max<int64_t>(0, b + s->planeOffset[i]);
            for (int64_t l = from; l <= b; ++l)
                if (LineReadable(job, int32_t(l)) && (KoltStorePresence(job->store, int32_t(l)) & (1u << i)))
                    return KOLT_OK;
        }
    }
    const int64_t to = std::min<int64_t>(c, int64_t(job->count) - 1);
    if (to < b) return KOLT_OK;
    int32_t e = KoltStoreFirstInked(job->store, int32_t(b), int32_t(to - b + 1));
    if (e == int32_t(b)) return KOLT_OK;
    if (e < 0) {
        job->skipPasses = int16_t(D);
        return KOLT_OK;
    }
    const int32_t inked = e;
    if (f < 0) {
        const int32_t gmax = std::min<int32_t>(job->count - e - 1, -f);
        int32_t grow = gmax;
        for (int i = 0; i < s->planeCount; ++i) {
            const int32_t off = s->planeOffset[i];
            if (off == f) continue;
            const int32_t run = KoltStoreBlankRun(job->store, e, std::min<int32_t>(gmax, off - f), i) - off;
            grow = std::min(grow, run);
        }
        e += grow;
    }
    // The restarted plan prints every line from e + f on in full. That is
    // sound only when the passes already written reach no line there and
    // the lines the old plan left unfinished (from the current pass's
    // lowest row on) hold no dots: otherwise rows print twice or are lost.
    const int32_t low = job->curY + std::min<int32_t>(f, 0);
    if (!ClearOfWrittenPasses(s, job->curY, int64_t(e) + std::min<int32_t>(f, 0))) return KOLT_OK;
    if (inked > low && KoltStoreFirstInked(job->store, low, inked - low) >= 0) return KOLT_OK;
    return Replan(job, s, 2, e, nullptr);
}

int EdgeSearch(KOLT_Job* job, KoltSequencer* s) {
    const KoltModeRecord& m = *job->mode;
    if (!m.planeMaskFlag) return KOLT_OK;
    // A new plan's first passes lie above its switch line: searching there
    // again would find the previous stretch's gap or ink and switch back for
    // ever. Starting at the switch line makes every switch line lie below
    // the one before it, so the page ends on any table.
    // Lines past the stored ones are not read: their ring slots still hold
    // lines a ring length above.
    const int64_t end = std::min<int64_t>(int64_t(job->curY) + std::min<int64_t>(2ll * m.gapLength, INT32_MAX / 2),
                                          job->count);
    const int32_t from = std::max(job->curY, s->yBase);
    if (end <= from) return KOLT_OK;
    const int32_t span = int32_t(std::min<int64_t>(end - from, INT32_MAX / 2));
    if (job->edgeState == 1) {
        const int32_t gap = KoltStoreFirstGap(job->store, from, span);
        // The plan ends at the gap and the next one prints from there: the
        // passes already written must not reach it, or its rows print twice.
        if (gap < 0 || !ClearOfWrittenPasses(s, job->curY, gap)) return KOLT_OK;
        int32_t lastY = 0;
        if (int rc = Replan(job, s, 1, gap, &lastY)) return rc;
        s->edges[s->edgeWrite] = {1, lastY, gap, job->pageEnd - 1};
        job->edgeState = 2;
        s->edgeWrite ^= 1;
    } else if (job->edgeState == 3) {
        const int32_t line = KoltStoreFirstSelected(job->store, from, span);
        if (line < 0 || !ClearOfWrittenPasses(s, job->curY, line)) return KOLT_OK;
        int32_t lastY = 0;
        if (int rc = Replan(job, s, 0, line, &lastY)) return rc;
        s->edges[s->edgeWrite] = {0, lastY, line, job->pageEnd - 1};
        job->edgeState = 4;
        s->edgeWrite ^= 1;
    }
    return KOLT_OK;
}

int BottomCheck(KOLT_Job* job, KoltSequencer* s) {
    if (!job->bottomPending || job->count < job->pageEnd) return KOLT_OK;
    job->bottomPending = 0;
    const int32_t mid = s->bottomPassY + s->bottomSpan;
    const bool below = mid < job->count && KoltStoreFirstInked(job->store, mid, job->count - mid) >= 0;
    const bool inside = s->bottomSpan > 0 && KoltStoreFirstInked(job->store, s->bottomPassY, s->bottomSpan) >= 0;
    if (below || !inside) return KOLT_OK;
    if (int rc = Replan(job, s, 3, 0, nullptr)) return rc;
    job->blankSkipOn = 0;
    job->skipPasses = 0;
    return KOLT_OK;
}

// Where the bottom plan ends and which pass starts it.
int BottomPlacement(KOLT_Job* job, KoltSequencer* s) {
    const KoltPhaseSet& ph = Phases(job);
    const KoltModeRecord& m = *job->mode;
    const int64_t base = int64_t(job->pageEnd) + int64_t(m.vres) * ph.headBottomOffset / std::max<int>(ph.baseResolution, 1);
    int64_t bottom = base + ph.bottomDistance;
    if (ph.bottomDistance == 0) {
        const int gi = ph.planKind[3];
        int64_t maxFirst = INT32_MIN, minLast = INT32_MAX;
        if (gi >= 0 && gi < s->groupCount)
            for (int32_t i = 0; i < s->groups[gi].tableCount; ++i) {
                const kolt::CPassTable& t = s->groups[gi].tables[i];
                if (t.type != kolt::PASS_END) continue;
                maxFirst = std::max<int64_t>(maxFirst, t.firstY);
                minLast = std::min<int64_t>(minLast, t.lastY);
            }
        bottom = maxFirst == INT32_MIN ? base : base + maxFirst - minLast;
    }
    s->bottomY = int32_t(std::clamp<int64_t>(bottom, INT32_MIN / 2, INT32_MAX / 2));
    const CPlan& p = s->plan;
    int ref = -1;
    for (int32_t i = 0; i < p.group.tableCount; ++i)
        if (p.tables[i].type == kolt::PASS_BOTTOM) ref = i;
    const bool bottomRef = ref >= 0;
    if (!bottomRef) ref = p.iBody;
    if (ref < 0) return 241;
    const kolt::CPassTable& t = p.tables[ref];
    // A page too short to hold the bottom plan's start prints without it: the
    // bottom plan only ends a page early below its last inked line.
    const int64_t limit = base - int64_t(p.group.pitch) * (p.nozzleCount - 1);
    if (t.firstY > limit) return KOLT_OK;
    int64_t q = (limit - t.firstY) / t.cycleFeed * t.feedCount;
    int32_t y = kolt::PassY(t, int32_t(q));
    for (int i = 0; i <= t.feedCount && y < limit; ++i) y = kolt::PassY(t, int32_t(++q));
    if (q >= (bottomRef ? p.bottomPasses : p.bodyPasses)) return KOLT_OK;
    job->bottomPending = 1;
    s->bottomPassY = y + s->minOffset;
    s->bottomSpan = s->bottomY - y;
    return KOLT_OK;
}

}  // namespace

int KoltSeqCreate(KOLT_Job* job) noexcept {
    auto* s = static_cast<KoltSequencer*>(KoltAllocZero(job->callbacks, sizeof(KoltSequencer)));
    if (!s) return KOLT_E_SEQ_ALLOC;
    job->seq = s;
    s->job = job;
    if (int rc = AdaptGroups(job, s)) return rc;
    if (s->maxNozzles > 0 && !KoltAllocArray(job->callbacks, s->estimateRows, uint64_t(s->maxNozzles)))
        return KOLT_E_SEQ_ALLOC;

    const KoltModeRecord& m = *job->mode;
    const kolt::ConvertSetup cs = kolt::MakeConvertSetup(m);
    const kolt::ConvertHost ch{job->callbacks.Alloc, job->callbacks.Free};
    if (int rc = kolt::CDotConverter::Create(ch, cs, &s->conv)) return rc;

    const kolt::WriterParams p = kolt::MakeWriterParams(*job->tables->writer);
    const kolt::WriterHost wh{job->callbacks.Alloc, job->callbacks.Free, job->callbacks.Write,
                              job->callbacks.WriteContext};
    return kolt::CCmdWriter::Create(wh, p, uint32_t(job->bufferWidth), &s->writer);
}

void KoltSeqRelease(KOLT_Job* job) noexcept {
    KoltSequencer* s = job ? job->seq : nullptr;
    if (!s) return;
    KoltSeqReleasePage(job);
    kolt::CPlan& p = s->plan;
    const kolt::CPlanMemory mem = PlanMem(job);
    kolt::PlanRelease(p, mem);
    kolt::CDotConverter::Release(s->conv);
    kolt::CCmdWriter::Release(s->writer);
    KoltFree(job->callbacks, s->estimateRows);
    KoltFree(job->callbacks, s->groups);
    KoltFree(job->callbacks, job->seq);
}

void KoltSeqReleasePage(KOLT_Job* job) noexcept {
    KoltSequencer* s = job ? job->seq : nullptr;
    if (!s || !s->pageOpen) return;
    kolt::PlanRelease(s->plan, PlanMem(job));
    s->pageOpen = false;
}

int KoltSeqStartPage(KOLT_Job* job) noexcept {
    KoltSequencer* s = job->seq;
    const KoltModeRecord& m = *job->mode;
    const KoltPhaseSet& ph = Phases(job);
    s->conv->StartPage(job->dotShift);
    // Lines stored bank by bank are read by the converter alone: not in
    // paired modes (the combiners read them as they came) nor where the
    // compression estimate reads them (interleave width 1 or less).
    s->linesByBank = s->conv->StoresByBank() && !m.pairingFlag && m.interleaveWidth > 1 &&
                     job->roundedLineBytes % s->conv->Gather() == 0;
    KoltStoreSetLayout(job->store, s->linesByBank ? &StoreLineByBank : nullptr, s->conv);
    s->linesByBank = s->linesByBank && job->store->layout != nullptr;
    if (int rc = HeadOffsets(job, s)) return rc;
    s->endPhaseExists = 0;
    s->endPhaseY = 0;
    s->bottomPassY = s->bottomSpan = 0;
    s->edges[0] = {0, kNoSwitchPass, 0, 0};
    s->edges[1] = {0, kNoSwitchPass, 0, 0};
    s->edgeWrite = s->edgeRead = 0;
    s->cycleIndex = s->cycleCount = 0;
    s->planKind = 0;
    s->startLine = 0;
    if (int rc = LayPlan(job, s, ph.planKind[0], 0, job->pageEnd)) return rc;
    if (kolt::PlanPasses(s->plan) <= 0) {
        job->finished = 1;   // nothing to print: only the page header goes out
        SetCurrent(job, s, 0);
    } else {
        if (!AssignPass(s, 0, s->maxOffset, job)) return 223;
        SetCurrent(job, s, s->plan.rec.y);
    }
    const CPlan& p = s->plan;
    if (m.blankSkipFlag && p.endPasses > 0) {
        if (!AssignPass(s, p.topPasses + p.bodyPasses + p.bottomPasses, s->maxOffset, job)) return 224;
        s->endPhaseExists = 1;
        s->endPhaseY = p.rec.y;
    }
    job->bottomPending = 0;
    if (m.bottomPhaseFlag && !job->finished)
        if (int rc = BottomPlacement(job, s)) return rc;
    s->writer->SetY(s->startY);
    const bool headerFeed = job->modeArgs.variant == 2 && (job->pageFlags & KOLT_PAGE_FEEDSTART_IN_HEADER) &&
                            job->feedStartPending;
    if (headerFeed) job->feedStartPending = 0;
    return s->writer->PageHeader(job->curY, headerFeed);
}

int KoltSeqFeedStart(KOLT_Job* job) noexcept {
    job->feedStartPending = 0;
    return job->seq->writer->FeedStart(job->curY);
}

namespace {

// Passes of a continuous page that depend on where the page ends: those past
// the body, and those with rows at or below the end. A page that grows line
// by line never lets the loop reach the latter (their lines are not all
// stored before the page grows); a caller skipping lines can run the page into
// its end first, and a pass written then would have its rows below the end cut
// off for good (after the growth the re-plan counts it as done), a body pass
// that shares its rows with a later phase its other dot phase too. They wait
// for the growth, their lines still in the ring (a head span is shorter).
bool WaitsForPageEnd(const KOLT_Job* job, const KoltSequencer* s) {
    const CPlan& p = s->plan;
    if (s->passCount >= p.topPasses + p.bodyPasses) return true;
    return int64_t(job->curY) + int64_t(p.group.pitch) * (p.nozzleCount - 1) >= job->pageEnd;
}

}  // namespace

int KoltPassLoop(KOLT_Job* job, bool flush) noexcept {
    KoltSequencer* s = job->seq;
    if (!s || !s->pageOpen) return KOLT_OK;
    const KoltModeRecord& m = *job->mode;
    while (job->count >= job->storedThreshold && !job->finished) {
        if (int rc = BottomCheck(job, s)) return rc;
        if (int rc = BlankSkip(job, s)) return rc;
        if (int rc = EdgeSearch(job, s)) return rc;
        if (job->continuation) {
            job->continuation = 0;
            if (int rc = Replan(job, s, -1, job->pageEnd, nullptr)) return rc;
            // The old end held the pass back; with the end moved down, its
            // lines below the old end must be stored before it is written.
            job->storedThreshold = int32_t(std::min<int64_t>(int64_t(m.ringLines) + job->lowY, job->pageEnd));
            if (job->count < job->storedThreshold) break;
        }
        // A continuous page's end is not known until EndPage: its end passes
        // wait, or a later growth would re-plan rows they already printed.
        // Their lines stay in the ring: the end starts less than a ring above
        // the page end, and the page grows before a line past it is stored.
        if (job->modeArgs.variant == 3 && !flush && WaitsForPageEnd(job, s)) break;
        // A skipped pass is one the blank search found empty at its first
        // line only; its lower rows may still hold dots, so it is written all
        // the same (a pass without data writes nothing anyway).
        if (job->skipPasses > 0) --job->skipPasses;
        if (int rc = m.pairingFlag ? KoltWritePairedBand(job, s) : WriteBand(job, s)) {
            // A refused write leaves the stream to the caller; any other
            // failure stops between planes, and the band is ended there.
            if (rc < kolt::KOLT_E_WRITE_UNIT || rc > kolt::KOLT_E_WRITE_FEEDSTART) s->writer->CloseOpenBand();
            return rc;
        }
        const KoltEdgeEntry& e = s->edges[s->edgeRead];
        if (job->curY == e.passY) {
            if (int rc = SwitchAt(job, s, e)) return rc;
        } else if (int rc = Advance(job, s)) {
            return rc;
        }
        job->storedThreshold = int32_t(std::min<int64_t>(int64_t(m.ringLines) + job->lowY, job->pageEnd));
        ++job->passCounter;
        if (m.interleaveUsed && m.cycleCount > 0) {
            ++s->cycleCount;
            if (s->cycleCount >= m.cycleLengths[s->cycleIndex]) {
                s->cycleCount = 0;
                s->cycleIndex = (s->cycleIndex + 1) % m.cycleCount;
            }
        }
    }
    return KOLT_OK;
}

uint64_t KoltSeqSize(const KOLT_Job* job) noexcept {
    const KoltSequencer* s = job->seq;
    uint64_t best = 0;
    if (s) {
        for (int32_t g = 0; g < s->groupCount; ++g) {
            // Laid out without allocating: the counts alone size the plan.
            CPlan p{};
            kolt::CPassTable tables[64];
            const kolt::CPhaseGroup& grp = s->groups[g];
            if (grp.tableCount > 64) continue;
            std::memcpy(tables, grp.tables, sizeof(kolt::CPassTable) * size_t(grp.tableCount));
            p.group = grp;
            p.tables = tables;
            p.group.tables = tables;
            if (kolt::Layout(p, job->pageLines, 0, nullptr)) continue;
            best = std::max<uint64_t>(best, 5ull * uint64_t(p.nozzleCount) + 6ull * uint64_t(std::max(p.endPasses, 0)) +
                                                72ull * uint64_t(grp.tableCount));
        }
    }
    return sizeof(KoltSequencer) + best;
}

bool KoltSeqLineReadable(const KOLT_Job* job, int32_t line) noexcept { return LineReadable(job, line); }
