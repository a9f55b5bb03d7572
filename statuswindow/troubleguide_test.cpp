// The troubleshooting guide window against the stand-in resource library:
// its own guide pages and the test program's (well-formed and malformed),
// stepped through by a script, captured and probed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "monitor/globalinfo.h"
#include "statuswindow/troubleguide.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

struct CButtons {
    bool fNextShown, fNextEnabled, fOkShown, fOkEnabled, fBackEnabled, fSkipShown;
};

bool Shown(HWND hDlg, int nId) { return IsWindowVisible(GetDlgItem(hDlg, nId)) != FALSE; }
bool Enabled(HWND hDlg, int nId) { return IsWindowEnabled(GetDlgItem(hDlg, nId)) != FALSE; }

CButtons ButtonsOf(HWND hDlg) {
    return {Shown(hDlg, IDC_GUIDE_NEXT), Enabled(hDlg, IDC_GUIDE_NEXT),
            Shown(hDlg, IDOK), Enabled(hDlg, IDOK), Enabled(hDlg, IDC_GUIDE_BACK),
            Shown(hDlg, IDC_GUIDE_SKIP)};
}

std::wstring TextOf(HWND hDlg, int nId) {
    wchar_t sz[512] = {};
    GetDlgItemTextW(hDlg, nId, sz, 512);
    return sz;
}

bool IsDefault(HWND hDlg, int nId) {
    return (GetWindowLongW(GetDlgItem(hDlg, nId), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
}

// The button Enter presses (the dialog's default); the keyboard focus itself
// belongs to whichever window holds the display's foreground, which other
// window tests running at the same time may take.
int DefaultId(HWND hDlg) {
    const LRESULT r = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

void Command(HWND hDlg, int nId) { SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }

// Pixels of the picture control that are not the dialog's face colour.
int PicturePixels(HWND hDlg) {
    CPicture pic;
    if (!CaptureWindow(hDlg, pic, true)) return -1;
    const RECT rc = ChildRectIn(hDlg, GetDlgItem(hDlg, IDC_GUIDE_PICTURE), true);
    const int nAll = (rc.right - rc.left) * (rc.bottom - rc.top);
    return nAll - pic.Count(rc, GetSysColor(COLOR_BTNFACE));
}

class TroubleGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hRes.Reset(LoadLibraryW(L"lumres.dll"));
        ASSERT_TRUE(m_hRes.IsValid());
        m_hDialogBefore = LumDialogModule();
        m_hBitmapBefore = LumBitmapModule();
        m_hStringBefore = GetLumResourceModule();
        LumSetDialogModule(m_hRes.Get());
        LumSetBitmapModule(m_hRes.Get());
        // Texts and page resources of these tests come from the test program.
        SetLumResourceModule(GetModuleHandleW(nullptr));
    }
    void TearDown() override {
        LumSetDialogModule(m_hDialogBefore);
        LumSetBitmapModule(m_hBitmapBefore);
        SetLumResourceModule(m_hStringBefore);
    }
    static HRSRC Pages(HMODULE hModule, UINT uId) { return FindResourceW(hModule, MAKEINTRESOURCEW(uId), RT_RCDATA); }

    CLibrary m_hRes;
    HMODULE m_hDialogBefore = nullptr, m_hBitmapBefore = nullptr, m_hStringBefore = nullptr;
};

// The two-page guide: an animation on page 0 with Next, no picture on page 1
// with Back and OK as the default button; Back and Next stop at the ends.
TEST_F(TroubleGuideTest, StepsThroughTwoPages) {
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    struct {
        CButtons first{}, last{}, afterBackAtStart{}, afterNextAtEnd{};
        std::wstring sText0, sText1, sCaption;
        int nPicture0 = -1, nPicture1 = -1;
        bool fPictureShown1 = true, fNextDefault0 = false, fOkDefault1 = false, fAnimating0 = false;
        int nPageAfterBackAtStart = -1, nPageAfterNextAtEnd = -1;
        std::vector<UINT> frames0;
        int nDefault0 = 0, nDefault1 = 0;
    } seen;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        seen.first = ButtonsOf(h);
        seen.sText0 = TextOf(h, IDC_GUIDE_TEXT);
        wchar_t sz[128] = {};
        GetWindowTextW(h, sz, 128);
        seen.sCaption = sz;
        seen.nPicture0 = PicturePixels(h);
        seen.fNextDefault0 = IsDefault(h, IDC_GUIDE_NEXT);
        seen.nDefault0 = DefaultId(h);
        seen.fAnimating0 = dlg.m_picture.m_uTimer != 0;
        for (UINT i = 0; i < dlg.m_picture.m_nFrames; ++i) seen.frames0.push_back(dlg.m_picture.m_pFrames[i]);
        Command(h, IDC_GUIDE_BACK);   // nowhere to go
        seen.nPageAfterBackAtStart = dlg.CurrentPage();
        seen.afterBackAtStart = ButtonsOf(h);
        Click(h, IDC_GUIDE_NEXT);
        return true;
    });
    script.Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        seen.last = ButtonsOf(h);
        seen.sText1 = TextOf(h, IDC_GUIDE_TEXT);
        seen.fPictureShown1 = Shown(h, IDC_GUIDE_PICTURE);
        seen.nPicture1 = PicturePixels(h);
        seen.fOkDefault1 = IsDefault(h, IDOK);
        seen.nDefault1 = DefaultId(h);
        Command(h, IDC_GUIDE_NEXT);   // the last page has no next
        seen.nPageAfterNextAtEnd = dlg.CurrentPage();
        seen.afterNextAtEnd = ButtonsOf(h);
        Click(h, IDOK);
        return true;
    });
    script.Start();
    const INT_PTR nResult = dlg.DoModal(Pages(GetModuleHandleW(nullptr), 11501));
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(dlg.m_eRead, EGuideRead::Ok);
    EXPECT_EQ(seen.sCaption, L"Two-page guide");

    EXPECT_EQ(seen.sText0, L"First page: open the cover.");
    EXPECT_TRUE(seen.fAnimating0);
    EXPECT_EQ(seen.frames0, (std::vector<UINT>{11200, 11201, 11202}));
    EXPECT_GT(seen.nPicture0, 1000);   // the bitmap is drawn
    EXPECT_TRUE(seen.first.fNextShown && seen.first.fNextEnabled);
    EXPECT_FALSE(seen.first.fOkShown);
    EXPECT_FALSE(seen.first.fBackEnabled);
    EXPECT_FALSE(seen.first.fSkipShown);
    EXPECT_TRUE(seen.fNextDefault0);
    EXPECT_EQ(seen.nDefault0, IDC_GUIDE_NEXT);
    EXPECT_EQ(seen.nPageAfterBackAtStart, 0);
    EXPECT_TRUE(seen.afterBackAtStart.fNextEnabled);

    EXPECT_EQ(seen.sText1, L"Second page: close the cover.");
    EXPECT_FALSE(seen.fPictureShown1);
    EXPECT_EQ(seen.nPicture1, 0);   // nothing but the face colour where the picture was
    EXPECT_FALSE(seen.last.fNextShown);
    EXPECT_TRUE(seen.last.fOkShown && seen.last.fOkEnabled);
    EXPECT_TRUE(seen.last.fBackEnabled);
    EXPECT_TRUE(seen.fOkDefault1);
    EXPECT_EQ(seen.nDefault1, IDOK);
    EXPECT_EQ(seen.nPageAfterNextAtEnd, 1);
    EXPECT_TRUE(seen.afterNextAtEnd.fOkShown);
}

// The library's own guide, forwards to the end and back to the start.
TEST_F(TroubleGuideTest, WalksTheLibraryGuideBothWays) {
    SetLumResourceModule(m_hRes.Get());
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    std::vector<int> pages;
    std::vector<std::wstring> texts;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    for (int nId : {IDC_GUIDE_NEXT, IDC_GUIDE_NEXT,
                    IDC_GUIDE_BACK, IDC_GUIDE_BACK}) {
        script.Then([&, nId](CUiScript& s) {
            pages.push_back(dlg.CurrentPage());
            texts.push_back(TextOf(s.Dialog(), IDC_GUIDE_TEXT));
            Click(s.Dialog(), nId);
            return true;
        });
    }
    script.Then([&](CUiScript& s) {
        pages.push_back(dlg.CurrentPage());
        PostMessageW(s.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);   // Alt+F4
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(Pages(m_hRes.Get(), 11011)), IDOK);
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(dlg.PageCount(), 3);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 1, 0}));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_FALSE(texts[0].empty());
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_EQ(texts[1], texts[3]);
}

// The skip button of a page closes the guide; a missing text shows empty.
TEST_F(TroubleGuideTest, SkipButtonAndMissingText) {
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    bool fSkipShown = false, fSkipEnabled = false;
    std::wstring sMissing = L"x";
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([&](CUiScript& s) {
        Click(s.Dialog(), IDC_GUIDE_NEXT);
        sMissing = TextOf(s.Dialog(), IDC_GUIDE_TEXT);
        Command(s.Dialog(), IDC_GUIDE_BACK);
        fSkipShown = Shown(s.Dialog(), IDC_GUIDE_SKIP);
        fSkipEnabled = Enabled(s.Dialog(), IDC_GUIDE_SKIP);
        Click(s.Dialog(), IDC_GUIDE_SKIP);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(Pages(GetModuleHandleW(nullptr), 11502)), IDOK);
    ASSERT_FALSE(script.TimedOut());
    EXPECT_TRUE(fSkipShown);
    EXPECT_TRUE(fSkipEnabled);
    EXPECT_EQ(sMissing, L"");
}

// Malformed page resources and a missing one close the window at once, read
// no further than their size, and show nothing.
TEST_F(TroubleGuideTest, RefusesMalformedPages) {
    const struct {
        UINT uId;   // 0: no resource
        EGuideRead eRead;
        const char* pszWhy;
    } cases[] = {
        {11503, EGuideRead::PagesPastEnd, "five pages claimed, one present"},
        {11504, EGuideRead::NoCaptionEnd, "caption without its zero"},
        {11505, EGuideRead::NoPages, "no pages"},
        {0, EGuideRead::NoData, "no resource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        CTroubleGuideDlg dlg;
        CUiScript script(lumtest::WindowMs());
        script.Then([](CUiScript&) { return false; });   // keeps the time limit in force
        script.Start();
        const HRSRC hPages = c.uId ? Pages(GetModuleHandleW(nullptr), c.uId) : nullptr;
        if (c.uId) {
            ASSERT_NE(hPages, nullptr);
        }
        EXPECT_EQ(dlg.DoModal(hPages), IDOK);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(dlg.m_eRead, c.eRead);
        EXPECT_EQ(dlg.PageCount(), 0);
    }
}

// Pictures whose identifiers would pass 0xFFFF stop at the last identifier.
TEST_F(TroubleGuideTest, PictureListStopsAtTheLastIdentifier) {
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    std::vector<UINT> frames;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([&](CUiScript& s) {
        for (UINT i = 0; i < dlg.m_picture.m_nFrames; ++i) frames.push_back(dlg.m_picture.m_pFrames[i]);
        Click(s.Dialog(), IDOK);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(Pages(GetModuleHandleW(nullptr), 11506)), IDOK);
    EXPECT_EQ(frames, (std::vector<UINT>{65534, 65535}));
}

// A quit message of an outer loop ends the guide and stays for that loop.
TEST_F(TroubleGuideTest, OuterQuitEndsTheGuideAndIsHandedOn) {
    CTroubleGuideDlg dlg;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([](CUiScript&) {
        PostQuitMessage(41);
        return true;
    });
    script.Start();
    dlg.DoModal(Pages(GetModuleHandleW(nullptr), 11501));
    EXPECT_FALSE(script.TimedOut());
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 41u);
}

}  // namespace
