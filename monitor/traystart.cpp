// Logon entry and tray start of the entry question and the preferences.
#include "monitor/traystart.h"

#include <string>

#include "foundation/cmdinfo.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "monitor/iconlaunch.h"
#include "monitor/launchtext.h"

namespace {

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }
std::wstring Text(LPCWSTR psz) { return psz ? psz : L""; }

constexpr size_t kCommandLineUnits = 520;   // with the terminator
constexpr DWORD kRunValueBytes = 1040;

// The tray program: the driver's "LumIconExe", else "lumicon1.EXE" of the
// install folder; the file must exist.
std::wstring TrayProgram(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel) {
    wchar_t sz[LUM_PATH_UNITS] = {};
    if (!GetDriverRegFile(sz, LUM_PATH_UNITS, L"LumIconExe", L"lumicon1.EXE", pszDriver, pszModel, pszPrinter))
        return {};
    return sz;
}

}  // namespace

int RegStartupEntry(int fEnabled, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"RegStartupEntry");
    try {
        const LPCWSTR pszValueName = IsNoText(pszPrinter) ? pszPort : pszPrinter;
        if (IsNoText(pszValueName)) return 1;
        if (fEnabled != 1) {
            DelOldIconRegFile(HKEY_CURRENT_USER, kLogonRunKey, pszValueName);
            CRegistryKey run(HKEY_CURRENT_USER, kLogonRunKey, TRUE, KEY_ALL_ACCESS);
            if (run.IsOpen() && !run.QueryString(pszValueName, L"", kRunValueBytes).IsEmpty())
                RegDeleteValueW(run.GetHandle(), pszValueName);
            return 1;
        }
        const std::wstring sProgram = TrayProgram(pszPrinter, pszDriver, pszModel);
        // Without a program the entry would start whatever its text begins with:
        // the entry stays as it is.
        if (sProgram.empty()) {
            log.Print(L"no tray program: no logon entry\n");
            return 1;
        }
        CCmdInfo cmd;
        // An entry that could not start the tray program must not replace one
        // that does: without a file, or with a text the platform would not
        // run, the old entry stays with its file.
        if (!cmd.WriteCmdFile(Text(pszPrinter).c_str(), Text(pszPort).c_str(), Text(pszModel).c_str())) {
            log.Print(L"logon entry not written: no argument file, the old entry stays\n");
            return 1;
        }
        const std::wstring sFile = std::wstring(cmd.m_szTempDir.GetString()) + cmd.m_szFileName.GetString();
        std::wstring sText;
        if (!FormatRunText(sProgram, sFile, sText)) {
            log.Print(L"logon entry not written: its text does not fit, the old entry stays\n");
            DeleteFileW(sFile.c_str());
            return 1;
        }
        if (!WriteLogonEntry(0, pszValueName, sText.c_str())) {
            log.Print(L"logon entry not written\n");
            DeleteFileW(sFile.c_str());
        }
        return 1;
    } catch (...) {
        return 1;
    }
}

int StartTrayIconExe(int fEnabled, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"StartTrayIconExe");
    try {
        const std::wstring sProgram = TrayProgram(pszPrinter, pszDriver, pszModel);
        std::wstring sQuoted;
        if (!QuoteProgramPath(sProgram, sQuoted)) return 0;
        CCmdInfo cmd;
        cmd.m_fRemove = fEnabled ? 0 : 1;
        std::wstring sCmd, sFile;
        if (cmd.WriteCmdFile(Text(pszPrinter).c_str(), Text(pszPort).c_str(), Text(pszModel).c_str())) {
            sFile = std::wstring(cmd.m_szTempDir.GetString()) + cmd.m_szFileName.GetString();
            sCmd = sQuoted + L" /FU \"" + cmd.m_szFileName.GetString() + L"\"";
        } else {
            const std::wstring sPrinter = Text(pszPrinter), sPort = Text(pszPort);
            sCmd = sQuoted + L" /P" + std::to_wstring(sPrinter.size()) + L" \"" + sPrinter + L"\" /O" +
                   std::to_wstring(sPort.size()) + L" \"" + sPort + L"\" /M \"" + Text(pszModel) + L"\" " +
                   (fEnabled ? L"" : L" /R");
        }
        if (sCmd.size() >= kCommandLineUnits) {
            if (!sFile.empty()) DeleteFileW(sFile.c_str());
            return 0;
        }
        log.Print(L"szCmdLine = %s\n", sCmd.c_str());
        if (StartProgram(sCmd.c_str())) return 1;
        if (!sFile.empty()) DeleteFileW(sFile.c_str());
        return 0;
    } catch (...) {
        return 0;
    }
}
