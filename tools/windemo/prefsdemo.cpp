// The monitoring preferences, plain and with the ink-shop options, run as
// the preferences export runs them for the demo printer, with some choices
// made beforehand so that the pictures show them.
#include "tools/windemo/prefsdemo.h"

#include <cstdio>

#include "dialogs/lumensetting.h"
#include "foundation/targetkey.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

void SetDword(const std::wstring& sKey, LPCWSTR pszName, DWORD dw) {
    RegSetKeyValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, REG_DWORD, &dw, sizeof dw);
}

int Capture(const wchar_t* pszName, const char* pszWhat, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszModel,
            LPCWSTR pszProfile, const std::wstring& sResource) {
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        // The icon selector with the focus shows its whole selection frame.
        SetFocus(GetDlgItem(s.Dialog(), 205));
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, pszName);
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    LumenSetting(pszPrinter, pszDriver, L"FILE:", pszModel, pszProfile, sResource.c_str());
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
    return sPath.empty() ? 1 : 0;
}

}  // namespace

int ShowPreferences(const std::wstring& sInstallDir, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszModel,
                    LPCWSTR pszProfile) {
    wchar_t szKey[kTargetPathUnits] = {};
    BOOL fNetwork = FALSE, fCreated = FALSE;
    GetOrCreateTargetPrnKey(pszPrinter, L"FILE:", pszModel, &fNetwork, szKey, &fCreated, pszDriver);
    const std::wstring sKey = szKey;
    if (!sKey.empty()) {
        SetDword(sKey, L"TrayIconEnable", 1);
        SetDword(sKey, L"TrayIconSelected", 1);
        SetDword(sKey, L"SoundNotifyEnable", 1);
        SetDword(sKey + L"\\Notify", L"012", 1);
        SetDword(sKey + L"\\Notify", L"009", 1);
        SetDword(sKey, L"TV_GetBanner", 1);
    }
    // The sound option and the sharing box are offered by this model.
    WritePrivateProfileStringW(L"English", L"SOUND", L"1", pszProfile);
    WritePrivateProfileStringW(pszModel, L"ShowSharedChk", L"1", pszProfile);
    const std::wstring sResource = sInstallDir + L"\\lumres.dll";
    int nFailed = Capture(L"preferences", "monitoring preferences", pszDriver, pszPrinter, pszModel, pszProfile,
                          sResource);

    // The ink-shop variant: the model names a shop site and the driver has
    // its ink-order key.
    const std::wstring sIoUrl = std::wstring(L"Software\\NORVA\\") + pszDriver + L" IO_URL";
    const DWORD dwPopup = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), L"EnablePopup", REG_DWORD, &dwPopup, sizeof dwPopup);
    WritePrivateProfileStringW(pszModel, L"TavrimJpSiteNum", L"7", pszProfile);
    nFailed += Capture(L"preferences_shop", "preferences, ink shop", pszDriver, pszPrinter, pszModel, pszProfile,
                       sResource);
    WritePrivateProfileStringW(pszModel, L"TavrimJpSiteNum", nullptr, pszProfile);
    WritePrivateProfileStringW(pszModel, L"ShowSharedChk", nullptr, pszProfile);
    WritePrivateProfileStringW(L"English", L"SOUND", nullptr, pszProfile);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, sIoUrl.c_str());
    return nFailed;
}
