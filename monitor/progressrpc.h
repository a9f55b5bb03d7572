// The service road of the job-progress interface: the binding and the client
// calls of the print-progress service, each made so that an RPC failure (the
// run time raises it as an exception) becomes a 0 result.
#pragma once
#include <windows.h>

#include "monitor/progressif.h"

// Makes the binding handle from protocol, address and endpoint; the error
// code (0 = made) is also left in the thread's last error.
DWORD ProgressRpcBind(const CProgressBinding& binding, void** phBinding) noexcept;
void ProgressRpcUnbind(void** phBinding) noexcept;

long ProgressRpcLoad(void* hBinding, void** phContext, LPCWSTR pszPrinter, LPCWSTR pszInterface) noexcept;
long ProgressRpcFree(void** phContext) noexcept;
long ProgressRpcOpen(void* hContext, LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) noexcept;
long ProgressRpcClose(void* hContext) noexcept;
long ProgressRpcTest(void* hContext) noexcept;
long ProgressRpcGetCurrentJob(void* hContext) noexcept;
long ProgressRpcTestJob(void* hContext, DWORD dwJob) noexcept;
long ProgressRpcSetJobInfo(void* hContext, DWORD dwJob, DWORD dwInfo, DWORD cbData, const BYTE* pbData) noexcept;
long ProgressRpcGetJobInfo(void* hContext, DWORD dwJob, DWORD dwInfo, DWORD cbBuffer, BYTE* pbBuffer,
                           DWORD* pcbData) noexcept;
long ProgressRpcStartProgress(void* hContext, DWORD dwJob) noexcept;
long ProgressRpcEndProgress(void* hContext, DWORD dwJob) noexcept;

// Runs pfn(pContext) and returns the code of the exception that ended it
// early, 0 when it ran through. Exposed for the tests of the guard itself.
DWORD ProgressRpcGuarded(void (*pfn)(void*), void* pContext) noexcept;
