// Binding of the printer driver's auxiliary library, which answers machine
// registry questions for one printer or driver. Entry points are bound by
// ordinal only; three of them (open, query, close key) are called.
#pragma once
#include <windows.h>

#include <string>

// Kinds of name that locate the library.
enum : int { DRVAUX_BY_PRINTER = 1, DRVAUX_BY_DRIVER = 2 };

using PFN_DrvAuxOpenKey = LONG(WINAPI*)(HKEY hRoot, LPWSTR pszSubKey, DWORD dwOptions, REGSAM sam,
                                       PHKEY phKey);
using PFN_DrvAuxQueryValue = LONG(WINAPI*)(HKEY hKey, LPCWSTR pszName, LPDWORD pReserved, LPDWORD pType,
                                          LPBYTE pData, LPDWORD pcbData);
using PFN_DrvAuxCloseKey = LONG(WINAPI*)(HKEY hKey);

// The result an unbound entry answers: the platform's "not enough memory"
// code, treated by callers like any failed registry call.
constexpr LONG DRVAUX_UNBOUND = 12;

class CDrvAuxTableA {
public:
    static constexpr int kCount = 9;
    static constexpr WORD kOrdinals[kCount] = {2, 4, 6, 9, 11, 13, 15, 17, 19};
    int Bind(HMODULE hModule) noexcept;
    void Unbind() noexcept;
    bool IsBound() const noexcept { return m_bBound; }
    PFN_DrvAuxOpenKey OpenKey() const noexcept;        // ordinal 4
    PFN_DrvAuxQueryValue QueryValue() const noexcept;  // ordinal 11

private:
    FARPROC m_pfn[kCount] = {};
    bool m_bBound = false;
};

class CDrvAuxTableB {
public:
    static constexpr int kCount = 11;
    static constexpr WORD kOrdinals[kCount] = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};
    int Bind(HMODULE hModule) noexcept;
    void Unbind() noexcept;
    bool IsBound() const noexcept { return m_bBound; }
    PFN_DrvAuxCloseKey CloseKey() const noexcept;      // ordinal 7

private:
    FARPROC m_pfn[kCount] = {};
    bool m_bBound = false;
};

// Common part of the two bindings: the library path and whether this binding
// loaded the library. The module handle is one per process.
class CDrvAuxLibBase {
public:
    static HMODULE Module() noexcept { return s_hModule; }

protected:
    std::wstring m_sPath;
    bool m_bLoaded = false;
    static HMODULE s_hModule;
};

class CDrvAuxLibA : public CDrvAuxLibBase {
public:
    int LoadForPrinter(const wchar_t* pszPrinter) noexcept;
    int LoadForDriver(const wchar_t* pszDriver) noexcept;
    void Unbind() noexcept;   // also frees the library when this binding loaded it
    const CDrvAuxTableA& Table() const noexcept { return m_table; }
    const std::wstring& Path() const noexcept { return m_sPath; }

private:
    int LoadFrom(const std::wstring& sDriverDir, const std::wstring& sDataFile) noexcept;
    CDrvAuxTableA m_table;
    HMODULE m_hPin = nullptr;   // our own reference on a module another binding loaded
};

class CDrvAuxLibB : public CDrvAuxLibBase {
public:
    int Bind() noexcept;   // on the module binding A loaded
    void Unbind() noexcept;
    const CDrvAuxTableB& Table() const noexcept { return m_table; }

private:
    CDrvAuxTableB m_table;
};

class CDrvAuxLoader {
public:
    CDrvAuxLoader() = default;
    CDrvAuxLoader(const CDrvAuxLoader&) = delete;
    CDrvAuxLoader& operator=(const CDrvAuxLoader&) = delete;
    ~CDrvAuxLoader();

    // kind DRVAUX_BY_PRINTER or DRVAUX_BY_DRIVER; 1 when both tables are bound.
    int Load(int nKind, const wchar_t* pszName) noexcept;
    void Unload() noexcept;
    bool IsBound() const noexcept { return m_a.Table().IsBound() && m_b.Table().IsBound(); }
    const CDrvAuxLibA& LibA() const noexcept { return m_a; }
    const CDrvAuxLibB& LibB() const noexcept { return m_b; }

    // Route switch on this loader (lumtray keeps its own loader for its run):
    // 1 on (or already on), 0 on a platform older than NT 5, -1 on failure.
    int BeginRoute(int nKind, const wchar_t* pszName) noexcept;
    void EndRoute() noexcept;

private:
    CDrvAuxLibA m_a;
    CDrvAuxLibB m_b;
};

// Process-wide route through the process's own loader.
int BeginDrvAuxRegistry(int nKind, const wchar_t* pszName) noexcept;
void EndDrvAuxRegistry() noexcept;
bool IsDrvAuxRegistryOn() noexcept;

// Switches the route on for one call and off again, unless it was already on.
class CDrvAuxRouteScope {
public:
    CDrvAuxRouteScope(int nKind, const wchar_t* pszName) noexcept {
        if (!IsDrvAuxRegistryOn()) m_fOwn = BeginDrvAuxRegistry(nKind, pszName) == 1;
    }
    ~CDrvAuxRouteScope() {
        if (m_fOwn) EndDrvAuxRegistry();
    }
    CDrvAuxRouteScope(const CDrvAuxRouteScope&) = delete;
    CDrvAuxRouteScope& operator=(const CDrvAuxRouteScope&) = delete;

private:
    bool m_fOwn = false;
};

// The entries of the route in force; null while it is off.
PFN_DrvAuxOpenKey DrvAuxOpenKeyEntry() noexcept;
PFN_DrvAuxQueryValue DrvAuxQueryValueEntry() noexcept;
PFN_DrvAuxCloseKey DrvAuxCloseKeyEntry() noexcept;
