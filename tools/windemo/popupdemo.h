// The ink-purchase popups of the window demo (popupdemo.cpp).
#pragma once
#include <windows.h>

#include <string>

class CPrinterFixture;

// Captures both versions of the popup and the print-sample confirmation, run
// through the export for the demo printer; the number of pictures missing.
int ShowPurchasePopups(CPrinterFixture& fx, const std::wstring& sModel, const std::wstring& sProfile);
