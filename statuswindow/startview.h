// The export that runs the status window, and its tray-icon entry question.
#pragma once
#include <windows.h>

#include <string>

#include "monitor/lumexports.h"

extern "C" int LUMAPI PrStartView(int nViewType, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                  LPCWSTR pszModel, LPCWSTR pszProfile, LPCWSTR pszResource, void* pRequest,
                                  DWORD cbRequest) noexcept;

// When the printer's tray icon is switched on but has no logon entry, starts
// the status-window host program with the entry question's argument file.
void AskForTrayIconEntry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;

// The entry dialog's single-instance mutex name for a printer: every "\"
// (which a kernel object name cannot hold) written as "/".
std::wstring EntryIconMutexName(LPCWSTR pszPrinter);
// Whether an entry dialog for the printer is open in any process.
bool IsEntryIconDialogOpen(LPCWSTR pszPrinter) noexcept;
// The argument text of the entry question: "/TD\n/P<length> \"<printer>\"".
std::wstring EntryQuestionArguments(LPCWSTR pszPrinter);
