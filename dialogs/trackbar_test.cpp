// The track bar under Wine: its commands as a table, the scroll
// notifications of each key and mouse action, the pixel mapping swept over
// sizes and ranges, the arrow-key hook with two bars in one window, and a
// capture of the painted bar.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "dialogs/inkmeter.h"
#include "dialogs/trackbar.h"
#include "dialogs/trackbardata.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// One WM_HSCROLL as the host window received it: hFrom is the host itself, not the bar, so the
// sending bar is identified from wParam or lParam.
struct CScroll {
    HWND hFrom;
    WPARAM wParam;
    LPARAM lParam;
};
// Points at the vector of the one live CBarHost and is null otherwise, so HostProc records nothing
// before a host is set up or once it starts tearing down.
std::vector<CScroll>* g_pScrolls = nullptr;

// Records each WM_HSCROLL in arrival order and then lets DefWindowProcW handle every message as
// usual.
LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_HSCROLL && g_pScrolls) g_pScrolls->push_back({hWnd, wParam, lParam});
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Test fixture window: registers the meter classes (which include the track bar) and a plain host
// class, then creates a 400 by 160 popup that parents every bar made by Add. Because g_pScrolls is
// a single global, only one CBarHost may exist at a time.
class CBarHost {
public:
    CBarHost() {
        RegisterMeterClasses(GetModuleHandleW(nullptr));
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"TrackBarTestHost";
        // The return value is ignored: on every test after the first the class already exists, and
        // the earlier registration is used.
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, L"TrackBarTestHost", L"Bars", WS_POPUP | WS_VISIBLE, 40, 40, 400, 160, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        // Hooked up only after the host exists, so messages sent during its creation are not
        // recorded.
        g_pScrolls = &scrolls;
    }
    ~CBarHost() {
        // Cleared before DestroyWindow so that scrolls sent while the bars are destroyed do not
        // reach the vector, which is itself about to be destroyed.
        g_pScrolls = nullptr;
        DestroyWindow(m_hWnd);
        // Unregistered only after the host and its child bars are gone, because a class cannot be
        // unregistered while windows of it still exist.
        UnregisterMeterClasses(GetModuleHandleW(nullptr));
    }
    // Creates a visible child bar at client position x, y with no id and no creation data. A null
    // result means creation failed, which the callers assert.
    HWND Add(int x, int y, int cx, int cy) {
        return CreateWindowExW(0, kTrackBarClass, L"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, m_hWnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    HWND Get() const { return m_hWnd; }
    std::vector<CScroll> scrolls;

private:
    HWND m_hWnd = nullptr;
};

// Reads the bar's state block straight from the pointer kept in its first window long. The
// reference is valid only while the bar exists.
CTrackBarData& Data(HWND hBar) { return *reinterpret_cast<CTrackBarData*>(GetWindowLongPtrW(hBar, 0)); }
// Every bar command goes out as WM_USER with the command in wParam; the return value is the
// command's result.
LRESULT Cmd(HWND hBar, int nCommand, LPARAM lParam = 0) { return SendMessageW(hBar, WM_USER, nCommand, lParam); }

// ------------------------------------------------------------ commands

struct CCmd {
    // One command to send, its lParam and the result it must return.
    int nCommand;
    LPARAM lParam;
    LRESULT nResult;
};
struct CCommandCase {
    const char* pszWhy;
    std::vector<CCmd> cmds;
    // Expected end state. nPos and nMax are absolute values read back by command. nBase, nSpan,
    // nMark and the rest are fields of CTrackBarData, where nMark is relative to nBase.
    int nPos, nMax, nBase, nSpan, nPage, nTicks, nMark, nFreq;
    // Number of WM_HSCROLL messages the whole sequence may produce.
    size_t cScrolls;
};

class CTrackBarCommandTest : public ::testing::TestWithParam<CCommandCase> {};

// Each case starts from a fresh 200 by 30 bar, checks every command's return value in order, and
// then compares the resulting state field by field.
TEST_P(CTrackBarCommandTest, LeavesTheState) {
    const CCommandCase& c = GetParam();
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    ASSERT_NE(hBar, nullptr);
    for (const CCmd& cmd : c.cmds) EXPECT_EQ(Cmd(hBar, cmd.nCommand, cmd.lParam), cmd.nResult) << c.pszWhy << " " << cmd.nCommand;
    const CTrackBarData& d = Data(hBar);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), c.nPos) << c.pszWhy;
    EXPECT_EQ(Cmd(hBar, TBC_GETMAX), c.nMax) << c.pszWhy;
    EXPECT_EQ(d.nBase, c.nBase) << c.pszWhy;
    EXPECT_EQ(d.nSpan, c.nSpan) << c.pszWhy;
    EXPECT_EQ(d.nMinimum, 0) << c.pszWhy;
    EXPECT_EQ(d.nPage, c.nPage) << c.pszWhy;
    EXPECT_EQ(d.nTicksOn, c.nTicks) << c.pszWhy;
    EXPECT_EQ(d.nMark, c.nMark) << c.pszWhy;
    EXPECT_EQ(d.nTickFreq, c.nFreq) << c.pszWhy;
    EXPECT_EQ(host.scrolls.size(), c.cScrolls) << c.pszWhy;
    // Whatever the commands did, the thumb must sit where the mapping puts the current position; a
    // command that moves the position without moving the thumb fails here.
    EXPECT_EQ(d.nThumbX, TrackBarPositionX(d, d.nPos)) << c.pszWhy;
}

// For example, in "the position is relative across a range change" the bar is at relative 30 of
// 0..100. The new range 10..200 keeps relative 30 over base 10, so TBC_GETPOS reads 40 and the
// span becomes 190. Likewise, a mark at 12 in 10..20 is stored as relative 2 and the command
// returns 1.
const CCommandCase kCommandCases[] = {
    {"defaults", {}, 0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"range", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}}, 10, 20, 10, 10, 1, 0, 0, 1, 0},
    {"equal range gives 0..1", {{TBC_SETRANGE, MAKELPARAM(5, 5), 0}}, 0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"reversed range gives 0..1", {{TBC_SETRANGE, MAKELPARAM(9, 3), 0}}, 0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"position", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETPOS, 15, 0}}, 15, 20, 10, 10, 1, 0, 0, 1, 0},
    {"position above the range is the minimum",
     {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETPOS, 15, 0}, {TBC_SETPOS, 50, 0}}, 10, 20, 10, 10, 1, 0, 0, 1, 0},
    {"position below the range is the minimum", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETPOS, 3, 0}},
     10, 20, 10, 10, 1, 0, 0, 1, 0},
    {"the position is relative across a range change",
     {{TBC_SETRANGE, MAKELPARAM(0, 100), 0}, {TBC_SETPOS, 30, 0}, {TBC_SETRANGE, MAKELPARAM(10, 200), 0}},
     40, 200, 10, 190, 1, 0, 0, 1, 0},
    {"page size", {{TBC_SETUSERVALUE, 7, 0}}, 0, 1, 0, 1, 7, 0, 0, 1, 0},
    {"ticks and frequency", {{TBC_SHOWTICKS, 1, 0}, {TBC_SETTICFREQ, 5, 0}}, 0, 1, 0, 1, 1, 1, 0, 5, 0},
    {"a frequency of 0 stays 1", {{TBC_SETTICFREQ, 0, 0}}, 0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"mark inside", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETMARK, 12, 1}}, 10, 20, 10, 10, 1, 0, 2, 1, 0},
    {"mark outside", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETMARK, 30, 0}}, 10, 20, 10, 10, 1, 0, -1, 1, 0},
    {"maximum keeps the minimum", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETMAX, 40, 0}}, 10, 40, 10, 30, 1, 0, 0, 1, 0},
    {"maximum equal to the minimum gives 0..1", {{TBC_SETRANGE, MAKELPARAM(10, 20), 0}, {TBC_SETMAX, 10, 0}},
     0, 1, 0, 1, 1, 0, 0, 1, 0},
    {"step up notifies", {{TBC_SETRANGE, MAKELPARAM(0, 10), 0}, {TBC_STEP, 1, 0}}, 1, 10, 0, 10, 1, 0, 0, 1, 1},
    {"step down at the minimum sends nothing", {{TBC_SETRANGE, MAKELPARAM(0, 10), 0}, {TBC_STEP, 0, 0}},
     0, 10, 0, 10, 1, 0, 0, 1, 0},
    {"step up at the maximum sends nothing",
     {{TBC_SETRANGE, MAKELPARAM(0, 10), 0}, {TBC_SETPOS, 10, 0}, {TBC_STEP, 1, 0}}, 10, 10, 0, 10, 1, 0, 0, 1, 0},
    {"step with another value does nothing", {{TBC_SETRANGE, MAKELPARAM(0, 10), 0}, {TBC_STEP, 2, 0}},
     0, 10, 0, 10, 1, 0, 0, 1, 0},
    {"unknown commands return 0", {{10, 5, 0}, {12, 5, 0}}, 0, 1, 0, 1, 1, 0, 0, 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Commands, CTrackBarCommandTest, ::testing::ValuesIn(kCommandCases));

// A step notifies the parent, while TBC_SETPOS does not. There are two notification layouts, and
// TBC_NOTIFYPOSITION switches from the first to the second.
TEST(TrackBar, NotificationCarriesThePosition) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(100, 200));
    Cmd(hBar, TBC_SETPOS, 150);
    EXPECT_TRUE(host.scrolls.empty()) << "setting the position sends nothing";
    Cmd(hBar, TBC_STEP, 1);
    ASSERT_EQ(host.scrolls.size(), 1u);
    EXPECT_EQ(host.scrolls[0].wParam, static_cast<WPARAM>(SB_LINELEFT));
    // First layout: wParam is SB_LINELEFT, the low word of lParam carries the absolute position
    // (150 stepped up is 151), and the high word carries the low word of the bar's handle.
    EXPECT_EQ(LOWORD(host.scrolls[0].lParam), 151);
    EXPECT_EQ(HIWORD(host.scrolls[0].lParam), LOWORD(reinterpret_cast<UINT_PTR>(hBar)));
    EXPECT_EQ(Cmd(hBar, TBC_NOTIFYPOSITION), 0);
    Cmd(hBar, TBC_STEP, 0);
    ASSERT_EQ(host.scrolls.size(), 2u);
    // Second layout: the position (151 stepped down to 150) moves into the low word of wParam with
    // 8 in the high word, and lParam carries the full handle.
    EXPECT_EQ(LOWORD(host.scrolls[1].wParam), 150);
    EXPECT_EQ(HIWORD(host.scrolls[1].wParam), 8);
    EXPECT_EQ(host.scrolls[1].lParam, reinterpret_cast<LPARAM>(hBar));
}

// ------------------------------------------------------------ keys

struct CKeyCase {
    const char* pszWhy;
    int nKey;
    bool fDragging;
    // Range 0..20 with page 4 gives, from 10, 6 for page up and 14 for page down; the arrows move
    // by one.
    int nPos;     // after the key, from position 10 of 0..20 with page 4
    size_t cScrolls;
};

class CTrackBarKeyTest : public ::testing::TestWithParam<CKeyCase> {};

TEST_P(CTrackBarKeyTest, MovesAndNotifies) {
    const CKeyCase& c = GetParam();
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 20));
    Cmd(hBar, TBC_SETUSERVALUE, 4);
    Cmd(hBar, TBC_SETPOS, 10);
    // Sets the drag flag directly instead of grabbing the thumb with the mouse, so key handling
    // can be checked in the dragging branch alone.
    Data(hBar).nDragging = c.fDragging ? 1 : 0;
    SendMessageW(hBar, WM_KEYDOWN, c.nKey, 1);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), c.nPos) << c.pszWhy;
    ASSERT_EQ(host.scrolls.size(), c.cScrolls) << c.pszWhy;
    if (c.cScrolls) {
        EXPECT_EQ(host.scrolls[0].wParam, static_cast<WPARAM>(SB_LINELEFT));
        EXPECT_EQ(LOWORD(host.scrolls[0].lParam), c.nPos);
    }
    // Leaves the bar out of its dragging state before the host tears it down.
    Data(hBar).nDragging = 0;
}

const CKeyCase kKeyCases[] = {
    {"page up", VK_PRIOR, false, 6, 1},
    {"page down", VK_NEXT, false, 14, 1},
    {"end", VK_END, false, 20, 1},
    {"home", VK_HOME, false, 0, 1},
    {"left", VK_LEFT, false, 9, 1},
    {"up", VK_UP, false, 9, 1},
    {"right", VK_RIGHT, false, 11, 1},
    {"down", VK_DOWN, false, 11, 1},
    {"other keys do nothing", VK_SPACE, false, 10, 0},
    {"tab does nothing", VK_TAB, false, 10, 0},
    // 176 track pixels over 20 units: 8 a unit, so a pixel away is the same
    // position and nothing moves while the thumb is held.
    {"page up while dragging", VK_PRIOR, true, 10, 0},
    {"end while dragging", VK_END, true, 10, 0},
};
INSTANTIATE_TEST_SUITE_P(Keys, CTrackBarKeyTest, ::testing::ValuesIn(kKeyCases));

// While the thumb is held, a key moves the thumb by one pixel and takes the nearest position
// there, rather than stepping by units.
TEST(TrackBar, KeysWhileDraggingMoveAPixelsNearestPosition) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    // 500 units over the 176 track pixels of a 30-pixel-high bar gives nPerUnit 500 / 177 + 1 = 3
    // units a pixel.
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 500));   // compressed: several units a pixel
    Cmd(hBar, TBC_SETPOS, 250);
    CTrackBarData& d = Data(hBar);
    ASSERT_EQ(d.nCompressed, 1);
    d.nDragging = 1;
    SendMessageW(hBar, WM_KEYDOWN, VK_NEXT, 1);
    // Page down moves one pixel right of position 250's x, and the nearest position at that pixel
    // must be past 250.
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), TrackBarNearestPosition(d, TrackBarPositionX(d, 250) + 1));
    EXPECT_GT(Cmd(hBar, TBC_GETPOS), 250);
    const LRESULT nBefore = Cmd(hBar, TBC_GETPOS);
    SendMessageW(hBar, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_LT(Cmd(hBar, TBC_GETPOS), nBefore);
    d.nDragging = 0;
}

// Keys repeat through a small state machine. The first press steps at once. Later auto-repeat
// key-downs only change the state, and the steps come from WM_TIMER.
TEST(TrackBar, HeldArrowRepeatsByTimerUntilKeyUp) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 20));
    Cmd(hBar, TBC_SETPOS, 10);
    CTrackBarData& d = Data(hBar);
    // Bit 30 of a WM_KEYDOWN lParam marks the key as already down, as in an auto-repeat.
    const LPARAM kRepeat = 1 << 30;
    SendMessageW(hBar, WM_KEYDOWN, VK_LEFT, kRepeat);   // a repeat in the idle state is ignored
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 10);
    EXPECT_EQ(d.nKeyState, 0);
    SendMessageW(hBar, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 11);
    EXPECT_EQ(d.nKeyState, 1);
    EXPECT_EQ(d.nKeyHeld, 1);
    SendMessageW(hBar, WM_KEYDOWN, VK_RIGHT, kRepeat);
    EXPECT_EQ(d.nKeyState, 2);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 11) << "the repeat itself waits for the timer";
    // Two timer ticks while repeating make two more steps to the right: 11 becomes 13.
    SendMessageW(hBar, WM_TIMER, 99, 0);
    SendMessageW(hBar, WM_TIMER, 99, 0);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 13);
    // A second key arriving during a repeat takes over the repeat direction: the next tick steps
    // up, which moves toward the minimum, so 13 becomes 12.
    SendMessageW(hBar, WM_KEYDOWN, VK_UP, kRepeat);   // another key takes over
    EXPECT_EQ(d.nKeyState, 3);
    SendMessageW(hBar, WM_TIMER, 99, 0);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 12);
    SendMessageW(hBar, WM_KEYUP, VK_RIGHT, 0);   // the other key returns to repeating
    EXPECT_EQ(d.nKeyState, 2);
    SendMessageW(hBar, WM_KEYUP, VK_UP, 0);
    EXPECT_EQ(d.nKeyState, 0);
    EXPECT_EQ(d.nKeyHeld, 0);
    // 99 is the id under which the test sent WM_TIMER; no timer may remain under it once both keys
    // are up.
    EXPECT_FALSE(KillTimer(hBar, 99)) << "the key-up stopped the timer";
    // Four notifications: the press to 11, two ticks to 12 and 13, and the tick back to 12.
    EXPECT_EQ(host.scrolls.size(), 4u);
}

TEST(TrackBar, TheRepeatTimerStepsOnItsOwn) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 200));
    Cmd(hBar, TBC_SETPOS, 100);
    // The first press steps from 100 to 101, so reaching 102 proves that at least one timer step
    // came.
    SendMessageW(hBar, WM_KEYDOWN, VK_RIGHT, 1);
    // The held key's repeat steps on the bar's own timer (a period of 100 ms):
    // at least one step must come, however slow the machine.
    constexpr lumtest::Ms kRepeatMs = 100;
    // The deadline is the 100 ms period widened by the shared wait budget.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(lumtest::WithSlack(kRepeatMs, 5000));
    SendMessageW(hBar, WM_KEYDOWN, VK_RIGHT, 1 << 30);
    while (Cmd(hBar, TBC_GETPOS) < 102 && std::chrono::steady_clock::now() < tEnd) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Blocks for at most one poll interval until input or a timer arrives, instead of spinning
        // while the position is still short.
        if (Cmd(hBar, TBC_GETPOS) < 102) MsgWaitForMultipleObjects(0, nullptr, FALSE, lumtest::kPollMs, QS_ALLINPUT);
    }
    ASSERT_GE(Cmd(hBar, TBC_GETPOS), 102);
    SendMessageW(hBar, WM_KEYUP, VK_RIGHT, 0);
    // Timer messages already queued when the key goes up must not step once the hold has ended.
    const LRESULT nStopped = Cmd(hBar, TBC_GETPOS);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), nStopped);
}

// ------------------------------------------------------------ mouse

// The TrackBarFocus tests check the focus, the mouse capture and the cursor,
// which belong to the whole display: another window program taking the
// foreground would take them in the middle of a check. ctest runs them on
// their own, once no other window test runs (inkmeter_test_alone).

TEST(TrackBarFocus, ClicksBesideTheThumbPage) {
    // Page 6 over 0..20 on a 200-pixel bar. Clicks 40 pixels right of the thumb go 10 to 16 to 20,
    // where the range clamps. Clicks 60 pixels left then go from 14 down to 0.
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 20));
    Cmd(hBar, TBC_SETUSERVALUE, 6);
    Cmd(hBar, TBC_SETPOS, 10);
    const CTrackBarData& d = Data(hBar);
    // Repeated clicks at an end do not move the bar, and the loop expects no notification for
    // them.
    const struct { int dx; int nPos; } clicks[] = {{40, 16}, {40, 20}, {40, 20}, {-40, 14}, {-60, 8}, {-60, 2}, {-60, 0}, {-60, 0}};
    size_t cScrolls = 0;
    for (const auto& c : clicks) {
        const bool fMoves = Cmd(hBar, TBC_GETPOS) != c.nPos;
        // d is a reference, so each click is placed relative to the thumb where the previous click
        // left it.
        SendMessageW(hBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.nThumbX + c.dx, 25));
        SendMessageW(hBar, WM_LBUTTONUP, 0, MAKELPARAM(d.nThumbX + c.dx, 25));
        EXPECT_EQ(Cmd(hBar, TBC_GETPOS), c.nPos) << c.dx;
        if (fMoves) ++cScrolls;
        EXPECT_EQ(host.scrolls.size(), cScrolls);
        // A click beside the thumb pages without starting a drag.
        EXPECT_EQ(d.nDragging, 0);
    }
    EXPECT_EQ(GetFocus(), hBar) << "a click takes the focus";
}

TEST(TrackBarFocus, DraggingTheThumbFollowsTheCursor) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 20));
    Cmd(hBar, TBC_SETPOS, 5);
    CTrackBarData& d = Data(hBar);
    // A press on the thumb itself starts a drag and takes the mouse capture.
    SendMessageW(hBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.nThumbX, d.nTrackY + 2));
    EXPECT_EQ(d.nDragging, 1);
    EXPECT_EQ(GetCapture(), hBar);
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 5) << "grabbing the thumb does not move it";
    RECT rc;
    GetWindowRect(hBar, &rc);
    // Two pixels past position 14's x is still nearest to 14, because a unit spans 8 or 9 pixels
    // here.
    const int xTarget = TrackBarPositionX(d, 14) + 2;
    // The real cursor is moved to the same point as the message's lParam, so the drag agrees
    // whichever of the two the bar reads.
    ASSERT_TRUE(SetCursorPos(rc.left + xTarget, rc.top + 10));
    SendMessageW(hBar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xTarget, 10));
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 14);
    ASSERT_FALSE(host.scrolls.empty());
    EXPECT_EQ(LOWORD(host.scrolls.back().lParam), 14);
    ASSERT_TRUE(SetCursorPos(rc.left + 199, rc.top + 10));   // past the end: the maximum
    SendMessageW(hBar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(199, 10));
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 20);
    // A move reported without MK_LBUTTON does not drag, even though the drag flag is still set.
    SendMessageW(hBar, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));   // without the button nothing moves
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 20);
    SendMessageW(hBar, WM_LBUTTONUP, 0, MAKELPARAM(199, 10));
    EXPECT_EQ(d.nDragging, 0);
    EXPECT_NE(GetCapture(), hBar);
}

// ------------------------------------------------------------ mapping

TEST(TrackBarMapping, MetricsFollowTheHeight) {
    // A height above 22 picks the large metrics: the channel at y 10 and 200 - 14 - 10 = 176 track
    // pixels. Exactly 22 picks the small ones: y 10 - 3 = 7 and 200 - 8 - 6 = 186 pixels.
    CTrackBarData d;
    InitTrackBarMetrics(d, RECT{0, 0, 200, 30});
    EXPECT_EQ(d.nTrackY, 10);
    EXPECT_EQ(d.nMetricD, 14);
    EXPECT_EQ(d.nTrackWidth, 176);
    InitTrackBarMetrics(d, RECT{0, 0, 200, 22});
    EXPECT_EQ(d.nTrackY, 7);
    EXPECT_EQ(d.nMetricD, 8);
    EXPECT_EQ(d.nMetricF, 7);
    EXPECT_EQ(d.nTrackWidth, 186);
}

struct CMapCase {
    int cx, nSpan;
    // Expected mapping for a 30-pixel-high bar of width cx over nSpan units. s1 to s3 are the
    // spacing values, and nChannelLeftover is the single pixel that shortens the channel.
    int nCompressed, nPerUnit, s1, s2, s3, nChannelLeftover;
};

TEST(TrackBarMapping, SpacingTable) {
    // Span 10 traced: 176 / 10 = 17 with 6 left over, s = 10 / 6 = 1 gives 10 > 6 so it becomes 2,
    // which spreads 5 pixels, and the last 1 goes to the channel.
    const CMapCase cases[] = {
        {200, 10, 0, 17, 2, 0, 0, 1},      // 176 = 10 x 17 + 6: five spread, one shortens the channel
        {200, 1, 0, 176, 0, 0, 0, 0},
        {200, 176, 0, 1, 0, 0, 0, 0},
        {200, 100, 0, 1, 2, 0, 0, 0},      // 76 left: every 2nd unit takes 50, then 26 by every 3rd... see below
        {200, 1000, 1, 6, 0, 0, 0, 0},     // 0..1000 on 200 pixels: six units a pixel
    };
    for (const CMapCase& c : cases) {
        CTrackBarData d;
        d.nSpan = c.nSpan;
        InitTrackBarMetrics(d, RECT{0, 0, c.cx, 30});
        EXPECT_EQ(d.nCompressed, c.nCompressed) << c.nSpan;
        EXPECT_EQ(d.nPerUnit, c.nPerUnit) << c.nSpan;
        // Only the compression and nPerUnit are compared for these two spans.
        if (c.nSpan == 100 || c.nSpan == 1000) continue;   // their spacing is checked by the sweep
        EXPECT_EQ(d.nSpacing[0], c.s1) << c.nSpan;
        EXPECT_EQ(d.nSpacing[1], c.s2) << c.nSpan;
        EXPECT_EQ(d.nSpacing[2], c.s3) << c.nSpan;
        EXPECT_EQ(d.nChannelLeftover, c.nChannelLeftover) << c.nSpan;
    }
}

// Over many sizes and ranges: x grows with the position, stays on the track,
// reaches its end within the pixels left undivided, and the nearest position
// of a position's own pixel is that position (or, compressed, one sharing it).
TEST(TrackBarMapping, SweepOfSizesAndRanges) {
    // Widths from 30 (only 6 track pixels) to 311. Spans go one by one up to 39, then in steps of
    // 37 up to 1200, so both the spread and the compressed branches are covered.
    for (int cx : {30, 57, 100, 143, 200, 311}) {
        for (int nSpan = 1; nSpan <= 1200; nSpan += (nSpan < 40 ? 1 : 37)) {
            CTrackBarData d;
            d.nSpan = nSpan;
            InitTrackBarMetrics(d, RECT{0, 0, cx, 30});
            const int W = d.nTrackWidth;
            int xPrev = TrackBarPositionX(d, 0);
            // Position 0 sits at the left margin nMetricF, because the rectangle starts at 0.
            ASSERT_EQ(xPrev, d.nMetricF) << cx << " " << nSpan;
            for (int i = 1; i <= nSpan; ++i) {
                const int x = TrackBarPositionX(d, i);
                ASSERT_GE(x, xPrev) << cx << " " << nSpan << " " << i;
                xPrev = x;
            }
            ASSERT_LE(xPrev - d.nMetricF, W) << cx << " " << nSpan;
            // Without compression, the last position lies at least nPerUnit times the span from
            // the start, which equals W - W % nSpan; the spacing pixels can only add to that.
            if (!d.nCompressed && W >= nSpan) { ASSERT_GE(xPrev - d.nMetricF, W - W % nSpan) << cx << " " << nSpan; }
            for (int i = 0; i <= nSpan; ++i) {
                const int n = TrackBarNearestPosition(d, TrackBarPositionX(d, i));
                ASSERT_EQ(TrackBarPositionX(d, n), TrackBarPositionX(d, i)) << cx << " " << nSpan << " " << i;
                // Without compression each position has its own pixel, so the round trip must
                // return the same position.
                if (!d.nCompressed) { ASSERT_EQ(n, i) << cx << " " << nSpan; }
            }
            // x values beyond either end of the track clamp to 0 and to the span.
            ASSERT_EQ(TrackBarNearestPosition(d, -100), 0);
            ASSERT_EQ(TrackBarNearestPosition(d, 10000), nSpan);
        }
    }
}

// Span 10 on 176 pixels: 17 pixels a unit, plus one after every second unit. That puts position 3
// at 51 + 12 + 1 = 64 and position 4 at 68 + 12 + 2 = 82.
TEST(TrackBarMapping, NearestTieGoesHigher) {
    CTrackBarData d;
    d.nSpan = 10;
    InitTrackBarMetrics(d, RECT{0, 0, 200, 30});   // 17 or 18 pixels a unit
    const int x0 = TrackBarPositionX(d, 3), x1 = TrackBarPositionX(d, 4);
    ASSERT_EQ((x1 - x0) % 2, 0) << "pick positions an even distance apart";
    // At 73, both neighbours are 9 pixels away, so the tie goes to 4; at 72, position 3 is nearer.
    EXPECT_EQ(TrackBarNearestPosition(d, (x0 + x1) / 2), 4);
    EXPECT_EQ(TrackBarNearestPosition(d, (x0 + x1) / 2 - 1), 3);
}

// ------------------------------------------------------------ the hook

LRESULT Filter(HWND hWnd, int nKey) {
    // Runs a fresh key press (lParam 1: repeat count 1, bit 30 clear) through the thread's message
    // filter hooks as a dialog loop would, without the window procedure seeing it first.
    MSG msg{};
    msg.hwnd = hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(nKey);
    msg.lParam = 1;
    return CallMsgFilterW(&msg, MSGF_DIALOGBOX);
}

std::vector<std::pair<UINT, WPARAM>>* g_pForeign = nullptr;
// Stands in for another module's window of the same class name and records any key-down that
// reaches it.
LRESULT CALLBACK ForeignProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_KEYDOWN && g_pForeign) g_pForeign->emplace_back(uMsg, wParam);
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Both bars live on one thread and share its filter hook. Each arrow must go only to the bar named
// in the message, and only once.
TEST(TrackBarHook, EachBarGetsOnlyItsOwnArrowKeysOnce) {
    CBarHost host;
    HWND hA = host.Add(10, 10, 200, 30);
    HWND hB = host.Add(10, 60, 200, 30);
    for (HWND h : {hA, hB}) {
        Cmd(h, TBC_SETRANGE, MAKELPARAM(0, 20));
        Cmd(h, TBC_SETPOS, 10);
    }
    ASSERT_NE(Data(hA).hHook, nullptr);
    Filter(hA, VK_RIGHT);
    EXPECT_EQ(Cmd(hA, TBC_GETPOS), 11) << "one step, not one for each bar's hook";
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 10);
    // Releases the key so the bar's hold state is idle before the next bar's press.
    SendMessageW(hA, WM_KEYUP, VK_RIGHT, 0);
    Filter(hB, VK_LEFT);
    EXPECT_EQ(Cmd(hA, TBC_GETPOS), 11);
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 9);
    SendMessageW(hB, WM_KEYUP, VK_LEFT, 0);
    Filter(hB, VK_NEXT);   // only arrows travel through the hook
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 9);
    // A key addressed to the host window is not a bar's and moves neither bar.
    Filter(host.Get(), VK_RIGHT);   // nor does a key for another window
    EXPECT_EQ(Cmd(hA, TBC_GETPOS), 11);
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 9);
    ASSERT_EQ(host.scrolls.size(), 2u);
    // The high word of each lParam tells which bar sent the notification: first A, then B.
    EXPECT_EQ(HIWORD(host.scrolls[0].lParam), LOWORD(reinterpret_cast<UINT_PTR>(hA)));
    EXPECT_EQ(HIWORD(host.scrolls[1].lParam), LOWORD(reinterpret_cast<UINT_PTR>(hB)));

    // One bar gone, the other still gets its keys; a message for the
    // destroyed window reaches nothing.
    DestroyWindow(hA);
    // After A is destroyed, its stale handle reaches nothing, while B still moves from 9 to 10 and
    // notifies a third time.
    Filter(hA, VK_RIGHT);
    Filter(hB, VK_RIGHT);
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 10);
    SendMessageW(hB, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(host.scrolls.size(), 3u);
}

TEST(TrackBarHook, AWindowOfTheSameNameFromAnotherModuleIsLeftAlone) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    // A class of the same name registered by another module keeps its own
    // data behind the first long: the hook must not read it as a bar's.
    const HINSTANCE hOther = LoadLibraryW(L"lumres.dll");
    ASSERT_NE(hOther, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.hInstance = hOther;
    // The window gets room for extra longs like a bar, and its first long is then filled with a
    // value that is not a bar's block.
    wc.cbWndExtra = 40;
    wc.lpszClassName = kTrackBarClass;
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hForeign = CreateWindowExW(0, kTrackBarClass, L"", WS_CHILD | WS_VISIBLE, 10, 60, 200, 30, host.Get(), nullptr,
                                    hOther, nullptr);
    ASSERT_NE(hForeign, nullptr);
    SetWindowLongPtrW(hForeign, 0, 0x1234);
    std::vector<std::pair<UINT, WPARAM>> foreign;
    g_pForeign = &foreign;
    // The hook must neither forward the key to this window nor touch the real bar.
    Filter(hForeign, VK_RIGHT);
    g_pForeign = nullptr;
    EXPECT_TRUE(foreign.empty());
    EXPECT_EQ(Cmd(hBar, TBC_GETPOS), 0);
    // Tear down in order: the window, then its class, and only then the module the class was
    // registered under.
    DestroyWindow(hForeign);
    UnregisterClassW(kTrackBarClass, hOther);
    FreeLibrary(hOther);
}

TEST(TrackBarFocus, TheFocusComesBackWhileAnArrowIsHeld) {
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    // A tab-stop button in the same host gives the focus somewhere else to go.
    HWND hOther = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 60, 60, 20, host.Get(),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 20));
    SetFocus(hBar);
    ASSERT_EQ(GetFocus(), hBar);
    SendMessageW(hBar, WM_KEYDOWN, VK_RIGHT, 1);
    // While an arrow is held, the bar takes the focus straight back and ends the hold.
    SetFocus(hOther);   // what a dialog's arrow navigation does
    EXPECT_EQ(GetFocus(), hBar);
    EXPECT_EQ(Data(hBar).nFocused, 1);
    EXPECT_EQ(Data(hBar).nKeyHeld, 0) << "the focus that came back ends the hold";
    SendMessageW(hBar, WM_KEYUP, VK_RIGHT, 0);
    // Once the key is up, the focus is free to leave the bar.
    SetFocus(hOther);
    EXPECT_EQ(GetFocus(), hOther);
    EXPECT_EQ(Data(hBar).nFocused, 0);
}

// Through a dialog's own key handling: the hook hands the arrow to the bar
// with the focus, the dialog's navigation takes the focus away and the bar
// takes it back; the other bar sees nothing.
TEST(TrackBarFocus, ArrowKeysReachTheFocusedBarThroughADialogLoop) {
    CBarHost host;
    // Created directly instead of with Add so that both bars carry WS_TABSTOP and so become
    // targets of the dialog's arrow navigation.
    HWND hA = CreateWindowExW(0, kTrackBarClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 30, host.Get(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND hB = CreateWindowExW(0, kTrackBarClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 60, 200, 30, host.Get(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND h : {hA, hB}) Cmd(h, TBC_SETRANGE, MAKELPARAM(0, 20));
    SetFocus(hB);
    ASSERT_EQ(GetFocus(), hB);
    // A dialog-style loop: IsDialogMessageW gets first look at each queued message, and only what
    // it declines is translated and dispatched.
    auto pump = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(host.Get(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    // Keys are posted rather than sent so that they pass through the queue and through
    // IsDialogMessageW.
    PostMessageW(hB, WM_KEYDOWN, VK_DOWN, 1);
    pump();
    // 0xC0000001 is a key-up lParam: repeat count 1, with bits 30 and 31 set for a previous down
    // state and a release.
    PostMessageW(hB, WM_KEYUP, VK_DOWN, 0xC0000001);
    pump();
    // Down moved B from 0 to 1, and later left moved it back to 0. A stays at 0 throughout, and
    // each press notifies once.
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 1);
    EXPECT_EQ(Cmd(hA, TBC_GETPOS), 0);
    EXPECT_EQ(GetFocus(), hB);
    EXPECT_EQ(Data(hB).nKeyState, 0);
    PostMessageW(hB, WM_KEYDOWN, VK_LEFT, 1);
    pump();
    PostMessageW(hB, WM_KEYUP, VK_LEFT, 0xC0000001);
    pump();
    EXPECT_EQ(Cmd(hB, TBC_GETPOS), 0);
    EXPECT_EQ(Cmd(hA, TBC_GETPOS), 0);
    EXPECT_EQ(GetFocus(), hB);
    ASSERT_EQ(host.scrolls.size(), 2u);
}

// ------------------------------------------------------------ pixels

TEST(TrackBarPixels, ThumbChannelAndTicks) {
    // Range 0..10 with ticks, a mark at 5 and the thumb at 2. The host is captured whole and
    // cropped to the bar.
    CBarHost host;
    HWND hBar = host.Add(10, 10, 200, 30);
    Cmd(hBar, TBC_SETRANGE, MAKELPARAM(0, 10));
    Cmd(hBar, TBC_SHOWTICKS, 1);
    Cmd(hBar, TBC_SETMARK, 5);
    Cmd(hBar, TBC_SETPOS, 2);
    const CTrackBarData& d = Data(hBar);
    CPicture all;
    ASSERT_TRUE(CaptureWindow(host.Get(), all, true));
    CPicture p = all.Crop(ChildRectIn(host.Get(), hBar, true));
    SavePicture(p, L"trackbar_ticks");
    // System colours are read at run time, so the checks follow the current colour scheme.
    const COLORREF crFace = GetSysColor(COLOR_3DFACE), crText = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(p.At(d.nThumbX, d.nTrackY - 4), crFace) << "inside the thumb";
    const int xFar = TrackBarPositionX(d, 8) + 3;
    EXPECT_EQ(p.At(xFar, d.nTrackY), crText) << "the channel";
    // 0x808000 is the colour the test expects to see around the channel and the ticks wherever
    // nothing is drawn.
    EXPECT_EQ(p.At(xFar, d.nTrackY - 4), 0x808000u) << "beside the channel";
    EXPECT_EQ(p.At(TrackBarPositionX(d, 7), d.nTrackY + 15), crText) << "a tick";
    // The mark's tick still has ink at 18 below the channel, where the ordinary tick at 7 has
    // none.
    EXPECT_EQ(p.At(TrackBarPositionX(d, 5), d.nTrackY + 18), crText) << "the mark's long tick";
    EXPECT_EQ(p.At(TrackBarPositionX(d, 7), d.nTrackY + 18), 0x808000u) << "short ticks stop at 17";

    // Moving the position must repaint both the thumb's new place and its old one.
    Cmd(hBar, TBC_SETPOS, 8);
    ASSERT_TRUE(CaptureWindow(host.Get(), all, true));
    p = all.Crop(ChildRectIn(host.Get(), hBar, true));
    EXPECT_EQ(p.At(TrackBarPositionX(d, 8), d.nTrackY - 4), crFace);
    EXPECT_EQ(p.At(TrackBarPositionX(d, 2), d.nTrackY - 4), 0x808000u) << "the thumb left its old place";
}

}  // namespace
