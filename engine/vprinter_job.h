// Test-only: the virtual printer's geometry taken from a started job's page plan.
#pragma once

#include "engine/kolt_job.h"
#include "engine/sequencer.h"
#include "engine/vprinter.h"

namespace kolt::test {

// Pitch, gather, dot size, start line and horizontal placement as the job's
// first plan and mode set them; colour offsets and pairing stay the caller's.
inline void SetupFromJob(const KOLT_Job* job, CPrinterSetup& setup) {
    const KoltSequencer* s = job->seq;
    setup.pitch = s->plan.group.pitch;
    setup.gather = job->gather;
    setup.bitsPerDot = job->mode->bitsPerDot;
    setup.startY = s->startY;
    setup.interleave = job->mode->interleaveUsed;
    setup.interleaveScale = job->mode->interleaveScale;
    setup.hres = job->mode->hres;
}

}  // namespace kolt::test
