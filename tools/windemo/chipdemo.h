// The cartridge-chip dialogs of the window demo (chipdemo.cpp).
#pragma once
#include <windows.h>

// Captures the cartridge information dialog for the printer and the
// print-time chip check with its warning; the number of pictures missing.
int ShowChipDialogs(LPCWSTR pszPrinter);
