// The ink bar: its level steps and colours as tables, pixel probes of the
// bar and its icon on a real control under Wine.
#include <gtest/gtest.h>

#include "statuswindow/inklevelbar.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kYellow = 0x00FFFF;

HMODULE Resources() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A shown window holding a 120 x 60 control for the bar (the height of a
// bar in the status window).
struct CBarHost {
    CBarHost() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"InkBarTestHost";
        RegisterClassW(&wc);
        hWnd = CreateWindowExW(0, L"InkBarTestHost", L"Bar", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 200, 120,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        hBar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 10, 120, 60, hWnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~CBarHost() { DestroyWindow(hWnd); }
    HWND hWnd = nullptr;
    HWND hBar = nullptr;
};

void Levels(InkLevelArray& a, std::initializer_list<int> levels) {
    a[0] = static_cast<int>(levels.size()) + 1;
    int i = 2;
    for (int v : levels) a[i++] = v;
}

}  // namespace

TEST(InkBarLevel, StepsOfTen) {
    const int cases[][2] = {{-5, 0}, {0, 0}, {1, 10}, {8, 10}, {10, 10}, {11, 20}, {20, 20},
                            {21, 30}, {90, 90}, {91, 100}, {100, 100}, {101, 100}, {252, 100}};
    for (const auto& c : cases) EXPECT_EQ(InkBarLevel(c[0]), c[1]) << c[0];
}

TEST(InkLevelBar, LevelAndColour) {
    struct Case { std::initializer_list<int> levels; int warning; int level; COLORREF colour; };
    const Case cases[] = {
        {{35, 8, 60, 90}, 20, 10, kYellow},   // the lowest ink, shown as 10 in the low colour
        {{0, 50, 50, 50}, 20, 0, kYellow},
        {{95, 99}, 20, 100, kGreen},
        {{25}, 20, 30, kGreen},
        {{20}, 20, 20, kYellow},              // at the warning level is low
        {{-4, 60}, 20, 0, kYellow},
    };
    for (const Case& c : cases) {
        CInkLevelBar bar;
        bar.m_nWarningLevel = c.warning;
        InkLevelArray a{};
        Levels(a, c.levels);
        bar.SetLevel(a);
        EXPECT_EQ(bar.m_nLevel, c.level);
        EXPECT_EQ(bar.m_nPos, c.level);
        EXPECT_EQ(bar.m_crBar, c.colour) << c.level;
    }
}

TEST(InkLevelBar, PaintsTheBarAndTheIconAtTheTop) {
    CBarHost host;
    ASSERT_NE(host.hBar, nullptr);
    CInkLevelBar bar;
    bar.m_hModule = Resources();
    bar.m_nWarningLevel = 20;
    bar.Attach(host.hBar);
    bar.OnSize();
    InkLevelArray a{};
    Levels(a, {47, 80});
    bar.SetLevel(a);   // shown as 50
    // Pixels of the icon's column (x 44-76, centred on the 120-pixel bar)
    // that are neither bar nor background, above and below row 33.
    auto iconPixels = [](const CPicture& p, int nTop, int nBottom) {
        const RECT rc{44, nTop, 76, nBottom};
        return (rc.right - rc.left) * (rc.bottom - rc.top) - p.Count(rc, kGreen) - p.Count(rc, kWhite);
    };
    CPicture p;
    ASSERT_TRUE(CaptureWindow(host.hBar, p, true));
    SavePicture(p, L"inkbar_50");
    EXPECT_EQ(p.At(20, 40), kGreen);
    EXPECT_EQ(p.At(100, 40), kWhite);
    EXPECT_EQ(iconPixels(p, 0, p.Height()), 0) << "no icon yet";

    // The bar's own records as the status window uses them; their third
    // value is the icon's top: 0 (low) and 1 (out).
    const struct { const CInkIconRecord* pRecord; const wchar_t* pszName; } cases[] = {
        {&bar.m_lowIcon, L"inkbar_low_icon"}, {&bar.m_outIcon, L"inkbar_out_icon"}};
    for (const auto& c : cases) {
        bar.SetIcon(c.pRecord);
        EXPECT_TRUE(bar.HasIcon());
        ASSERT_TRUE(CaptureWindow(host.hBar, p, true));
        SavePicture(p, c.pszName);
        EXPECT_GT(iconPixels(p, 0, 33), 32 * 4) << static_cast<const wchar_t*>(c.pszName);
        EXPECT_EQ(iconPixels(p, 33, p.Height()), 0) << static_cast<const wchar_t*>(c.pszName);
        EXPECT_EQ(p.At(20, 40), kGreen);
    }

    bar.SetIcon(nullptr);
    EXPECT_FALSE(bar.HasIcon());
    ASSERT_TRUE(CaptureWindow(host.hBar, p, true));
    EXPECT_EQ(iconPixels(p, 0, p.Height()), 0);
    bar.Attach(nullptr);
}

TEST(InkLevelBar, PaintingLeavesNoGdiObjects) {
    CBarHost host;
    CInkLevelBar bar;
    bar.m_hModule = Resources();
    bar.Attach(host.hBar);
    bar.OnSize();
    bar.SetIcon(&CInkLevelBar::kOutIcon);
    CGdiObjectCounter counter;
    ASSERT_GT(counter.Hooked(), 0);
    const long nBefore = counter.Live();
    for (int i = 0; i < 50; ++i) {
        InkLevelArray a{};
        Levels(a, {i * 2});
        bar.SetLevel(a);
        RedrawWindow(host.hBar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    EXPECT_EQ(counter.Live(), nBefore);
    bar.Attach(nullptr);
}
