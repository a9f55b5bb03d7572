// Helper that steers the simulated printer (see lumsim.h for the layout).
#include "standins/vuzid/lumsim.h"

#include <algorithm>
#include <cwchar>

// Each process gets its own section name, so the library and CLumSimCounters in one process meet
// at the same section; process 4242 gives "LumSimCalls_4242".
std::wstring LumSimCountersName(DWORD dwProcessId) {
    return L"LumSimCalls_" + std::to_wstring(dwProcessId);
}

// A null or empty name gives the library-wide root itself; a name "\\srv\q" gives
// "Software\LumSim\//srv/q".
std::wstring LumSimKeyPath(const wchar_t* pszName) {
    std::wstring path = LUMSIM_ROOT;
    if (pszName && *pszName) {
        path += L'\\';
        // A registry key name cannot hold "\": network printer names
        // ("\\server\queue") are written with "/" instead.
        for (const wchar_t* p = pszName; *p; ++p) path += (*p == L'\\') ? L'/' : *p;
    }
    return path;
}

// CreateFileMappingW opens the section when the library already made it, else creates it
// zero-filled. If the mapping or its view fails, m_p stays null and every reader answers 0.
CLumSimCounters::CLumSimCounters() noexcept {
    const std::wstring name = LumSimCountersName(GetCurrentProcessId());
    m_hMap = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LUMSIM_COUNTERS),
                                name.c_str());
    if (!m_hMap) return;
    m_p = static_cast<LUMSIM_COUNTERS*>(MapViewOfFile(m_hMap, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

CLumSimCounters::~CLumSimCounters() {
    if (m_p) UnmapViewOfFile(m_p);
    if (m_hMap) CloseHandle(m_hMap);
}

// Exchanging 0 for 0 never changes the count but reads it interlocked against the library's
// concurrent increments; an entry outside the enum answers 0.
LONG CLumSimCounters::Calls(EVuZidEntry e) const noexcept {
    if (!m_p || e < 0 || e >= VUZID_ENTRY_COUNT) return 0;
    return InterlockedCompareExchange(&m_p->nCalls[e], 0, 0);
}

void CLumSimCounters::Reset() noexcept {
    if (!m_p) return;
    for (LONG& n : m_p->nCalls) InterlockedExchange(&n, 0);
    InterlockedExchange(&m_p->nAttach, 0);
    InterlockedExchange(&m_p->nDetach, 0);
    InterlockedExchange(&m_p->nFaults, 0);
    // Open handles and the initialised count describe the live library: kept.
}

namespace {
// Creates the printer's key when missing and writes one value; false when either step fails.
bool WriteValue(const wchar_t* pszName, const wchar_t* pszValue, DWORD dwType, const void* pData, DWORD cb) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, LumSimKeyPath(pszName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(hKey, pszValue, 0, dwType, static_cast<const BYTE*>(pData), cb);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}
}  // namespace

// pszData must not be null; the size counts the terminator, so "ab" stores 6 bytes.
bool LumSimSetString(const wchar_t* pszName, const wchar_t* pszValue, const wchar_t* pszData) {
    const DWORD cb = DWORD((wcslen(pszData) + 1) * sizeof(wchar_t));
    return WriteValue(pszName, pszValue, REG_SZ, pszData, cb);
}

// A negative number is stored as its DWORD bit pattern: -17 becomes 0xFFFFFFEF, which readers cast
// back to int.
bool LumSimSetNumber(const wchar_t* pszName, const wchar_t* pszValue, int nData) {
    const DWORD dw = static_cast<DWORD>(nData);
    return WriteValue(pszName, pszValue, REG_DWORD, &dw, sizeof(dw));
}

// A missing key and a missing value both count as deleted.
bool LumSimDeleteValue(const wchar_t* pszName, const wchar_t* pszValue) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LumSimKeyPath(pszName).c_str(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return true;   // nothing there: nothing to delete
    const LONG rc = RegDeleteValueW(hKey, pszValue);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// The empty-name check keeps LumSimClear from wiping the whole root. Scenario, kind and model must
// not be null; ink is written only when given.
bool LumSimSetPrinter(const wchar_t* pszName, const LumSimPrinter& printer) {
    if (!pszName || !*pszName) return false;
    LumSimClear(pszName);   // values of an earlier scenario must not linger
    bool ok = LumSimSetString(pszName, L"Scenario", printer.pszScenario) &&
              LumSimSetString(pszName, L"Kind", printer.pszKind) && LumSimSetString(pszName, L"Model", printer.pszModel);
    if (ok && printer.pszInk) ok = LumSimSetString(pszName, L"Ink", printer.pszInk);
    return ok;
}

// RegDeleteTreeW empties the key but keeps it; for a printer the key is then removed too, while
// the root itself stays in place.
bool LumSimClear(const wchar_t* pszName) {
    const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, LumSimKeyPath(pszName).c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
    if (pszName && *pszName) RegDeleteKeyW(HKEY_CURRENT_USER, LumSimKeyPath(pszName).c_str());
    return true;
}

// When creating or overriding fails, m_hKey is null, IsValid is false and HKCU stays the user's
// real key.
CLumSimSandbox::CLumSimSandbox() noexcept {
    m_strPath = L"Software\\LumSimSandbox\\" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strPath.c_str());   // a crashed earlier run with the same id
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey,
                        nullptr) != ERROR_SUCCESS) {
        m_hKey = nullptr;
        return;
    }
    if (RegOverridePredefKey(HKEY_CURRENT_USER, m_hKey) != ERROR_SUCCESS) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

// The override is lifted first, so the deletes below act on the real HKCU, where the sandbox key
// lives.
CLumSimSandbox::~CLumSimSandbox() {
    if (!m_hKey) return;
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_hKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strPath.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_strPath.c_str());
}

namespace {
// Counts the two-byte length prefixes as well as the command bytes.
constexpr DWORD kReceivedMaxBytes = 16 * 1024;   // the record keeps the newest commands within this

// Reads the framed record ([length u16 LE][bytes] ...); stops at a frame that
// runs past what was stored.
std::vector<std::vector<uint8_t>> ParseReceived(const std::vector<uint8_t>& raw) {
    std::vector<std::vector<uint8_t>> out;
    size_t off = 0;
    // Bytes 03 00 'a' 'b' 'c' give one command "abc"; a frame whose length runs past the end is
    // dropped with everything after it.
    while (raw.size() - off >= 2) {
        const size_t n = size_t(raw[off]) | size_t(raw[off + 1]) << 8;
        if (raw.size() - off - 2 < n) break;
        out.emplace_back(raw.begin() + std::ptrdiff_t(off + 2), raw.begin() + std::ptrdiff_t(off + 2 + n));
        off += 2 + n;
    }
    return out;
}

std::vector<uint8_t> ReadReceivedRaw(const wchar_t* pszName) {
    std::vector<uint8_t> raw;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LumSimKeyPath(pszName).c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return raw;
    DWORD cb = 0, dwType = 0;
    // A non-binary value or one over twice the limit reads as empty.
    if (RegQueryValueExW(hKey, L"Received", nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS && dwType == REG_BINARY &&
        cb <= 2 * kReceivedMaxBytes) {
        raw.resize(cb);
        // The second query rewrites cb; a value that shrank meanwhile is trimmed to it, one that
        // grew makes the query fail and the record reads empty.
        if (cb && RegQueryValueExW(hKey, L"Received", nullptr, &dwType, raw.data(), &cb) != ERROR_SUCCESS) raw.clear();
        raw.resize(std::min<size_t>(raw.size(), cb));
    }
    RegCloseKey(hKey);
    return raw;
}
}  // namespace

// Lengths are 16-bit, hence the 0xFFFF limit. The whole record is read, extended and rewritten,
// dropping the oldest commands until 16384 bytes fit: at 16380 bytes, adding a 10-byte command (12
// framed) drops the oldest until the total is at most 16384. A single command over 16382 bytes
// drops itself too, leaving an empty record.
bool LumSimRecordCommand(const wchar_t* pszName, const uint8_t* pb, size_t cb) {
    if (!pszName || !*pszName || (!pb && cb) || cb > 0xFFFF) return false;
    std::vector<std::vector<uint8_t>> cmds = ParseReceived(ReadReceivedRaw(pszName));
    cmds.emplace_back(pb, pb + cb);
    size_t total = 0;
    for (const auto& c : cmds) total += 2 + c.size();
    size_t drop = 0;
    while (total > kReceivedMaxBytes && drop < cmds.size()) total -= 2 + cmds[drop++].size();
    std::vector<uint8_t> raw;
    for (size_t i = drop; i < cmds.size(); ++i) {
        raw.push_back(uint8_t(cmds[i].size()));
        raw.push_back(uint8_t(cmds[i].size() >> 8));
        raw.insert(raw.end(), cmds[i].begin(), cmds[i].end());
    }
    return WriteValue(pszName, L"Received", REG_BINARY, raw.data(), DWORD(raw.size()));
}

// A missing key or value gives an empty list.
std::vector<std::vector<uint8_t>> LumSimReceived(const wchar_t* pszName) {
    return ParseReceived(ReadReceivedRaw(pszName));
}
