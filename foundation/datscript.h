// Parser of the driver's install script (section "Install", REGPATH and
// REGENTER lines) into the table that CDatReader answers from. Pure logic:
// the caller supplies the script as UTF-16 text and the platform facts, so
// the grammar also builds and is tested natively.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Platform facts the script's conditions test.
struct CDatEnv {
    bool bNT = true;
    unsigned nMajor = 6;
    unsigned nMinor = 1;
    bool b64 = sizeof(void*) == 8;
};

enum : int { DAT_TYPE_SZ = 1, DAT_TYPE_DWORD = 4 };

struct CDatPathEntry {
    std::wstring sId;
    std::wstring sKeyPath;   // text after "HKEY_LOCAL_MACHINE\"
};

struct CDatEnterEntry {
    std::wstring sId;
    std::wstring sName;
    int nType = 0;           // DAT_TYPE_SZ or DAT_TYPE_DWORD
    std::wstring sValue;
    int32_t nValue = 0;
};

enum class CDatComment { Semicolon, DoubleSlash };

class CDatTable {
public:
    // Fills the table from the whole script text. sDriverDir (no trailing
    // backslash) and sSystemDir expand the directory macros; without a driver
    // directory no value line is read. Returns whether the table is usable.
    bool Build(std::wstring_view sText, const CDatEnv& env, std::wstring_view sDriverDir,
               std::wstring_view sSystemDir, CDatComment comment);
    void Clear() noexcept;
    bool IsUsable() const noexcept { return !m_paths.empty() && !m_values.empty(); }

    // Both find the first matching entry; a type other than the one asked is "missing".
    bool FindString(std::wstring_view sKeyPath, std::wstring_view sName, std::wstring& sOut) const;
    bool FindInt(std::wstring_view sKeyPath, std::wstring_view sName, int32_t& nOut) const;

    const std::vector<CDatPathEntry>& Paths() const noexcept { return m_paths; }
    const std::vector<CDatEnterEntry>& Values() const noexcept { return m_values; }

private:
    const CDatEnterEntry* Find(std::wstring_view sKeyPath, std::wstring_view sName) const;

    std::vector<CDatPathEntry> m_paths;
    std::vector<CDatEnterEntry> m_values;
};

// Grammar helpers, exposed for the tests.
namespace datscript {
// Field n of a comma-separated value (quotes protect commas), doubled quotes
// made single, trimmed; empty when the value has fewer fields.
std::wstring Field(std::wstring_view sValue, int n);
// Text between an opening and a closing double quote; empty when not enclosed.
std::wstring Unquote(std::wstring_view s);
// The number as the run time's wide string-to-long reads it, clamped to 32 bits.
int32_t ParseNumber(std::wstring_view s);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept;
std::wstring Trim(std::wstring_view s);
// Lines of the script with comments cut and blanks trimmed; empty lines left out.
std::vector<std::wstring> SplitLines(std::wstring_view sText, CDatComment comment);
}  // namespace datscript
