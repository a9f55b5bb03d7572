#include "foundation/webaddress.h"

#include "foundation/tracelog.h"
#include "foundation/uicalls.h"

namespace {

// A case-insensitive prefix test on ASCII letters only: the locale must not
// decide what counts as "http".
bool StartsWithNoCase(LPCWSTR psz, const char* pszPrefix) noexcept {
    for (; *pszPrefix; ++psz, ++pszPrefix) {
        wchar_t c = *psz;
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != static_cast<wchar_t>(*pszPrefix)) return false;   // also stops at the terminator
    }
    return true;
}

bool IsUnreserved(unsigned c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Appends one code point as percent-encoded UTF-8 (or as itself when it is
// unreserved ASCII).
void AppendEncoded(CRefString& strOut, unsigned cp) noexcept {
    if (cp < 0x80 && IsUnreserved(cp)) {
        const wchar_t sz[2] = {static_cast<wchar_t>(cp), 0};
        strOut += sz;
        return;
    }
    unsigned char bytes[4];
    int n = 0;
    if (cp < 0x80) {
        bytes[n++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        bytes[n++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        bytes[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[n++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        bytes[n++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        const wchar_t sz[4] = {L'%', kHex[bytes[i] >> 4], kHex[bytes[i] & 0x0F], 0};
        strOut += sz;
    }
}

}  // namespace

bool IsWebAddress(LPCWSTR pszAddress) noexcept {
    if (!pszAddress) return false;
    LPCWSTR pszRest = nullptr;
    if (StartsWithNoCase(pszAddress, "https://")) pszRest = pszAddress + 8;
    else if (StartsWithNoCase(pszAddress, "http://")) pszRest = pszAddress + 7;
    // Leading blanks or any other scheme (file:, javascript:, a program path)
    // would let a setting decide what the shell runs.
    if (!pszRest || !*pszRest) return false;
    for (LPCWSTR p = pszAddress; *p; ++p) {
        // A control character or a quote could end the address early in the
        // browser's command line and pass the rest as further arguments.
        if (*p < 0x20 || *p == 0x7F || *p == L'"') return false;
    }
    return true;
}

bool OpenWebAddress(HWND hOwner, LPCWSTR pszAddress) noexcept {
    CTraceLog log(L"OpenWebAddress");
    if (!IsWebAddress(pszAddress)) {
        log.Print(L"refused : %s\n", pszAddress ? pszAddress : L"(null)");
        return false;
    }
    const HINSTANCE hResult = UiCalls().pfnShellExecute(hOwner, L"open", pszAddress, nullptr, nullptr, SW_SHOWNORMAL);
    // The shell reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

CRefString EncodeAddressField(LPCWSTR pszField) noexcept {
    CRefString strOut;
    if (!pszField) return strOut;
    for (LPCWSTR p = pszField; *p; ++p) {
        unsigned cp = static_cast<unsigned>(*p);
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(p[1]) - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;   // a lone surrogate has no UTF-8 form
        }
        AppendEncoded(strOut, cp);
    }
    return strOut;
}
