// The panes of the status window on a real template 102 window: the tips,
// the progress pane's job texts and buttons, the two ink forms and the
// switch between them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "monitor/globalinfo.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"
#include "statuswindow/viewhost.h"
#include "tests/winharness/stringmodule.h"

using namespace viewhost;

namespace {

// Loads the resource library once, through a function-local static, and returns the same handle on
// every later call. The handle is never freed here. SetUp asserts that it is non-null, so a
// missing library fails each fixture test before its body runs.
HMODULE Res() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

// Reads a dialog item's text into a 512-character buffer, and longer text is cut to fit. The
// buffer starts empty, so a failed read gives an empty string.
std::wstring ItemText(HWND hDlg, int nId) {
    wchar_t sz[512] = L"";
    GetDlgItemTextW(hDlg, nId, sz, 512);
    return sz;
}

// Expectations load strings through the same resource handle the window uses, so the tests compare
// against the resource table itself.
std::wstring ResString(UINT nId) {
    CRefString s;
    s.LoadString(nId, Res());
    return std::wstring(s);
}

// Each test gets a fresh host built on the shared resource library, with a fixed printer name and
// port. W() gives its window and V() its dialog view.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Res(), nullptr);
        ctx.pszPrinter = L"Lumen Test";
        ctx.pszPort = L"USB001";
        host = std::make_unique<CStatusWindowHost>(Res(), ctx);
        // The host must report exactly 1. Because this is an ASSERT inside SetUp, a failed
        // construction skips the test body.
        ASSERT_EQ(host->Initialized(), 1);
    }
    HWND W() const { return host->Window(); }
    CDialogView& V() { return host->View(); }
    CViewContext ctx;
    std::unique_ptr<CStatusWindowHost> host;
};

}  // namespace

// ------------------------------------------------------------ tips

TEST_F(PaneTest, TipsLoadTheRegularTipsAndKeepTheSpecialOneAside) {
    CTipView& t = V().m_tipView;
    // String 2203 is "5" and 2201/2202 exist: four regular tips.
    ASSERT_EQ(t.m_tips.size(), 4u);
    // Regular tip i pairs tip string 2300+i with help string 2400+i. The special tip is not among
    // these four; m_fSpecialPair only records that it is available.
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(t.m_tips[i].nTip, 2300 + i);
        EXPECT_EQ(t.m_tips[i].nHelp, 2400 + i);
    }
    EXPECT_TRUE(t.m_fSpecialPair);
    EXPECT_EQ(t.m_nNowIndex, 0);
    // On creation the first tip, index 0, is already shown, so the text control holds string 2300.
    EXPECT_EQ(ItemText(W(), IDC_TIPS_TEXT), ResString(2300));
}

TEST_F(PaneTest, NextTipWrapsAround) {
    CTipView& t = V().m_tipView;
    // Starting from index 0, five advances give 1, 2, 3, then wrap to 0 after the last of the four
    // tips, then 1. GetTipString then returns the tip at index 1, string 2301.
    const int expected[] = {1, 2, 3, 0, 1};
    for (int n : expected) {
        t.ChangeNextTip();
        EXPECT_EQ(t.m_nNowIndex, n);
    }
    CRefString s;
    t.GetTipString(s);
    EXPECT_EQ(std::wstring(s), ResString(2301));
}

TEST_F(PaneTest, SpecialTipFollowsTheInkEndWord) {
    CTipView& t = V().m_tipView;
    CProgressInfo progress;
    // A default job spec still yields job data, and SetViewStatus needs job data before it touches
    // the tip list (see the checks at the end of this test).
    MakeProgress(CJobSpec(), progress);
    struct Step { unsigned w; size_t nTips; bool fSpecialLast; };
    // Trace: 10 appends tip 2201 (4→5), and a second 10 does not append it again. 20 keeps it, and
    // 0 drops it (5→4). Either bit on its own, 2 or 8, appends it again.
    const Step steps[] = {
        {10, 5, true},    // bits 1 and 3: added at the end
        {10, 5, true},    // only once
        {20, 5, true},    // other bits leave it
        {0, 4, false},    // removed
        {2, 5, true},
        {8, 5, true},
        {0, 4, false},
    };
    for (const Step& s : steps) {
        CStatusSpec spec;
        spec.wInkEnd = s.w;
        auto pStatus = MakeStatus(spec);
        t.SetViewStatus(pStatus.get(), &progress);
        ASSERT_EQ(t.m_tips.size(), s.nTips) << s.w;
        EXPECT_EQ(t.m_tips.back().nTip == 2201, s.fSpecialLast) << s.w;
    }
    // Removing the tip shown steps back to the one before.
    CStatusSpec spec;
    spec.wInkEnd = 10;
    auto pLow = MakeStatus(spec);
    t.SetViewStatus(pLow.get(), &progress);
    // After wInkEnd 10 the special tip is the fifth entry, at index 4. Removing it while it is
    // shown leaves four tips, and the index falls back to 3, the last regular tip.
    t.m_nNowIndex = 4;
    spec.wInkEnd = 0;
    auto pReady = MakeStatus(spec);
    t.SetViewStatus(pReady.get(), &progress);
    EXPECT_EQ(t.m_nNowIndex, 3);
    // Without job data or without a record nothing changes.
    t.SetViewStatus(pLow.get(), nullptr);
    EXPECT_EQ(t.m_tips.size(), 4u);
    // fBuffer false gives a status without a record. Even with wInkEnd 10 the list stays at four.
    spec.fBuffer = false;
    spec.wInkEnd = 10;
    auto pNoRecord = MakeStatus(spec);
    t.SetViewStatus(pNoRecord.get(), &progress);
    EXPECT_EQ(t.m_tips.size(), 4u);
}

TEST_F(PaneTest, TipChangesEveryFiveTicksUnlessTheJobIsAboutToEnd) {
    CTipView& t = V().m_tipView;
    auto pStatus = MakeStatus(CStatusSpec());
    // With no time-left flag the tip always changes. With the flag, 125 and 15 seconds change it,
    // while 14, 10 and 0 do not, so the cutoff lies between 14 and 15 seconds left.
    struct Case { bool fTimeLeft; DWORD dwSeconds; bool fChanges; };
    const Case cases[] = {{false, 0, true}, {true, 125, true}, {true, 15, true}, {true, 14, false}, {true, 10, false},
                          {true, 0, false}};
    for (const Case& c : cases) {
        CProgressInfo progress;
        CJobSpec job;
        job.fTimeLeft = c.fTimeLeft;
        job.dwSecondsLeft = c.dwSeconds;
        MakeProgress(job, progress);
        t.SetViewStatus(pStatus.get(), &progress);
        const int nBefore = t.m_nNowIndex;
        // The tick counter is reset in every case so timer calls from earlier cases cannot shift
        // the count. The first kTicks-1 calls leave the tip alone, and the kTicks-th decides.
        // Either way the counter is back at kTicks afterwards.
        t.m_nTicks = CTipView::kTicks;
        for (int i = 0; i < CTipView::kTicks - 1; ++i) t.OnTipTimer();
        EXPECT_EQ(t.m_nNowIndex, nBefore) << "four ticks never change the tip";
        t.OnTipTimer();
        EXPECT_EQ(t.m_nNowIndex != nBefore, c.fChanges) << c.fTimeLeft << "/" << c.dwSeconds;
        EXPECT_EQ(t.m_nTicks, CTipView::kTicks);
    }
}

TEST_F(PaneTest, ANewJobShowsTheNextTip) {
    CTipView& t = V().m_tipView;
    auto pStatus = MakeStatus(CStatusSpec());
    CProgressInfo progress;
    CJobSpec job;
    job.dwJobId = 7;
    MakeProgress(job, progress);
    t.SetViewStatus(pStatus.get(), &progress);   // the first status only marks
    EXPECT_EQ(t.m_nNowIndex, 0);
    t.SetViewStatus(pStatus.get(), &progress);   // same job
    EXPECT_EQ(t.m_nNowIndex, 0);
    // A different job id counts as a new job. It advances the tip from 0 to 1, and the text
    // control switches to string 2301.
    job.dwJobId = 8;
    MakeProgress(job, progress);
    t.SetViewStatus(pStatus.get(), &progress);
    EXPECT_EQ(t.m_nNowIndex, 1);
    EXPECT_EQ(ItemText(W(), IDC_TIPS_TEXT), ResString(2301));
}

TEST_F(PaneTest, HidingAndShowingTheTipsRestartsAtTheFirst) {
    CTipView& t = V().m_tipView;
    // Showing the progress layout starts the tip timer, seen as a non-zero timer id.
    host->Show(LUM_DLGTYPE_PROGRESS, nullptr, nullptr);
    EXPECT_NE(t.m_uTimer, 0u);
    t.ChangeNextTip();
    t.ChangeNextTip();
    // Hiding kills the timer and resets the index to -1. Because of that, the first advance after
    // showing again lands on index 0, not on the index reached before hiding.
    t.ShowWindow(0);
    EXPECT_EQ(t.m_uTimer, 0u);
    EXPECT_EQ(t.m_nNowIndex, -1);
    t.ShowWindow(1);
    EXPECT_NE(t.m_uTimer, 0u);
    t.ChangeNextTip();
    EXPECT_EQ(t.m_nNowIndex, 0);
}

TEST_F(PaneTest, FoldedTipsShortenThePane) {
    host->Show(LUM_DLGTYPE_PROGRESS, nullptr, nullptr);
    CTipView& t = V().m_tipView;
    RECT rc{};
    GetWindowRect(W(), &rc);
    // This is the whole window's height with the tips open, the baseline for the resize check
    // below.
    const int nOpen = rc.bottom - rc.top;
    int cx = 0, cyOpen = 0, cyFolded = 0;
    t.GetViewSize(cx, cyOpen);
    // Folding hides the tip text but keeps its toggle button, and the pane then reports a smaller
    // height.
    t.ShowTips(0);
    t.GetViewSize(cx, cyFolded);
    EXPECT_LT(cyFolded, cyOpen);
    EXPECT_FALSE(IsPaneItemVisible(W(), IDC_TIPS_TEXT));
    EXPECT_TRUE(IsPaneItemVisible(W(), IDC_TIPS_BTN));
    // Resizing must shrink the window by exactly the pane's loss. For example, a pane that drops
    // from 120 to 80 pixels must leave the window 40 pixels shorter.
    V().ChangeDialogSize();
    GetWindowRect(W(), &rc);
    EXPECT_EQ(rc.bottom - rc.top, nOpen - (cyOpen - cyFolded));
}

// ------------------------------------------------------------ progress pane

TEST_F(PaneTest, ProgressPaneShowsTheJob) {
    auto pStatus = MakeStatus(CStatusSpec());
    // 62*60 = 3720 seconds is shown in minutes and 45 seconds in seconds. With fTimeLeft false the
    // control is cleared, even though a time is set.
    struct Case { DWORD dwSeconds; bool fFlag; const wchar_t* pszTime; };
    const Case cases[] = {{62 * 60, true, L"About 62 minutes left"}, {45, true, L"About 45 seconds left"},
                          {45, false, L""}};
    for (const Case& c : cases) {
        CProgressInfo progress;
        CJobSpec job;
        job.dwSecondsLeft = c.dwSeconds;
        job.fTimeLeft = c.fFlag;
        MakeProgress(job, progress);
        // Show and then an update in every case, so the time text reflects that case's job data.
        host->Show(LUM_DLGTYPE_PROGRESS, pStatus.get(), &progress);
        V().SetViewStatus(pStatus.get(), &progress);
        EXPECT_EQ(ItemText(W(), IDC_PROGRESS_TIMELEFT), c.pszTime);
    }
    // The remaining fields come from the default job spec and are the same in every case. Its
    // sheet counts also set the bar to a range of 12 with position 3.
    EXPECT_EQ(ItemText(W(), IDC_PROGRESS_DOCUMENT), L"Holiday pictures.pdf");
    EXPECT_EQ(ItemText(W(), IDC_PROGRESS_PAGES), L"Printed: 1 of 4 sheets");
    EXPECT_EQ(ItemText(W(), IDC_PROGRESS_PAPER), L"Paper type : Plain Paper\r\nPaper size : A4 210 x 297 mm\r\n");
    EXPECT_EQ(V().m_progressView.m_bar.m_nMax, 12);
    EXPECT_EQ(V().m_progressView.m_bar.m_nPos, 3);
}

// The job texts come from the resource library and may be translated: one
// whose conversions do not fit the counts shows nothing, and nothing reads
// an argument that was not passed.
TEST(ProgressPaneTexts, TranslationsThatDoNotFitTheCountsShowNothing) {
    // Each case patches one string in a copy of the resource library and runs it against every
    // entry below. An empty entry keeps the fitting translation and expects its formatted text.
    // Every other entry replaces the string with conversions that do not fit the passed counts and
    // types, and expects an empty control.
    struct Case { UINT nId; DWORD dwSeconds; int nControl; const wchar_t* pszText; const wchar_t* pszShown; };
    const Case cases[] = {
        {1700, 125, IDC_PROGRESS_PAGES, L"Sheet %d / %d", L"Sheet 1 / 4"},
        {1702, 62 * 60, IDC_PROGRESS_TIMELEFT, L"%d min", L"62 min"},
        {1703, 45, IDC_PROGRESS_TIMELEFT, L"%03d s (100%%)", L"045 s (100%)"},
    };
    for (const Case& c : cases)
        for (const wchar_t* pszHostile : {L"", L"%s", L"%n", L"%d%d%d", L"%*d", L"%ls"}) {
            const std::wstring sText = *pszHostile ? pszHostile : c.pszText;
            // The wide text is narrowed one code unit at a time, only for the failure message.
            SCOPED_TRACE(testing::Message() << c.nId << " \"" << std::string(sText.begin(), sText.end()) << "\"");
            winharness::CStringPatchedModule res(L"lumres.dll", c.nId, sText);
            ASSERT_NE(res.Get(), nullptr);
            // A fresh host for each patched library, so every run formats with its own string
            // table.
            CStatusWindowHost host(res.Get(), CViewContext());
            ASSERT_EQ(host.Initialized(), 1);
            CProgressInfo progress;
            CJobSpec job;
            job.dwSecondsLeft = c.dwSeconds;
            MakeProgress(job, progress);
            // With a null status, the progress view formats the job texts from the progress info
            // alone. In the 1703 case, %03d turns 45 into 045 and %% becomes one percent sign.
            host.View().m_progressView.SetViewStatus(nullptr, &progress);
            EXPECT_EQ(ItemText(host.Window(), c.nControl), *pszHostile ? L"" : c.pszShown);
        }
}

TEST_F(PaneTest, ProgressBarWithoutATotalStaysEmpty) {
    struct Case { DWORD dwDone, dwTotal; int nMax, nPos; };
    // A total of 0 or 0xFFFFFFFF gives a range of 0..100 with position 0, whatever has been done.
    // A real total sets the maximum and passes the done count through unchanged, even 12 against a
    // total of 10.
    const Case cases[] = {{5, 0, 100, 0}, {0, 10, 10, 0}, {10, 10, 10, 10}, {5, 0xFFFFFFFF, 100, 0}, {12, 10, 10, 12}};
    for (const Case& c : cases) {
        CProgressInfo progress;
        CJobSpec job;
        job.dwDone = c.dwDone;
        job.dwTotal = c.dwTotal;
        MakeProgress(job, progress);
        V().m_progressView.SetViewStatus(nullptr, &progress);
        EXPECT_EQ(V().m_progressView.m_bar.m_nMin, 0);
        EXPECT_EQ(V().m_progressView.m_bar.m_nMax, c.nMax) << c.dwDone << "/" << c.dwTotal;
        EXPECT_EQ(V().m_progressView.m_bar.m_nPos, c.nPos) << c.dwDone << "/" << c.dwTotal;
    }
}

TEST_F(PaneTest, PausedJobShowsResumeAndTheOverlay) {
    CProgressView& p = V().m_progressView;
    host->Show(LUM_DLGTYPE_PROGRESS, nullptr, nullptr);
    CProgressInfo progress;
    CJobSpec job;
    job.dwJobStatus = NVM_JOBSTATUS_PAUSED;
    MakeProgress(job, progress);
    // The pause button is disabled first, so the check below shows that the paused update enables
    // it again.
    EnableWindow(GetDlgItem(W(), IDC_PRNPAUSE_BTN), FALSE);
    p.SetViewStatus(nullptr, &progress);
    EXPECT_EQ(ItemText(W(), IDC_PRNPAUSE_BTN), L"Resume");
    // A paused job sets a blinking overlay icon 640 at x 32 on the job picture.
    EXPECT_EQ(p.m_picture.m_overlay.nIconId, 640);
    EXPECT_EQ(p.m_picture.m_overlay.x, 32);
    EXPECT_EQ(p.m_picture.m_overlay.fBlink, 1);
    EXPECT_TRUE(IsPaneItemEnabled(W(), IDC_PRNPAUSE_BTN)) << "enabled again with the stop button enabled";
    // Status 0 turns the button back to Pause and clears the overlay id to 0.
    job.dwJobStatus = 0;
    MakeProgress(job, progress);
    p.SetViewStatus(nullptr, &progress);
    EXPECT_EQ(ItemText(W(), IDC_PRNPAUSE_BTN), L"Pause");
    EXPECT_EQ(p.m_picture.m_overlay.nIconId, 0);
    // Nothing without job data.
    CProgressInfo none;
    // Progress info that was never filled leaves the button as it was.
    p.SetViewStatus(nullptr, &none);
    EXPECT_EQ(ItemText(W(), IDC_PRNPAUSE_BTN), L"Pause");
}

// ------------------------------------------------------------ ink panes

namespace {
// Fills anLevels from index 0 in list order and sets nInkCount to the number of levels given. For
// example, {35, 60, 90} makes a three-ink status.
CStatusSpec InkSpec(std::initializer_list<int> levels, unsigned wInkEnd, int nShutOff = 0) {
    CStatusSpec s;
    s.nInkCount = static_cast<int>(levels.size());
    int i = 0;
    for (int v : levels) s.anLevels[i++] = v;
    s.wInkEnd = wInkEnd;
    s.nShutOffMode = nShutOff;
    return s;
}
}  // namespace

TEST_F(PaneTest, InkFormsFromTheStatus) {
    struct Case {
        CStatusSpec spec;
        int nGaugeState, nGaugeLevel;   // level -1: not checked
        int nBarPos;
        COLORREF crBar;
        UINT nBarIcon;
        const char* pszWhy;
    };
    // COLORREF is 0x00BBGGRR, so 0x00FF00 is green, 0x00FFFF (red plus green) is yellow and
    // 0x999999 is grey.
    const COLORREF kGreen = 0x00FF00, kYellow = 0x00FFFF, kGrey = 0x999999;
    CStatusSpec low68 = InkSpec({35, 8, 60, 90}, 0);
    low68.nRealStatusNo = 68;
    CStatusSpec out65 = InkSpec({35, 8, 60, 90}, 0);
    out65.nRealStatusNo = 65;
    CStatusSpec noRecord;
    noRecord.fBuffer = false;
    // Traces: with lowest level 8 the gauge is low and draws 8, while the bar shows 10 in yellow.
    // A level of 0 is out, yet the gauge draws 1 and the bar 0. Levels 253 and 254 give two
    // different error states. A three-ink status for a four-ink model, shut-off mode 2 and no
    // record all give the grey, full bar. Statuses 68 and 65 keep the gauge ready but colour the
    // bar and add the icons.
    const Case cases[] = {
        {InkSpec({35, 8, 60, 90}, 10), GAUGE_LOW, 8, 10, kYellow, 15110, "lowest 8: low"},
        {InkSpec({0, 50, 50, 50}, 20), GAUGE_OUT, 1, 0, kYellow, 15111, "empty cartridge"},
        {InkSpec({80, 60, 70, 90}, 0), GAUGE_READY, 60, 60, kGreen, 0, "ready"},
        {InkSpec({35, 253, 60, 90}, 20), GAUGE_ERROR_NOICON, -1, 0, kGreen, 0, "unreadable cartridge"},
        {InkSpec({35, 254, 60, 90}, 20), GAUGE_ERROR, -1, 0, kGreen, 15111, "cartridge error"},
        {InkSpec({35, 60, 90}, 0), GAUGE_NOSTATUS, -1, 100, kGrey, 0, "three inks for four"},
        {InkSpec({35, 8, 60, 90}, 0, 2), GAUGE_NOSTATUS, -1, 100, kGrey, 0, "shut-off mode 2"},
        {noRecord, GAUGE_NOSTATUS, -1, 100, kGrey, 0, "no record"},
        {low68, GAUGE_READY, 8, 10, kYellow, 15110, "status 68"},
        {out65, GAUGE_READY, 8, 0, kYellow, 15111, "status 65"},
    };
    // Each case builds its own host with warning level 20, so no form or gauge state carries over
    // from the case before.
    for (const Case& c : cases) {
        CStatusWindowHost h(Res(), ctx);
        h.View().SetInkWarningLevel(20);
        auto pStatus = MakeStatus(c.spec);
        h.Show(LUM_DLGTYPE_DETAIL, pStatus.get(), nullptr);
        h.View().SetViewStatus(pStatus.get(), nullptr);
        const CInkTankView& g = h.View().m_inkView.m_gaugeForm;
        const CShutOffView& b = h.View().m_inkView.m_barForm;
        EXPECT_EQ(g.m_gauge.State(), c.nGaugeState) << c.pszWhy;
        if (c.nGaugeLevel >= 0) {
            EXPECT_EQ(g.m_gauge.DrawnLevel(), c.nGaugeLevel) << c.pszWhy;
        }
        EXPECT_EQ(b.m_bar.m_nPos, c.nBarPos) << c.pszWhy;
        EXPECT_EQ(b.m_bar.m_crBar, c.crBar) << c.pszWhy;
        EXPECT_EQ(b.m_bar.HasIcon() ? b.m_bar.Icon().nIconId : 0u, c.nBarIcon) << c.pszWhy;
    }
}

TEST_F(PaneTest, ShutOffModeChoosesTheForm) {
    CInkTankViewSwitch& s = V().m_inkView;
    auto pGauge = MakeStatus(InkSpec({50, 50, 50, 50}, 0, 0));
    host->Show(LUM_DLGTYPE_DETAIL, pGauge.get(), nullptr);
    EXPECT_EQ(s.m_nForm, CInkTankViewSwitch::FORM_GAUGE);
    struct Step { int nShutOff; int nForm; bool fGauge; };
    // Mode 1 shows the bar form and mode 0 the gauge. Mode 2 takes the default form, which is the
    // gauge here, because the fixture's context has no profile.
    const Step steps[] = {{1, 1, false}, {0, 0, true}, {1, 1, false}, {2, 0, true}};
    for (const Step& st : steps) {
        auto p = MakeStatus(InkSpec({50, 50, 50, 50}, 0, st.nShutOff));
        V().SetViewStatus(p.get(), nullptr);
        EXPECT_EQ(s.m_nForm, st.nForm) << st.nShutOff;
        // In every step the gauge control and the bar item are exact opposites, while the switch
        // itself stays shown.
        EXPECT_EQ(IsWindowVisible(s.m_gaugeForm.m_gauge.GetSafeHwnd()) != 0, st.fGauge) << st.nShutOff;
        EXPECT_EQ(IsPaneItemVisible(W(), IDC_INK_BAR), !st.fGauge) << st.nShutOff;
        EXPECT_TRUE(s.IsShown()) << st.nShutOff;
        // The detail layout's cartridge button stays whichever form shows.
        EXPECT_TRUE(IsPaneItemVisible(W(), IDC_VREXINFO_BTN)) << st.nShutOff;
    }
}

TEST_F(PaneTest, CartridgeButtonWaitsWhileThePrinterCannotAnswer) {
    CStatusSpec spec = InkSpec({50, 50, 50, 50}, 0);
    spec.nRealStatusNo = 16;
    auto p16 = MakeStatus(spec);
    // The button is disabled first, so only the view's own update can enable it. Status 16 must
    // leave it disabled, and status 1 enables it.
    EnableWindow(GetDlgItem(W(), IDC_VREXINFO_BTN), FALSE);
    host->Show(LUM_DLGTYPE_DETAIL, p16.get(), nullptr);
    V().SetViewStatus(p16.get(), nullptr);
    EXPECT_FALSE(IsPaneItemEnabled(W(), IDC_VREXINFO_BTN));
    spec.nRealStatusNo = 1;
    auto p1 = MakeStatus(spec);
    V().SetViewStatus(p1.get(), nullptr);
    EXPECT_TRUE(IsPaneItemEnabled(W(), IDC_VREXINFO_BTN));
}

// Both forms move the pane's shared controls: they must travel with the
// pane once, not once per form.
TEST_F(PaneTest, InkControlsMoveOnceWithThePane) {
    CInkTankViewSwitch& s = V().m_inkView;
    const int ids[] = {IDC_INK_CAPTION, IDC_VREXINFO_BTN, IDC_INK_REMAINCOUNT, IDC_INK_BAR, IDC_INK_LABEL1,
                       IDC_INK_FRAME, IDC_INK_BARFRAME};
    std::vector<int> offsets;
    // Each shared control's top is recorded relative to the pane's own y. If both forms moved
    // these controls, a pane move would shift them twice and these offsets would change.
    for (int nId : ids) offsets.push_back(WindowTopOfItem(W(), nId) - s.m_ptPos.y);
    RECT rcWnd{}, rcGauge{};
    auto gaugeOffset = [&] {
        GetWindowRect(W(), &rcWnd);
        GetWindowRect(s.m_gaugeForm.m_gauge.GetSafeHwnd(), &rcGauge);
        // The gauge's top is taken in window terms and made relative to the pane's y, the same way
        // as the shared controls.
        return rcGauge.top - rcWnd.top - s.m_ptPos.y;
    };
    const int nGauge = gaugeOffset();
    const int nStart = s.m_ptPos.y;
    // The progress window stacks the progress pane above the ink pane; the
    // detail window puts the ink pane back below the status pane.
    for (int nType : {LUM_DLGTYPE_PROGRESS, LUM_DLGTYPE_DETAIL}) {
        // Each layout places the pane anew, and every offset must come out the same as before.
        host->Show(nType, nullptr, nullptr);
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_EQ(WindowTopOfItem(W(), ids[i]) - s.m_ptPos.y, offsets[i]) << "type " << nType << " control " << ids[i];
        EXPECT_EQ(gaugeOffset(), nGauge) << "type " << nType;
        if (nType == LUM_DLGTYPE_PROGRESS) {
            // The progress layout really moves the pane, so unchanged offsets here show the
            // controls moved with it exactly once.
            EXPECT_NE(s.m_ptPos.y, nStart);
        }
    }
}

// ------------------------------------------------------------ status pane

TEST_F(PaneTest, StatusPictureAndItsBlinkingOverlay) {
    CStatusView& st = V().m_statusView;
    host->Show(LUM_DLGTYPE_DETAIL, nullptr, nullptr);
    struct Step { int nIconState; UINT nFrame; int nOverlay; bool fBlinking; const char* pszWhy; };
    // Blinking is judged by a non-zero timer id. Icon state 3 gives frame 512 with overlay 824.
    // State 9 keeps the frame and swaps the overlay. States 1 and 5 give other frames with no
    // overlay and stop the timer.
    const Step steps[] = {
        {3, 512, 824, true, "overlay starts blinking"},
        {3, 512, 824, true, "the same status keeps it blinking"},
        {9, 512, 825, true, "another overlay on the same picture"},
        {1, 511, 0, false, "no overlay: still picture"},
        {3, 512, 824, true, "new picture and overlay"},
        {5, 510, 0, false, "overlay removed with the picture change"},
    };
    for (const Step& s : steps) {
        CStatusSpec spec;
        spec.nIconState = s.nIconState;
        auto p = MakeStatus(spec);
        V().SetViewStatus(p.get(), nullptr);
        EXPECT_EQ(st.m_printer.m_nCurrent, s.nFrame) << s.pszWhy;
        EXPECT_EQ(st.m_printer.m_overlay.nIconId, s.nOverlay) << s.pszWhy;
        EXPECT_EQ(st.m_printer.m_uTimer != 0, s.fBlinking) << s.pszWhy;
    }
}

TEST_F(PaneTest, TroubleshootingButtonOnlyForAStatusWithAGuide) {
    host->Show(LUM_DLGTYPE_DETAIL, nullptr, nullptr);
    struct Case { DWORD dwTs; bool fShown; };
    // Type 0 hides and disables both the button and the status icon, and 2, 3 and 4 show and
    // enable them. The sequence alternates, so both directions are checked.
    const Case cases[] = {{2, true}, {0, false}, {3, true}, {4, true}, {0, false}};
    for (const Case& c : cases) {
        CStatusSpec spec;
        spec.dwTsType = c.dwTs;
        auto p = MakeStatus(spec);
        V().SetViewStatus(p.get(), nullptr);
        for (int nId : {IDC_TROUBLE_SHOOT_BTN, IDC_STATUS_ICON}) {
            EXPECT_EQ(IsPaneItemVisible(W(), nId), c.fShown) << c.dwTs << " " << nId;
            EXPECT_EQ(IsPaneItemEnabled(W(), nId), c.fShown) << c.dwTs << " " << nId;
        }
    }
    // Texts of the status.
    EXPECT_EQ(ItemText(W(), IDC_STATUS_TEXT), ResString(3004));
    EXPECT_EQ(ItemText(W(), IDC_STATUS_OUTLINE), ResString(3504));
}

TEST_F(PaneTest, LayoutTwoMovesTheStatusTextUpToThePicture) {
    CStatusView& st = V().m_statusView;
    // In the popup layout the status text sits below the printer picture. The detail layout lines
    // up their tops and sets mode 2, and going back to popup restores the gap.
    host->Show(LUM_DLGTYPE_POPUP, nullptr, nullptr);
    RECT rcText{}, rcPicture{};
    auto top = [&](int nId, RECT& rc) {
        GetWindowRect(GetDlgItem(W(), nId), &rc);
        return rc.top;
    };
    EXPECT_GT(top(IDC_STATUS_TEXT, rcText), top(IDC_STATUS_PRINTER, rcPicture));
    V().ChangeDialogType(LUM_DLGTYPE_DETAIL);
    EXPECT_EQ(top(IDC_STATUS_TEXT, rcText), top(IDC_STATUS_PRINTER, rcPicture));
    EXPECT_EQ(st.m_nMode, 2);
    V().ChangeDialogType(LUM_DLGTYPE_POPUP);
    EXPECT_GT(top(IDC_STATUS_TEXT, rcText), top(IDC_STATUS_PRINTER, rcPicture));
    // The document line is empty after each layout change and filled by the next status.
    EXPECT_EQ(ItemText(W(), IDC_STATUS_DOCUMENT), L"");
    CProgressInfo progress;
    MakeProgress(CJobSpec(), progress);
    auto p = MakeStatus(CStatusSpec());
    // The next status with progress info writes the document name from the default job spec.
    V().SetViewStatus(p.get(), &progress);
    EXPECT_EQ(ItemText(W(), IDC_STATUS_DOCUMENT), L"Holiday pictures.pdf");
}

// ------------------------------------------------------------ what the context gives

namespace {

// Writes the narrow text's bytes as they are into a new temp file named with the prefix lvw, and
// returns its path. GetTempFileNameW creates the file and CREATE_ALWAYS truncates it; strlen
// leaves out the terminating zero.
std::wstring TempProfile(const char* pszText) {
    wchar_t szDir[MAX_PATH], szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szDir);
    GetTempFileNameW(szDir, L"lvw", 0, szPath);
    HANDLE h = CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD cb = 0;
    WriteFile(h, pszText, static_cast<DWORD>(strlen(pszText)), &cb, nullptr);
    CloseHandle(h);
    return szPath;
}

}  // namespace

TEST(ViewContext, ProfileGivesTheInkCountAndTheDefaultForm) {
    // The profile section is named after the model and gives three inks and the bar form as
    // default. Both forms then take 3 as their ink count.
    const std::wstring sProfile = TempProfile("[MODEL9]\r\nINKCOLORNUM=3\r\nShutOffDefON=1\r\n");
    CViewContext ctx;
    ctx.pszProfile = sProfile.c_str();
    ctx.pszModel = L"MODEL9";
    ctx.pszPrinter = L"Lumen Test";
    CStatusWindowHost host(Res(), ctx);
    ASSERT_EQ(host.Initialized(), 1);
    CInkTankViewSwitch& s = host.View().m_inkView;
    EXPECT_EQ(s.m_nDefaultForm, CInkTankViewSwitch::FORM_BAR);
    EXPECT_EQ(s.m_gaugeForm.m_nInkColors, 3);
    EXPECT_EQ(s.m_barForm.m_nInkColors, 3);
    // A status of three inks is this model's own; shut-off mode 2 asks for the default.
    auto p = MakeStatus(InkSpec({40, 30, 50}, 0, 2));
    // Shut-off mode 2 resolves to the profile's default, which is the bar form.
    host.Show(LUM_DLGTYPE_DETAIL, p.get(), nullptr);
    EXPECT_EQ(s.m_nForm, CInkTankViewSwitch::FORM_BAR);
    // Mode 0 shows the gauge, drawn at the lowest level, 30. Three inks match this model's count,
    // so the state is ready, unlike the three-for-four case above.
    auto p3 = MakeStatus(InkSpec({40, 30, 50}, 0, 0));
    host.View().SetViewStatus(p3.get(), nullptr);
    EXPECT_EQ(s.m_gaugeForm.m_gauge.DrawnLevel(), 30);
    EXPECT_EQ(s.m_gaugeForm.m_gauge.State(), GAUGE_READY);
    // The host has already read the profile, so the file can go. The checks after this use a null
    // context.
    DeleteFileW(sProfile.c_str());
    // Without a profile: the library's ink count and the gauge form.
    EXPECT_EQ(ContextInkColorCount(nullptr), GlobalInfo().INKCOLORNUM);
    EXPECT_EQ(ContextShutOffDefault(nullptr), 0);
}

TEST(ViewContext, DisplayTipsOfThePrinterKey) {
    const wchar_t* kKey = L"Software\\LumViewTest\\Printer";
    struct Case { DWORD dwValue; bool fWrite; int fTips; };
    // A written 0 turns the tips off and a written 1 turns them on. With no value written they
    // default to on.
    const Case cases[] = {{0, true, 0}, {1, true, 1}, {0, false, 1}};
    for (const Case& c : cases) {
        // The key is deleted first so that each case sees only the value it writes.
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        if (c.fWrite)
            RegSetValueExW(hKey, L"DisplayTips", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.dwValue), sizeof(DWORD));
        RegCloseKey(hKey);
        CViewContext ctx;
        ctx.pszPrinterKey = kKey;
        EXPECT_EQ(ContextDisplayTips(&ctx), c.fTips);
        CStatusWindowHost host(Res(), ctx);
        EXPECT_EQ(host.View().m_tipView.m_fTipsShown, c.fTips);
        host.Show(LUM_DLGTYPE_PROGRESS, nullptr, nullptr);
        // The tip text is visible only when the setting came out as 1.
        EXPECT_EQ(IsPaneItemVisible(host.Window(), IDC_TIPS_TEXT), c.fTips == 1);
    }
    // RegDeleteKeyW removes only keys without subkeys, so the leaf key is removed before its
    // parent.
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\LumViewTest");
}
