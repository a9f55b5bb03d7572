#include "foundation/drvaux.h"

#include <shlwapi.h>

#include "foundation/libraryload.h"
#include "foundation/platform.h"
#include "foundation/spoolinfo.h"

namespace {

constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";
#ifdef _WIN64
constexpr wchar_t kLibraryKey[] = L"NVDRVAUX64";
constexpr wchar_t kDefaultLibrary[] = L"nvdrvaux64.DLL";
#else
constexpr wchar_t kLibraryKey[] = L"NVDRVAUX";
constexpr wchar_t kDefaultLibrary[] = L"nvdrvaux32.DLL";
#endif

template <size_t N>
int BindOrdinals(HMODULE hModule, const WORD (&ords)[N], FARPROC (&pfn)[N]) noexcept {
    for (size_t i = 0; i < N; ++i) {
        pfn[i] = hModule ? GetProcAddress(hModule, MAKEINTRESOURCEA(ords[i])) : nullptr;
        if (!pfn[i]) {
            // One missing entry means a library we do not understand: bind nothing.
            for (auto& p : pfn) p = nullptr;
            return 0;
        }
    }
    return 1;
}

template <class T>
T Entry(FARPROC p) noexcept { return reinterpret_cast<T>(reinterpret_cast<void*>(p)); }

// Never destroyed: at process exit nothing may be unloaded from inside the
// monitor library's detach. A dynamic unload of lummon ends the route first.
CDrvAuxLoader& g_processLoader = *new CDrvAuxLoader;
CDrvAuxLoader* g_pRoute = nullptr;   // the loader whose route is on, null while off

}  // namespace

HMODULE CDrvAuxLibBase::s_hModule = nullptr;

int CDrvAuxTableA::Bind(HMODULE hModule) noexcept {
    m_bBound = BindOrdinals(hModule, kOrdinals, m_pfn) != 0;
    return m_bBound ? 1 : 0;
}
void CDrvAuxTableA::Unbind() noexcept {
    for (auto& p : m_pfn) p = nullptr;
    m_bBound = false;
}
PFN_DrvAuxOpenKey CDrvAuxTableA::OpenKey() const noexcept { return Entry<PFN_DrvAuxOpenKey>(m_pfn[1]); }
PFN_DrvAuxQueryValue CDrvAuxTableA::QueryValue() const noexcept {
    return Entry<PFN_DrvAuxQueryValue>(m_pfn[4]);
}

int CDrvAuxTableB::Bind(HMODULE hModule) noexcept {
    m_bBound = BindOrdinals(hModule, kOrdinals, m_pfn) != 0;
    return m_bBound ? 1 : 0;
}
void CDrvAuxTableB::Unbind() noexcept {
    for (auto& p : m_pfn) p = nullptr;
    m_bBound = false;
}
PFN_DrvAuxCloseKey CDrvAuxTableB::CloseKey() const noexcept { return Entry<PFN_DrvAuxCloseKey>(m_pfn[9]); }

int CDrvAuxLibA::LoadForPrinter(const wchar_t* pszPrinter) noexcept {
    try {
        CDriverFiles files;
        if (!GetPrinterDriverFiles(pszPrinter, files)) return 0;
        return LoadFrom(files.DriverDir(), files.DataFilePath());
    } catch (...) {
        return 0;
    }
}

int CDrvAuxLibA::LoadForDriver(const wchar_t* pszDriver) noexcept {
    try {
        CDriverFiles files;
        if (!GetInstalledDriverFiles(pszDriver, false, files)) return 0;
        return LoadFrom(files.DriverDir(), files.DataFilePath());
    } catch (...) {
        return 0;
    }
}

int CDrvAuxLibA::LoadFrom(const std::wstring& sDriverDir, const std::wstring& sDataFile) noexcept {
    Unbind();
    std::wstring sName = ReadIniString(sDataFile, kDriverSection, kLibraryKey, 63);
    if (sName.empty()) sName = kDefaultLibrary;
    // The library is loaded by full path only: a bare name would go through the
    // search path and could load a stranger's DLL of that name.
    if (sDriverDir.empty() || PathIsRelativeW(sDriverDir.c_str())) return 0;
    m_sPath = sDriverDir + L"\\" + sName;
    if (!FileExists(m_sPath)) return 0;
    if (!s_hModule) {
        s_hModule = LumLoadLibrary(m_sPath.c_str());
        if (!s_hModule) return 0;
        m_bLoaded = true;
    } else {
        // Bound on a module another binding loaded: keep a reference of our own,
        // so that the module stays mapped while our table points into it even
        // if that binding frees it first.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(s_hModule),
                                &m_hPin))
            m_hPin = nullptr;
    }
    if (!m_table.Bind(s_hModule)) {
        Unbind();   // a library we could not bind is not kept loaded
        return 0;
    }
    return 1;
}

void CDrvAuxLibA::Unbind() noexcept {
    m_table.Unbind();
    if (m_bLoaded && s_hModule) {
        FreeLibrary(s_hModule);
        s_hModule = nullptr;   // a freed module's handle must not be bound again
    }
    m_bLoaded = false;
    if (m_hPin) FreeLibrary(m_hPin);
    m_hPin = nullptr;
}

int CDrvAuxLibB::Bind() noexcept { return m_table.Bind(s_hModule); }
void CDrvAuxLibB::Unbind() noexcept { m_table.Unbind(); }

CDrvAuxLoader::~CDrvAuxLoader() {
    EndRoute();
    Unload();
}

int CDrvAuxLoader::Load(int nKind, const wchar_t* pszName) noexcept {
    Unload();
    int nOk = 0;
    if (nKind == DRVAUX_BY_PRINTER) nOk = m_a.LoadForPrinter(pszName);
    else if (nKind == DRVAUX_BY_DRIVER) nOk = m_a.LoadForDriver(pszName);
    if (nOk && m_b.Bind()) return 1;
    Unload();
    return 0;
}

void CDrvAuxLoader::Unload() noexcept {
    m_b.Unbind();
    m_a.Unbind();
}

int CDrvAuxLoader::BeginRoute(int nKind, const wchar_t* pszName) noexcept {
    if (g_pRoute) return 1;   // no nesting: the first switch-off ends it
    if (!IsNT5OrLater()) return 0;
    if (!pszName || !*pszName || (nKind != DRVAUX_BY_PRINTER && nKind != DRVAUX_BY_DRIVER)) return -1;
    if (!Load(nKind, pszName)) return -1;
    g_pRoute = this;
    return 1;
}

void CDrvAuxLoader::EndRoute() noexcept {
    if (g_pRoute != this) return;
    g_pRoute = nullptr;
    Unload();
}

int BeginDrvAuxRegistry(int nKind, const wchar_t* pszName) noexcept {
    return g_processLoader.BeginRoute(nKind, pszName);
}

void EndDrvAuxRegistry() noexcept {
    if (g_pRoute) g_pRoute->EndRoute();
}

bool IsDrvAuxRegistryOn() noexcept { return g_pRoute != nullptr; }

PFN_DrvAuxOpenKey DrvAuxOpenKeyEntry() noexcept {
    return g_pRoute ? g_pRoute->LibA().Table().OpenKey() : nullptr;
}
PFN_DrvAuxQueryValue DrvAuxQueryValueEntry() noexcept {
    return g_pRoute ? g_pRoute->LibA().Table().QueryValue() : nullptr;
}
PFN_DrvAuxCloseKey DrvAuxCloseKeyEntry() noexcept {
    return g_pRoute ? g_pRoute->LibB().Table().CloseKey() : nullptr;
}
