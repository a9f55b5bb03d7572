// The attributes of a chip warning read from the resource library's strings
// (background, icon place and size, per-text font and colour, help file),
// probed on a capture of a design whose strings this test program holds;
// the help-file rules; and that the brushes and fonts go with the dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogs/chipwarning.h"
#include "dialogs/dialog_testutil.h"
#include "monitor/globalinfo.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// This program's own design 0 (chipattr_test.rc) as the dialog library.
class CTestModuleScope {
public:
    CTestModuleScope() : m_hBefore(LumDialogModule()), m_hBmpBefore(LumBitmapModule()) {
        LumSetDialogModule(GetModuleHandleW(nullptr));
        LumSetBitmapModule(nullptr);
    }
    ~CTestModuleScope() {
        LumSetDialogModule(m_hBefore);
        LumSetBitmapModule(m_hBmpBefore);
    }

private:
    HMODULE m_hBefore, m_hBmpBefore;
};

struct CFontFacts {
    LONG lHeight = 0, lWeight = 0;
    std::wstring sFace;
};
CFontFacts FontOf(HWND hControl) {
    CFontFacts f;
    LOGFONTW lf{};
    const auto hFont = reinterpret_cast<HFONT>(SendMessageW(hControl, WM_GETFONT, 0, 0));
    if (hFont && GetObjectW(hFont, sizeof lf, &lf)) {
        f.lHeight = lf.lfHeight;
        f.lWeight = lf.lfWeight;
        f.sFace = lf.lfFaceName;
    }
    return f;
}

TEST(ChipWarningAttributes, StringsGiveBackgroundIconFontAndColour) {
    CTestModuleScope modules;
    CVrexFY06WrDlg dlg;
    dlg.m_nHelp = 1;   // the help name here is a path: refused, Help stays hidden
    CUiScript script(lumtest::WindowMs());
    bool fProbed = false;
    script.Then(dialogtest::ShownAndPainted);
    script.Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        CPicture pic;
        EXPECT_TRUE(CaptureWindow(h, pic, true));
        const RECT rcIcon = dlg.IconRect();
        EXPECT_EQ(rcIcon.left, 40);   // x from the high 16 bits of 33014
        EXPECT_EQ(rcIcon.top, 20);    // y from the low 16 bits
        EXPECT_EQ(rcIcon.right - rcIcon.left, 48);
        EXPECT_EQ(rcIcon.bottom - rcIcon.top, 48);
        EXPECT_EQ(dlg.IconId(), IDI_VREX_WARNING);
        // The background "FF" is red, on the dialog and behind every text.
        EXPECT_EQ(pic.At(8, 100), kRed);
        EXPECT_EQ(pic.At(rcIcon.left - 4, rcIcon.top + 10), kRed);
        const int nIconArea = (rcIcon.right - rcIcon.left) * (rcIcon.bottom - rcIcon.top);
        EXPECT_LT(pic.Count(rcIcon, kRed), nIconArea * 3 / 4);   // the icon is drawn there
        const RECT rcText1 = ChildRectIn(h, GetDlgItem(h, IDC_VREX_TEXT1), true);
        const RECT rcText3 = ChildRectIn(h, GetDlgItem(h, IDC_VREX_TEXT3), true);
        const int nText1Area = (rcText1.right - rcText1.left) * (rcText1.bottom - rcText1.top);
        EXPECT_GT(pic.Count(rcText1, kRed), nText1Area / 2);
        EXPECT_GT(pic.Count(rcText1, kBlue), 20);   // text 1 colour FF0000 (blue)
        EXPECT_EQ(pic.Count(rcText3, kBlue), 0);     // text 3 keeps the default colour
        EXPECT_GT(pic.Count(rcText3, kRed), 0);
        const CFontFacts f1 = FontOf(GetDlgItem(h, IDC_VREX_TEXT1));
        HDC hDC = GetDC(h);
        const int nDpi = GetDeviceCaps(hDC, LOGPIXELSY);
        ReleaseDC(h, hDC);
        EXPECT_EQ(f1.lHeight, -MulDiv(12, nDpi, 72));
        EXPECT_EQ(f1.lWeight, 700);
        EXPECT_EQ(f1.sFace, L"Arial");
        const CFontFacts f3 = FontOf(GetDlgItem(h, IDC_VREX_TEXT3));
        EXPECT_EQ(f3.lHeight, -MulDiv(9, nDpi, 72));
        EXPECT_EQ(f3.sFace, L"MS Sans Serif");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_VREX_HELP)));
        EXPECT_TRUE(dlg.HelpFile().IsEmpty());
        SavePicture(pic, L"chip_warning_attributes");
        fProbed = true;
        Click(h, IDC_VREX_OK);
        return true;
    });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(fProbed);
    EXPECT_FALSE(script.TimedOut());
}

TEST(ChipWarningAttributes, BrushesAndFontsGoWithTheDialog) {
    CTestModuleScope modules;
    CGdiObjectCounter counter;
    ASSERT_GT(counter.Hooked(), 0);
    const long nBefore = counter.Live();
    for (int i = 0; i < 3; ++i) {
        CVrexFY06WrDlg dlg;
        CUiScript script(lumtest::WindowMs());
        script.Then([](CUiScript& s) {
            if (!s.Dialog() || !IsWindowVisible(s.Dialog())) return false;
            InvalidateRect(s.Dialog(), nullptr, TRUE);
            UpdateWindow(s.Dialog());
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
        script.Start();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(counter.Live(), nBefore);
}

TEST(ChipWarningRules, HelpFileOnlyBesideTheDriver) {
    const struct {
        const wchar_t* pszInstall;
        const wchar_t* pszName;
        const wchar_t* pszPath;
    } cases[] = {
        {L"C:\\Drivers\\Lumen", L"lumhelp.chm", L"C:\\Drivers\\Lumen\\lumhelp.chm"},
        {L"C:\\Drivers\\Lumen\\", L"lumhelp.hlp", L"C:\\Drivers\\Lumen\\lumhelp.hlp"},
        {L"", L"lumhelp.chm", L""},                       // no driver folder: not the current one either
        {nullptr, L"lumhelp.chm", L""},
        {L"C:\\Drivers", L"..\\outside.chm", L""},
        {L"C:\\Drivers", L"C:\\elsewhere\\x.chm", L""},
        {L"C:\\Drivers", L"\\\\server\\share\\x.chm", L""},
        {L"C:\\Drivers", L"sub/x.chm", L""},
        {L"C:\\Drivers", L"..", L""},
        {L"C:\\Drivers", L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(WarningHelpPath(c.pszInstall, c.pszName).GetString(), c.pszPath) << c.pszName;
}

TEST(ChipWarningRules, HelpEngineByExtension) {
    const struct {
        const wchar_t* pszFile;
        const wchar_t* pszCall;   // null: nothing opens
    } cases[] = {
        {L"C:\\Drivers\\lumhelp.chm", L"HtmlHelp"},
        {L"C:\\Drivers\\LUMHELP.CHM", L"HtmlHelp"},
        {L"C:\\Drivers\\lumhelp.hlp", L"WinHelp"},
        {L"C:\\Drivers.chm\\lumhelp", L"WinHelp"},   // the extension is after the last dot only
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        CUiCallRecorder recorder;
        OpenWarningHelp(c.pszFile);
        if (!c.pszCall) {
            EXPECT_TRUE(recorder.Calls().empty()) << c.pszFile;
            continue;
        }
        ASSERT_EQ(recorder.Calls().size(), 1u) << c.pszFile;
        EXPECT_EQ(recorder.Calls()[0].sCall, c.pszCall) << c.pszFile;
        EXPECT_EQ(recorder.Calls()[0].sText1, c.pszFile) << c.pszFile;
        EXPECT_EQ(recorder.Calls()[0].hWnd, GetDesktopWindow()) << c.pszFile;
    }
}

}  // namespace
