// libFuzzer: any bytes as a received job-information block.
#include <cstddef>
#include <cstdint>

#include "foundation/jobinfo.h"

// Any bytes go through the copy; when accepted, items 10 and 11 are parsed and every flag byte is
// read through a volatile so the reads stay, letting sanitizers catch an over-read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t cb) {
    JOBINFO_BLOCK j;
    if (CopyJobInfoBlock(&j, p, cb)) {
        GetJobInfoItemNumber(j, 10, 0);
        GetJobInfoItemNumber(j, 11, 0);
        uint32_t cbFlags = 0;
        const uint8_t* pFlags = GetJobInfoFlags(j, &cbFlags);
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < cbFlags; ++i) sink = sink ^ pFlags[i];
        FreeJobInfoBlock(&j);
    }
    return 0;
}
