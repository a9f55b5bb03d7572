// The ink shop in the browser: the driver's ink-order address, after the
// user agreed when the model asks first.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// The driver's IO_URL value (e.g. "INK_OrderURL"); 1 when it is not empty.
int GetNewInkOrderURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut);
// hOwner may be null; pszSuffix (the ink-status part) may be null or empty.
void OpenBuyNowURL(HWND hOwner, LPCWSTR pszSuffix);
