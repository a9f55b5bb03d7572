// One capture of the status window per dialog type and per ink form, with
// pixel probes on the pictures, banners and ink displays each one shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/viewhost.h"
#include "tests/winharness/winharness.h"

using namespace winharness;
using namespace viewhost;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kYellow = 0x00FFFF;

HMODULE Res() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

int NonWhite(const CPicture& pic, const RECT& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (pic.At(x, y) != kWhite && pic.At(x, y) != CLR_INVALID) ++n;
    return n;
}

int Area(const RECT& rc) { return (rc.right - rc.left) * (rc.bottom - rc.top); }

struct CShot {
    std::unique_ptr<CStatusWindowHost> host;
    CPicture pic;
    RECT Rect(int nId) const { return ChildRectIn(host->Window(), GetDlgItem(host->Window(), nId)); }
    RECT Gauge() {
        return ChildRectIn(host->Window(), host->View().m_inkView.m_gaugeForm.m_gauge.GetSafeHwnd());
    }
};

CShot Take(int nType, const CStatusSpec& spec, const wchar_t* pszName) {
    CShot s;
    CViewContext ctx;
    ctx.pszPrinter = L"Lumen Test";
    ctx.pszPort = L"USB001";
    s.host = std::make_unique<CStatusWindowHost>(Res(), ctx);
    s.host->View().SetInkWarningLevel(20);
    s.host->View().SetSupportFlags(1, 1);
    auto pStatus = MakeStatus(spec);
    CProgressInfo progress;
    MakeProgress(CJobSpec(), progress);
    s.host->Show(nType, pStatus.get(), &progress);
    s.host->View().SetViewStatus(pStatus.get(), &progress);
    // The hidden progress window is shown for its picture only.
    if (nType == LUM_DLGTYPE_HIDEPROGRESS) ShowWindow(s.host->Window(), SW_SHOWNOACTIVATE);
    CStatusWindowHost::Pump();
    EXPECT_TRUE(CaptureWindow(s.host->Window(), s.pic)) << nType;
    EXPECT_FALSE(SavePicture(s.pic, pszName).empty()) << nType;
    return s;
}

}  // namespace

TEST(StatusWindowPictures, PopupAndDetail) {
    for (int nType : {LUM_DLGTYPE_POPUP, LUM_DLGTYPE_DETAIL}) {
        CShot s = Take(nType, CStatusSpec(), nType == 1 ? L"view_type1_popup" : L"view_type2_detail");
        ASSERT_FALSE(s.pic.IsEmpty());
        const RECT rcBanner = s.Rect(IDC_STATUS_BANNER);
        const RECT rcPrinter = s.Rect(IDC_STATUS_PRINTER);
        EXPECT_GT(NonWhite(s.pic, rcBanner), Area(rcBanner) / 10) << "banner painted, type " << nType;
        EXPECT_GT(NonWhite(s.pic, rcPrinter), Area(rcPrinter) / 10) << "printer picture painted, type " << nType;
        // Levels 80, 60, 70, 90: the gauge's sector is green up to 60 %.
        const RECT rcGauge = s.Gauge();
        EXPECT_GT(s.pic.Count(rcGauge, kGreen), Area(rcGauge) / 20) << "gauge sector, type " << nType;
        EXPECT_EQ(s.pic.Count(s.Rect(IDC_PROGRESS_BAR), GetSysColor(COLOR_ACTIVECAPTION)), 0);
        // The window ends below the main buttons.
        const RECT rcOk = s.Rect(IDOK);
        EXPECT_GT(rcOk.bottom, 0);
        EXPECT_LT(rcOk.bottom, s.pic.Height());
    }
}

TEST(StatusWindowPictures, ProgressAndHiddenProgress) {
    for (int nType : {LUM_DLGTYPE_PROGRESS, LUM_DLGTYPE_HIDEPROGRESS}) {
        CShot s = Take(nType, CStatusSpec(), nType == 3 ? L"view_type3_progress" : L"view_type4_hidden");
        ASSERT_FALSE(s.pic.IsEmpty());
        const RECT rcBar = s.Rect(IDC_PROGRESS_BAR);
        // 3 of 12: about a quarter of the bar in the bar colour, the rest white.
        const int nFilled = s.pic.Count(rcBar, GetSysColor(COLOR_ACTIVECAPTION));
        EXPECT_GT(nFilled, Area(rcBar) / 8) << nType;
        EXPECT_LT(nFilled, Area(rcBar) / 2) << nType;
        const RECT rcJob = s.Rect(IDC_PROGRESS_PICTURE);
        EXPECT_GT(NonWhite(s.pic, rcJob), Area(rcJob) / 10) << "job picture, type " << nType;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(s.host->Window(), IDC_STATUS_TEXT)));
    }
}

TEST(StatusWindowPictures, InkForms) {
    // Gauge form at 60 % and 8 % (low), bar form at 60 % and 8 % (10 %, low, icon).
    CStatusSpec ready;
    CStatusSpec low;
    low.anLevels[1] = 8;
    low.wInkEnd = 10;
    low.nIconState = 8;
    struct Case { const CStatusSpec* pSpec; int nShutOff; const wchar_t* pszName; bool fBar; COLORREF cr; };
    const Case cases[] = {
        {&ready, 0, L"view_ink_gauge", false, kGreen},
        {&low, 0, L"view_ink_gauge_low", false, kYellow},
        {&ready, 1, L"view_ink_bar", true, kGreen},
        {&low, 1, L"view_ink_bar_low", true, kYellow},
    };
    for (const Case& c : cases) {
        CStatusSpec spec = *c.pSpec;
        spec.nShutOffMode = c.nShutOff;
        CShot s = Take(LUM_DLGTYPE_DETAIL, spec, c.pszName);
        ASSERT_FALSE(s.pic.IsEmpty());
        if (!c.fBar) {
            const RECT rcGauge = s.Gauge();
            EXPECT_GT(s.pic.Count(rcGauge, c.cr), 50) << static_cast<const wchar_t*>(c.pszName);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(s.host->Window(), IDC_INK_BAR)));
            continue;
        }
        const RECT rcBar = s.Rect(IDC_INK_BAR);
        const int nColour = s.pic.Count(rcBar, c.cr);
        const int nWhite = s.pic.Count(rcBar, kWhite);
        EXPECT_GT(nColour, 50) << static_cast<const wchar_t*>(c.pszName);
        EXPECT_GT(nWhite, 50) << static_cast<const wchar_t*>(c.pszName);
        // 60 % fills more of the bar than 10 %.
        if (c.cr == kGreen) {
            EXPECT_GT(nColour, nWhite);
        } else {
            EXPECT_LT(nColour, nWhite);
        }
        EXPECT_FALSE(IsWindowVisible(s.host->View().m_inkView.m_gaugeForm.m_gauge.GetSafeHwnd()));
    }
}

TEST(StatusWindowPictures, BarIconShowsAtTheTopOfTheBar) {
    // Low ink in the bar form puts the low icon at the top of the bar,
    // centred, whatever the bar's height; a ready bar has none. Counted are
    // the pixels that are neither the bar's colours nor the background (the
    // icon's own, and the border both pictures share).
    CStatusSpec low;
    low.anLevels[1] = 8;
    low.wInkEnd = 10;
    low.nShutOffMode = 1;
    CStatusSpec ready;
    ready.nShutOffMode = 1;
    auto iconPixels = [](const CStatusSpec& spec, const wchar_t* pszName) {
        CShot s = Take(LUM_DLGTYPE_DETAIL, spec, pszName);
        const RECT rcBar = s.Rect(IDC_INK_BAR);
        const int xMid = (rcBar.left + rcBar.right) / 2;
        const RECT rcTop{xMid - 16, rcBar.top, xMid + 16, std::min<LONG>(rcBar.top + 34, rcBar.bottom)};
        return Area(rcTop) - s.pic.Count(rcTop, kYellow) - s.pic.Count(rcTop, kGreen) - s.pic.Count(rcTop, kWhite);
    };
    const int nLow = iconPixels(low, L"view_ink_bar_icon_low");
    const int nReady = iconPixels(ready, L"view_ink_bar_icon_ready");
    EXPECT_GT(nLow - nReady, 32 * 4) << nLow << " against " << nReady;
}
