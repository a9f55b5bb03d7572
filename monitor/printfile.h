// Print-to-file jobs: the driver's job-information block says whether the
// job that started a monitoring run prints to a file; such a job is handed to
// a job-progress follower instead of a monitoring run.
#pragma once
#include <windows.h>

// 1 when the block describes a job printing to a file, else 0; *pnJobId
// receives the job identifier (item 10), 0 when none. The block is read only
// within the size its first word gives, and only when it holds together.
int IsPrintingPortFile(const void* pJobInfo, int* pnJobId) noexcept;

// Hands the job to a job-progress follower, stops the follower at once and
// waits until its worker has ended (not for the job): 1 when the follower
// could be set up, else 0.
int WaitForPrintingCompletion(LPCWSTR pszPrinter, LPCWSTR pszPort, int nJobId) noexcept;
