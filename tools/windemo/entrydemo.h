// The tray-icon entry question and the printer-sharing wait dialog of the
// window demo (entrydemo.cpp).
#pragma once
#include <windows.h>

#include <string>

// Captures both, run as lummon runs them, for the demo printer; the number
// of pictures missing.
int ShowEntryAndSharingDialogs(HMODULE hRes, const std::wstring& sInstallDir, LPCWSTR pszDriver,
                               LPCWSTR pszPrinter);
