// Test-only: the virtual printer's geometry taken from a started job's page plan.
#pragma once

#include <cstdint>
#include <vector>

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

// A caller's page: planes of bytesPerLine bytes per line, 2-bit dots.
struct CPageImage {
    int bytesPerLine = 0;
    int lines = 0;
    int planes = 0;
    std::vector<uint8_t> bytes;   // [line][plane][byte]
    uint8_t* Line(int y, int plane) { return &bytes[(size_t(y) * planes + plane) * bytesPerLine]; }
    uint8_t Byte(int y, int plane, int b) const { return bytes[(size_t(y) * planes + plane) * bytesPerLine + b]; }
    uint8_t Dot(int y, int plane, int col) const { return uint8_t(Byte(y, plane, col / 4) >> (6 - 2 * (col % 4))) & 3; }
};

// Hands the image to the job line by line, two lines in one call where
// twoAt(y) says so (and a second line exists); returns the first DrawData code
// that is not 0, or 0. The engine reads the caller's lines only during a call,
// so it is given a copy that is dropped afterwards.
template <class TwoAt>
int DrawImage(KOLT_Job* job, const CPageImage& img, TwoAt twoAt) {
    std::vector<uint8_t> copy = img.bytes;
    const size_t lineBytes = size_t(img.planes) * size_t(img.bytesPerLine);
    for (int y = 0; y < img.lines;) {
        const int n = (twoAt(y) && y + 1 < img.lines) ? 2 : 1;
        const uint8_t* lines[2] = {&copy[size_t(y) * lineBytes], n == 2 ? &copy[size_t(y + 1) * lineBytes] : nullptr};
        KOLT_DrawRecord rec{lines, uint32_t(img.bytesPerLine), int16_t(n), y};
        if (const int rc = KOLT_DrawData(job, &rec)) return rc;
        y += n;
    }
    return 0;
}

}  // namespace kolt::test
