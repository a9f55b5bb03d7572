// Texts from resources and settings that are used as printf formats: before
// such a text is formatted, its conversions are compared with the arguments
// the caller passes, so that a changed text can never read an argument that
// is not there or one of another type.
#pragma once

// pszArgs names the caller's arguments in order: 's' a wide text, 'd' an int.
// True when every conversion of the format is a plain one (flags, width and
// precision digits allowed; no '*', no length modifier, no %n) and the
// conversions take at most those arguments, each of its type ("%%" is text).
bool FormatTakes(const wchar_t* pszFormat, const char* pszArgs) noexcept;
