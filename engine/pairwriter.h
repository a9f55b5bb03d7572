// Paired-plane band writer: for modes whose head prints each colour pair with
// its even and its odd nozzles under two colour codes, and merges the
// reference colour (the one with head code 0) into the other pairs' rows.
#pragma once

#include "engine/kolt_api.h"

struct KoltSequencer;

// Writes the sequencer's current pass as one band of paired rows. Codes are
// the command writer's (317, 318, 331-339) and 221 when the pass cannot be
// assigned; nothing is allocated.
int KoltWritePairedBand(KOLT_Job* job, KoltSequencer* s) noexcept;
