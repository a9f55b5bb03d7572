// What the icon and its menu do: mouse handling, the status window and the
// preferences in the host program, and the driver's extra items (utilities,
// driver update, dependent programs, documents opened through the shell).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "foundation/cmdinfo.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"
#include "trayapp/mainframe.h"

namespace {

// The high bit of GetAsyncKeyState means the key is held down right now.
bool KeyDown(int vk) noexcept { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Empty parameter text is passed as null, so the program gets no argument string at all.
void ShellOpen(const CShellCommand& c) {
    ShellExecuteW(nullptr, L"open", c.sProgram.c_str(), c.sParams.empty() ? nullptr : c.sParams.c_str(), nullptr,
                  SW_SHOWNORMAL);
}

// Writes an argument text with its terminating zero unit to a new temporary
// argument file; false (and no file) when that fails.
bool WriteArgFile(const std::wstring& sText, CTempCmdFile& file) {
    // The byte count includes the terminating zero unit. For example, "ab" gives (2 + 1) * 2 = 6
    // bytes.
    const DWORD cb = DWORD((sText.size() + 1) * sizeof(wchar_t));
    DWORD cbWritten = 0;
    // A short write counts as failure even when Write itself succeeds.
    return file.Write(sText.c_str(), cb, &cbWritten) && cbWritten == cb;
}

}  // namespace

// Reacts only to a left double click and a right button press. When m_fIconInstall is off and
// ChkDelPrn returns false, either one posts WM_CLOSE instead of acting.
void CMainFrame::OnTrayNotify(LPARAM lMouse) {
    if (m_fDestroying) return;   // the window is waiting for a utility to end
    switch (UINT(lMouse)) {
    case WM_LBUTTONDBLCLK:
        if (m_fIconInstall || ChkDelPrn()) OnStatus();
        else PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        break;
    case WM_RBUTTONDOWN:
        if (!m_fIconInstall && !ChkDelPrn()) {
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            break;
        }
        // The window is brought to the foreground before the popup is tracked, so the menu closes
        // when the user clicks elsewhere.
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
        // Control+Shift+Space on the icon ends the program for this printer
        // until the next logon.
        if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT) && KeyDown(VK_SPACE)) {
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            break;
        }
        ShowTrayMenu();
        break;
    default:
        break;
    }
}

// The popup is the first submenu of m_hMenu, and with no menu loaded nothing shows. Commands go to
// the topmost ancestor without WS_CHILD, found by climbing parents.
void CMainFrame::ShowTrayMenu() {
    POINT pt{};
    GetCursorPos(&pt);
    HMENU hPopup = m_hMenu ? GetSubMenu(m_hMenu, 0) : nullptr;
    if (!hPopup) return;
    HWND hTop = m_hWnd;
    while (hTop && (GetWindowLongPtrW(hTop, GWL_STYLE) & WS_CHILD)) {
        HWND hParent = GetParent(hTop);
        if (!hParent) break;
        hTop = hParent;
    }
    DrawMenuBar(hTop);
    // Without TPM_RETURNCMD, the chosen item arrives at hTop as a WM_COMMAND message.
    TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hTop, nullptr);
}

// Rereads TrayIconSelected from the per-user key at m_sRegPath. The value 0xFFFFFFFF leaves the
// icon alone; any other value is clamped by ClampIconIndex before the icon is set.
void CMainFrame::OnReloadIcon() {
    if (m_sRegPath.empty()) return;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, m_sRegPath.c_str(), KEY_READ)) return;
    const DWORD dw = key.QueryDWORD(L"TrayIconSelected");
    if (dw != 0xFFFFFFFF) {
        m_nIconIndex = ClampIconIndex(dw);
        LogLineInt(L"CMainFrame::OnReloadIcon : TrayIconSelected", m_nIconIndex);
        SetTrayIcon(m_nIconIndex, FALSE);
    }
    UpdateWindow(m_hWnd);
}

// Finds the panel program through the LumPanelExe value, with a default file name, and starts it
// with 0 for status. Both a failed lookup and a failed start show the same message.
void CMainFrame::OnStatus() {
    wchar_t sz[LUM_PATH_UNITS] = {};
    const bool fOk = GetDriverRegFile(sz, LUM_PATH_UNITS, L"LumPanelExe", L"lumpanel1.EXE", m_sDriver.c_str(),
                                      m_sModel.c_str(), m_sPrinter.c_str()) &&
                     StartLUMExe(sz, 0);
    if (!fOk) MessageBoxRtl(m_hWnd, kTrayNoStatus, kTrayCaption, MB_OK);
}

// Same path as OnStatus, but passes 1 so that the argument text is built for preferences.
void CMainFrame::OnPreferences() {
    wchar_t sz[LUM_PATH_UNITS] = {};
    const bool fOk = GetDriverRegFile(sz, LUM_PATH_UNITS, L"LumPanelExe", L"lumpanel1.EXE", m_sDriver.c_str(),
                                      m_sModel.c_str(), m_sPrinter.c_str()) &&
                     StartLUMExe(sz, 1);
    if (!fOk) MessageBoxRtl(m_hWnd, kTrayNoPreferences, kTrayCaption, MB_OK);
}

int CMainFrame::StartExe(LPCWSTR pszCommandLine) { return StartProgram(pszCommandLine); }

// Refreshes m_sPort from the spooler when the printer is known, and a port longer than
// kTrayNameMax aborts before anything starts. The argument text goes to a new temporary file,
// whose quoted path follows /FU on the command line.
int CMainFrame::StartLUMExe(LPCWSTR pszPath, int fPreferences) {
    std::wstring sDriver, sPort;
    if (!m_sPrinter.empty() && GetPrinterDriverAndPort(m_sPrinter.c_str(), sDriver, sPort)) {
        if (sPort.size() > kTrayNameMax) return 0;
        m_sPort = sPort;
    }
    const std::wstring sText = BuildHostArgText(m_sPrinter, m_sPort, m_sModel, fPreferences != 0);
    CTempCmdFile file;
    if (!WriteArgFile(sText, file)) return 0;
    const std::wstring sCmd = std::wstring(pszPath) + L" /FU \"" + file.GetPath() + L"\"";
    LogLineStr(L"StartLUMExe", sCmd.c_str());
    // If the program cannot start, the file is deleted at once.
    if (!StartExe(sCmd.c_str())) {
        file.Delete();
        return 0;
    }
    return 1;
}

// Reads the Menu value for the command and runs it. Commands from kShellOpenFirst up open through
// the shell; otherwise the checks are, in order, a utility call, the driver-update program, and
// finally a program started with an argument file.
void CMainFrame::OnUniAux(int nCommand) {
    const std::wstring sText = ReadMenuValue(nCommand);
    LogLineStr(L"OnUniAux", sText.c_str());
    if (sText.empty()) return;
    if (nCommand >= kShellOpenFirst) {
        ShellOpen(SplitShellCommand(sText));
        return;
    }
    if (CUtyCall::IsUtyCallMenu(m_sDriver.c_str(), m_sPrinter.c_str(), m_sModel.c_str(), sText.c_str())) {
        wchar_t szInstall[LUM_PATH_UNITS] = {};
        if (!GetInstallPath(szInstall, m_sDriver.c_str(), m_sModel.c_str(), m_sPrinter.c_str())) szInstall[0] = 0;
        m_uty.StartUtyCall(m_sPrinter.c_str(), sText.c_str(), szInstall);
        return;
    }
    std::wstring sUpdate, sFolder;
    // The update name is already upper case, so upper-casing the value makes the match ignore
    // case. The value's first %s is replaced by the update program's folder.
    if (GetDriverUpdateExeName(sUpdate, &sFolder) && UpperAscii(sText).find(sUpdate) != std::wstring::npos) {
        ShellOpen(SplitDriverUpdateCommand(ReplaceFirstPercentS(sText, sFolder)));
        return;
    }
    // Unlike StartLUMExe, an over-long port does not abort here; the stored port is simply kept.
    std::wstring sDriver, sPort;
    if (!m_sPrinter.empty() && GetPrinterDriverAndPort(m_sPrinter.c_str(), sDriver, sPort) &&
        sPort.size() <= kTrayNameMax)
        m_sPort = sPort;
    std::wstring sProgram, sRest, sCmd;
    CTempCmdFile file;
    // Text with a blank is split into a program and the rest, and the rest goes into the argument
    // file. Text without a blank is run as it stands.
    if (SplitAtFirstBlank(sText, sProgram, sRest)) {
        if (!WriteArgFile(BuildDependentArgText(sRest, m_sPrinter, m_sModel, m_sDriver, m_sPort), file)) return;
        sCmd = sProgram + L" /FU \"" + file.GetPath() + L"\"";
    } else {
        sCmd = sText;
    }
    StartExe(sCmd.c_str());
}
