// Helpers of the status window's support and troubleshooting buttons.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// A value of the machine key pszBaseKey: its sub-key "E" first, then every
// sub-key in enumeration order until one gives a non-empty text; with
// fFileCheck a text that names no existing file counts as empty.
CRefString FindSupportValue(LPCWSTR pszBaseKey, LPCWSTR pszValue, bool fFileCheck);
// Calls the maintenance-utility entry of a troubleshooting type (3 to 6) in
// the utility library, which is loaded for the call only.
void RunTroubleUtility(DWORD dwType, LPCWSTR pszLibrary, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                       LPCWSTR pszModel, WORD wValue) noexcept;
// The troubleshooting guide over the status window, modal, for its pages.
void RunTroubleGuide(HWND hOwner, HRSRC hPages) noexcept;
