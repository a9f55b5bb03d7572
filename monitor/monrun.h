// The monitoring run of the driver (exports in lumexports.h) and the
// per-printer value functions that the status window and the preferences
// share with it.
#pragma once
#include <windows.h>

#include "monitor/globalinfo.h"

// The run of this process; null outside PrMonitoringStart .. PrMonitoringEnd.
CMonitorBuffer* LumMonitorBuffer() noexcept;
// Whether the run holds its extra reference on the communication library.
bool LumRunHoldsLibrary() noexcept;

// Notification settings of the printer (or, without a printer name, of the
// port's target): 0 read, 1 key or settings missing.
int GetNotifySetting(LPCWSTR pszPrinter, LPCWSTR pszPort, int nNotifyCode, int* pbSound, int* pbPopup) noexcept;
// Items of the notification list in the resource module: 0 and the next
// item (index advanced), 1 at the end (index reset to 0).
int GetNotifyItem(HMODULE hModule, int* pnIndex, LPWSTR pszText /* 260 units */, int* pnNotifyCode) noexcept;
// "Status" and "Channel" of the printer's key: 0 written, 1 key not found, 2 not opened.
int SetStatusData(LPCWSTR pszPrinter, LPCWSTR pszPort, const BYTE* pbStatus, DWORD cbStatus, DWORD dwChannel) noexcept;
void SetComStatus(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwComStatus) noexcept;
// The stored "ComStatus"; 2 when missing; 1 when the key is not found or not opened.
DWORD GetComStatus(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;

// The model text of a device identifier ("MDL:" up to the next ";"); false
// when it has none.
bool GetDeviceIdModel(LPCWSTR pszDeviceId, CRefString& strModel);
// The poll period written in a driver value ("30,10" gives 30); -1 when the
// text before the first "," is no positive number.
int ParseTimerValue(LPCWSTR pszValue) noexcept;

// The largest status reply a library may ask room for.
constexpr DWORD LUM_MAX_STATUS_BYTES = 1024 * 1024;
