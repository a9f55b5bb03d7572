// The sound holder.
#include "statuswindow/soundres.h"

#include "foundation/profile.h"

bool IsPlainFileName(LPCWSTR pszName) noexcept {
    if (!pszName || !*pszName) return false;
    if (wcscmp(pszName, L".") == 0 || wcscmp(pszName, L"..") == 0) return false;
    return wcspbrk(pszName, L"\\/:") == nullptr;
}

bool IsInstallRelativePath(LPCWSTR pszName) noexcept {
    if (!pszName || !*pszName) return false;
    // A drive ("C:", also "x.dll:stream") leaves the folder or names a stream.
    if (wcschr(pszName, L':')) return false;
    // Each part between separators must be a real name: an empty part means a
    // leading, doubled or trailing separator (root, UNC or device paths), and
    // a part of dots and blanks only (".", "..", or ".. " which the platform
    // trims to "..") steps out of or stays at a folder.
    for (LPCWSTR p = pszName;;) {
        const size_t cch = wcscspn(p, L"\\/");
        if (cch == 0 || wcsspn(p, L". ") >= cch) return false;
        if (!p[cch]) return true;
        p += cch + 1;
    }
}

CSoundResource::CSoundResource(LPCWSTR pszModelId) noexcept {
    const CBaseInfo& info = BaseInfo();
    wchar_t sz[LUM_PATH_UNITS] = {};
    if (!GetProfilePath(sz, LUM_PATH_UNITS, info.DriverName, pszModelId, info.PrinterName) || !sz[0]) return;
    m_strProfile = sz;

    int cch = LUM_PATH_UNITS;
    sz[0] = L'\0';
    if (SelectLangSection(sz, &cch, m_strProfile) != LANGSEL_OK) return;
    m_strLangSection = sz;

    sz[0] = L'\0';
    if (!GetInstallPath(sz, info.DriverName, pszModelId, info.PrinterName) || !sz[0]) return;
    m_strInstallPath = sz;

    wchar_t szWave[LUM_PATH_UNITS] = {};
    GetPrivateProfileStringW(m_strLangSection, L"WAVRES", L"", szWave, LUM_PATH_UNITS, m_strProfile);
    if (szWave[0]) {
        // The profile only names a sound library inside the install folder,
        // and the library is mapped for its resources alone: a value cannot
        // point elsewhere or make code run in this process.
        if (!IsInstallRelativePath(szWave)) return;
        const CRefString strPath = m_strInstallPath + szWave;
        m_hModule = LoadLibraryExW(strPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    } else {
        m_hModule = LumDialogModule();
    }
    m_fReady = m_hModule ? 1 : 0;
}

CSoundResource::~CSoundResource() {
    if (m_hModule && m_hModule != LumDialogModule()) FreeLibrary(m_hModule);
}
