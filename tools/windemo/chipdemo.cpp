// The cartridge-chip dialogs of the window demo: the cartridge information
// dialog against the simulated printer, and the print-time chip check that a
// job waiting for the cartridge check starts, with its warning. Each window
// is captured once it shows what it is for.
#include "tools/windemo/chipdemo.h"

#include <cstdio>
#include <string>

#include "dialogs/chipwarning.h"
#include "dialogs/inkinfo.h"
#include "dialogs/vrexcheck.h"
#include "dialogs/vrexwait.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// Writes the low byte of each character as two hex digits, dropping any higher bits. For example
// L"1," becomes L"312C".
std::wstring Hex(const std::wstring& s) {
    std::wstring out;
    wchar_t sz[8];
    for (wchar_t c : s) {
        _snwprintf(sz, 8, L"%02X", unsigned(c) & 0xFF);
        out += sz;
    }
    return out;
}

// A model profile that knows three cartridges, the simulated chip's second.
std::wstring DemoProfile(bool fSwitch) {
    // GetTempPathW ends its result with a backslash, so the file name can be appended directly.
    wchar_t szDir[MAX_PATH];
    GetTempPathW(MAX_PATH, szDir);
    const std::wstring s = std::wstring(szDir) + L"lum_chip_demo.prf";
    // Deleting the file first keeps keys from an earlier run out of the profile.
    DeleteFileW(s.c_str());
    WritePrivateProfileStringW(L"VREX", L"COLOR00", Hex(L"1,2,NORVA 31 Black").c_str(), s.c_str());
    WritePrivateProfileStringW(L"VREX", L"COLOR01", Hex(L"258,772,NORVA 32 Cyan").c_str(), s.c_str());
    WritePrivateProfileStringW(L"VREX", L"COLOR02", Hex(L"5,6,NORVA 33 Magenta").c_str(), s.c_str());
    // MKIWT is set from fSwitch; ShowChipDialogs passes false.
    WritePrivateProfileStringW(L"VREX", L"MKIWT", fSwitch ? L"1" : L"0", s.c_str());
    return s;
}

// An empty path means the capture failed and is reported as "no picture".
void Report(const char* pszWhat, const std::wstring& sPath) {
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
}

// The script is started before the blocking OpenInkInfoDialog call, so its steps act on the dialog
// while that call runs. The function returns 1 when no picture was saved.
int ShowInkInfo(LPCWSTR pszPrinter, const std::wstring& sProfile) {
    CInkInfoDlg dlg;
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    // The fields fill once the chip has answered.
    script.Then([](CUiScript& s) { return GetWindowTextLengthW(GetDlgItem(s.Dialog(), IDC_INKINFO_BRAND)) > 0; });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, L"ink_info_dialog");
        // Cancel ends the dialog, so that OpenInkInfoDialog returns.
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    OpenInkInfoDialog(dlg, nullptr, sProfile.c_str(), pszPrinter);
    Report("cartridge information", sPath);
    return sPath.empty() ? 1 : 0;
}

int ShowPrintTimeCheck(const std::wstring& sProfile) {
    // The follower and the simulated printer in a registry of their own, so
    // that the demo leaves nothing behind in the prefix.
    CProgressSandbox sandbox(true);
    if (!sandbox.IsOk()) return 1;
    const std::wstring sPrinter = ProgressTestName(L"Lumen Demo Chip");
    LumSimPrinter p;
    // The simulated printer uses the default LumSimPrinter values plus the two numbers set next.
    LumSimSetPrinter(sPrinter.c_str(), p);
    LumSimSetNumber(sPrinter.c_str(), L"LogoWord", 1);
    LumSimSetNumber(sPrinter.c_str(), L"RcWord", 3);
    // Job 42 here must match the job passed to AddPMJob below.
    ProgSimNewJob(sPrinter.c_str(), 42);
    ProgSimSetText(sPrinter.c_str(), L"State", L"printing");
    ProgSimSetText(sPrinter.c_str(), L"Document", L"Holiday photos.jpg");
    // The job's Wait number is what makes the meter report WM_PROGRESSIF_WAIT, which is checked
    // below.
    ProgSimSetNumber(sPrinter.c_str(), L"Wait", 0x1);

    CNoticeWindow notice;
    CProgressMeter meter;
    // Initialize returns 1 on success; any other result fails this part.
    if (meter.Initialize(sPrinter.c_str(), L"LPT1:") != 1) return 1;
    // Parameter 1 sends the meter's notices to the notice window, which counts them.
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(notice.Handle()));
    meter.AddPMJob(42, 1);
    // Pumps messages until the wait notice arrives. On timeout the meter is destroyed before
    // returning.
    if (!notice.PumpUntil([&] { return notice.Count(WM_PROGRESSIF_WAIT) > 0; }, lumtest::WindowMs())) {
        std::printf("%-28s the job did not wait\n", "print-time chip check");
        meter.Destroy();
        return 1;
    }

    CVrexWaitDialog dlg;
    CUiScript script(lumtest::WindowMs());
    std::wstring sWait, sWarning;
    // The first step saves the wait dialog as soon as it is visible.
    script.Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        if (!h || !IsWindowVisible(h)) return false;
        CPicture pic;
        if (CaptureWindow(h, pic)) sWait = SavePicture(pic, L"chip_wait_dialog");
        return true;
    });
    // The warning state is recognised by its OK control, IDC_VREX_OK, being present.
    script.Then([](CUiScript& s) { return s.Dialog() && GetDlgItem(s.Dialog(), IDC_VREX_OK) && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sWarning = SavePicture(pic, L"chip_wait_warning");
        // OK ends DoModal, and a result of 1 is expected.
        Click(s.Dialog(), IDC_VREX_OK);
        return true;
    });
    script.Start();
    const int nResult = dlg.DoModal(sPrinter.c_str(), sProfile.c_str(), &meter);
    meter.Destroy();
    Report("print-time check", sWait);
    Report("print-time check warning", sWarning);
    std::printf("%-28s %d (1 = the user went on)\n", "print-time check result", nResult);
    // Fails if either picture is missing or the user did not go on.
    return sWait.empty() || sWarning.empty() || nResult != 1 ? 1 : 0;
}

}  // namespace

int ShowChipDialogs(LPCWSTR pszPrinter) {
    // Pauses are off only for the two dialogs and are switched back on before returning. The
    // return value counts the failed parts, 0 to 2.
    VrexCheckSetPausesForTests(0);   // the demo needs no real printer's pauses
    const std::wstring sProfile = DemoProfile(false);
    int nFailed = ShowInkInfo(pszPrinter, sProfile);
    nFailed += ShowPrintTimeCheck(sProfile);
    VrexCheckSetPausesForTests(1);
    DeleteFileW(sProfile.c_str());
    return nFailed;
}
