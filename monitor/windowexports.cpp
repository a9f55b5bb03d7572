// The exports that open the preferences, the tray-entry question, the
// driver's document settings and the platform's print-queue window.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dialogs/entryicondlg.h"
#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/platform.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/documentprops.h"
#include "monitor/globalinfo.h"
#include "monitor/launchtext.h"
#include "monitor/windowexports.h"
#include "monitor/traystart.h"
#include "monitor/windowcalls.h"

namespace {

// Null and empty text are treated alike by every export below.
bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// Prefix of the per-printer document-settings mutex; KernelObjectName appends the printer so that
// the whole name is acceptable to the kernel.
constexpr wchar_t kDocPropsMutexPrefix[] = L"LUM3 CallDocumentProperties /DP_";

// A single-instance mutex created and owned at once: "already exists" comes
// from the same call that creates it, so two callers cannot both pass.
class CInstanceMutex {
public:
    // When the mutex already existed the initial-owner request has no effect, so the handle is
    // dropped and m_fOwned stays false. A failed CreateMutexW also leaves it unowned.
    explicit CInstanceMutex(const std::wstring& sName) noexcept {
        m_h.Reset(CreateMutexW(nullptr, TRUE, sName.c_str()));
        if (m_h && GetLastError() == ERROR_ALREADY_EXISTS) m_h.Reset();
        else m_fOwned = m_h.IsValid();
    }
    // Only a mutex this object owns is released; the handle itself is closed by CKernelHandle
    // afterwards.
    ~CInstanceMutex() {
        if (m_fOwned) ReleaseMutex(m_h.Get());
    }
    CInstanceMutex(const CInstanceMutex&) = delete;
    CInstanceMutex& operator=(const CInstanceMutex&) = delete;
    bool IsOwned() const noexcept { return m_fOwned; }

private:
    CKernelHandle m_h;
    bool m_fOwned = false;
};

// The current modules point at the libraries an export loaded while it runs;
// afterwards they go back, so that nothing reads a freed module.
class CModuleScope {
public:
    // Records the three current modules at construction, so the destructor restores whatever was
    // current before the export switched them.
    CModuleScope() noexcept
        : m_hDialog(LumDialogModule()), m_hString(GetLumResourceModule()), m_hBitmap(LumBitmapModule()) {}
    ~CModuleScope() {
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
        LumSetBitmapModule(m_hBitmap);
    }
    CModuleScope(const CModuleScope&) = delete;
    CModuleScope& operator=(const CModuleScope&) = delete;

private:
    HMODULE m_hDialog, m_hString, m_hBitmap;
};

// An empty path gives null, so a missing resource name fails the same way as a library that would
// not load.
HMODULE LoadResourceLibrary(LPCWSTR pszPath) noexcept {
    if (IsNoText(pszPath)) return nullptr;
    return LumLoadLibrary(pszPath);
}

}  // namespace

// Returns 1 on an invalid printer name, invalid printer information or any exception; otherwise
// returns the preferences call's own answer. The printer information is set before the name check
// runs.
extern "C" int LUMAPI PrStartPreference(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                        LPCWSTR pszProfile, LPCWSTR pszResource) noexcept {
    CTraceLog log(L"PrStartPreference");
    try {
        const int nInfo = BaseInfo().SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, nullptr, nullptr,
                                                           nullptr);
        if (!IsNoText(pszPrinter) && IsLumInvalid(pszPrinter)) return 1;
        if (nInfo < 0) {
            log.Print(L"0 > pBaseInfo->IsEnablePrnInfo()\n");
            return 1;
        }
        return WindowCalls().pfnLumenSetting(pszPrinter, pszDriver, pszPort, pszModel, pszProfile, pszResource);
    } catch (...) {
        return 1;
    }
}

// The steps run in this order: printer information, both libraries, the user key, the
// single-instance mutex, then the question. Each failure returns -1; 0 means the question was
// answered.
extern "C" int LUMAPI PrEntryIconDlg(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                     LPCWSTR pszModel) noexcept {
    CTraceLog log(L"PrEntryIconDlg");
    try {
        CBaseInfo& info = BaseInfo();
        if (info.SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, nullptr, nullptr, nullptr) < 0) {
            log.Print(L"0 > pBaseInfo->IsEnablePrnInfo()\n");
            return -1;
        }
        CLibrary hResource(LoadResourceLibrary(info.ResourceName));
        CLibrary hBitmap(LoadResourceLibrary(info.BmpResName));
        if (!hResource || !hBitmap) return -1;
        // Made after the libraries, so it puts the modules back before they are freed.
        CModuleScope modules;
        LumSetDialogModule(hResource.Get());
        SetLumResourceModule(hResource.Get());
        LumSetBitmapModule(hBitmap.Get());

        // Opened for writing because the Cancel branch stores TrayIconEnable in this key.
        CRegistryKey key(HKEY_CURRENT_USER, info.CurrentUserKey, FALSE, KEY_READ | KEY_WRITE);
        if (info.CurrentUserKey.IsEmpty() || !key.IsOpen()) return -1;

        // The handle is held until return, so a second question for the same printer, even one
        // nested inside this dialog, fails here with -1.
        CKernelHandle mutex;
        if (!CEntryIconDlg::CreateMutex(pszPrinter, mutex.Put())) {
            log.Print(L"Error CreateMutex(muiti execute error)\n");
            return -1;
        }
        const int nAnswer = WindowCalls().pfnEntryIconDialog(pszPrinter, pszDriver, pszPort, pszModel);
        // A question that could not be asked got no answer: the setting stays.
        if (nAnswer == -1) return -1;
        // Only IDOK registers the logon entry and starts the tray program; any other answer
        // switches the icon off and leaves an existing logon entry as it is.
        if (nAnswer == IDOK) {
            RegStartupEntry(1, pszPrinter, pszDriver, pszPort, pszModel);
            StartTrayIconExe(1, pszPrinter, pszDriver, pszPort, pszModel);
        } else {
            key.SetDWORD(L"TrayIconEnable", 0);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

// Returns 0 only when another call already holds this printer's mutex; every other path, including
// exceptions and a document-settings call that shows nothing, returns 1.
extern "C" int LUMAPI PrDocumentProperties(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"PrDocumentProperties");
    try {
        CDrvAuxRouteScope route(DRVAUX_BY_PRINTER, pszPrinter);
        // A null printer becomes empty text, so the mutex name is the prefix alone.
        CInstanceMutex mutex(KernelObjectName(kDocPropsMutexPrefix, IsNoText(pszPrinter) ? L"" : pszPrinter));
        if (!mutex.IsOwned()) return 0;
        CallDocumentProperties(pszPrinter);
        return 1;
    } catch (...) {
        return 1;
    }
}

// Returns -1 without a printer name; the shell call's result is not checked, so 0 means only that
// the command was issued.
extern "C" int LUMAPI PrDisplaySpoolJob(LPCWSTR pszPrinter, HWND hOwner) noexcept {
    CTraceLog log(L"PrDisplaySpoolJob");
    try {
        CDrvAuxRouteScope route(DRVAUX_BY_PRINTER, pszPrinter);
        if (IsNoText(pszPrinter)) return -1;
        WindowCalls().pfnInvokePrinterCommand(hOwner, PRINTACTION_OPEN, pszPrinter, nullptr, TRUE);
        return 0;
    } catch (...) {
        return -1;
    }
}
