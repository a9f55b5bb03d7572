/*
 * Wraps registry keys for reading and writing settings. CRegistryKey holds an owned key handle, an
 * open flag and the access mask it used; every query checks the flag first and falls back to a
 * default or empty result when the key is not open. Text reads fill a zero-filled buffer that has
 * at least one zero unit past the data, so the result always ends. CDrvAuxRegKey opens
 * local-machine keys either directly or, while the auxiliary route is on, through the auxiliary
 * library's entries. It keeps the library's close and query entries so that later reads and the
 * final close go back through the route that issued the handle.
 */
#include "foundation/registrykey.h"

#include <vector>

namespace {

// Registry texts larger than this are not settings of ours; refusing them keeps
// a hostile value from making us allocate without bound.
constexpr DWORD kMaxValueBytes = 1u << 20;
#if LUM_BUILD_TRAY
// What the tray program reads of any text value: its buffers hold 260 characters.
constexpr DWORD kTrayTextUnits = 260;
#endif

// Reads up to the first null. The vectors passed in start zero-filled, so the text ends inside the
// vector.
CRefString TextOf(const std::vector<wchar_t>& buf) { return CRefString(buf.data()); }

// Zero-filled buffer of cb bytes plus one terminating unit.
std::vector<wchar_t> TextBuffer(DWORD cb) { return std::vector<wchar_t>(cb / sizeof(wchar_t) + 2, L'\0'); }

}  // namespace

// With bCreate the work goes to Create, which applies its own default mask. Otherwise a mask of 0
// becomes KEY_READ, and the open flag records whether RegOpenKeyExW succeeded.
CRegistryKey::CRegistryKey(HKEY hRoot, LPCWSTR pszSubKey, BOOL bCreate, REGSAM sam) noexcept {
    if (bCreate) {
        Create(hRoot, pszSubKey, sam);
        return;
    }
    m_sam = sam ? sam : KEY_READ;
    m_bOpen = RegOpenKeyExW(hRoot, pszSubKey, 0, m_sam, m_hKey.Put()) == ERROR_SUCCESS;
}

CRegistryKey::~CRegistryKey() { Close(); }

// Close runs first, so a key already held is released before the handle slot is reused. Opening an
// existing key also sets the open flag but returns 0; only REG_CREATED_NEW_KEY gives 1.
int CRegistryKey::Create(HKEY hRoot, LPCWSTR pszSubKey, REGSAM sam) noexcept {
    Close();
    m_sam = sam ? sam : KEY_ALL_ACCESS;
    DWORD dwDisp = 0;
    m_bOpen = RegCreateKeyExW(hRoot, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, m_sam, nullptr,
                              m_hKey.Put(), &dwDisp) == ERROR_SUCCESS;
    return m_bOpen && dwDisp == REG_CREATED_NEW_KEY ? 1 : 0;
}

#if LUM_BUILD_TRAY
// Unlike the constructor, the mask is used as given, with no KEY_READ default.
int CRegistryKey::Open(HKEY hRoot, LPCWSTR pszSubKey, REGSAM sam) noexcept {
    Close();
    m_sam = sam;
    m_bOpen = RegOpenKeyExW(hRoot, pszSubKey, 0, m_sam, m_hKey.Put()) == ERROR_SUCCESS;
    return m_bOpen ? 1 : 0;
}
#else
// KEY_WOW64_32KEY selects the 32-bit view of HKEY_LOCAL_MACHINE, so a 64-bit process reads the
// same keys that a 32-bit one would.
int CRegistryKey::OpenHklm32(LPCWSTR pszSubKey) noexcept {
    Close();
    m_sam = KEY_READ | KEY_WOW64_32KEY;
    m_bOpen = RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, m_sam, m_hKey.Put()) == ERROR_SUCCESS;
    return m_bOpen ? 1 : 0;
}
#endif

void CRegistryKey::Close() noexcept {
    m_hKey.Reset();
    m_bOpen = false;
}

// The name buffer holds 256 units. A name that does not fit makes RegEnumKeyExW fail, and so does
// an index past the last subkey; both give an empty string.
CRefString CRegistryKey::EnumKey(DWORD dwIndex) const {
    if (!m_bOpen) return CRefString();
    std::vector<wchar_t> name(256, L'\0');
    DWORD cch = 256;
    if (RegEnumKeyExW(m_hKey.Get(), dwIndex, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return CRefString();
    return TextOf(name);
}

#if LUM_BUILD_TRAY
// The name is cleared first, so every failure path leaves it empty. The data buffer has 256 / 2 +
// 1 = 129 units, but only 256 bytes are offered, so the last unit stays zero. Longer data fails
// the call and yields empty name and text.
CRefString CRegistryKey::EnumValue(DWORD dwIndex, CRefString& sName) const {
    sName = CRefString();
    if (!m_bOpen) return CRefString();
    std::vector<wchar_t> name(256, L'\0');
    std::vector<wchar_t> data(256 / sizeof(wchar_t) + 1, L'\0');
    DWORD cch = 256, cb = 256;
    if (RegEnumValueW(m_hKey.Get(), dwIndex, name.data(), &cch, nullptr, nullptr,
                      reinterpret_cast<LPBYTE>(data.data()), &cb) != ERROR_SUCCESS)
        return CRefString();
    sName = TextOf(name);
    return TextOf(data);
}
#else
// Only the value's name is read; type and data are not requested.
CRefString CRegistryKey::EnumValue(DWORD dwIndex) const {
    if (!m_bOpen) return CRefString();
    std::vector<wchar_t> name(256, L'\0');
    DWORD cch = 256;
    if (RegEnumValueW(m_hKey.Get(), dwIndex, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return CRefString();
    return TextOf(name);
}
#endif

// RegDeleteKeyW does not remove a key that still has subkeys, so the children are deleted first,
// depth first. Index 0 is always enumerated because each deletion shifts the remaining subkeys
// down, and the loop ends when none are left. If the subkey cannot be opened, its own deletion is
// still attempted.
bool CRegistryKey::DeleteTree(HKEY hParent, LPCWSTR pszSubKey, REGSAM sam) noexcept {
    {
        // The inner scope closes hSub before RegDeleteKeyW deletes the same key from its parent.
        CRegKey hSub;
        if (RegOpenKeyExW(hParent, pszSubKey, 0, sam, hSub.Put()) == ERROR_SUCCESS) {
            wchar_t name[256];
            for (;;) {
                DWORD cch = 256;
                if (RegEnumKeyExW(hSub.Get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                if (!DeleteTree(hSub.Get(), name, sam)) return false;
            }
        }
    }
    return RegDeleteKeyW(hParent, pszSubKey) == ERROR_SUCCESS;
}

int CRegistryKey::DeleteKeyTree(LPCWSTR pszSubKey) noexcept {
    if (!m_bOpen || !pszSubKey || !*pszSubKey) return 0;   // an empty name would delete this key's own children
    // KEY_ENUMERATE_SUB_KEYS is added because DeleteTree must list the children of every key it
    // opens.
    return DeleteTree(m_hKey.Get(), pszSubKey, m_sam | KEY_ENUMERATE_SUB_KEYS) ? 1 : 0;
}

// A cbSize of 0 makes the first query, with a null buffer, ask only for the size. The tray build
// always reads 260 × 2 = 520 bytes, so a longer value fails with ERROR_MORE_DATA and returns the
// default. Sizes over 1 MiB are refused before any allocation.
CRefString CRegistryKey::QueryString(LPCWSTR pszName, LPCWSTR pszDefault, DWORD cbSize) const {
    if (!m_bOpen) return CRefString(pszDefault);
#if LUM_BUILD_TRAY
    cbSize = kTrayTextUnits * sizeof(wchar_t);
#endif
    DWORD dwType = 0;
    if (cbSize == 0 &&
        RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, nullptr, &cbSize) != ERROR_SUCCESS)
        return CRefString(pszDefault);
    if (cbSize > kMaxValueBytes) return CRefString(pszDefault);
    std::vector<wchar_t> buf = TextBuffer(cbSize);
    DWORD cb = cbSize;
    // The buffer from TextBuffer is larger than cb, so the text ends even when the stored data has
    // no terminator.
    if (RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(buf.data()), &cb) !=
        ERROR_SUCCESS)
        return CRefString(pszDefault);
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return CRefString(pszDefault);   // a number is no text
    return TextOf(buf);
}

int CRegistryKey::SetString(LPCWSTR pszName, LPCWSTR pszText) noexcept {
    if (!m_bOpen || !pszText) return 0;
    // The count includes the terminator: "abc" stores (3 + 1) × 2 = 8 bytes.
    const DWORD cb = static_cast<DWORD>((wcslen(pszText) + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_hKey.Get(), pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText), cb) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

// Any result that is not exactly 4 bytes gives the default, and a longer value fails with
// ERROR_MORE_DATA. The type is not checked, so a 4-byte REG_BINARY also reads as a number.
DWORD CRegistryKey::QueryDWORD(LPCWSTR pszName, DWORD dwDefault) const noexcept {
    if (!m_bOpen) return dwDefault;
    DWORD dw = 0, cb = sizeof(dw), dwType = 0;
    if (RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dw), &cb) !=
            ERROR_SUCCESS ||
        cb != sizeof(dw))
        return dwDefault;
    return dw;
}

DWORD CRegistryKey::QueryDWORD(LPCWSTR pszName) const noexcept { return QueryDWORD(pszName, 0xFFFFFFFFu); }

int CRegistryKey::SetDWORD(LPCWSTR pszName, DWORD dwValue) noexcept {
    if (!m_bOpen) return 0;
    return RegSetValueExW(m_hKey.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                          sizeof(dwValue)) == ERROR_SUCCESS
               ? 1
               : 0;
}

// 0 stands both for a missing or unreadable value and for an empty one.
DWORD CRegistryKey::GetStatusSize() const noexcept {
    if (!m_bOpen) return 0;
    DWORD cb = 0;
    if (RegQueryValueExW(m_hKey.Get(), L"Status", nullptr, nullptr, nullptr, &cb) != ERROR_SUCCESS) return 0;
    return cb;
}

// *pcbRead is reset at the start and set only on success. If the value grows after GetStatusSize,
// ERROR_MORE_DATA causes a second, freshly sized attempt; two such results in a row give null.
std::unique_ptr<BYTE[]> CRegistryKey::ReadStatus(DWORD* pcbRead) const {
    if (pcbRead) *pcbRead = 0;
    // The writer may change the value between the size query and the read: retry once.
    for (int nTry = 0; nTry < 2; ++nTry) {
        DWORD cb = GetStatusSize();
        if (cb == 0 || cb > kMaxValueBytes) return nullptr;
        std::unique_ptr<BYTE[]> p(new BYTE[cb]());
        const LONG r = RegQueryValueExW(m_hKey.Get(), L"Status", nullptr, nullptr, p.get(), &cb);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS || cb == 0) return nullptr;
        if (pcbRead) *pcbRead = cb;
        return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

CDrvAuxRegKey::CDrvAuxRegKey(LPCWSTR pszSubKey, REGSAM sam) noexcept {
#if LUM_BUILD_TRAY
    (void)sam;
    // The caller's mask is ignored in this build.
    m_sam = KEY_READ;   // lumtray only tests that a key exists
#else
    m_sam = sam ? sam : KEY_READ;
#endif
    if (!pszSubKey) return;
    // On the direct route m_pfnClose stays null, which is how Query and Close later choose
    // RegQueryValueExW and RegCloseKey. The handle is reset on failure, so it is never used.
    if (!IsDrvAuxRegistryOn()) {
        m_bOpen = RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, m_sam, &m_hKey) == ERROR_SUCCESS;
        if (!m_bOpen) m_hKey = nullptr;
        return;
    }
    const PFN_DrvAuxOpenKey pfnOpen = DrvAuxOpenKeyEntry();
    const PFN_DrvAuxCloseKey pfnClose = DrvAuxCloseKeyEntry();
    if (!pfnOpen || !pfnClose) return;   // an unbound entry answers like a failed open
    try {
        // The library may write into the path it is given, so it gets its own copy.
        std::vector<wchar_t> path(pszSubKey, pszSubKey + wcslen(pszSubKey) + 1);
        HKEY h = nullptr;
        // The entries are stored only after a successful open, so Close calls the library's close
        // only for handles that the library issued.
        if (pfnOpen(HKEY_LOCAL_MACHINE, path.data(), 0, m_sam, &h) != ERROR_SUCCESS) return;
        m_hKey = h;
        m_bOpen = true;
        // This entry may be null; Query then answers DRVAUX_UNBOUND rather than falling back to
        // the registry.
        m_pfnQuery = DrvAuxQueryValueEntry();
        m_pfnClose = pfnClose;
        // Keep the library mapped while this key lives, so that the key can be
        // closed by the library that issued it even after the route has ended.
        HMODULE hPin = nullptr;
        // With the FROM_ADDRESS flag, GetModuleHandleExW finds the module that contains the close
        // entry and adds a reference to it. m_pin releases that reference in Close.
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(pfnClose)), &hPin))
            m_pin.Reset(hPin);
    } catch (...) {
        // Only the path copy allocates here. Catching its exception keeps the noexcept constructor
        // from terminating, and the key stays closed.
        m_bOpen = false;
    }
}

CDrvAuxRegKey::~CDrvAuxRegKey() { Close(); }

// The key closes through the route that opened it. The pin is released last, after the library's
// close has run, so the library is still mapped for that call. Because every field is reset, a
// second Close, such as the destructor's, does nothing.
void CDrvAuxRegKey::Close() noexcept {
    if (m_bOpen) {
        if (m_pfnClose) m_pfnClose(m_hKey);
        else RegCloseKey(m_hKey);
    }
    m_hKey = nullptr;
    m_bOpen = false;
    m_pfnQuery = nullptr;
    m_pfnClose = nullptr;
    m_pin.Reset();
}

LONG CDrvAuxRegKey::Query(LPCWSTR pszName, LPBYTE pData, LPDWORD pcb, LPDWORD pType) const noexcept {
    if (!m_bOpen) return ERROR_INVALID_HANDLE;
    // On the auxiliary route pType is never written, so callers must preset the type they want to
    // accept.
    if (m_pfnClose) return m_pfnQuery ? m_pfnQuery(m_hKey, pszName, nullptr, nullptr, pData, pcb) : DRVAUX_UNBOUND;
    return RegQueryValueExW(m_hKey, pszName, nullptr, pType, pData, pcb);
}

#if !LUM_BUILD_TRAY
CRefString CDrvAuxRegKey::QueryString(LPCWSTR pszName, LPCWSTR pszDefault, DWORD cbSize) const {
    if (!m_bOpen) return CRefString(pszDefault);
    DWORD dwType = REG_SZ;
    if (cbSize == 0 && Query(pszName, nullptr, &cbSize, &dwType) != ERROR_SUCCESS) return CRefString(pszDefault);
    if (cbSize > kMaxValueBytes) return CRefString(pszDefault);
    std::vector<wchar_t> buf = TextBuffer(cbSize);
    DWORD cb = cbSize;
    // The type is preset to REG_SZ again because the auxiliary route leaves it unchanged; on that
    // route the type check therefore passes for any data.
    dwType = REG_SZ;
    if (Query(pszName, reinterpret_cast<LPBYTE>(buf.data()), &cb, &dwType) != ERROR_SUCCESS)
        return CRefString(pszDefault);
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return CRefString(pszDefault);
    return TextOf(buf);
}

// 0 stands both for an unreadable value and for a stored 0.
DWORD CDrvAuxRegKey::QueryDWORD(LPCWSTR pszName) const noexcept {
    DWORD dw = 0, cb = sizeof(dw), dwType = 0;
    if (Query(pszName, reinterpret_cast<LPBYTE>(&dw), &cb, &dwType) != ERROR_SUCCESS || cb != sizeof(dw)) return 0;
    return dw;
}
#endif
