// Window demo. Installs a demo printer, then shows the windows of the window
// foundation the way the status window will: a status pane made of the
// custom controls (banner, animated printer, bold heading, coloured status
// text, shortened document name, progress bar, owner-drawn ink-order button)
// and the version dialog. Each window is captured from inside the process
// when it has painted, written as a PNG into the picture folder
// (LUM_PICTURE_DIR, else "pictures" beside the program) and its path printed.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dialogs/chipwarning.h"
#include "foundation/resmodule.h"
#include "statuswindow/animimage.h"
#include "statuswindow/bargraph.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/drawbutton.h"
#include "statuswindow/inkgauge.h"
#include "statuswindow/inklevelbar.h"
#include "statuswindow/versiondlg.h"
#include "statuswindow/viewhost.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/winharness/winharness.h"
#include "tools/windemo/chipdemo.h"
#include "tools/windemo/entrydemo.h"
#include "tools/windemo/meterdemo.h"
#include "tools/windemo/popupdemo.h"
#include "tools/windemo/prefsdemo.h"
#include "tools/windemo/waitdemo.h"
#include "tools/windemo/windemo_ids.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// Modeless dialog built from the program's own template IDD_DEMO_PARTS, with the logo, printer
// frames and icons loaded from the resource library passed to the constructor. ShowAndCapture runs
// it modally through DoModal and closes it by clicking IDOK.
class CStatusParts : public CModelessDialog {
public:
    explicit CStatusParts(HMODULE hResources)
        : CModelessDialog(GetModuleHandleW(nullptr), IDD_DEMO_PARTS), m_hResources(hResources) {}

    // The animated images, bar graph and ink-order button are bound with Attach. The heading,
    // status, document and page texts only get their m_hWnd set, and WindowProc later compares the
    // status handle against WM_CTLCOLORSTATIC senders.
    void AttachControls(HWND hWnd) noexcept override {
        m_logo.Attach(GetDlgItem(hWnd, IDC_DEMO_LOGO));
        m_printer.Attach(GetDlgItem(hWnd, IDC_DEMO_PRINTER));
        m_heading.m_hWnd = GetDlgItem(hWnd, IDC_DEMO_HEADING);
        m_status.m_hWnd = GetDlgItem(hWnd, IDC_DEMO_STATUS);
        m_document.m_hWnd = GetDlgItem(hWnd, IDC_DEMO_DOCUMENT);
        m_pages.m_hWnd = GetDlgItem(hWnd, IDC_DEMO_PAGES);
        m_bar.Attach(GetDlgItem(hWnd, IDC_DEMO_BAR));
        m_order.Attach(GetDlgItem(hWnd, IDC_DEMO_ORDER));
    }

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override {
        switch (uMsg) {
        case WM_INITDIALOG: {
            // The module has to be set on both animated images before SetAnimation, because the
            // frame ids below are resource ids in that library.
            m_logo.m_hModule = m_printer.m_hModule = m_hResources;
            m_logo.m_cx = 120;
            m_logo.m_cy = 42;
            const UINT logo = 595;
            // A one-entry animation gives the logo a single fixed frame. The printer below cycles
            // three frames, so its count must match the length of frames.
            m_logo.SetAnimation(1, &logo);
            m_printer.m_cx = 111;
            m_printer.m_cy = 88;
            const UINT frames[] = {589, 590, 591};
            m_printer.SetAnimation(3, frames);
            m_heading.m_fBold = 1;
            m_heading.ApplyFont();
            m_status.m_crText = RGB(160, 0, 0);
            m_status.SetBkColor(255, 250, 220);
            m_status.ApplyFont();
            m_document.SetEllipsisText(L"Quarterly report for the regional offices, final version with appendix.docx");
            SetWindowTextW(m_pages.m_hWnd, L"Page 3 of 5");
            // m_nPos 60 draws the bar at 60 of its range, in the active caption colour over white.
            m_bar.m_crBar = GetSysColor(COLOR_ACTIVECAPTION);
            m_bar.m_crBack = RGB(255, 255, 255);
            m_bar.m_nPos = 60;
            m_order.m_backBrush.Reset(CreateSolidBrush(0x00CCFF));
            m_order.m_strCaption = L"Order ink";
            m_order.m_nWeight = 700;
            m_order.m_nIconMargin = 6;
            m_order.m_cxIcon = m_order.m_cyIcon = 16;
            // The 16 x 16 icon loaded here is owned by the dialog and destroyed in WM_DESTROY.
            m_order.m_hIcon1 = static_cast<HICON>(LoadImageW(m_hResources, MAKEINTRESOURCEW(15110), IMAGE_ICON, 16, 16, 0));
            m_order.ApplyFont();
            SendMessageW(hWnd, WM_SETICON, ICON_SMALL,
                         reinterpret_cast<LPARAM>(LoadImageW(m_hResources, MAKEINTRESOURCEW(621), IMAGE_ICON, 16, 16, 0)));
            // ShowAndCapture's first step waits until the dialog is visible, so showing it here is
            // what lets the capture script proceed.
            ShowWindow(hWnd, SW_SHOW);
            return TRUE;
        }
        // Only the status text gets its own colours. Returning FALSE for every other static leaves
        // them to the dialog manager's default.
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == m_status.m_hWnd)
                return reinterpret_cast<INT_PTR>(m_status.OnCtlColor(reinterpret_cast<HDC>(wParam)));
            return FALSE;
        case WM_DRAWITEM:
            // For WM_DRAWITEM, wParam carries the control id, so only the ink-order button is
            // drawn here.
            if (wParam != IDC_DEMO_ORDER) return FALSE;
            m_order.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            // Only OK and Cancel end the dialog. The capture script ends it with Click(..., IDOK),
            // and the printer animation is stopped before EndModeless.
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            m_printer.StopAnimation();
            EndModeless(LOWORD(wParam));
            return TRUE;
        case WM_DESTROY:
            // The button's icon is released once and the pointer is nulled, so a later draw or
            // destroy never uses a freed handle.
            if (m_order.m_hIcon1) DestroyIcon(m_order.m_hIcon1);
            m_order.m_hIcon1 = nullptr;
            return FALSE;
        default:
            return FALSE;
        }
    }

private:
    HMODULE m_hResources;
    CAnimatedImage m_logo, m_printer;
    CBoldStatic m_heading;
    CColorStatic m_status;
    CDlgItem m_document, m_pages;
    CBarGraph m_bar;
    COwnerDrawButton m_order;
};

// Shows a window through run(), captures it once it has painted (after
// nSettleMs), saves it as <name>.png, prints the path and closes it.
template <class TRun>
int ShowAndCapture(const wchar_t* pszName, const char* pszWhat, lumtest::Ms nSettleMs, TRun run) {
    // The script is started before run(), which blocks in its modal loop. It waits for a visible
    // dialog, waits another nSettleMs, captures, then clicks IDOK. sPath is captured by reference
    // and is filled only when capture and save both succeed. An empty path therefore counts as one
    // failure, whatever run() returned.
    CUiScript script(lumtest::WindowMs());
    std::wstring sPath;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Wait(nSettleMs);
    script.Then([&](CUiScript& s) {
        CPicture pic;
        if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, pszName);
        Click(s.Dialog(), IDOK);
        return true;
    });
    script.Start();
    const int nResult = run();
    if (sPath.empty()) {
        std::printf("%-28s no picture (result %d)\n", pszWhat, nResult);
        return 1;
    }
    std::printf("%-28s %ls\n", pszWhat, sPath.c_str());
    return 0;
}

// The gallery windows need no handling of their own; every message goes to the default procedure.
LRESULT CALLBACK GalleryProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A plain window holding cCols placeholders of cx x cy in one row, ids 1000 up.
HWND MakeGallery(const wchar_t* pszTitle, int cCols, int cx, int cy) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = GalleryProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = L"LumDemoGallery";
    // From the second call on, RegisterClassW fails because the class already exists, but the
    // class registered the first time is still used by CreateWindowExW.
    RegisterClassW(&wc);
    // The width allows cx plus a 10-pixel gap per column and 20 pixels of margin. For example, 9
    // columns of 120 give 9 * 130 + 20 = 1190 pixels, and a cy of 80 gives a height of 130.
    HWND hWnd = CreateWindowExW(0, L"LumDemoGallery", pszTitle, WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20,
                                cCols * (cx + 10) + 20, cy + 50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The placeholders are created without WS_VISIBLE. ShowBars shows each one before attaching to
    // it.
    for (int i = 0; i < cCols; ++i)
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 10 + i * (cx + 10), 10, cx, cy, hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000 + i)), GetModuleHandleW(nullptr), nullptr);
    return hWnd;
}

// Captures straight away with no settle wait, since the controls were set up synchronously. It
// destroys the window whether or not the capture worked and returns 1 when no picture was saved.
int CaptureGallery(HWND hWnd, const wchar_t* pszName, const char* pszWhat) {
    CPicture pic;
    std::wstring sPath;
    if (CaptureWindow(hWnd, pic)) sPath = SavePicture(pic, pszName);
    DestroyWindow(hWnd);
    if (sPath.empty()) {
        std::printf("%-28s no picture\n", pszWhat);
        return 1;
    }
    std::printf("%-28s %ls\n", pszWhat, sPath.c_str());
    return 0;
}

// The gauge form of the ink pane in each of its looks, left to right: not
// set, ready at 0, 50 and 100 %, low, out, cartridge error, unreadable
// cartridge, no valid status.
int ShowGauges(HMODULE hRes) {
    HWND hWnd = MakeGallery(L"Ink gauge", 9, 120, 80);
    CSectorGraph gauges[9];
    const int levels[9] = {0, 0, 50, 100, 15, 3, 50, 50, 50};
    for (int i = 0; i < 9; ++i) {
        gauges[i].m_hIconModule = hRes;
        gauges[i].Create(hWnd, 1000 + i);
        gauges[i].SetWarningLevel(20);
        // Only the first three entries are given. The rest of the kInkLevelArraySize entries are
        // zero, and the third entry carries this column's level.
        int a[kInkLevelArraySize] = {2, 0, levels[i]};
        gauges[i].SetInkLevels(a);
    }
    // The states are applied after the levels. Gauge 0 gets no state call, which gives the "not
    // set" look.
    gauges[1].SetReady();
    gauges[2].SetReady();
    gauges[3].SetReady();
    gauges[4].SetLow();
    gauges[5].SetOut();
    gauges[6].SetError();
    gauges[7].SetErrorNoIcon();
    gauges[8].SetNoStatus();
    return CaptureGallery(hWnd, L"ink_gauge_form", "ink pane, gauge form");
}

// The bar form: 10 % low with its icon, 50 %, 100 %, out (empty, out icon).
int ShowBars(HMODULE hRes) {
    HWND hWnd = MakeGallery(L"Ink bar", 4, 120, 200);
    CInkLevelBar bars[4];
    const int levels[4] = {8, 47, 100, 0};
    for (int i = 0; i < 4; ++i) {
        bars[i].m_hModule = hRes;
        bars[i].m_nWarningLevel = 20;
        // Each bar takes over an existing placeholder, which is shown first. OnSize is called
        // after Attach so that the bar picks up the placeholder's 120 x 200 size before it is
        // drawn.
        HWND hBar = GetDlgItem(hWnd, 1000 + i);
        ShowWindow(hBar, SW_SHOW);
        bars[i].Attach(hBar);
        bars[i].OnSize();
        int a[kInkLevelArraySize] = {2, 0, levels[i]};
        bars[i].SetLevel(a);
    }
    // Only the first and last bars get an icon: the low icon at level 8 and the out icon at level
    // 0.
    bars[0].SetIcon(&CInkLevelBar::kLowIcon);
    bars[3].SetIcon(&CInkLevelBar::kOutIcon);
    const int nResult = CaptureGallery(hWnd, L"ink_bar_form", "ink pane, bar form");
    return nResult;
}

// The status window in each dialog type, and the detail window with each
// ink form: a printer with a job of 3 of 12 pages, one ink at 60 %; the
// bar form at 8 % (low). The hidden progress window is shown for its
// picture only.
int ShowStatusWindows(HMODULE hRes, const std::wstring& sPrinter) {
    using namespace viewhost;
    // nShutOffMode picks the ink form (0 for the gauge shots, 1 for the bar shot). nLowest becomes
    // the level of ink 1.
    struct Shot {
        const wchar_t* pszName;
        const char* pszWhat;
        int nType;
        int nShutOffMode;
        int nLowest;
    };
    const Shot shots[] = {
        {L"status_window_popup", "status window, popup", LUM_DLGTYPE_POPUP, 0, 60},
        {L"status_window_detail", "status window, detail", LUM_DLGTYPE_DETAIL, 0, 60},
        {L"status_window_progress", "status window, progress", LUM_DLGTYPE_PROGRESS, 0, 60},
        {L"status_window_hidden_progress", "status window, hidden", LUM_DLGTYPE_HIDEPROGRESS, 0, 60},
        {L"status_window_ink_gauge", "ink pane, gauge (low)", LUM_DLGTYPE_DETAIL, 0, 8},
        {L"status_window_ink_bar", "ink pane, bar (low)", LUM_DLGTYPE_DETAIL, 1, 8},
    };
    int nFailed = 0;
    for (const Shot& shot : shots) {
        CViewContext ctx;
        ctx.pszPrinter = sPrinter.c_str();
        ctx.pszPort = L"USB001";
        // Each shot uses a new host and context, so no state carries over from the previous
        // picture.
        CStatusWindowHost host(hRes, ctx);
        host.View().SetInkWarningLevel(20);
        host.View().SetSupportFlags(1, 1);
        host.View().SetInkOrderButtons(1, nullptr);
        CStatusSpec spec;
        spec.anLevels[1] = shot.nLowest;
        spec.nShutOffMode = shot.nShutOffMode;
        // 20 matches the warning level set above. The 8 % shots get the low-ink status fields,
        // while the 60 % shots keep the spec's defaults.
        if (shot.nLowest <= 20) {
            spec.wInkEnd = 10;
            spec.nRealStatusNo = 68;
            spec.nOutlineId = 4008;
            spec.nStatusStrId = 3101;
            spec.nIconState = 8;
        }
        auto pStatus = MakeStatus(spec);
        CProgressInfo progress;
        MakeProgress(CJobSpec(), progress);
        host.Show(shot.nType, pStatus.get(), &progress);
        // The status and progress are handed to the view again after Show. Only then is the
        // message queue pumped so the window paints before it is captured.
        host.View().SetViewStatus(pStatus.get(), &progress);
        // The hidden-progress type is not shown on its own, so it is shown without taking focus,
        // only to be captured.
        if (shot.nType == LUM_DLGTYPE_HIDEPROGRESS) ShowWindow(host.Window(), SW_SHOWNOACTIVATE);
        CStatusWindowHost::Pump();
        CPicture pic;
        std::wstring sPath;
        if (CaptureWindow(host.Window(), pic)) sPath = SavePicture(pic, shot.pszName);
        std::printf("%-28s %ls\n", shot.pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
        // A missing picture is both printed as "no picture" and counted, so the program's exit
        // code reflects it.
        if (sPath.empty()) ++nFailed;
    }
    return nFailed;
}

}  // namespace

// Installs the demo printer, loads its resource library, then runs each group of pictures and adds
// up how many were missing. It returns 1 when any picture is missing, or when the printer or
// library cannot be set up.
int wmain() {
    // Installed first, so that a crash in any dialog ends the process rather than leaving it
    // hanging.
    winharness::EndProcessOnCrash();
    const std::wstring sDir = PictureDir();
    std::printf("window demo: pictures go to %ls\n", sDir.c_str());

    CLumenFixtureOptions opt;
    opt.sBase = L"Lumen Demo";
    opt.modelKeys = {{L"NVWVER", L"3.10.2"}};
    opt.driverValues = {{L"LumEnvExe", L"\"lumres.dll\""}, {L"LumRcvExe", L"\"lumres.dll\""}};
    CLumenFixtureSpec lumen(opt);
    lumen.spec.installFiles.push_back(CFixtureFile::Copy(L"setup dir\\nbapiset.exe",
                                                         CPrinterFixture::ProgramDir() + L"\\hostrec_standin.exe"));
    CPrinterFixture fx;
    if (!fx.Install(lumen.spec)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    // The shared info holds the fixture's printer, driver and model names while the dialogs run.
    // It is cleared before returning, while fx and lumen still exist.
    CBaseInfo& info = BaseInfo();
    info.PrinterName = fx.PrinterName().c_str();
    info.DriverName = fx.DriverName().c_str();
    info.ModelID = lumen.sModel.c_str();

    // The library is loaded from the fixture's install folder, so its copy matches the installed
    // driver. If it fails, no pictures are taken.
    const HMODULE hRes = LoadLibraryW((fx.InstallDir() + L"\\lumres.dll").c_str());
    if (!hRes) {
        std::printf("could not load the resource library\n");
        return 1;
    }
    // Cleared again with nullptr before FreeLibrary, so that nothing is left pointing into the
    // unloaded library.
    LumSetDialogModule(hRes);

    int nFailed = 0;
    // The animated printer shows its next frame only after its first period.
    constexpr lumtest::Ms kAnimationFrameMs = 1300;
    // The settle time of 1300 ms lets the printer animation move past its first frame before the
    // picture is taken.
    nFailed += ShowAndCapture(L"status_parts", "status pane controls", kAnimationFrameMs, [&] {
        CStatusParts parts(hRes);
        return parts.DoModal();
    });
    nFailed += ShowAndCapture(L"version_dialog", "version dialog", lumtest::kPictureSettleMs, [&] {
        CVersionDlg dlg;
        return dlg.DoModal();
    });
    nFailed += ShowGauges(hRes);
    nFailed += ShowBars(hRes);
    nFailed += ShowInkMeters(hRes);
    nFailed += ShowStatusWindows(hRes, fx.PrinterName());
    // The chip warnings, one picture per design; Continue closes each.
    for (int nDesign = 0; nDesign <= 3; ++nDesign) {
        CUiScript script(lumtest::WindowMs());
        std::wstring sPath;
        script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
        script.Wait(lumtest::kPictureSettleMs);
        script.Then([&](CUiScript& s) {
            CPicture pic;
            if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, L"chip_warning_design" + std::to_wstring(nDesign));
            Click(s.Dialog(), IDC_VREX_OK);
            return true;
        });
        script.Start();
        RunChipWarning(nDesign, nullptr, nullptr, 0, 1, info.PrinterName);
        std::printf("%-28s %ls\n", "chip warning design", sPath.empty() ? L"no picture" : sPath.c_str());
        if (sPath.empty()) ++nFailed;
    }
    nFailed += ShowEntryAndSharingDialogs(hRes, fx.InstallDir(), fx.DriverName().c_str(), fx.PrinterName().c_str());
    nFailed += ShowPurchasePopups(fx, lumen.sModel, lumen.sProfile);
    nFailed += ShowPreferences(fx.InstallDir(), fx.DriverName().c_str(), fx.PrinterName().c_str(), lumen.sModel.c_str(),
                               lumen.sProfile.c_str());
    nFailed += ShowWaitDialogs(hRes);
    // The string module in use is saved, replaced by the resource library only for the chip
    // dialogs, and then restored.
    const HMODULE hStringsBefore = GetLumResourceModule();
    SetLumResourceModule(hRes);
    nFailed += ShowChipDialogs(info.PrinterName);
    SetLumResourceModule(hStringsBefore);
    LumSetDialogModule(nullptr);
    // Freed only after the dialog module was cleared and the string module restored, so neither
    // still refers to it.
    FreeLibrary(hRes);
    info.PrinterName.Clear();
    info.DriverName.Clear();
    info.ModelID.Clear();
    return nFailed ? 1 : 0;
}
