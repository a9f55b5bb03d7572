// Start of the outside ink-monitor program, which shows its own low-ink and
// ink-end popups: at most one at a time per printer, and only for a popup
// kind the user's popup state still allows.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

class CInkMonitor {
public:
    // true when the program was started.
    bool InkMonitorExec(CRefString strPrinter, CRefString strDriver, CRefString strPort, CRefString strModel,
                        CRefString strKind);
    // true when a popup of that kind may be shown for the printer.
    bool PopupCheck(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszKind);
    CRefString ReplaceBackslash(LPCWSTR psz);

    int m_nReserved = 0;
};

// The ink monitor's popup-state key of the printer's per-printer key path
// ("<key>\IC_JP\PopupInk00"); empty when it does not fit.
CRefString InkMonitorStateKey(LPCWSTR pszPrinterKey);
