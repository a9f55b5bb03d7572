/*
 * Builds and takes apart the texts of the tray program: argument-file texts for the programs it
 * starts, the split of shell and driver-update commands, the utility command and the path its
 * library is loaded from, separator positions and the argument-file path in a logon entry. Every
 * function works on strings alone and keeps no state. The only shared data is the utility table,
 * which UtyEntryName and IsCalledUty both search. The library text ParseUtyCommand takes out is
 * the kind of text ResolveUtyLibrary turns into the path that is loaded.
 */
#include "trayapp/traytext.h"

#include <climits>
#include <cwctype>

namespace {

// Only these four ASCII blanks count, so a form feed or a no-break space survives Trim.
bool IsWhite(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsWhite(s[b])) ++b;
    while (e > b && IsWhite(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The count is the value's UTF-16 units, and the value's own quotes are not escaped: "Lumen 3"
// after "/P" gives /P7 "Lumen 3" and a line end.
std::wstring Counted(const wchar_t* pszSwitch, const std::wstring& sValue) {
    return std::wstring(pszSwitch) + std::to_wstring(sValue.size()) + L" \"" + sValue + L"\"\n";
}

// fCalled tells whether the tray program calls this entry. Only numbers 1, 2, 3 and 11 have it
// set.
struct CUtyEntry {
    int nNumber;
    const wchar_t* pszName;
    bool fCalled;
};
// Numbers are unique, so the linear searches below find at most one entry. A number outside 1 to
// 13 matches none.
constexpr CUtyEntry kUtyEntries[] = {
    {1, L"UtPrintNozzleTestPatternW", true},
    {2, L"UtCleanHeadW", true},
    {3, L"UtAlignGapW", true},
    {4, L"WndInkReplacementW", false},
    {5, L"UtInkReplacementW", false},
    {6, L"UtSetupW", false},
    {7, L"UtAbsInkRepW", false},
    {8, L"UtSetupfromLumW", false},
    {9, L"UtAlignCutterW", false},
    {10, L"UtCleanCutterW", false},
    {11, L"UtAutoCleanHeadW", true},
    {12, L"UtSetupAutoCleanHeadW", false},
    {13, L"WndMaintenanceTankReplacementW", false},
};

}  // namespace

std::wstring BuildHostArgText(const std::wstring& sPrinter, const std::wstring& sPort, const std::wstring& sModel,
                              bool fPreferences) {
    // "/E" is appended without a line end, and only for the preferences. An empty printer name
    // gives /P0 "".
    return Counted(L"/P", sPrinter) + Counted(L"/O", sPort) + Counted(L"/M", sModel) + (fPreferences ? L"/E" : L"");
}

std::wstring BuildDependentArgText(const std::wstring& sRest, const std::wstring& sPrinter,
                                   const std::wstring& sModel, const std::wstring& sDriver,
                                   const std::wstring& sPort) {
    // The rest goes first, unchanged, and no line end follows the port.
    return sRest + L"\n/P \"" + sPrinter + L"\"\n/M \"" + sModel + L"\"\n/D \"" + sDriver + L"\"\n/O \"" + sPort +
           L"\"";
}

CShellCommand SplitShellCommand(const std::wstring& sText) {
    CShellCommand c;
    // A bar anywhere wins over any slash: "a|b/c|d" gives program "a" and parameters "b/c|d". The
    // bar itself is dropped.
    const size_t bar = sText.find(L'|');
    if (bar != std::wstring::npos) {
        c.sProgram = sText.substr(0, bar);
        c.sParams = sText.substr(bar + 1);
    } else if (const size_t slash = sText.find(L'/'); slash != std::wstring::npos) {
        c.sProgram = sText.substr(0, slash);
        c.sParams = sText.substr(slash);
    } else {
        c.sProgram = sText;
    }
    c.sProgram = Trim(c.sProgram);
    c.sParams = Trim(c.sParams);
    return c;
}

CShellCommand SplitDriverUpdateCommand(const std::wstring& sCommand) {
    CShellCommand c;
    // A bar is not a split point here, so "a|b.exe" stays whole as the program.
    if (const size_t slash = sCommand.find(L'/'); slash != std::wstring::npos) {
        c.sProgram = sCommand.substr(0, slash);
        c.sParams = sCommand.substr(slash);
    } else {
        c.sProgram = sCommand;
    }
    c.sProgram = Trim(c.sProgram);
    c.sParams = Trim(c.sParams);
    return c;
}

std::wstring ReplaceFirstPercentS(const std::wstring& sText, const std::wstring& sWith) {
    const size_t at = sText.find(L"%s");
    if (at == std::wstring::npos) return sText;
    std::wstring s = sText;
    // Only the first "%s" is replaced, and sWith is inserted as it stands, so "%d" inside it
    // stays.
    s.replace(at, 2, sWith);
    return s;
}

bool SplitAtFirstBlank(const std::wstring& sText, std::wstring& sProgram, std::wstring& sRest) {
    const size_t blank = sText.find(L' ');
    // On false, sProgram and sRest keep what they held. A blank at index 0 gives an empty program
    // and returns true.
    if (blank == std::wstring::npos) return false;
    sProgram = sText.substr(0, blank);
    sRest = sText.substr(blank + 1);
    return true;
}

bool ParseUtyCommand(const std::wstring& sText, CUtyCommand& out) {
    // Resetting first means a false return leaves an empty library and 0.
    out = CUtyCommand();
    const size_t at = sText.find(L" /U");
    // The library is the text before " /U", so its length is at. 259 units is the longest that
    // fits.
    if (at == std::wstring::npos || at > kTrayNameMax) return false;
    out.sLibrary = sText.substr(0, at);
    // The decimal number right after the switch; anything else reads as 0,
    // which names no utility.
    long long n = 0;
    // Digits are read until the first non-digit: "/U11 /X" gives 11.
    for (size_t i = at + 3; i < sText.size() && sText[i] >= L'0' && sText[i] <= L'9'; ++i) {
        n = n * 10 + (sText[i] - L'0');
        // n is at most INT_MAX before the multiply, so n * 10 + 9 cannot overflow a long long.
        if (n > INT_MAX) { n = 0; break; }   // an overflowing number names no utility either
    }
    out.nNumber = int(n);
    return true;
}

bool ResolveUtyLibrary(const std::wstring& sLibrary, const std::wstring& sInstallDir, std::wstring& sPath) {
    sPath.clear();
    // Any backslash, slash or colon marks a path. It is kept as given, even a relative one.
    if (sLibrary.find_first_of(L"\\/:") != std::wstring::npos) {
        sPath = sLibrary;
    } else {
        // Never left to the search path, which could hold a stranger's file of that name.
        if (sLibrary.empty() || sInstallDir.empty()) return false;
        sPath = sInstallDir;
        if (sPath.back() != L'\\') sPath += L'\\';
        sPath += sLibrary;
    }
    // The length is checked after the join. A path that is too long still stays in sPath on false.
    return sPath.size() <= kTrayNameMax;
}

std::wstring UtySemaphoreName(const std::wstring& sPrinter) {
    std::wstring s = L"LUM_UtyCall_OBJ_" + sPrinter;
    // For example, "\\server\Lumen 3" becomes "//server/Lumen 3".
    for (wchar_t& c : s)
        if (c == L'\\') c = L'/';
    return s;
}

const wchar_t* UtyEntryName(int nNumber) noexcept {
    for (const CUtyEntry& e : kUtyEntries)
        if (e.nNumber == nNumber) return e.pszName;
    return nullptr;
}

bool IsCalledUty(int nNumber) noexcept {
    for (const CUtyEntry& e : kUtyEntries)
        if (e.nNumber == nNumber) return e.fCalled;
    return false;
}

std::vector<int> ParseSeparators(const std::wstring& sText) {
    std::vector<int> v;
    size_t start = 0;
    // start may equal the size, so a trailing comma yields one more empty part: "1," gives 1, 0.
    while (v.size() < size_t(kExMenuCount) && start <= sText.size()) {
        size_t comma = sText.find(L',', start);
        if (comma == std::wstring::npos) comma = sText.size();
        const std::wstring part = Trim(sText.substr(start, comma - start));
        long long n = 0;
        bool fOk = !part.empty();
        for (wchar_t c : part) {
            // The bound is tested before each multiply, so n stays within a long long. An 11-digit
            // part reads 0.
            if (c < L'0' || c > L'9' || n > INT_MAX) { fOk = false; break; }
            n = n * 10 + (c - L'0');
        }
        v.push_back(fOk && n <= INT_MAX ? int(n) : 0);
        if (comma == sText.size()) break;
        start = comma + 1;
    }
    // Empty text yields one empty part, read as 0, which is dropped here. A text of blanks keeps
    // its single 0.
    if (v.size() == 1 && sText.empty()) v.clear();
    return v;
}

bool ExtractArgFileFromRunValue(const std::wstring& sValue, std::wstring& sPath) {
    sPath.clear();
    // The first "/F" is found, so "/FU" matches too. The path is taken from the first quote after
    // it.
    const size_t f = sValue.find(L"/F");
    if (f == std::wstring::npos) return false;
    const size_t q1 = sValue.find(L'"', f);
    if (q1 == std::wstring::npos) return false;
    const size_t q2 = sValue.find(L'"', q1 + 1);
    if (q2 == std::wstring::npos) return false;
    sPath = sValue.substr(q1 + 1, q2 - q1 - 1);
    return !sPath.empty();
}

std::wstring UpperAscii(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    return s;
}

std::wstring AfterLastBackslash(const std::wstring& s) {
    const size_t at = s.rfind(L'\\');
    // Without a backslash the result is empty, not the whole text. A trailing backslash also gives
    // empty.
    return at == std::wstring::npos ? std::wstring() : s.substr(at + 1);
}

int ClampIconIndex(long long nValue) noexcept {
    if (nValue < 0) return 0;
    if (nValue > 2) return 2;
    return int(nValue);
}

unsigned StartupWaitMs(int nIconFrom, bool fRemove, bool fOtherInstance) noexcept {
    // A start with icon source 2 waits 2000 whatever the other flags are. Otherwise, for example,
    // (1, false, true) gives 100 + 1500 = 1600.
    if (nIconFrom == 2) return 2000;
    return 100 + (!fRemove && fOtherInstance ? 1500 : 0);
}
