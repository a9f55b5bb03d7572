/*
 * Drives the tray program's life. Run opens the trace log and calls InitInstance, pumps messages
 * only when that returned 1, and then always tears down and closes the log. InitInstance parses
 * the command line, binds the auxiliary library on NT5 or later, and fills in a missing model id,
 * driver and port. It then creates the main window, hands it the names and flags, and starts it.
 * The StartUp result chooses between running, a plain exit, and an exit that also removes the
 * logon entry, the argument file and the icon registration. DeleteStartupReg and DelOldIconRegFile
 * clean the per-user Run key, and they touch only argument files that IsOwnArgumentFile accepts.
 */
#include "trayapp/trayapp.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/platform.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "foundation/traywindow.h"
#include "trayapp/traytext.h"

namespace {

// Null and a zero-length string count alike, so callers need no separate null check.
bool Empty(LPCWSTR psz) noexcept { return !psz || !*psz; }

// A registry text value read whole but bounded; empty when missing or not text.
std::wstring ReadRunValue(HKEY hKey, LPCWSTR pszName) {
    constexpr DWORD kMaxBytes = 4096;   // logon entries are short; never trust a stored length
    DWORD dwType = 0, cb = 0;
    // The first query passes no buffer, so it only fills in the type and the byte size.
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS) return {};
    // Only text types qualify. An empty value, or one over 4096 bytes, gives an empty result
    // instead of a large allocation.
    if ((dwType != REG_SZ && dwType != REG_EXPAND_SZ) || cb == 0 || cb > kMaxBytes) return {};
    // One unit beyond cb/2 ensures a terminator even when the stored text lacks one. For example,
    // cb = 10 gives 6 units, and the sixth stays zero.
    std::wstring s(cb / sizeof(wchar_t) + 1, L'\0');
    // If the value grew between the two queries, it no longer fits the buffer sized from the
    // first, the call fails and an empty string is returned.
    if (RegQueryValueExW(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(s.data()), &cb) != ERROR_SUCCESS)
        return {};
    // Cuts at the first zero unit within the bytes actually read, dropping the stored terminator.
    // For example, 12 bytes holding "abc" and zeros give length 3.
    s.resize(wcsnlen(s.c_str(), cb / sizeof(wchar_t)));
    return s;
}

// Logs as "cmdInfo.<name>", printing a null value as empty text.
void LogMember(LPCWSTR pszName, LPCWSTR pszValue) {
    LogLineStr((std::wstring(L"cmdInfo.") + pszName).c_str(), pszValue ? pszValue : L"");
}
// Same "cmdInfo." prefix for numeric members and flags.
void LogMember(LPCWSTR pszName, int nValue) { LogLineInt((std::wstring(L"cmdInfo.") + pszName).c_str(), nValue); }

}  // namespace

// Returns 1 only after the main window has started and been hidden. Objects made before an early 0
// are released later by Teardown.
int CTrayIconApp::InitInstance(LPCWSTR pszCmdLine, HINSTANCE hInstance) {
    LogLine(L"CTrayIconApp::InitInstance");
    LogLineStr(L"CommandLine", pszCmdLine ? pszCmdLine : L"");
    InitCommonControls();

    CCmdInfo cmdInfo;
    // A command line the parser rejects ends start-up before any library is bound.
    if (!cmdInfo.ParseCommandLine(pszCmdLine ? pszCmdLine : L"")) return 0;

    // m_fAuxBound makes the binding happen once per object. Only systems that IsNT5OrLater accepts
    // try it.
    if (IsNT5OrLater() && !m_fAuxBound) {
        m_pAuxLoader = std::make_unique<CDrvAuxLoader>();
        // Any BeginRoute result other than 1 is failure. The loader is dropped at once, so
        // Teardown has nothing to unbind.
        if (m_pAuxLoader->BeginRoute(DRVAUX_BY_DRIVER, cmdInfo.m_szDriverName) != 1) {
            LogLine(L"CTrayIconApp::InitInstance : auxiliary library not bound");
            m_pAuxLoader.reset();
            return 0;
        }
        m_fAuxBound = true;
    }
    // A model id absent from the command line is looked up from the printer and driver names.
    // Without a driver name it stays empty and start-up ends.
    if (cmdInfo.m_szModelID.IsEmpty() && !cmdInfo.m_szDriverName.IsEmpty())
        cmdInfo.m_szModelID = GetDriverModelID(cmdInfo.m_szPrinterName, cmdInfo.m_szDriverName);
    if (cmdInfo.m_szModelID.IsEmpty()) return 0;

    LogMember(L"m_szPrinterName", cmdInfo.m_szPrinterName);
    LogMember(L"m_szDriverName", cmdInfo.m_szDriverName);
    LogMember(L"m_szPortName", cmdInfo.m_szPortName);
    LogMember(L"m_szModelID", cmdInfo.m_szModelID);
    LogMember(L"m_IconFrom", cmdInfo.m_IconFrom);
    LogMember(L"m_fRemove", cmdInfo.m_fRemove);
    LogMember(L"m_fIconInstall", cmdInfo.m_fIconInstall);

    // Whether another tray window already exists, together with the icon source and the removal
    // flag, decides how long start-up waits.
    const bool fOther = FindWindowW(kTrayWindowClass, kTrayWindowName) != nullptr;
    Sleep(StartupWaitMs(cmdInfo.m_IconFrom, cmdInfo.m_fRemove != 0, fOther));

    // With a printer name, a missing driver or port is taken from the printer, and failing to get
    // them ends start-up. Without a printer, a port name must have been given.
    if (!cmdInfo.m_szPrinterName.IsEmpty()) {
        if (cmdInfo.m_szDriverName.IsEmpty() || cmdInfo.m_szPortName.IsEmpty()) {
            CRefString sDriver, sPort;
            if (!GetPrnDriverAndPort(cmdInfo.m_szPrinterName, sDriver, sPort)) return 0;
            cmdInfo.m_szDriverName = sDriver;
            cmdInfo.m_szPortName = sPort;
        }
    } else if (cmdInfo.m_szPortName.IsEmpty()) {
        return 0;
    }

    m_pMainFrame = std::make_unique<CMainFrame>();
    if (!m_pMainFrame->Create(hInstance)) {
        LogLineInt(L"CMainFrame::Create failed", int(GetLastError()));
        return 0;
    }
    // SetNames refuses names that are too long, so the window only ever holds names within its
    // limits.
    if (!m_pMainFrame->SetNames(cmdInfo.m_szModelID, cmdInfo.m_szPrinterName, cmdInfo.m_szPortName,
                                cmdInfo.m_szDriverName)) {
        LogLine(L"CTrayIconApp::InitInstance : a name is too long");
        return 0;
    }
    m_pMainFrame->SetFlags(cmdInfo.m_fRemove, cmdInfo.m_fIconInstall);

    // A result of -1 retires this tray entry: the logon value, the argument file and the icon
    // registration go before the window does. A result of 0 just ends, and any other value keeps
    // running.
    const int nResult = m_pMainFrame->StartUp();
    LogLineInt(L"MainFrame.StartUp() : Result", nResult);
    if (nResult == -1) {
        DeleteStartupReg(cmdInfo.m_szPrinterName, cmdInfo.m_szCmdFile);
        cmdInfo.DeleteCmdFile(cmdInfo.m_szCmdFile);
        m_pMainFrame->DisableIconReg();
        m_pMainFrame->DestroyWindow();
        return 0;
    }
    if (nResult == 0) {
        m_pMainFrame->DestroyWindow();
        return 0;
    }
    // The main window stays hidden; the program works through its tray icon and messages.
    ShowWindow(m_pMainFrame->GetSafeHwnd(), SW_HIDE);
    UpdateWindow(m_pMainFrame->GetSafeHwnd());
    return 1;
}

int CTrayIconApp::Run(LPCWSTR pszCmdLine, HINSTANCE hInstance) {
    LineLogInit();
    LineLogStart();
    int nCode = 0;
    if (InitInstance(pszCmdLine, hInstance)) {
        MSG msg{};
        BOOL r;
        // GetMessageW returns -1 on error, which also leaves the loop. Only WM_QUIT (return 0)
        // supplies the exit code from its wParam.
        while ((r = GetMessageW(&msg, nullptr, 0, 0)) != 0 && r != -1) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (r == 0) nCode = int(msg.wParam);
    }
    // Teardown runs whether or not start-up succeeded, and it runs before the log ends.
    Teardown();
    LineLogEnd();
    return nCode;
}

// Releases the window object before the auxiliary library. Clearing m_fAuxBound makes the
// destructor's second call do nothing more.
void CTrayIconApp::Teardown() noexcept {
    m_pMainFrame.reset();
    if (m_fAuxBound) {
        m_pAuxLoader.reset();   // ends the route and unbinds the library
        m_fAuxBound = false;
    }
}

// Opens the per-user Run key with full access. A printer name deletes the value of that name
// directly; otherwise the values are walked for one that refers to the argument file.
void CTrayIconApp::DeleteStartupReg(LPCWSTR pszPrinter, LPCWSTR pszArgFile) {
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrayRunKey, 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS) return;
    if (!Empty(pszPrinter)) {
        RegDeleteValueW(key.Get(), pszPrinter);
        return;
    }
    if (Empty(pszArgFile)) return;
    // The index climbs until enumeration returns anything other than success or ERROR_MORE_DATA.
    for (DWORD i = 0;; ++i) {
        // The buffers are zeroed and the sizes reset on every round, because RegEnumValueW
        // overwrites cchName and cbData with the lengths it returned.
        wchar_t szName[256] = {};
        DWORD cchName = 256;
        BYTE data[512 + sizeof(wchar_t)] = {};   // room for a terminator the value may lack
        DWORD cbData = 512;
        const LONG r = RegEnumValueW(key.Get(), i, szName, &cchName, nullptr, nullptr, data, &cbData);
        if (r == ERROR_MORE_DATA) continue;   // too long for a logon entry of ours
        if (r != ERROR_SUCCESS) return;
        const auto* pszData = reinterpret_cast<const wchar_t*>(data);
        // A value with no text ends the whole walk, not just this entry.
        if (cbData < sizeof(wchar_t) || !pszData[0]) return;
        // A cheap substring test skips values that never mention the file, before the stricter
        // parse below.
        if (!wcsstr(pszData, pszArgFile)) continue;
        // Any program's logon entry may mention the name: only an entry whose
        // "/FU" file is one of the system's own argument files is ours to delete.
        std::wstring sPath;
        if (!ExtractArgFileFromRunValue(pszData, sPath) || sPath.find(pszArgFile) == std::wstring::npos ||
            !IsOwnArgumentFile(sPath.c_str()))
            continue;
        // Only the first matching value is deleted; any later matches stay.
        RegDeleteValueW(key.Get(), szName);
        return;
    }
}

// Reads the named Run value, takes the argument file path from it, and deletes that file only if
// it exists and passes IsOwnArgumentFile. A null name does nothing.
void CTrayIconApp::DelOldIconRegFile(LPCWSTR pszValueName) {
    if (!pszValueName) return;
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrayRunKey, 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS) return;
    const std::wstring sValue = ReadRunValue(key.Get(), pszValueName);
    std::wstring sPath;
    // Nothing is deleted unless a file path can be pulled from the value.
    if (!ExtractArgFileFromRunValue(sValue, sPath)) return;
    // The registry text decides which file goes: only one of the system's own
    // argument files in the user's temporary directory may be deleted on its word.
    if (!IsOwnArgumentFile(sPath.c_str())) return;
    // FindFirstFileW confirms that the path names an existing entry before the delete, and its
    // handle is closed at once.
    WIN32_FIND_DATAW fd{};
    HANDLE hFind = FindFirstFileW(sPath.c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    FindClose(hFind);
    DeleteFileW(sPath.c_str());
}
