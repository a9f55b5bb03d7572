// The decision of the genuine-cartridge check without its window: the
// status check, and when the status carries no LOGO result, the chip
// check. The wait dialog runs the same steps inside its WM_INITDIALOG.
#pragma once
#include <windows.h>

#include <cstdint>

struct GenuineOutcome {
    int nError = 0;        // 0, or -63 (status check), -64 (RC bits both 0), -65 (chip check)
    int nLogoValue = 0;    // 1 = logo error
    uint8_t byM1 = 0;      // low bytes of the first cartridge's ink code and colour
    uint8_t byM2 = 0;
    bool fChipDecided = false;   // the chip-information check gave the logo value
};

// fWindowed: the checks may show their own wait windows.
GenuineOutcome RunGenuineChecks(LPCWSTR pszPrinter, bool fWindowed, LPCWSTR pszInfoFile = nullptr) noexcept;
