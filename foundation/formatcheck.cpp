#include "foundation/formatcheck.h"

#include <cstdio>
#include <cwchar>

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

bool FormatCheckedText(const wchar_t* pszFormat, const FormatArg* pArgs, size_t nArgs, std::wstring& sOut) {
    sOut.clear();
    if (!pszFormat) return true;
    std::wstring s;
    size_t nNext = 0;
    for (const wchar_t* p = pszFormat; *p;) {
        if (*p != L'%') {
            s += *p++;
            continue;
        }
        if (p[1] == L'%') {
            s += L'%';
            p += 2;
            continue;
        }
        FormatConversion conv;
        if (!ParseFormatConversion(p, conv)) return false;
        // A conversion without its argument would read whatever lies behind the list.
        if (nNext >= nArgs || !pArgs) return false;
        const FormatArg& arg = pArgs[nNext++];
        const bool fTextConv = conv.chType == L's';
        if (fTextConv != arg.fText) return false;
        // The conversion alone, checked above, formats its one argument; "l"
        // makes %s wide under either of the run time's meanings of it.
        std::wstring sSpec(p, conv.cch);
        if (fTextConv && sSpec[sSpec.size() - 2] != L'l') sSpec.insert(sSpec.size() - 1, 1, L'l');
        const wchar_t* pszText = arg.pszText ? arg.pszText : L"";
        // Width and precision have at most four digits, so this always holds the result.
        const size_t cchRoom = (fTextConv ? std::wcslen(pszText) : size_t(16)) + 10000 + 1;
        std::wstring sPart(cchRoom, L'\0');
        const int n = fTextConv ? std::swprintf(sPart.data(), sPart.size(), sSpec.c_str(), pszText)
                                : std::swprintf(sPart.data(), sPart.size(), sSpec.c_str(), arg.nValue);
        if (n < 0) return false;
        sPart.resize(size_t(n));
        s += sPart;
        p += conv.cch;
    }
    sOut.swap(s);
    return true;
}
