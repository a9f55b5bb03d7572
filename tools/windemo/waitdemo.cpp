// The guide and print-wait dialogs of the window demo: the troubleshooting
// guide on the resource library's paper-jam pages (its first and last page),
// and the double-sided notice for a job of the simulated progress interface
// that waits for the sheets to be turned, left to right and, with the
// right-to-left resources the demo carries, right to left.
#include "tools/windemo/waitdemo.h"

#include <cstdio>
#include <string>

#include "foundation/resmodule.h"
#include "monitor/globalinfo.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "statuswindow/doublesides.h"
#include "statuswindow/troubleguide.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr UINT kPaperJamGuide = 11012;   // RCDATA 11010 + troubleshooting number 2
constexpr DWORD kDemoJob = 57;

void Report(const char* pszWhat, const std::wstring& sPath) {
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
}

std::wstring Capture(HWND hWnd, const wchar_t* pszName) {
    CPicture pic;
    return CaptureWindow(hWnd, pic) ? SavePicture(pic, pszName) : std::wstring();
}

int ShowGuide(HMODULE hRes) {
    const HRSRC hPages = FindResourceW(hRes, MAKEINTRESOURCEW(kPaperJamGuide), RT_RCDATA);
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    std::wstring sFirst, sLast;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        sFirst = Capture(s.Dialog(), L"guide_page_first");
        Click(s.Dialog(), IDC_GUIDE_NEXT);
        Click(s.Dialog(), IDC_GUIDE_NEXT);
        return true;
    });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        sLast = Capture(s.Dialog(), L"guide_page_last");
        Click(s.Dialog(), IDOK);
        return true;
    });
    script.Start();
    dlg.DoModal(hPages);
    Report("troubleshooting guide", sFirst);
    Report("guide, last page", sLast);
    return (sFirst.empty() ? 1 : 0) + (sLast.empty() ? 1 : 0);
}

// The notice for a job that waits for its sheets; hTemplates: where its
// template and text come from (the resource library, or the demo's own
// right-to-left resources).
int ShowDoubleSides(CProgressMeter& meter, const std::wstring& sPrinter, HMODULE hTemplates, const wchar_t* pszName,
                    const char* pszWhat) {
    const HMODULE hStringsBefore = GetLumResourceModule();
    SetLumResourceModule(hTemplates);
    // The status window it stands in for: hidden, where the notice opens.
    HWND hOwner = CreateWindowExW(0, L"Static", L"status window", WS_POPUP, 160, 120, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    CDoubleSidesDlg dlg(hOwner);
    dlg.m_hModule = hTemplates;
    dlg.m_richEdit.Reset(LoadLibraryW(L"RichEd32.Dll"));
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(lumtest::kPictureSettleMs);
    script.Then([&](CUiScript& s) {
        sPath = Capture(s.Dialog(), pszName);
        Click(s.Dialog(), CDoubleSidesDlg::IDC_DS_CONTINUE);
        return true;
    });
    script.Start();
    const int nResult = dlg.DoModal(CDoubleSidesDlg::kWaitReason, &meter, 1, sPrinter.c_str(), kDemoJob);
    if (hOwner) DestroyWindow(hOwner);
    SetLumResourceModule(hStringsBefore);
    Report(pszWhat, sPath);
    return sPath.empty() || nResult != LUM_WAIT_DONE ? 1 : 0;
}

int ShowDoubleSidesBoth(HMODULE hRes) {
    // The follower and the simulated job in a registry of their own, so that
    // the demo leaves nothing behind in the prefix.
    CProgressSandbox sandbox(true);
    if (!sandbox.IsOk()) return 2;
    const std::wstring sPrinter = ProgressTestName(L"Lumen Demo Duplex");
    ProgSimNewJob(sPrinter.c_str(), kDemoJob);
    ProgSimSetText(sPrinter.c_str(), L"State", L"printing");
    ProgSimSetText(sPrinter.c_str(), L"Document", L"Annual report.pdf");
    ProgSimSetNumber(sPrinter.c_str(), L"Wait", CDoubleSidesDlg::kWaitReason);

    CNoticeWindow notice;
    CProgressMeter meter;
    if (meter.Initialize(sPrinter.c_str(), L"LPT1:") != 1) return 2;
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(notice.Handle()));
    meter.AddPMJob(kDemoJob, 1);
    if (!notice.PumpUntil([&] { return notice.Count(WM_PROGRESSIF_WAIT) > 0; }, lumtest::WindowMs())) {
        std::printf("%-28s the job did not wait\n", "double-sided notice");
        meter.Destroy();
        return 2;
    }
    // Continue ends the notice; the wait stays until the status window
    // clears it, so the same wait serves both layouts.
    int nFailed = ShowDoubleSides(meter, sPrinter, hRes, L"double_sided_notice", "double-sided notice");
    nFailed += ShowDoubleSides(meter, sPrinter, GetModuleHandleW(nullptr), L"double_sided_notice_rtl",
                               "double-sided, right to left");
    meter.Destroy();
    return nFailed;
}

}  // namespace

int ShowWaitDialogs(HMODULE hRes) {
    const HMODULE hStringsBefore = GetLumResourceModule();
    const HMODULE hBitmapsBefore = LumBitmapModule();
    SetLumResourceModule(hRes);
    LumSetBitmapModule(hRes);
    int nFailed = ShowGuide(hRes);
    nFailed += ShowDoubleSidesBoth(hRes);
    LumSetBitmapModule(hBitmapsBefore);
    SetLumResourceModule(hStringsBefore);
    return nFailed;
}
