// libFuzzer target: page call sequences on the shipped modes. The input picks
// mode, variant, page size and x offset, then a run of draw calls (line gaps,
// one or two lines per call, dot patterns). Every outcome must be a documented
// code, every block freed, every table released, and the output must read
// back as well-formed bands in which no dot is fired twice. Pairing modes
// (the shipped modes with the pairing flag and a pair set) go through the
// paired writer; their rows must read back through the converter table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "engine/convert.h"
#include "engine/kolt_job.h"
#include "engine/sequencer.h"
#include "engine/test_host.h"
#include "engine/vprinter.h"
#include "engine/vprinter_job.h"

namespace {

struct CReader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
};

const KoltTables& Tables() {
    static const KoltTables t = ShippedTables();
    return t;
}

#define Check(ok) ((ok) ? void(0) : (std::fprintf(stderr, "check failed: %s (line %d)\n", #ok, __LINE__), std::abort()))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CReader r{data, size};
    static const uint8_t keys[] = {0x70, 0x71, 0x72, 0x73, 0xD0, 0x74, 0xD1, 0x75, 0xD2, 0x76, 0xD3, 0x64};
    CTestHost host;
    host.tables = Tables();
    CJobArgs a;
    a.mode = {keys[r.Byte() % std::size(keys)], r.Byte() % 5};
    a.page.bytesPerLine = 1 + r.Byte() % 48;
    a.page.linesPerPage = 1 + r.Word() % 1600;
    a.page.planeCount = int16_t(1 + r.Byte() % 4);
    const int32_t x = r.Word() % 300;
    // Pairing modes: the chosen mode with the pairing flag and one of a few
    // pair sets (unequal, equal, the reference pair equal or carrying either half).
    static const uint8_t kPairSets[][8] = {
        {0x11, 0x12, 0x21, 0x22, 0x00, 0x31, 0x41, 0x42}, {0x11, 0x12, 0x21, 0x22, 0x30, 0x31, 0x41, 0x42},
        {0x11, 0x11, 0x21, 0x22, 0x00, 0x31, 0x44, 0x44}, {0x11, 0x12, 0x22, 0x22, 0x30, 0x30, 0x41, 0x42},
        {1, 1, 2, 2, 0, 0, 4, 4}};
    const uint8_t pairing = r.Byte() % 8;
    if (pairing < 5) {
        std::vector<uint8_t>& mode = host.tables.at(a.mode.modeKey >= 0xD0 ? a.mode.modeKey - 0xD0 + 208
                                                                       : a.mode.modeKey - 0x70 + 112);
        mode[187] = 1;
        std::copy(kPairSets[pairing], kPairSets[pairing] + 8, mode.begin() + 188);
    }
    KOLT_Job* job = nullptr;
    const int start = KOLT_StartJob(&job, &a.mode, &a.page, &a.adjust, &a.resolution, &host.callbacks);
    if (start != 0) {
        Check(start == 9);   // a page no longer than its skips
        Check(host.live.empty());
        return 0;
    }
    const char ids[4] = {1, 2, 3, 0};
    int rc = KOLT_StartPage(job, x, ids);
    kolt::test::CPrinterSetup setup;
    if (rc == 0) {
        const KoltSequencer* s = job->seq;
        kolt::test::SetupFromJob(job, setup);
        for (int j = 0; j < a.page.planeCount; ++j) setup.colourOffset[job->headCodes[j]] = s->planeOffset[j];
        if (job->mode->pairingFlag) {
            setup.paired = true;
            std::copy(&job->pairBytes[0][0], &job->pairBytes[0][0] + 8, &setup.pairCodes[0][0]);
            setup.carriedPair = job->pairIndex;
            setup.carriedHalf = job->pairFlag;
            setup.pairNozzles = s->plan.nozzleCount;
            setup.pairLineOffset = s->planeOffset[0];
            setup.pairDotShift = job->dotShift;
            std::copy(s->conv->BaseTable(), s->conv->BaseTable() + 256, setup.pairTable);
        }
    }
    const size_t lineBytes = size_t(a.page.bytesPerLine) * size_t(a.page.planeCount);
    std::vector<uint8_t> lines(2 * lineBytes);
    int32_t y = 0;
    while (rc == 0 && r.n > 0 && y < a.page.linesPerPage + 4) {
        const uint8_t op = r.Byte();
        y += op & 7 ? 0 : r.Byte() % 64;   // a gap of blank lines
        // A blank stretch longer than a head span: the restart modes re-plan below it.
        if ((op & 0xF0) == 0xF0) y += 500 + r.Byte() * 4;
        const int count = (op & 8) ? 2 : 1;
        const uint8_t pattern = r.Byte();
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = (pattern & 1) ? 0 : uint8_t((pattern * 31 + i * 7) & (pattern | 0x11));
        const uint8_t* ptrs[2] = {lines.data(), lines.data() + lineBytes};
        KOLT_DrawRecord rec{ptrs, uint32_t(a.page.bytesPerLine), int16_t(count), y};
        rc = KOLT_DrawData(job, &rec);
        if (getenv("KOLT_FUZZ_TRACE")) std::fprintf(stderr, "draw y %d n %d -> %d\n", y, count, rc);
        // Variant 3 never completes; every other page refuses lines past its end.
        Check(rc == 0 || (rc == 14 && y >= a.page.linesPerPage));
        y += count;
    }
    const int end = KOLT_EndPage(job);
    Check(end == 0 || rc != 0);
    KOLT_EndJob(job);
    Check(host.live.empty() && host.badFrees == 0);
    Check(host.getTableCalls == host.releaseCalls);
    if (rc == 0 && end == 0) {
        const kolt::test::CPrintout out = kolt::test::Print(host.output, setup);
        Check(out.error.empty());
        Check(out.doubleHits == 0);
    }
    return 0;
}
