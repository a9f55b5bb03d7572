// Small platform helpers shared by most of the system: notification
// defaults, process start, help-file and right-to-left tests, the message
// box, and the per-printer monitoring switch.
#pragma once
#include <windows.h>

#include "foundation/platform.h"

// Writes the model's notification defaults into "<target key>\Notify" of the
// current user, keeping values that are already there; 1 when processed.
int SetNotifyDefaults(LPCWSTR pszTargetKey, LPCWSTR pszModelSection, LPCWSTR pszProfile);

// Starts a command line as a new process. An unquoted program path at its
// start is quoted first, so that a path with blanks cannot start another program.
int StartProgram(LPCWSTR pszCommandLine);
// Starts a program by full path with arguments (the path is always quoted).
int StartProgram(LPCWSTR pszProgram, LPCWSTR pszArgs);
// The command line StartProgram would run (exposed for the tests).
bool BuildQuotedCommandLine(LPCWSTR pszCommandLine, LPWSTR pszOut, int cchOut);

int IsChmFile(LPCWSTR pszPath) noexcept;
int CompareAnsiNoCase(LPCSTR pszA, LPCSTR pszB, int nCount) noexcept;
int IsRtlText(LPCWSTR pszText) noexcept;
// The box type MessageBoxRtl shows for these texts.
UINT MessageBoxRtlType(LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept;
int MessageBoxRtl(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept;

// 1 when monitoring is masked for the printer: it cannot be opened, or its
// printer data "LUMSetting" is 1.
int IsLumInvalid(LPCWSTR pszPrinter) noexcept;

// Appends to a 260-unit path buffer only when the result fits; false otherwise.
bool AppendBounded(LPWSTR pszPath, LPCWSTR pszText) noexcept;
