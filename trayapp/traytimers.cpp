// The checks that end the tray program (its printer deleted, monitoring
// switched off) and the clean-up that removes what was left for a deleted
// printer: logon entry, argument file, target key and the ink-shop state.
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "foundation/datreader.h"
#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "trayapp/mainframe.h"
#include "trayapp/trayapp.h"

namespace {
using PFN_TavrimClose = int(WINAPI*)(LPCWSTR);
constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
}  // namespace

void CMainFrame::OnTimer(UINT_PTR nId) {
    if (m_uty.CheckUtyCall()) return;   // nothing is checked while a utility runs
    if (nId == kTimerMaskCheck) {
        KillTimerIfRunning(kTimerMaskCheck);
        if (!IsLumInvalid(m_sPrinter.c_str())) {
            StartTimer(kTimerMaskCheck, kMaskCheckMs);
            return;
        }
        LogLine(L"OnTimer : monitoring off or printer gone");
        ChkDelPrn();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    } else if (nId == kTimerPrinterCheck) {
        KillTimerIfRunning(kTimerPrinterCheck);
        if (m_fIconInstall || ChkDelPrn()) {
            StartTimer(kTimerPrinterCheck, m_uEndTime);
            return;
        }
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
}

int CMainFrame::ChkDelPrn() {
    if (m_uty.CheckUtyCall()) return 1;
    // An icon for a network port has no printer name; an empty name tells
    // nothing about any printer, so it is never taken as deleted.
    if (m_sPrinter.empty()) return 1;
    // Only the spooler's "no such printer" counts: a busy or unreachable
    // spooler must not make the program remove the printer's settings.
    if (QueryPrinterPresence(m_sPrinter.c_str()) != EPrinterPresence::Gone) return 1;
    LogLine(L"CMainFrame::ChkDelPrn : printer deleted");
    KillTimerIfRunning(kTimerPrinterCheck);
    RemovePrinterTraces();
    return 0;
}

void CMainFrame::RemovePrinterTraces() {
    const std::wstring sEntry = EntryName();
    CTrayIconApp::DelOldIconRegFile(sEntry.c_str());
    HKEY hRun = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &hRun) == ERROR_SUCCESS) {
        RegDeleteValueW(hRun, sEntry.c_str());
        RegCloseKey(hRun);
    }
    const BOOL fNetwork = m_sPrinter.empty();
    wchar_t szPath[kTargetPathUnits] = {};
    if (GetTargetPrnKey(sEntry.c_str(), fNetwork, szPath, kTargetPathUnits) == 0) DeleteHkcuKeyTree(szPath);

    const CRefString sLib =
        CDatReader().GetPrivateRegStringByDriver(m_sDriver.c_str(), DriverKey().c_str(), L"SMRT_TAVRIM");
    // The ink-shop module is loaded by full path only, never searched for.
    if (sLib.IsEmpty() || PathIsRelativeW(sLib)) return;
    CLibrary lib(LumLoadLibrary(sLib));
    if (!lib) return;
    const auto pfn = reinterpret_cast<PFN_TavrimClose>(
        reinterpret_cast<void*>(GetProcAddress(lib.Get(), "FY07TavrimCloseExW")));
    if (pfn) LogLineInt(L"FY07TavrimCloseExW", pfn(m_sPrinter.c_str()));
}

void CMainFrame::OnDestroy() {
    m_fDestroying = true;
    m_uty.WaitUtyCallEnd();   // a running utility ends before the window goes
    DestroyWindow();
    PostQuitMessage(0);
}

int CMainFrame::DestroyWindow() {
    if (m_fCleanedUp) return 0;
    m_fCleanedUp = true;
    KillTimerIfRunning(kTimerMaskCheck);
    if (m_hMapping) {
        ClearMapPrinter(m_hMapping.Get(), m_sPrinter.c_str(), m_sPort.c_str(), MAP_KIND_TRAY);
        m_hMapping.Reset();
    }
    if (m_fIconAdded) {
        Shell_NotifyIconW(NIM_DELETE, &m_nid);
        m_fIconAdded = false;
    }
    if (m_hMenu) {
        DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
    KillTimerIfRunning(kTimerPrinterCheck);
    ChkDelPrn();
    return 0;
}
