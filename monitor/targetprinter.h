// Whether a printer belongs to the program that calls the library: its
// driver names the calling program as its host ("DepExe").
#pragma once
#include <windows.h>

#include "monitor/lumexports.h"

extern "C" int LUMAPI IsMyTargetPrinter(LPCWSTR pszPrinter) noexcept;
