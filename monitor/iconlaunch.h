// Launch of the tray-icon program for the printers of a driver, and its
// logon ("Run") entry.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// 1 after the walk over the printers; 0 when the model cannot be determined
// or a printer has no readable icon setting (the walk stops there).
int StartCallingIcon(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel) noexcept;
// Writes the launch argument file and starts the tray program on it; the
// result of Execute, 0 when the program path is not found.
int ExecuteIcon(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel, int nIconSetting, int fInstall) noexcept;
// Starts a command line; 1 when the program was started.
int Execute(LPCWSTR pszCommandLine) noexcept;
// The driver's tray program ("LumIconExe") into 260 units; 1 when non-empty.
int GetIconPath(LPCWSTR pszDriver, LPWSTR pszOut, LPCWSTR pszPrinter) noexcept;
// The driver's "ModelID" into 260 units; 1 when non-empty.
int GetModelID(LPCWSTR pszDriver, LPWSTR pszOut, LPCWSTR pszPrinter) noexcept;
// "TrayIconEnable" of the printer's local target key; 1 when found.
int GetTrayIconInfo(LPCWSTR pszPrinter, int* pnIconSetting) noexcept;
// The logon entry that starts the tray program for the printer.
void RegStartupEntry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
// Waits up to 3 s for the driver's ink-order key to appear.
void CheckInkOrderReg(LPCWSTR pszDriver) noexcept;
// The printer's name as the spooler reports it; empty when unknown.
CRefString GetRealFriendlyName(LPCWSTR pszPrinter) noexcept;
// Deletes the argument file an existing logon entry names (only one of the
// system's own argument files).
void DelOldIconRegFile(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName) noexcept;
// Writes the current user's logon entry of that name (samView: the registry
// view of the Run key) and only then deletes the argument file of the entry
// it replaced; false when it was not written (the old entry stays whole).
bool WriteLogonEntry(REGSAM samView, LPCWSTR pszValueName, LPCWSTR pszText) noexcept;

// The current user's Run key.
inline constexpr wchar_t kLogonRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
