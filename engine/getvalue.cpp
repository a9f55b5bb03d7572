// KOLT_GetValue: read-only questions about the current page's plan. Every
// pass it assigns goes into a scratch pass record of its own, so the band the
// sequencer writes next is not disturbed.
#include "engine/kolt_getvalue.h"

#include "engine/kolt_job.h"
#include "engine/kolt_mem.h"
#include "engine/sequencer.h"

namespace {

// True when any of the group's pass tables has the given type; a group with no pass tables gives
// false.
bool HasType(const KoltPhaseGroup& g, int16_t type) {
    for (int32_t i = 0; i < g.passTableCount; ++i)
        if (g.passTables[i].type == type) return true;
    return false;
}

// A pass of the current plan, assigned into scratch arrays.
class CScratchPlan {
public:
    // The plan is copied, then its pass record is pointed at scratch arrays of one entry per
    // nozzle. Both pointers are nulled first so the destructor frees only what was allocated or
    // null. A zero nozzle count or a failed allocation leaves recCapacity at 0.
    explicit CScratchPlan(KOLT_Job* job) : m_job(job), m_plan(job->seq->plan) {
        const uint64_t n = uint64_t(m_plan.nozzleCount);
        m_state = nullptr;
        m_row = nullptr;
        if (n == 0 || !KoltAllocArray(job->callbacks, m_state, n) || !KoltAllocArray(job->callbacks, m_row, n)) {
            m_plan.recCapacity = 0;
        } else {
            m_plan.recCapacity = uint32_t(n);
        }
        m_plan.rec.state = m_state;
        m_plan.rec.row = m_row;
    }
    ~CScratchPlan() {
        KoltFree(m_job->callbacks, m_state);
        KoltFree(m_job->callbacks, m_row);
    }
    CScratchPlan(const CScratchPlan&) = delete;
    CScratchPlan& operator=(const CScratchPlan&) = delete;

    // Assigns pass n into the scratch record and reports its y; false when Assign fails.
    bool PassY(int32_t n, int32_t* y) {
        if (!kolt::Assign(m_plan, n, m_job->seq->minOffset, m_job->mode->passPeriod)) return false;
        *y = m_plan.rec.y;
        return true;
    }
    const kolt::CPlan& plan() const { return m_plan; }

private:
    KOLT_Job* m_job;
    kolt::CPlan m_plan;   // shallow copy: tables and end list are only read
    uint8_t* m_state;
    int32_t* m_row;
};

// bodyEndY is the y of the last body pass (closing - 1) when bottom passes exist. Otherwise it is
// the y of the first pass after the body, but only with query option bit 0 off, no bottom plan
// kind and some end passes. In every other case it is 0.
int32_t BodyQuery(KOLT_Job* job, KOLT_ValueRecord* out) {
    const KoltPhaseSet& ph = *job->tables->phases;
    if (!job->seq || !job->seq->pageOpen) return KOLT_E_STATE_VALUE;   // no plan to ask about
    CScratchPlan s(job);
    const kolt::CPlan& p = s.plan();
    const bool zero = ph.groupCount > 0 && (ph.groups[0].queryOptions & 1);
    const bool bottomKind = ph.planKind[3] >= 0;
    const int32_t closing = p.topPasses + p.bodyPasses;

    int32_t bodyEnd = 0;
    if (p.bottomPasses > 0) {
        if (!s.PassY(closing - 1, &bodyEnd)) return KOLT_E_VALUE_BODYEND;
    } else if (!zero && !bottomKind && p.endPasses > 0) {
        if (!s.PassY(closing, &bodyEnd)) return KOLT_E_VALUE_BODYEND;
    }
    out->bodyEndY = bodyEnd;

    const KoltPhaseGroup& first = ph.groups[ph.planKind[0]];
    // No gap is reported once the plan has bottom passes, option bit 0, a bottom kind, or a first
    // group without endGapFlag.
    if (p.bottomPasses > 0 || zero || !first.endGapFlag || bottomKind) {
        out->endGap = 0;
        return KOLT_OK;
    }
    int32_t feed = 0;
    if (p.iBody >= 0) {
        const kolt::CPassTable& t = p.tables[p.iBody];
        // The feed index wraps around the feed list, summed in 64 bits: startIndex 3, bodyPasses
        // 5, feedCount 4 gives index 0.
        feed = t.feeds[(int64_t(t.startIndex) + p.bodyPasses) % t.feedCount];
    }
    int32_t yLast = 0, yNext = 0;
    if (!s.PassY(closing - 1, &yLast) || !s.PassY(closing, &yNext)) return KOLT_E_VALUE_GAP;
    // For example, yLast 100, yNext 120 and feed 30 give 10; feed 10 gives -10, which is still
    // written out before NEGGAP is returned.
    out->endGap = yLast - yNext + feed;
    return out->endGap < 0 ? int32_t(KOLT_E_VALUE_NEGGAP) : int32_t(KOLT_OK);
}

}  // namespace

extern "C" int32_t KOLT_CALL KOLT_GetValue(KOLT_Job* job, int32_t selector, KOLT_ValueRecord* out) noexcept {
    if (!job || !out || (selector != 0 && selector != 1)) return KOLT_E_VALUE_ARGS;
    // Selector 0 is allowed between pages or inside one; selector 1 needs an open page.
    const bool stateOk = selector == 0 ? (job->state == KOLT_STATE_JOB || job->state == KOLT_STATE_PAGE)
                                       : job->state == KOLT_STATE_PAGE;
    if (!stateOk) return KOLT_E_STATE_VALUE;
    const KoltPhaseSet& ph = *job->tables->phases;
    const int kind0 = ph.planKind[0];
    // A variant without a first group has nothing to report, like a refused group.
    if (kind0 < 0 || kind0 >= ph.groupCount || !ph.groups[kind0].queryFlag) return KOLT_E_VALUE_QUERY;
    if (job->mode->blankSkipFlag) return KOLT_E_VALUE_BLANKSKIP;
    if (selector == 1) return BodyQuery(job, out);

    const KoltPhaseGroup& g = ph.groups[kind0];
    out->hasTop = HasType(g, kolt::PASS_TOP) ? 1 : 0;
    out->hasBottomPlan = ph.planKind[3] >= 0 ? 1 : 0;
    // A bottom plan kind counts as having end passes even without a PASS_END table.
    out->hasEnd = (HasType(g, kolt::PASS_END) || out->hasBottomPlan) ? 1 : 0;
    out->topSkip = job->modeArgs.variant == 2 ? job->mode->topSkip : 0;
    return KOLT_OK;
}
