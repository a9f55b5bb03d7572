#include "foundation/formatcheck.h"

namespace {

bool IsFlag(wchar_t c) noexcept { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }

bool IsIntConversion(wchar_t c) noexcept {
    return c == L'd' || c == L'i' || c == L'u' || c == L'x' || c == L'X' || c == L'o';
}

// Skips up to four digits; false when a fifth follows.
bool SkipShortNumber(const wchar_t* p, size_t& i) noexcept {
    for (int nDigits = 0; p[i] >= L'0' && p[i] <= L'9'; ++i)
        if (++nDigits > 4) return false;
    return true;
}

}  // namespace

bool ParseFormatConversion(const wchar_t* p, FormatConversion& conv) noexcept {
    size_t i = 1;
    while (IsFlag(p[i])) ++i;
    if (!SkipShortNumber(p, i)) return false;
    if (p[i] == L'.') {
        ++i;
        if (!SkipShortNumber(p, i)) return false;
    }
    const bool fLong = p[i] == L'l';
    if (fLong) ++i;
    const wchar_t ch = p[i];
    if (ch != L's' && (fLong || !IsIntConversion(ch))) return false;
    conv.cch = i + 1;
    conv.chType = ch;
    return true;
}

bool FormatTakes(const wchar_t* pszFormat, const char* pszArgs) noexcept {
    if (!pszFormat || !pszArgs) return false;
    const char* pArg = pszArgs;
    for (const wchar_t* p = pszFormat; *p;) {
        if (*p != L'%') {
            ++p;
            continue;
        }
        if (p[1] == L'%') {
            p += 2;
            continue;
        }
        FormatConversion conv;
        if (!ParseFormatConversion(p, conv)) return false;
        const char cWant = conv.chType == L's' ? 's' : 'd';
        if (*pArg != cWant) return false;   // also a conversion past the last argument
        ++pArg;
        p += conv.cch;
    }
    return true;
}
