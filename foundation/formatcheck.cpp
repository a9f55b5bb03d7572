#include "foundation/formatcheck.h"

namespace {

bool IsIntConversion(wchar_t c) noexcept {
    return c == L'd' || c == L'i' || c == L'u' || c == L'x' || c == L'X' || c == L'o';
}

}  // namespace

bool FormatTakes(const wchar_t* pszFormat, const char* pszArgs) noexcept {
    if (!pszFormat || !pszArgs) return false;
    const char* pArg = pszArgs;
    for (const wchar_t* p = pszFormat; *p; ++p) {
        if (*p != L'%') continue;
        ++p;
        if (*p == L'%') continue;
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') ++p;
        while (*p >= L'0' && *p <= L'9') ++p;
        if (*p == L'.') {
            ++p;
            while (*p >= L'0' && *p <= L'9') ++p;
        }
        // Anything else here ('*', a length modifier, %n, a cut-off
        // conversion) could take an argument of another size or write memory.
        const char cWant = *pArg;
        if (cWant == 's' && *p == L's') {
            ++pArg;
            continue;
        }
        if (cWant == 'd' && IsIntConversion(*p)) {
            ++pArg;
            continue;
        }
        return false;
    }
    return true;
}
