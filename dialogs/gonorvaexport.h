// Web addresses of a printer for host programs: technical support, the ink
// shop's introduction, the ink order and the smart ink order, from the
// driver's machine-registry values or its URL module.
#pragma once
#include <windows.h>

#include "monitor/lumexports.h"

// Categories; any other value is passed to the URL module as it is.
enum : BYTE {
    GN_CT_BUYINK = 2,   // ink order
    GN_CT_ELINK = 6,    // technical support
    GN_CT_SMART = 7,    // smart ink order
    GN_CT_SINTRO = 11,  // ink-shop introduction
};

// Results: 0 copied; 2 the buffer is too small (*pnSize receives the bytes
// needed, terminator included); 1 no address (also a null size pointer);
// -1 the printer information could not be set.
enum : int { GNURL_EXP_COPIED = 0, GNURL_EXP_NONE = 1, GNURL_EXP_TOO_SMALL = 2, GNURL_EXP_BAD_PRINTER = -1 };

extern "C" int LUMAPI PrGetGoNorvaUrl(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                      BYTE byCategory, LPCWSTR pszAdditional, int* pnSize,
                                      LPWSTR pszBuffer) noexcept;
using PFN_PrGetGoNorvaUrl = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, BYTE, LPCWSTR, int*, LPWSTR);
