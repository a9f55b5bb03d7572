// Raster line store (see kolt_linestore.h).
#include "engine/kolt_linestore.h"

#include "engine/kolt_mem.h"

namespace {

// Ring index of a page line; lines are never negative, but a wrong caller must
// not index before the ring.
int32_t RingIndex(const KoltLineStore* s, int32_t line) noexcept {
    const int32_t r = line % s->ringLines;
    return r < 0 ? r + s->ringLines : r;
}

// A ring buffer is not zeroed here: a ring line is read only after it was
// stored, which writes all of its bytes, so zeroing whole rings (megabytes per
// job) would only cost time and page faults.
bool AllocRing(const KOLT_Callbacks& cb, uint8_t*& out, uint64_t bytes) noexcept {
    out = nullptr;
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
    out = static_cast<uint8_t*>(cb.Alloc(static_cast<uint32_t>(bytes)));
    return out != nullptr;
}

}  // namespace

int KoltStoreCreate(const KOLT_Callbacks& cb, const KOLT_Page& page, int32_t ringLines, int32_t lineBytes,
                    KoltLineStore** out) noexcept {
    *out = nullptr;
    auto* s = static_cast<KoltLineStore*>(KoltAllocZero(cb, sizeof(KoltLineStore)));
    if (!s) return KOLT_E_STORE_ALLOC;
    s->callbacks = &cb;
    s->bytesPerLine = page.bytesPerLine;
    s->linesPerPage = page.linesPerPage;
    s->planeCount = page.planeCount;
    s->ringLines = ringLines < 1 ? 1 : ringLines;
    s->lineBytes = lineBytes;
    const int planes = page.planeCount < 0 ? 0 : (page.planeCount > kKoltMaxPlanes ? kKoltMaxPlanes : page.planeCount);
    const uint64_t ringBytes = uint64_t(s->ringLines) * uint64_t(lineBytes < 0 ? 0 : lineBytes);
    int rc = KOLT_OK;
    for (int j = 0; j < planes && rc == KOLT_OK; ++j) {
        if (ringBytes > 0 && !AllocRing(cb, s->ring[j], ringBytes)) rc = KOLT_E_STORE_ALLOC_RING;
        else if (!KoltAllocArray(cb, s->left[j], uint64_t(s->ringLines)) ||
                 !KoltAllocArray(cb, s->right[j], uint64_t(s->ringLines)))
            rc = KOLT_E_STORE_ALLOC_EXTENTS;
    }
    if (rc == KOLT_OK && !KoltAllocArray(cb, s->presence, uint64_t(s->ringLines))) rc = KOLT_E_STORE_ALLOC_PRESENCE;
    if (rc != KOLT_OK) {
        KoltStoreRelease(s);
        return rc;
    }
    *out = s;
    return KOLT_OK;
}

void KoltStoreRelease(KoltLineStore* s) noexcept {
    if (!s) return;
    const KOLT_Callbacks& cb = *s->callbacks;
    for (int j = 0; j < kKoltMaxPlanes; ++j) {
        KoltFree(cb, s->ring[j]);
        KoltFree(cb, s->left[j]);
        KoltFree(cb, s->right[j]);
    }
    KoltFree(cb, s->presence);
    cb.Free(s);
}

int KoltStoreSlotCount(const KoltLineStore* s) noexcept {
    if (!s->planeMaskOn) return s->planeCount;
    int n = 0;
    for (int j = 0; j < s->planeCount; ++j) n += (s->planeMask >> j) & 1;
    return n;
}

void KoltStoreStartPage(KoltLineStore* s, int32_t xOffsetBytes, bool planeMaskOn, uint16_t planeMask,
                        uint16_t selectedPlanes, int32_t gapLines) noexcept {
    // The offset must leave room for a whole source line inside the ring line.
    const int32_t room = s->lineBytes - s->bytesPerLine;
    s->xOffsetBytes = xOffsetBytes < 0 ? 0 : (xOffsetBytes > room ? (room < 0 ? 0 : room) : xOffsetBytes);
    s->rightAdjust = s->lineBytes - s->xOffsetBytes - s->bytesPerLine;
    s->planeMaskOn = planeMaskOn ? 1 : 0;
    s->planeMask = planeMask;
    s->selectedPlanes = selectedPlanes;
    s->gapLines = gapLines;
    // The rings are not cleared here: a ring line is read only while its
    // presence bit is set, and storing it writes all of its bytes (the copied
    // line and its zeroed margins), so blank lines never touch the ring.
    // Clearing whole rings cost a tenth of a page's time.
    if (s->lineBytes < s->bytesPerLine) {
        // A source line wider than the ring line (the job never sets one up):
        // zero the whole ring as before.
        const int slots = KoltStoreSlotCount(s);
        for (int k = 0; k < slots; ++k)
            if (s->ring[k])
                s->callbacks->Fill(s->ring[k], 0,
                                   static_cast<uint32_t>(uint64_t(s->ringLines) * uint64_t(s->lineBytes)));
    }
    s->callbacks->Fill(s->presence, 0, static_cast<uint32_t>(uint64_t(s->ringLines) * 2));
    s->layout = nullptr;
    s->layoutContext = nullptr;
}

void KoltStoreSetLayout(KoltLineStore* s, KoltStoreLayout layout, const void* context) noexcept {
    // A layout writes the whole ring line, margins included: it needs room
    // for the source line.
    const bool fits = s->lineBytes >= s->bytesPerLine && s->bytesPerLine > 0;
    s->layout = fits ? layout : nullptr;
    s->layoutContext = fits ? context : nullptr;
}

uint16_t KoltStoreLine(KoltLineStore* s, int32_t line, const uint8_t* source, uint32_t planeStride) noexcept {
    const KOLT_Callbacks& cb = *s->callbacks;
    const int32_t idx = RingIndex(s, line);
    const int32_t bpl = s->bytesPerLine;
    uint16_t presence = 0;
    int slot = 0;
    const uint8_t* src = source;
    for (int j = 0; j < s->planeCount; ++j, src += planeStride) {
        if (s->planeMaskOn && !((s->planeMask >> j) & 1)) continue;  // skipped plane, source still advances
        const int k = slot++;
        int32_t first = cb.FindFirstData(src, bpl);
        if (first < 0) first = 0;  // a scanner answer outside the line must not move the copy
        if (first >= bpl || !s->ring[k]) continue;
        presence = static_cast<uint16_t>(presence | (1u << k));
        uint8_t* ringLine = s->ring[k] + int64_t(idx) * s->lineBytes;
        if (s->layout) {
            s->layout(s->layoutContext, src, uint32_t(bpl), uint32_t(s->xOffsetBytes), uint32_t(s->lineBytes),
                      ringLine);
        } else {
            if (s->xOffsetBytes > 0) cb.Fill(ringLine, 0, static_cast<uint32_t>(s->xOffsetBytes));
            if (s->rightAdjust > 0)
                cb.Fill(ringLine + s->xOffsetBytes + bpl, 0, static_cast<uint32_t>(s->rightAdjust));
            cb.Copy(ringLine + s->xOffsetBytes, src, static_cast<uint32_t>(bpl));
        }
        int32_t trailing = cb.FindLastData(src, bpl);
        if (trailing < 0) trailing = 0;
        if (trailing > bpl - 1 - first) trailing = bpl - 1 - first;  // at least the first data byte remains
        s->left[k][idx] = first + s->xOffsetBytes;
        s->right[k][idx] = trailing + s->rightAdjust;
    }
    s->presence[idx] = presence;
    return presence;
}

void KoltStoreClearLine(KoltLineStore* s, int32_t line) noexcept { s->presence[RingIndex(s, line)] = 0; }

uint16_t KoltStorePresence(const KoltLineStore* s, int32_t line) noexcept { return s->presence[RingIndex(s, line)]; }

const uint8_t* KoltStoreLinePointer(const KoltLineStore* s, int32_t line, int slot) noexcept {
    if (slot < 0 || slot >= kKoltMaxPlanes) return nullptr;
    const int32_t idx = RingIndex(s, line);
    if (!((s->presence[idx] >> slot) & 1)) return nullptr;
    return s->ring[slot] + int64_t(idx) * s->lineBytes;
}

bool KoltStoreExtents(const KoltLineStore* s, int32_t line, int slot, int32_t* left, int32_t* right) noexcept {
    if (slot < 0 || slot >= kKoltMaxPlanes) return false;
    const int32_t idx = RingIndex(s, line);
    if (!((s->presence[idx] >> slot) & 1)) return false;
    *left = s->left[slot][idx];
    *right = s->right[slot][idx];
    return true;
}

int32_t KoltStoreFirstInked(const KoltLineStore* s, int32_t start, int32_t count) noexcept {
    for (int64_t l = start; l < int64_t(start) + count; ++l)
        if (KoltStorePresence(s, int32_t(l)) != 0) return int32_t(l);
    return -1;
}

int32_t KoltStoreFirstSelected(const KoltLineStore* s, int32_t start, int32_t count) noexcept {
    for (int64_t l = start; l < int64_t(start) + count; ++l)
        if (KoltStorePresence(s, int32_t(l)) & s->selectedPlanes) return int32_t(l);
    return -1;
}

int32_t KoltStoreFirstGap(const KoltLineStore* s, int32_t start, int32_t count) noexcept {
    if (s->gapLines <= 0) return -1;
    int32_t run = 0;
    for (int64_t l = start; l < int64_t(start) + count; ++l) {
        if (KoltStorePresence(s, int32_t(l)) & s->selectedPlanes) {
            run = 0;
            continue;
        }
        if (++run == s->gapLines) return int32_t(l - run + 1);
    }
    return -1;
}

int32_t KoltStoreBlankRun(const KoltLineStore* s, int32_t start, int32_t count, int slot) noexcept {
    const uint32_t bit = (slot >= 0 && slot < kKoltMaxPlanes) ? (1u << slot) : 0;
    int32_t n = 0;
    for (; n < count; ++n)
        if (KoltStorePresence(s, int32_t(int64_t(start) + n)) & bit) break;
    return n;
}

uint64_t KoltStoreDataBytes(int16_t planeCount, int32_t lineBytes, int32_t ringLines) noexcept {
    return uint64_t(planeCount) * uint64_t(lineBytes) * uint64_t(ringLines);
}

uint64_t KoltStoreBookkeeping(int16_t planeCount, int32_t lineBytes, int32_t ringLines) noexcept {
    return (uint64_t(planeCount) * (uint64_t(lineBytes) + 8) + 2) * uint64_t(ringLines) + sizeof(KoltLineStore);
}
