// The spooler calls of the status window's offline cancel: the first jobs of
// a printer's queue and the cancel of one of them. One table whose entries
// make the real calls; a test replaces them (Wine's spooler lists no jobs),
// and its recorders ship in no module.
#pragma once
#include <windows.h>

struct CSpoolerJobCalls {
    // The ids of at most nMax jobs at the head of the printer's queue, in
    // queue order; their number, or -1 when the printer did not open.
    int (*pfnFirstJobs)(LPCWSTR pszPrinter, DWORD* pIds, int nMax) noexcept;
    // JOB_CONTROL_CANCEL for one job.
    BOOL (*pfnCancelJob)(LPCWSTR pszPrinter, DWORD dwJobId) noexcept;
};

CSpoolerJobCalls& SpoolerJobCalls() noexcept;
// The table with every entry at its real default.
CSpoolerJobCalls DefaultSpoolerJobCalls() noexcept;
