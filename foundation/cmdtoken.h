// Switch tokens of command lines and argument files: "/" name, optional
// decimal length, quoted value. Windows-free so that it also builds natively
// (sanitizers, libFuzzer); the text is UTF-16 code units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kCmdNameMax = 79;           // units of a switch name the parser keeps
inline constexpr size_t kCmdValueMax = 259;         // units of a value (buffers hold 260)
inline constexpr uint32_t kCmdLengthMax = 2147483646;  // largest explicit length accepted

struct CCmdToken {
    std::u16string_view name;   // empty when the name is longer than kCmdNameMax
    std::u16string_view value;  // points into the scanned text
    bool fHasValue = false;
};

enum class ECmdScan {
    Token,          // one token was read
    End,            // no further token
    ValueTooLong,   // the token's value does not fit: the sequence ends here
};

// Reads the tokens of one text in order. The text must outlive the tokenizer.
class CCmdTokenizer {
public:
    explicit CCmdTokenizer(std::u16string_view text) noexcept : m_text(text) {}
    ECmdScan Next(CCmdToken& tok) noexcept;

private:
    std::u16string_view m_text;
    size_t m_nPos = 0;              // where the search for the next "/" resumes
    bool m_fIgnoreQuotes = false;   // after a value with a length, until the next token starts
    bool m_fEnded = false;
};

// Token number nIndex (0 first) of the text, scanning from its start.
// Returns the value length (0 when the token has no value), or -1 when there
// is no such token or its value (or an earlier one) does not fit.
int FindCmdToken(std::u16string_view text, int nIndex, CCmdToken& tok) noexcept;

// Case-insensitive comparison of a switch name with an ASCII name.
bool CmdNameEquals(std::u16string_view name, std::string_view ascii) noexcept;
