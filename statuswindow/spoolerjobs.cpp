#include "statuswindow/spoolerjobs.h"

#include <vector>

#include "foundation/handles.h"
#include "foundation/tracelog.h"

namespace {

// The offline cancel asks for use and administration of the queue: it
// deletes jobs the user did not start from this window.
bool OpenForCancel(LPCWSTR pszPrinter, CPrinterHandle& hPrinter) noexcept {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
    return pszPrinter && OpenPrinterW(const_cast<LPWSTR>(pszPrinter), hPrinter.Put(), &defaults);
}

int RealFirstJobs(LPCWSTR pszPrinter, DWORD* pIds, int nMax) noexcept {
    CPrinterHandle hPrinter;
    if (!OpenForCancel(pszPrinter, hPrinter)) return -1;
    if (!pIds || nMax <= 0) return 0;
    DWORD cbNeeded = 0, cJobs = 0;
    EnumJobsW(hPrinter.Get(), 0, DWORD(nMax), 1, nullptr, 0, &cbNeeded, &cJobs);
    if (cbNeeded == 0) return 0;
    try {
        std::vector<BYTE> buffer(cbNeeded);
        if (!EnumJobsW(hPrinter.Get(), 0, DWORD(nMax), 1, buffer.data(), cbNeeded, &cbNeeded, &cJobs)) return 0;
        // The spooler's count is trusted only as far as the buffer holds records.
        const DWORD cFit = DWORD(buffer.size() / sizeof(JOB_INFO_1W));
        DWORD n = cJobs < cFit ? cJobs : cFit;
        if (n > DWORD(nMax)) n = DWORD(nMax);
        const auto* pJobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < n; ++i) pIds[i] = pJobs[i].JobId;
        return int(n);
    } catch (...) {
        return 0;
    }
}

BOOL RealCancelJob(LPCWSTR pszPrinter, DWORD dwJobId) noexcept {
    CPrinterHandle hPrinter;
    if (!OpenForCancel(pszPrinter, hPrinter)) return FALSE;
    return SetJobW(hPrinter.Get(), dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
}

}  // namespace

CSpoolerJobCalls DefaultSpoolerJobCalls() noexcept { return CSpoolerJobCalls{RealFirstJobs, RealCancelJob}; }

CSpoolerJobCalls& SpoolerJobCalls() noexcept {
    static CSpoolerJobCalls s_calls = DefaultSpoolerJobCalls();
    return s_calls;
}
