#include "monitor/printfile.h"

#include <cstring>
#include <memory>
#include <new>

#include "foundation/jobinfo.h"
#include "foundation/tracelog.h"
#include "monitor/progressmeter.h"

namespace {

constexpr uint32_t JOBINFO_ITEM_JOBID = 10;
constexpr uint8_t JOBINFO_FLAG_PORT_FILE = 7;

// Frees the copy whichever way the test ends.
struct CJobInfoCopy {
    JOBINFO_BLOCK block;
    ~CJobInfoCopy() { FreeJobInfoBlock(&block); }
};

}  // namespace

int IsPrintingPortFile(const void* pJobInfo, int* pnJobId) noexcept {
    CTraceLog log(L"IsPrintingPortFile");
    int nJobId = 0;
    bool fFound = false, fFile = false;
    uint32_t cbTotal = 0;
    if (pJobInfo) std::memcpy(&cbTotal, pJobInfo, sizeof cbTotal);
    CJobInfoCopy copy;
    // The block's own first word is all the driver tells of its extent; the
    // copy refuses a block whose table, items or flags reach past it (such a
    // block counts as no print-to-file job, and monitoring starts normally).
    if (cbTotal != 0 && CopyJobInfoBlock(&copy.block, pJobInfo, cbTotal)) {
        uint32_t cbFlags = 0;
        const uint8_t* pFlags = GetJobInfoFlags(copy.block, &cbFlags);
        for (uint32_t i = 0; pFlags && i < cbFlags; ++i)
            if (pFlags[i] == JOBINFO_FLAG_PORT_FILE) fFile = true;
        if (GetJobInfoItem(copy.block, JOBINFO_ITEM_JOBID, nullptr, nullptr)) {
            fFound = true;
            nJobId = int(GetJobInfoItemNumber(copy.block, JOBINFO_ITEM_JOBID, 0));
        }
    }
    if (pnJobId) *pnJobId = nJobId;
    log.Print(L"JobID : %d, PortFile : %d\n", nJobId, fFile ? 1 : 0);
    return (fFile && fFound) ? 1 : 0;
}

int WaitForPrintingCompletion(LPCWSTR pszPrinter, LPCWSTR pszPort, int nJobId) noexcept {
    CTraceLog log(L"WaitForPrintingCompletion");
    log.Print(L"JobID : %08x\n", unsigned(nJobId));
    std::unique_ptr<CProgressMeter> pFollower(new (std::nothrow) CProgressMeter());
    if (!pFollower) return 0;
    if (pFollower->Initialize(pszPrinter, pszPort) == -1) return 0;
    pFollower->SetParam(2, -1);
    pFollower->AddPMJob(DWORD(nJobId), 0);
    // The stop goes up at once and only the worker is waited for, never the
    // job: the driver's caller would otherwise be held for the whole job, or
    // for ever when the job is paused or the driver makes it on this thread.
    pFollower->Destroy();
    return 1;
}
