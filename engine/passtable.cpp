// Pass layout and nozzle assignment.
//
// A pass prints nozzle i of its range on line y + i x pitch. The layout turns
// a phase group's tables (first and last lines relative to the group or to the
// page end) into page lines and pass counts per phase; the assignment answers,
// for the n-th pass of the plan, which nozzles print, in which state, and
// which row of which pass each nozzle stands for.
#include "engine/passtable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kolt {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) noexcept {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t FloorMod(int64_t a, int64_t b) noexcept { return a - FloorDiv(a, b) * b; }

// Page lines are 32-bit; layouts of absurd tables saturate instead of wrapping.
int32_t Clamp32(int64_t v) noexcept {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min() / 2;
    constexpr int64_t hi = std::numeric_limits<int32_t>::max() / 2;
    return int32_t(std::clamp(v, lo, hi));
}

CNozzleRange RangeOf(const CPassTable& t, int32_t p) noexcept {
    if (t.feedCount <= 0) return {0, 0};
    const int64_t i = FloorMod(int64_t(p) + t.startIndex, t.feedCount);
    return {t.ranges[2 * i], t.ranges[2 * i + 1]};
}

int SelectorOf(const CPassTable& t, int32_t p) noexcept {
    if (t.selectorCount <= 0) return 0;
    return t.selectors[FloorMod(int64_t(p) + t.selectorStart, t.selectorCount)];
}

bool SelectorsMatch(int a, int b) noexcept { return a == b || a == 0 || b == 0; }

bool IsEdgeOrBody(int16_t type) noexcept {
    return type == PASS_TOP || type == PASS_BODY || type == PASS_EDGE_TOP || type == PASS_EDGE_END;
}

// Top and body tables count their dot phases back from the body's end so that
// the last body pass always has the same phase whatever the page length.
int SubPassOf(const CPlan& plan, const CPassTable& t, int32_t p) noexcept {
    const int k = t.subPassCount;
    if (k <= 0) return 0;
    if (IsEdgeOrBody(t.type)) {
        const int64_t idx = FloorMod(int64_t(p) + k - FloorMod(plan.bodyPasses, k), k);
        return t.subPasses[idx];
    }
    return t.subPasses[FloorMod(p, k)];
}

// Passes counted from first to last line; o moves the start (the lagging
// planes' offset) for the tables that end the page.
int32_t CountPasses(const CPassTable& t, int32_t o) noexcept {
    if (t.feedCount <= 0 || t.cycleFeed <= 0) return 0;
    const int64_t span = int64_t(t.lastY) - t.firstY - o;
    if (span < 0) return 0;
    int64_t c = (span / t.cycleFeed) * t.feedCount;
    int64_t y = int64_t(t.firstY) + o + (c / t.feedCount) * t.cycleFeed;
    int32_t i = int32_t(FloorMod(t.startIndex, t.feedCount));
    // The rest of the span is below one cycle: at most n more passes.
    for (int guard = 0; y <= t.lastY && guard <= t.feedCount; ++guard) {
        ++c;
        y += t.feeds[i];
        i = (i + 1) % t.feedCount;
    }
    return Clamp32(c);
}

// Walks the passes q < count of table t whose rows may reach [yLo, yHi],
// calling f(q, yq) for each; stepping is incremental (no per-pass sums).
template <class F>
void ForPassesNear(const CPassTable& t, int32_t count, int64_t yLo, int64_t yHi, int pitch, F&& f) {
    if (t.feedCount <= 0 || t.cycleFeed <= 0 || count <= 0) return;
    int16_t maxEnd = 0;
    for (int i = 0; i < t.feedCount; ++i) maxEnd = std::max(maxEnd, t.ranges[2 * i + 1]);
    const int64_t from = yLo - int64_t(pitch) * maxEnd;
    int64_t q = (FloorDiv(from - t.firstY, t.cycleFeed) - 1) * t.feedCount;
    if (q < 0) q = 0;
    if (q >= count) return;
    int64_t yq = PassY(t, int32_t(q));
    int32_t ci = int32_t(FloorMod(q + t.startIndex, t.feedCount));
    for (; q < count && yq <= yHi; ++q) {
        if (yq >= from) f(int32_t(q), int32_t(yq));
        yq += t.feeds[ci];
        ci = (ci + 1 == t.feedCount) ? 0 : ci + 1;
    }
}

int32_t TableCount(const CPlan& plan, int idx) noexcept {
    const CPassTable& t = plan.tables[idx];
    if (idx == plan.iTop) return plan.topPasses;
    if (idx == plan.iBody) return plan.bodyPasses;
    if (idx == plan.iBottom) return plan.bottomPasses;
    return t.passCount;
}

struct CAssignCtx {
    CPlan& plan;
    CPassRecord& rec;
    int pitch;
    int n;           // nozzle count
    int self;        // table index of the pass being assigned (-1: end range)
    int32_t selfPass;
};

// Rows of pass (yq, range) that this pass prints too: f(i, j) with i this
// pass's nozzle and j the other pass's nozzle.
template <class F>
void ForSharedRows(const CAssignCtx& c, int32_t yq, CNozzleRange rq, F&& f) {
    const int64_t dy = int64_t(yq) - c.rec.y;
    if (FloorMod(dy, c.pitch) != 0) return;   // other nozzle grid: no common line
    const int64_t shift = dy / c.pitch;
    for (int j = rq.first; j < rq.end; ++j) {
        const int64_t i = shift + j;
        if (i >= 0 && i < c.n) f(int(i), j);
    }
}

// Overlap with the passes of one table: rows also printed by another pass of
// the same selector take newState (split by dot phase). For the combined
// states only passes of another dot phase count, and the row index follows them.
// Only rows on lines up to lastLine take part (the body's overlap with the
// bottom passes stops at the bottom table's last line).
void OverlapTable(CAssignCtx& c, int idx, uint8_t newState, bool combined, int64_t lastLine = INT64_MAX) {
    const CPassTable& t = c.plan.tables[idx];
    const int32_t count = TableCount(c.plan, idx);
    const int64_t yLo = c.rec.y, yHi = int64_t(c.rec.y) + int64_t(c.pitch) * c.n;
    ForPassesNear(t, count, yLo, yHi, c.pitch, [&](int32_t q, int32_t yq) {
        if (idx == c.self && q == c.selfPass) return;
        if (!SelectorsMatch(SelectorOf(t, q), c.rec.selector)) return;
        if (combined && SubPassOf(c.plan, t, q) == c.rec.subPass) return;
        const CNozzleRange rq = RangeOf(t, q);
        ForSharedRows(c, yq, rq, [&](int i, int j) {
            const uint8_t s = c.rec.state[i];
            if (s < NOZZLE_PLAIN || s > NOZZLE_EDGE_B) return;
            if (int64_t(c.rec.y) + int64_t(c.pitch) * i > lastLine) return;
            c.rec.state[i] = newState;
            if (combined) {
                c.rec.row[i] = j - rq.first;
                c.rec.altPhase = int16_t(q);
            }
        });
    });
}

// Overlap with the end phase's passes (their ranges come from the end list).
void OverlapEnd(CAssignCtx& c, bool skipSelf, int32_t selfEnd) {
    const CPlan& plan = c.plan;
    if (plan.iEnd < 0 || !plan.endRanges) return;
    const CPassTable& t = plan.tables[plan.iEnd];
    const int64_t yLo = c.rec.y, yHi = int64_t(c.rec.y) + int64_t(c.pitch) * c.n;
    // End ranges are built for the table's own cycle; walk the passes by line.
    CPassTable probe = t;
    // The window walk needs each pass's widest range: the end list may be wider
    // than the table's cycle ranges only by construction, never past them.
    ForPassesNear(probe, plan.endPasses, yLo, yHi, c.pitch, [&](int32_t e, int32_t ye) {
        if (skipSelf && e == selfEnd) return;
        const CEndRange& er = plan.endRanges[e];
        if (er.first >= er.end) return;
        if (!SelectorsMatch(er.selector, c.rec.selector)) return;
        ForSharedRows(c, ye, CNozzleRange{er.first, er.end}, [&](int i, int) {
            const uint8_t s = c.rec.state[i];
            if (s >= NOZZLE_PLAIN && s <= NOZZLE_EDGE_B) c.rec.state[i] = NOZZLE_OVERLAP;
        });
    });
}

// Edge-band rows: nozzles in state 1 that a pass of table idx also prints
// take newState, with that pass's band position and number.
void MarkEdgeRows(CAssignCtx& c, int idx, uint8_t newState, bool laterOnly) {
    const CPassTable& t = c.plan.tables[idx];
    const int64_t yLo = c.rec.y, yHi = int64_t(c.rec.y) + int64_t(c.pitch) * c.n;
    ForPassesNear(t, t.passCount, yLo, yHi, c.pitch, [&](int32_t q, int32_t yq) {
        if (laterOnly && idx == c.self && q <= c.selfPass) return;
        if (SelectorOf(t, q) != c.rec.selector) return;
        const CNozzleRange rq = RangeOf(t, q);
        ForSharedRows(c, yq, rq, [&](int i, int j) {
            if (c.rec.state[i] != NOZZLE_PLAIN) return;
            c.rec.state[i] = newState;
            c.rec.row[i] = j - rq.first;
            c.rec.altPhase = int16_t(q);
        });
    });
}

// Top phase: rows that a later pass of the same selector prints are left to it.
void ClearLater(CAssignCtx& c, int idx) {
    const CPassTable& t = c.plan.tables[idx];
    const int32_t count = TableCount(c.plan, idx);
    const int64_t yLo = c.rec.y, yHi = int64_t(c.rec.y) + int64_t(c.pitch) * c.n;
    ForPassesNear(t, count, yLo, yHi, c.pitch, [&](int32_t q, int32_t yq) {
        if (idx == c.self && q <= c.selfPass) return;
        if (SelectorOf(t, q) != c.rec.selector) return;
        ForSharedRows(c, yq, RangeOf(t, q), [&](int i, int) {
            if (c.rec.state[i] == NOZZLE_PLAIN) c.rec.state[i] = NOZZLE_OFF;
        });
    });
}

void MarkRange(CAssignCtx& c, int32_t yq, CNozzleRange r, uint8_t state) {
    ForSharedRows(c, yq, r, [&](int i, int j) {
        c.rec.state[i] = state;
        c.rec.row[i] = j - r.first;
    });
}

// The pass of an edge or combined table that runs with the pass on line y
// (the tables share the body's feeds, so it is the pass with the same line).
int32_t PassAtLine(const CPassTable& t, int32_t count, int32_t y, int pitch) {
    int32_t found = -1;
    ForPassesNear(t, count, y, y, pitch, [&](int32_t q, int32_t yq) {
        if (found < 0 && yq == y) found = q;
    });
    return found;
}

// Body pass: the edge band of the edge table's pass on the same line.
void MarkBand(CAssignCtx& c, const CPassTable& t, uint8_t state) {
    const int32_t q = PassAtLine(t, t.passCount, c.rec.y, c.pitch);
    if (q >= 0) MarkRange(c, c.rec.y, RangeOf(t, q), state);
}

int AltFromIndex(int64_t v, int32_t period) noexcept {
    if (period <= 0) return int(FloorMod(v, 2));
    return int(FloorMod(FloorMod(FloorDiv(v, period), 2) + FloorMod(v, period), 2));
}

// Continuation entries handed from the body cycle to the end phase.
struct CContEntry {
    int16_t first;
    int16_t end;
    uint8_t selector;
    uint8_t subPass;
    int32_t y;
};

// Entry c gives its rows up to line yEnd; what it cannot cover is handed to the
// next entry of a matching selector whose first row lies on the handed line.
void GiveUpRows(CContEntry* cont, int32_t count, int32_t c, int64_t yEnd, int pitch) {
    for (int guard = 0; guard < count && c < count; ++guard) {
        CContEntry& e = cont[c];
        const int64_t d = (yEnd - e.y) / pitch;
        if (e.end >= d) {
            e.first = int16_t(std::max<int64_t>(e.first, d));
            return;
        }
        const int64_t handed = int64_t(e.y) + int64_t(pitch) * e.end;
        const uint8_t sel = e.selector;
        e.first = e.end;   // used up
        int32_t next = -1;
        for (int32_t c2 = c + 1; c2 < count; ++c2) {
            const CContEntry& f = cont[c2];
            if (f.first >= f.end || !SelectorsMatch(f.selector, sel)) continue;
            if (int64_t(f.y) + int64_t(pitch) * f.first == handed) { next = c2; break; }
        }
        if (next < 0) return;
        c = next;
    }
}

void* Alloc(const CPlanMemory& m, uint64_t cb) noexcept {
    if (cb == 0 || cb > 0xFFFFFFFFull) return nullptr;
    return m.pfnAlloc(m.ctx, uint32_t(cb));
}

void FreeP(const CPlanMemory& m, void*& p) noexcept {
    if (p) m.pfnFree(m.ctx, p);
    p = nullptr;
}

int BuildEndRanges(CPlan& plan, const CPlanMemory& mem) {
    const CPassTable& t2 = plan.tables[plan.iEnd];
    const CPassTable& t5 = plan.tables[plan.iCont];
    const int pitch = plan.group.pitch;
    const int32_t before = plan.iBottom >= 0 ? plan.bottomPasses : plan.bodyPasses;
    void* pc = Alloc(mem, uint64_t(plan.continuationPasses) * sizeof(CContEntry));
    if (!pc) return PLAN_ALLOC_FAILED;
    auto* cont = static_cast<CContEntry*>(pc);
    for (int32_t c = 0; c < plan.continuationPasses; ++c) {
        const int32_t p = before + c;
        const CNozzleRange r = RangeOf(t5, p);
        cont[c].first = r.first;
        cont[c].end = r.end;
        cont[c].selector = uint8_t(SelectorOf(t5, p));
        cont[c].subPass = uint8_t(t5.subPassCount > 0 ? t5.subPasses[FloorMod(p, t5.subPassCount)] : 0);
        cont[c].y = Clamp32(int64_t(PassY(t5, p)) + plan.minOffset);
    }
    for (int32_t e = 0; e < plan.endPasses; ++e) {
        const int64_t ye = int64_t(PassY(t2, e)) + plan.minOffset;
        const CNozzleRange r = RangeOf(t2, e);
        const int64_t yEnd = ye + int64_t(pitch) * r.end;
        bool hit = false;
        for (int l = r.first; l < r.end && !hit; ++l) {
            const int64_t line = ye + int64_t(pitch) * l;
            for (int32_t c = 0; c < plan.continuationPasses; ++c) {
                const CContEntry& ce = cont[c];
                if (ce.y > t5.lastY) break;
                if (ce.first >= ce.end) continue;
                if (int64_t(ce.y) + int64_t(pitch) * ce.first != line) continue;
                plan.endRanges[e] = {int16_t(l), r.end, ce.selector, ce.subPass};
                GiveUpRows(cont, plan.continuationPasses, c, yEnd, pitch);
                hit = true;
                break;
            }
        }
    }
    FreeP(mem, pc);
    return 0;
}

// Does a body, bottom or edge-band pass of this selector print the line?
bool LinePrintedBefore(const CPlan& plan, int64_t line, int selector) {
    const int pitch = plan.group.pitch;
    for (int32_t idx = 0; idx < plan.group.tableCount; ++idx) {
        const CPassTable& t = plan.tables[idx];
        if (t.type != PASS_BODY && t.type != PASS_BOTTOM && t.type != PASS_EDGE_TOP &&
            t.type != PASS_EDGE_END)
            continue;
        bool found = false;
        ForPassesNear(t, TableCount(plan, idx), line, line, pitch, [&](int32_t q, int32_t yq) {
            if (found || !SelectorsMatch(SelectorOf(t, q), selector)) return;
            const int64_t d = line - yq;
            if (FloorMod(d, pitch) != 0) return;
            const CNozzleRange r = RangeOf(t, q);
            if (d / pitch >= r.first && d / pitch < r.end) found = true;
        });
        if (found) return true;
    }
    return false;
}

// With a bottom phase the end passes start below whatever the body, bottom
// and edge bands already print, so that no line is printed twice.
void BottomTrim(CPlan& plan) {
    const CPassTable& t2 = plan.tables[plan.iEnd];
    const int pitch = plan.group.pitch;
    for (int32_t e = 0; e < plan.endPasses; ++e) {
        CEndRange& er = plan.endRanges[e];
        const int64_t ye = PassY(t2, e);
        while (er.first < er.end && LinePrintedBefore(plan, ye + int64_t(pitch) * er.first, er.selector))
            ++er.first;
    }
}

// Last pass of the tables of the given types whose first nozzle still lands
// above the page end (for the lagging planes too), counting back from 'from'.
int32_t TrimPasses(const CPlan& plan, int32_t from, int16_t typeA, int16_t typeB) {
    const int pitch = plan.group.pitch;
    for (int32_t p = from; p >= 0; --p) {
        for (int32_t idx = 0; idx < plan.group.tableCount; ++idx) {
            const CPassTable& t = plan.tables[idx];
            if (t.type != typeA && t.type != typeB) continue;
            if (t.feedCount <= 0) continue;
            const int64_t line = int64_t(PassY(t, p)) + plan.minOffset + int64_t(pitch) * RangeOf(t, p).first;
            if (line < plan.pageEnd) return p + 1;
        }
    }
    return 0;
}

}  // namespace

int32_t PassY(const CPassTable& t, int32_t p) noexcept {
    if (t.feedCount <= 0 || p <= 0) return t.firstY;
    const int32_t n = t.feedCount;
    int64_t y = int64_t(t.firstY) + int64_t(p / n) * t.cycleFeed;
    const int32_t s = int32_t(FloorMod(t.startIndex, n));
    for (int32_t i = 0; i < p % n; ++i) y += t.feeds[(s + i) % n];
    return Clamp32(y);
}

int PlanCopyGroup(CPlan& plan, const CPhaseGroup& group, const CPlanMemory& mem) noexcept {
    PlanRelease(plan, mem);
    plan.group = group;
    plan.group.tables = nullptr;
    if (group.tableCount < 0 || group.tableCount > 0x7FFF) return PLAN_BAD_TABLE;
    if (group.tableCount > 0) {
        void* p = Alloc(mem, uint64_t(group.tableCount) * sizeof(CPassTable));
        if (!p) return PLAN_ALLOC_FAILED;
        plan.tables = static_cast<CPassTable*>(p);
        std::memcpy(plan.tables, group.tables, size_t(group.tableCount) * sizeof(CPassTable));
    }
    plan.group.tables = plan.tables;
    return 0;
}

void PlanRelease(CPlan& plan, const CPlanMemory& mem) noexcept {
    void* p = plan.tables;
    FreeP(mem, p);
    p = plan.endRanges;
    FreeP(mem, p);
    p = plan.rec.state;
    FreeP(mem, p);
    p = plan.rec.row;
    FreeP(mem, p);
    plan = CPlan{};
}

int Layout(CPlan& plan, int32_t pageEnd, int32_t minOffset, const CPlanMemory* mem) noexcept {
    CPhaseGroup& g = plan.group;
    plan.pageEnd = pageEnd;
    plan.minOffset = minOffset < 0 ? minOffset : 0;
    plan.topPasses = plan.bodyPasses = plan.bottomPasses = plan.endPasses = 0;
    plan.continuationPasses = 0;
    plan.nozzleCount = plan.rowCount = 0;
    plan.y1 = plan.y2 = plan.y6 = 0;
    plan.iTop = plan.iBody = plan.iEnd = plan.iCont = plan.iBottom = -1;
    if (g.pitch <= 0) return PLAN_BAD_TABLE;   // rows would not advance down the page

    int64_t sumB = 0, sumC = 0;
    for (int i = 0; i < g.endAlignCount; ++i) sumB += g.endPeriods[i];
    for (int i = 0; i < g.bottomAlignCount; ++i) sumC += g.bottomPeriods[i];

    int16_t maxEnd = 0;
    for (int32_t idx = 0; idx < g.tableCount; ++idx) {
        CPassTable& t = plan.tables[idx];
        int64_t sum = 0;
        for (int i = 0; i < t.feedCount; ++i) {
            if (t.feeds[i] < 0) return PLAN_BAD_TABLE;   // passes must move down the page
            sum += t.feeds[i];
            maxEnd = std::max(maxEnd, t.ranges[2 * i + 1]);
        }
        if (t.feedCount <= 0 || sum <= 0) return PLAN_BAD_TABLE;   // a count would never end
        t.cycleFeed = Clamp32(sum);
        int32_t* slot = nullptr;
        switch (t.type) {
        case PASS_TOP: slot = &plan.iTop; break;
        case PASS_BODY: slot = &plan.iBody; break;
        case PASS_END: slot = &plan.iEnd; break;
        case PASS_CONTINUATION: slot = &plan.iCont; break;
        case PASS_BOTTOM: slot = &plan.iBottom; break;
        default: break;
        }
        if (slot && *slot < 0) *slot = idx;
    }
    plan.nozzleCount = maxEnd;
    const int16_t lastRow = g.rowOffsetCount > 0 ? g.rowOffsets[g.rowOffsetCount - 1] : 0;
    plan.rowCount = int16_t(std::clamp<int32_t>(maxEnd + lastRow, 0, 0x7FFF));
    const int32_t y1 = plan.iBody >= 0 ? plan.tables[plan.iBody].firstY : 0;
    const int32_t y2 = plan.iEnd >= 0 ? plan.tables[plan.iEnd].firstY : 0;
    const int32_t y6 = plan.iBottom >= 0 ? plan.tables[plan.iBottom].firstY : 0;
    const bool has6 = plan.iBottom >= 0;

    if (mem && uint32_t(plan.nozzleCount) > plan.recCapacity) {
        void* st = plan.rec.state;
        void* rw = plan.rec.row;
        FreeP(*mem, st);
        FreeP(*mem, rw);
        plan.rec.state = static_cast<uint8_t*>(Alloc(*mem, plan.nozzleCount));
        plan.rec.row = static_cast<int32_t*>(Alloc(*mem, 4ull * plan.nozzleCount));
        plan.recCapacity = plan.rec.state && plan.rec.row ? uint32_t(plan.nozzleCount) : 0;
        if (!plan.recCapacity) return PLAN_ALLOC_FAILED;
    }

    // End alignment: where the page end falls in the body cycle picks the
    // end tables' starting point and shift.
    int64_t r = 0, q = 0, pb = 0, pc = 0, endE = 0;
    int32_t endStart = 0, botStart = 0, botShift = 0;
    if (has6) {
        q = sumC > 0 ? FloorMod(int64_t(g.yOffset) - y1 + y6 + pageEnd, sumC) : 0;
        int j = 0;
        while (j < g.bottomAlignCount && g.bottomPeriods[j] <= q - pc) pc += g.bottomPeriods[j++];
        if (g.bottomAlignCount > 0) {
            j = std::min(j, g.bottomAlignCount - 1);
            botShift = g.bottomShifts[j];
            botStart = g.bottomStarts[j];
        }
        r = sumB > 0 ? FloorMod(q - y6 - pc + y2, sumB) : 0;
    } else {
        r = sumB > 0 ? FloorMod(int64_t(g.yOffset) - y1 + pageEnd + y2, sumB) : 0;
    }
    {
        int i = 0;
        while (i < g.endAlignCount && g.endPeriods[i] <= r - pb) pb += g.endPeriods[i++];
        if (g.endAlignCount > 0) {
            i = std::min(i, g.endAlignCount - 1);
            endE = g.endFlags[i] == 0 ? g.endShifts[i] : g.endShifts[i] - pb + r;
            endStart = g.endStarts[i];
        }
    }
    plan.endShift = Clamp32(pageEnd - r);

    for (int32_t idx = 0; idx < g.tableCount; ++idx) {
        CPassTable& t = plan.tables[idx];
        const bool bottomRel = t.type == PASS_BOTTOM || t.type == PASS_COMBINED_A ||
                               t.type == PASS_COMBINED_B || (t.type == PASS_CONTINUATION && has6);
        int64_t f = t.firstY;
        if (f >= 0) f -= g.yOffset;
        else if (t.type == PASS_END) f = f - r + pb + endE + pageEnd;
        else if (bottomRel) f = f - q + pc + botShift + pageEnd;
        else f = f - r + pageEnd;
        int64_t l = t.lastY;
        if (l == 0) l = int64_t(pageEnd) - 1;
        else if (l > 0) l -= g.yOffset;
        else if (t.type == PASS_END) l = l - r + pb + endE + pageEnd;
        else if (has6 && (t.type == PASS_BODY || t.type == PASS_EDGE_TOP || t.type == PASS_EDGE_END))
            l = l - q + pc + pageEnd;
        else l = l - r + pb + pageEnd;
        t.firstY = Clamp32(f);
        t.lastY = Clamp32(l);
        int32_t start = t.type == PASS_END ? endStart : (t.type == PASS_BOTTOM ? botStart : 0);
        t.startIndex = int32_t(FloorMod(start, t.feedCount));
        t.selectorStart = 0;
    }

    for (int32_t idx = 0; idx < g.tableCount; ++idx) {
        CPassTable& t = plan.tables[idx];
        const int32_t o = (t.type == PASS_END || t.type == PASS_CONTINUATION) ? plan.minOffset : 0;
        t.passCount = CountPasses(t, o);
    }
    if (plan.iTop >= 0) plan.topPasses = plan.tables[plan.iTop].passCount;
    if (plan.iBody >= 0) {
        plan.bodyPasses = plan.tables[plan.iBody].passCount;
        plan.y1 = plan.tables[plan.iBody].firstY;
    }
    if (plan.iBottom >= 0) {
        plan.bottomPasses = plan.tables[plan.iBottom].passCount;
        plan.y6 = plan.tables[plan.iBottom].firstY;
    }
    if (plan.iEnd >= 0) {
        plan.endPasses = plan.tables[plan.iEnd].passCount;
        plan.y2 = plan.tables[plan.iEnd].firstY;
    }
    if (plan.iCont >= 0)
        plan.continuationPasses = plan.tables[plan.iCont].passCount - (has6 ? plan.bottomPasses : plan.bodyPasses);

    if (!mem) return 0;
    if (plan.iEnd >= 0) {
        void* p = plan.endRanges;
        FreeP(*mem, p);
        plan.endRanges = nullptr;
        plan.endRangeCapacity = 0;
        if (plan.endPasses > 0) {
            p = Alloc(*mem, uint64_t(plan.endPasses) * sizeof(CEndRange));
            if (!p) return PLAN_ALLOC_FAILED;
            std::memset(p, 0, size_t(plan.endPasses) * sizeof(CEndRange));
            plan.endRanges = static_cast<CEndRange*>(p);
            plan.endRangeCapacity = uint32_t(plan.endPasses);
        }
        if (plan.continuationPasses < 1 || plan.iCont < 0) return PLAN_NO_BODY_PASSES;
        if (plan.endPasses > 0) {
            if (const int rc = BuildEndRanges(plan, *mem)) return rc;
            if (has6) BottomTrim(plan);
            // Drop the end passes whose rows all fall below the page.
            const CPassTable& t2 = plan.tables[plan.iEnd];
            int32_t keep = 1;
            for (int32_t e = 0; e < plan.endPasses; ++e) {
                const CEndRange& er = plan.endRanges[e];
                const int64_t line = int64_t(PassY(t2, e)) + plan.minOffset + int64_t(g.pitch) * er.first;
                if (er.first < er.end && line < pageEnd) keep = e + 1;
            }
            plan.endPasses = std::min(plan.endPasses, keep);
        }
    } else if (has6) {
        if (plan.minOffset != 0) plan.bottomPasses = CountPasses(plan.tables[plan.iBottom], plan.minOffset);
        plan.bottomPasses = TrimPasses(plan, plan.bottomPasses, PASS_BOTTOM, PASS_COMBINED_A);
        plan.tables[plan.iBottom].passCount = plan.bottomPasses;
    } else if (plan.iBody >= 0) {
        if (plan.minOffset != 0) plan.bodyPasses = CountPasses(plan.tables[plan.iBody], plan.minOffset);
        plan.bodyPasses = TrimPasses(plan, plan.bodyPasses, PASS_BODY, PASS_EDGE_TOP);
        plan.tables[plan.iBody].passCount = plan.bodyPasses;
    }
    return 0;
}

// Places pass `local` of table `iTable` as the pass being assigned: its line,
// selector and sub-pass, with its own nozzle range marked plain.
static void PlaceOwnPass(CAssignCtx& c, CPassRecord& rec, const CPlan& plan, int iTable, int32_t local) {
    const CPassTable& t = plan.tables[iTable];
    c.self = iTable;
    c.selfPass = local;
    rec.y = PassY(t, local);
    rec.selector = uint16_t(SelectorOf(t, local));
    rec.subPass = uint16_t(SubPassOf(plan, t, local));
    MarkRange(c, rec.y, RangeOf(t, local), NOZZLE_PLAIN);
}

bool Assign(CPlan& plan, int32_t n, int32_t planeOffset, int32_t period) noexcept {
    CPassRecord& rec = plan.rec;
    const int N = std::min<int>(plan.nozzleCount, int(plan.recCapacity));
    if (rec.state) std::memset(rec.state, 0, size_t(N));
    if (rec.row) std::memset(rec.row, 0, size_t(N) * 4);
    rec.altPhase = -1;
    if (n < 0 || !rec.state || !rec.row) return false;
    CAssignCtx c{plan, rec, plan.group.pitch, N, -1, -1};
    const int32_t tableCount = plan.group.tableCount;
    int phase;
    int32_t local;
    if (n < plan.topPasses) {
        phase = 1;
        local = n;
        PlaceOwnPass(c, rec, plan, plan.iTop, local);
        for (int32_t idx = 0; idx < tableCount; ++idx) {
            switch (plan.tables[idx].type) {
            case PASS_TOP: ClearLater(c, idx); break;
            case PASS_BODY: ClearLater(c, idx); break;
            case PASS_EDGE_TOP: MarkEdgeRows(c, idx, NOZZLE_EDGE_B, false); break;
            default: break;
            }
        }
    } else if (n - plan.topPasses < plan.bodyPasses) {
        phase = 2;
        local = n - plan.topPasses;
        PlaceOwnPass(c, rec, plan, plan.iBody, local);
        for (int32_t idx = 0; idx < tableCount; ++idx) {
            const CPassTable& o = plan.tables[idx];
            switch (o.type) {
            case PASS_END: OverlapEnd(c, false, -1); break;
            case PASS_EDGE_TOP: MarkBand(c, o, NOZZLE_EDGE_A); break;
            case PASS_EDGE_END: MarkBand(c, o, NOZZLE_EDGE_B); break;
            // The bottom passes share the body's rows only down to their table's
            // last line, as the plane sees it (the pass line is not yet offset).
            case PASS_BOTTOM:
                OverlapTable(c, idx, NOZZLE_OVERLAP, false, int64_t(o.lastY) - planeOffset);
                break;
            case PASS_COMBINED_A: OverlapTable(c, idx, NOZZLE_COMBINED_A, true); break;
            case PASS_COMBINED_B: OverlapTable(c, idx, NOZZLE_COMBINED_B, true); break;
            default: break;
            }
        }
    } else if (n - plan.topPasses - plan.bodyPasses < plan.bottomPasses) {
        phase = 3;
        local = n - plan.topPasses - plan.bodyPasses;
        PlaceOwnPass(c, rec, plan, plan.iBottom, local);
        for (int32_t idx = 0; idx < tableCount; ++idx) {
            switch (plan.tables[idx].type) {
            case PASS_BODY:
            case PASS_EDGE_END:
            case PASS_BOTTOM: OverlapTable(c, idx, NOZZLE_OVERLAP, false); break;
            case PASS_END: OverlapEnd(c, false, -1); break;
            case PASS_COMBINED_A: OverlapTable(c, idx, NOZZLE_COMBINED_A, true); break;
            case PASS_COMBINED_B: OverlapTable(c, idx, NOZZLE_COMBINED_B, true); break;
            default: break;
            }
        }
        // Overlap rows inside a combined band keep their own pass's row numbers.
        for (int32_t idx = 0; idx < tableCount; ++idx) {
            const CPassTable& o = plan.tables[idx];
            if (o.type != PASS_COMBINED_A && o.type != PASS_COMBINED_B) continue;
            const uint8_t to = o.type == PASS_COMBINED_A ? NOZZLE_COMBINED_B : NOZZLE_COMBINED_A;
            const int32_t q = PassAtLine(o, o.passCount, rec.y, c.pitch);
            if (q < 0) continue;
            const CNozzleRange r = RangeOf(o, q);
            ForSharedRows(c, PassY(o, q), r, [&](int i, int j) {
                if (rec.state[i] != NOZZLE_OVERLAP) return;
                rec.state[i] = to;
                rec.row[i] = j - r.first;
            });
        }
    } else if (n - plan.topPasses - plan.bodyPasses - plan.bottomPasses < plan.endPasses) {
        phase = 4;
        local = n - plan.topPasses - plan.bodyPasses - plan.bottomPasses;
        const CPassTable& t = plan.tables[plan.iEnd];
        const CEndRange er = plan.endRanges ? plan.endRanges[local] : CEndRange{0, 0, 0, 0};
        rec.y = PassY(t, local);
        rec.selector = er.selector;
        rec.subPass = er.subPass;
        MarkRange(c, rec.y, CNozzleRange{er.first, er.end}, NOZZLE_PLAIN);
        for (int32_t idx = 0; idx < tableCount; ++idx)
            if (plan.tables[idx].type == PASS_EDGE_END) MarkEdgeRows(c, idx, NOZZLE_EDGE_A, false);
        for (int32_t idx = 0; idx < tableCount; ++idx) {
            switch (plan.tables[idx].type) {
            case PASS_BODY:
            case PASS_BOTTOM: OverlapTable(c, idx, NOZZLE_OVERLAP, false); break;
            case PASS_COMBINED_A: OverlapTable(c, idx, NOZZLE_COMBINED_A, true); break;
            case PASS_COMBINED_B: OverlapTable(c, idx, NOZZLE_COMBINED_B, true); break;
            default: break;
            }
        }
    } else {
        return false;
    }

    rec.y = Clamp32(int64_t(rec.y) + planeOffset);
    const int64_t firstLine = std::max<int32_t>(0, plan.startLine);
    for (int i = 0; i < N; ++i) {
        const int64_t line = int64_t(rec.y) + int64_t(c.pitch) * i;
        if (line < firstLine || line >= plan.pageEnd) rec.state[i] = NOZZLE_OFF;
    }
    if (phase == 2 || phase == 3) {
        rec.altPhase = int16_t(AltFromIndex(local, period));
    } else if (rec.altPhase != -1) {
        rec.altPhase = AltFromIndex(rec.altPhase, period) == 0 ? 1 : 0;
    }
    return true;
}

}  // namespace kolt
