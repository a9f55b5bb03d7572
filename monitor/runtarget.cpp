// The monitoring run's target key between polls.
#include "monitor/runtarget.h"

#include <cstring>
#include <cwchar>

#include "foundation/targetkey.h"
#include "foundation/tracelog.h"

namespace {

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// A reply larger than this is read back as unknown, and so written again.
constexpr DWORD kReadBackBytes = 4096;

// Any value of exactly four bytes is taken, whatever its registry type; a null key, a missing
// value or a value of another size gives dwDefault.
DWORD QueryDword(HKEY hKey, LPCWSTR pszName, DWORD dwDefault) noexcept {
    DWORD dw = 0, cb = sizeof dw, dwType = 0;
    if (!hKey || RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dw), &cb) != ERROR_SUCCESS ||
        cb != sizeof dw)
        return dwDefault;
    return dw;
}

// Whether the open key is still the target of that name: a key purged
// meanwhile answers no "Name", and its number may since belong to another printer.
bool IsTargetOf(HKEY hKey, LPCWSTR pszName) noexcept {
    wchar_t sz[521] = {};
    // One unit is kept back for the terminator, so at most 520 units are read: a "Name" of 10
    // characters stored with its null is 22 bytes, and sz[11] gets the terminator. A longer name
    // fails the query and counts as not this target.
    DWORD cb = sizeof sz - sizeof(wchar_t), dwType = 0;
    if (RegQueryValueExW(hKey, L"Name", nullptr, &dwType, reinterpret_cast<BYTE*>(sz), &cb) != ERROR_SUCCESS ||
        dwType != REG_SZ)
        return false;
    sz[cb / sizeof(wchar_t)] = L'\0';
    return _wcsicmp(sz, pszName) == 0;
}

}  // namespace

// The port is used only when the printer name is empty and the port is not, so a printer name
// always wins.
bool CRunTarget::Open(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    const bool fByPort = IsNoText(pszPrinter) && !IsNoText(pszPort);
    const LPCWSTR pszName = fByPort ? pszPort : pszPrinter;
    if (IsNoText(pszName)) {
        m_hKey.Reset();
        return false;
    }
    // Same key, same name and same mode: if the watch is armed and its event is still unsignalled,
    // nothing is read. If it has fired, Refresh rereads the key, and a key that no longer carries
    // this name falls through to Reopen.
    if (m_hKey && m_fByPort == fByPort && m_sName == pszName) {
        if (m_fWatched && WaitForSingleObject(m_hChanged.Get(), 0) == WAIT_TIMEOUT) return true;
        if (Refresh(pszName)) return true;
    }
    return Reopen(pszName, fByPort);
}

// Everything is cleared first, so any failure below leaves no key open. m_sName is set only at the
// end, so a later Open with the same name cannot take the fast path on a half-opened target.
bool CRunTarget::Reopen(LPCWSTR pszName, bool fByPort) noexcept {
    m_hNotify.Reset();
    m_hKey.Reset();
    m_sName.clear();
    wchar_t szPath[kTargetPathUnits];
    if (GetTargetPrnKey(pszName, fByPort, szPath, kTargetPathUnits) != 0 || !szPath[0]) return false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ | KEY_WRITE, m_hKey.Put()) != ERROR_SUCCESS) {
        m_hKey.Release();
        return false;
    }
    if (!Refresh(pszName)) {
        m_hKey.Reset();
        return false;
    }
    try {
        m_sName = pszName;
    } catch (...) {
        m_hKey.Reset();
        return false;
    }
    m_fByPort = fByPort;
    return true;
}

// The watch goes on before anything is read, so that a change made while
// the key is read is reported at the next poll rather than lost.
bool CRunTarget::Refresh(LPCWSTR pszName) noexcept {
    Forget();
    Arm();
    // A purged key, or one whose number now serves another printer, fails here and the caller
    // looks the target up afresh.
    if (!IsTargetOf(m_hKey.Get(), pszName)) return false;
    m_hNotify.Reset();
    // "Notify" is optional. Without it, ReadNotify gives no popup and takes the sound from
    // "SoundNotifyEnable" alone.
    if (RegOpenKeyExW(m_hKey.Get(), L"Notify", 0, KEY_READ, m_hNotify.Put()) != ERROR_SUCCESS) m_hNotify.Release();

    BYTE bytes[kReadBackBytes];
    DWORD cb = sizeof bytes, dwType = 0;
    if (RegQueryValueExW(m_hKey.Get(), L"Status", nullptr, &dwType, bytes, &cb) == ERROR_SUCCESS &&
        dwType == REG_BINARY && cb <= sizeof bytes) {
        try {
            m_status.assign(bytes, bytes + cb);
            m_fStatusKnown = true;
        } catch (...) {
        }
    }
    DWORD dw = 0;
    cb = sizeof dw;
    if (RegQueryValueExW(m_hKey.Get(), L"Channel", nullptr, &dwType, reinterpret_cast<BYTE*>(&dw), &cb) ==
            ERROR_SUCCESS &&
        dwType == REG_DWORD && cb == sizeof dw) {
        m_dwChannel = dw;
        m_fChannelKnown = true;
    }
    cb = sizeof dw;
    // Only a DWORD of 1 counts as set; anything else makes the next WritePoll write 1.
    m_fComOne = RegQueryValueExW(m_hKey.Get(), L"ComStatus", nullptr, &dwType, reinterpret_cast<BYTE*>(&dw), &cb) ==
                    ERROR_SUCCESS &&
                dwType == REG_DWORD && cb == sizeof dw && dw == 1;
    return true;
}

bool CRunTarget::Arm() noexcept {
    m_fWatched = false;
    if (!m_hChanged) {
        // A manual-reset event is made once and reused. It is reset before each registration, so
        // only a change after this Arm signals it. If arming fails, m_fWatched stays false and
        // every Open rereads.
        m_hChanged.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!m_hChanged) return false;
    }
    ResetEvent(m_hChanged.Get());
    m_fWatched = RegNotifyChangeKeyValue(m_hKey.Get(), TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                         m_hChanged.Get(), TRUE) == ERROR_SUCCESS;
    return m_fWatched;
}

void CRunTarget::Forget() noexcept {
    // m_status keeps its bytes, but with the flag cleared they are no longer trusted. A code of -1
    // makes the next ReadNotify query the popup again.
    m_fStatusKnown = m_fChannelKnown = m_fComOne = m_fSoundKnown = false;
    m_nNotifyCode = -1;
}

void CRunTarget::WritePoll(const BYTE* pbStatus, DWORD cbStatus, DWORD dwChannel) noexcept {
    const HKEY hKey = m_hKey.Get();
    if (!hKey) return;
    bool fFailed = false;
    if (!m_fStatusKnown || m_status.size() != cbStatus ||
        (cbStatus && std::memcmp(m_status.data(), pbStatus, cbStatus) != 0)) {
        // The flag is cleared before the write, so a failed write leaves the status unknown and
        // the next poll writes it again.
        m_fStatusKnown = false;
        if (RegSetValueExW(hKey, L"Status", 0, REG_BINARY, pbStatus, cbStatus) == ERROR_SUCCESS) {
            try {
                m_status.assign(pbStatus, pbStatus + cbStatus);
                m_fStatusKnown = true;
            } catch (...) {
            }
        } else {
            fFailed = true;
        }
    }
    if (!m_fChannelKnown || m_dwChannel != dwChannel) {
        m_fChannelKnown = RegSetValueExW(hKey, L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwChannel),
                                         sizeof dwChannel) == ERROR_SUCCESS;
        // The channel is stored even when the write failed; with m_fChannelKnown false, the next
        // poll still writes it.
        m_dwChannel = dwChannel;
        fFailed |= !m_fChannelKnown;
    }
    if (!m_fComOne) {
        const DWORD dwOne = 1;
        m_fComOne = RegSetValueExW(hKey, L"ComStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne),
                                   sizeof dwOne) == ERROR_SUCCESS;
        fFailed |= !m_fComOne;
    }
    // A key that refuses a write may be gone: the next poll looks again.
    if (fFailed) m_fWatched = false;
}

void CRunTarget::ReadNotify(int nNotifyCode, int* pbSound, int* pbPopup) noexcept {
    CTraceLog log(L"GetNotifySetting");
    // The sound setting is read once per refresh, and the popup only when the notify code differs
    // from the last one. Code 7 reads the value "007".
    if (!m_fSoundKnown) {
        m_dwSound = QueryDword(m_hKey.Get(), L"SoundNotifyEnable", 0);
        m_fSoundKnown = true;
    }
    int nSound = int(m_dwSound), nPopup = 0;
    if (m_hNotify) {
        if (nNotifyCode != m_nNotifyCode) {
            wchar_t szName[16];
            _snwprintf(szName, 16, L"%03d", nNotifyCode);
            szName[15] = L'\0';
            m_dwPopup = QueryDword(m_hNotify.Get(), szName, 0);
            m_nNotifyCode = nNotifyCode;
        }
        nPopup = int(m_dwPopup);
        // A sound is played only together with a popup.
        nSound = (nSound && nPopup) ? 1 : 0;
    }
    *pbSound = nSound;
    *pbPopup = nPopup;
    log.Print(L"NotifyCode : %d, Sound : %d, Popup : %d\n", nNotifyCode, nSound, nPopup);
}
