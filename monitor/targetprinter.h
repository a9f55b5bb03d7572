// Whether a printer belongs to the calling host program: its driver's
// "DepExe" names the program of the current process.
#pragma once
#include <windows.h>

// 1 when the printer's driver names the calling program as its host, else 0.
int IsMyTargetPrinter(LPCWSTR pszPrinter) noexcept;
