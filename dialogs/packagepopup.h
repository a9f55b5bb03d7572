// The ink-purchase popup export and its back-end: the checks that decide
// whether a popup is due, the single-instance mutex, the libraries and the
// choice between the two versions of the popup.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/lumexports.h"

extern "C" {
// Always 1: nothing is reported to the caller.
int LUMAPI PrPackagePopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                          LPCWSTR pszInkNumber, LPCWSTR pszInkStatus) noexcept;
}
using PFN_PrPackagePopUp = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

// Always 0.
int CallPackagePopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                     LPCWSTR pszInkNumber, LPCWSTR pszInkStatus) noexcept;
// The ink shop's site number: the common application-data file, else the
// machine registry, else the model's profile; possibly empty.
CRefString GetTavrimSiteNo(LPCWSTR pszPrinter, LPCWSTR pszModel, LPCWSTR pszProfile) noexcept;
