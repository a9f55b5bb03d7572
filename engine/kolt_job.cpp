// Job lifetime: KOLT_StartJob, KOLT_EndJob, KOLT_GetMemorySize.
#include "engine/kolt_job.h"

#include "engine/cmdwriter.h"
#include "engine/convert.h"
#include "engine/kolt_mem.h"
#include "engine/sequencer.h"

namespace {

int CheckCallbacks(const KOLT_Callbacks* cb) noexcept {
    if (!cb) return KOLT_E_CALLBACKS;
    // Slot order 0..8, 10, 12: the first missing slot decides, as callers expect.
    const bool present[] = {cb->Alloc != nullptr,     cb->Reserved1 != nullptr,     cb->Free != nullptr,
                            cb->Copy != nullptr,      cb->Reserved2 != nullptr,     cb->Fill != nullptr,
                            cb->FindFirstData != nullptr, cb->FindLastData != nullptr, cb->Write != nullptr,
                            cb->GetTable != nullptr,  cb->ReleaseTable != nullptr};
    for (bool b : present)
        if (!b) return KOLT_E_CALLBACK_SLOT;
    return KOLT_OK;
}

int CheckArguments(const KOLT_Mode* mode, const KOLT_Page* page, const KOLT_Adjust* adjust,
                   const KOLT_Resolution* resolution) noexcept {
    if (!mode || !page || !adjust || !resolution) return KOLT_E_ARG_NULL;
    if (mode->variant < 0 || mode->variant >= kKoltMaxVariants) return KOLT_E_RANGE;
    if (page->bytesPerLine < 1 || page->linesPerPage < 1) return KOLT_E_RANGE;
    if (page->planeCount < 1 || page->planeCount > kKoltMaxPlanes) return KOLT_E_RANGE;
    if (adjust->headAdjust < -128 || adjust->headAdjust > 127) return KOLT_E_RANGE;
    // The plane array is read for every plane; a null array cannot be.
    if (!adjust->planeAdjust) return KOLT_E_PLANE_ADJUST;
    for (int j = 0; j < page->planeCount; ++j)
        if (adjust->planeAdjust[j] < -16 || adjust->planeAdjust[j] > 16) return KOLT_E_PLANE_ADJUST;
    return KOLT_OK;
}

// Steps 4-7 of StartJob, after the job record exists; the caller releases the
// job on failure.
int BuildJob(KOLT_Job* job) noexcept {
    const KOLT_Callbacks& cb = job->callbacks;
    int rc = KoltLoadTables(cb, job->modeArgs.modeKey, job->modeArgs.variant, &job->tables);
    if (rc != KOLT_OK) return rc;
    const KoltModeRecord& m = *job->tables->mode;
    job->mode = &m;

    // A page no longer than its skips has no printable line; every later division
    // and ring computation assumes at least one.
    const int64_t pageLines = int64_t(job->page.linesPerPage) - m.topSkip - m.bottomSkip;
    if (pageLines < 1) return KOLT_E_RANGE;
    job->pageLines = static_cast<int32_t>(pageLines);

    // The converter work area and the dot masks belong to the dot converter,
    // which the sequencer creates below (codes 33 and 36 come from there).
    job->gather = m.gather;

    // Line geometry, in 64 bits so that a huge line is refused instead of wrapping.
    job->marginWidth = int32_t(m.bitsPerDot) * m.gather * m.bitsPerDot;
    const uint64_t rounded =
        (uint64_t(job->page.bytesPerLine) + uint64_t(job->marginWidth) + m.gather - 1) / m.gather * m.gather;
    if (rounded > 0x7FFFFFFFull) return KOLT_E_ALLOC_ROW;
    job->roundedLineBytes = static_cast<int32_t>(rounded);
    // The paired writer's rows are not gathered: its rows, and so the row
    // buffer, the blank buffer and the writer's buffers, are a whole line wide.
    const uint32_t capacity = kolt::RowCapacity(uint32_t(rounded), m.gather, m.pairingFlag != 0);
    if (capacity > 0x7FFFFFFFu) return KOLT_E_ALLOC_ROW;   // a line that wide cannot be a row
    job->bufferWidth = static_cast<int32_t>(capacity);
    if (!KoltAllocArray(cb, job->rowBuffer, uint64_t(job->bufferWidth))) return KOLT_E_ALLOC_ROW;

    // The line store refuses a ring the 32-bit Alloc cannot hold.
    if (KoltStoreDataBytes(1, job->roundedLineBytes, m.ringLines) > 0xFFFFFFFFull) return KOLT_E_STORE_ALLOC_RING;
    rc = KoltStoreCreate(cb, job->page, m.ringLines, job->roundedLineBytes, &job->store);
    if (rc != KOLT_OK) return rc;

    if (!KoltAllocArray(cb, job->blankBuffer, uint64_t(m.gather) * uint64_t(job->bufferWidth)))
        return KOLT_E_ALLOC_BLANK;
    return KoltSeqCreate(job);
}

}  // namespace

void KoltJobRelease(KOLT_Job* job) noexcept {
    if (!job) return;
    const KOLT_Callbacks cb = job->callbacks;  // the job's own copy goes with the job
    KoltSeqRelease(job);
    KoltStoreRelease(job->store);
    KoltReleaseTables(cb, job->tables);
    KoltFree(cb, job->rowBuffer);
    KoltFree(cb, job->blankBuffer);
    cb.Free(job);
}

void KoltJobMemorySize(const KOLT_Job* job, KOLT_MemorySize* size) noexcept {
    const KoltModeRecord& m = *job->mode;
    const KoltPhaseSet& ph = *job->tables->phases;
    const uint64_t planes = uint64_t(job->page.planeCount);
    const uint64_t bw = uint64_t(job->bufferWidth);
    const uint64_t lineStore = KoltStoreDataBytes(job->page.planeCount, job->roundedLineBytes, m.ringLines);

    // Nozzle count and pass tables of the largest group the variant names.
    uint64_t nozzles = 0, sequencer = 0;
    for (int32_t g = 0; g < ph.groupCount; ++g) {
        const KoltPhaseGroup& grp = ph.groups[g];
        if (uint64_t(grp.maxEndNozzle) > nozzles) nozzles = uint64_t(grp.maxEndNozzle);
        const uint64_t plan = 5ull * uint64_t(grp.maxEndNozzle) + 72ull * uint64_t(grp.passTableCount);
        if (plan > sequencer) sequencer = plan;
    }
    // The sequencer's own record and its largest plan laid out for the page
    // (with the end passes' list), when the job has one.
    if (job->seq) sequencer = KoltSeqSize(job);
    const uint64_t masks = (uint64_t(m.mask2Used ? m.mask2Count : 0) + uint64_t(m.mask1Used ? m.mask1Count : 0)) *
                           uint64_t(m.dotMaskRowCount) * 128ull;
    const uint64_t work = sizeof(KOLT_JobRecord) + masks +
                          (2ull * uint64_t(m.splitMaskCount) + 1) * uint64_t(m.converterBytes) +
                          kolt::CDotConverter::PairBytes(kolt::MakeConvertSetup(m)) +
                          (uint64_t(job->gather) + 1) * bw +
                          KoltStoreBookkeeping(job->page.planeCount, job->roundedLineBytes, m.ringLines) +
                          (4 * bw + 64) + sequencer + KoltTablesSize(job->tables);
    const uint64_t output = (planes * (nozzles * (bw + (bw + 127) / 128) + 19) + 65547) / 65536 * 65536;
    // Saturate: a figure beyond 32 bits is larger than any job StartJob accepted.
    auto clamp = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };
    size->lineStoreBytes = clamp(lineStore);
    size->workBytes = clamp(work);
    size->outputBytes = clamp(output) / 65536u * 65536u;
}

extern "C" int32_t KOLT_CALL KOLT_StartJob(KOLT_Job** handle, const KOLT_Mode* mode, const KOLT_Page* page,
                                           const KOLT_Adjust* adjust, KOLT_Resolution* resolution,
                                           const KOLT_Callbacks* callbacks) noexcept {
    int rc = CheckCallbacks(callbacks);
    if (rc != KOLT_OK) return rc;
    // The handle is an output like the resolution: without it the job would leak.
    if (!handle) return KOLT_E_ARG_NULL;
    rc = CheckArguments(mode, page, adjust, resolution);
    if (rc != KOLT_OK) return rc;

    auto* job = static_cast<KOLT_Job*>(callbacks->Alloc(sizeof(KOLT_JobRecord)));
    if (!job) return KOLT_E_ALLOC_JOB;
    callbacks->Fill(job, 0, sizeof(KOLT_JobRecord));
    job->state = KOLT_STATE_JOB;
    job->callbacks = *callbacks;
    job->modeArgs = *mode;
    job->headAdjust = adjust->headAdjust;
    job->planeAdjust = adjust->planeAdjust;
    job->pageFlags = adjust->pageFlags;
    job->page = *page;

    rc = BuildJob(job);
    if (rc != KOLT_OK) {
        KoltJobRelease(job);
        return rc;
    }
    const KoltPhaseSet& ph = *job->tables->phases;
    resolution->headOffsetA = static_cast<int16_t>(int32_t(ph.headOffsetA) * job->mode->vres / ph.baseResolution);
    resolution->headOffsetB = static_cast<int16_t>(int32_t(ph.headOffsetB) * job->mode->vres / ph.baseResolution);
    *handle = job;
    return KOLT_OK;
}

extern "C" void KOLT_CALL KOLT_EndJob(KOLT_Job* job) noexcept {
    if (!job || (job->state != KOLT_STATE_JOB && job->state != KOLT_STATE_PAGE_FAILED)) return;
    KoltJobRelease(job);
}

extern "C" int32_t KOLT_CALL KOLT_GetMemorySize(const KOLT_Mode* mode, const KOLT_Page* page,
                                                const KOLT_Adjust* adjust, KOLT_MemorySize* size,
                                                const KOLT_Callbacks* callbacks) noexcept {
    if (!size) return KOLT_E_MEMSIZE_OUT;
    KOLT_Resolution resolution{};
    KOLT_Job* job = nullptr;
    const int rc = KOLT_StartJob(&job, mode, page, adjust, &resolution, callbacks);
    if (rc != KOLT_OK) return rc;
    KoltJobMemorySize(job, size);
    KOLT_EndJob(job);
    return KOLT_OK;
}
