// The ink-shop variant of the monitoring preferences: chosen by the model's
// shop site, its three options read and written beside the common ones, and
// its own help entries.
#include <gtest/gtest.h>
#include <windows.h>

#include <htmlhelp.h>

#include <iterator>
#include <string>
#include <vector>

#include "dialogs/prefs_testutil.h"
#include "foundation/handles.h"
#include "dialogs/prefs_ids.h"

using namespace winharness;
using namespace prefstest;

namespace {

// Drives the shop-variant preferences dialog through CUiScript steps and checks what it shows and
// what it leaves in the registry. CShopTest starts each case with the shop variant on and the
// machine's IO_URL key present with EnablePopup 1. The user's key starts with no IoEnablePopup or
// TV_ShowPromotionDlg, with TV_GetBanner 1 and EnvCheck 0, so each test changes only what it
// names. Each step records state while the dialog is live and closes it with OK or Cancel;
// assertions follow RunPreferences, which gives 1 after Cancel and 0 after OK.
std::wstring IoUrlKey() { return L"Software\\NORVA\\" + F::Driver() + L" IO_URL"; }

// Reads at most 299 characters plus the terminator; a longer text is cut.
std::wstring ItemText(HWND hDlg, int nId) {
    wchar_t sz[300] = {};
    GetDlgItemTextW(hDlg, nId, sz, 300);
    return sz;
}

class CShopTest : public CPrefsTest {
protected:
    void SetUp() override {
        CPrefsTest::SetUp();
        F::SetShopFlag(true);
        SetIoUrl(true, 1);
        F::DeleteTargetValue(L"", L"IoEnablePopup");
        F::DeleteTargetValue(L"", L"TV_ShowPromotionDlg");
        F::SetTargetDword(L"", L"TV_GetBanner", 1);
        // The package flags were copied before: the user's choice is off.
        RegCreateKeyExW(HKEY_CURRENT_USER, (F::TargetPath() + L"\\IC_JP").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, m_hIc.Put(), nullptr);
        // EnvCheck 0 is why the package box is expected unchecked when the dialog opens.
        F::SetTargetDword(L"IC_JP", L"EnvCheck", 0);
    }
    // The IO_URL key lives under HKEY_LOCAL_MACHINE, so it is removed here explicitly before the
    // base teardown.
    void TearDown() override {
        F::SetShopFlag(false);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, IoUrlKey().c_str());
        CPrefsTest::TearDown();
    }
    // Always deletes the key first, so false leaves no key and true leaves one holding only
    // EnablePopup.
    static void SetIoUrl(bool fPresent, DWORD dwEnablePopup) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, IoUrlKey().c_str());
        if (!fPresent) return;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, IoUrlKey().c_str(), L"EnablePopup", REG_DWORD, &dwEnablePopup,
                        sizeof dwEnablePopup);
    }
    // Keeps the IC_JP key created in SetUp for the case.
    CRegKey m_hIc;
};

TEST_F(CShopTest, TheShopVariantShowsItsOptionsAndWritesTheInkOrderDefaultAtOnce) {
    bool fInkOrderShown = false, fInkOrderOn = false, fPromotionEnabled = false, fPromotionOn = false;
    bool fPackageOn = true;
    int nFramePixels = 0;
    std::wstring sPromotion, sPackage;
    CUiScript script;
    // The step reads every box while the dialog is open, saves a picture, focuses the selector and
    // counts its frame, then presses Cancel.
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        fInkOrderShown = IsWindowVisible(GetDlgItem(h, IDC_PREFS_INKORDER));
        fInkOrderOn = IsChecked(h, IDC_PREFS_INKORDER);
        fPromotionEnabled = IsWindowEnabled(GetDlgItem(h, IDC_PREFS_PROMOTION));
        fPromotionOn = IsChecked(h, IDC_PREFS_PROMOTION);
        fPackageOn = IsChecked(h, IDC_PREFS_PACKAGE);
        sPromotion = ItemText(h, IDC_PREFS_PROMOTION);
        sPackage = ItemText(h, IDC_PREFS_PACKAGE);
        CPicture pic;
        if (CaptureWindow(h, pic)) SavePicture(pic, L"prefs_dialog_shop_test");
        // The selector with the focus: its whole selection frame in the highlight colour.
        HWND hSel = GetDlgItem(h, IDC_PREFS_SELECTOR);
        SetFocus(hSel);
        // Counts COLOR_HIGHLIGHT pixels inside the selector's rectangle; by the figure below that
        // is 4 x 190 - 20 = 740.
        if (CaptureWindow(h, pic, true)) nFramePixels = pic.Count(ChildRectIn(h, hSel, true), GetSysColor(COLOR_HIGHLIGHT));
        Click(h, IDCANCEL);
        return true;
    });
    // Cancel ends the dialog with 1, yet IoEnablePopup is already stored: it was written while the
    // dialog was being filled, not at OK.
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_TRUE(fInkOrderShown);
    EXPECT_TRUE(fInkOrderOn);
    EXPECT_TRUE(fPromotionEnabled);
    EXPECT_TRUE(fPromotionOn);
    EXPECT_FALSE(fPackageOn);
    EXPECT_EQ(sPromotion, L"Receive news and offers from the NORVA ink shop");
    EXPECT_EQ(sPackage, L"Show the ink purchase notice for each cartridge");
    EXPECT_EQ(F::TargetDword(L"", L"IoEnablePopup"), 1u);   // the machine's default, written back
    // Five rings round a 34-pixel square: 4 x (34 + 36 + 38 + 40 + 42) - 4 x 5 corners counted twice.
    EXPECT_EQ(nFramePixels, 4 * (34 + 36 + 38 + 40 + 42) - 4 * 5);
}

// The driver's shop-site value decides when it is set; the model's shop
// site only when the driver names none.
TEST_F(CPrefsTest, TheDriversShopSiteFileChoosesTheVariant) {
    // fFile sets the shop flag, and pszSiteNum writes or removes the model's TavrimJpSiteNum.
    struct CCase {
        const char* pszWhy;
        bool fFile;
        const wchar_t* pszSiteNum;
        bool fShop;
    };
    const CCase cases[] = {
        {"the driver's file exists", true, nullptr, true},
        {"the driver names a missing file: the model's site does not count", false, L"7", false},
        {"the driver names a missing file", false, nullptr, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        F::SetShopFlag(c.fFile);
        F::SetProfileKey(F::Model().c_str(), L"TavrimJpSiteNum", c.pszSiteNum);
        // Starts at the opposite of the expected value, so a script step that never ran fails the
        // check.
        bool fShop = !c.fShop;
        CUiScript script;
        Opened(script).Then([&](CUiScript& s) {
            // The variant is told apart by whether the template has the ink-order control at all.
            fShop = GetDlgItem(s.Dialog(), IDC_PREFS_INKORDER) != nullptr;
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
        EXPECT_EQ(RunPreferences(script), 1);
        EXPECT_EQ(fShop, c.fShop);
    }
    // Both settings are reset after the loop, so later tests start without the shop flag or a site
    // number.
    F::SetShopFlag(false);
    F::SetProfileKey(F::Model().c_str(), L"TavrimJpSiteNum", nullptr);
}

TEST_F(CShopTest, ThePromotionBoxIsUsableOnlyForAClearChoice) {
    struct CCase {
        const char* pszWhy;
        bool fSet;
        DWORD dw;
        bool fEnabled, fChecked;
    };
    // A missing value and 7 both leave the box disabled and unchecked; 0 and 1 enable it with that
    // state.
    const CCase cases[] = {
        {"missing: unusable", false, 0, false, false},
        {"7: unusable", true, 7, false, false},
        {"0: usable, off", true, 0, true, false},
        {"1: usable, on", true, 1, true, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        if (c.fSet) F::SetTargetDword(L"", L"TV_GetBanner", c.dw);
        else F::DeleteTargetValue(L"", L"TV_GetBanner");
        // Inverted starting values, for the same reason as in the previous test.
        bool fEnabled = !c.fEnabled, fChecked = !c.fChecked;
        CUiScript script;
        Opened(script).Then([&](CUiScript& s) {
            fEnabled = IsWindowEnabled(GetDlgItem(s.Dialog(), IDC_PREFS_PROMOTION));
            fChecked = IsChecked(s.Dialog(), IDC_PREFS_PROMOTION);
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
        EXPECT_EQ(RunPreferences(script), 1);
        EXPECT_EQ(fEnabled, c.fEnabled);
        EXPECT_EQ(fChecked, c.fChecked);
    }
}

TEST_F(CShopTest, OkWritesTheShopOptionsAndKeepsThePromotionStateInStep) {
    struct CCase {
        const char* pszWhy;
        bool fBannerOn;
        bool fStateSet;
        DWORD dwState;
        DWORD dwStateAfter;   // 0xFFFFFFFF: missing
    };
    // Each row traces through SetToReg. For "on, state 5": the value exists and is not 1, and the
    // banner is on, so 0 is written. For "off, state 5": the banner is off, so the value is
    // deleted. Rows without the value leave it missing.
    const CCase cases[] = {
        {"on, state 5: reset to 0", true, true, 5, 0},
        {"on, state 1: stays", true, true, 1, 1},
        {"on, no state: stays missing", true, false, 0, 0xFFFFFFFF},
        {"off, state 5: deleted", false, true, 5, 0xFFFFFFFF},
        {"off, state 1: stays", false, true, 1, 1},
        {"off, no state: stays missing", false, false, 0, 0xFFFFFFFF},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // The starting values are reset in every row, so the clicks below always take ink order
        // from 1 to 0 and the package from 0 to 1.
        F::SetTargetDword(L"", L"TV_GetBanner", 1);
        F::SetTargetDword(L"", L"IoEnablePopup", 1);
        F::SetTargetDword(L"IC_JP", L"EnvCheck", 0);
        if (c.fStateSet) F::SetTargetDword(L"", L"TV_ShowPromotionDlg", c.dwState);
        else F::DeleteTargetValue(L"", L"TV_ShowPromotionDlg");
        CUiScript script;
        Opened(script).Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            Click(h, IDC_PREFS_INKORDER);
            Click(h, IDC_PREFS_PACKAGE);
            // Clicking the promotion box takes TV_GetBanner from 1 to 0 only in the off rows.
            if (!c.fBannerOn) Click(h, IDC_PREFS_PROMOTION);
            Click(h, IDOK);
            return true;
        });
        // OK gives 0, and the assertions below read what SetToReg saved.
        EXPECT_EQ(RunPreferences(script), 0);
        EXPECT_EQ(F::TargetDword(L"", L"IoEnablePopup"), 0u);
        EXPECT_EQ(F::TargetDword(L"IC_JP", L"EnvCheck"), 1u);
        EXPECT_EQ(F::TargetDword(L"", L"TV_GetBanner"), c.fBannerOn ? 1u : 0u);
        EXPECT_EQ(F::TargetDword(L"", L"TV_ShowPromotionDlg"), c.dwStateAfter);
    }
}

// Without IO_URL both hidden options are neither read nor written, so the 5s survive OK, while the
// package box stays visible.
TEST_F(CShopTest, WithoutTheInkOrderKeyItsOptionsAreHiddenAndLeftAlone) {
    SetIoUrl(false, 0);
    F::SetTargetDword(L"", L"IoEnablePopup", 5);
    F::SetTargetDword(L"", L"TV_ShowPromotionDlg", 5);
    bool fInkOrderShown = true, fPromotionShown = true, fPackageShown = false;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        fInkOrderShown = IsWindowVisible(GetDlgItem(h, IDC_PREFS_INKORDER));
        fPromotionShown = IsWindowVisible(GetDlgItem(h, IDC_PREFS_PROMOTION));
        fPackageShown = IsWindowVisible(GetDlgItem(h, IDC_PREFS_PACKAGE));
        Click(h, IDOK);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 0);
    EXPECT_FALSE(fInkOrderShown);
    EXPECT_FALSE(fPromotionShown);
    EXPECT_TRUE(fPackageShown);
    EXPECT_EQ(F::TargetDword(L"", L"IoEnablePopup"), 5u);
    EXPECT_EQ(F::TargetDword(L"", L"TV_ShowPromotionDlg"), 5u);
}

TEST_F(CShopTest, TheShopOptionsHaveTheirOwnHelpTopics) {
    // Every topic is expected inside this help file in the driver's install folder.
    const std::wstring sChm = CPrinterFixture::InstallDirFor(F::Driver()) + L"\\lumhelp.chm";
    struct CCase {
        int nId;
        unsigned nContext;
    };
    // Ink order and package expect the same context; IDC_PREFS_LIST checks a common control beside
    // the three shop ones.
    const CCase cases[] = {{IDC_PREFS_INKORDER, 0x3020}, {IDC_PREFS_PROMOTION, 0x3025}, {IDC_PREFS_PACKAGE, 0x3020},
                           {IDC_PREFS_LIST, 0x3005}};
    CUiCallRecorder rec;
    std::vector<std::wstring> topics;
    DWORD dwFirstControl = 0;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        for (const CCase& c : cases) {
            rec.Clear();
            // A help request for a control, sent as WM_HELP with HELPINFO_WINDOW, the control's id
            // and its handle.
            HELPINFO hi{};
            hi.cbSize = sizeof hi;
            hi.iContextType = HELPINFO_WINDOW;
            hi.iCtrlId = c.nId;
            hi.hItemHandle = GetDlgItem(h, c.nId);
            SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
            const auto calls = rec.CallsOf(L"HtmlHelp");
            // An empty entry keeps topics aligned with cases when no HtmlHelp call was recorded.
            topics.push_back(calls.empty() ? L"" : calls.back().sText1);
        }
        // The table the text popups get starts with the template's own entry.
        rec.Clear();
        // This request names no context type and puts the mouse just inside OK; the recorded call
        // is expected to be HH_TP_HELP_WM_HELP, whose data is read as a DWORD table.
        HELPINFO hi{};
        hi.cbSize = sizeof hi;
        hi.hItemHandle = GetDlgItem(h, IDOK);
        RECT rc{};
        GetWindowRect(GetDlgItem(h, IDOK), &rc);
        hi.MousePos = POINT{rc.left + 2, rc.top + 2};
        SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        const auto calls = rec.CallsOf(L"HtmlHelp");
        if (!calls.empty() && calls.back().nValue1 == UINT(HH_TP_HELP_WM_HELP))
            dwFirstControl = reinterpret_cast<const DWORD*>(calls.back().nValue2)[0];
        Click(h, IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    ASSERT_EQ(topics.size(), std::size(cases));
    for (size_t i = 0; i < topics.size(); ++i) {
        wchar_t sz[16];
        // Formats each context as four upper-case hex digits padded with zeros, to build the
        // expected 0X....htm topic with its window suffix.
        _snwprintf(sz, 16, L"%04X", cases[i].nContext);
        EXPECT_EQ(topics[i], sChm + L"::HTML\\0X" + sz + L".htm>LumHH_Context") << i;
    }
    // The table's first word must be the template id IDD_PREFS_SHOP.
    EXPECT_EQ(dwFirstControl, DWORD(IDD_PREFS_SHOP));
}

}  // namespace
