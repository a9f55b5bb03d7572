// Stand-in job-progress library: the maker's entry points, exported by
// ordinal only, answered by the simulated interface (see progsim.h).
#include <windows.h>

#include "standins/progress/progsim.h"

namespace {
// The library takes no size with a value: each id has its own.
DWORD ValueSize(DWORD dwInfo) {
    if (dwInfo == 103) return 8;
    if (dwInfo == 104 || (dwInfo >= 200 && dwInfo <= 203)) return 4;
    return 0;
}
UINT_PTR H(HANDLE h) { return reinterpret_cast<UINT_PTR>(h); }
}  // namespace

extern "C" {
HANDLE WINAPI ProgLibOpen(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) {
    return reinterpret_cast<HANDLE>(ProgSimOpen(pszPrinter, pszPort, dwLevel, pdwJobId));
}
BOOL WINAPI ProgLibClose(HANDLE h) { return ProgSimClose(H(h)); }
BOOL WINAPI ProgLibTest(HANDLE h) { return ProgSimTest(H(h)); }
DWORD WINAPI ProgLibGetCurrentJob(HANDLE h) { return ProgSimGetCurrentJob(H(h)); }
BOOL WINAPI ProgLibTestJob(HANDLE h, DWORD dwJob) { return ProgSimTestJob(H(h), dwJob); }
BOOL WINAPI ProgLibSetJobInfo(HANDLE h, DWORD dwJob, DWORD dwInfo, const void* pValue) {
    return ProgSimSetJobInfo(H(h), dwJob, dwInfo, pValue, pValue ? ValueSize(dwInfo) : 0);
}
BOOL WINAPI ProgLibGetJobInfo(HANDLE h, DWORD dwJob, DWORD dwInfo, void* pBuffer, DWORD cbBuffer,
                                                    DWORD* pcbData) {
    return ProgSimGetJobInfo(H(h), dwJob, dwInfo, pBuffer, cbBuffer, pcbData);
}
void WINAPI ProgLibStartProgress(HANDLE h, DWORD dwJob) { ProgSimStartProgress(H(h), dwJob); }
void WINAPI ProgLibEndProgress(HANDLE h, DWORD dwJob) { ProgSimEndProgress(H(h), dwJob); }
}
