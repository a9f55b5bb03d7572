// Print-to-file jobs: the driver's job-information block says whether the
// job that started a monitoring run prints to a file; such a job is handed to
// a job-progress follower instead of a monitoring run.
#pragma once
#include <windows.h>

// 1 when the block describes a job printing to a file, else 0; *pnJobId
// receives the job identifier (item 10), 0 when none. The block is read only
// within the size its first word gives, and only when it holds together.
int IsPrintingPortFile(const void* pJobInfo, int* pnJobId) noexcept;

// Hands the job to a job-progress follower and waits until its worker has
// ended: 1 when the follower could be set up, else 0.
int WaitForPrintingCompletion(LPCWSTR pszPrinter, LPCWSTR pszPort, int nJobId) noexcept;

// What the wait needs of the job-progress follower. The follower's
// destructor raises its stop request and waits for its worker thread.
class IJobFollower {
public:
    virtual ~IJobFollower() = default;
    // 0 ready, -1 failed.
    virtual int Initialize(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept = 0;
    // Type 2: the auto-clear mask of wait flags.
    virtual void SetParam(int nType, int nValue) noexcept = 0;
    // Queues a job; starts the worker thread.
    virtual void AddPMJob(DWORD dwJobId, int nOption) noexcept = 0;
};

// The follower the wait creates; null: none can be had (the wait answers 0).
using PFN_CREATEJOBFOLLOWER = IJobFollower* (*)();
// Installs the follower's maker (the job-progress follower registers itself;
// tests give their own). Null restores the default, which has none.
void SetJobFollowerFactory(PFN_CREATEJOBFOLLOWER pfn) noexcept;
