// Texts from resources and settings that are used as printf formats: before
// such a text is formatted, its conversions are compared with the arguments
// the caller passes, so that a changed text can never read an argument that
// is not there or one of another type.
#pragma once
#include <cstddef>
#include <string>

// One conversion of a format, read from its "%": flags, a width and a
// precision of at most four digits each, then type s (the wide text; "ls"
// spells the same out) or one of the integer types d, i, u, x, X, o. Anything
// else ('*', another length prefix, %n, %S, %p, a cut-off conversion) is
// refused: it could take an argument of another size or write memory, and a
// longer width could ask the run time for a result of any size.
struct FormatConversion {
    size_t cch = 0;       // units from the "%" to the type, inclusive
    wchar_t chType = 0;   // 's' or the integer type
};
bool ParseFormatConversion(const wchar_t* p, FormatConversion& conv) noexcept;

// pszArgs names the caller's arguments in order: 's' a wide text, 'd' an int.
// True when every conversion of the format is one ParseFormatConversion takes
// and the conversions take at most those arguments, each of its type ("%%" is
// text).
bool FormatTakes(const wchar_t* pszFormat, const char* pszArgs) noexcept;

// One argument of a checked format: a wide text or an int.
struct FormatArg {
    bool fText;
    const wchar_t* pszText;   // null prints as empty
    int nValue;
};
// printf-style formatting of a text from a resource or a setting: every
// conversion must be one ParseFormatConversion takes, %s for a text argument
// or an integer type for an int, in the arguments' order, and no more
// conversions than arguments. Each conversion is printed on its own from the
// checked spec, so the run time never sees the rest of the text. Anything
// else (%n, %S, *, %p, a text where an int is due) refuses the whole text:
// false, sOut empty.
bool FormatCheckedText(const wchar_t* pszFormat, const FormatArg* pArgs, size_t nArgs, std::wstring& sOut);
