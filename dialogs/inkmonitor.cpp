/*
 * Starts the outside ink-monitor program for one printer and records its popup state under the
 * current user's printer key. InkMonitorExec stops when the printer's named mutex already exists.
 * It then asks PopupCheck whether the requested popup kind is still allowed and reads the program
 * path from the driver's private store. The argument text goes into a temporary command file,
 * which is passed to the program as /FU "path". After a successful start the popup value for the
 * kind is written to the same state key that PopupCheck reads, so later checks see it.
 */
#include "dialogs/inkmonitor.h"

#include <cwchar>
#include <string>

#include "dialogs/inkorderrules.h"
#include "foundation/cmdinfo.h"
#include "foundation/datreader.h"
#include "foundation/handles.h"
#include "foundation/lumhelpers.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"

// A null or empty key, a format error, or a result of MAX_PATH units or more all give an empty
// string. Callers then test IsEmpty instead of opening a shortened path.
CRefString InkMonitorStateKey(LPCWSTR pszPrinterKey) {
    if (!pszPrinterKey || !*pszPrinterKey) return CRefString();
    wchar_t sz[MAX_PATH];
    // The index is formatted as two digits, so 0 gives the suffix 00.
    const int n = _snwprintf(sz, MAX_PATH, L"%s\\IC_JP\\PopupInk%.2d", pszPrinterKey, 0);
    if (n < 0 || n >= MAX_PATH) return CRefString();
    sz[MAX_PATH - 1] = L'\0';
    return CRefString(sz);
}

// Copies the std::wstring from ReplaceBackslashes into a new CRefString.
CRefString CInkMonitor::ReplaceBackslash(LPCWSTR psz) { return CRefString(ReplaceBackslashes(psz).c_str()); }

// The state key comes from the store's CurrentUserKey, not from pszPrinter, which only has to be
// non-empty; the driver argument is ignored.
bool CInkMonitor::PopupCheck(LPCWSTR /*pszDriver*/, LPCWSTR pszPrinter, LPCWSTR pszKind) {
    if (!pszPrinter || !*pszPrinter) return false;
    const CRefString strKey = InkMonitorStateKey(BaseInfo().CurrentUserKey);
    if (strKey.IsEmpty()) return false;
    // Opened read-only. A key that cannot be opened means no popup is allowed.
    CRegistryKey key(HKEY_CURRENT_USER, strKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return false;
    // A missing value reads as 0. InkMonitorKindAllowed decides from both values together with the
    // kind.
    return InkMonitorKindAllowed(key.QueryDWORD(L"IsPopup", 0), key.QueryDWORD(L"Popup", 0), pszKind);
}

bool CInkMonitor::InkMonitorExec(CRefString strPrinter, CRefString strDriver, CRefString strPort,
                                 CRefString strModel, CRefString strKind) {
    CTraceLog log(L"CInkMonitor::InkMonitorExec");
    // Reset on every call, before anything can fail.
    m_nReserved = 0;
    try {
        {
            // The name depends on the printer alone, so a program already running for this printer
            // blocks a second start.
            const std::wstring sMutex = InkMonitorMutexName(strPrinter);
            // Only whether the program holds it matters: no more access than waiting needs.
            CKernelHandle h(OpenMutexW(SYNCHRONIZE, FALSE, sMutex.c_str()));
            if (h.IsValid()) {
                log.Print(L"Mutex Find\n");
                return false;
            }
        }
        if (!PopupCheck(strDriver, strPrinter, strKind)) {
            log.Print(L"PopupCheck FALSE\n");
            return false;
        }
        const CRefString strKeyPath = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + strDriver;
        const CRefString strProgram = CDatReader().GetPrivateRegString(strPrinter, strKeyPath, L"INKMONITOR_NAME");
        log.Print(L"cDatReader.GetPrivateRegString : csInstallPath : %s\n", static_cast<LPCWSTR>(strProgram));

        std::wstring sText;
        // A missing argument is refused before any file is written. Each such case is logged
        // except NoKind.
        switch (InkMonitorArguments(strPrinter, strDriver, strPort, strModel, strKind, sText)) {
        case EInkMonitorArgs::Ok:
            break;
        case EInkMonitorArgs::NoPrinter:
            log.Print(L"Printer Name don't find\n");
            return false;
        case EInkMonitorArgs::NoDriver:
            log.Print(L"Driver Name don't find\n");
            return false;
        case EInkMonitorArgs::NoPort:
            log.Print(L"Port Name don't find\n");
            return false;
        case EInkMonitorArgs::NoModel:
            log.Print(L"ModelID Name don't find\n");
            return false;
        case EInkMonitorArgs::NoKind:
            return false;
        }
        CTempCmdFile file;
        DWORD cbWritten = 0;
        // The byte count includes the terminating null, e.g. 10 characters write 22 bytes.
        if (!file.Write(sText.c_str(), DWORD((sText.size() + 1) * sizeof(wchar_t)), &cbWritten)) return false;
        file.Close();
        const std::wstring sArgs = L"/FU \"" + std::wstring(file.GetPath()) + L"\"";
        // The path is quoted by the start; an empty path or one with a quote of its own is refused there.
        if (!StartProgram(strProgram, sArgs.c_str())) {
            // No program will read the file, so it is removed here.
            file.Delete();
            return false;
        }
        // Opened again with full access because this step writes. A failure here does not undo the
        // start, and the call still returns true.
        const CRefString strState = InkMonitorStateKey(BaseInfo().CurrentUserKey);
        if (!strState.IsEmpty()) {
            CRegistryKey key(HKEY_CURRENT_USER, strState, FALSE, KEY_ALL_ACCESS);
            if (key.IsOpen()) key.SetDWORD(L"Popup", InkMonitorPopupValue(strKind));
        }
        // The file now belongs to the started program.
        return true;
    } catch (...) {
        // An exception from the string, file or registry helpers becomes a plain failure.
        return false;
    }
}
