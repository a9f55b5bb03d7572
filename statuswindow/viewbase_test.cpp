// The pane rules of the status window as tables: the arrangement of every
// dialog type, the button captions, the progress title; the stacking of the
// shown panes on a real window under Wine.
#include <gtest/gtest.h>

#include <string>

#include "statuswindow/viewbase.h"

namespace {

// A pane with a fixed height that records where it was put.
class CFakePane : public CBaseView {
public:
    // The width is 300 and the height cy with the top at 0, so m_rcBox.bottom doubles as the
    // height the stacking check adds.
    explicit CFakePane(int cy) noexcept { m_rcBox = {0, 0, 300, cy}; }
    void GetViewSize(int& cx, int& cy) const noexcept override {
        cx = m_rcBox.right - m_rcBox.left;
        cy = m_rcBox.bottom - m_rcBox.top;
    }
    // This records the position StackPanes gives; the shown and enabled flags stay in CBaseView.
    void SetViewPos(int x, int y) noexcept override { m_ptPos = {x, y}; ++nMoves; }
    void SetViewStatus(const CPrinterStatus*, const CProgressInfo*) noexcept override {}
    int nMoves = 0;
};

LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Each call registers the same class. From the second call on, RegisterClassW fails because the
// class exists, and the first registration serves every later window. WS_SYSMENU gives the system
// menu the frame test reads.
HWND MakeHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ViewBaseTestHost";
    RegisterClassW(&wc);
    // A dialog-like frame: caption and fixed dialog frame.
    return CreateWindowExW(WS_EX_DLGMODALFRAME, L"ViewBaseTestHost", L"Status", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                           30, 30, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

// Each row gives all six panes in table order plus the two frame flags. Types 1 and 2 show status,
// support, ink and button. Types 3 and 4 show progress, support, ink and tips, and type 4 leaves
// them disabled.
TEST(PaneArrangement, EveryDialogType) {
    struct Row { int type; CPaneState status, progress, support, ink, button, tips; bool closeByButton, minimize; };
    const Row rows[] = {
        {1, {1, true, true}, {0, false, false}, {0, true, true}, {1, true, true}, {1, true, true}, {0, false, false}, true, false},
        {2, {2, true, true}, {0, false, false}, {0, true, true}, {2, true, true}, {2, true, true}, {0, false, false}, true, false},
        {3, {1, false, false}, {0, true, true}, {0, true, true}, {1, true, true}, {3, false, false}, {0, true, true}, false, true},
        {4, {1, false, false}, {0, true, false}, {0, true, false}, {4, true, false}, {4, false, false}, {0, true, false}, false, true},
        // Any other value is arranged as the detail window.
        {0, {2, true, true}, {0, false, false}, {0, true, true}, {2, true, true}, {2, true, true}, {0, false, false}, true, false},
        {9, {2, true, true}, {0, false, false}, {0, true, true}, {2, true, true}, {2, true, true}, {0, false, false}, true, false},
    };
    for (const Row& r : rows) {
        const CPaneArrangement a = PaneArrangementFor(r.type);
        const CPaneState* expected[PANE_COUNT] = {&r.status, &r.progress, &r.support, &r.ink, &r.button, &r.tips};
        for (int i = 0; i < PANE_COUNT; ++i) {
            EXPECT_EQ(a.panes[i].nMode, expected[i]->nMode) << "type " << r.type << " pane " << i;
            EXPECT_EQ(a.panes[i].fShown, expected[i]->fShown) << "type " << r.type << " pane " << i;
            EXPECT_EQ(a.panes[i].fEnabled, expected[i]->fEnabled) << "type " << r.type << " pane " << i;
        }
        EXPECT_EQ(a.fCloseByButton, r.closeByButton) << r.type;
        EXPECT_EQ(a.fMinimizeBox, r.minimize) << r.type;
    }
}

// Type 1 keeps its captions, except that status 67 clears a second caption when the first is 1601.
// In type 2, 1601 and 1612 become the close caption 1600, and 1606 does so only with the button
// value set. Under status 67 with the value unset, 1617 moves to the first place and the second is
// cleared.
TEST(ButtonStates, ByTypeStatusAndButtonValue) {
    struct Case { int type; UINT b1, b2; bool value; int real; UINT s1, s2; };
    const Case cases[] = {
        {1, 1601, 0, false, 14, 1601, 0},       // stop caption in the popup
        {2, 1601, 0, false, 14, 1600, 0},       // close caption in the detail window
        {2, 1612, 1614, false, 20, 1600, 1614},
        {1, 1612, 1614, false, 20, 1612, 1614},
        {1, 1606, 0, true, 30, 1606, 0},
        {2, 1606, 0, true, 30, 1600, 0},
        {2, 1606, 0, false, 30, 1606, 0},
        {2, 1603, 1604, true, 30, 1603, 1604},
        // Status 67 replaces both.
        {1, 1606, 1617, false, 67, 1606, 1617},
        {1, 1601, 1617, false, 67, 1601, 0},
        {2, 1601, 1617, true, 67, 1600, 0},
        {2, 1606, 1617, false, 67, 1617, 0},
        {2, 1606, 1617, true, 67, 1600, 0},
    };
    for (const Case& c : cases) {
        const CButtonStates s = DecideButtonStates(c.type, c.b1, c.b2, c.value, c.real);
        EXPECT_EQ(s.nFirst, c.s1) << c.type << " " << c.b1 << " " << c.real;
        EXPECT_EQ(s.nSecond, c.s2) << c.type << " " << c.b1 << " " << c.real;
    }
}

TEST(ProgressTitle, PercentBeforeTheTitle) {
    // 3 of 12 done: 3 × 100 / 12 = 25.
    EXPECT_EQ(ProgressTitle(3, 12, L"Lumen - USB001"), L"(25%) Lumen - USB001");
    EXPECT_EQ(ProgressTitle(0, 12, L"T"), L"(0%) T");
    EXPECT_EQ(ProgressTitle(12, 12, L"T"), L"(100%) T");
    // A zero total gives the title alone instead of a division by zero.
    EXPECT_EQ(ProgressTitle(5, 0, L"T"), L"T");
    // dwDone × 100 would wrap in 32 bits here (about 4.29 × 10^11), so the expected 100% pins a
    // computation that does not wrap.
    EXPECT_EQ(ProgressTitle(0xFFFFFFFFu, 0xFFFFFFFFu, L"T"), L"(100%) T");   // no overflow
}

TEST(PaneStack, WindowHeightIsTheSumOfTheShownPanes) {
    HWND hWnd = MakeHost();
    ASSERT_NE(hWnd, nullptr);
    // The heights are distinct, so a pane in the wrong place shows in the sums.
    CFakePane status(120), progress(90), support(30), ink(110), button(40), tips(50);
    CBaseView* const panes[PANE_COUNT] = {&status, &progress, &support, &ink, &button, &tips};
    // With WS_EX_DLGMODALFRAME the frame is SM_CYDLGFRAME thick. The first pane starts below the
    // frame and the caption, at nTop in window coordinates.
    const int nFrame = GetSystemMetrics(SM_CYDLGFRAME);
    const int nTop = nFrame + GetSystemMetrics(SM_CYCAPTION);
    struct Case { int type; int sum; };
    // Types 1 and 2 add status, support, ink and button to 300. Types 3 and 4 add progress,
    // support, ink and tips to 280. The last row grows back to 300 after progress and tips are
    // hidden again.
    const Case cases[] = {{1, 120 + 30 + 110 + 40}, {2, 120 + 30 + 110 + 40}, {3, 90 + 30 + 110 + 50},
                          {4, 90 + 30 + 110 + 50}, {2, 300}};   // back from type 4 to type 2
    for (const Case& c : cases) {
        const CPaneArrangement a = PaneArrangementFor(c.type);
        for (int i = 0; i < PANE_COUNT; ++i) {
            panes[i]->ShowWindow(a.panes[i].fShown);
            panes[i]->EnableWindow(a.panes[i].fEnabled);
        }
        const int nHeight = StackPanes(hWnd, panes);
        RECT rc{};
        GetWindowRect(hWnd, &rc);
        // The window holds the top frame and caption, the panes and the bottom frame, so type 1
        // gives nTop + 300 + nFrame.
        EXPECT_EQ(nHeight, nTop + c.sum + nFrame) << c.type;
        EXPECT_EQ(rc.bottom - rc.top, nHeight) << c.type;
        // Only the height changes; the width stays the 320 that MakeHost gave.
        EXPECT_EQ(rc.right - rc.left, 320) << c.type;
        // The shown panes follow each other in table order.
        int y = nTop;
        for (CBaseView* p : panes) {
            if (!p->IsShown()) continue;
            // Each pane starts at the left frame edge.
            EXPECT_EQ(p->m_ptPos.x, nFrame) << c.type;
            EXPECT_EQ(p->m_ptPos.y, y) << c.type;
            y += p->m_rcBox.bottom;
        }
    }
    // The template order (status, support, ink, button, tips, progress) is
    // not the stacking order: in type 3 the progress pane comes first.
    EXPECT_LT(progress.m_ptPos.y, support.m_ptPos.y);
    // In types 3 and 4 progress was placed at nTop and tips at nTop + 230 (90 + 30 + 110). The
    // final type 2 puts support at nTop + 120 and ink at nTop + 150.
    EXPECT_LT(ink.m_ptPos.y, tips.m_ptPos.y);
    DestroyWindow(hWnd);
}

// A static control created at (10, 12) is moved by (5, -7). Mapped back into the host's client
// area, it must sit at (15, 5) with its width of 40 unchanged.
TEST(PaneStack, MoveControlShiftsInClientCoordinates) {
    HWND hWnd = MakeHost();
    ASSERT_NE(hWnd, nullptr);
    HWND hCtl = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 10, 12, 40, 20, hWnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    CFakePane pane(10);
    pane.Initialize(hWnd, nullptr, nullptr);
    EXPECT_EQ(pane.MoveControl(hCtl, 5, -7), 1);
    RECT rc{};
    GetWindowRect(hCtl, &rc);
    MapWindowPoints(HWND_DESKTOP, hWnd, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.top, 5);
    EXPECT_EQ(rc.right - rc.left, 40);
    DestroyWindow(hWnd);
}

// ShowWindow and EnableWindow return the flag as it was before the call: 0 at first, then 1 after
// showing.
TEST(PaneStack, BaseFlagsReturnThePreviousValue) {
    CFakePane pane(10);
    EXPECT_EQ(pane.ShowWindow(1), 0);
    EXPECT_EQ(pane.ShowWindow(0), 1);
    EXPECT_EQ(pane.EnableWindow(1), 0);
    EXPECT_EQ(pane.IsEnabled(), 1);
    EXPECT_EQ(pane.SetDefaultFocus(), 0);
}

// Type 4 hides the window and every other type here shows it, even right after a type 4.
TEST(PaneStack, ShowByType) {
    struct Case { int type; bool visible; };
    const Case cases[] = {{3, true}, {4, false}, {1, true}, {4, false}, {2, true}};
    HWND hWnd = MakeHost();
    ASSERT_NE(hWnd, nullptr);
    for (const Case& c : cases) {
        ShowWindowByType(hWnd, c.type);
        EXPECT_EQ(IsWindowVisible(hWnd) != FALSE, c.visible) << c.type;
        // Raised once, never left on top.
        EXPECT_EQ(GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << c.type;
    }
    DestroyWindow(hWnd);
}

// SC_CLOSE is enabled only in types 1 and 2 with 1600 first. Types 3 and 4 grey it whatever the
// caption and add the minimise box and SC_MINIMIZE. The last row checks that returning to type 1
// takes the box out of the style again.
TEST(PaneStack, SystemMenuAndMinimiseBoxByType) {
    struct Case { int type; UINT first; bool closeEnabled; bool minimize; };
    const Case cases[] = {
        {1, 1600, true, false}, {1, 1601, false, false}, {2, 1600, true, false}, {2, 1617, false, false},
        {3, 1600, false, true}, {4, 1600, false, true},  {1, 1600, true, false},   // box removed again
    };
    HWND hWnd = MakeHost();
    ASSERT_NE(hWnd, nullptr);
    for (const Case& c : cases) {
        ApplyWindowFrame(hWnd, PaneArrangementFor(c.type), c.first);
        HMENU hMenu = GetSystemMenu(hWnd, FALSE);
        ASSERT_NE(hMenu, nullptr);
        EXPECT_EQ((GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) == 0, c.closeEnabled) << c.type;
        EXPECT_EQ((GetMenuState(hMenu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED) == 0, c.minimize) << c.type;
        EXPECT_EQ((GetWindowLongW(hWnd, GWL_STYLE) & WS_MINIMIZEBOX) != 0, c.minimize) << c.type;
    }
    DestroyWindow(hWnd);
}

// Type 3 titles read printer - port, or the port alone when there is no printer name. Types 1, 2
// and 4 use the caption, " : " and the printer, or the port when the name is empty.
TEST(ViewTitle, ByType) {
    struct Case { int type; const wchar_t* printer; const wchar_t* port; const wchar_t* expected; };
    const Case cases[] = {
        {3, L"Lumen 3", L"USB001", L"Lumen 3 - USB001"},
        {3, L"", L"USB001", L"USB001"},
        {1, L"Lumen 3", L"USB001", L"Status : Lumen 3"},
        {2, L"", L"USB001", L"Status : USB001"},
        {4, L"Lumen 3", L"USB001", L"Status : Lumen 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewTitle(c.type, c.printer, c.port, L"Status"), c.expected) << c.type;
}
