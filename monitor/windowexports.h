// Exports of lummon that open windows for the driver and its host programs
// (preferences, tray-entry question, document settings, print queue) and
// the tray-program launch. Exported by their plain names (lummon.def).
#pragma once
#include <windows.h>

#include "monitor/lumexports.h"

extern "C" {
int LUMAPI PrStartPreference(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                             LPCWSTR pszProfile, LPCWSTR pszResource) noexcept;
int LUMAPI PrEntryIconDlg(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
int LUMAPI PrDocumentProperties(LPCWSTR pszPrinter) noexcept;
int LUMAPI PrDisplaySpoolJob(LPCWSTR pszPrinter, HWND hOwner) noexcept;
int LUMAPI PrIconInstall(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel) noexcept;
}

// Function types for callers that load the library by path.
using PFN_PrStartPreference = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrEntryIconDlg = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrDocumentProperties = int(LUMAPI*)(LPCWSTR);
using PFN_PrDisplaySpoolJob = int(LUMAPI*)(LPCWSTR, HWND);
using PFN_PrIconInstall = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);
