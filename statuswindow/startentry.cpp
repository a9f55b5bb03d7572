// The tray-icon entry question PrStartView asks through the status-window
// host program when the printer's tray icon is on but starts at no logon.
#include <string>

#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "statuswindow/startview.h"

std::wstring EntryIconMutexName(LPCWSTR pszPrinter) {
    std::wstring s = L"ENTRY_ICON_DLG_MUOBJNAME_";
    s += pszPrinter ? pszPrinter : L"";
    for (auto& ch : s)
        if (ch == L'\\') ch = L'/';
    return s;
}

bool IsEntryIconDialogOpen(LPCWSTR pszPrinter) noexcept {
    try {
        CKernelHandle h(OpenMutexW(SYNCHRONIZE, FALSE, EntryIconMutexName(pszPrinter).c_str()));
        return h.IsValid();
    } catch (...) {
        return false;
    }
}

std::wstring EntryQuestionArguments(LPCWSTR pszPrinter) {
    const std::wstring sName = pszPrinter ? pszPrinter : L"";
    return L"/TD\n/P" + std::to_wstring(sName.size()) + L" \"" + sName + L"\"";
}

void AskForTrayIconEntry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept {
    try {
        const CRefString& strKey = BaseInfo().CurrentUserKey;
        if (strKey.IsEmpty()) return;
        CRegistryKey key(HKEY_CURRENT_USER, strKey, FALSE, KEY_READ | KEY_WRITE);
        if (!key.IsOpen() || key.QueryDWORD(L"TrayIconEnable", 0) == 0) return;
        const wchar_t* pszName = pszPrinter && *pszPrinter ? pszPrinter : (pszPort ? pszPort : L"");
        CRegistryKey run(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", FALSE, KEY_READ);
        if (run.IsOpen() && !run.QueryString(pszName).IsEmpty()) return;

        wchar_t szHost[MAX_PATH] = {};
        if (!GetDriverRegFile(szHost, MAX_PATH, L"LumPanelExe", L"lumpanel1.EXE", pszDriver, pszModel, pszPrinter) ||
            !szHost[0])
            return;
        if (IsEntryIconDialogOpen(pszPrinter)) return;

        const std::wstring sText = EntryQuestionArguments(pszPrinter);
        CTempCmdFile file;
        DWORD cbWritten = 0;
        // The text with its terminator, as UTF-16.
        if (!file.Write(sText.c_str(), DWORD((sText.size() + 1) * sizeof(wchar_t)), &cbWritten)) return;
        file.Close();
        const std::wstring sArgs = L"/FU \"" + std::wstring(file.GetPath()) + L"\"";
        if (!StartProgram(szHost, sArgs.c_str())) {
            CTraceLog log(L"PrStartView");
            log.Print(L"Kick Error Entry icon dialog\n");
            file.Delete();
            return;
        }
        // The host program reads and deletes the file; this holder leaves it.
    } catch (...) {
        // A question not asked leaves the window to open as usual.
    }
}
