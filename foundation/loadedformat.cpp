/*
 * Formats a loaded text only after FormatCheckedText accepts it against the arguments, and turns
 * any refusal or exception into an empty output and false.
 */
#include "foundation/loadedformat.h"

#include <string>

bool FormatLoadedTextArgs(CRefString& strOut, LPCWSTR pszFormat, const FormatArg* pArgs, size_t nArgs) noexcept {
    try {
        std::wstring s;
        if (!FormatCheckedText(pszFormat, pArgs, nArgs, s)) {
            strOut.Clear();
            return false;
        }
        strOut = s.c_str();
        return true;
    } catch (...) {   // memory ran out while the text was built
        strOut.Clear();
        return false;
    }
}
