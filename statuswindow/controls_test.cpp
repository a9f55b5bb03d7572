// The custom controls under Wine, checked by pixel probes on captures of a
// real dialog: bar graph, coloured and bold statics, owner-drawn button,
// animated picture; the text fitting; subclass pass-through; GDI objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "statuswindow/animimage.h"
#include "statuswindow/bargraph.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/drawbutton.h"
#include "statuswindow/winbase_test_ids.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kInkOrder = 0x00CCFF;   // the ink-order buttons' back colour

// The controls' resource library (bitmaps 589-591 and the icons).
HMODULE Resources() {
    // Loaded once on the first call and kept for the whole test run.
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

// A dialog holding one of each control, bound in AttachControls as the
// panes bind theirs.
class CGallery : public CModelessDialog {
public:
    CGallery() : CModelessDialog(GetModuleHandleW(nullptr), IDD_TEST_GALLERY) {}

    // The bar, button and picture are subclassed through Attach; the statics only get their window
    // stored.
    void AttachControls(HWND hWnd) noexcept override {
        bar.Attach(GetDlgItem(hWnd, IDC_TEST_BAR));
        color.m_hWnd = GetDlgItem(hWnd, IDC_TEST_COLOR);
        bold.m_hWnd = GetDlgItem(hWnd, IDC_TEST_BOLD);
        plain.m_hWnd = GetDlgItem(hWnd, IDC_TEST_PLAINTEXT);
        button.Attach(GetDlgItem(hWnd, IDC_TEST_BUTTON));
        picture.Attach(GetDlgItem(hWnd, IDC_TEST_PICTURE));
        ellipsis.m_hWnd = GetDlgItem(hWnd, IDC_TEST_ELLIPSIS);
    }
    INT_PTR WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override {
        switch (uMsg) {
        case WM_INITDIALOG:
            color.m_crText = kBlue;
            color.SetBkColor(255, 255, 0);
            color.ApplyFont();
            bold.m_fBold = 1;
            bold.ApplyFont();
            plain.ApplyFont();
            button.m_backBrush.Reset(CreateSolidBrush(kInkOrder));
            button.m_strCaption = L"Order ink";
            button.m_nWeight = 700;
            button.ApplyFont();
            picture.m_hModule = Resources();
            // The 111 by 88 area is the frame size the painting tests expect after OnPaint resizes
            // the control.
            picture.m_cx = 111;
            picture.m_cy = 88;
            // Runs after the defaults, so a test can override them and start animations before the
            // dialog shows.
            if (onInit) onInit(*this);
            ShowWindow(m_hWnd, SW_SHOW);   // as the dialogs of the system show themselves
            return TRUE;
        case WM_CTLCOLORSTATIC:
            // Only the coloured static gets its brush; returning FALSE leaves the others to
            // default dialog colours.
            if (reinterpret_cast<HWND>(lParam) == color.m_hWnd)
                return reinterpret_cast<INT_PTR>(color.OnCtlColor(reinterpret_cast<HDC>(wParam)));
            return FALSE;
        case WM_DRAWITEM:
            if (wParam == IDC_TEST_BUTTON) {
                button.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            // OK ends the dialog with IDOK, not 1, so an accidental press fails RunGallery's
            // check.
            if (LOWORD(wParam) == IDOK) {
                EndModeless(IDOK);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
        }
    }
    void End(int n) { EndModeless(n); }

    CBarGraph bar;
    CColorStatic color;
    CBoldStatic bold;
    CBoldStatic plain;
    COwnerDrawButton button;
    CAnimatedImage picture;
    CDlgItem ellipsis;
    std::function<void(CGallery&)> onInit;
};

// Runs the gallery with the steps given, then ends it.
void RunGallery(CGallery& g, const std::vector<CUiScript::Step>& steps, lumtest::Ms nLimitMs = lumtest::WindowMs()) {
    // Steps run in order: wait for the dialog, run the test's steps, then end the dialog with 1.
    CUiScript script(nLimitMs);
    script.Then([](CUiScript& s) { return s.Dialog() != nullptr; });
    for (const auto& step : steps) script.Then(step);
    script.Then([&](CUiScript&) {
        g.End(1);
        return true;
    });
    script.Start();
    EXPECT_EQ(g.DoModal(), 1);
    EXPECT_FALSE(script.TimedOut());
    // A timed-out script leaves its quit message behind: the next test's loop would take it.
    if (script.TimedOut()) DrainQuit();
}

CPicture CaptureControl(HWND hControl) {
    CPicture pic;
    EXPECT_TRUE(CaptureWindow(hControl, pic, true));
    return pic;
}

int CountDark(const CPicture& pic) {
    int n = 0;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) {
            const COLORREF c = pic.At(x, y);
            // A channel sum under 200 counts as ink: black text counts, while white or yellow
            // backgrounds never do.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++n;
        }
    return n;
}

}  // namespace

// ------------------------------------------------------------ bar graph: the rectangles

struct CBarCase {
    const char* pszWhy;
    int nOrientation, nMin, nMax, nPos;
    RECT rcClient;
    int fEmpty;
    RECT rcFilled;   // checked only when not empty
};

class BarRectangles : public ::testing::TestWithParam<CBarCase> {};

TEST_P(BarRectangles, SplitTheClientRectangle) {
    const CBarCase& c = GetParam();
    CBarGraph bar;
    bar.m_nOrientation = c.nOrientation;
    bar.m_nMin = c.nMin;
    bar.m_nMax = c.nMax;
    bar.m_nPos = c.nPos;
    bar.m_rcClient = c.rcClient;
    bar.UpdateBar(TRUE);   // no window: nothing to invalidate
    EXPECT_EQ(bar.m_fEmpty, c.fEmpty) << c.pszWhy;
    if (!c.fEmpty) {
        EXPECT_TRUE(EqualRect(&bar.m_rcFilled, &c.rcFilled))
            << c.pszWhy << ": " << bar.m_rcFilled.left << "," << bar.m_rcFilled.top << "," << bar.m_rcFilled.right
            << "," << bar.m_rcFilled.bottom;
        // The two parts tile the client rectangle.
        RECT rcUnion{};
        UnionRect(&rcUnion, &bar.m_rcFilled, &bar.m_rcEmpty);
        // A full bar leaves a zero-width remainder, which counts as tiling too.
        EXPECT_TRUE(EqualRect(&rcUnion, &c.rcClient) || IsRectEmpty(&bar.m_rcEmpty)) << c.pszWhy;
    }
}

// Worked cases for a 101-wide client. Half from the left: b = 0 + 50 * 100 / 100 = 50, so the
// filled part's right edge is 51. From the right: b = 100 + 50 * (0 - 100) / 100 = 50, the filled
// part's left edge. For the wide range, 2000000000 * 100 / 4000000000 = 50.
INSTANTIATE_TEST_SUITE_P(Cases, BarRectangles, ::testing::Values(
    CBarCase{"half from the left", 0, 0, 100, 50, {0, 0, 101, 10}, 0, {0, 0, 51, 10}},
    CBarCase{"position 0 fills nothing", 0, 0, 100, 0, {0, 0, 101, 10}, 1, {}},
    CBarCase{"below the minimum fills nothing", 0, 0, 100, -20, {0, 0, 101, 10}, 1, {}},
    CBarCase{"150 is drawn as 100", 0, 0, 100, 150, {0, 0, 101, 10}, 0, {0, 0, 101, 10}},
    CBarCase{"from the top", 1, 0, 100, 50, {0, 0, 10, 101}, 0, {0, 0, 10, 51}},
    CBarCase{"from the right", 2, 0, 100, 50, {0, 0, 101, 10}, 0, {50, 0, 101, 10}},
    CBarCase{"from the bottom", 3, 0, 100, 50, {0, 0, 10, 101}, 0, {0, 50, 10, 101}},
    CBarCase{"maximum equal to minimum is empty, nothing divides", 0, 40, 40, 50, {0, 0, 101, 10}, 1, {}},
    CBarCase{"maximum below minimum is empty", 0, 50, 10, 30, {0, 0, 101, 10}, 1, {}},
    CBarCase{"a range as wide as the integers does not overflow", 0, -2000000000, 2000000000, 0, {0, 0, 101, 10}, 0,
             {0, 0, 51, 10}}));

// ------------------------------------------------------------ pixel probes

TEST(BarGraph, PaintsBarAndBackColours) {
    CGallery g;
    g.onInit = [](CGallery& d) {
        d.bar.m_crBar = kRed;
        d.bar.m_crBack = kWhite;
        d.bar.m_nPos = 50;
    };
    RunGallery(g, {
        [&](CUiScript&) {
            const CPicture pic = CaptureControl(g.bar.m_hWnd);
            const int w = pic.Width(), h = pic.Height();
            EXPECT_GT(w, 20);
            // Mirrors UpdateBar for a client from 0 to w. For w = 101: 100 * 50 / 100 + 1 = 51 red
            // columns.
            const int b = (w - 1) * 50 / 100 + 1;   // first empty column
            EXPECT_EQ(pic.Count(RECT{0, 0, b, h}, kRed), b * h) << "filled part";
            EXPECT_EQ(pic.Count(RECT{b, 0, w, h}, kWhite), (w - b) * h) << "empty part";
            SavePicture(pic, L"bargraph_half");
            return true;
        },
        [&](CUiScript&) {
            // Maximum equal to minimum makes UpdateBar mark the bar empty, so the whole control
            // shows the back colour.
            g.bar.m_nMax = g.bar.m_nMin = 30;   // an empty range paints the back colour only
            g.bar.UpdateBar(TRUE);
            const CPicture pic = CaptureControl(g.bar.m_hWnd);
            EXPECT_EQ(pic.Count(RECT{0, 0, pic.Width(), pic.Height()}, kWhite), pic.Width() * pic.Height());
            return true;
        },
    });
}

TEST(ColorStatic, PaintsItsColoursAndFont) {
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        const CPicture pic = CaptureControl(g.color.m_hWnd);
        const int nAll = pic.Width() * pic.Height();
        const int nBack = pic.Count(RECT{0, 0, pic.Width(), pic.Height()}, kYellow);
        EXPECT_GT(nBack, nAll / 2) << "the back brush fills the control";
        int nBlueish = 0;
        for (int y = 0; y < pic.Height(); ++y)
            for (int x = 0; x < pic.Width(); ++x) {
                const COLORREF c = pic.At(x, y);
                if (GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100) ++nBlueish;
            }
        EXPECT_GT(nBlueish, 10) << "the text is drawn in the text colour";
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(g.color.m_hWnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
        // The face and the 9-point height are what ApplyFont is expected to give.
        EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif");
        HDC hDC = GetDC(GetParent(g.color.m_hWnd));
        EXPECT_EQ(lf.lfHeight, -MulDiv(9, GetDeviceCaps(hDC, LOGPIXELSY), 72));
        ReleaseDC(GetParent(g.color.m_hWnd), hDC);
        SavePicture(pic, L"colorstatic");
        return true;
    }});
}

TEST(BoldStatic, HeavyFontDrawsMoreInk) {
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        LOGFONTW lfBold{}, lfPlain{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(g.bold.m_hWnd, WM_GETFONT, 0, 0)), sizeof lfBold, &lfBold);
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(g.plain.m_hWnd, WM_GETFONT, 0, 0)), sizeof lfPlain, &lfPlain);
        EXPECT_EQ(lfBold.lfWeight, FW_HEAVY);
        EXPECT_EQ(lfPlain.lfWeight, FW_DONTCARE);
        EXPECT_EQ(lfBold.lfHeight, lfPlain.lfHeight);
        const int nBold = CountDark(CaptureControl(g.bold.m_hWnd));
        const int nPlain = CountDark(CaptureControl(g.plain.m_hWnd));
        EXPECT_GT(nPlain, 0);
        // The heavy font must cover at least a fifth more dark pixels than the plain one.
        EXPECT_GT(nBold, nPlain + nPlain / 5) << "the same text in the heavy font covers more pixels";
        return true;
    }});
    EXPECT_EQ(CBoldStatic().ApplyFont(), 0) << "no control: no font";
}

TEST(OwnerDrawButton, RaisedFrameBackAndCaption) {
    CGallery g;
    RunGallery(g, {
        [&](CUiScript&) {
            // Focus goes to OK first, so the owner-drawn button paints unfocused.
            SetFocus(GetDlgItem(g.m_hWnd, IDOK));
            const CPicture pic = CaptureControl(g.button.m_hWnd);
            const int w = pic.Width(), h = pic.Height();
            // Unfocused: highlight at the outer top-left, dark shadow at the outer bottom-right,
            // shadow one pixel inside on the right.
            EXPECT_EQ(pic.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT)) << "top-left edge";
            EXPECT_EQ(pic.At(w - 1, h - 1), GetSysColor(COLOR_3DDKSHADOW)) << "bottom-right edge";
            EXPECT_EQ(pic.At(w - 2, h / 2), GetSysColor(COLOR_BTNSHADOW)) << "inner right edge";
            EXPECT_EQ(pic.At(3, 3), kInkOrder) << "the button's own back brush";
            EXPECT_GT(CountDark(pic.Crop(RECT{4, 4, w - 4, h - 4})), 20) << "caption drawn";
            SavePicture(pic, L"ownerdrawbutton");
            return true;
        },
        [&](CUiScript&) {
            SetFocus(g.button.m_hWnd);
            const CPicture pic = CaptureControl(g.button.m_hWnd);
            const int w = pic.Width(), h = pic.Height();
            // Focused: a dark outer frame, then highlight one pixel in and shadow two pixels in.
            EXPECT_EQ(pic.At(0, 0), GetSysColor(COLOR_3DDKSHADOW)) << "focused: dark outer frame";
            EXPECT_EQ(pic.At(w - 3, h / 2), GetSysColor(COLOR_BTNSHADOW)) << "focused: shadow two pixels in";
            EXPECT_EQ(pic.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << "focused: highlight one pixel in";
            // The focus rectangle four pixels in: dotted, so not all back colour.
            EXPECT_LT(pic.Count(RECT{4, 4, w - 4, 5}, kInkOrder), w - 8) << "focus rectangle drawn";
            SavePicture(pic, L"ownerdrawbutton_focused");
            return true;
        },
        [&](CUiScript&) {
            // The pressed state is cleared again afterwards, so the dialog closes with the button
            // released.
            SendMessageW(g.button.m_hWnd, BM_SETSTATE, TRUE, 0);   // pressed
            const CPicture pic = CaptureControl(g.button.m_hWnd);
            EXPECT_EQ(pic.At(0, 0), GetSysColor(COLOR_3DDKSHADOW)) << "pressed: dark outer frame";
            EXPECT_EQ(pic.At(1, 1), GetSysColor(COLOR_BTNSHADOW)) << "pressed: shadow inside it";
            SendMessageW(g.button.m_hWnd, BM_SETSTATE, FALSE, 0);
            return true;
        },
    });
}

// ------------------------------------------------------------ animation

namespace {
// Sits in front of the picture's procedure and notes the frame after every
// tick of timer 20, so that no tick goes unseen however late the test looks.
struct CTickSpy {
    WNDPROC pfnNext = nullptr;
    // Read after each tick to record the picture's current frame and overlay flag.
    const CAnimatedImage* pImage = nullptr;
    std::vector<UINT> frames;
    std::vector<int> overlayShown;
};
// Global because a window procedure has no room for its own context; each test clears it once its
// dialog has ended.
CTickSpy* g_pSpy = nullptr;

LRESULT CALLBACK SpyProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The picture's procedure runs first, so the recorded frame already includes the tick's
    // advance. The tick that rests the timer is recorded too.
    const LRESULT r = CallWindowProcW(g_pSpy->pfnNext, hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_TIMER && wParam == CAnimatedImage::kTimerId) {
        g_pSpy->frames.push_back(g_pSpy->pImage->m_nCurrent);
        g_pSpy->overlayShown.push_back(g_pSpy->pImage->m_fOverlayShown);
    }
    return r;
}

void Spy(CTickSpy& spy, const CAnimatedImage& image) {
    spy.pImage = &image;
    g_pSpy = &spy;
    // Installed after the picture's Attach, so the spy sits in front of its procedure.
    spy.pfnNext = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(image.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
}
}  // namespace

TEST(AnimatedImage, FramesCycleOnTimerTwenty) {
    CGallery g;
    CTickSpy spy;
    g.onInit = [&](CGallery& d) {
        // Set before SetAnimation, so the first SetTimer already uses 100 ms.
        d.picture.m_uPeriod = 100;
        const UINT ids[] = {589, 590, 591};
        EXPECT_EQ(d.picture.SetAnimation(3, ids), 1);
        EXPECT_EQ(d.picture.m_nCurrent, 589u) << "the first frame shows at once";
        Spy(spy, d.picture);
    };
    RunGallery(g, {[&](CUiScript&) {
        // SetTimer on a window returns the id it was given, so m_uTimer equals the timer id.
        EXPECT_EQ(g.picture.m_uTimer, CAnimatedImage::kTimerId);
        return spy.frames.size() >= 4;
    }});
    g_pSpy = nullptr;
    ASSERT_GE(spy.frames.size(), 4u);
    // m_nFrame goes 0, 1, 2, 0, 1 over four ticks, so the frames recorded after each tick are 590,
    // 591, 589, 590.
    EXPECT_EQ(std::vector<UINT>(spy.frames.begin(), spy.frames.begin() + 4), (std::vector<UINT>{590, 591, 589, 590}))
        << "after 589: 590, 591, back to 589";
}

TEST(AnimatedImage, AHiddenPictureRestsItsTimerAndGoesOnWhenShown) {
    CGallery g;
    CTickSpy spy;
    g.onInit = [&](CGallery& d) {
        d.picture.m_uPeriod = 50;
        const UINT ids[] = {589, 590, 591};
        EXPECT_EQ(d.picture.SetAnimation(3, ids), 1);
        Spy(spy, d.picture);
    };
    size_t nAtHide = 0;
    DWORD dwHidden = 0;
    RunGallery(g, {[&](CUiScript&) {
                       // Waits for two ticks before hiding, so the animation is known to run.
                       if (spy.frames.size() < 2) return false;
                       ShowWindow(g.picture.m_hWnd, SW_HIDE);
                       nAtHide = spy.frames.size();
                       dwHidden = GetTickCount();
                       return true;
                   },
                   // Hidden, the picture shows no frame for a while.
                   [&](CUiScript&) { return GetTickCount() - dwHidden >= lumtest::QuietMs(); },
                   [&](CUiScript&) {
                       // Only the tick that found the picture hidden may have been recorded.
                       EXPECT_LE(spy.frames.size(), nAtHide + 1) << "at most the tick that found it hidden";
                       // Resting stops the timer but keeps its id, which is how the control knows
                       // to restart it.
                       EXPECT_EQ(g.picture.m_uTimer, CAnimatedImage::kTimerId) << "still counts as animated";
                       nAtHide = spy.frames.size();
                       // The WM_SHOWWINDOW this sends restarts the timer.
                       ShowWindow(g.picture.m_hWnd, SW_SHOW);
                       return true;
                   },
                   [&](CUiScript&) { return spy.frames.size() >= nAtHide + 3; }});
    g_pSpy = nullptr;
    EXPECT_GE(spy.frames.size(), nAtHide + 3) << "the frames go on once shown";
}

TEST(AnimatedImage, PaintsTheCurrentFrame) {
    CGallery g;
    COLORREF crFirst = 0, crLast = 0;
    RunGallery(g, {[&](CUiScript&) {
        for (UINT id : {589u, 591u}) {
            g.picture.SetAnimation(1, &id);
            const CPicture pic = CaptureControl(g.picture.m_hWnd);
            EXPECT_EQ(pic.Width(), 111) << "the control takes the bitmap's size";
            EXPECT_EQ(pic.Height(), 88);
            (id == 589 ? crFirst : crLast) = pic.At(55, 80);   // where only the last frame's sheet reaches
            if (id == 591) SavePicture(pic, L"animation_frame3");
        }
        return true;
    }});
    EXPECT_EQ(crLast, kWhite) << "frame 591 shows the sheet out of the printer";
    EXPECT_NE(crFirst, kWhite) << "frame 589 does not";
}

TEST(AnimatedImage, OneIdentifierEqualToTheCurrentChangesNothing) {
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        const UINT id = 595;
        // A single identifier is a still picture: 1 is returned, but no timer starts.
        EXPECT_EQ(g.picture.SetAnimation(1, &id), 1);
        UpdateWindow(g.picture.m_hWnd);
        // The same identifier again must not invalidate the freshly updated control.
        EXPECT_EQ(g.picture.SetAnimation(1, &id), 1);
        RECT rc{};
        EXPECT_FALSE(GetUpdateRect(g.picture.m_hWnd, &rc, FALSE)) << "no invalidation";
        EXPECT_EQ(g.picture.m_uTimer, 0u) << "no timer";
        // The empty list still returns 0, and the null list returns 0 too; neither changes the
        // picture.
        EXPECT_EQ(g.picture.SetAnimation(0, &id), 0) << "an empty list shows nothing new";
        EXPECT_EQ(g.picture.SetAnimation(3, nullptr), 0);
        EXPECT_EQ(g.picture.m_nCurrent, 595u);
        return true;
    }});
}

TEST(AnimatedImage, BlinkingOverlayTogglesOnTheTimer) {
    CGallery g;
    CTickSpy spy;
    g.onInit = [&](CGallery& d) {
        const UINT id = 591;
        // A single identifier starts no timer, so the period set next is the one SetOverlayIcon's
        // blinking timer uses.
        d.picture.SetAnimation(1, &id);
        d.picture.m_uPeriod = 60;
        // Icon 640 at (32,0), 32 by 32 pixels, blinking.
        const ANIM_OVERLAY overlay{640, 32, 0, 32, 32, 1};
        d.picture.SetOverlayIcon(&overlay);
        Spy(spy, d.picture);
    };
    RunGallery(g, {[&](CUiScript&) {
        if (spy.overlayShown.size() == 1) SavePicture(CaptureControl(g.picture.m_hWnd), L"animation_overlay");
        return spy.overlayShown.size() >= 4;
    }});
    g_pSpy = nullptr;
    ASSERT_GE(spy.overlayShown.size(), 4u);
    // The shown flag starts at 0, and each tick toggles it before the spy reads it, so the first
    // four readings are 1, 0, 1, 0.
    EXPECT_EQ(std::vector<int>(spy.overlayShown.begin(), spy.overlayShown.begin() + 4), (std::vector<int>{1, 0, 1, 0}));
    // No frame list exists, so ticks toggle only the overlay.
    EXPECT_EQ(g.picture.m_nCurrent, 591u) << "the still picture stays under the blinking icon";
}

TEST(AnimatedImage, KeyColourStaysTransparent) {
    // A picture half key colour, half blue, drawn over green: MaskBlt and the
    // raster-operation fallback give the same result.
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        HDC hScreen = GetDC(g.picture.m_hWnd);
        // The left half, x 0 to 9, is key colour; the right half, x 10 to 19, is blue.
        const int cx = 20, cy = 10;
        for (int nWay = 0; nWay < 2; ++nWay) {
            HDC hDest = CreateCompatibleDC(hScreen);
            HBITMAP hDestBmp = CreateCompatibleBitmap(hScreen, cx, cy);
            HGDIOBJ hOldDest = SelectObject(hDest, hDestBmp);
            HBRUSH hGreen = CreateSolidBrush(RGB(0, 255, 0));
            RECT rcAll{0, 0, cx, cy};
            FillRect(hDest, &rcAll, hGreen);

            HDC hImg = CreateCompatibleDC(hScreen);
            HBITMAP hImgBmp = CreateCompatibleBitmap(hScreen, cx, cy);
            HGDIOBJ hOldImg = SelectObject(hImg, hImgBmp);
            HBRUSH hKey = CreateSolidBrush(RGB(255, 0, 255));
            HBRUSH hBlueBrush = CreateSolidBrush(kBlue);
            RECT rcLeft{0, 0, cx / 2, cy}, rcRight{cx / 2, 0, cx, cy};
            FillRect(hImg, &rcLeft, hKey);
            FillRect(hImg, &rcRight, hBlueBrush);
            if (nWay == 0) {
                // The bitmap is deselected because DrawTransparent selects it into its own source
                // DC, and a bitmap can be in only one DC at a time.
                SelectObject(hImg, hOldImg);
                g.picture.m_cx = cx;
                g.picture.m_cy = cy;
                g.picture.m_hBackBrush = hGreen;   // the fill around the picture
                g.picture.DrawTransparent(hDest, hImgBmp);
                g.picture.m_hBackBrush = nullptr;
            } else {
                HDC hMaskDC = CreateCompatibleDC(hScreen);
                HBITMAP hMask = CreateBitmap(cx, cy, 1, 1, nullptr);
                HGDIOBJ hOldMask = SelectObject(hMaskDC, hMask);
                // Builds the mask the same way DrawTransparent does: key pixels become 1.
                SetBkColor(hImg, RGB(255, 0, 255));
                BitBlt(hMaskDC, 0, 0, cx, cy, hImg, 0, 0, SRCCOPY);
                // The mask is deselected before DrawKeyedByRops selects it into its own DC.
                SelectObject(hMaskDC, hOldMask);
                DeleteDC(hMaskDC);
                DrawKeyedByRops(hDest, hImg, hMask, cx, cy);
                DeleteObject(hMask);
                SelectObject(hImg, hOldImg);
            }
            // x 2 lies in the key half and x 17 in the blue half.
            EXPECT_EQ(GetPixel(hDest, 2, 5), RGB(0, 255, 0)) << "key pixels keep the destination, way " << nWay;
            EXPECT_EQ(GetPixel(hDest, cx - 3, 5), kBlue) << "other pixels come from the picture, way " << nWay;
            SelectObject(hDest, hOldDest);
            DeleteObject(hDestBmp);
            DeleteDC(hDest);
            DeleteObject(hImgBmp);
            DeleteDC(hImg);
            DeleteObject(hGreen);
            DeleteObject(hKey);
            DeleteObject(hBlueBrush);
        }
        ReleaseDC(g.picture.m_hWnd, hScreen);
        return true;
    }});
}

// ------------------------------------------------------------ bitmap resources read within their size

TEST(BitmapResource, ShortOrOddResourcesAreRefused) {
    const HMODULE hRes = Resources();
    ASSERT_NE(hRes, nullptr);
    // Type 2 is the bitmap type, as OnPaint uses.
    HRSRC h = FindResourceW(hRes, MAKEINTRESOURCEW(589), MAKEINTRESOURCEW(2));
    ASSERT_NE(h, nullptr);
    const void* p = LockResource(LoadResource(hRes, h));
    const DWORD cb = SizeofResource(hRes, h);
    CBitmapResourceInfo info;
    ASSERT_TRUE(ReadBitmapResource(p, cb, info));
    EXPECT_EQ(info.cx, 111);
    EXPECT_EQ(info.cy, 88);
    // Fails only if the computed length equals the resource's length exactly.
    EXPECT_FALSE(ReadBitmapResource(p, cb - 1, info)) << "bits cut short";
    // 20 bytes is shorter than an info header, so the header check refuses it.
    EXPECT_FALSE(ReadBitmapResource(p, 20, info)) << "header cut short";
    EXPECT_FALSE(ReadBitmapResource(nullptr, 100, info));
    std::vector<BYTE> odd(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + cb);
    // 1 << 20 is far beyond the 16384-pixel side limit.
    reinterpret_cast<BITMAPINFOHEADER*>(odd.data())->biWidth = 1 << 20;
    EXPECT_FALSE(ReadBitmapResource(odd.data(), cb, info)) << "a width beyond any picture";
    reinterpret_cast<BITMAPINFOHEADER*>(odd.data())->biWidth = 111;
    // 7 bits is not among the depths ReadBitmapResource accepts.
    reinterpret_cast<BITMAPINFOHEADER*>(odd.data())->biBitCount = 7;
    EXPECT_FALSE(ReadBitmapResource(odd.data(), cb, info)) << "no such bit depth";
}

// ------------------------------------------------------------ text fitting

TEST(EllipsisFit, EndsForEveryTextAndWidth) {
    // Every character 7 pixels wide, "..." 9 pixels; a bare "..." is the shortest form.
    auto fnWidth = [](LPCWSTR, int cch, bool fCut, int& cx) {
        cx = cch * 7 + (fCut ? 9 : 0);
        return true;
    };
    const std::wstring texts[] = {L"a", L"ab", L"abcdefghij", std::wstring(300, L'x')};
    for (const auto& s : texts) {
        // Widths sit at the edges of the fitting rule. "abcdefghij" is 70 pixels: at 71 it fits
        // whole. At 70 the largest n with 7n + 9 < 70 is 8, since 65 < 70 but 72 is not.
        for (int w : {-10, 0, 1, 8, 9, 10, 16, 30, 70, 71, 2101, 5000}) {
            const int n = FitEllipsisCount(s.c_str(), static_cast<int>(s.size()), w, fnWidth);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, static_cast<int>(s.size()));
            const int nWhole = static_cast<int>(s.size()) * 7;
            if (nWhole < w) {
                EXPECT_EQ(n, static_cast<int>(s.size())) << "fits whole at " << w;
            } else {
                EXPECT_LT(n, static_cast<int>(s.size()));
                // The kept text plus "..." must be narrower than the width, unless nothing of the
                // text is kept.
                EXPECT_TRUE(n * 7 + 9 < w || n == 0) << "shortened text fits, or only \"...\" is left, at " << w;
                // One more character must not have fitted, or the text was cut further than
                // needed.
                if (n > 0 && (n + 1) * 7 + 9 < w) ADD_FAILURE() << "cut more than needed at " << w;
            }
        }
    }
    auto fnFails = [](LPCWSTR, int, bool, int&) { return false; };
    // A failing measure returns -1.
    EXPECT_EQ(FitEllipsisCount(L"abc", 3, 5, fnFails), -1) << "a failed measure keeps the full text";
}

TEST(DlgItem, EllipsisTextFitsTheControlAndLongTextsReadBack) {
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        const std::wstring sLong = L"A document name far too long for its little static control.docx";
        g.ellipsis.SetEllipsisText(sLong.c_str());
        const std::wstring sShown = static_cast<LPCWSTR>(g.ellipsis.GetText());
        EXPECT_LT(sShown.size(), sLong.size());
        EXPECT_EQ(sShown.substr(sShown.size() - 3), L"...");
        // The shown text, less its "...", must be a prefix of the long name.
        EXPECT_EQ(sLong.compare(0, sShown.size() - 3, sShown, 0, sShown.size() - 3), 0) << "the start is kept";
        HDC hDC = GetDC(g.ellipsis.m_hWnd);
        HGDIOBJ hOld = SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageW(g.ellipsis.m_hWnd, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(hDC, sShown.c_str(), static_cast<int>(sShown.size()), &size);
        SelectObject(hDC, hOld);
        ReleaseDC(g.ellipsis.m_hWnd, hDC);
        RECT rc{};
        GetClientRect(g.ellipsis.m_hWnd, &rc);
        // The shortened text, measured in the control's own font, must be narrower than the client
        // area.
        EXPECT_LT(size.cx, rc.right) << "narrower than the control";

        g.ellipsis.SetEllipsisText(L"Short");
        EXPECT_EQ(std::wstring(g.ellipsis.GetText()), L"Short");
        SetWindowTextW(g.ellipsis.m_hWnd, L"changed elsewhere");
        g.ellipsis.SetEllipsisText(L"Short");
        // The same text must be set again after something else has replaced the window text.
        EXPECT_EQ(std::wstring(g.ellipsis.GetText()), L"Short") << "the same text again is set again when it was replaced";

        const std::wstring s300(300, L'q');   // crosses several 64-unit steps
        SetWindowTextW(g.ellipsis.m_hWnd, s300.c_str());
        EXPECT_EQ(std::wstring(g.ellipsis.GetText()), s300);
        SetWindowTextW(g.ellipsis.m_hWnd, std::wstring(63, L'z').c_str());
        EXPECT_EQ(std::wstring(g.ellipsis.GetText()), std::wstring(63, L'z'));
        SetWindowTextW(g.ellipsis.m_hWnd, L"");
        // An empty window text reads back as empty, and an item with no window also reads back
        // empty.
        EXPECT_TRUE(g.ellipsis.GetText().IsEmpty());
        return true;
    }});
    EXPECT_TRUE(CDlgItem().GetText().IsEmpty());
}

// ------------------------------------------------------------ subclassing

TEST(Subclass, UnhandledMessagesReachTheReplacedProcedure) {
    CGallery g;
    RunGallery(g, {[&](CUiScript&) {
        for (HWND h : {g.bar.m_hWnd, g.picture.m_hWnd, g.button.m_hWnd}) {
            // "twelve chars" is 12 characters long, so the length sent back can only come from the
            // control's own procedure.
            SetWindowTextW(h, L"twelve chars");
            EXPECT_EQ(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 12) << "the control's own answer comes back";
            POINT pt{2, 2};
            ClientToScreen(h, &pt);
            // A hit test answered with 0 would mean the message never reached the control's
            // procedure.
            EXPECT_NE(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), 0) << "hit tests answered";
        }
        // The button's dialog code must still come from its own button procedure.
        EXPECT_NE(SendMessageW(g.button.m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON, 0u);
        // Bound again (by the same object or another), the control still
        // reaches the procedure it had first.
        g.bar.Attach(nullptr);
        CBarGraph second;
        // The second object takes over the first one's saved procedure, so messages still end at
        // the control's original procedure.
        second.Attach(g.bar.m_hWnd);
        EXPECT_EQ(SendMessageW(g.bar.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 12);
        second.m_crBack = kWhite;
        second.m_nPos = 0;
        const CPicture pic = CaptureControl(g.bar.m_hWnd);
        // Position 0 leaves the bar empty, so only the second object's white back colour may show.
        EXPECT_EQ(pic.Count(RECT{0, 0, pic.Width(), pic.Height()}, kWhite), pic.Width() * pic.Height())
            << "the second object paints";
        // The window's object pointer then points at g.bar again, not at the soon destroyed second
        // object.
        g.bar.Attach(nullptr);   // hand the control back before the second object goes
        return true;
    }});
}

// ------------------------------------------------------------ GDI objects

TEST(GdiObjects, ManyRepaintsLeaveNoObjectBehind) {
    CGdiObjectCounter counter;
    // More than five hooked functions shows the counter really watches GDI calls.
    ASSERT_GT(counter.Hooked(), 5) << "the counter watches the program's GDI imports";
    CGallery g;
    g.onInit = [](CGallery& d) {
        d.bar.m_nPos = 40;
        const UINT ids[] = {589, 590, 591};
        d.picture.m_uPeriod = 20;
        d.picture.SetAnimation(3, ids);
        const ANIM_OVERLAY overlay{640, 10, 10, 32, 32, 0};
        d.picture.SetOverlayIcon(&overlay);
    };
    long nAfterFirst = -1;
    RunGallery(g, {
        [&](CUiScript&) {
            // One full repaint first, so objects created once and kept are part of the baseline.
            RedrawWindow(g.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            g.ellipsis.SetEllipsisText(L"Once to warm up every path of painting");
            nAfterFirst = counter.Live();
            return true;
        },
        [&](CUiScript&) {
            for (int i = 0; i < 300; ++i) {
                // Positions up to 119 also cover values above the maximum of 100, which are drawn
                // as full.
                g.bar.m_nPos = i % 120;
                g.bar.UpdateBar(TRUE);
                SendMessageW(g.button.m_hWnd, BM_SETSTATE, i % 2, 0);
                // Alternates between the transparent path and the plain copy, so both are counted.
                g.picture.m_fTransparent = i % 2;
                RedrawWindow(g.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                g.ellipsis.SetEllipsisText(L"A text that has to be shortened every single time it is set");
            }
            // Any object a repaint left undeleted would raise the live count above the baseline.
            EXPECT_EQ(counter.Live(), nAfterFirst) << "painting made objects it did not delete";
            return true;
        },
    // 300 repaints of the whole gallery: a soak.
    }, lumtest::SoakMs());
}
