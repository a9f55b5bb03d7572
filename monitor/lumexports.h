// Exported entry points of lummon called by the printer driver and the
// driver package's host programs. Exported by their plain names (lummon.def).
// On i386 they use the caller-cleans convention: some callers pass more
// arguments than a function takes (PrSetRegDefaultValue is called with three
// extra ones), which only that convention survives.
#pragma once
#include <windows.h>

#if defined(_WIN32) && defined(__i386__)
#define LUMAPI __cdecl
#else
#define LUMAPI
#endif

extern "C" {
// Monitoring run.
int LUMAPI PrMonitoringStart(HWND hMonWnd, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                             LPCWSTR pszProfile, LPCWSTR pszResource, const void* pJobInfo) noexcept;
int LUMAPI PrGetChannel(DWORD* pdwStatusChannelNo) noexcept;
int LUMAPI PrCheckModelID() noexcept;
int LUMAPI PrGetTimerValue(DWORD dwStatusChannelNo, int* pbNetwork) noexcept;
int LUMAPI PrGetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay, int* bPrinting, int* pnRealStatusNo,
                       int* pnSimpleStatusNo) noexcept;
int LUMAPI PrMonitoringEnd() noexcept;

// Registry set-up.
int LUMAPI PrSetRegDefaultValue(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                LPCWSTR pszProfile) noexcept;
int LUMAPI PrReleaseRegistry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
}

// Function types for callers that load the library by path.
using PFN_PrMonitoringStart = int(LUMAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const void*);
using PFN_PrGetChannel = int(LUMAPI*)(DWORD*);
using PFN_PrCheckModelID = int(LUMAPI*)();
using PFN_PrGetTimerValue = int(LUMAPI*)(DWORD, int*);
using PFN_PrGetStatus = int(LUMAPI*)(int, int*, int*, int*, int*, int*);
using PFN_PrMonitoringEnd = int(LUMAPI*)();
using PFN_PrSetRegDefaultValueEx = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, void*, int);
using PFN_PrReleaseRegistry = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrStartPreference = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrEntryIconDlg = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrDocumentProperties = int(LUMAPI*)(LPCWSTR);
using PFN_PrDisplaySpoolJob = int(LUMAPI*)(LPCWSTR, HWND);
using PFN_PrIconInstall = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);
