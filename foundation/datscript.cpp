/*
 * Turns install-script text into a CDatTable. SplitLines strips comments and blank lines,
 * InstallSection keeps the lines under "[Install]", and Build reads REGPATH lines into key-path
 * entries and then REGENTER lines into typed values. Field, FieldEnd and Unquote split
 * comma-separated values with quote protection, ExpandString resolves the DRIVERDIR and SYSTEMDIR
 * macros, and ConditionHolds tests each value's platform conditions against a CDatEnv. Find maps a
 * key path to its REGPATH id and then searches the values for that id and name, and FindString and
 * FindInt add the type check on top. The two vectors are the table's only state, and Build always
 * starts by clearing them.
 */
#include "foundation/datscript.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace datscript {

// The cast to wint_t keeps iswspace defined for every wchar_t value.
static bool IsBlank(wchar_t c) noexcept { return std::iswspace(static_cast<wint_t>(c)) != 0; }

std::wstring Trim(std::wstring_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

// Compares unit by unit after towupper, so the result follows the C locale's case mapping and no
// multi-unit folding is done.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// Tries every start position with EqualsNoCase; an empty w matches at once.
static bool ContainsNoCase(std::wstring_view s, std::wstring_view w) noexcept {
    if (w.size() > s.size()) return false;
    for (size_t i = 0; i + w.size() <= s.size(); ++i)
        if (EqualsNoCase(s.substr(i, w.size()), w)) return true;
    return false;
}

std::vector<std::wstring> SplitLines(std::wstring_view sText, CDatComment comment) {
    std::vector<std::wstring> lines;
    size_t pos = 0;
    while (pos < sText.size()) {
        // Splits on LF alone; a CR before it is whitespace and is removed by Trim, so CRLF scripts
        // read the same.
        size_t end = sText.find(L'\n', pos);
        if (end == std::wstring_view::npos) end = sText.size();
        std::wstring_view line = sText.substr(pos, end - pos);
        // When the last line has no newline, end + 1 passes the size and the loop test ends the
        // scan.
        pos = end + 1;
        // A comment mark ends the content even inside quotes: stored scripts rely on it.
        const size_t cut = comment == CDatComment::Semicolon ? line.find(L';') : line.find(L"//");
        if (cut != std::wstring_view::npos) line = line.substr(0, cut);
        std::wstring t = Trim(line);
        // Dropping empty lines lets later code read front() and back() of any line without a
        // check.
        if (!t.empty()) lines.push_back(std::move(t));
    }
    return lines;
}

// End of the field that starts at pos (index of its comma, or npos). A field
// whose first non-blank unit is a quote runs to its closing quote ("" inside
// stands for one quote), so commas inside quotes do not split it.
static size_t FieldEnd(std::wstring_view s, size_t pos) {
    size_t i = pos;
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i < s.size() && s[i] == L'"') {
        ++i;
        while (i < s.size()) {
            if (s[i] == L'"') {
                // A doubled quote is an escaped quote and does not close the field.
                if (i + 1 < s.size() && s[i + 1] == L'"') { i += 2; continue; }
                break;
            }
            ++i;
        }
        if (i >= s.size()) return std::wstring_view::npos;   // unclosed: the rest is the field
        // After the closing quote the field runs on to the next comma, so "a"b,c gives field 0 as
        // "a"b.
        return s.find(L',', i + 1);
    }
    // An unquoted field simply ends at the next comma.
    return s.find(L',', pos);
}

std::wstring Field(std::wstring_view sValue, int n) {
    // A negative index has no field.
    if (n < 0) return {};
    size_t pos = 0;
    // Skips n fields; running out of commas first means the value has too few fields, e.g. "a,b"
    // with n = 2 gives empty.
    for (int i = 0; i < n; ++i) {
        const size_t c = FieldEnd(sValue, pos);
        if (c == std::wstring_view::npos) return {};
        pos = c + 1;
    }
    const size_t c = FieldEnd(sValue, pos);
    // The last field, with no comma after it, runs to the end of the value.
    std::wstring_view f = sValue.substr(pos, c == std::wstring_view::npos ? std::wstring_view::npos : c - pos);
    std::wstring out;
    out.reserve(f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        out.push_back(f[i]);
        // Doubled quotes collapse to one wherever they occur; the enclosing quotes stay, so quoted
        // fields still need Unquote.
        if (f[i] == L'"' && i + 1 < f.size() && f[i + 1] == L'"') ++i;
    }
    // Trimming after the copy removes blanks on both sides, e.g. " b " becomes "b".
    return Trim(out);
}

std::wstring Unquote(std::wstring_view s) {
    // Needs a quote at both ends, so a lone quote is too short; the inside is neither trimmed nor
    // unescaped.
    if (s.size() < 2 || s.front() != L'"' || s.back() != L'"') return {};
    return std::wstring(s.substr(1, s.size() - 2));
}

int32_t ParseNumber(std::wstring_view s) {
    std::wstring t = Trim(s);
    int base = 10;
    const wchar_t* p = t.c_str();
    // Only a "0x" or "0X" prefix selects base 16; anything else is decimal, so "010" is 10 and
    // "-0x10" stops at the x and gives 0.
    if (t.size() >= 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) base = 16;
    errno = 0;
    // wcstoll clamps at 64 bits; a 32-bit clamp on top gives what a 32-bit long would.
    long long v = std::wcstoll(p, nullptr, base);
    // Example: "5000000000" clamps to 2147483647.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

static bool ConditionHolds(std::wstring_view c, const CDatEnv& env) {
    // Condition words compare case-insensitively; an unknown word is false, so on its own it never
    // lets a line apply.
    if (EqualsNoCase(c, L"ALL")) return true;
    if (EqualsNoCase(c, L"WIN9X")) return !env.bNT;
    if (EqualsNoCase(c, L"WINNT")) return env.bNT;
    if (EqualsNoCase(c, L"WINNT40")) return env.bNT && env.nMajor == 4;
    if (EqualsNoCase(c, L"WIN2000")) return env.bNT && env.nMajor >= 5;
    // Example: NT 5.0 fails, while 5.1 and any 6.x pass.
    if (EqualsNoCase(c, L"WIN2KLATER"))
        return env.bNT && ((env.nMajor == 5 && env.nMinor != 0) || env.nMajor >= 6);
    if (EqualsNoCase(c, L"BUILD64")) return env.b64;
    if (EqualsNoCase(c, L"BUILD32")) return !env.b64;
    return false;
}

}  // namespace datscript

using namespace datscript;

namespace {

// Lines of the section "Install": from its header to the next section header.
std::vector<std::wstring> InstallSection(const std::vector<std::wstring>& lines) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < lines.size() && !EqualsNoCase(lines[i], L"[Install]")) ++i;
    // Without an "[Install]" header the section is empty and Build ends with an unusable table.
    if (i == lines.size()) return out;
    for (++i; i < lines.size(); ++i) {
        const std::wstring& l = lines[i];
        // Lines are never empty here, so front() and back() are valid; any bracketed line ends the
        // section.
        if (l.front() == L'[' && l.back() == L']') break;
        out.push_back(l);
    }
    return out;
}

// Splits "key = value"; false for lines without "=" or with an empty side.
bool SplitKeyLine(const std::wstring& line, std::wstring& key, std::wstring& value) {
    // Only the first "=" splits, so a value may contain further "=" signs.
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) return false;
    key = Trim(std::wstring_view(line).substr(0, eq));
    value = Trim(std::wstring_view(line).substr(eq + 1));
    return !key.empty() && !value.empty();
}

bool ExpandMacro(const std::wstring& v, std::wstring_view sMacro, std::wstring_view sDir, std::wstring& out) {
    // The macro is searched case-sensitively, at its first occurrence.
    const size_t at = v.find(sMacro);
    if (at == std::wstring::npos) return false;
    const size_t plus = at + sMacro.size();
    // The "+" has to follow the macro directly: DRIVERDIR+"\a.dll" expands, while "DRIVERDIR +"
    // with a blank before the plus does not.
    if (plus >= v.size() || v[plus] != L'+') return false;
    const std::wstring tail = Trim(v.substr(plus + 1));
    if (tail.size() < 2 || tail.front() != L'"' || tail.back() != L'"') return false;
    // The quoted tail is appended as written, so it brings its own backslash: C:\drv plus "\a.dll"
    // gives C:\drv\a.dll.
    out = std::wstring(sDir) + Trim(Unquote(tail));
    return true;
}

std::wstring ExpandString(const std::wstring& v, std::wstring_view sDriverDir, std::wstring_view sSystemDir) {
    // A bare macro word, in any case, stands for the directory itself.
    if (EqualsNoCase(v, L"DRIVERDIR")) return std::wstring(sDriverDir);
    if (EqualsNoCase(v, L"SYSTEMDIR")) return std::wstring(sSystemDir);
    std::wstring out;
    // Only the upper-case macro words are expanded inside a longer value.
    if (v.find(L"DRIVERDIR") != std::wstring::npos) {
        // Once DRIVERDIR appears, SYSTEMDIR is not tried, even if this expansion fails.
        if (ExpandMacro(v, L"DRIVERDIR", sDriverDir, out)) return out;
    } else if (ExpandMacro(v, L"SYSTEMDIR", sSystemDir, out)) {
        return out;
    }
    // Anything else has to be a quoted string; an unquoted one gives empty and the caller drops
    // the entry.
    return Unquote(v);
}

}  // namespace

void CDatTable::Clear() noexcept {
    m_paths.clear();
    m_values.clear();
}

bool CDatTable::Build(std::wstring_view sText, const CDatEnv& env, std::wstring_view sDriverDir,
                      std::wstring_view sSystemDir, CDatComment comment) {
    Clear();
    // Comments are cut before the section is searched, so a header followed by a comment still
    // counts.
    const std::vector<std::wstring> section = InstallSection(SplitLines(sText, comment));
    std::wstring key, value;
    for (const std::wstring& line : section) {
        // First pass over REGPATH lines only, so REGENTER lines may come before the REGPATH they
        // refer to.
        if (!SplitKeyLine(line, key, value) || !EqualsNoCase(key, L"REGPATH")) continue;
        CDatPathEntry e;
        e.sId = Field(value, 0);
        const std::wstring full = Unquote(Field(value, 1));
        const size_t at = full.find(L"HKEY_LOCAL_MACHINE\\");
        if (e.sId.empty() || at == std::wstring::npos) continue;
        // 19 is the length of "HKEY_LOCAL_MACHINE\", so "HKEY_LOCAL_MACHINE\Software\X" stores
        // "Software\X".
        e.sKeyPath = full.substr(at + 19);
        if (e.sKeyPath.empty()) continue;
        m_paths.push_back(std::move(e));
    }
    // Value lines expand DRIVERDIR, so without the directory none can be trusted.
    if (!m_paths.empty() && !sDriverDir.empty()) {
        for (const std::wstring& line : section) {
            if (!SplitKeyLine(line, key, value) || !EqualsNoCase(key, L"REGENTER")) continue;
            CDatEnterEntry e;
            e.sId = Field(value, 0);
            e.sName = Unquote(Field(value, 1));
            const std::wstring raw = Field(value, 2);
            // A line needs an id, a quoted name and a value field; an unquoted name unquotes to
            // empty and the line is skipped.
            if (e.sId.empty() || e.sName.empty() || raw.empty()) continue;
            const bool bQuoted = raw.size() >= 2 && raw.front() == L'"' && raw.back() == L'"';
            // A quoted value or one mentioning a directory macro is a string; anything else is a
            // number, e.g. 3 becomes a DAT_TYPE_DWORD of 3.
            if (bQuoted || ContainsNoCase(raw, L"DRIVERDIR") || ContainsNoCase(raw, L"SYSTEMDIR")) {
                e.nType = DAT_TYPE_SZ;
                e.sValue = ExpandString(raw, sDriverDir, sSystemDir);
                if (e.sValue.empty()) continue;
            } else {
                e.nType = DAT_TYPE_DWORD;
                e.nValue = ParseNumber(raw);
            }
            bool bApplies = true;
            // Conditions are fields 3 onward, and any one holding is enough: with none the line
            // applies, and "WIN9X,WINNT" on NT applies through the second; an empty field ends the
            // list.
            for (int n = 3;; ++n) {
                const std::wstring cond = Field(value, n);
                if (cond.empty()) break;
                // As soon as one condition is present the default flips to not applying.
                if (n == 3) bApplies = false;
                if (ConditionHolds(cond, env)) { bApplies = true; break; }
            }
            if (!bApplies) continue;
            // Only the last entry is replaced: a repeat further down the list does not override.
            if (!m_values.empty() && m_values.back().sId == e.sId && m_values.back().sName == e.sName)
                m_values.pop_back();
            // Values keep script order and Find returns the first match, so the earliest surviving
            // entry for an id and name wins.
            m_values.push_back(std::move(e));
        }
    }
    // A table with paths but no values, or values but no paths, is emptied so callers never see
    // half of one.
    if (!IsUsable()) Clear();
    return IsUsable();
}

const CDatEnterEntry* CDatTable::Find(std::wstring_view sKeyPath, std::wstring_view sName) const {
    const CDatPathEntry* pPath = nullptr;
    // Only the first REGPATH with this key path is used; a second id for the same path is never
    // searched.
    for (const CDatPathEntry& p : m_paths)
        if (EqualsNoCase(p.sKeyPath, sKeyPath)) { pPath = &p; break; }
    if (!pPath) return nullptr;
    // Id and name match case-insensitively, e.g. name "n" finds an entry written "N".
    for (const CDatEnterEntry& v : m_values)
        if (EqualsNoCase(v.sId, pPath->sId) && EqualsNoCase(v.sName, sName)) return &v;
    return nullptr;
}

bool CDatTable::FindString(std::wstring_view sKeyPath, std::wstring_view sName, std::wstring& sOut) const {
    sOut.clear();
    const CDatEnterEntry* p = Find(sKeyPath, sName);
    // A string entry asked for as an int, or the reverse, reports missing.
    if (!p || p->nType != DAT_TYPE_SZ) return false;
    sOut = p->sValue;
    return true;
}

bool CDatTable::FindInt(std::wstring_view sKeyPath, std::wstring_view sName, int32_t& nOut) const {
    // nOut keeps -1 whenever the lookup fails.
    nOut = -1;
    const CDatEnterEntry* p = Find(sKeyPath, sName);
    if (!p || p->nType != DAT_TYPE_DWORD) return false;
    nOut = p->nValue;
    return true;
}
