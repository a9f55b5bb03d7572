// The answer of the tray-entry question carried out: the logon entry written
// or removed, and the tray program started (to show the icon, or with "/R"
// to make a running one close).
#pragma once
#include <windows.h>

// Writes (fEnabled 1) or deletes the printer's logon entry; always 1.
int RegStartupEntry(int fEnabled, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
// Starts the tray program for the printer; 1 started, 0 not.
int StartTrayIconExe(int fEnabled, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
