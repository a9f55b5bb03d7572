// The dialog bases under Wine: run results, quit codes, nested loops, owners,
// missing templates, centring and the double-byte font replacement; the test
// harness ending a window that outlives its script.
#include <gtest/gtest.h>

#include <functional>

#include "statuswindow/dialogbase.h"
#include "statuswindow/winbase_test_ids.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

const bool g_fCrashFilter = winharness::EndProcessOnCrash();

HMODULE Self() { return GetModuleHandleW(nullptr); }

class CTestModeless : public CModelessDialog {
public:
    explicit CTestModeless(UINT uTemplate = IDD_TEST_PLAIN) : CModelessDialog(Self(), uTemplate) {}
    INT_PTR WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) noexcept override {
        if (uMsg == WM_INITDIALOG) {
            ++nInits;
            return TRUE;
        }
        if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndModeless(LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    void AttachControls(HWND hWnd) noexcept override { hAttached = hWnd; }
    void End(int nCode) { EndModeless(nCode); }
    int nInits = 0;
    HWND hAttached = nullptr;
};

class CTestModal : public CModalDialog {
public:
    explicit CTestModal(UINT uTemplate = IDD_TEST_PLAIN) : CModalDialog(Self(), uTemplate) {}
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) noexcept override {
        if (uMsg == WM_INITDIALOG) return TRUE;
        if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndDialog(hWnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
};

// An enabled top-level window to own the dialogs.
class COwnerWindow {
public:
    COwnerWindow() {
        m_h = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    }
    ~COwnerWindow() { if (m_h) DestroyWindow(m_h); }
    HWND Get() const { return m_h; }

private:
    HWND m_h;
};

bool QuitWaiting(WPARAM* pCode) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    if (pCode) *pCode = msg.wParam;
    return true;
}

}  // namespace

// ------------------------------------------------------------ how a modeless run ends

struct CEndCase {
    const char* pszWhy;
    int nCode;            // the code the dialog ends with (its own end)
    bool fForeignQuit;    // the quit comes from elsewhere on the thread instead
};

class ModelessEnd : public ::testing::TestWithParam<CEndCase> {};

TEST_P(ModelessEnd, ReturnsTheQuitCode) {
    const CEndCase& c = GetParam();
    CTestModeless dlg;
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        if (c.fForeignQuit) PostQuitMessage(c.nCode);
        else dlg.End(c.nCode);
        return true;
    });
    script.Start();
    const int nResult = dlg.DoModal();
    EXPECT_FALSE(script.TimedOut()) << c.pszWhy;
    EXPECT_EQ(nResult, c.nCode) << c.pszWhy;
    EXPECT_EQ(dlg.nInits, 1) << c.pszWhy;
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after the run: " << c.pszWhy;
    ASSERT_EQ(script.Watch().Created().size(), 1u);
    EXPECT_FALSE(IsWindow(script.Watch().Created()[0])) << c.pszWhy;
    EXPECT_EQ(dlg.hAttached, script.Watch().Created()[0]) << "controls bound to the new window";
    // A quit the dialog did not post is handed on to the loops further out.
    WPARAM wCode = 0;
    EXPECT_EQ(QuitWaiting(&wCode), c.fForeignQuit) << c.pszWhy;
    if (c.fForeignQuit) {
        EXPECT_EQ(static_cast<int>(wCode), c.nCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ModelessEnd, ::testing::Values(
    CEndCase{"OK, go on", 1, false},
    CEndCase{"cancelled", 2, false},
    CEndCase{"dropped by a job-progress message or a failed check", 16, false},
    CEndCase{"any code comes back", 7, false},
    CEndCase{"a quit posted by someone else ends the run with its code", 5, true},
    CEndCase{"the caller's own quit 0 ends the run and survives it", 0, true}));

TEST(ModelessEnd, ButtonsEndThroughWindowProc) {
    for (int nButton : {IDOK, IDCANCEL}) {
        CTestModeless dlg;
        CUiScript script;
        script.Then([&](CUiScript& s) {
            if (!s.Dialog()) return false;
            Click(s.Dialog(), nButton);
            return true;
        });
        script.Start();
        EXPECT_EQ(dlg.DoModal(), nButton);
        EXPECT_FALSE(QuitWaiting(nullptr));
    }
}

// ------------------------------------------------------------ nested loops

struct CNestCase {
    const char* pszWhy;
    int nInnerEnd;        // code the inner dialog ends with; 0: the outer ends instead
    int nOuterEnd;        // code the outer dialog ends with afterwards (or during the inner run)
    int nInnerExpected;
    int nOuterExpected;
};

class ModelessNested : public ::testing::TestWithParam<CNestCase> {};

TEST_P(ModelessNested, QuitsReachTheRightLoop) {
    const CNestCase& c = GetParam();
    CTestModeless outer;
    CTestModeless inner;
    int nInnerResult = -100;
    bool fOuterAliveAfterInner = false;
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        // The inner run happens inside this step, on a timer of the outer loop.
        CUiScript innerScript;
        innerScript.Then([&](CUiScript& si) {
            if (!si.Dialog() || si.Dialog() == outer.m_hWnd) return false;
            if (c.nInnerEnd) inner.End(c.nInnerEnd);
            else outer.End(c.nOuterEnd);   // the outer dialog ends while the inner loop runs
            return true;
        });
        innerScript.Start();
        inner.m_hOwner = outer.m_hWnd;
        nInnerResult = inner.DoModal();
        fOuterAliveAfterInner = IsWindow(outer.m_hWnd) != FALSE;
        if (c.nInnerEnd && !outer.IsEnding()) outer.End(c.nOuterEnd);
        return true;
    });
    script.Start();
    const int nOuterResult = outer.DoModal();
    EXPECT_FALSE(script.TimedOut()) << c.pszWhy;
    EXPECT_EQ(nInnerResult, c.nInnerExpected) << c.pszWhy;
    EXPECT_EQ(nOuterResult, c.nOuterExpected) << c.pszWhy;
    EXPECT_TRUE(fOuterAliveAfterInner) << "the outer window outlives the inner run: " << c.pszWhy;
    EXPECT_FALSE(QuitWaiting(nullptr)) << "no quit is left over: " << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Loops, ModelessNested, ::testing::Values(
    CNestCase{"the inner dialog's own quit ends only the inner loop", 2, 1, 2, 1},
    CNestCase{"inner ends with 16, outer goes on and ends with 2", 16, 2, 16, 2},
    CNestCase{"the outer dialog's quit during the inner run ends both", 0, 16, 16, 16}));

// ------------------------------------------------------------ runs that show nothing

TEST(ModelessRun, NoTemplateReturnsMinusOneAndLeavesTheOwnerAlone) {
    COwnerWindow owner;
    for (bool fEnabled : {true, false}) {
        EnableWindow(owner.Get(), fEnabled);
        CTestModeless dlg(0);
        dlg.m_hOwner = owner.Get();
        CDialogWatch watch;
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_TRUE(watch.Created().empty());
        EXPECT_EQ(IsWindowEnabled(owner.Get()) != FALSE, fEnabled);
    }
}

TEST(ModelessRun, MissingTemplateReEnablesTheOwner) {
    COwnerWindow owner;
    CTestModeless dlg(9999);   // no such template in the module
    dlg.m_hOwner = owner.Get();
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
}

TEST(ModelessRun, NoModuleAnywhereReturnsMinusOne) {
    const HMODULE hBefore = LumDialogModule();
    LumSetDialogModule(nullptr);
    CTestModeless dlg;
    dlg.m_hModule = nullptr;
    EXPECT_EQ(dlg.DoModal(), -1);
    LumSetDialogModule(hBefore);
}

TEST(ModelessRun, TakesAndKeepsTheLibraryModule) {
    const HMODULE hBefore = LumDialogModule();
    LumSetDialogModule(Self());
    CTestModeless dlg;
    dlg.m_hModule = nullptr;
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        dlg.End(1);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.m_hModule, Self());
    LumSetDialogModule(hBefore);
}

TEST(ModelessRun, OwnerDisabledDuringTheRunOnly) {
    COwnerWindow owner;
    for (bool fEnabledBefore : {true, false}) {
        EnableWindow(owner.Get(), fEnabledBefore);
        CTestModeless dlg;
        dlg.m_hOwner = owner.Get();
        bool fEnabledDuring = true;
        CUiScript script;
        script.Then([&](CUiScript& s) {
            if (!s.Dialog()) return false;
            fEnabledDuring = IsWindowEnabled(owner.Get()) != FALSE;
            dlg.End(1);
            return true;
        });
        script.Start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_FALSE(fEnabledDuring);
        EXPECT_EQ(IsWindowEnabled(owner.Get()) != FALSE, fEnabledBefore)
            << "an owner disabled before the run stays disabled";
    }
}

// ------------------------------------------------------------ modal runs

struct CModalCase {
    const char* pszWhy;
    UINT uTemplate;
    int nEnd;          // code the dialog ends with; 0: it never opens
    INT_PTR nExpected;
};

class ModalRun : public ::testing::TestWithParam<CModalCase> {};

TEST_P(ModalRun, ReturnsTheEndCode) {
    const CModalCase& c = GetParam();
    CTestModal dlg(c.uTemplate);
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        EndDialog(s.Dialog(), c.nEnd);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), c.nExpected) << c.pszWhy;
    EXPECT_EQ(script.Watch().Created().empty(), c.nEnd == 0) << c.pszWhy;
    EXPECT_FALSE(QuitWaiting(nullptr)) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Codes, ModalRun, ::testing::Values(
    CModalCase{"OK", IDD_TEST_PLAIN, 1, 1},
    CModalCase{"cancelled", IDD_TEST_PLAIN, 2, 2},
    CModalCase{"dropped", IDD_TEST_PLAIN, 16, 16},
    CModalCase{"template 0", 0, 0, -1},
    CModalCase{"a template the module does not hold", 9999, 0, -1}));

TEST(ModalRun, NoModuleAnywhereReturnsMinusOne) {
    const HMODULE hBefore = LumDialogModule();
    LumSetDialogModule(nullptr);
    CTestModal dlg;
    dlg.m_hModule = nullptr;
    EXPECT_EQ(dlg.DoModal(), -1);
    LumSetDialogModule(hBefore);
}

// ------------------------------------------------------------ placement and fonts

TEST(DialogPlacement, CentredOnTheScreen) {
    CTestModeless dlg;
    RECT rc{};
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        GetWindowRect(s.Dialog(), &rc);
        dlg.End(1);
        return true;
    });
    script.Start();
    ASSERT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2);
}

namespace {
// Opens a template, hands its window to fn while it is open, and ends it.
void WithDialog(UINT uTemplate, const std::function<void(HWND)>& fn) {
    CTestModeless dlg(uTemplate);
    CUiScript script;
    script.Then([&](CUiScript& s) {
        if (!s.Dialog()) return false;
        fn(s.Dialog());
        dlg.End(1);
        return true;
    });
    script.Start();
    ASSERT_EQ(dlg.DoModal(), 1);
}

LOGFONTW FontOf(HFONT h) {
    LOGFONTW lf{};
    GetObjectW(h, sizeof lf, &lf);
    return lf;
}
}  // namespace

TEST(DialogFont, SingleByteSystemKeepsTheTemplateFont) {
    ASSERT_EQ(GetSystemMetrics(SM_DBCSENABLED), 0) << "this check runs on a single-byte system";
    WithDialog(IDD_TEST_PLAIN, [](HWND h) {
        EXPECT_EQ(ReplaceDialogFont(h), nullptr);
        EXPECT_STREQ(FontOf(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0))).lfFaceName, L"MS Sans Serif");
    });
}

TEST(DialogFont, DoubleByteReplacementByPointSize) {
    LOGFONTW lfStock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lfStock, &lfStock);
    HDC hScreen = GetDC(nullptr);
    const int nLogPixels = GetDeviceCaps(hScreen, LOGPIXELSY);
    ReleaseDC(nullptr, hScreen);

    WithDialog(IDD_TEST_PLAIN, [&](HWND h) {
        HFONT hNew = BuildReplacementDialogFont(h);
        ASSERT_NE(hNew, nullptr);
        EXPECT_EQ(FontOf(hNew).lfHeight, lfStock.lfHeight) << "8 points keep the stock height";
        EXPECT_STREQ(FontOf(hNew).lfFaceName, lfStock.lfFaceName);
        DeleteObject(hNew);
    });
    WithDialog(IDD_TEST_NINEPOINT, [&](HWND h) {
        HFONT hNew = BuildReplacementDialogFont(h);
        ASSERT_NE(hNew, nullptr);
        EXPECT_EQ(FontOf(hNew).lfHeight, -MulDiv(9, nLogPixels, 72));
        DeleteObject(hNew);
    });
    WithDialog(IDD_TEST_OTHERFACE, [&](HWND h) { EXPECT_EQ(BuildReplacementDialogFont(h), nullptr); });
}

// The trampoline answers -1 before WM_INITDIALOG and hands later messages on.
TEST(DialogProc, MessagesBeforeInitFindNoObject) {
    COwnerWindow w;
    EXPECT_EQ(CModelessDialog::DialogProc(w.Get(), WM_USER + 5, 0, 0), -1);
    EXPECT_EQ(CModalDialog::DialogProc(w.Get(), WM_USER + 5, 0, 0), -1);
    EXPECT_EQ(CModelessDialog::DialogProc(w.Get(), WM_DESTROY, 0, 0), 0);
}

// ------------------------------------------------------------ the test harness's own guard

// A window that outlives the script that drove it fails the script instead of
// hanging the test: it is asked to close, and ended as a dialog when it refuses.
class CStubbornModeless : public CTestModeless {
public:
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override {
        if (uMsg == WM_CLOSE) {
            ++nCloses;
            return fRefuseClose ? TRUE : FALSE;
        }
        return CTestModeless::WindowProc(hWnd, uMsg, wParam, lParam);
    }
    bool fRefuseClose = false;
    int nCloses = 0;
};

struct COutliveCase {
    const char* pszWhy;
    bool fRefuseClose;
    int nResult;          // what the run returns
    bool fQuitHandedOn;   // the harness's quit is left for the loops further out
};

class ScriptGuard : public ::testing::TestWithParam<COutliveCase> {};

TEST_P(ScriptGuard, WindowThatOutlivesItsScriptIsEndedAndTimesTheScriptOut) {
    const COutliveCase& c = GetParam();
    CStubbornModeless dlg;
    dlg.fRefuseClose = c.fRefuseClose;
    // The window stays for the whole limit in every run: a quiet watch's time.
    CUiScript script(lumtest::QuietMs());
    script.Then([](CUiScript& s) { return s.Dialog() != nullptr; });   // done; the window stays
    script.Start();
    const int nResult = dlg.DoModal();
    EXPECT_TRUE(script.TimedOut()) << c.pszWhy;
    EXPECT_EQ(dlg.nCloses, 1) << c.pszWhy;
    EXPECT_EQ(nResult, c.nResult) << c.pszWhy;
    EXPECT_EQ(QuitWaiting(nullptr), c.fQuitHandedOn) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Ends, ScriptGuard, ::testing::Values(
    COutliveCase{"a window that closes ends as cancelled", false, IDCANCEL, false},
    COutliveCase{"a window that refuses to close is ended", true, CUiScript::kTimedOut, true}));

TEST(ScriptGuardClean, WindowThatEndsByItselfAfterTheStepsKeepsTheScriptClean) {
    CTestModeless dlg;
    // A short limit, so that the later loop below can run past it: the
    // window ends at the script's second tick.
    CUiScript script(lumtest::QuietMs());
    script.Then([](CUiScript& s) { return s.Dialog() != nullptr; }).Then([&](CUiScript&) {
        // Ended later from elsewhere (a posted command, as the window's own work would).
        PostMessageW(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(script.TimedOut());
    // The script stops once the window it watched is gone: a later loop on the
    // thread, past the script's limit, is left alone.
    CTestModeless later;
    CUiScript laterScript(lumtest::WindowMs() + lumtest::QuietMs());
    laterScript.Wait(lumtest::QuietMs() + 3 * lumtest::kTickMs).Then([&](CUiScript&) {
        later.End(IDOK);
        return true;
    });
    laterScript.Start();
    EXPECT_EQ(later.DoModal(), IDOK);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_FALSE(laterScript.TimedOut());
    EXPECT_FALSE(QuitWaiting(nullptr));
}
