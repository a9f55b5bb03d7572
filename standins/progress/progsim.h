// The simulated job-progress interface behind the stand-in progress library
// ("nvipgi10.dll", entry points by ordinal only) and the stand-in
// print-progress service (lumprogsvc.exe). Both answer from one core whose
// state lives in the current user's registry, read afresh on every call, so
// that a test or the demo steers a job while a follower watches it:
//
//   HKCU "Software\LumSim\Progress\<printer>"   (each "\" of the name as "/")
//     "JobId"    DWORD  the Windows job id the printer holds
//     "IfJobId"  DWORD  the interface's own id of that job (default JobId + 0x1000)
//     "State"    SZ     queued | printing | done   (no value: no job)
//     "Paused"   DWORD  1 while paused (status bit 0x10); pause/resume set it
//     "StatusBits" DWORD more job status bits (0x8: cannot pause or resume now)
//     "Done", "Total"          DWORD  progress (job information 103)
//     "Sheets", "SheetsTotal"  DWORD  sheets (102)
//     "Wait"     DWORD  wait flags (203); an acknowledgement clears its bits
//     "Document", "Source", "Media", "Size"  SZ  texts 23 to 26 (a text too
//                       long for the 130-byte field fills it without terminator)
//     "Host"     SZ     host name of job information 4
//     "Fail"     SZ     information ids whose reads fail ("101,203")
//     "Script"   SZ     steps run one per read of the sheets (102, the first
//                       read of each of the follower's status rounds), each
//                       "queued", "printing <done>/<total>", "wait <flags>",
//                       "pause" or "done", separated by ";" (none while paused)
//   written by the interface:
//     "Acked"    DWORD  every wait flag acknowledged (OR)
//     "Commands" SZ     commands received, "<command>@<Windows job id>,..."
//     "DelReason" DWORD the last delete reason
//     "Opens"    DWORD  successful opens
#pragma once
#include <windows.h>

#include <string>

inline constexpr wchar_t PROGSIM_ROOT[] = L"Software\\LumSim\\Progress";

// Job status bits of the simulated printer.
enum : DWORD { PROGSIM_QUEUED = 0x1, PROGSIM_PRINTING = 0x2, PROGSIM_DONE = 0x4 };

UINT_PTR ProgSimOpen(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) noexcept;
BOOL ProgSimClose(UINT_PTR h) noexcept;
BOOL ProgSimTest(UINT_PTR h) noexcept;
DWORD ProgSimGetCurrentJob(UINT_PTR h) noexcept;
BOOL ProgSimTestJob(UINT_PTR h, DWORD dwJob) noexcept;
BOOL ProgSimSetJobInfo(UINT_PTR h, DWORD dwJob, DWORD dwInfo, const void* pData, DWORD cbData) noexcept;
BOOL ProgSimGetJobInfo(UINT_PTR h, DWORD dwJob, DWORD dwInfo, void* pBuffer, DWORD cbBuffer, DWORD* pcbData) noexcept;
void ProgSimStartProgress(UINT_PTR h, DWORD dwJob) noexcept;
void ProgSimEndProgress(UINT_PTR h, DWORD dwJob) noexcept;

// Steering, for tests and the demo.
std::wstring ProgSimKeyPath(LPCWSTR pszPrinter);
bool ProgSimSetNumber(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD dwData);
bool ProgSimSetText(LPCWSTR pszPrinter, LPCWSTR pszValue, LPCWSTR pszData);
DWORD ProgSimGetNumber(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD dwDefault = 0);
std::wstring ProgSimGetText(LPCWSTR pszPrinter, LPCWSTR pszValue);
bool ProgSimClear(LPCWSTR pszPrinter);
// A queued job: clears the printer's key and sets the job's ids and state.
bool ProgSimNewJob(LPCWSTR pszPrinter, DWORD dwJobId, LPCWSTR pszScript = nullptr);
