// The fixture printer of the monitoring-preferences tests: a driver whose
// tray program is the start recorder in a folder with a blank, the model's
// notification and tray defaults in its profile, and helpers that read the
// printer's target key and drive the dialog while the export runs.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/printerfixture/lumenfixture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"

namespace prefstest {

// The start recorder's records (standins/hostrec).
struct CStartRecord {
    std::wstring sProgram, sCommandLine;
};
int RecordedStarts();
CStartRecord RecordedStart(int n);
// Waits until the recorder has written at least n records (started programs up).
bool WaitForStarts(int nAtLeast, lumtest::Ms nBudgetMs = lumtest::WindowMs());

class CPrefsFixture {
public:
    static bool Install();
    static void Remove();

    static const std::wstring& Printer();
    static const std::wstring& Driver();
    static const std::wstring& Model();
    static const std::wstring& Profile();
    static std::wstring Port() { return L"FILE:"; }
    static std::wstring ResourcePath();   // the installed resource library
    static std::wstring TrayPath();       // the recorder standing in for the tray program
    // The driver's shop-site file ("SMRT_TAVRIM"): present, the ink-shop variant opens.
    static std::wstring ShopFlagPath();
    static void SetShopFlag(bool fPresent);

    // The printer's target key (empty when missing) and its values.
    static std::wstring TargetPath();
    // Deletes the target key with everything in it.
    static void DeleteTarget();
    // 0xFFFFFFFF when missing or not a DWORD.
    static DWORD TargetDword(const std::wstring& sSubKey, const wchar_t* pszName);
    static void SetTargetDword(const std::wstring& sSubKey, const wchar_t* pszName, DWORD dw);
    static void SetTargetValue(const std::wstring& sSubKey, const wchar_t* pszName, DWORD dwType, const void* pv,
                               DWORD cb);
    static void DeleteTargetValue(const std::wstring& sSubKey, const wchar_t* pszName);

    static std::wstring RunValue(bool* pfFound = nullptr);
    static void DeleteRunValue();

    // The driver with a generation-4 sharing agent run by the agent-control
    // stand-in, its printer shareable (machine key "SHARE4"); false: the
    // driver as installed (generation 3, nothing to share) and no key.
    static bool SetSharingAgent(bool fOn);

    // A key of the profile (null deletes it).
    static void SetProfileKey(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue);
};

using F = CPrefsFixture;

// The printer is installed once for the whole program (a global test
// environment); each test starts without a logon entry and removes the
// argument files of the tray starts it caused.
class CPrefsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    int m_nStartsSeen = 0;
};

// The steps every run begins with: the dialog is up and prepared.
winharness::CUiScript& Opened(winharness::CUiScript& script);

// The temporary folder with a trailing backslash.
std::wstring TempDir();
// The bare argument-file name of a command line '"<program>" /FU "<name>"'.
bool BareFileOf(const std::wstring& sCommandLine, const std::wstring& sProgram, std::wstring& sName);

// Runs PrStartPreference for the fixture printer while the script drives
// the dialog; the export's result.
int RunPreferences(winharness::CUiScript& script);

// Dialog helpers.
bool IsChecked(HWND hDlg, int nId);
int ListRowImage(HWND hList, int nRow);
std::wstring ListText(HWND hList, int nRow, int nColumn);
int SelectedPicture(HWND hSelector);   // -1 when no item is selected
// A real mouse click at a point of a window's client area.
void ClickAt(HWND hWnd, POINT ptClient);
// Real keys (SendInput) to the focused window.
void PressKey(WORD wVk);

}  // namespace prefstest
