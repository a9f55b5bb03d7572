/*
 * Simulates a printer's job-progress interface, keeping each printer's job state as values under a
 * current-user registry key that a test can seed and inspect. A test starts a job with
 * ProgSimNewJob; ProgSimOpen then hands out a handle that is an index into g_sessions, and later
 * calls map it back to the printer name. Each read of info 102 runs one step of the printer's
 * Script, which changes the State, Paused, Done and Total values that the other reads report.
 * Commands and acknowledgements written through ProgSimSetJobInfo update those same values. The
 * open, close, test and info entries hold g_lock for their whole call.
 */
#include "standins/progress/progsim.h"

#include <cwchar>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;                      // one call at a time: scripts step once per read
std::vector<std::wstring> g_sessions;   // printer of each open handle (handle = index + 1)

// Closes the key when it leaves scope, so every return path of the registry helpers releases it.
struct CKey {
    HKEY h = nullptr;
    ~CKey() {
        if (h) RegCloseKey(h);
    }
};

// Writing creates the printer's key if it is missing; reading only opens it, so a missing key
// makes the getters return their defaults.
bool OpenKey(LPCWSTR pszPrinter, bool fWrite, CKey& key) {
    const std::wstring sPath = ProgSimKeyPath(pszPrinter);
    if (fWrite)
        return RegCreateKeyExW(HKEY_CURRENT_USER, sPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr,
                               &key.h, nullptr) == ERROR_SUCCESS;
    return RegOpenKeyExW(HKEY_CURRENT_USER, sPath.c_str(), 0, KEY_READ, &key.h) == ERROR_SUCCESS;
}

// Handles are slot index plus one, so 0, any value past the end and any cleared slot have no
// session.
const std::wstring* Session(UINT_PTR h) {
    if (h == 0 || h > g_sessions.size() || g_sessions[h - 1].empty()) return nullptr;
    return &g_sessions[h - 1];
}

bool IsActive(const std::wstring& sPrinter) {
    const std::wstring s = ProgSimGetText(sPrinter.c_str(), L"State");
    return s == L"queued" || s == L"printing";
}

// Uses the IfJobId value when one is set, otherwise JobId plus 0x1000; for example, JobId 7 gives
// 4103.
DWORD IfJobId(const std::wstring& sPrinter) {
    const DWORD dwJob = ProgSimGetNumber(sPrinter.c_str(), L"JobId");
    return ProgSimGetNumber(sPrinter.c_str(), L"IfJobId", dwJob + 0x1000);
}

// Commas are added around the list so only whole ids match: with Fail "23,102", info 102 fails but
// info 10 does not.
bool Fails(const std::wstring& sPrinter, DWORD dwInfo) {
    const std::wstring s = L"," + ProgSimGetText(sPrinter.c_str(), L"Fail") + L",";
    return s.find(L"," + std::to_wstring(dwInfo) + L",") != std::wstring::npos;
}

// Runs the first step of the printer's script, if any.
void StepScript(const std::wstring& sPrinter) {
    const wchar_t* p = sPrinter.c_str();
    std::wstring sScript = ProgSimGetText(p, L"Script");
    if (sScript.empty() || ProgSimGetNumber(p, L"Paused")) return;   // a paused job does not move on
    const size_t nEnd = sScript.find(L';');
    const std::wstring sStep = sScript.substr(0, nEnd);
    // The step is taken off before it is applied, so a script such as "queued;printing
    // 1/3;pause;done" advances one step per call. A step that matches no form is dropped without
    // effect.
    ProgSimSetText(p, L"Script", nEnd == std::wstring::npos ? L"" : sScript.substr(nEnd + 1).c_str());
    unsigned uDone = 0, uTotal = 0, uFlags = 0;
    if (sStep == L"queued" || sStep == L"done") {
        ProgSimSetText(p, L"State", sStep.c_str());
    } else if (sStep == L"pause") {
        ProgSimSetNumber(p, L"Paused", 1);
    } else if (swscanf(sStep.c_str(), L"printing %u/%u", &uDone, &uTotal) == 2) {
        ProgSimSetText(p, L"State", L"printing");
        ProgSimSetNumber(p, L"Done", uDone);
        ProgSimSetNumber(p, L"Total", uTotal);
    } else if (swscanf(sStep.c_str(), L"wait %i", reinterpret_cast<int*>(&uFlags)) == 1) {
        ProgSimSetNumber(p, L"Wait", uFlags);
    }
}

DWORD JobStatus(const std::wstring& sPrinter) {
    const wchar_t* p = sPrinter.c_str();
    const std::wstring sState = ProgSimGetText(p, L"State");
    // Any state other than queued or printing, including an unset one, counts as done; pause adds
    // 0x10 and StatusBits are ORed in unchanged.
    DWORD dw = sState == L"queued" ? PROGSIM_QUEUED : sState == L"printing" ? PROGSIM_PRINTING : PROGSIM_DONE;
    if (ProgSimGetNumber(p, L"Paused")) dw |= 0x10;
    return dw | ProgSimGetNumber(p, L"StatusBits");
}

// The size is reported even on failure, so a caller with a missing or small buffer learns how many
// bytes to give.
BOOL Answer(const void* pData, DWORD cbData, void* pBuffer, DWORD cbBuffer, DWORD* pcbData) {
    if (pcbData) *pcbData = cbData;
    if (!pBuffer || cbBuffer < cbData) return FALSE;
    memcpy(pBuffer, pData, cbData);
    return TRUE;
}

// A text into a 130-byte field: whole with its terminator when it fits,
// otherwise as many units as fill the buffer, without terminator.
BOOL AnswerText(const std::wstring& s, void* pBuffer, DWORD cbBuffer, DWORD* pcbData) {
    const DWORD cbWhole = DWORD((s.size() + 1) * sizeof(wchar_t));
    // An over-long text is cut to whole units: 70 characters need 142 bytes, so a 130-byte buffer
    // gets 65 units and no terminator.
    const DWORD cb = cbWhole <= cbBuffer ? cbWhole : cbBuffer / sizeof(wchar_t) * sizeof(wchar_t);
    return Answer(s.c_str(), cb, pBuffer, cbBuffer, pcbData);
}

// Logs each command as "<command>@<JobId>", for example "1@7,2@7". Command 1 pauses, which stops
// the script; 2 resumes it; 3 ends the job.
void AppendCommand(const std::wstring& sPrinter, DWORD dwCommand) {
    const wchar_t* p = sPrinter.c_str();
    std::wstring s = ProgSimGetText(p, L"Commands");
    if (!s.empty()) s += L',';
    s += std::to_wstring(dwCommand) + L"@" + std::to_wstring(ProgSimGetNumber(p, L"JobId"));
    ProgSimSetText(p, L"Commands", s.c_str());
    if (dwCommand == 1) ProgSimSetNumber(p, L"Paused", 1);
    if (dwCommand == 2) ProgSimSetNumber(p, L"Paused", 0);
    if (dwCommand == 3) ProgSimSetText(p, L"State", L"done");
}

}  // namespace

// Backslashes are mapped to '/' so a server printer name stays one registry key and does not
// become a key path. A null or empty name gives the root key itself.
std::wstring ProgSimKeyPath(LPCWSTR pszPrinter) {
    std::wstring path = PROGSIM_ROOT;
    if (pszPrinter && *pszPrinter) {
        path += L'\\';
        for (const wchar_t* p = pszPrinter; *p; ++p) path += (*p == L'\\') ? L'/' : *p;
    }
    return path;
}

bool ProgSimSetNumber(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD dwData) {
    CKey key;
    return OpenKey(pszPrinter, true, key) &&
           RegSetValueExW(key.h, pszValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwData), sizeof dwData) ==
               ERROR_SUCCESS;
}

bool ProgSimSetText(LPCWSTR pszPrinter, LPCWSTR pszValue, LPCWSTR pszData) {
    CKey key;
    return OpenKey(pszPrinter, true, key) &&
           RegSetValueExW(key.h, pszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszData),
                          DWORD((wcslen(pszData) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

DWORD ProgSimGetNumber(LPCWSTR pszPrinter, LPCWSTR pszValue, DWORD dwDefault) {
    CKey key;
    DWORD dw = 0, cb = sizeof dw;
    if (!OpenKey(pszPrinter, false, key) ||
        RegGetValueW(key.h, nullptr, pszValue, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return dwDefault;
    return dw;
}

// A missing value, a value that is not text, or one that does not fit in 1024 units reads as
// empty.
std::wstring ProgSimGetText(LPCWSTR pszPrinter, LPCWSTR pszValue) {
    CKey key;
    wchar_t sz[1024] = {};
    DWORD cb = sizeof sz;
    if (!OpenKey(pszPrinter, false, key) ||
        RegGetValueW(key.h, nullptr, pszValue, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS)
        return {};
    return sz;
}

// A printer with no key counts as already cleared.
bool ProgSimClear(LPCWSTR pszPrinter) {
    const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, ProgSimKeyPath(pszPrinter).c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// Each new job starts from a cleared key. The writes stop at the first failure, and a null script
// leaves no Script value.
bool ProgSimNewJob(LPCWSTR pszPrinter, DWORD dwJobId, LPCWSTR pszScript) {
    ProgSimClear(pszPrinter);
    return ProgSimSetNumber(pszPrinter, L"JobId", dwJobId) && ProgSimSetText(pszPrinter, L"State", L"queued") &&
           (!pszScript || ProgSimSetText(pszPrinter, L"Script", pszScript));
}

UINT_PTR ProgSimOpen(LPCWSTR pszPrinter, LPCWSTR, DWORD, DWORD* pdwJobId) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!pszPrinter || !pdwJobId) return 0;
        const std::wstring sPrinter = pszPrinter;
        // Opens only while a job is queued or printing and only for its JobId. Each success adds
        // one to Opens, so tests can count opens.
        if (!IsActive(sPrinter) || ProgSimGetNumber(pszPrinter, L"JobId") != *pdwJobId) return 0;
        ProgSimSetNumber(pszPrinter, L"Opens", ProgSimGetNumber(pszPrinter, L"Opens") + 1);
        // The first free slot is reused before the list grows, so handle numbers stay small after
        // closes.
        for (size_t i = 0; i < g_sessions.size(); ++i) {
            if (!g_sessions[i].empty()) continue;
            g_sessions[i] = sPrinter;
            return i + 1;
        }
        g_sessions.push_back(sPrinter);
        return g_sessions.size();
    } catch (...) {
        return 0;
    }
}

BOOL ProgSimClose(UINT_PTR h) noexcept {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Session(h)) return FALSE;
    g_sessions[h - 1].clear();
    return TRUE;
}

BOOL ProgSimTest(UINT_PTR h) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        const std::wstring* p = Session(h);
        return p && IsActive(*p);
    } catch (...) {
        return FALSE;
    }
}

DWORD ProgSimGetCurrentJob(UINT_PTR h) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        const std::wstring* p = Session(h);
        return p && IsActive(*p) ? IfJobId(*p) : 0;
    } catch (...) {
        return 0;
    }
}

BOOL ProgSimTestJob(UINT_PTR h, DWORD dwJob) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        const std::wstring* p = Session(h);
        return p && IsActive(*p) && IfJobId(*p) == dwJob;
    } catch (...) {
        return FALSE;
    }
}

BOOL ProgSimSetJobInfo(UINT_PTR h, DWORD dwJob, DWORD dwInfo, const void* pData, DWORD cbData) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        const std::wstring* pPrinter = Session(h);
        if (!pPrinter || IfJobId(*pPrinter) != dwJob) return FALSE;
        const wchar_t* p = pPrinter->c_str();
        DWORD dw = 0;
        // Only the first four bytes are read; the cases below reject shorter values, while ids
        // that are not handled accept any size.
        if (pData && cbData >= 4) memcpy(&dw, pData, 4);
        switch (dwInfo) {
        case 201:
            if (cbData < 4) return FALSE;
            AppendCommand(*pPrinter, dw);
            return TRUE;
        case 202:
            if (cbData < 4) return FALSE;
            return ProgSimSetNumber(p, L"DelReason", dw);
        case 203:
            if (cbData < 4) return FALSE;
            // Acknowledged bits leave Wait and join Acked: Wait 0x6 acked with 0x2 becomes Wait
            // 0x4.
            ProgSimSetNumber(p, L"Wait", ProgSimGetNumber(p, L"Wait") & ~dw);
            return ProgSimSetNumber(p, L"Acked", ProgSimGetNumber(p, L"Acked") | dw);
        default:
            // Other ids are accepted and not stored.
            return TRUE;
        }
    } catch (...) {
        return FALSE;
    }
}

BOOL ProgSimGetJobInfo(UINT_PTR h, DWORD dwJob, DWORD dwInfo, void* pBuffer, DWORD cbBuffer, DWORD* pcbData) noexcept {
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        const std::wstring* pPrinter = Session(h);
        if (!pPrinter || IfJobId(*pPrinter) != dwJob || Fails(*pPrinter, dwInfo)) return FALSE;
        const std::wstring& s = *pPrinter;
        const wchar_t* p = s.c_str();
        switch (dwInfo) {
        case 3: {
            const DWORD dw = ProgSimGetNumber(p, L"JobId");
            return Answer(&dw, 4, pBuffer, cbBuffer, pcbData);
        }
        case 4: {
            // Fixed 34 bytes: a length byte, then 1, then up to 32 host characters, each kept as
            // its low byte, then zero padding.
            BYTE ab[34] = {};
            const std::wstring sHost = ProgSimGetText(p, L"Host");
            const size_t cch = sHost.size() < 32 ? sHost.size() : 32;
            ab[0] = BYTE(cch);
            ab[1] = 1;
            for (size_t i = 0; i < cch; ++i) ab[2 + i] = BYTE(sHost[i]);
            return Answer(ab, sizeof ab, pBuffer, cbBuffer, pcbData);
        }
        case 21: {
            const WORD aw[3] = {9, 1, 0};
            return Answer(aw, sizeof aw, pBuffer, cbBuffer, pcbData);
        }
        case 22: {
            // A 64-byte block whose first word is 6 and whose next six words are 1 to 6; the rest
            // is zero.
            WORD aw[32] = {6, 1, 2, 3, 4, 5, 6};
            return Answer(aw, sizeof aw, pBuffer, cbBuffer, pcbData);
        }
        case 23: return AnswerText(ProgSimGetText(p, L"Document"), pBuffer, cbBuffer, pcbData);
        case 24: return AnswerText(ProgSimGetText(p, L"Source"), pBuffer, cbBuffer, pcbData);
        case 25: return AnswerText(ProgSimGetText(p, L"Media"), pBuffer, cbBuffer, pcbData);
        case 26: return AnswerText(ProgSimGetText(p, L"Size"), pBuffer, cbBuffer, pcbData);
        case 101: {
            const DWORD dw = JobStatus(s);
            return Answer(&dw, 4, pBuffer, cbBuffer, pcbData);
        }
        case 102: {
            StepScript(s);   // the first read of each round of the follower
            const DWORD adw[2] = {ProgSimGetNumber(p, L"Sheets"), ProgSimGetNumber(p, L"SheetsTotal")};
            return Answer(adw, sizeof adw, pBuffer, cbBuffer, pcbData);
        }
        case 103: {
            const DWORD adw[2] = {ProgSimGetNumber(p, L"Done"), ProgSimGetNumber(p, L"Total")};
            return Answer(adw, sizeof adw, pBuffer, cbBuffer, pcbData);
        }
        case 104: {
            const DWORD dw = ProgSimGetNumber(p, L"Info104");
            return Answer(&dw, 4, pBuffer, cbBuffer, pcbData);
        }
        case 203: {
            const DWORD dw = ProgSimGetNumber(p, L"Wait");
            return Answer(&dw, 4, pBuffer, cbBuffer, pcbData);
        }
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

// Both calls have no effect on the simulated state.
void ProgSimStartProgress(UINT_PTR, DWORD) noexcept {}
void ProgSimEndProgress(UINT_PTR, DWORD) noexcept {}
