// The job record behind a KOLT_Job handle and the engine's internal steps.
// Everything a job owns was allocated through its callback table and is freed
// by KoltJobRelease; the engine keeps no state outside this record.
#pragma once

#include <cstdint>

#include "engine/kolt_api.h"
#include "engine/kolt_linestore.h"
#include "engine/kolt_tables.h"

struct KOLT_JobRecord {
    KOLT_Callbacks callbacks;          // copy of the caller's table
    const KoltModeRecord* mode;        // selected mode record (owned by tables)
    KOLT_Mode modeArgs;                // copy of the caller's mode
    int16_t headAdjust;                // copy of KOLT_Adjust
    const int8_t* planeAdjust;         // caller's array, planeCount entries
    uintptr_t pageFlags;
    int32_t state;                     // KOLT_STATE_*
    KOLT_Page page;                    // copy of the caller's page
    int32_t marginWidth;               // bytes: bits per dot x gather x bits per dot
    int32_t curY;                      // lines: current pass line
    int32_t lowY;                      // lines: lowest line the current pass needs
    int32_t storedThreshold;           // lines that must be stored before the pass loop runs
    int32_t bufferWidth;               // bytes of a converted row (even)
    uint8_t* rowBuffer;                // bufferWidth bytes
    uint8_t* blankBuffer;              // gather x bufferWidth zero bytes
    uint16_t gather;                   // 1, 2, 4, 8 or 16
    int32_t roundedLineBytes;          // bytesPerLine + marginWidth, rounded up to gather
    // Page state.
    int32_t nextLine;                  // next expected page line
    uint8_t headCodes[kKoltMaxPlanes]; // head colour code per plane
    int32_t pageX;                     // dots: the writer's byte-aligned page x
    int32_t dotShift;                  // dots: sub-byte shift of the page
    int32_t storeOffsetBytes;          // bytes: the line store's x offset
    uint8_t shiftedLine;               // the page has a dot shift
    uint8_t feedStartPending;
    uint8_t continuation;              // variant 3: the page end grew
    uint8_t finished;
    uint8_t blankSkipOn;
    uint8_t bottomPending;
    int32_t edgeState;                 // 0..4
    uint16_t selectedPlanes;           // planes whose colour is not excluded
    uint16_t storePlaneMask;           // paired writer: planes that matched the mode colours
    int16_t pairIndex;
    int16_t pairFlag;
    uint8_t pairColors[4];             // mode colours reordered for the planes
    uint8_t pairBytes[4][2];
    int32_t passCounter;
    int16_t skipPasses;
    int32_t count;                     // printable lines processed (store position)
    int32_t pageEnd;                   // printable lines of the page
    int32_t pageLines;                 // linesPerPage - topSkip - bottomSkip, > 0
    // Owned parts.
    KoltTableSet* tables;
    KoltLineStore* store;
    struct KoltSequencer* seq;         // pass sequencer, dot converter and command writer
};

// Frees everything the job owns and the job itself; null-safe.
void KoltJobRelease(KOLT_Job* job) noexcept;

// The page's pass loop (run after every stored or blank line and at EndPage).
int KoltPassLoop(KOLT_Job* job, bool flush) noexcept;

// Bytes of the job's working memory for KOLT_GetMemorySize.
void KoltJobMemorySize(const KOLT_Job* job, KOLT_MemorySize* size) noexcept;
