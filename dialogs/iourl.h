// The driver's ink-order key "Software\NORVA\<driver> IO_URL" of the machine:
// opened directly for reading, else through the driver's auxiliary library.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// The key's name for a driver; false when it does not fit 260 units.
bool IoUrlKeyName(LPCWSTR pszDriver, CRefString& strKey);
// A text value of the key; empty when the key or the value is missing.
CRefString ReadIoUrlString(LPCWSTR pszDriver, LPCWSTR pszValue);
// A number of the key: the value (0 when missing) once the key opened, else
// dwNoKey.
DWORD ReadIoUrlDword(LPCWSTR pszDriver, LPCWSTR pszValue, DWORD dwNoKey);
// Whether the key exists for the driver.
bool IoUrlKeyExists(LPCWSTR pszDriver);
// The effective ink-order popup switch of a printer: its per-printer key's
// "IoEnablePopup" when set, else the driver's "EnablePopup"; only 1 is on.
// A per-printer key that does not open is off.
bool IsInkOrderPopupOn(LPCWSTR pszPrinterKey, LPCWSTR pszDriver);
