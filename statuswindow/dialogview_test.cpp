// The status window's view on a real template 102 window under Wine: the
// panes each dialog type shows, the window's height as the sum of the shown
// panes, where the stacked controls end up, the panes' own rules as tables,
// and pixel probes on captures of every dialog type and both ink forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/refstring.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"
#include "statuswindow/viewhost.h"
#include "tests/winharness/winharness.h"

using namespace winharness;
using namespace viewhost;

namespace {

// The resource module is loaded once per process and kept for every host in the tests.
HMODULE Resources() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

// Reads up to 511 characters of a control's text; a missing control gives an empty string.
std::wstring Text(HWND hDlg, int nId) {
    wchar_t sz[512] = L"";
    GetDlgItemTextW(hDlg, nId, sz, 512);
    return sz;
}

// Visibility and enabled state are read through the pane-control helpers rather than raw window
// calls.
bool Visible(HWND hDlg, int nId) { return IsPaneItemVisible(hDlg, nId); }
bool Enabled(HWND hDlg, int nId) { return IsPaneItemEnabled(hDlg, nId); }

// Outer window height including frame and caption, compared with the view's stacked height.
int WindowHeight(HWND hWnd) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    return rc.bottom - rc.top;
}

// Controls of each pane, in pane table order, as the template places them.
const std::vector<int> kPaneControls[PANE_COUNT] = {
    {IDC_STATUS_BANNER, IDC_STATUS_OUTLINE, IDC_STATUS_PRINTER, IDC_STATUS_TEXT, IDC_TROUBLE_SHOOT_BTN},
    {IDC_PROGRESS_BANNER, IDC_PROGRESS_PICTURE, IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_BAR,
     IDC_PROGRESS_PAPER, IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN, IDC_PROGRESS_INKORDER},
    {IDC_SUPPORT_BTN},
    {IDC_INK_LABEL1, IDC_INK_LABEL2, IDC_INK_CAPTION, IDC_INK_BAR, IDC_VREXINFO_BTN, IDC_INK_REMAINCOUNT,
     IDC_INK_FRAME, IDC_INK_FRAME_DETAIL},
    {IDOK, IDC_SUB_BTN, IDC_BUTTON_INKORDER},
    {IDC_TIPS_BTN, IDC_TIPS_RULE},
};

// Each test gets a fresh host window built from the resources with a fixed printer and port. SetUp
// fails the test if the library or the window is missing, or if the view's Initialize did not
// return 1.
class DialogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Resources(), nullptr);
        ctx.pszPrinter = L"Lumen Test";
        ctx.pszPort = L"USB001";
        host = std::make_unique<CStatusWindowHost>(Resources(), ctx);
        ASSERT_NE(host->Window(), nullptr);
        ASSERT_EQ(host->Initialized(), 1);
    }
    // Resetting the host destroys the window before the next test builds its own.
    void TearDown() override { host.reset(); }
    HWND W() const { return host->Window(); }
    CDialogView& V() { return host->View(); }

    CViewContext ctx;
    std::unique_ptr<CStatusWindowHost> host;
};

}  // namespace

TEST_F(DialogViewTest, InitializeHidesTheMarkersAndStartsWithTheCloseCaption) {
    for (int nId : {IDC_MARK_STATUS_END, IDC_MARK_SUPPORT_END, IDC_MARK_INK_END, IDC_MARK_INK_DETAIL_END,
                    IDC_MARK_BUTTON_END, IDC_MARK_TIPS_END})
        EXPECT_FALSE(Visible(W(), nId)) << nId;
    // Before any status arrives, the first caption is the close caption and there is no second.
    EXPECT_EQ(V().m_nFirstButton, 1600u);
    EXPECT_EQ(V().m_nSecondButton, 0u);
    EXPECT_EQ(V().DialogType(), 0);
    // Height is only frame plus caption until a type is applied.
    EXPECT_EQ(V().Height(), GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // Pane order of every loop.
    const CBaseView* order[PANE_COUNT] = {&V().m_statusView, &V().m_progressView, &V().m_supportView,
                                          &V().m_inkView, &V().m_buttonView, &V().m_tipView};
    // Every loop in the view walks m_panes, so this fixes the stacking order as well.
    for (int i = 0; i < PANE_COUNT; ++i) EXPECT_EQ(V().m_panes[i], order[i]) << i;
    // Every pane has a height of its own.
    for (CBaseView* p : V().m_panes) {
        int cx = 0, cy = 0;
        p->GetViewSize(cx, cy);
        EXPECT_GT(cy, 0);
        EXPECT_GT(cx, 0);
    }
}

TEST_F(DialogViewTest, ShowByTypeWaitsUntilTheWindowIsMarkedShown) {
    // ChangeDialogType arranges the panes, but the ShowByType call inside it returns 0 while the
    // view is unmarked.
    V().ChangeDialogType(LUM_DLGTYPE_DETAIL);
    EXPECT_FALSE(IsWindowVisible(W()));
    EXPECT_EQ(V().ShowByType(), 0);
    EXPECT_FALSE(IsWindowVisible(W()));
    V().MarkShown(1);
    EXPECT_EQ(V().ShowByType(), 1);
    EXPECT_TRUE(IsWindowVisible(W()));
    // The hidden progress type hides the window even when the view is marked shown.
    EXPECT_EQ(V().ShowByType(LUM_DLGTYPE_HIDEPROGRESS), 1);
    EXPECT_FALSE(IsWindowVisible(W()));
}

// For every dialog type, and for the way back from the hidden progress
// window to the detail window: the window is the frame, the caption and the
// shown panes; each shown pane's controls lie inside its band.
TEST_F(DialogViewTest, WindowHeightIsTheSumOfTheShownPanes) {
    // Detail, progress and popup each come twice, reached from different previous types, so the
    // heights can be compared for drift.
    const int sequence[] = {LUM_DLGTYPE_POPUP, LUM_DLGTYPE_DETAIL, LUM_DLGTYPE_PROGRESS, LUM_DLGTYPE_HIDEPROGRESS,
                            LUM_DLGTYPE_DETAIL, LUM_DLGTYPE_PROGRESS, LUM_DLGTYPE_POPUP};
    auto pStatus = MakeStatus(CStatusSpec());
    CProgressInfo progress;
    MakeProgress(CJobSpec(), progress);
    V().MarkShown(1);
    std::vector<int> heights;
    for (int nType : sequence) {
        // The status is set before each type change so the button pane has captions when it is
        // stacked.
        V().SetViewStatus(pStatus.get(), &progress);
        V().ChangeDialogType(nType);
        // Pending messages are pumped before any rectangle is read.
        CStatusWindowHost::Pump();
        const CPaneArrangement a = PaneArrangementFor(nType);
        const int nFrame = GetSystemMetrics(SM_CYDLGFRAME);
        // y starts below the frame and caption and grows by each shown pane's height.
        int y = nFrame + GetSystemMetrics(SM_CYCAPTION);
        for (int i = 0; i < PANE_COUNT; ++i) {
            CBaseView* p = V().m_panes[i];
            EXPECT_EQ(p->IsShown() != 0, a.panes[i].fShown) << "type " << nType << " pane " << i;
            if (!p->IsShown()) continue;
            // Each shown pane must start at the running sum, so hidden panes leave no gap.
            EXPECT_EQ(p->m_ptPos.y, y) << "type " << nType << " pane " << i;
            int cx = 0, cy = 0;
            p->GetViewSize(cx, cy);
            RECT rcWnd{};
            GetWindowRect(W(), &rcWnd);
            for (int nId : kPaneControls[i]) {
                // Controls that a pane hides itself are not measured.
                if (!Visible(W(), nId)) continue;
                RECT rc{};
                GetWindowRect(GetDlgItem(W(), nId), &rc);
                // Control rectangles are taken relative to the window's top, the same reference as
                // y.
                EXPECT_GE(rc.top - rcWnd.top, y) << "type " << nType << " control " << nId;
                EXPECT_LE(rc.bottom - rcWnd.top, y + cy) << "type " << nType << " control " << nId;
            }
            y += cy;
        }
        // The bottom frame adds the frame height once more.
        EXPECT_EQ(WindowHeight(W()), y + nFrame) << "type " << nType;
        EXPECT_EQ(V().Height(), y + nFrame) << "type " << nType;
        heights.push_back(y + nFrame);
    }
    // The same type gives the same window each time it comes back.
    EXPECT_EQ(heights[1], heights[4]);
    // Progress reached from hidden progress and from detail must give the same height.
    EXPECT_EQ(heights[2], heights[5]);
    EXPECT_EQ(heights[0], heights[6]);
    // The detail layout's ink pane is the taller one.
    EXPECT_GT(heights[1], heights[0]);
}

// Which controls each type shows and enables.
TEST_F(DialogViewTest, ControlsByDialogType) {
    // nType is a raw dialog type number; the row's text names the layout it stands for.
    struct Row {
        int nType;
        int nId;
        bool fVisible, fEnabled;
        const char* pszWhy;
    };
    // In the texts of these rows, type 1 is the popup, 2 the detail window, 3 printing, and 4
    // hidden progress.
    const Row rows[] = {
        {1, IDC_STATUS_TEXT, true, true, "status pane in the popup"},
        {1, IDC_STATUS_DOCUMENT, true, true, "document line only in layout 1"},
        {2, IDC_STATUS_DOCUMENT, false, false, "no document line in layout 2"},
        {1, IDOK, true, true, "close caption"},
        {1, IDC_SUB_BTN, false, false, "no second caption"},
        {1, IDC_PROGRESS_BAR, false, false, "no progress pane in the popup"},
        {1, IDC_TIPS_BTN, false, false, "no tips in the popup"},
        {1, IDC_INK_FRAME, true, true, "normal ink frame"},
        {1, IDC_INK_FRAME_DETAIL, false, false, "no detail frame"},
        {1, IDC_VREXINFO_BTN, false, false, "no cartridge button in the popup"},
        {2, IDC_INK_FRAME_DETAIL, true, true, "detail ink frame"},
        {2, IDC_INK_FRAME, false, true, "normal frame hidden"},
        {2, IDC_VREXINFO_BTN, true, true, "cartridge button in the detail window"},
        {3, IDC_STATUS_TEXT, false, false, "no status pane while printing"},
        {3, IDC_PROGRESS_BAR, true, true, "progress pane"},
        {3, IDC_PRNSTOP_BTN, true, true, "stop button"},
        {3, IDC_TIPS_BTN, true, true, "tips"},
        {3, IDC_TIPS_RULE, true, true, "the tips pane's rule"},
        {2, IDC_TIPS_RULE, false, false, "no tips rule without the tips pane"},
        {3, IDOK, false, false, "no main buttons while printing"},
        {4, IDC_PROGRESS_BAR, true, false, "hidden progress: shown but disabled"},
        {4, IDC_TIPS_BTN, true, false, "hidden progress: tips disabled"},
        {4, IDC_INK_LABEL1, true, false, "ink pane disabled"},
    };
    auto pStatus = MakeStatus(CStatusSpec());
    CProgressInfo progress;
    MakeProgress(CJobSpec(), progress);
    for (const Row& r : rows) {
        // A fresh host for every row, so no row's state leaks into the next.
        CStatusWindowHost host2(Resources(), ctx);
        host2.Show(r.nType, pStatus.get(), &progress);
        EXPECT_EQ(Visible(host2.Window(), r.nId), r.fVisible) << r.pszWhy;
        // A hidden control's enabled state is never seen.
        if (r.fVisible) {
            EXPECT_EQ(Enabled(host2.Window(), r.nId), r.fEnabled) << r.pszWhy;
        }
        const LONG_PTR nStyle = GetWindowLongPtrW(host2.Window(), GWL_STYLE);
        // Every row also checks the frame: a minimise box from type 3 on, and a hidden window only
        // for type 4.
        EXPECT_EQ((nStyle & WS_MINIMIZEBOX) != 0, r.nType >= 3) << "minimise box, type " << r.nType;
        EXPECT_EQ(IsWindowVisible(host2.Window()) != 0, r.nType != 4) << "window, type " << r.nType;
    }
}

TEST_F(DialogViewTest, TitleByType) {
    // The detail title is the caption and the printer; the progress title is the printer and the
    // port.
    V().ChangeDialogType(LUM_DLGTYPE_DETAIL);
    wchar_t sz[256];
    GetWindowTextW(W(), sz, 256);
    EXPECT_STREQ(sz, L"NORVA Lumen 3 Status Monitor : Lumen Test");
    V().ChangeDialogType(LUM_DLGTYPE_PROGRESS);
    GetWindowTextW(W(), sz, 256);
    EXPECT_STREQ(sz, L"Lumen Test - USB001");
}

// 3 of 12 pages done is a quarter, shown as a 25% prefix on the progress title.
TEST_F(DialogViewTest, MinimisedProgressWindowShowsThePercentage) {
    auto pStatus = MakeStatus(CStatusSpec());
    CProgressInfo progress;
    CJobSpec job;
    job.dwDone = 3;
    job.dwTotal = 12;
    MakeProgress(job, progress);
    host->Show(LUM_DLGTYPE_PROGRESS, pStatus.get(), &progress);
    // SetViewStatus only rewrites the title while the progress window is minimised.
    ShowWindow(W(), SW_MINIMIZE);
    V().SetViewStatus(pStatus.get(), &progress);
    wchar_t sz[256];
    GetWindowTextW(W(), sz, 256);
    EXPECT_STREQ(sz, L"(25%) Lumen Test - USB001");
    // With a total of 0 the title falls back to the plain printer and port.
    job.dwTotal = 0;
    MakeProgress(job, progress);
    V().SetViewStatus(pStatus.get(), &progress);
    GetWindowTextW(W(), sz, 256);
    EXPECT_STREQ(sz, L"Lumen Test - USB001");
}

// Captions of the two main buttons and the close item, through the view.
TEST_F(DialogViewTest, ButtonCaptionsFollowTheStatus) {
    // nReal is the real status number, nB1 and nB2 are the status's two button ids, nValue is its
    // button value, and fClose says whether the close item stays enabled.
    struct Case {
        int nType, nReal, nB1, nB2, nValue;
        const wchar_t* pszFirst;
        const wchar_t* pszSecond;   // null: hidden
        bool fClose;
    };
    // In these rows the detail type turns Stop and Cancel Printing into Close and only then
    // enables the close item. Status 67 instead shows Return there, with no second button and the
    // close item grayed.
    const Case cases[] = {
        {1, 14, 1601, 0, 0, L"Stop", nullptr, false},
        {2, 14, 1601, 0, 0, L"Close", nullptr, true},
        {1, 30, 1606, 0, 1, L"Cancel Printing", nullptr, false},
        {2, 30, 1606, 0, 1, L"Close", nullptr, true},
        {2, 67, 1606, 1617, 0, L"Return", nullptr, false},
        {1, 67, 1606, 1617, 0, L"Cancel Printing", L"Return", false},
        {2, 20, 1612, 1614, 0, L"Close", L"Cancel Offline", true},
    };
    for (const Case& c : cases) {
        CStatusWindowHost h(Resources(), ctx);
        CStatusSpec spec;
        spec.nRealStatusNo = c.nReal;
        spec.nButton1 = c.nB1;
        spec.nButton2 = c.nB2;
        spec.nButtonValue = c.nValue;
        auto pStatus = MakeStatus(spec);
        // The host is shown without a status, so the captions come only from the SetViewStatus
        // call below.
        h.Show(c.nType, nullptr, nullptr);
        h.View().SetViewStatus(pStatus.get(), nullptr);
        EXPECT_EQ(Text(h.Window(), IDOK), c.pszFirst) << c.nType << "/" << c.nReal;
        EXPECT_EQ(Visible(h.Window(), IDC_SUB_BTN), c.pszSecond != nullptr) << c.nType << "/" << c.nReal;
        if (c.pszSecond) {
            EXPECT_EQ(Text(h.Window(), IDC_SUB_BTN), c.pszSecond);
        }
        // The close item's grayed bit must match whether the first caption closes the window.
        const UINT uState = GetMenuState(GetSystemMenu(h.Window(), FALSE), SC_CLOSE, MF_BYCOMMAND);
        EXPECT_EQ((uState & MF_GRAYED) == 0, c.fClose) << c.nType << "/" << c.nReal;
    }
}

TEST_F(DialogViewTest, LeavingTheDetailTypeClosesTheCartridgeDialog) {
    HWND hInfo = CreateWindowExW(0, L"STATIC", L"info", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    V().ChangeDialogType(LUM_DLGTYPE_DETAIL);
    // The handle is set after the first change so that call has nothing to close.
    V().m_hInkInfoDlg = hInfo;
    V().ChangeDialogType(LUM_DLGTYPE_DETAIL);   // same type: nothing happens
    EXPECT_TRUE(IsWindow(hInfo));
    // A static's WM_CLOSE goes to DefWindowProc, which destroys it.
    V().ChangeDialogType(LUM_DLGTYPE_POPUP);
    EXPECT_FALSE(IsWindow(hInfo));
}

TEST_F(DialogViewTest, DisableJobButtonsKeepsThemShown) {
    // The progress type is shown first so the stop and pause buttons are visible to begin with.
    host->Show(LUM_DLGTYPE_PROGRESS, nullptr, nullptr);
    V().DisableJobButtons();
    for (int nId : {IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN}) {
        EXPECT_FALSE(Enabled(W(), nId));
        EXPECT_TRUE(Visible(W(), nId));
    }
}

TEST_F(DialogViewTest, SupportButtonNeedsTheBrowserAndTheAddress) {
    struct Case { int fHtml, fUrl; bool fEnabled, fVisible; };
    // The browser flag alone decides enabled and the address flag alone decides visible, in all
    // four combinations.
    const Case cases[] = {{0, 0, false, false}, {1, 0, true, false}, {0, 1, false, true}, {1, 1, true, true}};
    host->Show(LUM_DLGTYPE_DETAIL, nullptr, nullptr);
    for (const Case& c : cases) {
        V().SetSupportFlags(c.fHtml, c.fUrl);
        EXPECT_EQ(Enabled(W(), IDC_SUPPORT_BTN), c.fEnabled) << c.fHtml << c.fUrl;
        EXPECT_EQ(Visible(W(), IDC_SUPPORT_BTN), c.fVisible) << c.fHtml << c.fUrl;
    }
}

// ------------------------------------------------------------ the panes

TEST(PaneRules, ControlStateKnowsOnlyItsOwnControls) {
    CStatusView status;
    CProgressView progress;
    struct Case { int nId; int nStatus, nProgress; };
    // Each pane's SetControlState returns 1 only for its own control ids and 0 for all others,
    // including 0 and -1.
    const Case cases[] = {
        {210, 1, 0}, {212, 1, 0}, {215, 1, 0}, {241, 1, 0}, {307, 1, 0}, {377, 1, 0}, {384, 1, 0},
        {300, 0, 1}, {301, 0, 1}, {302, 0, 1}, {304, 0, 1}, {305, 0, 1}, {306, 0, 1}, {308, 0, 1}, {309, 0, 1},
        {1, 0, 0}, {378, 0, 0}, {389, 0, 0}, {0, 0, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(status.SetControlState(c.nId, 3), c.nStatus) << c.nId;
        EXPECT_EQ(progress.SetControlState(c.nId, 3), c.nProgress) << c.nId;
    }
    EXPECT_EQ(status.SetMode(6), 0);
    EXPECT_EQ(status.SetMode(5), 1);
}

TEST(PaneRules, TimeLeftText) {
    struct Case { bool fFlag; DWORD dwSeconds; UINT nId; int nValue; };
    // A false flag gives id 0 and value 0. From 60 seconds up, 1702 is used with whole minutes,
    // and below that 1703 with seconds. So 62*60 gives 62, 60 gives 1, 59 stays 59, and 0xFFFFFFFF
    // gives 4294967295/60 = 71582788.
    const Case cases[] = {
        {true, 62 * 60, 1702, 62}, {true, 45, 1703, 45}, {true, 60, 1702, 1}, {true, 59, 1703, 59},
        {true, 0, 1703, 0}, {false, 3600, 0, 0}, {true, 0xFFFFFFFF, 1702, 71582788},
    };
    for (const Case& c : cases) {
        int nValue = -1;
        EXPECT_EQ(TimeLeftStringId(c.fFlag, c.dwSeconds, nValue), c.nId) << c.dwSeconds;
        EXPECT_EQ(nValue, c.nValue) << c.dwSeconds;
    }
}

TEST(PaneRules, BarLookByStatus) {
    using L = CBarLook;
    // Statuses 68, 65 and 67 decide the look whatever w says. For status 1 with a usable
    // cartridge, bits 0x14 mean out, 0x0A mean low, and other bits mean ready. When the cartridge
    // is unusable and w is set, code 253 gives an empty bar with no icon, while 254 and 255 show
    // the out icon.
    struct Case { int nReal; unsigned w; bool fUsable; int nCode; L::Icon icon; L::Colour colour; bool fEmpty; };
    const Case cases[] = {
        {68, 0, true, 0, L::ICON_LOW, L::COLOUR_LOW, false},      // ink low status
        {68, 20, false, 253, L::ICON_LOW, L::COLOUR_LOW, false},
        {65, 0, true, 0, L::ICON_OUT, L::COLOUR_KEEP, true},
        {67, 10, true, 0, L::ICON_OUT, L::COLOUR_KEEP, true},
        {1, 0, true, 0, L::ICON_NONE, L::COLOUR_GRADE, false},    // no ink error
        {1, 0, false, 254, L::ICON_NONE, L::COLOUR_GRADE, false},
        {1, 20, true, 0, L::ICON_OUT, L::COLOUR_KEEP, true},      // 0x14
        {1, 4, true, 0, L::ICON_OUT, L::COLOUR_KEEP, true},
        {1, 10, true, 0, L::ICON_LOW, L::COLOUR_LOW, false},      // 0x0A
        {1, 2, true, 0, L::ICON_LOW, L::COLOUR_LOW, false},
        {1, 1, true, 0, L::ICON_NONE, L::COLOUR_GRADE, false},    // other bits: ready
        {1, 20, false, 253, L::ICON_NONE, L::COLOUR_KEEP, true},  // unreadable cartridge
        {1, 20, false, 254, L::ICON_OUT, L::COLOUR_KEEP, true},
        {1, 10, false, 255, L::ICON_OUT, L::COLOUR_KEEP, true},
    };
    for (const Case& c : cases) {
        const CBarLook l = BarLookFor(c.nReal, c.w, c.fUsable, c.nCode);
        EXPECT_EQ(l.icon, c.icon) << c.nReal << "/" << c.w << "/" << c.nCode;
        EXPECT_EQ(l.colour, c.colour) << c.nReal << "/" << c.w << "/" << c.nCode;
        EXPECT_EQ(l.fEmpty, c.fEmpty) << c.nReal << "/" << c.w << "/" << c.nCode;
    }
}

// Neither button shows before SetInkOrderButtons(1, ...). Turning the buttons off with a null
// caption hides them again but keeps the last caption in both panes.
TEST_F(DialogViewTest, InkOrderButtonsOnlyWithTheDriversKey) {
    struct Case { int nType; int nId; };
    const Case cases[] = {{LUM_DLGTYPE_POPUP, IDC_BUTTON_INKORDER}, {LUM_DLGTYPE_DETAIL, IDC_BUTTON_INKORDER},
                          {LUM_DLGTYPE_PROGRESS, IDC_PROGRESS_INKORDER}};
    for (const Case& c : cases) {
        CStatusWindowHost h(Resources(), ctx);
        h.Show(c.nType, nullptr, nullptr);
        EXPECT_FALSE(Visible(h.Window(), c.nId)) << c.nType;
        h.View().SetInkOrderButtons(1, L"Buy Ink Online");
        EXPECT_TRUE(Visible(h.Window(), c.nId)) << c.nType;
        EXPECT_TRUE(Enabled(h.Window(), c.nId)) << c.nType;
        EXPECT_STREQ(h.View().m_buttonView.m_inkOrder.m_strCaption, L"Buy Ink Online");
        h.View().SetInkOrderButtons(0, nullptr);
        EXPECT_FALSE(Visible(h.Window(), c.nId)) << c.nType;
        EXPECT_STREQ(h.View().m_progressView.m_inkOrder.m_strCaption, L"Buy Ink Online");
    }
    // Without the driver's caption the button keeps string 31299.
    EXPECT_STREQ(V().m_buttonView.m_inkOrder.m_strCaption, L"Order Ink");
}
