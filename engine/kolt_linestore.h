// Raster line store: a ring of the most recent page lines per stored plane, with
// a presence mask and left/right extents per ring line, so that the pass
// sequencer finds the lines of each nozzle and skips blank lines and margins.
#pragma once

#include <cstdint>

#include "engine/kolt_api.h"
#include "engine/kolt_tables.h"

// Writes a ring line of lineBytes bytes from a source line of bytesPerLine
// bytes placed at offset (zero around it), in another layout.
using KoltStoreLayout = void (*)(const void* context, const uint8_t* source, uint32_t bytesPerLine,
                                 uint32_t offset, uint32_t lineBytes, uint8_t* ringLine) noexcept;

struct KoltLineStore {
    const KOLT_Callbacks* callbacks;
    int32_t bytesPerLine;              // bytes of one plane's source line
    int32_t linesPerPage;              // lines
    int16_t planeCount;                // planes handed in per line
    uint8_t* ring[kKoltMaxPlanes];     // per slot: ringLines x lineBytes
    int32_t* left[kKoltMaxPlanes];     // per slot and ring line: first data byte in the ring line
    int32_t* right[kKoltMaxPlanes];    // per slot and ring line: blank bytes after the last data byte
    int32_t ringLines;                 // lines kept, >= 1
    int32_t lineBytes;                 // bytes of a ring line (the job's rounded line width)
    int32_t xOffsetBytes;              // where a line's bytes start inside its ring line
    int32_t rightAdjust;               // lineBytes - xOffsetBytes - bytesPerLine
    uint16_t* presence;                // per ring line: bit k = slot k holds data
    uint16_t selectedPlanes;           // slots that count for FirstSelected / FirstGap
    uint8_t planeMaskOn;
    uint16_t planeMask;                // planes stored when planeMaskOn, in slot order
    int32_t gapLines;                  // blank lines that make a gap
    // Set for a page whose lines are stored already laid out for the passes
    // (the converter's StoreByBank); null: lines are stored as they come.
    KoltStoreLayout layout;
    const void* layoutContext;
};

// 0 or 401 (record), 402 (ring buffer), 403 (presence), 404 (extents); frees what it
// allocated on failure.
int KoltStoreCreate(const KOLT_Callbacks& cb, const KOLT_Page& page, int32_t ringLines, int32_t lineBytes,
                    KoltLineStore** out) noexcept;
void KoltStoreRelease(KoltLineStore* store) noexcept;
void KoltStoreStartPage(KoltLineStore* store, int32_t xOffsetBytes, bool planeMaskOn, uint16_t planeMask,
                        uint16_t selectedPlanes, int32_t gapLines) noexcept;
// Lines of this page are stored through `layout` (null: as they come). Reset
// by every StartPage.
void KoltStoreSetLayout(KoltLineStore* store, KoltStoreLayout layout, const void* context) noexcept;
// Stores page line `line` from source (plane 0), planes planeStride bytes apart.
uint16_t KoltStoreLine(KoltLineStore* store, int32_t line, const uint8_t* source, uint32_t planeStride) noexcept;
void KoltStoreClearLine(KoltLineStore* store, int32_t line) noexcept;
const uint8_t* KoltStoreLinePointer(const KoltLineStore* store, int32_t line, int slot) noexcept;
bool KoltStoreExtents(const KoltLineStore* store, int32_t line, int slot, int32_t* left, int32_t* right) noexcept;
uint16_t KoltStorePresence(const KoltLineStore* store, int32_t line) noexcept;
int32_t KoltStoreFirstInked(const KoltLineStore* store, int32_t start, int32_t count) noexcept;
int32_t KoltStoreFirstSelected(const KoltLineStore* store, int32_t start, int32_t count) noexcept;
int32_t KoltStoreFirstGap(const KoltLineStore* store, int32_t start, int32_t count) noexcept;
int32_t KoltStoreBlankRun(const KoltLineStore* store, int32_t start, int32_t count, int slot) noexcept;
int KoltStoreSlotCount(const KoltLineStore* store) noexcept;
uint64_t KoltStoreDataBytes(int16_t planeCount, int32_t lineBytes, int32_t ringLines) noexcept;
uint64_t KoltStoreBookkeeping(int16_t planeCount, int32_t lineBytes, int32_t ringLines) noexcept;
