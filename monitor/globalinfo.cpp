// Start-up of lummon and the printer information store.
#include "monitor/globalinfo.h"

#include <atomic>
#include <new>

#include "foundation/drvaux.h"
#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/statusplatform.h"
#include "monitor/vuzidbase.h"

namespace {

HMODULE g_hOwnModule = nullptr;
HMODULE g_hDialogModule = nullptr;
HMODULE g_hBitmapModule = nullptr;
std::atomic<bool> g_fProcessExiting{false};

// The global information lives in storage that is never destroyed: at
// process exit nothing of it is freed (other modules may already be gone and
// the heap is about to vanish anyway). A dynamic unload releases it
// explicitly (see CStartUp).
alignas(CGlobalInfo) unsigned char g_infoStorage[sizeof(CGlobalInfo)];
CGlobalInfo* g_pInfo = nullptr;
alignas(CRefString) unsigned char g_driverKeyStorage[sizeof(CRefString)];
CRefString* g_pDriverKey = nullptr;

int GetNTPlatformFlag() noexcept {
    OSVERSIONINFOW vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    return (GetVersionExW(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT) ? 1 : 0;
}

// The communication wrapper and the status model ask who the current
// printer is; both answers come from the store.
void CurrentPrinterForVuZid(CRefString& strDriver, CRefString& strModel, CRefString& strPrinter) {
    const CBaseInfo& info = BaseInfo();
    if (info.IsEnablePrnInfo() < 0) return;
    strDriver = info.DriverName;
    strModel = info.ModelID;
    strPrinter = info.PrinterName;
}

bool CurrentPrinterForStatus(StatusPrinterInfo& out) noexcept {
    const CBaseInfo& info = BaseInfo();
    if (info.IsEnablePrnInfo() < 0) return false;
    out.strPrinter = info.PrinterName;
    out.strDriver = info.DriverName;
    out.strPort = info.PortName;
    out.strModel = info.ModelID;
    out.strProfile = info.ProfileName;
    out.strUtilityDll = info.UtilityDllName;
    out.nSetupUtility = GlobalInfo().SetupUtility;
    return true;
}

// Depth of SetPrinterInformation calls in progress on the store: creating a
// target key has the model's monitor library (this one) write its defaults,
// and that nested export must not overwrite the outer call's information.
int g_nStoreDepth = 0;

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

struct CStartUp {
    CStartUp() noexcept { LumStartUp(); }
    ~CStartUp() {
        // Only a dynamic unload gets here with the process alive; at process
        // exit nothing is released (see LumLibraryEntry).
        if (LumIsProcessExiting() || !g_pInfo) return;
        g_pInfo->m_BaseInfo.Release();
        if (g_pDriverKey) g_pDriverKey->Clear();
    }
};
CStartUp g_startUp;

}  // namespace

// ------------------------------------------------------------ process state

CGlobalInfo& GlobalInfo() noexcept {
    if (!g_pInfo) g_pInfo = new (g_infoStorage) CGlobalInfo();
    return *g_pInfo;
}

CRefString& LumDriverKeyText() noexcept {
    if (!g_pDriverKey) g_pDriverKey = new (g_driverKeyStorage) CRefString();
    return *g_pDriverKey;
}

HMODULE LumOwnModule() noexcept { return g_hOwnModule; }
HMODULE LumDialogModule() noexcept { return g_hDialogModule; }
void LumSetDialogModule(HMODULE h) noexcept { g_hDialogModule = h; }
HMODULE LumBitmapModule() noexcept { return g_hBitmapModule; }
void LumSetBitmapModule(HMODULE h) noexcept { g_hBitmapModule = h; }
bool LumIsProcessExiting() noexcept { return g_fProcessExiting.load(); }

BOOL LumLibraryEntry(HMODULE hModule, DWORD dwReason, LPVOID pReserved) noexcept {
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hOwnModule = hModule;
        g_hDialogModule = hModule;
        // Strings load from the library itself until an export has loaded
        // the resource library of a printer.
        SetLumResourceModule(hModule);
    } else if (dwReason == DLL_PROCESS_DETACH && pReserved) {
        // A non-null reserved argument means the process is ending: the
        // static destructors that follow must free nothing.
        g_fProcessExiting.store(true);
    }
    return TRUE;
}

void LumStartUp() noexcept {
    static bool s_fDone = false;
    if (s_fDone) return;
    s_fDone = true;
    LumDriverKeyText().Clear();
    CGlobalInfo& info = GlobalInfo();
    TraceLogReadSwitch();
    info.m_fNTPlatform = GetNTPlatformFlag();
    CVuZidBase::Instance();
    VuZidSetPrinterSource(CurrentPrinterForVuZid);
    StatusPlatform().pfnGetPrinterInfo = CurrentPrinterForStatus;
}

CGlobalInfo::CGlobalInfo() noexcept = default;

// ---------------------------------------------------------------- CBaseInfo

CBaseInfo::~CBaseInfo() {
    // A store other than the process's own (a nested defaults call's) holds no
    // mapping; closing is still right if one was handed over.
    if (m_hRegMapping) CloseHandle(m_hRegMapping);
}

void CBaseInfo::SetRegistrationMapping(HANDLE hMapping) noexcept {
    if (m_hRegMapping && m_hRegMapping != hMapping) CloseHandle(m_hRegMapping);
    m_hRegMapping = hMapping;
}

void CBaseInfo::Release() noexcept {
    for (CRefString* p : {&PrinterName, &DriverName, &PortName, &ModelID, &ProfileName, &ResourceName,
                          &BmpResName, &CurrentUserKey, &InstallPath, &LumDriverKey, &UtilityDllName})
        p->Clear();
    SetRegistrationMapping(nullptr);
    EndDrvAuxRegistry();
    m_nEnablePrnInfo = -1;
}

void CBaseInfo::ClearPaths() noexcept {
    for (CRefString* p : {&ProfileName, &ResourceName, &BmpResName, &CurrentUserKey, &InstallPath, &LumDriverKey,
                          &UtilityDllName})
        p->Clear();
}

int CBaseInfo::SetPrinterInformation(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                     LPCWSTR pszProfile, LPCWSTR pszResource, int* pfCreated) noexcept {
    CTraceLog log(L"CBaseInfo::SetPrinterInformation");
    if (pfCreated) *pfCreated = 0;
    m_nEnablePrnInfo = -1;
    // An empty printer name is a printer known only by its (network) port:
    // the port names its settings key (step 9), and every driver value is
    // then looked up by driver. Refusing it would leave the port's key
    // without its defaults and its tray icon unable to start.
    if (IsNoText(pszDriver) || IsNoText(pszPort) || IsNoText(pszModel)) {
        log.Print(L"error : a driver, port or model name is missing\n");
        return -1;
    }
    // A route left on for another driver would answer that driver's machine
    // keys; only the outermost call may switch it, a nested one shares it.
    if (g_nStoreDepth == 0 && IsDrvAuxRegistryOn() && DriverName.CompareNoCase(pszDriver) != 0)
        EndDrvAuxRegistry();
    PrinterName = pszPrinter;
    DriverName = pszDriver;
    PortName = pszPort;
    ModelID = pszModel;
    // A call that stops part-way must not leave the previous printer's paths
    // and key behind the new names: a later export would read or write that
    // printer's settings.
    ClearPaths();
    if (BeginDrvAuxRegistry(DRVAUX_BY_DRIVER, pszDriver) == -1) {
        log.Print(L"error : driver auxiliary library\n");
        return -1;
    }
    m_nEnablePrnInfo = 0;

    wchar_t sz[LUM_PATH_UNITS] = {};
    if (!IsNoText(pszProfile)) {
        ProfileName = pszProfile;
    } else if (GetProfilePath(sz, LUM_PATH_UNITS, pszDriver, pszModel, pszPrinter) && sz[0]) {
        ProfileName = sz;
    } else {
        log.Print(L"error : no profile for the model\n");
        return 0;
    }

    if (!IsNoText(pszResource)) {
        ResourceName = pszResource;
        m_nEnablePrnInfo = 1;
    } else {
        sz[0] = L'\0';
        GetResPath(sz, LUM_PATH_UNITS, pszDriver, pszModel, pszPrinter);
        ResourceName = sz;
        if (sz[0]) m_nEnablePrnInfo = 1;
    }

    sz[0] = L'\0';
    if (!GetBmpDllPath(sz, LUM_PATH_UNITS, pszDriver, pszModel, pszPrinter)) sz[0] = L'\0';
    BmpResName = sz;

    wchar_t szKey[kTargetPathUnits] = {};
    BOOL fNetwork = FALSE, fCreated = FALSE;
    ++g_nStoreDepth;
    GetOrCreateTargetPrnKey(pszPrinter, pszPort, pszModel, &fNetwork, szKey, &fCreated, pszDriver);
    --g_nStoreDepth;
    CurrentUserKey = szKey;
    if (pfCreated) *pfCreated = fCreated ? 1 : 0;

    sz[0] = L'\0';
    if (!GetInstallPath(sz, pszDriver, pszModel, pszPrinter)) sz[0] = L'\0';
    InstallPath = sz;
    LumDriverKey = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + DriverName;

    // Without an install directory there is no folder to name the utility in:
    // a bare file name would be searched for along the search path.
    UtilityDllName.Clear();
    if (!InstallPath.IsEmpty()) {
        wchar_t szUtility[LUM_PATH_UNITS] = {};
        GetPrivateProfileStringW(ModelID, L"UTILITY", L"", szUtility, LUM_PATH_UNITS, ProfileName);
        UtilityDllName = InstallPath;
        if (static_cast<LPCWSTR>(InstallPath)[InstallPath.GetLength() - 1] != L'\\') UtilityDllName += L"\\";
        UtilityDllName += szUtility;
    }
    log.Print(L"IsEnablePrnInfo : %d\n", m_nEnablePrnInfo);
    return m_nEnablePrnInfo;
}

bool LumIsStoreBusy() noexcept { return g_nStoreDepth > 0; }
