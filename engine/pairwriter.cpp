// Paired-plane band writer.
//
// One assignment per band: the pass record of the first stored plane. Nozzle
// j of the band prints line L(j) = pass y + j x pitch and belongs to half
// h = j mod 2; half h of colour pair p prints with byte h of the pair as its
// colour code. The reference slot (the plane of head code 0) has no rows of
// its own on its half `pairFlag`: its lines there are ORed into the rows of
// that half of every other pair, so every pair's band carries them.
//
// A pair whose two codes are equal (other than the reference's own pair) is
// one colour on every nozzle: it is written once, as a band of all N rows,
// row j being line L(j) (with the reference's line on the carried half). A
// row of N / 2 rows would have to fire nozzles j and j + 1 from one row,
// ORing two lines a pitch apart onto both of them.
//
// The rows of a half are its own nozzles' lines. Taking the odd half's row
// from the line just below the even nozzle's (y + (j - 1) x pitch + 1) only
// agrees with this at pitch 1: at any other pitch that line belongs to another
// pass of the plan, so its dots would print twice (here and in its own pass)
// and the odd nozzle's own line would never print.
#include "engine/pairwriter.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/cmdwriter.h"
#include "engine/convert.h"
#include "engine/kolt_job.h"
#include "engine/sequencer.h"

namespace {

struct CBand {
    KOLT_Job* job;
    const kolt::CPassRecord* rec;
    int32_t pitch;  // lines between neighbouring nozzles
    int32_t N;      // nozzles of the pass

    int32_t Line(int32_t j) const { return rec->y + j * pitch; }
    // A nozzle prints when the plan gives it a row and its line is still in
    // the ring (stored, not yet overwritten).
    bool Active(int32_t j) const {
        return j >= 0 && j < N && rec->state[j] != kolt::NOZZLE_OFF && KoltSeqLineReadable(job, Line(j));
    }
    // Smallest left and right extents of slot over the active nozzles from, from + step, ...
    void Extents(int slot, int32_t from, int32_t step, int32_t& left, int32_t& right) const {
        if (slot < 0) return;
        for (int32_t j = from; j < N; j += step) {
            if (!Active(j)) continue;
            int32_t l, r;
            if (!KoltStoreExtents(job->store, Line(j), slot, &l, &r)) continue;
            left = std::min(left, l);
            right = std::min(right, r);
        }
    }
    // Slot's stored line for nozzle j, or null when the nozzle is idle or the line blank.
    const uint8_t* Source(int slot, int32_t j) const {
        if (slot < 0 || !Active(j)) return nullptr;
        return KoltStoreLinePointer(job->store, Line(j), slot);
    }
};

// The stored slot of each pair position: the first stored plane whose head
// code is the pair's colour. With distinct mode colours this is slot p; a mode
// that lists a colour twice leaves the second position without a slot (-1)
// rather than printing another plane's lines under its codes.
void PairSlots(const KOLT_Job* job, int slots, int (&slotOf)[4]) {
    for (int p = 0; p < 4; ++p) {
        slotOf[p] = -1;
        for (int j = 0, k = 0; j < job->page.planeCount && k < slots && slotOf[p] < 0; ++j) {
            if (!(job->storePlaneMask & (1u << j))) continue;
            bool taken = false;   // a plane already given to an earlier position
            for (int q = 0; q < p; ++q) taken = taken || slotOf[q] == k;
            if (job->headCodes[j] == job->pairColors[p] && !taken) slotOf[p] = k;
            ++k;
        }
    }
}

// Horizontal position of a paired band: the paired rows are not gathered, so
// the selector's column phase does not enter; with the interleave table the
// order entry is the cycle's first.
int64_t PairedX(const KOLT_Job* job, const KoltSequencer* s, int32_t startByte) {
    const KoltModeRecord& m = *job->mode;
    const bool inter = m.interleaveUsed && m.interleaveWidth > 0 && m.cycleCount > 0;
    int64_t order = 0;
    if (inter) {
        const int64_t i = int64_t(m.interleaveWidth) * s->cycleIndex;
        if (i >= 0 && i < int64_t(m.interleaveWidth) * m.cycleCount) order = m.interleaveOrder[i];
    }
    return kolt::BandPositionX(job->pageX, startByte, m.bitsPerDot, inter, order, m.interleaveScale, m.hres, 0);
}

}  // namespace

int KoltWritePairedBand(KOLT_Job* job, KoltSequencer* s) noexcept {
    kolt::CCmdWriter& w = *s->writer;
    const kolt::CPlan& plan = s->plan;
    if (!kolt::Assign(s->plan, s->passCount, s->planeOffset[0], job->mode->passPeriod)) return 221;
    const CBand band{job, &plan.rec, plan.group.pitch, plan.nozzleCount};
    const int32_t N = band.N;
    const int slots = KoltStoreSlotCount(job->store);
    int slotOf[4];
    PairSlots(job, slots, slotOf);
    const int ref = job->pairIndex >= 0 && job->pairIndex < 4 ? slotOf[job->pairIndex] : -1;
    const int flag = job->pairFlag ? 1 : 0;

    // Extents of the reference colour on the half that other pairs carry.
    int32_t defLeft = INT32_MAX, defRight = INT32_MAX;
    band.Extents(ref, flag, 2, defLeft, defRight);

    bool moved = false;
    for (int p = 0; p < 4; ++p) {
        const int slot = slotOf[p];
        if (slot < 0) continue;
        // The reference pair's equal codes still leave its carried half to the
        // other pairs: it writes its other half like any half.
        const bool whole = job->pairBytes[p][0] == job->pairBytes[p][1] && p != job->pairIndex;
        for (int h = 0; h < (whole ? 1 : 2); ++h) {
            if (p == job->pairIndex && h == flag) continue;   // carried by the other pairs
            int32_t left = INT32_MAX, right = INT32_MAX;
            if (whole || h == flag) {
                left = defLeft;
                right = defRight;
            }
            if (whole)
                band.Extents(slot, 0, 1, left, right);
            else
                band.Extents(slot, h, 2, left, right);
            // A carrying half is written when its pair or the reference has
            // dots in the pass: the reference's lines on that half have no
            // rows of their own, so waiting for the pair's dots would lose them.
            if (left == INT32_MAX) continue;   // nothing of this half in the pass
            // Rows sent: every nozzle, or nozzles h, h + 2, ... below N (half
            // the nozzles, rounded up for the even half when N is odd).
            const int32_t first = whole ? 0 : h, step = whole ? 1 : 2;
            const int32_t rows = whole ? N : (N - h + 1) / 2;
            if (rows <= 0) continue;
            if (!moved) {
                if (int rc = w.MoveY(s->passY)) return rc;
                moved = true;
            }
            const int32_t g = job->gather;
            const int32_t start = left / job->marginWidth * job->marginWidth;
            int32_t width = job->roundedLineBytes - start - right;
            width = std::max<int32_t>(0, (width + g - 1) / g * g);
            width = std::min<int32_t>(width, job->roundedLineBytes - start);
            int64_t rowBytes = int64_t(width) + (job->shiftedLine ? 1 : 0);
            if (rowBytes & 1) ++rowBytes;
            if (int rc = w.BeginPlane(PairedX(job, s, start), job->pairBytes[p][h], rowBytes, rows, true)) return rc;
            for (int32_t j = first; j < N; j += step) {
                const uint8_t* src[2];
                int n = 0;
                if (band.Active(j)) {
                    // The nozzle's own line; on the carried half the reference's too.
                    if (j % 2 == flag) {
                        if (const uint8_t* pb = band.Source(ref, j)) src[n++] = pb;
                    }
                    if (const uint8_t* pb = band.Source(slot, j)) src[n++] = pb;
                }
                int32_t got = -1;
                if (n > 0)
                    got = s->conv->Combine(src, n, uint32_t(start), uint32_t(width), job->rowBuffer,
                                           uint32_t(job->bufferWidth));
                // No source, or a row the combiner refuses: the blank row.
                if (int rc = KoltSeqSendRow(job, w, got, rowBytes)) return rc;
            }
        }
    }
    if (moved) return w.EndBand();
    return KOLT_OK;
}
