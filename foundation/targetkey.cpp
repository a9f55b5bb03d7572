#include "foundation/libraryload.h"
#include "foundation/targetkey.h"

#include <winspool.h>

#include <cwchar>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"

namespace {

// PrSetRegDefaultValue of the model's monitor library. Caller-cleans, so that
// a library taking fewer arguments than passed here is served the same.
using PFN_PrSetRegDefaultValue = int(__cdecl*)(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                               LPCWSTR pszModel, LPCWSTR pszProfile, void* pReserved, int nReserved);

constexpr DWORD kNameUnits = 260;           // "Name" values and sub-key names: 259 units and a zero
constexpr int kMaxTargetNumber = 2147483646;
constexpr DWORD kPrinterInfoMax = 1u << 20;  // a level-2 block is a few kilobytes
// How long a purge or an addition waits for the target-key lock (ms): far
// longer than an honest holder needs (a purge asks the spooler once per local
// target), yet a holder stuck in a spooler call must not stop every other
// program for good.
constexpr DWORD kLockWaitMs = 10000;

CTargetKeyHooks g_hooks;

LPCWSTR RootOf(BOOL fNetwork) noexcept { return fNetwork ? kNetworkTargetRoot : kLocalTargetRoot; }

bool EqualsNoCase(LPCWSTR a, LPCWSTR b) noexcept { return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL; }

bool CopyOut(const std::wstring& s, LPWSTR pszOut, int cchOut) noexcept {
    if (!pszOut || cchOut <= 0 || s.size() >= size_t(cchOut)) return false;
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return true;
}

enum class ENameRead { Ok, Missing, Unreadable };

// "Name" of a sub-key, at most 259 units. A missing value (or one that is no
// text) reads as missing; a longer one as unreadable.
ENameRead ReadTargetName(HKEY hRoot, LPCWSTR pszSubKey, wchar_t (&szName)[kNameUnits]) noexcept {
    DWORD cb = sizeof szName;
    szName[0] = 0;
    const LONG r = RegGetValueW(hRoot, pszSubKey, L"Name", RRF_RT_REG_SZ, nullptr, szName, &cb);
    if (r == ERROR_SUCCESS) return ENameRead::Ok;
    if (r == ERROR_FILE_NOT_FOUND || r == ERROR_UNSUPPORTED_TYPE) return ENameRead::Missing;
    return ENameRead::Unreadable;
}

// Sub-key number nIndex of the root; false at the end. Names longer than
// 259 units are reported as empty so that the caller skips them.
enum class EEnum { Ok, Skip, End };
EEnum EnumSubKey(HKEY hRoot, DWORD nIndex, wchar_t (&szSub)[kNameUnits]) noexcept {
    DWORD cch = kNameUnits;
    const LONG r = RegEnumKeyExW(hRoot, nIndex, szSub, &cch, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_SUCCESS) return EEnum::Ok;
    if (r == ERROR_MORE_DATA) return EEnum::Skip;
    return EEnum::End;
}

std::wstring TargetKeyName(int n) {
    wchar_t sz[32];
    _snwprintf(sz, 32, L"P%016d", n);
    sz[31] = 0;
    return sz;
}

EPrinterPresence PrinterPresence(LPCWSTR pszPrinter) {
    return g_hooks.pfnPrinterPresence ? g_hooks.pfnPrinterPresence(pszPrinter) : QueryPrinterPresence(pszPrinter);
}
int DeleteTree(LPCWSTR pszPath) {
    return g_hooks.pfnDeleteTree ? g_hooks.pfnDeleteTree(pszPath) : DeleteHkcuKeyTree(pszPath);
}

bool IsStaleLocalTarget(HKEY hRoot, LPCWSTR pszSubKey) {
    wchar_t szName[kNameUnits];
    switch (ReadTargetName(hRoot, pszSubKey, szName)) {
    case ENameRead::Missing: return true;
    case ENameRead::Unreadable: return false;   // cannot judge: the user's settings stay
    case ENameRead::Ok: break;
    }
    if (!szName[0]) return true;
    return PrinterPresence(szName) == EPrinterPresence::Gone;
}

bool IsStaleNetworkTarget(HKEY hRoot, LPCWSTR pszSubKey) {
    wchar_t szName[kNameUnits];
    const ENameRead r = ReadTargetName(hRoot, pszSubKey, szName);
    return r == ENameRead::Missing || (r == ENameRead::Ok && !szName[0]);
}

// One pass over a root. After a deletion the next sub-key has moved into the
// same index; a key that could not be deleted is stepped over, so that the
// pass ends even then. Every sub-key is examined once.
void PurgePass(HKEY hRoot, LPCWSTR pszRoot, bool fLocal) {
    DWORD nKeys = 0;
    if (RegQueryInfoKeyW(hRoot, nullptr, nullptr, nullptr, &nKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        nKeys = 100000;
    // Bounded even if another process keeps adding keys meanwhile.
    DWORD nExamined = 0;
    const DWORD nMaxExamined = nKeys + 64;
    DWORD nIndex = 0;
    wchar_t szSub[kNameUnits];
    for (;;) {
        if (++nExamined > nMaxExamined) break;
        const EEnum e = EnumSubKey(hRoot, nIndex, szSub);
        if (e == EEnum::End) break;
        if (e == EEnum::Skip) {
            ++nIndex;
            continue;
        }
        const bool fStale = fLocal ? IsStaleLocalTarget(hRoot, szSub) : IsStaleNetworkTarget(hRoot, szSub);
        if (!fStale) {
            ++nIndex;
            continue;
        }
        if (fLocal) {
            const DWORD dwMark = 255;
            RegSetKeyValueW(hRoot, szSub, L"Setting", REG_DWORD, &dwMark, sizeof dwMark);
        }
        const std::wstring sPath = std::wstring(pszRoot) + L"\\" + szSub;
        if (DeleteTree(sPath.c_str()) != 0) ++nIndex;
    }
}

}  // namespace

EPrinterPresence ClassifyOpenPrinterError(DWORD dwError, bool fWineSpooler) noexcept {
    if (dwError == ERROR_INVALID_PRINTER_NAME) return EPrinterPresence::Gone;
    if (fWineSpooler && (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)) return EPrinterPresence::Gone;
    return EPrinterPresence::Unsure;
}

bool IsWineSpooler() noexcept {
    static const bool s_fWine = [] {
        const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
        return hNtdll && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
    }();
    return s_fWine;
}

EPrinterPresence QueryPrinterPresence(LPCWSTR pszPrinter) {
    if (!pszPrinter || !*pszPrinter) return EPrinterPresence::Gone;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    CPrinterHandle hPrinter;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), hPrinter.Put(), &defaults)) {
        const DWORD dwError = GetLastError();
        hPrinter.Release();   // a failed open leaves nothing to close
        return ClassifyOpenPrinterError(dwError, IsWineSpooler());
    }
    DWORD cbNeeded = 0;
    GetPrinterW(hPrinter.Get(), 2, nullptr, 0, &cbNeeded);
    if (cbNeeded < sizeof(PRINTER_INFO_2W) || cbNeeded > kPrinterInfoMax) return EPrinterPresence::Unsure;
    std::vector<BYTE> buf(cbNeeded);
    if (!GetPrinterW(hPrinter.Get(), 2, buf.data(), cbNeeded, &cbNeeded)) return EPrinterPresence::Unsure;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    if (!pInfo->pDriverName || !*pInfo->pDriverName || !pInfo->pPrintProcessor || !*pInfo->pPrintProcessor)
        return EPrinterPresence::Gone;
    return EPrinterPresence::Present;
}

void SetTargetKeyHooks(const CTargetKeyHooks* pHooks) noexcept { g_hooks = pHooks ? *pHooks : CTargetKeyHooks{}; }

int GetTargetPrnKey(LPCWSTR pszName, BOOL fNetwork, LPWSTR pszPath, int cchPath) {
    if (pszPath && cchPath > 0) pszPath[0] = 0;
    CRegKey hRoot;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RootOf(fNetwork), 0, KEY_READ, hRoot.Put()) != ERROR_SUCCESS) return 4;
    // An empty name would match every key whose name was lost.
    if (!pszName || !*pszName) return 1;
    wchar_t szSub[kNameUnits];
    for (DWORD i = 0;; ++i) {
        const EEnum e = EnumSubKey(hRoot.Get(), i, szSub);
        if (e == EEnum::End) return 1;
        if (e == EEnum::Skip) continue;
        wchar_t szName[kNameUnits];
        if (ReadTargetName(hRoot.Get(), szSub, szName) != ENameRead::Ok || !EqualsNoCase(szName, pszName)) continue;
        if (CopyOut(std::wstring(RootOf(fNetwork)) + L"\\" + szSub, pszPath, cchPath)) return 0;
    }
}

namespace {

// AddTargetPrnKey with the target-key lock already held (or not to be had).
int AddTargetKeyLocked(LPCWSTR pszName, BOOL fNetwork, LPWSTR pszPath, int cchPath) {
    if (pszPath && cchPath > 0) pszPath[0] = 0;
    CRegKey hRoot;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RootOf(fNetwork), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, hRoot.Put(), nullptr) != ERROR_SUCCESS)
        return 4;
    // A target without a name is what the purge removes: do not make one.
    if (!pszName || !*pszName) return 2;
    for (int n = 0; n <= kMaxTargetNumber; ++n) {
        const std::wstring sSub = TargetKeyName(n);
        const std::wstring sPath = std::wstring(RootOf(fNetwork)) + L"\\" + sSub;
        if (sPath.size() >= size_t(kTargetPathUnits)) return 6;
        CRegKey hKey;
        DWORD dwDisposition = 0;
        if (RegCreateKeyExW(hRoot.Get(), sSub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            hKey.Put(), &dwDisposition) != ERROR_SUCCESS)
            return 3;
        if (dwDisposition == REG_OPENED_EXISTING_KEY) continue;   // taken: try the next number

        const DWORD cbName = DWORD((wcslen(pszName) + 1) * sizeof(wchar_t));
        if (RegSetValueExW(hKey.Get(), L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszName), cbName) !=
            ERROR_SUCCESS)
            return 2;
        if (!CopyOut(sPath, pszPath, cchPath)) return 5;
        const DWORD dwSetting = 0, dwTimer = 10;
        RegSetValueExW(hKey.Get(), L"Setting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwSetting), sizeof dwSetting);
        RegSetValueExW(hKey.Get(), L"Timer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwTimer), sizeof dwTimer);
        DWORD dwRead = 1, cb = sizeof dwRead;
        if (RegGetValueW(hKey.Get(), nullptr, L"Setting", RRF_RT_REG_DWORD, nullptr, &dwRead, &cb) != ERROR_SUCCESS ||
            dwRead != 0)
            return 1;
        return 0;
    }
    return 3;
}

// PurgeTargetPrnKeys with the target-key lock held.
int PurgeTargetKeysLocked() {
    CRegKey hLocal;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalTargetRoot, 0, KEY_ALL_ACCESS, hLocal.Put()) != ERROR_SUCCESS) return -1;
    PurgePass(hLocal.Get(), kLocalTargetRoot, true);
    CRegKey hNetwork;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kNetworkTargetRoot, 0, KEY_ALL_ACCESS, hNetwork.Put()) != ERROR_SUCCESS)
        return -1;
    PurgePass(hNetwork.Get(), kNetworkTargetRoot, false);
    return 0;
}

}  // namespace

CTargetKeyLock::CTargetKeyLock() noexcept {
    // Made first and then waited on: whether another process made it and
    // whether it is free both come from our own handle, never from a test
    // for the name followed by a create.
    m_hMutex.Reset(CreateMutexW(nullptr, FALSE, kTargetKeyLockName));
    // A lock made by a process with other rights (an elevated one) may refuse
    // full access; waiting and releasing need no more than SYNCHRONIZE.
    if (!m_hMutex && GetLastError() == ERROR_ACCESS_DENIED)
        m_hMutex.Reset(OpenMutexW(SYNCHRONIZE, FALSE, kTargetKeyLockName));
    if (!m_hMutex) return;
    const DWORD dwWait = WaitForSingleObject(m_hMutex.Get(), g_hooks.dwLockWaitMs ? g_hooks.dwLockWaitMs : kLockWaitMs);
    if (g_hooks.pfnLockWaited) g_hooks.pfnLockWaited(dwWait);
    // An abandoned lock is ours: its holder died, and what it can have left
    // (a key not yet named) is stale anyway.
    m_fHeld = dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
}

CTargetKeyLock::~CTargetKeyLock() {
    if (m_fHeld) ReleaseMutex(m_hMutex.Get());
}

int AddTargetPrnKey(LPCWSTR pszName, BOOL fNetwork, LPWSTR pszPath, int cchPath) {
    // Without the lock the key is still added: adding alone removes nothing
    // of anyone's, and a printer without its target would lose its settings
    // for this run. Only a purge can remove keys, and purges run under the lock.
    const CTargetKeyLock lock;
    return AddTargetKeyLocked(pszName, fNetwork, pszPath, cchPath);
}

int PurgeTargetPrnKeys() {
    const CTargetKeyLock lock;
    return PurgeTargetPrnKeysUnder(lock);
}

int PurgeTargetPrnKeysUnder(const CTargetKeyLock& lock) {
    CTraceLog log(L"PurgeTargetPrnKeys");
    // Without the lock another process may be between creating its key and
    // naming it, and the nameless key would look stale: leave the purge to a
    // later creation rather than remove a key that is still being made. The
    // line is the only trace of a purge left out.
    if (!lock.IsHeld()) {
        log.Print(L"target-key lock not taken: no purge\n");
        return -1;
    }
    return PurgeTargetKeysLocked();
}

int DeleteHkcuKeyTree(LPCWSTR pszPath) {
    if (!pszPath || !*pszPath) return -1;   // never the whole hive
    {
        CRegKey hKey;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, pszPath, 0, KEY_ALL_ACCESS, hKey.Put()) != ERROR_SUCCESS) return -1;
        wchar_t szSub[256];   // key names have at most 255 units
        for (;;) {
            DWORD cch = 256;
            if (RegEnumKeyExW(hKey.Get(), 0, szSub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            if (DeleteHkcuKeyTree((std::wstring(pszPath) + L"\\" + szSub).c_str()) != 0) return -1;
        }
    }
    return RegDeleteKeyW(HKEY_CURRENT_USER, pszPath) == ERROR_SUCCESS ? 0 : -1;
}

int CreateTargetPrnKey(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, BOOL fNetwork, LPWSTR pszPath,
                       LPCWSTR pszDriver) {
    CTraceLog log(L"CreateTargetPrnKey");
    {
        // The purge and the new key's creation and naming under one hold, so
        // that no purge of another program sees the key before it has its name
        // (see PurgeTargetPrnKeysUnder and AddTargetPrnKey for the lock that
        // cannot be had). One wait, however it ends.
        const CTargetKeyLock lock;
        PurgeTargetPrnKeysUnder(lock);
        if (AddTargetKeyLocked(fNetwork ? pszPort : pszPrinter, fNetwork, pszPath, kTargetPathUnits) != 0) return 1;
    }

    // A port has no spooler entry to ask for its driver: the caller's driver
    // stands in, and every lookup below then goes by driver.
    const bool fNoPrinter = !pszPrinter || !*pszPrinter;
    const CRefString sDriver =
        fNoPrinter && pszDriver && *pszDriver ? CRefString(pszDriver) : GetPrnDriverName(pszPrinter);
    wchar_t szLibrary[kTargetPathUnits] = {};
    const int nFound = g_hooks.pfnMonitorLibrary
                           ? g_hooks.pfnMonitorLibrary(szLibrary, kTargetPathUnits, sDriver, pszModel, pszPrinter)
                           : GetPrnDllPath(szLibrary, kTargetPathUnits, sDriver, pszModel, pszPrinter);
    if (!nFound || !szLibrary[0]) return 4;
    // Only a fully qualified path is loaded: a bare or relative name would be
    // looked for along the search path, where any library of that name could answer.
    const bool fQualified = (szLibrary[0] == L'\\' && szLibrary[1] == L'\\') ||
                            (iswalpha(szLibrary[0]) && szLibrary[1] == L':' && szLibrary[2] == L'\\');
    if (!fQualified) return 4;
    CLibrary hLibrary(LumLoadLibrary(szLibrary));
    if (!hLibrary) return 4;
    const auto pfn = reinterpret_cast<PFN_PrSetRegDefaultValue>(
        reinterpret_cast<void*>(GetProcAddress(hLibrary.Get(), "PrSetRegDefaultValue")));
    if (!pfn) return 5;
    log.Print(L"Before: PrSetRegDefaultValue\n");
    const int nResult = pfn(pszPrinter, sDriver, pszPort, pszModel, nullptr, nullptr, 0);
    log.Print(L"After: PrSetRegDefaultValue = %d\n", nResult);
    return nResult;
}

int GetOrCreateTargetPrnKey(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, BOOL* pfNetwork, LPWSTR pszPath,
                            BOOL* pfCreated, LPCWSTR pszDriver) {
    const BOOL fNetwork = (!pszPrinter || !*pszPrinter) && pszPort && *pszPort;
    if (pfNetwork) *pfNetwork = fNetwork;
    if (GetTargetPrnKey(fNetwork ? pszPort : pszPrinter, fNetwork, pszPath, kTargetPathUnits) == 0) return 0;
    const int nResult = CreateTargetPrnKey(pszPrinter, pszPort, pszModel, fNetwork, pszPath, pszDriver);
    if (nResult == 0 && pfCreated) *pfCreated = TRUE;
    return nResult;
}
