// The ink gauge: level-to-angle and geometry as tables, the window class
// shared by every gauge of the process, and pixel probes on captures of the
// painted dial in each display state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "statuswindow/inkgauge.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kGrey = 0x999999;
// Control id of the placeholder the gauge replaces. The host creates it, and Create receives the
// same number.
constexpr UINT kPlaceholder = 370;

// The function-local static loads the library once per process and never frees it. If the load
// fails, every later call returns the same null handle without retrying.
HMODULE Resources() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A shown top-level window holding a 160 x 100 placeholder at (20, 20),
// as the ink pane holds control 370.
class CHost {
public:
    // RegisterClassW fails on every construction after the first, because the class already
    // exists. The result is ignored, so CreateWindowExW still finds the class for each new host.
    CHost() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        // A system colour index plus one is the Win32 way of passing a system colour as a class
        // brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = L"InkGaugeTestHost";
        RegisterClassW(&wc);
        // WS_VISIBLE matters because the captures read painted pixels from an on-screen window.
        m_hWnd = CreateWindowExW(0, L"InkGaugeTestHost", L"Gauge", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 420,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        AddPlaceholder(kPlaceholder, 20);
    }
    // DestroyWindow also destroys every child, including any gauge windows.
    // ParentGoingFirstLeavesNoWindowBehind relies on this.
    ~CHost() { DestroyWindow(m_hWnd); }
    // Creates a black static control of 160 x 100 at (x, 20) with control id nId. A second one at
    // x = 220 does not overlap the first, which ends at 20 + 160 = 180.
    HWND AddPlaceholder(UINT nId, int x) {
        return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, x, 20, 160, 100, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)), GetModuleHandleW(nullptr),
                               nullptr);
    }
    HWND m_hWnd = nullptr;
};

// Uses the level array layout that InkLevelMinimum reads. Element 0 is the count plus one, element
// 1 stays 0, and the levels start at element 2. For example, {10} gives a[0] = 2 and a[2] = 10.
void SetLevels(CSectorGraph& g, std::initializer_list<int> levels) {
    InkLevelArray a{};
    a[0] = static_cast<int>(levels.size()) + 1;
    int i = 2;
    for (int v : levels) a[i++] = v;
    g.SetInkLevels(a);
}

// A failed capture is recorded with EXPECT rather than ASSERT, so the picture is still returned
// and the probes still run against it.
CPicture Capture(const CSectorGraph& g, const std::wstring& sName = {}) {
    CPicture pic;
    EXPECT_TRUE(CaptureWindow(g.m_hWnd, pic, true));
    if (!sName.empty()) SavePicture(pic, sName);
    return pic;
}

// A gauge of 160 x 100 over the host's placeholder, its icons from the
// resource library.
struct CGaugeFixture : ::testing::Test {
    // The icon module has to be set before Create. The ASSERTs end the test if either the host
    // window or the gauge window is missing.
    void SetUp() override {
        ASSERT_NE(host.m_hWnd, nullptr);
        gauge.m_hIconModule = Resources();
        ASSERT_EQ(gauge.Create(host.m_hWnd, kPlaceholder), 1);
    }
    CHost host;
    CSectorGraph gauge;
};

}  // namespace

TEST(InkGaugeMath, LevelToAngle) {
    struct Case { int level; double angle; bool visible; };
    const Case cases[] = {
        {100, 180.0, true}, {0, -180.0, false}, {1, -175.5, true}, {2, -172.8, true},
        {25, -90.0, true},  {50, 0.0, true},    {99, 176.4, true}, {-1, 0.0, false},
        {-100, 0.0, false}, {101, 180.0, true}, {255, 180.0, true},
    };
    for (const Case& c : cases) {
        const CGaugeAngle a = GaugeLevelToAngle(c.level);
        EXPECT_NEAR(a.value, c.angle, 1e-9) << c.level;
        EXPECT_EQ(a.fSectorVisible, c.visible) << c.level;
    }
}

// The minimum starts at 100 and reads elements 2 through a[0]. For example, a[0] = 4 reads
// elements 2, 3 and 4. A count of 1 or less reads nothing, and a count past the array is held to
// its last element.
TEST(InkGaugeMath, LevelMinimumReadsOnlyTheCountedLevels) {
    struct Case { InkLevelArray a; int expected; };
    const Case cases[] = {
        {{1, 0, 5}, 100},                       // no level: the start value
        {{2, 0, 40, 10}, 40},                   // only element 2 counted
        {{4, 7, 60, 30, 80, 1}, 30},            // element 1 never read
        {{3, 0, -5, 50}, 0},                    // negative minimum becomes 0
        {{0, -9, -9}, 100},
        {{-3, 0, 1}, 100},
        {{999, 0, 90, 80, 70, 60, 50, 45, 44, 43, 42, 41}, 41},   // count held to the array
        {{11, 0, 90, 80, 70, 60, 50, 45, 44, 43, 42, 12}, 12},
    };
    // The failure message prints the count and the first level, which is enough to tell the cases
    // apart.
    for (const Case& c : cases) EXPECT_EQ(InkLevelMinimum(c.a), c.expected) << c.a[0] << " " << c.a[2];
}

// In a 160 x 100 client, the centre is at x 80 and the base at y 88. The radii 56 and 80 give a
// box from (24, 8) to (136, 168), so only the upper half of the ellipse lies inside the client.
TEST(InkGaugeMath, GeometryOfTheDial) {
    const RECT rc{0, 0, 160, 100};
    const CGaugeGeometry g = ComputeGaugeGeometry(rc, 50);
    EXPECT_EQ(g.xCentre, 80);
    EXPECT_EQ(g.yBase, 88);
    EXPECT_EQ(g.xRadius, 56);
    EXPECT_EQ(g.yRadius, 80);
    EXPECT_EQ(g.rcBox.left, 24);
    EXPECT_EQ(g.rcBox.top, 8);
    EXPECT_EQ(g.rcBox.right, 136);
    EXPECT_EQ(g.rcBox.bottom, 168);
    EXPECT_EQ(g.ptLeft.x, 24);
    EXPECT_EQ(g.ptLeft.y, 88);
    EXPECT_EQ(g.ptRight.x, 136);
    EXPECT_EQ(g.ptRight.y, 88);

    // At 25 the point lies 45 degrees up the ellipse: 80 − 56·cos 45 ≈ 40 and 88 − 80·sin 45 ≈ 31.
    // The needle always starts at the base centre (80, 88) and ends short of the rim.
    struct Case { int level; POINT point; POINT needle; bool visible; };
    const Case cases[] = {
        {50, {80, 8}, {80, 20}, true},
        {25, {40, 31}, {47, 40}, true},
        {0, {24, 88}, {33, 88}, false},
        {100, {136, 88}, {127, 88}, true},
    };
    for (const Case& c : cases) {
        const CGaugeGeometry h = ComputeGaugeGeometry(rc, c.level);
        EXPECT_EQ(h.ptLevel.x, c.point.x) << c.level;
        EXPECT_EQ(h.ptLevel.y, c.point.y) << c.level;
        EXPECT_EQ(h.ptNeedleStart.x, 80);
        EXPECT_EQ(h.ptNeedleStart.y, 88);
        EXPECT_EQ(h.ptNeedleEnd.x, c.needle.x) << c.level;
        EXPECT_EQ(h.ptNeedleEnd.y, c.needle.y) << c.level;
        EXPECT_EQ(h.fSectorVisible, c.visible) << c.level;
    }
    // An empty rectangle leaves the needle unset, so it is never drawn.
    const CGaugeGeometry e = ComputeGaugeGeometry(RECT{0, 0, 0, 0}, 50);
    EXPECT_EQ(e.ptNeedleEnd.x, 0);
    EXPECT_EQ(e.ptNeedleEnd.y, 0);
}

// Each of the three calls returns 1, including the repeat call on the same gauge and the call on a
// second gauge. Registration therefore succeeds when the class is already there. The class is
// looked up through a's m_hModule.
TEST(InkGaugeClass, SecondRegistrationFindsTheClass) {
    CSectorGraph a, b;
    EXPECT_EQ(a.RegisterWindowClass(), 1);
    EXPECT_EQ(a.RegisterWindowClass(), 1);
    EXPECT_EQ(b.RegisterWindowClass(), 1);
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(a.m_hModule, CRemainInkView::kClassName, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.cbWndExtra, 0);
}

// Two gauges share one host and one class, yet each keeps its own level. At 10 % the right-half
// probe stays white, while at 100 % it is green.
TEST(InkGaugeClass, EveryGaugePaintsItsOwnLevel) {
    CHost host;
    // A second placeholder, id 371, is placed at x 220 so that the second gauge has its own space.
    host.AddPlaceholder(371, 220);
    CSectorGraph low, full;
    ASSERT_EQ(low.Create(host.m_hWnd, kPlaceholder), 1);
    ASSERT_EQ(full.Create(host.m_hWnd, 371), 1);
    low.SetReady();
    full.SetReady();
    SetLevels(low, {10});
    SetLevels(full, {100});
    const CPicture a = Capture(low);
    const CPicture b = Capture(full);
    EXPECT_EQ(a.At(110, 70), kWhite);   // right half empty at 10 %
    EXPECT_EQ(b.At(110, 70), kGreen);   // right half filled at 100 %
    // A gauge made after another one went still gets its window.
    {
        CSectorGraph gone;
        ASSERT_EQ(gone.Create(host.m_hWnd, 371), 1);
    }
    CSectorGraph later;
    EXPECT_EQ(later.Create(host.m_hWnd, 371), 1);
    EXPECT_TRUE(IsWindow(later.m_hWnd));
}

// The gauge takes over the placeholder's parent, control id and rectangle, and hides the
// placeholder. MapWindowPoints with a count of 2 converts both corners of the RECT into host
// client coordinates.
TEST_F(CGaugeFixture, ReplacesThePlaceholder) {
    HWND hPlaceholder = GetDlgItem(host.m_hWnd, kPlaceholder);
    EXPECT_FALSE(IsWindowVisible(hPlaceholder));
    EXPECT_TRUE(IsWindowVisible(gauge.m_hWnd));
    EXPECT_EQ(GetParent(gauge.m_hWnd), host.m_hWnd);
    EXPECT_EQ(GetDlgCtrlID(gauge.m_hWnd), static_cast<int>(kPlaceholder));
    RECT rc{};
    GetWindowRect(gauge.m_hWnd, &rc);
    MapWindowPoints(HWND_DESKTOP, host.m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right - rc.left, 160);
    EXPECT_EQ(rc.bottom - rc.top, 100);
    wchar_t szName[32]{};
    GetWindowTextW(gauge.m_hWnd, szName, 32);
    EXPECT_EQ(std::wstring(szName), L"CSectorGraph");
    // ShowView returns the previous visibility, as ShowWindow does: 1 when hiding a shown gauge, 0
    // when showing a hidden one.
    EXPECT_EQ(gauge.ShowView(0), 1);
    EXPECT_FALSE(IsWindowVisible(gauge.m_hWnd));
    EXPECT_EQ(gauge.ShowView(1), 0);
    EXPECT_TRUE(IsWindowVisible(gauge.m_hWnd));
}

// With no window, every call returns 0. A failed Create leaves m_hParent and m_nId unset.
TEST(InkGaugeClass, WithoutWindowNothingHappens) {
    CSectorGraph g;
    EXPECT_EQ(g.ShowView(0), 0);
    EXPECT_EQ(g.Invalidate(), 0);
    EXPECT_EQ(g.PlaceOver(nullptr, nullptr), 0);
    EXPECT_EQ(g.Create(nullptr, kPlaceholder), 0);   // a child needs a parent
    EXPECT_EQ(g.m_hParent, nullptr);
    EXPECT_EQ(g.m_nId, 0u);
}

// Pixel probes: (50, 70) lies in the left half of the dial, (110, 70) in
// the right half, (80, 70) on the needle at 50 %, (80, 84) on the hub;
// the needle at 0 % makes several rows of column 45 near the base black;
// the icon sits at (64, 30) to (96, 62).
TEST_F(CGaugeFixture, LevelsAndStates) {
    struct Case {
        const wchar_t* name;
        int state;
        int level;
        int warning;
        COLORREF left, right;
        bool needleUp, needleLeft, icon;
    };
    // Reading the table: at 0 the needle lies along the left base, and at 100 it is neither up nor
    // left. The low state fills yellow, while the out state keeps green but adds an icon. The two
    // error states paint no fill and no needle, and differ only in the icon.
    const Case cases[] = {
        {L"gauge_ready_0", GAUGE_READY, 0, 20, kWhite, kWhite, false, true, false},
        {L"gauge_ready_50", GAUGE_READY, 50, 20, kGreen, kWhite, true, false, false},
        {L"gauge_ready_100", GAUGE_READY, 100, 20, kGreen, kGreen, false, false, false},
        {L"gauge_low_50", GAUGE_LOW, 50, 60, kYellow, kWhite, true, false, true},
        {L"gauge_low_at_warning", GAUGE_LOW, 20, 20, kYellow, kWhite, false, false, true},
        {L"gauge_out_50", GAUGE_OUT, 50, 20, kGreen, kWhite, true, false, true},
        {L"gauge_notset", GAUGE_NOTSET, 0, 20, kGrey, kGrey, false, true, false},
        {L"gauge_error", GAUGE_ERROR, 50, 20, kWhite, kWhite, false, false, true},
        {L"gauge_error_253", GAUGE_ERROR_NOICON, 50, 20, kWhite, kWhite, false, false, false},
    };
    // Each case sets the state before the warning level and the levels. The levels {c.level, 100}
    // make c.level the minimum. GAUGE_NOTSET has no setter and falls to the default.
    for (const Case& c : cases) {
        switch (c.state) {
        case GAUGE_READY: gauge.SetReady(); break;
        case GAUGE_LOW: gauge.SetLow(); break;
        case GAUGE_OUT: gauge.SetOut(); break;
        case GAUGE_ERROR: gauge.SetError(); break;
        case GAUGE_ERROR_NOICON: gauge.SetErrorNoIcon(); break;
        default: break;
        }
        gauge.SetWarningLevel(c.warning);
        SetLevels(gauge, {c.level, 100});
        // Only a gauge that has never been given a state shows GAUGE_NOTSET, so this case paints a
        // separate gauge over placeholder 390. No levels are ever set on it, yet its needle is
        // drawn lying at 0.
        if (c.state == GAUGE_NOTSET) {
            CSectorGraph fresh;   // state 0 is only the state of a new gauge
            fresh.m_hIconModule = Resources();
            host.AddPlaceholder(390, 220);
            ASSERT_EQ(fresh.Create(host.m_hWnd, 390), 1);
            const CPicture p = Capture(fresh, c.name);
            EXPECT_EQ(fresh.State(), GAUGE_NOTSET);
            EXPECT_EQ(p.At(50, 70), c.left);
            EXPECT_EQ(p.At(110, 70), c.right);
            // The probe is the 16 pixels of column 45 from row 80 to row 95.
            EXPECT_GE(p.Count(RECT{45, 80, 46, 96}, kBlack), 3);
            continue;
        }
        const CPicture p = Capture(gauge, c.name);
        EXPECT_EQ(gauge.State(), c.state) << c.name;
        EXPECT_EQ(gauge.DrawnLevel(), c.level) << c.name;
        EXPECT_EQ(p.At(50, 70), c.left) << c.name;
        EXPECT_EQ(p.At(110, 70), c.right) << c.name;
        // (80, 70) is black only when the needle stands upright at 50 %.
        EXPECT_EQ(p.At(80, 70) == kBlack, c.needleUp) << c.name;
        // The needle lying on the base is several rows thick; the outline one.
        EXPECT_EQ(p.Count(RECT{45, 80, 46, 96}, kBlack) >= 3, c.needleLeft) << c.name;
        // The hub sits on the base in every state with a needle.
        EXPECT_EQ(p.At(80, 84) == kBlack, c.state == GAUGE_READY || c.state == GAUGE_LOW || c.state == GAUGE_OUT)
            << c.name;
        const RECT rcIcon{64, 30, 96, 62};
        // Only pixels of the four plain colours are counted inside the 32 x 32 icon box. Any drawn
        // icon brings other colours, which drops the count below 1024.
        const int nPlain = p.Count(rcIcon, kWhite) + p.Count(rcIcon, kGreen) + p.Count(rcIcon, kYellow) +
                           p.Count(rcIcon, kBlack);
        EXPECT_EQ(nPlain < 32 * 32, c.icon) << c.name;
        // Outside the dial stays white.
        EXPECT_EQ(p.At(2, 2), kWhite) << c.name;
        // (80, 97) lies below the base at y 88 but still inside the client.
        EXPECT_EQ(p.At(80, 97), kWhite) << c.name;
    }
}

// The box from (40, 40) to (120, 80) holds 80 × 40 = 3200 pixels, all of which must be black or
// white. Each colour must exceed 1280. The neighbour probes then require a one-pixel checkerboard:
// horizontal and vertical neighbours differ, diagonal neighbours match.
TEST_F(CGaugeFixture, NoStatusHatchesTheWholeDial) {
    gauge.SetReady();
    SetLevels(gauge, {50});
    gauge.SetNoStatus();
    const CPicture p = Capture(gauge, L"gauge_nostatus");
    const RECT rcDial{40, 40, 120, 80};   // inside the half-ellipse
    const int nBlack = p.Count(rcDial, kBlack);
    const int nWhite = p.Count(rcDial, kWhite);
    EXPECT_EQ(nBlack + nWhite, 80 * 40);
    EXPECT_GT(nBlack, 80 * 40 * 2 / 5);
    EXPECT_GT(nWhite, 80 * 40 * 2 / 5);
    // A checkerboard: neighbours differ.
    EXPECT_NE(p.At(60, 60), p.At(61, 60));
    EXPECT_NE(p.At(60, 60), p.At(60, 61));
    EXPECT_EQ(p.At(60, 60), p.At(61, 61));
}

// {40, 70} has the same minimum of 40 as before, and a second SetReady repeats the same state.
// Neither call leaves an update region. A new level or a new state does invalidate. A state change
// keeps the drawn level of 41.
TEST_F(CGaugeFixture, SameLevelOrStateInvalidatesOnce) {
    gauge.SetReady();
    SetLevels(gauge, {40});
    UpdateWindow(gauge.m_hWnd);
    RECT rc{};
    EXPECT_FALSE(GetUpdateRect(gauge.m_hWnd, &rc, FALSE));
    SetLevels(gauge, {40, 70});
    EXPECT_FALSE(GetUpdateRect(gauge.m_hWnd, &rc, FALSE));
    gauge.SetReady();
    EXPECT_FALSE(GetUpdateRect(gauge.m_hWnd, &rc, FALSE));
    SetLevels(gauge, {41});
    EXPECT_TRUE(GetUpdateRect(gauge.m_hWnd, &rc, FALSE));
    UpdateWindow(gauge.m_hWnd);
    gauge.SetLow();
    EXPECT_TRUE(GetUpdateRect(gauge.m_hWnd, &rc, FALSE));
    EXPECT_EQ(gauge.DrawnLevel(), 41);
}

// Sixty redraws cycle through all six setters ten times, with levels 0 to 59. RDW_UPDATENOW paints
// each one synchronously before the live GDI count is compared.
TEST_F(CGaugeFixture, PaintingLeavesNoGdiObjects) {
    CGdiObjectCounter counter;
    ASSERT_GT(counter.Hooked(), 0);
    const long nBefore = counter.Live();
    for (int i = 0; i < 60; ++i) {
        switch (i % 6) {
        case 0: gauge.SetReady(); break;
        case 1: gauge.SetLow(); break;
        case 2: gauge.SetOut(); break;
        case 3: gauge.SetError(); break;
        case 4: gauge.SetErrorNoIcon(); break;
        default: gauge.SetNoStatus(); break;
        }
        SetLevels(gauge, {i % 101});
        RedrawWindow(gauge.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    EXPECT_EQ(counter.Live(), nBefore);
}

// Destroying the host destroys the gauge window as a child. The gauge then reports no window, and
// Invalidate returns 0.
TEST(InkGaugeClass, ParentGoingFirstLeavesNoWindowBehind) {
    auto host = std::make_unique<CHost>();
    CSectorGraph g;
    ASSERT_EQ(g.Create(host->m_hWnd, kPlaceholder), 1);
    host.reset();
    EXPECT_EQ(g.m_hWnd, nullptr);
    EXPECT_EQ(g.Invalidate(), 0);
}
