#include "foundation/cmdtoken.h"

namespace {

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// A name runs up to the first digit, blank, tab, carriage return, line feed,
// double quote or "/".
bool EndsName(char16_t c) noexcept {
    return IsDigit(c) || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'"' || c == u'/';
}

}  // namespace

ECmdScan CCmdTokenizer::Next(CCmdToken& tok) noexcept {
    tok = CCmdToken{};
    if (m_fEnded) return ECmdScan::End;
    const size_t n = m_text.size();

    // A token starts at a "/" outside double quotes; quotes between tokens
    // toggle the in-quotes state, except right after a value with a length,
    // whose closing quote (if any) must not open a quoted stretch.
    size_t p = m_nPos;
    bool fInQuotes = false;
    for (; p < n; ++p) {
        const char16_t c = m_text[p];
        if (c == u'/' && !fInQuotes) break;
        if (c == u'"' && !m_fIgnoreQuotes) fInQuotes = !fInQuotes;
    }
    if (p >= n) {
        m_fEnded = true;
        return ECmdScan::End;
    }
    m_fIgnoreQuotes = false;

    const size_t nNameStart = p + 1;
    size_t q = nNameStart;
    while (q < n && !EndsName(m_text[q])) ++q;
    // Over-long names are kept out of the fixed name buffers: they match no switch.
    if (q - nNameStart <= kCmdNameMax) tok.name = m_text.substr(nNameStart, q - nNameStart);

    // Digits up to the next quote, "/" or line feed form the length; other
    // units there are skipped. The sum is capped so that it cannot overflow.
    bool fLength = false, fLengthTooBig = false;
    uint32_t nLength = 0;
    for (size_t r = q; r < n; ++r) {
        const char16_t c = m_text[r];
        if (c == u'"' || c == u'/' || c == u'\n') break;
        if (!IsDigit(c)) continue;
        fLength = true;
        if (fLengthTooBig) continue;
        const uint32_t d = uint32_t(c - u'0');
        if (nLength > (kCmdLengthMax - d) / 10) fLengthTooBig = true;   // nLength * 10 + d > max
        else nLength = nLength * 10 + d;
    }

    if (fLength) {
        const size_t nQuote = m_text.find(u'"', q);
        if (nQuote == std::u16string_view::npos) {   // no quote in the rest: the sequence ends
            m_fEnded = true;
            return ECmdScan::End;
        }
        if (fLengthTooBig || nLength > kCmdValueMax) {
            m_fEnded = true;
            return ECmdScan::ValueTooLong;
        }
        const size_t nStart = nQuote + 1;
        if (n - nStart < nLength) {   // the text ends inside the value: no value, nothing after it
            m_nPos = n;
            return ECmdScan::Token;
        }
        tok.value = m_text.substr(nStart, nLength);
        tok.fHasValue = true;
        m_nPos = nStart + nLength;
        m_fIgnoreQuotes = true;
        return ECmdScan::Token;
    }

    // Without a length: the text between the first quote after the name and
    // the next quote. A "/" before the opening quote or a line feed anywhere
    // gives up; the next search resumes there.
    size_t s = q;
    while (s < n && m_text[s] != u'"' && m_text[s] != u'/' && m_text[s] != u'\n') ++s;
    if (s >= n || m_text[s] != u'"') {
        m_nPos = s;
        return ECmdScan::Token;
    }
    size_t e = s + 1;
    while (e < n && m_text[e] != u'"' && m_text[e] != u'\n') ++e;
    if (e >= n || m_text[e] != u'"') {
        m_nPos = e;
        return ECmdScan::Token;
    }
    if (e - s - 1 > kCmdValueMax) {
        m_fEnded = true;
        return ECmdScan::ValueTooLong;
    }
    tok.value = m_text.substr(s + 1, e - s - 1);
    tok.fHasValue = true;
    m_nPos = e + 1;
    return ECmdScan::Token;
}

int FindCmdToken(std::u16string_view text, int nIndex, CCmdToken& tok) noexcept {
    tok = CCmdToken{};
    if (nIndex < 0) return -1;
    CCmdTokenizer tokenizer(text);
    for (int i = 0;; ++i) {
        if (tokenizer.Next(tok) != ECmdScan::Token) {
            tok = CCmdToken{};
            return -1;
        }
        if (i == nIndex) return tok.fHasValue ? int(tok.value.size()) : 0;
    }
}

bool CmdNameEquals(std::u16string_view name, std::string_view ascii) noexcept {
    if (name.size() != ascii.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t a = name[i];
        char16_t b = char16_t(static_cast<unsigned char>(ascii[i]));
        if (a >= u'a' && a <= u'z') a = char16_t(a - u'a' + u'A');
        if (b >= u'a' && b <= u'z') b = char16_t(b - u'a' + u'A');
        if (a != b) return false;
    }
    return true;
}
