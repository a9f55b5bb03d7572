// Process-wide state of lummon: the library's modules, the global
// information object with the printer information store, and the one
// monitoring run. The exports expect one call at a time per process, so none
// of it is locked.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

// The common root of the library's objects.
class CBaseObject {
public:
    virtual ~CBaseObject() = default;
};

class CBaseInfo : public CBaseObject {
public:
    CBaseInfo() noexcept = default;
    ~CBaseInfo() override;
    CBaseInfo(const CBaseInfo&) = delete;
    CBaseInfo& operator=(const CBaseInfo&) = delete;

    // Fills the store for a printer; returns the new IsEnablePrnInfo (-1, 0, 1).
    // pfCreated (optional) receives 1 when the printer's per-user key was created.
    int SetPrinterInformation(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                              LPCWSTR pszProfile, LPCWSTR pszResource, int* pfCreated) noexcept;
    int IsEnablePrnInfo() const noexcept { return m_nEnablePrnInfo; }
    // Strings, registration mapping and the driver auxiliary route.
    void Release() noexcept;

    HANDLE GetRegistrationMapping() const noexcept { return m_hRegMapping; }
    // Takes ownership of the mapping handle (the previous one is closed).
    void SetRegistrationMapping(HANDLE hMapping) noexcept;

    CRefString PrinterName;
    CRefString DriverName;
    CRefString PortName;
    CRefString ModelID;
    CRefString ProfileName;
    CRefString ResourceName;
    CRefString BmpResName;
    CRefString CurrentUserKey;
    CRefString InstallPath;
    CRefString LumDriverKey;
    CRefString UtilityDllName;

private:
    // Empties every member after the four names (profile to utility path).
    void ClearPaths() noexcept;

    HANDLE m_hRegMapping = nullptr;
    int m_nEnablePrnInfo = -1;
};

class CGlobalInfo : public CBaseObject {
public:
    CGlobalInfo() noexcept;
    CGlobalInfo(const CGlobalInfo&) = delete;
    CGlobalInfo& operator=(const CGlobalInfo&) = delete;

    int m_nLastRealStatus = -1;     // real status of the last successful PrGetStatus
    int INKCOLORNUM = 4;
    int SetupUtility = 0;
    int CommErrDisableTime = 0;
    int m_fNTPlatform = 0;          // 1 on the NT platform
    CBaseInfo m_BaseInfo;
};

// The one monitoring run of the process (PrMonitoringStart .. PrMonitoringEnd).
class CMonitorBuffer : public CBaseObject {
public:
    explicit CMonitorBuffer(HWND hMonWnd) noexcept : m_hMonWnd(hMonWnd) {}

    DWORD m_dwStatusChannel = 0;   // 0 until PrGetChannel succeeds
    WORD m_wChannelMode = 0;       // bit 15: network
    int m_hChannel = 0;            // > 0 once open
    HWND m_hMonWnd = nullptr;      // kept for the caller, not used here
};

CGlobalInfo& GlobalInfo() noexcept;
inline CBaseInfo& BaseInfo() noexcept { return GlobalInfo().m_BaseInfo; }

// Modules of the library.
HMODULE LumOwnModule() noexcept;
HMODULE LumDialogModule() noexcept;
void LumSetDialogModule(HMODULE h) noexcept;
HMODULE LumBitmapModule() noexcept;
void LumSetBitmapModule(HMODULE h) noexcept;
// The driver key text of the status window ("software\NORVA\LUM3\Driver\" + driver).
CRefString& LumDriverKeyText() noexcept;

// The library entry hook: records the module on process attach; at detach
// during process exit marks the process as ending, so that nothing is freed.
BOOL LumLibraryEntry(HMODULE hModule, DWORD dwReason, LPVOID pReserved) noexcept;
bool LumIsProcessExiting() noexcept;

// True while SetPrinterInformation of the store is creating a target key
// (a defaults call reached from there must leave the store alone).
bool LumIsStoreBusy() noexcept;

// Builds the process-wide state once (the static initialiser calls it).
void LumStartUp() noexcept;
