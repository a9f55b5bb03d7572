/*
 * Builds a trace log file path, under a folder set through the override or under the common
 * application data folder, falling back to "C:\" when that folder cannot be named.
 */
#include "foundation/logfolder.h"

#include <shlobj.h>

#include <atomic>
#include <cwchar>

namespace {
// Written only by tests before they log; the flag orders the text's writes
// before any reader sees it.
WCHAR g_szFolderOverride[MAX_PATH];
std::atomic<bool> g_fFolderOverride{false};
}  // namespace

void SetLumLogFolderOverride(LPCWSTR pszFolder) noexcept {
    // The flag is cleared before the text is rewritten, so a reader never sees it on while the
    // copy is only half done.
    g_fFolderOverride.store(false);
    if (!pszFolder) return;
    // At most 259 units are copied and then terminated, so a longer folder is cut short instead of
    // overrunning the buffer.
    wcsncpy(g_szFolderOverride, pszFolder, MAX_PATH - 1);
    g_szFolderOverride[MAX_PATH - 1] = 0;
    g_fFolderOverride.store(true);
}

CRefString LumLogFilePath(LPCWSTR pszFileName) noexcept {
    CRefString strPath;
    if (g_fFolderOverride.load()) {
        strPath = g_szFolderOverride;
        strPath += L"\\";
        strPath += pszFileName;
        return strPath;
    }
    WCHAR szFolder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szFolder))) {
        strPath = szFolder;
        strPath += L"\\NORVA\\LUM3\\";
    } else {
        strPath = L"C:\\";
    }
    strPath += pszFileName;
    return strPath;
}
