// The monitoring preferences of one printer, as the preferences export
// opens them.
#pragma once
#include <windows.h>

// 0 OK, 1 Cancel, -3 the dialog failed, -1 the resource library did not load.
int LumenSetting(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszProfile,
                 LPCWSTR pszResource) noexcept;
