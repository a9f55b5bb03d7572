// The double-sided notice against a job of the simulated progress interface
// that waits for the user: its results as cases, the hand-over of the
// follower's notices, the partner registration with the status window, the
// owner kept at the notice's place, and both layouts captured and probed.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "monitor/globalinfo.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "standins/vuzid/lumsim.h"
#include "statuswindow/doublesides.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr DWORD kJob = 91;

// A script step that never finishes: the script's time limit then ends a
// dialog that would not end by itself.
void KeepTimeLimit(CUiScript& script) {
    script.Then([](CUiScript&) { return false; });
}

// A hidden top-level window in the status window's place: records what the
// notice sends it.
class COwnerWindow {
public:
    COwnerWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumWaitTestOwner";
        RegisterClassW(&wc);   // a second registration of the class fails harmlessly
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 120, 90, 300, 200, nullptr, nullptr,
                                 wc.hInstance, this);
    }
    ~COwnerWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    COwnerWindow(const COwnerWindow&) = delete;
    COwnerWindow& operator=(const COwnerWindow&) = delete;
    HWND Handle() const { return m_hWnd; }
    std::vector<CNotice> received;
    std::vector<LPARAM> Partners() const {
        std::vector<LPARAM> v;
        for (const CNotice& n : received)
            if (n.uMsg == WM_SETPARTNERWND) v.push_back(n.lParam);
        return v;
    }
    size_t Count(UINT uMsg) const {
        size_t n = 0;
        for (const CNotice& r : received) n += r.uMsg == uMsg;
        return n;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == WM_NCCREATE)
            SetWindowLongPtrW(hWnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* p = reinterpret_cast<COwnerWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (p && (uMsg == WM_SETPARTNERWND || uMsg == WM_PROGRESSIF_WAIT)) {
            p->received.push_back({uMsg, wParam, lParam});
            return 0;
        }
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    HWND m_hWnd = nullptr;
};

class DoubleSidesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsOk());
        m_hRes.Reset(LoadLibraryW(L"lumres.dll"));
        ASSERT_TRUE(m_hRes.IsValid());
        m_hDialogBefore = LumDialogModule();
        m_hBitmapBefore = LumBitmapModule();
        m_hStringBefore = GetLumResourceModule();
        LumSetDialogModule(m_hRes.Get());
        LumSetBitmapModule(m_hRes.Get());
        SetLumResourceModule(m_hRes.Get());
        ProgressMeterSetTickForTest(20);
        m_sPrinter = ProgressTestName(L"Duplex");
        ASSERT_NE(m_owner.Handle(), nullptr);
    }
    void TearDown() override {
        if (m_pMeter) m_pMeter->Destroy();
        m_pMeter.reset();
        ProgressMeterSetTickForTest(0);
        LumSetDialogModule(m_hDialogBefore);
        LumSetBitmapModule(m_hBitmapBefore);
        SetLumResourceModule(m_hStringBefore);
    }

    // A job that waits with the flags given, followed with the test's notice
    // window; true once the follower holds the wait.
    bool StartWaitingJob(DWORD dwFlags) {
        if (m_pMeter) m_pMeter->Destroy();
        m_pMeter.reset();
        if (!ProgSimNewJob(m_sPrinter.c_str(), kJob)) return false;
        ProgSimSetText(m_sPrinter.c_str(), L"State", L"printing");
        ProgSimSetNumber(m_sPrinter.c_str(), L"Wait", dwFlags);
        m_pMeter = std::make_unique<CProgressMeter>();
        if (m_pMeter->Initialize(m_sPrinter.c_str(), L"LPT1:") != 1) return false;
        m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(m_notice.Handle()));
        if (!m_pMeter->AddPMJob(kJob, 1)) return false;
        const size_t nBefore = m_notice.Count(WM_PROGRESSIF_WAIT);
        return m_notice.PumpUntil([&] { return m_notice.Count(WM_PROGRESSIF_WAIT) > nBefore; }, lumtest::WindowMs()) &&
               m_pMeter->GetWaitReason(nullptr);
    }

    struct CRun {
        int nResult = -5;
        bool fShown = false;          // the notice was on screen
        bool fTookNotices = false;    // the follower's notice window was the notice
        bool fTimedOut = false;
        HWND hDialog = nullptr;
    };
    // Runs the notice for wait reason dwReason; act() runs once it is on screen.
    CRun Run(DWORD dwReason, const std::function<void(HWND, CDoubleSidesDlg&)>& act, CDoubleSidesDlg* pDlg = nullptr) {
        CRun run;
        CDoubleSidesDlg own(m_owner.Handle());
        CDoubleSidesDlg& dlg = pDlg ? *pDlg : own;
        dlg.m_hOwner = m_owner.Handle();
        dlg.m_richEdit.Reset(LoadLibraryW(L"RichEd32.Dll"));
        CUiScript script(lumtest::WindowMs());
        script.Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            if (!h || !IsWindowVisible(h)) return false;
            run.fShown = true;
            run.hDialog = h;
            run.fTookNotices = m_pMeter && m_pMeter->GetParam() == h;
            act(h, dlg);
            return true;
        });
        script.Start();
        run.nResult = dlg.DoModal(dwReason, m_pMeter.get(), 1, m_sPrinter.c_str(), kJob);
        run.fTimedOut = script.TimedOut();
        if (run.fTimedOut) DrainQuit();
        return run;
    }

    CProgressSandbox m_sandbox{true};
    CLibrary m_hRes;
    HMODULE m_hDialogBefore = nullptr, m_hBitmapBefore = nullptr, m_hStringBefore = nullptr;
    std::wstring m_sPrinter;
    CNoticeWindow m_notice;
    COwnerWindow m_owner;
    std::unique_ptr<CProgressMeter> m_pMeter;
};

struct CResultCase {
    const char* pszWhy;
    DWORD dwFlags;     // the job's wait flags
    DWORD dwReason;    // the reason the status window passes
    // What happens while the notice is on screen (null: it ends by itself).
    void (*pfnAct)(HWND hDlg);
    int nResult;
    bool fShown;
    size_t nForwardedWaits;   // WM_PROGRESSIF_WAIT the owner received
};

const CResultCase kResultCases[] = {
    {"continue", 0x4, 4, [](HWND h) { Click(h, CDoubleSidesDlg::IDC_DS_CONTINUE); }, LUM_WAIT_DONE, true, 0},
    {"the job goes on (a progress notice)", 0x4, 4,
     [](HWND h) { PostMessageW(h, WM_PROGRESSIF_STATUS, 0, LPARAM(kJob)); }, LUM_WAIT_STOPPED, true, 0},
    {"a further wait goes back to the status window", 0x4, 4,
     [](HWND h) { PostMessageW(h, WM_PROGRESSIF_WAIT, 0, LPARAM(kJob)); }, LUM_WAIT_STOPPED, true, 1},
    {"wait reason 2 ends at once", 0x4, 2, nullptr, LUM_WAIT_DONE, false, 0},
    {"the follower holds another reason", 0x2, 4, nullptr, LUM_WAIT_DONE, false, 0},
};

TEST_F(DoubleSidesTest, ResultsOfEachCase) {
    for (const CResultCase& c : kResultCases) {
        SCOPED_TRACE(c.pszWhy);
        ASSERT_TRUE(StartWaitingJob(c.dwFlags));
        m_owner.received.clear();
        const CRun run = Run(c.dwReason, [&](HWND h, CDoubleSidesDlg&) {
            if (c.pfnAct) c.pfnAct(h);
        });
        EXPECT_EQ(run.nResult, c.nResult);
        EXPECT_EQ(run.fShown, c.fShown);
        EXPECT_EQ(run.fTimedOut, false);
        // The follower's notices go back to the status window's place.
        EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());
        MSG msg{};
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));   // no quit left behind
        const std::vector<LPARAM> partners = m_owner.Partners();
        if (c.fShown) {
            EXPECT_TRUE(run.fTookNotices);
            // Registered while shown, unregistered at the end.
            ASSERT_EQ(partners.size(), 2u);
            EXPECT_EQ(partners[0], reinterpret_cast<LPARAM>(run.hDialog));
            EXPECT_EQ(partners[1], 0);
        } else {
            for (LPARAM l : partners) EXPECT_EQ(l, 0);   // never registered
        }
        MSG pending{};
        while (PeekMessageW(&pending, m_owner.Handle(), 0, 0, PM_REMOVE)) DispatchMessageW(&pending);
        EXPECT_EQ(m_owner.Count(WM_PROGRESSIF_WAIT), c.nForwardedWaits);
        for (const CNotice& n : m_owner.received) {
            if (n.uMsg == WM_PROGRESSIF_WAIT) {
                EXPECT_EQ(n.lParam, LPARAM(kJob));
            }
        }
    }
}

TEST_F(DoubleSidesTest, PrinterErrorFromTheStatusWindowEndsWithTwo) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    const CRun run = Run(4, [&](HWND, CDoubleSidesDlg&) {
        // A printer error: the status window tells its partner.
        const std::vector<LPARAM> partners = m_owner.Partners();
        if (!partners.empty() && partners.back())
            SendMessageW(reinterpret_cast<HWND>(partners.back()), WM_WAITDIALOG_ERROR, 0, 0);
    });
    EXPECT_FALSE(run.fTimedOut);
    EXPECT_EQ(run.nResult, LUM_WAIT_STOPPED);
    EXPECT_EQ(m_owner.Partners().back(), 0);
}

TEST_F(DoubleSidesTest, WithoutAWaitTheNoticeEndsWithTwo) {
    CProgressMeter idle;   // follows nothing: no wait reason
    CDoubleSidesDlg dlg(m_owner.Handle());
    dlg.m_richEdit.Reset(LoadLibraryW(L"RichEd32.Dll"));
    CUiScript script(lumtest::WindowMs());
    KeepTimeLimit(script);
    script.Start();
    EXPECT_EQ(dlg.DoModal(4, &idle, 1, m_sPrinter.c_str(), kJob), LUM_WAIT_STOPPED);
    EXPECT_FALSE(script.TimedOut());
    for (LPARAM l : m_owner.Partners()) EXPECT_EQ(l, 0);
}

TEST_F(DoubleSidesTest, MissingFollowerNameOrJobCountsAsDone) {
    CProgressMeter idle;
    CDialogWatch watch;
    const struct {
        CProgressMeter* pMeter;
        const wchar_t* pszName;
        DWORD dwJob;
        const char* pszWhy;
    } cases[] = {
        {nullptr, L"printer", kJob, "no follower"},
        {&idle, nullptr, kJob, "no name"},
        {&idle, L"", kJob, "empty name"},
        {&idle, L"printer", 0, "no job"},
    };
    for (const auto& c : cases) {
        CDoubleSidesDlg dlg(m_owner.Handle());
        EXPECT_EQ(dlg.DoModal(4, c.pMeter, 1, c.pszName, c.dwJob), LUM_WAIT_DONE) << c.pszWhy;
    }
    EXPECT_TRUE(watch.Created().empty());   // no window for any of them
}

// Stop cancels the job with the notice's reason; the follower's next notice ends it with 2.
TEST_F(DoubleSidesTest, StopCancelsTheJobAndTheNextNoticeEndsIt) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    bool fStopDisabled = false, fContinueDisabled = false;
    const CRun run = Run(4, [&](HWND h, CDoubleSidesDlg&) {
        Click(h, CDoubleSidesDlg::IDC_DS_STOP);
        fStopDisabled = !IsWindowEnabled(GetDlgItem(h, CDoubleSidesDlg::IDC_DS_STOP));
        fContinueDisabled = !IsWindowEnabled(GetDlgItem(h, CDoubleSidesDlg::IDC_DS_CONTINUE));
    });
    EXPECT_FALSE(run.fTimedOut);
    EXPECT_EQ(run.nResult, LUM_WAIT_STOPPED);
    EXPECT_TRUE(fStopDisabled);
    EXPECT_TRUE(fContinueDisabled);
    EXPECT_EQ(ProgSimGetNumber(m_sPrinter.c_str(), L"DelReason"), 0xFFFF0000u);
}

// The base's own handling, on a bare template: a further wait goes back to
// the status window and counts as done (the notice's own ends with 2), a
// progress notice ends with 2, a status-channel result with 1, a status
// result goes to the dialog's own handler.
class CBareWaitDlg : public CPrintWaitDlg {
public:
    static constexpr UINT kTemplate = 9601;
    CBareWaitDlg() noexcept : CPrintWaitDlg(GetModuleHandleW(nullptr), kTemplate) {}
    // With fEndOnStatus, a status read ends the wait, as a dialog that waits
    // for the printer would.
    LRESULT OnResultNBStatus(WPARAM, LPARAM) noexcept override {
        ++nStatusResults;
        if (fEndOnStatus) EndDialog(LUM_WAIT_DONE);
        return 0;
    }
    int nStatusResults = 0;
    bool fEndOnStatus = false;
};

using PrintWaitBaseTest = DoubleSidesTest;

TEST_F(PrintWaitBaseTest, ResultsOfTheBase) {
    const struct {
        const char* pszWhy;
        std::vector<UINT> messages;   // posted to the dialog in this order
        int nResult;
        size_t nForwardedWaits;
        int nStatusResults;
    } cases[] = {
        {"a further wait", {WM_PROGRESSIF_WAIT}, LUM_WAIT_DONE, 1, 0},
        {"a progress notice", {WM_PROGRESSIF_STATUS}, LUM_WAIT_STOPPED, 0, 0},
        {"a status-channel result", {WM_RESULT_NBSTCHANNEL}, LUM_WAIT_DONE, 0, 0},
        {"a status result, then a progress notice", {WM_RESULT_NBSTATUS, WM_PROGRESSIF_STATUS}, LUM_WAIT_STOPPED, 0, 1},
    };
    ASSERT_TRUE(StartWaitingJob(0x4));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        m_owner.received.clear();
        CBareWaitDlg dlg;
        dlg.m_hOwner = m_owner.Handle();
        CUiScript script(lumtest::WindowMs());
        bool fTookNotices = false;
        script.Then([&](CUiScript& s) {
            if (!s.Dialog()) return false;
            fTookNotices = m_pMeter->GetParam() == s.Dialog();
            for (UINT uMsg : c.messages) PostMessageW(s.Dialog(), uMsg, 0, LPARAM(kJob));
            return true;
        });
        script.Start();
        EXPECT_EQ(dlg.DoModal(4, m_pMeter.get(), 1, m_sPrinter.c_str(), kJob), c.nResult);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_TRUE(fTookNotices);
        EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());
        EXPECT_EQ(dlg.nStatusResults, c.nStatusResults);
        MSG pending{};
        while (PeekMessageW(&pending, m_owner.Handle(), 0, 0, PM_REMOVE)) DispatchMessageW(&pending);
        EXPECT_EQ(m_owner.Count(WM_PROGRESSIF_WAIT), c.nForwardedWaits);
        EXPECT_TRUE(m_owner.Partners().empty());   // only the notice registers as partner
    }
}

// Without a wait, or without a status thread that can run, the wait counts
// as done; a status thread that runs reports its channel, which ends the wait.
TEST_F(PrintWaitBaseTest, StatusThreadAndNothingToWaitFor) {
    CProgressMeter idle;
    {
        CBareWaitDlg dlg;
        CUiScript script(lumtest::WindowMs());
        KeepTimeLimit(script);
        script.Start();
        EXPECT_EQ(dlg.DoModal(4, &idle, 1, m_sPrinter.c_str(), kJob), LUM_WAIT_DONE);
        EXPECT_FALSE(script.TimedOut());
    }
    {
        // The printer does not answer: no status channel opens, no window is made.
        ASSERT_TRUE(LumSimSetString(m_sPrinter.c_str(), L"Scenario", L"absent"));
        CDialogWatch watch;
        CBareWaitDlg dlg;
        dlg.m_fUseStatusThread = 1;
        EXPECT_EQ(dlg.DoModal(4, &idle, 1, m_sPrinter.c_str(), kJob), LUM_WAIT_DONE);
        EXPECT_EQ(dlg.m_pStatusThread, nullptr);
        EXPECT_TRUE(watch.Created().empty());
    }
    {
        ASSERT_TRUE(LumSimClear(m_sPrinter.c_str()));
        ASSERT_TRUE(StartWaitingJob(0x4));
        CDialogWatch watch;
        CBareWaitDlg dlg;
        dlg.m_fUseStatusThread = 1;
        dlg.fEndOnStatus = true;
        CUiScript script(lumtest::WindowMs());
        KeepTimeLimit(script);
        script.Start();
        EXPECT_EQ(dlg.DoModal(4, m_pMeter.get(), 1, m_sPrinter.c_str(), kJob), LUM_WAIT_DONE);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_FALSE(watch.Created().empty());
        EXPECT_EQ(dlg.nStatusResults, 1);
        EXPECT_EQ(dlg.m_pStatusThread, nullptr);   // ended and deleted with the dialog
        EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());
    }
}

// A quit message of an outer loop ends the notice: everything it took is
// given back, and the quit stays for the outer loop.
TEST_F(DoubleSidesTest, OuterQuitGivesEverythingBack) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    const CRun run = Run(4, [](HWND, CDoubleSidesDlg&) { PostQuitMessage(33); });
    EXPECT_FALSE(run.fTimedOut);
    EXPECT_EQ(run.nResult, LUM_WAIT_STOPPED);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 33u);
    EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());
    ASSERT_FALSE(m_owner.Partners().empty());
    EXPECT_EQ(m_owner.Partners().back(), 0);
    EXPECT_TRUE(m_pMeter->GetWaitReason(nullptr));   // the wait stays for the status window
}

// While the status window is hidden, moving the notice moves it along.
TEST_F(DoubleSidesTest, MovingTheNoticeMovesTheHiddenOwner) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    RECT rcStart{}, rcDialog{}, rcOwner{};
    const CRun run = Run(4, [&](HWND h, CDoubleSidesDlg& dlg) {
        GetWindowRect(h, &rcStart);
        SetWindowPos(h, nullptr, 200, 150, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        GetWindowRect(h, &rcDialog);
        GetWindowRect(m_owner.Handle(), &rcOwner);
        dlg.EndDialog(LUM_WAIT_DONE);
    });
    EXPECT_FALSE(run.fTimedOut);
    // The notice opened at the status window's place.
    EXPECT_EQ(rcStart.left, 120);
    EXPECT_EQ(rcStart.top, 90);
    // WM_MOVE gives the client area's corner: the owner goes there.
    EXPECT_EQ(rcDialog.left, 200);
    EXPECT_GE(rcOwner.left, rcDialog.left);
    EXPECT_GE(rcOwner.top, rcDialog.top);
    EXPECT_LE(rcOwner.left - rcDialog.left, 10);
    EXPECT_LE(rcOwner.top - rcDialog.top, 40);
}

// Left to right: the text in the template's rich-edit control on the face
// colour, the picture strip drawn; captured.
TEST_F(DoubleSidesTest, LeftToRightLayoutCaptured) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    CPicture pic;
    RECT rcPicture{}, rcText{};
    std::wstring sText;
    bool fTemplateText = false;
    CHARRANGE sel{-1, -1};
    const CRun run = Run(4, [&](HWND h, CDoubleSidesDlg& dlg) {
        SendMessageW(dlg.m_hText, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        wchar_t sz[1024] = {};
        GetWindowTextW(dlg.m_hText, sz, 1024);
        sText = sz;
        fTemplateText = dlg.m_hText == GetDlgItem(h, CDoubleSidesDlg::IDC_DS_TEXT) && !dlg.m_fRtl;
        CaptureWindow(h, pic, true);
        rcPicture = ChildRectIn(h, GetDlgItem(h, CDoubleSidesDlg::IDC_DS_PICTURE), true);
        rcText = ChildRectIn(h, dlg.m_hText, true);
        SavePicture(pic, L"test_double_sided");
        Click(h, CDoubleSidesDlg::IDC_DS_CONTINUE);
    });
    EXPECT_EQ(run.nResult, LUM_WAIT_DONE);
    EXPECT_TRUE(fTemplateText);
    EXPECT_EQ(sel.cpMin, sel.cpMax);   // the text is not shown selected
    EXPECT_EQ(sText.rfind(L"Take the printed sheets", 0), 0u);
    ASSERT_FALSE(pic.IsEmpty());
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    const int nPicture = (rcPicture.right - rcPicture.left) * (rcPicture.bottom - rcPicture.top);
    EXPECT_LT(pic.Count(rcPicture, crFace), nPicture / 2);   // the strip is drawn over the control
    // The text box is on the face colour, with dark text in its upper part.
    const RECT rcTextTop{rcText.left + 2, rcText.top + 2, rcText.right - 20, rcText.top + 20};
    const int nTop = (rcTextTop.right - rcTextTop.left) * (rcTextTop.bottom - rcTextTop.top);
    EXPECT_GT(pic.Count(rcTextTop, crFace), nTop / 2);
    EXPECT_LT(pic.Count(rcTextTop, crFace), nTop);
}

// Right to left: a right-to-left template makes the replacement rich-edit
// window 150 pixels from the top, centred, with the text; captured.
TEST_F(DoubleSidesTest, RightToLeftLayoutCaptured) {
    ASSERT_TRUE(StartWaitingJob(0x4));
    SetLumResourceModule(GetModuleHandleW(nullptr));   // the Hebrew text 4000
    CDoubleSidesDlg dlg(m_owner.Handle());
    dlg.m_hModule = GetModuleHandleW(nullptr);         // the right-to-left template
    CPicture pic;
    RECT rcText{}, rcClient{};
    bool fReplaced = false, fTemplateHidden = false;
    DWORD dwExStyle = 0;
    std::wstring sText;
    const CRun run = Run(4, [&](HWND h, CDoubleSidesDlg& d) {
        HWND hRtl = GetDlgItem(h, CDoubleSidesDlg::IDC_DS_RTL_TEXT);
        fReplaced = hRtl && d.m_hText == hRtl && d.m_fRtl == 1;
        fTemplateHidden = !IsWindowVisible(GetDlgItem(h, CDoubleSidesDlg::IDC_DS_TEXT));
        dwExStyle = static_cast<DWORD>(GetWindowLongPtrW(hRtl, GWL_EXSTYLE));
        // The rich edit's own text in UTF-16 (its window text goes through the ANSI code page).
        wchar_t sz[1024] = {};
        GETTEXTEX gt{sizeof sz, GT_DEFAULT, 1200, nullptr, nullptr};
        SendMessageW(hRtl, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(sz));
        sText = sz;
        rcText = ChildRectIn(h, hRtl, true);
        GetClientRect(h, &rcClient);
        CaptureWindow(h, pic, true);
        SavePicture(pic, L"test_double_sided_rtl");
        Click(h, CDoubleSidesDlg::IDC_DS_CONTINUE);
    }, &dlg);
    EXPECT_EQ(run.nResult, LUM_WAIT_DONE);
    EXPECT_TRUE(fReplaced);
    EXPECT_TRUE(fTemplateHidden);
    EXPECT_TRUE(dwExStyle & WS_EX_RTLREADING);
    EXPECT_TRUE(dwExStyle & WS_EX_RIGHT);
    ASSERT_FALSE(sText.empty());
    EXPECT_EQ(sText[0], 0x05D4);   // the Hebrew text, whole
    EXPECT_EQ(rcText.top, CDoubleSidesDlg::kRtlTextTop);
    // Centred: the same space on either side, give or take a pixel of rounding.
    EXPECT_LE(std::abs((rcText.left - rcClient.left) - (rcClient.right - rcText.right)), 1);
    ASSERT_FALSE(pic.IsEmpty());
    // Right-aligned text: its first line has ink near its right end.
    const RECT rcRightEnd{rcText.right - 60, rcText.top + 2, rcText.right - 20, rcText.top + 16};
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    const int nRight = (rcRightEnd.right - rcRightEnd.left) * (rcRightEnd.bottom - rcRightEnd.top);
    EXPECT_LT(pic.Count(rcRightEnd, crFace), nRight);
}

}  // namespace
