/*
 * Implements the shared platform helpers: notification defaults read from a profile section into
 * the registry, process start with the program path quoted, and small text, message box, printer
 * and path-buffer checks. The one-argument StartProgram builds its line through
 * BuildQuotedCommandLine; both forms hand a writable buffer to Run, which closes the child's
 * handles at once and does not wait for it. Most helpers report failure as 0 or false and catch
 * exceptions instead of letting them leave.
 */
#include "foundation/lumhelpers.h"

#include <winspool.h>

#include <cwchar>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/registrykey.h"
#include "foundation/uicalls.h"

namespace {
// 260 units is the size of the path buffer AppendBounded fills; 32767 units is the size of the
// profile section buffer.
constexpr int kPathUnits = 260;
constexpr DWORD kSectionUnits = 32767;

bool Empty(LPCWSTR p) { return !p || !*p; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// "ITEMnnn=" anywhere in the entry: the three digits name the value.
bool ItemEntry(const wchar_t* pszEntry, std::wstring& sName, DWORD& dwValue) {
    // Every "ITEM" in the entry is tried, so "XITEM002=0" matches, while "ITEMNUM=3" and "ITEMS=9"
    // fail the three-digits-and-equals check. For example, "ITEM003=12" gives the name "003" and
    // the value 12; a value that is not a number reads as 0.
    for (const wchar_t* p = wcsstr(pszEntry, L"ITEM"); p; p = wcsstr(p + 1, L"ITEM")) {
        const wchar_t* d = p + 4;
        if (IsDigit(d[0]) && IsDigit(d[1]) && IsDigit(d[2]) && d[3] == L'=') {
            sName.assign(d, 3);
            dwValue = static_cast<DWORD>(wcstol(d + 4, nullptr, 10));
            return true;
        }
    }
    return false;
}
}  // namespace

int SetNotifyDefaults(LPCWSTR pszTargetKey, LPCWSTR pszModelSection, LPCWSTR pszProfile) {
    if (Empty(pszTargetKey) || Empty(pszModelSection) || Empty(pszProfile)) return 0;
    try {
        const std::wstring sKey = std::wstring(pszTargetKey) + L"\\Notify";
        CRegistryKey key;
        // Only when Create gives 0 does the key count as existing; only then are values already
        // present checked before writing.
        const bool bExisted = key.Create(HKEY_CURRENT_USER, sKey.c_str(), KEY_ALL_ACCESS) == 0;
        if (!key.IsOpen()) return 0;
        // ITEMNUM caps how many matching entries are taken; a section without it, or with 0, ends
        // here with 0.
        const int nItems = static_cast<int>(GetPrivateProfileIntW(pszModelSection, L"ITEMNUM", 0, pszProfile));
        if (nItems <= 0) return 0;
        std::vector<wchar_t> buf(kSectionUnits, L'\0');
        const DWORD got = GetPrivateProfileSectionW(pszModelSection, buf.data(), kSectionUnits, pszProfile);
        // GetPrivateProfileSectionW returns the buffer size minus 2 when the section did not fit,
        // so reaching that value means the text was cut.
        if (got + 2 >= kSectionUnits) return 0;   // a cut section would give a partial item list
        int nTaken = 0;
        // The section holds NUL-terminated entries and ends with an empty one; the walk stops
        // there or once nItems matching entries have been taken. Entries that do not match do not
        // count.
        for (const wchar_t* p = buf.data(); *p && nTaken < nItems; p += wcslen(p) + 1) {
            std::wstring sName;
            DWORD dwValue = 0;
            if (!ItemEntry(p, sName, dwValue)) continue;
            ++nTaken;
            // 0xFFFFFFFF stands for a missing value, so a value that is present, even 0, is kept,
            // and a deleted one is written again.
            if (bExisted && key.QueryDWORD(sName.c_str()) != 0xFFFFFFFFu) continue;   // the user's choice stays
            key.SetDWORD(sName.c_str(), dwValue);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

bool BuildQuotedCommandLine(LPCWSTR pszCommandLine, LPWSTR pszOut, int cchOut) {
    if (!pszOut || cchOut <= 0) return false;
    // The output is emptied first, so every false return after this leaves an empty string.
    pszOut[0] = L'\0';
    if (Empty(pszCommandLine)) return false;
    std::wstring s(pszCommandLine);
    // A line that already starts with a quote is copied unchanged.
    if (s.front() != L'"') {
        // The program part: the whole line when it names a file, otherwise
        // everything up to the first ".exe" that ends a word.
        size_t end = std::wstring::npos;
        const DWORD attr = GetFileAttributesW(s.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
            end = s.size();
        } else {
            // The scan looks for the first case-insensitive ".exe" followed by a blank or by the
            // end of the line. In "C:\My Tools\app.exec.exe x", the ".exe" inside ".exec" is
            // followed by 'c', so the program part ends after "app.exec.exe".
            for (size_t i = 0; i + 4 <= s.size(); ++i) {
                if (CompareStringOrdinal(s.c_str() + i, 4, L".exe", 4, TRUE) == CSTR_EQUAL &&
                    (i + 4 == s.size() || s[i + 4] == L' ')) {
                    end = i + 4;
                    break;
                }
            }
        }
        // Quotes are added only when a blank lies inside the program part. "C:\nospace\a.exe /x y"
        // has its first blank after that part, so it stays as it is; a line with no program end
        // found also stays unchanged.
        if (end != std::wstring::npos && s.find(L' ') < end) s = L"\"" + s.substr(0, end) + L"\"" + s.substr(end);
    }
    // The line and its terminator must fit in cchOut units: "C:\a.exe" needs 9, so a 4-unit buffer
    // gives false with an empty output.
    if (s.size() + 1 > static_cast<size_t>(cchOut)) return false;
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return true;
}

namespace {
int Run(std::vector<wchar_t>& cmd) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets a writable buffer. The handles
    // are wrapped only so they close here; 1 means the process started.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    CKernelHandle hProcess(pi.hProcess);
    CKernelHandle hThread(pi.hThread);
    return 1;
}
}  // namespace

int StartProgram(LPCWSTR pszCommandLine) {
    if (Empty(pszCommandLine)) return 0;
    try {
        // The input length plus two quotes plus the terminator is exactly what adding one pair of
        // quotes needs.
        std::vector<wchar_t> cmd(wcslen(pszCommandLine) + 3, L'\0');
        if (!BuildQuotedCommandLine(pszCommandLine, cmd.data(), static_cast<int>(cmd.size()))) return 0;
        return Run(cmd);
    } catch (...) {
        return 0;
    }
}

int StartProgram(LPCWSTR pszProgram, LPCWSTR pszArgs) {
    if (Empty(pszProgram) || wcschr(pszProgram, L'"')) return 0;   // a quote would end our quoting early
    try {
        // The program is always quoted; any arguments follow after one blank, unchanged.
        std::wstring s = L"\"" + std::wstring(pszProgram) + L"\"";
        if (!Empty(pszArgs)) s += L" " + std::wstring(pszArgs);
        std::vector<wchar_t> cmd(s.begin(), s.end());
        cmd.push_back(L'\0');
        return Run(cmd);
    } catch (...) {
        return 0;
    }
}

int IsChmFile(LPCWSTR pszPath) noexcept {
    if (Empty(pszPath)) return 0;
    const wchar_t* pDot = wcsrchr(pszPath, L'.');
    // At least four units must follow the last dot, and only those four are compared: "a.chmx"
    // counts, while in "a.chm.txt" the last dot starts ".txt".
    if (!pDot || wcslen(pDot) < 4) return 0;
    return CompareStringOrdinal(pDot, 4, L".chm", 4, TRUE) == CSTR_EQUAL ? 1 : 0;
}

int CompareAnsiNoCase(LPCSTR pszA, LPCSTR pszB, int nCount) noexcept {
    if (nCount <= 0) return 0;
    try {
        auto widen = [](LPCSTR p) {
            std::wstring w;
            if (!p) return w;
            // Converts through the ANSI code page. The first call gives the length including the
            // terminator, which is trimmed after the second call; a null text or a failed
            // conversion gives an empty string.
            const int n = MultiByteToWideChar(CP_ACP, 0, p, -1, nullptr, 0);
            if (n <= 0) return w;
            w.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, p, -1, w.data(), n);
            w.resize(static_cast<size_t>(n - 1));
            return w;
        };
        const std::wstring a = widen(pszA), b = widen(pszB);
        // At most nCount wide units are compared, and the sign is reduced to -1, 0 or 1.
        const int r = _wcsnicmp(a.c_str(), b.c_str(), static_cast<size_t>(nCount));
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int IsRtlText(LPCWSTR pszText) noexcept {
    if (Empty(pszText)) return 0;
    const size_t cch = wcslen(pszText);
    // GetStringTypeExW takes an int length, so a longer text is treated as not right-to-left.
    if (cch > 0x7FFFFFFF) return 0;
    try {
        std::vector<WORD> types(cch, 0);
        // CT_CTYPE2 gives each unit's direction class; a single right-to-left unit marks the whole
        // text.
        if (!GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, pszText, static_cast<int>(cch), types.data()))
            return 0;
        for (WORD t : types)
            if (t == C2_RIGHTTOLEFT) return 1;
        return 0;
    } catch (...) {
        return 0;
    }
}

UINT MessageBoxRtlType(LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept {
#if LUM_BUILD_TRAY
    uType = MB_OK;   // lumtray shows plain notices only
#endif
    // The right-to-left flags are added after the tray build has replaced the type, so there they
    // join MB_OK.
    if (IsRtlText(pszText) || IsRtlText(pszCaption)) uType |= MB_RTLREADING | MB_RIGHT;
    return uType;
}

int MessageBoxRtl(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept {
    return UiCalls().pfnMessageBox(hOwner, pszText, pszCaption, MessageBoxRtlType(pszText, pszCaption, uType));
}

int IsLumInvalid(LPCWSTR pszPrinter) noexcept {
    if (Empty(pszPrinter)) return 0;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
    CPrinterHandle h;
    // A printer that cannot be opened counts as masked.
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), h.Put(), &pd)) return 1;
    DWORD dwType = 0, dwValue = 0, cb = 0;
    // It is masked only when the value reads back as exactly four bytes equal to 1; a failed read,
    // another size or another value leaves monitoring on.
    if (GetPrinterDataW(h.Get(), const_cast<LPWSTR>(L"LUMSetting"), &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                        sizeof(dwValue), &cb) == ERROR_SUCCESS &&
        cb == sizeof(dwValue) && dwValue == 1)
        return 1;
    return 0;
}

bool AppendBounded(LPWSTR pszPath, LPCWSTR pszText) noexcept {
    if (!pszPath || !pszText) return false;
    // The count stops at 260 units, so a buffer with no terminator inside it is refused instead of
    // being read past its end.
    const size_t have = wcsnlen(pszPath, kPathUnits);
    const size_t add = wcslen(pszText);
    // The result fits when have + add + 1 <= 260: with 11 units present, 248 more give 259 and
    // fit, while 249 more do not.
    if (have >= kPathUnits || have + add + 1 > kPathUnits) return false;
    wmemcpy(pszPath + have, pszText, add + 1);
    return true;
}
