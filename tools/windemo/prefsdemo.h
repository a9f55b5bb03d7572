// The monitoring preferences of the window demo (prefsdemo.cpp).
#pragma once
#include <windows.h>

#include <string>

// Captures both variants of the real dialog for the demo printer; the
// number of pictures missing.
int ShowPreferences(const std::wstring& sInstallDir, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszModel,
                    LPCWSTR pszProfile);
