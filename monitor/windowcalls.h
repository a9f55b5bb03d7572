// The calls behind the window exports that a test must be able to replace
// or that the platform may lack: the monitoring-preferences and tray-entry
// dialogs, the driver's
// document-settings call and the shell's printer-queue command. One table
// whose entries make the shipped calls; a test replaces entries to record
// what would have happened (the recorders live in the tests and ship in no
// module).
#pragma once
#include <windows.h>

struct CWindowCalls {
    // The monitoring preferences: 0 OK, 1 Cancel, -3 other, -1 no resource module.
    int (*pfnLumenSetting)(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                           LPCWSTR pszProfile, LPCWSTR pszResource) noexcept;
    // The tray-entry question: IDOK or IDCANCEL; -1 when it could not be shown.
    int (*pfnEntryIconDialog)(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
    // The driver's document settings (the platform's DocumentPropertiesW).
    LONG (*pfnDocumentProperties)(HWND hWnd, HANDLE hPrinter, LPWSTR pszDevice, PDEVMODEW pOut, PDEVMODEW pIn,
                                  DWORD fMode) noexcept;
    // The shell's printer command (SHInvokePrinterCommandW).
    BOOL (*pfnInvokePrinterCommand)(HWND hWnd, UINT uAction, LPCWSTR psz1, LPCWSTR psz2, BOOL fModal) noexcept;
};

CWindowCalls& WindowCalls() noexcept;
// The table with every entry at its shipped default.
CWindowCalls DefaultWindowCalls() noexcept;
