// The ink shop in the browser: the driver's ink-order address, after the
// user agreed when the model asks first (opened only when it is an http or
// https address).
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// The driver's IO_URL value (e.g. "INK_OrderURL"); 1 when it is not empty.
int GetNewInkOrderURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut);
// The driver's IO_URL value "INK_IntroURL" (the ink-shop introduction), read
// the same way.
int GetSmrtTavrimIntroURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut);
// 1 when the model profile's "EnableStatUrl" is 1 and the ink-status address
// text (string 31086) loaded into strOut; else 0 and strOut unchanged.
int IsEnableStatUrl(CRefString& strOut);
// hOwner may be null; pszSuffix (the ink-status part) may be null or empty.
void OpenBuyNowURL(HWND hOwner, LPCWSTR pszSuffix);
