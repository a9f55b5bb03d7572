// The driver's communication generation and the state of its printer-sharing
// agent, and the two platform questions the shared-printer option asks.
#include <windows.h>

#include <cwchar>

#include "dialogs/agentdriver.h"
#include "dialogs/sagentcontrol.h"
#include "dialogs/sharedagent.h"
#include "foundation/handles.h"
#include "foundation/profile.h"

namespace {

constexpr wchar_t kRouterKey[] = L"Software\\NORVA\\NBPrinter\\NBRequestRouter";
constexpr wchar_t kAgentKey[] = L"Software\\NORVA\\NBPrinter\\SAgent";
constexpr wchar_t kAgent2Key[] = L"Software\\NORVA\\NBPrinter\\SAgent2";
constexpr wchar_t kAgent4Key[] = L"Software\\NORVA\\NBPrinter4\\SAgent4";
constexpr wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";

bool MachineKeyExists(LPCWSTR pszKey) noexcept {
    CRegKey h;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, h.Put()) == ERROR_SUCCESS;
}

// "AllowMonitoring" of a machine key: a DWORD, and not 0.
bool AllowsMonitoring(LPCWSTR pszKey) noexcept {
    CRegKey h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, h.Put()) != ERROR_SUCCESS) return false;
    DWORD dwType = 0, dwValue = 0, cb = sizeof dwValue;
    if (RegQueryValueExW(h.Get(), L"AllowMonitoring", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) !=
        ERROR_SUCCESS)
        return false;
    // Another type or size is no answer at all.
    return dwType == REG_DWORD && cb == sizeof dwValue && dwValue != 0;
}

bool IsDigit(wchar_t ch) noexcept { return ch >= L'0' && ch <= L'9'; }

}  // namespace

CCheckBid::CCheckBid(LPCWSTR pszDriver, LPCWSTR pszPrinter)
    : m_sDriver(pszDriver ? pszDriver : L""), m_sPrinter(pszPrinter ? pszPrinter : L"") {
    m_nGeneration = JudgementBiDirectionalModule();
}

int CCheckBid::JudgementBiDirectionalModule() noexcept {
    try {
        if (m_sDriver.empty() || m_sPrinter.empty()) return 1;
        const int nVersion = GetVuZidVersion(m_sDriver.c_str(), m_sPrinter.c_str());
        if (nVersion >= 4) return 4;
        if (nVersion == 3 || nVersion == 2) return nVersion;
        if (nVersion != 0) return 1;
        const std::wstring sName = AgentDriverString(m_sDriver.c_str(), m_sPrinter.c_str(), L"VUZID32");
        if (sName.find(L"VUZID4") != std::wstring::npos) return 4;
        if (sName.find(L"VUZID3") != std::wstring::npos) return 3;
        if (sName.find(L"VUZID2") != std::wstring::npos) return 2;
        return 1;
    } catch (...) {
        return 1;
    }
}

int CCheckBid::IsAgentOn() noexcept {
    switch (m_nGeneration) {
    case 4:
        return IsAgent4On();
    case 3:
        return 0;
    case 2:
        return AllowsMonitoring(kAgent2Key) ? 1 : 0;
    default:
        return MachineKeyExists(kAgentKey) ? 1 : 0;
    }
}

int CCheckBid::IsAgent4On() noexcept {
    try {
        CSAgentControl agent;
        if (agent.Bind(m_sDriver.c_str(), m_sPrinter.c_str())) {
            int nState = 0;
            agent.Check(&nState);
            return nState == 1 || nState == 2 ? 1 : 0;
        }
    } catch (...) {
    }
    return AllowsMonitoring(kAgent4Key) ? 1 : 0;
}

int CCheckBid::IsRouterShared() noexcept {
    CRegKey h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRouterKey, 0, KEY_READ, h.Put()) != ERROR_SUCCESS) return 0;
    return RouterListsShare(h.Get());
}

int RouterListsShare(HKEY hRouter) noexcept {
    for (DWORD i = 0;; ++i) {
        wchar_t szName[16] = {};
        wchar_t szData[32] = {};
        DWORD cchName = 16, dwType = 0, cbData = sizeof szData - sizeof(wchar_t);
        const LONG r = RegEnumValueW(hRouter, i, szName, &cchName, nullptr, &dwType, reinterpret_cast<BYTE*>(szData),
                                     &cbData);
        // A name or data too long for its bound is not a router entry.
        if (r == ERROR_MORE_DATA) continue;
        // The end of the list, or a key deleted while open: an error that
        // repeats for every index would otherwise run the index round.
        if (r != ERROR_SUCCESS) return 0;
        if (cchName != 5 || wcsncmp(szName, L"NBP", 3) != 0 || !IsDigit(szName[3]) || !IsDigit(szName[4])) continue;
        if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) continue;
        szData[cbData / sizeof(wchar_t)] = L'\0';
        if (_wcsicmp(szData, L"SHARE") == 0) return 1;
    }
}

int IsUserAdmin() noexcept {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID pAdmins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &pAdmins))
        return 0;
    // The platform's own test: it honours the thread's impersonation and
    // counts a group that is present but disabled (deny-only) as no member.
    BOOL fMember = FALSE;
    if (!CheckTokenMembership(nullptr, pAdmins, &fMember)) fMember = FALSE;
    FreeSid(pAdmins);
    return fMember ? 1 : 0;
}

int IsNwLinkPresent(int nGeneration) noexcept {
    return nGeneration < 2 && MachineKeyExists(kNwLinkKey) ? 1 : 0;
}
