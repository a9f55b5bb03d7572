// The ink-purchase popups as the driver's host programs open them: version 2
// (with the ink shop) for a low light-cyan cartridge, version 1 for an empty
// magenta one, and the confirmation of the sample print.
#include "tools/windemo/popupdemo.h"

#include <cstdio>

#include "dialogs/inkshop.h"
#include "dialogs/packagepopup.h"
#include "foundation/handles.h"
#include "foundation/targetkey.h"
#include "monitor/lumexports.h"
#include "tests/printerfixture/printerfixture.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// The ink index handed to PrPackagePopUp; SetCartridge appends it to the PopupInk key name so that
// both refer to the same cartridge slot.
constexpr wchar_t kInk[] = L"01";

// Prints the padded label with the picture's path, or "no picture" when the path is empty, and
// returns 1 for a missing picture so that callers can add the results up.
int Report(const char* pszWhat, const std::wstring& sPath) {
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
    return sPath.empty() ? 1 : 0;
}

// Writes the cartridge colour under HKCU\<target>\IC_JP\PopupInk01; the byte size counts the
// terminating null, so "LC" gives (2 + 1) × 2 = 6 bytes.
void SetCartridge(const std::wstring& sTarget, const wchar_t* pszColor) {
    const std::wstring sKey = sTarget + L"\\IC_JP\\PopupInk" + kInk;
    RegSetKeyValueW(HKEY_CURRENT_USER, sKey.c_str(), L"Color", REG_SZ, pszColor,
                    DWORD((wcslen(pszColor) + 1) * sizeof(wchar_t)));
}

// One popup; with fConfirm the print button's confirmation is captured too
// and cancelled.
int ShowPopup(CPrinterFixture& fx, const std::wstring& sModel, const wchar_t* pszStatus, const wchar_t* pszName,
              const char* pszWhat, bool fConfirm) {
    // The steps are queued now, and Start is called before the export call, so they run while that
    // call shows the popup.
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath, sConfirmPath;
    HWND hPopup = nullptr;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    // hPopup is kept so that the confirmation step can tell a new dialog from the popup itself.
    script.Then([&](CUiScript& s) {
        hPopup = s.Dialog();
        CPicture pic;
        if (CaptureWindow(hPopup, pic)) sPath = SavePicture(pic, pszName);
        // Posted, so that the confirmation's own loop runs outside this step.
        if (fConfirm)
            PostMessageW(hPopup, WM_COMMAND, MAKEWPARAM(IDC_POPUP_PRINT, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hPopup, IDC_POPUP_PRINT)));
        return true;
    });
    if (fConfirm) {
        script.Then([&](CUiScript& s) {
            const HWND h = s.Dialog();
            // The step does not finish while the current dialog is still the popup, or is not yet
            // visible.
            if (!h || h == hPopup || !IsWindowVisible(h)) return false;
            CPicture pic;
            if (CaptureWindow(h, pic)) sConfirmPath = SavePicture(pic, L"ink_popup_confirm");
            // Cancelling the confirmation means no sample is printed.
            Click(h, IDC_CONFIRM_CANCEL);
            return true;
        });
        // Waits until the confirmation has closed and the popup is current again before the close
        // step.
        script.Then([&](CUiScript& s) { return s.Dialog() == hPopup; });
    }
    script.Then([&](CUiScript&) {
        Click(hPopup, IDC_POPUP_CLOSE);
        return true;
    });
    script.Start();
    PrPackagePopUp(fx.PrinterName().c_str(), fx.DriverName().c_str(), L"FILE:", sModel.c_str(), kInk, pszStatus);
    DrainQuit();
    int nFailed = Report(pszWhat, sPath);
    // A missing confirmation picture counts as its own failure, so one popup can add up to 2.
    if (fConfirm) nFailed += Report("print-sample confirmation", sConfirmPath);
    return nFailed;
}

}  // namespace

int ShowPurchasePopups(CPrinterFixture& fx, const std::wstring& sModel, const std::wstring& sProfile) {
    // The cartridge pictures come from the bitmap library the profile names.
    fx.WriteInstallFile(CFixtureFile::Copy(L"lumbmp.dll", CPrinterFixture::ProgramDir() + L"\\lumres.dll"));
    PrSetRegDefaultValue(fx.PrinterName().c_str(), fx.DriverName().c_str(), L"FILE:", sModel.c_str(), nullptr);
    wchar_t szTarget[kTargetPathUnits] = {};
    // If the printer's target key cannot be found, both pictures are reported missing and no popup
    // is opened.
    if (GetTargetPrnKey(fx.PrinterName().c_str(), FALSE, szTarget, kTargetPathUnits) != 0)
        return Report("ink-purchase popup", L"") + Report("ink-purchase popup, shop", L"");

    int nFailed = 0;
    WritePrivateProfileStringW(sModel.c_str(), L"TavrimJpSiteNum", L"7", sProfile.c_str());
    SetCartridge(szTarget, L"LC");
    nFailed += ShowPopup(fx, sModel, L"L", L"ink_popup_shop", "ink-purchase popup, shop", true);
    WritePrivateProfileStringW(sModel.c_str(), L"TavrimJpSiteNum", nullptr, sProfile.c_str());
    SetCartridge(szTarget, L"M");
    nFailed += ShowPopup(fx, sModel, L"E", L"ink_popup", "ink-purchase popup", false);
    // Removes the whole IC_JP subtree so that no cartridge colour stays behind after the demo.
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(szTarget) + L"\\IC_JP").c_str());
    return nFailed;
}
