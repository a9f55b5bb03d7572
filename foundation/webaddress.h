// Web addresses the system hands to the browser. Every shop, support or
// ink-order address goes out through OpenWebAddress, and every field taken
// from outside that is put into an address goes through EncodeAddressField.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// True when the text is an http or https address (scheme in any case,
// nothing before it, no control character or double quote anywhere).
bool IsWebAddress(LPCWSTR pszAddress) noexcept;
// Opens an http or https address with the shell's "open" verb (through the
// replaceable user-interface calls); anything else is refused without a
// shell call. True when the shell reported success.
bool OpenWebAddress(HWND hOwner, LPCWSTR pszAddress) noexcept;
// The field as UTF-8, every byte outside A-Z a-z 0-9 - . _ ~ as %XX; null
// gives the empty text.
CRefString EncodeAddressField(LPCWSTR pszField) noexcept;
