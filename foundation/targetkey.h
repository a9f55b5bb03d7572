// Per-printer target keys of the current user: one sub-key "P%016d" per
// monitored printer under NVLTarget (by printer name) or NVNTarget (by port
// name), created with its first values, filled with defaults by the model's
// monitor library, and purged once its printer is gone.
#pragma once
#include <windows.h>

#include "foundation/handles.h"

inline constexpr wchar_t kLocalTargetRoot[] = L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget";
inline constexpr wchar_t kNetworkTargetRoot[] = L"Software\\NORVA\\LUM3\\LUMData\\NVNTarget";
inline constexpr int kTargetPathUnits = 260;

// 0 found (path = root "\" sub-key), 1 no sub-key has that "Name", 4 no root.
int GetTargetPrnKey(LPCWSTR pszName, BOOL fNetwork, LPWSTR pszPath, int cchPath);
// The printer's target, or the port's network target when the printer name is
// empty; created when missing (the created flag is then set). 0 when it exists,
// else the result of CreateTargetPrnKey (which receives the driver).
int GetOrCreateTargetPrnKey(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, BOOL* pfNetwork, LPWSTR pszPath,
                            BOOL* pfCreated, LPCWSTR pszDriver = nullptr);
// Purges, adds the key (path of 260 units out) and has the model's monitor
// library write the defaults: 1 add failed, 4 library not loaded, 5 no
// PrSetRegDefaultValue, else its result. The driver comes from the printer;
// a caller that names no printer (an icon for a network port) gives the
// driver it was started for, without which no monitor library is found.
int CreateTargetPrnKey(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, BOOL fNetwork, LPWSTR pszPath,
                       LPCWSTR pszDriver = nullptr);
// 0 added; 4 root; 6 key path too long; 3 key not created; 2 "Name" not
// written; 5 path does not fit; 1 "Setting" does not read back as 0.
int AddTargetPrnKey(LPCWSTR pszName, BOOL fNetwork, LPWSTR pszPath, int cchPath);
// Removes local targets whose printer is gone and network targets without a
// name. 0 after both passes, -1 when a root cannot be opened (or when the
// target-key lock could not be taken: then nothing is purged).
int PurgeTargetPrnKeys();
class CTargetKeyLock;
// The same under the caller's own attempt at the target-key lock, for a
// caller that adds a key under that same hold: without the lock nothing is
// purged, the trace says so, and the result is -1.
int PurgeTargetPrnKeysUnder(const CTargetKeyLock& lock);
// 0 when the key and all its sub-keys were deleted, -1 otherwise.
int DeleteHkcuKeyTree(LPCWSTR pszPath);

// The current session's lock on the target keys, held while they are purged
// or a new one is added and named: a purge must never see another process's
// key between its creation and its "Name". Recursive within a thread.
class CTargetKeyLock {
public:
    CTargetKeyLock() noexcept;
    ~CTargetKeyLock();
    CTargetKeyLock(const CTargetKeyLock&) = delete;
    CTargetKeyLock& operator=(const CTargetKeyLock&) = delete;
    // False when the lock could not be made or taken in time.
    bool IsHeld() const noexcept { return m_fHeld; }

private:
    CKernelHandle m_hMutex;
    bool m_fHeld = false;
};
// The lock's kernel-object name: a plain name, so one lock per session.
inline constexpr wchar_t kTargetKeyLockName[] = L"NORVA LUM3 TargetPrnKeys";

// What the spooler says about a target's printer.
enum class EPrinterPresence {
    Present,   // opened, with driver and print processor
    Gone,      // the spooler does not know the name, or the printer lacks driver or processor
    Unsure,    // anything else (spooler busy, server unreachable, access denied): keep the target
};
// Only a failure that means "no such printer" counts as gone: 1801 on
// Windows; Wine's spooler answers 2 or 3 for unknown and deleted names.
EPrinterPresence ClassifyOpenPrinterError(DWORD dwError, bool fWineSpooler) noexcept;
// Whether the running spooler is Wine's (decides how OpenPrinter failures read).
bool IsWineSpooler() noexcept;
// The real question to the spooler.
EPrinterPresence QueryPrinterPresence(LPCWSTR pszPrinter);

// Seams of the purge and of the defaults call; a null member keeps the real one.
struct CTargetKeyHooks {
    EPrinterPresence (*pfnPrinterPresence)(LPCWSTR pszPrinter) = nullptr;
    int (*pfnDeleteTree)(LPCWSTR pszPath) = nullptr;
    // Path of the model's monitor library (as GetPrnDllPath answers); 0 when none.
    int (*pfnMonitorLibrary)(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel,
                             LPCWSTR pszPrinter) = nullptr;
    // How long CTargetKeyLock waits for another holder (ms); 0 keeps the normal bound.
    DWORD dwLockWaitMs = 0;
    // Told of every wait for the lock, with what the wait returned.
    void (*pfnLockWaited)(DWORD dwWaitResult) = nullptr;
};
// Tests only: replaces the hooks until called again with null.
void SetTargetKeyHooks(const CTargetKeyHooks* pHooks) noexcept;
