// Registry access of both programs: CRegistryKey for any root, and
// CDrvAuxRegKey for machine keys read either directly or through the driver's
// auxiliary library while its route is on.
#pragma once
#include <windows.h>

#include <memory>

#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/refstring.h"

class CRegistryKey {
public:
    CRegistryKey() noexcept = default;
    // Access mask 0: KEY_ALL_ACCESS when creating, KEY_READ when opening.
    CRegistryKey(HKEY hRoot, LPCWSTR pszSubKey, BOOL bCreate = FALSE, REGSAM sam = 0) noexcept;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    virtual ~CRegistryKey();

    // 1 only when the key was newly created; the open flag records success.
    int Create(HKEY hRoot, LPCWSTR pszSubKey, REGSAM sam = 0) noexcept;
#if LUM_BUILD_TRAY
    int Open(HKEY hRoot, LPCWSTR pszSubKey, REGSAM sam) noexcept;
#else
    // Local machine, read access, 32-bit registry view.
    int OpenHklm32(LPCWSTR pszSubKey) noexcept;
#endif
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_bOpen; }
    HKEY GetHandle() const noexcept { return m_hKey.Get(); }

    CRefString EnumKey(DWORD dwIndex) const;
#if LUM_BUILD_TRAY
    // The value's data as text (at most 256 bytes); its name through sName.
    CRefString EnumValue(DWORD dwIndex, CRefString& sName) const;
#else
    CRefString EnumValue(DWORD dwIndex) const;
#endif
    int DeleteKeyTree(LPCWSTR pszSubKey) noexcept;

    // cbSize 0 asks the size first; the text is always terminated.
    CRefString QueryString(LPCWSTR pszName, LPCWSTR pszDefault = L"", DWORD cbSize = 0) const;
    int SetString(LPCWSTR pszName, LPCWSTR pszText) noexcept;
    DWORD QueryDWORD(LPCWSTR pszName, DWORD dwDefault) const noexcept;
    DWORD QueryDWORD(LPCWSTR pszName) const noexcept;   // 0xFFFFFFFF when unreadable
    int SetDWORD(LPCWSTR pszName, DWORD dwValue) noexcept;

    // The binary per-printer value "Status".
    DWORD GetStatusSize() const noexcept;
    // A new buffer with the bytes of "Status"; null when missing or empty.
    std::unique_ptr<BYTE[]> ReadStatus(DWORD* pcbRead = nullptr) const;

private:
    static bool DeleteTree(HKEY hParent, LPCWSTR pszSubKey, REGSAM sam) noexcept;

    CRegKey m_hKey;
    bool m_bOpen = false;
    REGSAM m_sam = 0;
};

class CDrvAuxRegKey {
public:
    // Local machine; access mask 0 means KEY_READ.
    explicit CDrvAuxRegKey(LPCWSTR pszSubKey, REGSAM sam = 0) noexcept;
    CDrvAuxRegKey(const CDrvAuxRegKey&) = delete;
    CDrvAuxRegKey& operator=(const CDrvAuxRegKey&) = delete;
    virtual ~CDrvAuxRegKey();

    void Close() noexcept;
    bool IsOpen() const noexcept { return m_bOpen; }
    // Whether the key was opened through the auxiliary library.
    bool IsAuxRoute() const noexcept { return m_pfnClose != nullptr; }

#if !LUM_BUILD_TRAY
    CRefString QueryString(LPCWSTR pszName, LPCWSTR pszDefault = L"", DWORD cbSize = 0) const;
    DWORD QueryDWORD(LPCWSTR pszName) const noexcept;   // 0 when unreadable
#endif

private:
    LONG Query(LPCWSTR pszName, LPBYTE pData, LPDWORD pcb, LPDWORD pType) const noexcept;

    HKEY m_hKey = nullptr;
    bool m_bOpen = false;
    REGSAM m_sam = 0;
    // The route the key was opened by: its entries, and a reference on the
    // library that keeps them callable even after the route ends.
    PFN_DrvAuxQueryValue m_pfnQuery = nullptr;
    PFN_DrvAuxCloseKey m_pfnClose = nullptr;
    CLibrary m_pin;
};
