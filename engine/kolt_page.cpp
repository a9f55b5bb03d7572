// Page interface: KOLT_StartPage, KOLT_DrawData, KOLT_EndPage, KOLT_AbortJob.
#include "engine/kolt_job.h"
#include "engine/sequencer.h"

namespace {

// Planes' head colour codes through the colour table; 12 for an unknown id.
int MapColors(KOLT_Job* job, const char* colorIds) noexcept {
    const KoltModeRecord& m = *job->mode;
    for (int j = 0; j < job->page.planeCount; ++j) {
        const uint8_t id = static_cast<uint8_t>(colorIds[j]);
        int found = -1;
        for (int i = 0; i < m.colorMapCount && found < 0; ++i)
            if (m.callerIds[i] == id) found = i;
        if (found < 0) return KOLT_E_COLOR_ID;
        job->headCodes[j] = m.headCodes[found];
    }
    return KOLT_OK;
}

bool Excluded(const KoltModeRecord& m, uint8_t code) noexcept {
    for (int16_t e : m.exclusion) {
        if (e == -1) break;  // the list ends early with -1
        if (e == code) return true;
    }
    return false;
}

// Paired writer: the mode's four colours in the order the planes present them.
int PairColors(KOLT_Job* job) noexcept {
    const KoltModeRecord& m = *job->mode;
    const KoltPhaseSet& ph = *job->tables->phases;
    // A mode with fewer than four colours cannot meet the four pairs.
    if (ph.colorCount < 4) return KOLT_E_COLOR_ORDER;
    bool used[4] = {};
    int order[4] = {};
    int pos = 0;
    uint16_t mask = 0;
    for (int j = 0; j < job->page.planeCount; ++j) {
        for (int c = 0; c < 4; ++c) {
            if (used[c] || ph.colorCodes[c] != job->headCodes[j]) continue;
            used[c] = true;
            order[pos++] = c;
            mask = static_cast<uint16_t>(mask | (1u << j));
        }
    }
    if (pos < 4) return KOLT_E_COLOR_ORDER;
    job->pairIndex = 0;
    for (int p = 0; p < 4; ++p) {
        job->pairColors[p] = ph.colorCodes[order[p]];
        job->pairBytes[p][0] = m.colorPairs[order[p]][0];
        job->pairBytes[p][1] = m.colorPairs[order[p]][1];
        if (job->pairColors[p] == 0) job->pairIndex = static_cast<int16_t>(p);
    }
    job->pairFlag = job->pairBytes[job->pairIndex][0] == 0 ? 1 : 0;
    job->storePlaneMask = mask;
    return KOLT_OK;
}

int StartPageSteps(KOLT_Job* job, int32_t x, const char* colorIds) noexcept {
    if (x < 0 || !colorIds) return KOLT_E_PAGE_ARGS;
    int rc = MapColors(job, colorIds);
    if (rc != KOLT_OK) return rc;
    const KoltModeRecord& m = *job->mode;

    job->nextLine = 0;
    job->pageEnd = job->pageLines;
    job->count = 0;
    job->passCounter = 0;
    job->skipPasses = 0;
    job->finished = 0;
    job->continuation = 0;
    job->storedThreshold = m.ringLines < job->pageEnd ? m.ringLines : job->pageEnd;
    job->feedStartPending = m.feedStartFlag;

    job->bottomPending = m.bottomPhaseFlag ? 1 : 0;
    job->blankSkipOn = m.blankSkipFlag ? 1 : 0;
    job->edgeState = 0;
    job->selectedPlanes = 0;
    if (m.planeMaskFlag) {
        job->edgeState = 1;
        for (int j = 0; j < job->page.planeCount; ++j)
            if (!Excluded(m, job->headCodes[j])) job->selectedPlanes = static_cast<uint16_t>(job->selectedPlanes | (1u << j));
    }
    job->storePlaneMask = 0;
    if (m.pairingFlag && (rc = PairColors(job)) != KOLT_OK) return rc;

    // x = byte-aligned page x (multiple of the dots a margin holds) + store offset + dot shift.
    const int32_t dotsPerByte = 8 / m.bitsPerDot;
    const int32_t u = job->marginWidth * dotsPerByte;
    const int32_t r = x % u;
    job->pageX = x - r;
    job->dotShift = r % dotsPerByte;
    job->storeOffsetBytes = m.bitsPerDot * r / 8;
    job->shiftedLine = job->dotShift != 0 ? 1 : 0;

    KoltStoreStartPage(job->store, job->storeOffsetBytes, m.pairingFlag != 0, job->storePlaneMask,
                       job->selectedPlanes, m.gapLength);
    return KoltSeqStartPage(job);
}

// Runs the pass loop for one processed line; the state machine stays the caller's.
int AfterLine(KOLT_Job* job) noexcept {
    ++job->count;
    return KoltPassLoop(job, false);
}

}  // namespace

extern "C" int32_t KOLT_CALL KOLT_StartPage(KOLT_Job* job, int32_t x, const char* colorIds) noexcept {
    if (!job) return KOLT_E_STARTPAGE_JOB;
    if (job->state != KOLT_STATE_JOB) return KOLT_E_STATE_STARTPAGE;
    job->state = KOLT_STATE_PAGE;
    const int rc = StartPageSteps(job, x, colorIds);
    if (rc != KOLT_OK) job->state = KOLT_STATE_PAGE_FAILED;
    return rc;
}

extern "C" int32_t KOLT_CALL KOLT_DrawData(KOLT_Job* job, const KOLT_DrawRecord* rec) noexcept {
    if (!job) return KOLT_E_DRAW_JOB;
    if (job->state != KOLT_STATE_PAGE) return KOLT_E_STATE_DRAW;
    auto fail = [job](int code) {
        job->state = KOLT_STATE_PAGE_INPUT;
        return code;
    };
    if (!rec) return fail(KOLT_E_DRAW_NULL);
    if (!rec->lines || rec->lineCount < 1 || rec->lineCount > 2 || rec->y < job->nextLine)
        return fail(KOLT_E_DRAW_RECORD);
    // Every line pointer is dereferenced below.
    for (int i = 0; i < rec->lineCount; ++i)
        if (!rec->lines[i]) return fail(KOLT_E_DRAW_RECORD);

    const KoltModeRecord& m = *job->mode;
    const int64_t yEnd = int64_t(rec->y) + rec->lineCount;
    if (job->modeArgs.variant == 3) {
        // Continuous page: its end moves on as lines arrive.
        if (yEnd >= job->pageEnd) {
            const int64_t grown = int64_t(job->pageEnd) + job->pageLines;
            if (grown + m.topSkip > 0x7FFFFFFF) return fail(KOLT_E_DRAW_RECORD);  // the page line would wrap
            job->pageEnd = static_cast<int32_t>(grown);
            job->continuation = 1;
        }
    } else if (job->nextLine >= job->page.linesPerPage) {
        return fail(KOLT_E_DRAW_RECORD);
    }
    const int64_t winStart = m.topSkip, winEnd = int64_t(m.topSkip) + job->pageEnd;

    // Lines skipped by the caller inside the printable window are blank.
    const int64_t blankFrom = job->nextLine > winStart ? job->nextLine : winStart;
    const int64_t blankTo = rec->y < winEnd ? rec->y : winEnd;
    for (int64_t l = blankFrom; l < blankTo; ++l) {
        KoltStoreClearLine(job->store, job->count);
        const int rc = AfterLine(job);
        if (rc != KOLT_OK) return fail(rc);
    }
    for (int i = 0; i < rec->lineCount; ++i) {
        const int64_t l = int64_t(rec->y) + i;
        if (l < winStart || l >= winEnd) continue;  // above the top skip or below the printable end
        const uint16_t presence = KoltStoreLine(job->store, job->count, rec->lines[i], rec->planeStride);
        if (job->feedStartPending && presence) {
            const int rc = KoltSeqFeedStart(job);
            if (rc != KOLT_OK) return fail(rc);
        }
        const int rc = AfterLine(job);
        if (rc != KOLT_OK) return fail(rc);
    }
    job->nextLine = yEnd > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(yEnd);
    return KOLT_OK;
}

extern "C" int32_t KOLT_CALL KOLT_EndPage(KOLT_Job* job) noexcept {
    if (!job) return KOLT_E_ENDPAGE_JOB;
    if (job->state == KOLT_STATE_PAGE_INPUT) {
        job->state = KOLT_STATE_PAGE_FAILED;  // the page is dropped
        return KOLT_OK;
    }
    if (job->state != KOLT_STATE_PAGE) return KOLT_E_STATE_ENDPAGE;
    job->state = KOLT_STATE_JOB;
    // The lines that never arrived are blank; then the last passes are flushed.
    while (job->count < job->pageEnd) {
        KoltStoreClearLine(job->store, job->count);
        const int rc = AfterLine(job);
        if (rc != KOLT_OK) {
            job->state = KOLT_STATE_PAGE_FAILED;
            return rc;  // a failed flush is reported, not hidden behind success
        }
    }
    const int rc = KoltPassLoop(job, true);
    KoltSeqReleasePage(job);
    if (rc != KOLT_OK) job->state = KOLT_STATE_PAGE_FAILED;
    return rc;
}

extern "C" void KOLT_CALL KOLT_AbortJob(KOLT_Job* job) noexcept {
    // A failed page (states 3, 4) is left alone: its caller still ends the page
    // and the job, and both must find the job where it was.
    if (!job || job->state == KOLT_STATE_PAGE_INPUT || job->state == KOLT_STATE_PAGE_FAILED) return;
    job->state = KOLT_STATE_JOB;
    KOLT_EndJob(job);
}
