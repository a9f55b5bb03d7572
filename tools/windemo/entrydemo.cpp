// The tray-icon entry question with its cycling pictures, and the wait
// dialog of the printer-sharing switch, switching on through the
// communication set-up program (the demo's start recorder, which the demo
// answers as the real program would).
#include "tools/windemo/entrydemo.h"

#include <cstdio>

#include "dialogs/entryicondlg.h"
#include "dialogs/sharedagent.h"
#include "dialogs/waitdlg.h"
#include "foundation/resmodule.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr wchar_t kVuZidInfoKey[] = L"Software\\NORVA\\VUZIDInfo";

// Returns 1 when no picture was saved, so callers can add up the failures.
int Report(const char* pszWhat, const std::wstring& sPath) {
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
    return sPath.empty() ? 1 : 0;
}

int ShowEntryQuestion(HMODULE hRes) {
    // The two resource ids the entry question cycles through, in this order.
    const UINT frames[] = {501, 500};
    CEntryIconDlg dlg(hRes, CEntryIconDlg::kTemplate, 2, frames);
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, L"tray_icon_entry");
        // Cancel ends DoModal.
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    dlg.DoModal();
    return Report("tray-icon entry", sPath);
}

int ShowSharingWait(const std::wstring& sInstallDir, LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    const std::wstring sSetupDir = sInstallDir + L"\\setup dir";
    // The byte count includes the terminating null: (length + 1) * 2.
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVuZidInfoKey, L"InstallDir", REG_SZ, sSetupDir.c_str(),
                    DWORD((sSetupDir.size() + 1) * sizeof(wchar_t)));
    CSharedPrinterOption opt;
    opt.m_sDriver = pszDriver;
    opt.m_sPrinter = pszPrinter;
    opt.m_sResource = sInstallDir + L"\\lumres.dll";
    // Going from 0 to 1 makes this a switch-on, which is what shows the wait dialog.
    opt.m_nSharedInitial = 0;
    opt.m_nShared = 1;
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, L"sharing_wait");
        // The set-up program's answer when it is done.
        PostMessageW(s.Dialog(), WM_NBAPISETUP, 0, 0);
        return true;
    });
    script.Start();
    // Blocks until the dialog receives the WM_NBAPISETUP that the script posts.
    opt.SwitchAtOK(nullptr);
    // RegDeleteTreeW clears the values and subkeys, and RegDeleteKeyW then removes the key itself.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVuZidInfoKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kVuZidInfoKey);
    return Report("sharing switch wait", sPath);
}

}  // namespace

int ShowEntryAndSharingDialogs(HMODULE hRes, const std::wstring& sInstallDir, LPCWSTR pszDriver,
                               LPCWSTR pszPrinter) {
    // The resource module is switched to hRes only for the entry question. It is restored before
    // the sharing wait, which uses the previous strings.
    const HMODULE hStringsBefore = GetLumResourceModule();
    SetLumResourceModule(hRes);
    int nFailed = ShowEntryQuestion(hRes);
    SetLumResourceModule(hStringsBefore);
    nFailed += ShowSharingWait(sInstallDir, pszDriver, pszPrinter);
    return nFailed;
}
