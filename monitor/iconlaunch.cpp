// PrIconInstall and its back-end: the tray program is started for every
// printer of the driver that belongs to the calling host program, with a
// logon entry that starts it again at the next logon.
#include "monitor/iconlaunch.h"

#include <winspool.h>

#include <string>
#include <vector>

#include "foundation/cmdinfo.h"
#include "foundation/datreader.h"
#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/spoolinfo.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/launchtext.h"
#include "monitor/windowexports.h"
#include "monitor/regsetup.h"
#include "monitor/targetprinter.h"

namespace {

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// Named mutex that PrIconInstall waits on, so that installs started from several processes at once
// run StartCallingIcon one after another.
constexpr wchar_t kLaunchMutex[] = L"LUM3 StartCallingIcon /I";

// A driver value of the install script into 260 units; false when empty or too long.
bool ReadDriverValue(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszValue, LPWSTR pszOut) {
    // The output is emptied first, so every false return leaves pszOut as an empty string.
    pszOut[0] = L'\0';
    const std::wstring sKey = std::wstring(L"Software\\NORVA\\LUM3\\Driver\\") + (pszDriver ? pszDriver : L"");
    // The key is built before the driver is checked, so a null driver still yields a valid string.
    // A driver name long enough to push the key to LUM_PATH_UNITS units or more is refused rather
    // than cut short.
    if (IsNoText(pszDriver) || sKey.size() >= LUM_PATH_UNITS) return false;
    const CRefString s = CDatReader().GetPrivateRegString(pszPrinter ? pszPrinter : L"", sKey.c_str(), pszValue);
    // A value of LUM_PATH_UNITS units or more is refused, so the copy with its terminator always
    // fits a buffer of LUM_PATH_UNITS units.
    if (s.IsEmpty() || s.GetLength() >= LUM_PATH_UNITS) return false;
    wmemcpy(pszOut, s.GetString(), size_t(s.GetLength()) + 1);
    return true;
}

// An argument file of the text with its terminating zero unit; its full
// path, or empty when it could not be written (nothing is then left behind).
std::wstring WriteArgFile(const std::wstring& sText) {
    CTempCmdFile file;
    DWORD cbWritten = 0;
    // The byte count includes the terminating zero: a 10-unit text writes 11 units, or 22 bytes.
    const DWORD cb = DWORD((sText.size() + 1) * sizeof(wchar_t));
    // A short write counts as a failure, and the partly written file is removed.
    if (!file.Write(sText.c_str(), cb, &cbWritten) || cbWritten != cb) {
        file.Delete();
        return {};
    }
    return file.GetPath();
}

void DeleteArgFile(const std::wstring& sPath) {
    // Only a file recognised as one of the system's own argument files is deleted; an empty path
    // does nothing.
    if (!sPath.empty() && IsOwnArgumentFile(sPath.c_str())) DeleteFileW(sPath.c_str());
}

CRefString SpoolerNameOf(LPCWSTR pszPrinter) {
    // Returns the spooler's own name for the printer from its level-2 information, or empty if the
    // printer cannot be opened or queried.
    CPrinterHandle h = NV_OpenPrinter(pszPrinter);
    if (!h) return CRefString();
    const std::vector<BYTE> buf = PrinterInfo2(h.Get());
    if (buf.empty()) return CRefString();
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    return pInfo->pPrinterName ? CRefString(pInfo->pPrinterName) : CRefString();
}

// The local and connected printers (level 2).
std::vector<BYTE> EnumPrinters2(DWORD* pdwCount) {
    *pdwCount = 0;
    const DWORD dwFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    for (int nTry = 0; nTry < 4; ++nTry) {   // printers may come and go between the two calls
        DWORD cbNeeded = 0, dwCount = 0;
        // The first call only sizes the buffer. A zero size means there are no printers or the
        // call failed; either way the result is empty.
        EnumPrintersW(dwFlags, nullptr, 2, nullptr, 0, &cbNeeded, &dwCount);
        if (cbNeeded == 0) return {};
        std::vector<BYTE> buf(cbNeeded);
        if (EnumPrintersW(dwFlags, nullptr, 2, buf.data(), cbNeeded, &cbNeeded, &dwCount)) {
            *pdwCount = dwCount;
            return buf;
        }
        // Only a buffer that became too small between the two calls earns another try. After four
        // such tries the result is empty.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    }
    return {};
}

}  // namespace

int Execute(LPCWSTR pszCommandLine) noexcept {
    try {
        if (IsNoText(pszCommandLine)) return 0;
        // CreateProcessW may write into its command line, so a writable copy with its terminator
        // is passed.
        std::vector<wchar_t> cmd(pszCommandLine, pszCommandLine + wcslen(pszCommandLine) + 1);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION pi{};
        // With no application name, the program is the first token of the command line. The child
        // is not waited on.
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
        // Both handles are wrapped only so they are closed on return; the started program keeps
        // running.
        CKernelHandle hProcess(pi.hProcess);
        CKernelHandle hThread(pi.hThread);
        return 1;
    } catch (...) {
        return 0;
    }
}

int GetIconPath(LPCWSTR pszDriver, LPWSTR pszOut, LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"GetIconPath");
    try {
        if (ReadDriverValue(pszDriver, pszPrinter, L"LumIconExe", pszOut)) return 1;
    } catch (...) {
    }
    // Reached on a failed read and on an exception, so the output is always emptied before 0 is
    // returned.
    pszOut[0] = L'\0';
    log.Print(L"invalid V_ICON (GetIconPath)\n");
    return 0;
}

int GetModelID(LPCWSTR pszDriver, LPWSTR pszOut, LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"GetModelID");
    try {
        if (ReadDriverValue(pszDriver, pszPrinter, L"ModelID", pszOut)) return 1;
    } catch (...) {
    }
    pszOut[0] = L'\0';
    log.Print(L"can't open registry. (V_MODELID)\n");
    return 0;
}

int GetTrayIconInfo(LPCWSTR pszPrinter, int* pnIconSetting) noexcept {
    try {
        if (IsNoText(pszPrinter) || !pnIconSetting) return 0;
        CRegistryKey root(HKEY_CURRENT_USER, kLocalTargetRoot, FALSE, KEY_READ);
        if (!root.IsOpen()) return 0;
        // Walks the subkeys of the per-user settings root in order. The first one whose Name
        // matches the printer, ignoring case, and whose TrayIconEnable does not read as 0xFFFFFFFF
        // gives the result. Running out of subkeys returns 0.
        for (DWORD i = 0;; ++i) {
            const CRefString sSub = root.EnumKey(i);
            if (sSub.IsEmpty()) return 0;
            CRegistryKey key(root.GetHandle(), sSub, FALSE, KEY_READ);
            if (!key.IsOpen()) continue;
            const CRefString sName = key.QueryString(L"Name", L"", 520);
            if (sName.CompareNoCase(pszPrinter) != 0) continue;
            const DWORD dw = key.QueryDWORD(L"TrayIconEnable");
            if (dw == 0xFFFFFFFF) continue;
            *pnIconSetting = int(dw);
            return 1;
        }
    } catch (...) {
        return 0;
    }
}

namespace {

// The argument file the entry of that name holds, when it is one of the
// system's own and still there; empty otherwise.
std::wstring OwnArgFileOfEntry(const CRegistryKey& key, LPCWSTR pszValueName) {
    // The size limit is given in bytes: LUM_PATH_UNITS wide characters.
    const CRefString sText = key.QueryString(pszValueName, L"", LUM_PATH_UNITS * sizeof(wchar_t));
    std::wstring sPath;
    if (!ArgFileOfRunText(sText.GetString(), sPath)) return {};
    // The registry text decides which file goes: only one of the system's
    // own argument files may be deleted on its word.
    if (!IsOwnArgumentFile(sPath.c_str())) return {};
    // A file that no longer exists yields empty, so callers never try to delete it.
    if (GetFileAttributesW(sPath.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    return sPath;
}

}  // namespace

void DelOldIconRegFile(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName) noexcept {
    try {
        if (!pszValueName) return;
        CRegistryKey key(hRoot, pszSubKey, TRUE, KEY_ALL_ACCESS);
        if (!key.IsOpen()) return;
        const std::wstring sPath = OwnArgFileOfEntry(key, pszValueName);
        if (!sPath.empty()) DeleteFileW(sPath.c_str());
    } catch (...) {
    }
}

bool WriteLogonEntry(REGSAM samView, LPCWSTR pszValueName, LPCWSTR pszText) noexcept {
    try {
        if (IsNoText(pszValueName) || !pszText) return false;
        CRegistryKey run(HKEY_CURRENT_USER, kLogonRunKey, TRUE, KEY_ALL_ACCESS | samView);
        if (!run.IsOpen()) return false;
        // The old file is looked up before the value is overwritten, because the new text would
        // hide it.
        const std::wstring sOld = OwnArgFileOfEntry(run, pszValueName);
        // Until the new text is in place the old entry must keep working.
        if (!run.SetString(pszValueName, pszText)) return false;
        std::wstring sNew;
        // The return value is ignored. If the new text names no file, sNew stays empty and any old
        // file counts as different, so it is deleted.
        ArgFileOfRunText(pszText, sNew);
        // An entry rewritten with its own file keeps that file.
        if (!sOld.empty() && _wcsicmp(sOld.c_str(), sNew.c_str()) != 0) DeleteFileW(sOld.c_str());
        return true;
    } catch (...) {
        return false;
    }
}

void RegStartupEntry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"RegStartupEntry");
    try {
        // A printer known only by its port gets an entry named after the port, matching the
        // port-only case of the store.
        const LPCWSTR pszValueName = IsNoText(pszPrinter) ? pszPort : pszPrinter;
        if (IsNoText(pszValueName)) return;
        wchar_t szProgram[LUM_PATH_UNITS] = {};
        GetIconPath(pszDriver, szProgram, pszPrinter);
        // Without a program the entry would start whatever its text begins with.
        if (!szProgram[0]) {
            log.Print(L"no tray program: no logon entry\n");
            return;
        }
        std::wstring sArgText;
        if (!FormatLogonArgText(pszPrinter ? pszPrinter : L"", pszPort ? pszPort : L"", pszModel ? pszModel : L"",
                                sArgText))
            return;
        const std::wstring sFile = WriteArgFile(sArgText);
        if (sFile.empty()) return;
        std::wstring sRunText;
        if (!FormatRunText(szProgram, sFile, sRunText)) {
            log.Print(L"logon entry not written: its text does not fit, the old entry stays\n");
            // The new argument file is removed when the entry text cannot be built, so nothing is
            // left behind.
            DeleteArgFile(sFile);
            return;
        }
        // Under WOW64 the 64-bit view is used, so a 32-bit process writes the same Run key as a
        // 64-bit one would.
        const REGSAM samView = IsWow64() == 1 ? KEY_WOW64_64KEY : 0;
        if (!WriteLogonEntry(samView, pszValueName, sRunText.c_str())) {
            log.Print(L"logon entry not written\n");
            DeleteArgFile(sFile);
        }
    } catch (...) {
    }
}

void CheckInkOrderReg(LPCWSTR pszDriver) noexcept {
    try {
        if (IsNoText(pszDriver)) return;
        // For example, driver "X" gives "software\NORVA\X IO_URL".
        const std::wstring sKey = std::wstring(L"software\\NORVA\\") + pszDriver + L" IO_URL";
        if (sKey.size() >= LUM_PATH_UNITS) return;
        {
            CRegKey hKey;
            // The machine key is tried directly first, and then through the driver auxiliary
            // route.
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sKey.c_str(), 0, KEY_READ, hKey.Put()) == ERROR_SUCCESS) return;
        }
        if (CDrvAuxRegKey(sKey.c_str()).IsOpen()) return;
        // The route is retried up to three more times, one second apart, so a missing key costs
        // about three seconds. The outcome is not reported to the caller.
        for (int i = 0; i < 3; ++i) {
            Sleep(1000);
            if (CDrvAuxRegKey(sKey.c_str()).IsOpen()) return;
        }
    } catch (...) {
    }
}

CRefString GetRealFriendlyName(LPCWSTR pszPrinter) noexcept {
    try {
        if (IsNoText(pszPrinter)) return CRefString();
        CRefString s = SpoolerNameOf(pszPrinter);
        if (!s.IsEmpty()) return s;
        // If the full name is unknown to the spooler, the part after the last backslash is tried.
        // For example, "\\srv\Printer A" gives "Printer A". A name ending in a backslash gives
        // empty.
        const wchar_t* pLast = wcsrchr(pszPrinter, L'\\');
        if (!pLast || !pLast[1]) return CRefString();
        return SpoolerNameOf(pLast + 1);
    } catch (...) {
        return CRefString();
    }
}

int ExecuteIcon(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel, int nIconSetting, int fInstall) noexcept {
    CTraceLog log(L"ExecuteIcon");
    try {
        log.Print(L"install flag : %d\n", fInstall);
        // The argument file is written before the program path is known. Every failure path below
        // deletes it again. nIconSetting 0 is passed on as true.
        const std::wstring sFile =
            WriteArgFile(FormatLaunchArgText(pszPrinter ? pszPrinter : L"", pszModel ? pszModel : L"", nIconSetting == 0));
        wchar_t szProgram[LUM_PATH_UNITS] = {};
        if (!GetIconPath(pszDriver, szProgram, pszPrinter)) {
            log.Print(L"can't get icon path.\n");
            DeleteArgFile(sFile);   // nobody would ever read it
            return 0;
        }
        std::wstring sCmd;
        // An empty sFile means the argument file could not be written, so nothing is started.
        if (sFile.empty() || !FormatLaunchCommandLine(szProgram, sFile, sCmd)) {
            DeleteArgFile(sFile);
            return 0;
        }
        // fInstall is only logged; it does not change what is started.
        const int nResult = Execute(sCmd.c_str());
        // Started, the tray program reads and deletes the file; otherwise it would stay for good.
        if (!nResult) DeleteArgFile(sFile);
        return nResult;
    } catch (...) {
        return 0;
    }
}

int StartCallingIcon(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"StartCallingIcon");
    try {
        if (IsNoText(pszDriver)) return 0;
        std::wstring sTarget;
        if (!IsNoText(pszPrinter)) {
            // The given name is first split, then replaced by the spooler's real name whenever the
            // spooler knows one.
            sTarget = SplitPrinterFriendlyName(pszPrinter);
            const CRefString sReal = GetRealFriendlyName(sTarget.c_str());
            if (!sReal.IsEmpty()) sTarget = sReal.GetString();
        }
        wchar_t szModel[LUM_PATH_UNITS] = {};
        std::wstring sModel = pszModel ? pszModel : L"";
        // The model comes from the driver's values only when the caller gave none. It is looked up
        // against the resolved target name.
        if (sModel.empty()) {
            if (!GetModelID(pszDriver, szModel, sTarget.c_str())) {
                log.Print(L"invalid /M parameter.\n");
                return 0;
            }
            sModel = szModel;
        }
        DWORD dwCount = 0;
        const std::vector<BYTE> buf = EnumPrinters2(&dwCount);
        const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
        // If the reported count would run past the buffer, no entries are read at all.
        if (buf.size() < size_t(dwCount) * sizeof(PRINTER_INFO_2W)) dwCount = 0;
        for (DWORD i = 0; i < dwCount; ++i) {
            const PRINTER_INFO_2W& p = pInfo[i];
            // The spooler may list entries without names.
            if (IsNoText(p.pPrinterName) || IsNoText(p.pDriverName)) continue;
            if (_wcsicmp(p.pDriverName, pszDriver) != 0) continue;
            if (!IsMyTargetPrinter(p.pPrinterName)) continue;
            // With a target, only that printer is handled. Without one, every printer of the
            // driver that IsMyTargetPrinter accepts is handled.
            if (!sTarget.empty() && _wcsicmp(sTarget.c_str(), p.pPrinterName) != 0) continue;
            const LPCWSTR pszPort = p.pPortName ? p.pPortName : L"";
            // Defaults are written first, before the tray setting is read from the per-user keys
            // that GetTrayIconInfo searches.
            CreateDefaultRegistry(p.pPrinterName, pszDriver, sModel.c_str(), pszPort);
            int nIcon = 0;
            if (!GetTrayIconInfo(p.pPrinterName, &nIcon)) {
                log.Print(L"faild get trayicon info. \n");
                // One printer without a tray setting ends the whole loop, so later printers of the
                // driver are not started.
                return 0;
            }
            RegStartupEntry(p.pPrinterName, pszDriver, pszPort, sModel.c_str());
            CheckInkOrderReg(pszDriver);
            ExecuteIcon(p.pPrinterName, pszDriver, sModel.c_str(), nIcon, 1);
        }
        // 1 is returned even when no printer matched.
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int LUMAPI PrIconInstall(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"PrIconInstall");
    try {
        // The route to the driver's auxiliary registry stays in place for the whole call,
        // including every nested lookup.
        CDrvAuxRouteScope route(DRVAUX_BY_DRIVER, pszDriver);
        // Created first and then waited on: a test for the name followed by a
        // create would let two launches both pass the test.
        CKernelHandle hMutex(CreateMutexW(nullptr, FALSE, kLaunchMutex));
        bool fOwned = false;
        if (hMutex) {
            const DWORD dw = WaitForSingleObject(hMutex.Get(), INFINITE);
            // An abandoned mutex is owned all the same, so a crashed earlier install does not
            // block later ones.
            fOwned = dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED;
        }
        StartCallingIcon(pszPrinter, pszDriver, pszModel);
        if (fOwned) ReleaseMutex(hMutex.Get());
    } catch (...) {
    }
    // The result is always 1, whatever StartCallingIcon returned and even after an exception.
    return 1;
}
