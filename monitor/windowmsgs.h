// Window messages between the monitoring core's worker threads and windows.
#pragma once
#include <windows.h>

// The job-progress follower's notices: lParam is the Windows job id.
constexpr UINT WM_PROGRESSIF_STATUS = WM_USER + 30;   // 0x41E: the job situation changed
constexpr UINT WM_PROGRESSIF_WAIT = WM_USER + 31;     // 0x41F: a job waits for the user
constexpr UINT WM_PROGRESSIF_JOBWAIT = WM_USER + 32;  // 0x420: the printer holds the job (flag 0x2000)
static_assert(WM_PROGRESSIF_STATUS == 0x41E && WM_PROGRESSIF_WAIT == 0x41F && WM_PROGRESSIF_JOBWAIT == 0x420);
