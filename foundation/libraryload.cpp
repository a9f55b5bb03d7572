// Library loading that never reaches the current directory or PATH, where
// anyone could plant a library of the looked-for name whose start-up code
// would then run inside our process.
#include "foundation/libraryload.h"

#include <atomic>
#include <string>

#include "foundation/tracelog.h"

namespace {

std::atomic<PFN_LUMLOADLIBRARYEX> g_pfnLoader{nullptr};

HMODULE Load(LPCWSTR pszName, DWORD dwFlags) noexcept {
    const PFN_LUMLOADLIBRARYEX pfn = g_pfnLoader.load();
    return pfn ? pfn(pszName, nullptr, dwFlags) : LoadLibraryExW(pszName, nullptr, dwFlags);
}

bool IsSeparator(wchar_t ch) noexcept { return ch == L'\\' || ch == L'/'; }
bool IsDriveLetter(wchar_t ch) noexcept { return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z'); }

// "\\server\share\rest": a server and a share, each non-empty, then a file.
bool IsUncPath(LPCWSTR psz) noexcept {
    if (!IsSeparator(psz[0]) || !IsSeparator(psz[1])) return false;
    // "\\?\" and "\\.\" are device forms: they skip the platform's own path
    // checks and can name anything, so they are not judged here at all.
    if ((psz[2] == L'?' || psz[2] == L'.') && IsSeparator(psz[3])) return false;
    size_t i = 2;
    for (int nPart = 0; nPart < 2; ++nPart) {   // server, then share
        const size_t nStart = i;
        while (psz[i] && !IsSeparator(psz[i])) ++i;
        if (i == nStart || !psz[i]) return false;
        ++i;
    }
    return psz[i] != L'\0';
}

// The system's own refusal of the safe search flags (before the update that
// brought them): only then do the fallbacks below run.
bool FlagsRefused(HMODULE h) noexcept { return !h && GetLastError() == ERROR_INVALID_PARAMETER; }

HMODULE LoadFullPath(LPCWSTR pszPath) noexcept {
    HMODULE h = Load(pszPath, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Without the flags the altered search order is the nearest: the library's
    // own folder first for what it needs, the file itself by its full path.
    if (FlagsRefused(h)) h = Load(pszPath, LOAD_WITH_ALTERED_SEARCH_PATH);
    return h;
}

// The program's folder, without a trailing backslash; empty when unknown.
std::wstring ProgramFolder() {
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();   // a cut path names another folder
    std::wstring s(sz, n);
    const size_t at = s.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : s.substr(0, at);
}

std::wstring SystemFolder() {
    wchar_t sz[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(sz, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(sz, n) : std::wstring();
}

// The file a bare name stands for, read as the platform reads a name it
// searches for: a name without any point gets ".dll"; a name with one is
// taken as it is, so a trailing point ("x.") keeps its meaning "no
// extension" when it ends a full path too.
std::wstring BareFileName(LPCWSTR pszName) {
    std::wstring s(pszName);
    if (s.find(L'.') == std::wstring::npos) s += L".dll";
    return s;
}

HMODULE LoadBareName(LPCWSTR pszName) noexcept {
    HMODULE h = Load(pszName, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!FlagsRefused(h)) return h;
    // Without the flags the two folders are tried by full path, in the same
    // order; the platform's default search is never used for a bare name. A
    // full path that names no file fails on its own (the platform looks
    // nowhere else for it), so each folder is simply asked in turn.
    try {
        const std::wstring sFile = BareFileName(pszName);
        for (const std::wstring& sFolder : {ProgramFolder(), SystemFolder()}) {
            if (sFolder.empty()) continue;
            const std::wstring sPath = sFolder + L"\\" + sFile;
            h = Load(sPath.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH);
            if (h) return h;
        }
    } catch (...) {   // no memory for a path: nothing loads
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Each program writes the refusal into the trace it switches on: lummon its
// scope log, lumtray its line log (lumtray never switches the scope log on,
// so a line there would be lost).
void LogRefusal(LPCWSTR pszName) noexcept {
#if LUM_BUILD_TRAY
    if (!LineLogIsOn()) return;
    CRefString strLine;
    strLine.Format(L"Refused:LoadLibrary(%s)", pszName);
    LogLine(strLine);
#else
    CTraceLog log(L"LumLoadLibrary");
    log.Print(L"Refused:LoadLibrary(%s)\n", pszName);
#endif
}

}  // namespace

void LumLoadLibrarySetLoader(PFN_LUMLOADLIBRARYEX pfn) noexcept { g_pfnLoader.store(pfn); }

// Only two forms are judged safe: a path that names one file on its own
// (drive + ":\" or a UNC share) and a bare file name. Everything else
// depends on the current directory ("sub\x.dll", "..\x.dll", the
// drive-relative "C:x.dll" and the drive-less rooted "\x.dll"), or cannot be
// judged ("\\?\", "\\.\"), or names nothing (null, empty).
LumLibraryName LumClassifyLibraryName(LPCWSTR pszName) noexcept {
    if (!pszName || !*pszName) return LumLibraryName::Refused;
    if (IsDriveLetter(pszName[0]) && pszName[1] == L':' && IsSeparator(pszName[2]) && pszName[3])
        return LumLibraryName::FullPath;
    if (IsUncPath(pszName)) return LumLibraryName::FullPath;
    if (!wcspbrk(pszName, L"\\/:")) return LumLibraryName::BareName;
    return LumLibraryName::Refused;
}

HMODULE LumLoadLibrary(LPCWSTR pszName) noexcept {
    switch (LumClassifyLibraryName(pszName)) {
    case LumLibraryName::FullPath:
        return LoadFullPath(pszName);
    case LumLibraryName::BareName:
        return LoadBareName(pszName);
    case LumLibraryName::Refused:
        break;
    }
    LogRefusal(pszName ? pszName : L"(null)");
    // The caller sees an ordinary failed load and takes its own path for it.
    SetLastError(pszName && *pszName ? ERROR_BAD_PATHNAME : ERROR_INVALID_PARAMETER);
    return nullptr;
}
