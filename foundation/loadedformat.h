// The one way a text from a resource library or a setting is used as a
// printf-style format. Such a text may have been translated or changed by
// anyone: its conversions are checked against the arguments actually passed
// (their types come from the call itself), and a text that does not fit is
// never handed to the run time.
//
//   FormatLoadedText(strPages, strFormat, int(nDone), int(nTotal));
#pragma once
#include <windows.h>

#include <cstddef>

#include "foundation/formatcheck.h"
#include "foundation/refstring.h"

inline FormatArg LoadedFormatArg(int nValue) noexcept { return {false, nullptr, nValue}; }
inline FormatArg LoadedFormatArg(LPCWSTR pszText) noexcept { return {true, pszText, 0}; }
// Only ints and wide texts: any other type would need a conversion of its own
// size, so it is refused where the call is compiled.
template <class T> FormatArg LoadedFormatArg(T) = delete;

// strOut = pszFormat formatted with the arguments; true when it fits them.
// A text that does not fit (or too little memory) leaves strOut empty and
// gives false: the caller shows its own fallback.
bool FormatLoadedTextArgs(CRefString& strOut, LPCWSTR pszFormat, const FormatArg* pArgs, size_t nArgs) noexcept;

template <class... TArgs>
bool FormatLoadedText(CRefString& strOut, LPCWSTR pszFormat, TArgs... args) noexcept {
    const FormatArg aArgs[] = {LoadedFormatArg(args)..., FormatArg{}};   // the last one only keeps the array non-empty
    return FormatLoadedTextArgs(strOut, pszFormat, aArgs, sizeof...(TArgs));
}
