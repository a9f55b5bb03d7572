// The ink-purchase popups end to end under Wine and Xvfb: the export shows
// the real popups of the resource library against a fixture printer on
// "FILE:", the script drives them by their buttons, the pictures are probed,
// the shop address is taken from the recorded shell call, and the sample
// print goes through the spooler.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_testutil.h"
#include "dialogs/inkshop.h"
#include "dialogs/packagepopup.h"
#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "dialogs/inkshoprules.h"
#include "monitor/globalinfo.h"
#include "foundation/targetkey.h"
#include "monitor/lumexports.h"
#include "tests/printerfixture/lumenfixture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// Initialised at load, so the call is made before any test runs; the stored value is never read.
const bool g_fCrashFilter = winharness::EndProcessOnCrash();

// The ink number passed to every call; it names the per-cartridge key "PopupInk03" and is part of
// the mutex name.
constexpr wchar_t kInk[] = L"03";
// The machine key that GetTavrimSiteNo reads; SetUp deletes it so that only the profile's site
// number decides the version.
constexpr wchar_t kSiteKey[] = L"software\\NORVA\\TAVRIM_JP";

std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

std::wstring TargetKey(const std::wstring& sPrinter) {
    wchar_t sz[kTargetPathUnits] = {};
    // A nonzero result is failure and gives an empty key, which SetUp asserts against.
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return L"";
    return sz;
}

std::wstring SiteFile() {
    wchar_t sz[MAX_PATH] = {};
    // This is the same path GetTavrimSiteNo reads its first site number from.
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, sz);
    return std::wstring(sz) + L"\\NORVA\\TAVRIMJP.DAT";
}

std::wstring LoadText(UINT uId) {
    // Loaded once per process as a data file and never freed; its strings are the expected dialog
    // texts.
    static HMODULE hRes = LoadLibraryExW(Built(L"lumres.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t sz[512] = {};
    LoadStringW(hRes, uId, sz, 512);
    return sz;
}

std::wstring ItemText(HWND hDlg, int nId) {
    wchar_t sz[512] = {};
    GetDlgItemTextW(hDlg, nId, sz, 512);
    return sz;
}

// Pixels of the picture control that differ from the dialog's face.
int PicturePixels(const CPicture& pic, const RECT& rc) {
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    // The control's area minus its face-coloured pixels. For example, a 100 x 100 control with
    // 7000 face pixels gives 3000.
    return (rc.right - rc.left) * (rc.bottom - rc.top) - pic.Count(rc, crFace);
}

// Pixels of the captured picture control that differ from the bitmap of the
// library drawn centred in it (the odd last column is not drawn); -1 when
// the bitmap cannot be read.
int PictureMismatches(const CPicture& pic, const RECT& rc, WORD wBitmap) {
    static HMODULE hRes = LoadLibraryExW(Built(L"lumres.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC hInfo = FindResourceW(hRes, MAKEINTRESOURCEW(wBitmap), RT_BITMAP);
    // An RT_BITMAP resource is a packed DIB: the header, then the colour table, then the bits.
    const auto* pInfo = hInfo ? static_cast<const BITMAPINFO*>(LockResource(LoadResource(hRes, hInfo))) : nullptr;
    if (!pInfo) return -1;
    const int cx = pInfo->bmiHeader.biWidth, cy = std::abs(pInfo->bmiHeader.biHeight);
    // biClrUsed 0 means a full table at 8 bits or fewer, for example 256 entries at 8 bpp; above 8
    // bpp no table is counted.
    const int nColours = pInfo->bmiHeader.biClrUsed ? int(pInfo->bmiHeader.biClrUsed)
                                                    : (pInfo->bmiHeader.biBitCount <= 8 ? 1 << pInfo->bmiHeader.biBitCount : 0);
    const BYTE* pBits = reinterpret_cast<const BYTE*>(pInfo) + pInfo->bmiHeader.biSize + nColours * sizeof(RGBQUAD);
    BITMAPINFO bi{};
    // The negative height makes the 32-bit copy top-down, so row y starts at y * cx.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pOut = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pOut, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    // The bitmap is converted from whatever depth it has into the 32-bit section.
    SetDIBitsToDevice(hdc, 0, 0, cx, cy, 0, 0, 0, cy, pBits, pInfo, DIB_RGB_COLORS);
    // Pending GDI drawing is flushed so the section's memory holds the bits before they are read.
    GdiFlush();
    // The bitmap is placed centred in the control; for example, a 120-wide control and a 96-wide
    // bitmap give x0 = left + 12.
    const int x0 = rc.left + (rc.right - rc.left - cx) / 2, y0 = rc.top + (rc.bottom - rc.top - cy) / 2;
    int n = 0;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < (cx & ~1); ++x) {
            const uint32_t px = static_cast<const uint32_t*>(pOut)[y * cx + x];
            // A 32-bit DIB pixel is 0x00RRGGBB; RGB rebuilds it into COLORREF order so it can be
            // compared with the capture.
            const COLORREF want = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
            n += pic.At(x0 + x, y0 + y) != want;
        }
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    return n;
}

// What one popup showed before the script closed it.
struct CSeen {
    bool fShown = false;
    int nDialogs = 0;          // dialogs made on the thread while the call ran
    bool fShop = false;        // a shop button exists
    bool fPrintEnabled = false;
    std::wstring sCaption, sPrint, sClose, sNoMore, sShop;
    CPicture picture;
    RECT rcPicture{};
    // Stays -1 unless Show was asked to make the second call.
    int nSecond = -1;          // result of a second call while the popup was open
};

class CPackagePopupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CLumenFixtureOptions opt;
        opt.sBase = L"Lumen Popup";
        s_pSpec = new CLumenFixtureSpec(opt);
        // The bitmap library is installed as a copy of lumres.dll, which is why the expected
        // bitmaps are read from lumres.dll.
        s_pSpec->spec.installFiles.push_back(CFixtureFile::Copy(L"lumbmp.dll", Built(L"lumres.dll")));
        s_pFx = new CPrinterFixture();
        // A failed install is recorded, not asserted, and each test's SetUp then stops on it.
        s_fInstalled = s_pFx->Install(s_pSpec->spec);
    }
    static void TearDownTestSuite() {
        delete s_pFx;
        delete s_pSpec;
        s_pFx = nullptr;
        s_pSpec = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        DeleteFileW(SiteFile().c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSiteKey);
        // Sets the printer's default values so that the target key looked up next exists.
        PrSetRegDefaultValue(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), nullptr);
        m_sKey = TargetKey(Printer());
        ASSERT_FALSE(m_sKey.empty());
        // Without IC_JP the product returns before any popup, so each test creates it through
        // SetCartridge or by hand.
        RegDeleteTreeW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str());
        // Each test starts with a site number, that is, with the version-2 popup.
        SetSiteNumber(L"7");
    }
    void TearDown() override {
        SetSiteNumber(nullptr);
        if (!m_sKey.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str());
    }
    static const std::wstring& Printer() { return s_pFx->PrinterName(); }
    static const std::wstring& Driver() { return s_pFx->DriverName(); }
    static const std::wstring& Model() { return s_pSpec->sModel; }
    static std::wstring Port() { return L"FILE:"; }
    // The profile's site number: with one the popup is version 2.
    static void SetSiteNumber(const wchar_t* pszSite) {
        WritePrivateProfileStringW(Model().c_str(), L"TavrimJpSiteNum", pszSite, s_pSpec->sProfile.c_str());
        // The all-null call flushes the cached profile so the product reads the new value.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, s_pSpec->sProfile.c_str());
    }
    std::wstring CartridgeKey() const { return m_sKey + L"\\IC_JP\\PopupInk" + kInk; }
    void SetCartridge(const wchar_t* pszColor) {
        RegCreateKeyExW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        CRegKey().Put(), nullptr);
        // The Color value chooses the cartridge's picture; a null colour creates the key without
        // one.
        if (pszColor)
            RegSetKeyValueW(HKEY_CURRENT_USER, CartridgeKey().c_str(), L"Color", REG_SZ, pszColor,
                            DWORD((wcslen(pszColor) + 1) * sizeof(wchar_t)));
        else
            RegCreateKeyExW(HKEY_CURRENT_USER, CartridgeKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            CRegKey().Put(), nullptr);
    }
    DWORD IsPopupValue(bool* pfFound) const {
        DWORD dw = 0, cb = sizeof dw;
        *pfFound = RegGetValueW(HKEY_CURRENT_USER, CartridgeKey().c_str(), L"IsPopup", RRF_RT_REG_DWORD, nullptr,
                                &dw, &cb) == ERROR_SUCCESS;
        return dw;
    }

    // Runs the export; the script looks at the popup, then runs fnAct (which
    // closes it or returns false to have it closed with the close button).
    int Show(const wchar_t* pszStatus, CSeen& seen, const std::vector<CUiScript::Step>& acts = {},
             bool fSecond = false, const std::wstring& sCallerModel = Model()) {
        // The popup, and the confirmation and sample print a step may open.
        CUiScript script(lumtest::WalkMs());
        // The popup is not inspected until it has been shown and painted.
        script.Then(dialogtest::ShownAndPainted);
        script.Then([&](CUiScript& s) {
            const HWND h = s.Dialog();
            seen.fShown = true;
            seen.fShop = GetDlgItem(h, IDC_POPUP_SHOP) != nullptr;
            seen.fPrintEnabled = IsWindowEnabled(GetDlgItem(h, IDC_POPUP_PRINT)) != FALSE;
            wchar_t sz[512] = {};
            GetWindowTextW(h, sz, 512);
            seen.sCaption = sz;
            seen.sPrint = ItemText(h, IDC_POPUP_PRINT);
            seen.sClose = ItemText(h, IDC_POPUP_CLOSE);
            seen.sNoMore = ItemText(h, IDC_POPUP_NOMORE);
            seen.sShop = ItemText(h, IDC_POPUP_SHOP);
            CaptureWindow(h, seen.picture, true);
            seen.rcPicture = ChildRectIn(h, GetDlgItem(h, IDC_POPUP_PICTURE), true);
            // This second call is made while the first popup is still open, so the mutex must
            // refuse it; the export still returns 1.
            if (fSecond)
                seen.nSecond = PrPackagePopUp(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(),
                                              kInk, pszStatus);
            return true;
        });
        // The caller's steps run after the look and before the final close.
        for (const auto& act : acts) script.Then(act);
        script.Then([](CUiScript& s) {
            // Closes the current dialog only if a step has not already closed it.
            if (s.Dialog()) Click(s.Dialog(), IDC_POPUP_CLOSE);
            return true;
        });
        script.Start();
        // The export runs the popup's modal loop on this thread while the script drives it.
        const int nResult = PrPackagePopUp(Printer().c_str(), Driver().c_str(), Port().c_str(),
                                           sCallerModel.c_str(), kInk, pszStatus);
        EXPECT_FALSE(script.TimedOut());
        seen.nDialogs = static_cast<int>(script.Watch().Created().size());
        DrainQuit();
        return nResult;
    }

    std::wstring m_sKey;
    static CLumenFixtureSpec* s_pSpec;
    static CPrinterFixture* s_pFx;
    static bool s_fInstalled;
};
CLumenFixtureSpec* CPackagePopupTest::s_pSpec = nullptr;
CPrinterFixture* CPackagePopupTest::s_pFx = nullptr;
bool CPackagePopupTest::s_fInstalled = false;

TEST_F(CPackagePopupTest, VersionTwoShowsTheCartridgePictureAndItsTexts) {
    SetCartridge(L"LC");
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen, {}, true), 1);
    ASSERT_TRUE(seen.fShown);
    // A refused second call creates no dialog, so exactly one dialog is counted.
    EXPECT_EQ(seen.nDialogs, 1) << "a second popup for the cartridge is refused while one is open";
    EXPECT_EQ(seen.nSecond, 1);
    EXPECT_TRUE(seen.fShop) << "template 129";
    EXPECT_TRUE(seen.fPrintEnabled);
    EXPECT_EQ(seen.sCaption, LoadText(IDS_POPUP_CAPTION));
    EXPECT_EQ(seen.sPrint, LoadText(IDS_POPUP_PRINT));
    EXPECT_EQ(seen.sClose, LoadText(IDS_POPUP_CLOSE));
    EXPECT_EQ(seen.sNoMore, LoadText(IDS_POPUP_NOMORE));
    EXPECT_EQ(seen.sShop, LoadText(IDS_POPUP_SHOP));
    ASSERT_FALSE(seen.picture.IsEmpty());
    SavePicture(seen.picture, L"ink_popup_shop_lc");
    EXPECT_GT(PicturePixels(seen.picture, seen.rcPicture), 2000) << "the cartridge picture is drawn";
    // An exact match with one bitmap and many mismatches with another show that the cartridge's
    // own picture was chosen, not just any picture.
    EXPECT_EQ(PictureMismatches(seen.picture, seen.rcPicture, 31204), 0) << "the ink table's picture of LC, centred";
    EXPECT_GT(PictureMismatches(seen.picture, seen.rcPicture, 31200), 100) << "black's picture is not what is shown";
}

TEST_F(CPackagePopupTest, VersionOneWithoutASiteNumberShowsNoShop) {
    // Without a site number the product falls back to version 1.
    SetSiteNumber(nullptr);
    SetCartridge(L"M");
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen), 1);
    ASSERT_TRUE(seen.fShown);
    EXPECT_FALSE(seen.fShop) << "template 120";
    EXPECT_TRUE(seen.fPrintEnabled);
    ASSERT_FALSE(seen.picture.IsEmpty());
    SavePicture(seen.picture, L"ink_popup_m");
    EXPECT_GT(PicturePixels(seen.picture, seen.rcPicture), 2000) << "the cartridge picture is drawn";
    EXPECT_EQ(PictureMismatches(seen.picture, seen.rcPicture, 31202), 0) << "version 1's picture of M, centred";
}

struct CKindCase {
    const wchar_t* pszStatus;
    bool fSite;
    bool fPrintEnabled;
    const char* pszWhy;
};
TEST_F(CPackagePopupTest, ThePrintButtonIsOffForAnEmptyCartridge) {
    const CKindCase cases[] = {
        {L"L", true, true, "Low (version 2)"},
        {L"LH", true, true, "LH gives Low2 in version 2"},
        {L"LH", false, false, "LH gives End in version 1"},
        {L"E", true, false, "anything else is End (version 2)"},
        {L"E", false, false, "anything else is End (version 1)"},
    };
    for (const CKindCase& c : cases) {
        // A site number switches a case to version 2; a null one to version 1.
        SetSiteNumber(c.fSite ? L"7" : nullptr);
        SetCartridge(L"BK");
        CSeen seen;
        ASSERT_EQ(Show(c.pszStatus, seen), 1) << c.pszWhy;
        ASSERT_TRUE(seen.fShown) << c.pszWhy;
        EXPECT_EQ(seen.fShop, c.fSite) << c.pszWhy;
        EXPECT_EQ(seen.fPrintEnabled, c.fPrintEnabled) << c.pszWhy;
        EXPECT_GT(PicturePixels(seen.picture, seen.rcPicture), 2000) << c.pszWhy;
        if (!c.fPrintEnabled) SavePicture(seen.picture, c.fSite ? L"ink_popup_shop_end" : L"ink_popup_end");
    }
}

TEST_F(CPackagePopupTest, TheCheckBoxStopsThePopupOnlyWhenTicked) {
    for (const bool fTick : {false, true}) {
        SetCartridge(L"C");
        CSeen seen;
        const CUiScript::Step tick = [&](CUiScript& s) {
            // The step clicks the box only in the ticked pass; the close button then ends the
            // popup either way.
            if (fTick) Click(s.Dialog(), IDC_POPUP_NOMORE);
            return true;
        };
        ASSERT_EQ(Show(L"L", seen, {tick}), 1);
        ASSERT_TRUE(seen.fShown);
        bool fFound = false;
        const DWORD dw = IsPopupValue(&fFound);
        // An unticked close writes no IsPopup value at all.
        EXPECT_EQ(fFound, fTick) << (fTick ? "ticked" : "unticked: nothing written");
        if (fTick) {
            EXPECT_EQ(dw, 1u);
        }
    }
}

TEST_F(CPackagePopupTest, NothingIsShownWithoutTheCartridgeSwitchesOrWhenDisabled) {
    struct CCase {
        bool fIcJp;
        bool fDisable;
        bool fCartridge;
        const char* pszWhy;
    };
    const CCase cases[] = {{false, false, false, "no IC_JP key"},
                           {true, true, true, "IC_JP Disable = 1"},
                           {true, false, false, "no per-cartridge key: the popup ends at once"}};
    for (const CCase& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str());
        if (c.fIcJp) {
            RegCreateKeyExW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            CRegKey().Put(), nullptr);
            const DWORD dw = c.fDisable ? 1 : 0;
            RegSetKeyValueW(HKEY_CURRENT_USER, (m_sKey + L"\\IC_JP").c_str(), L"Disable", REG_DWORD, &dw, sizeof dw);
        }
        if (c.fCartridge) SetCartridge(L"BK");
        // A popup wrongly shown is closed after the budget.
        CUiScript script(lumtest::QuickMs());
        // The step succeeds only if a visible dialog ever appears.
        script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
        script.Start();
        const int n = PrPackagePopUp(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), kInk, L"L");
        EXPECT_EQ(n, 1) << c.pszWhy;
        bool fVisible = false;
        for (HWND h : script.Watch().Created()) fVisible = fVisible || (IsWindow(h) && IsWindowVisible(h));
        EXPECT_FALSE(fVisible) << c.pszWhy;
        // A script that never finished means the step never saw a visible dialog.
        EXPECT_FALSE(script.Finished()) << c.pszWhy << ": no popup was on screen";
        DrainQuit();
    }
}

// The address names the model by the driver's "ModelID", whatever text the
// host passes as the model; the host's text still chooses the site number.
TEST_F(CPackagePopupTest, TheShopButtonOpensTheEncodedAddress) {
    struct CCase { const wchar_t* pszCallerModel; const wchar_t* pszSite; const char* pszWhy; };
    const CCase cases[] = {{nullptr, L"7", "the host passes the driver's model"},
                           {L"LM300 Series", L"9", "the host passes a name of the series"}};
    SetCartridge(L"LC");
    const CUiScript::Step shop = [](CUiScript& s) {
        Click(s.Dialog(), IDC_POPUP_SHOP);
        return true;
    };
    for (const CCase& c : cases) {
        // A null case model stands for the driver's own model text.
        const std::wstring sCallerModel = c.pszCallerModel ? c.pszCallerModel : Model();
        SetSiteNumber(nullptr);
        // The site number is written under the caller's model section, because GetTavrimSiteNo
        // looks it up with the caller's model text.
        WritePrivateProfileStringW(sCallerModel.c_str(), L"TavrimJpSiteNum", c.pszSite, s_pSpec->sProfile.c_str());
        CUiCallRecorder recorder;
        CSeen seen;
        EXPECT_EQ(Show(L"L", seen, {shop}, false, sCallerModel), 1) << c.pszWhy;
        // The extra section is removed so later tests see the fixture's profile as before.
        if (c.pszCallerModel) WritePrivateProfileStringW(c.pszCallerModel, nullptr, nullptr, s_pSpec->sProfile.c_str());
        const auto calls = recorder.CallsOf(L"ShellExecute");
        ASSERT_EQ(calls.size(), 1u) << c.pszWhy;
        EXPECT_EQ(calls[0].sText1, L"open");
        // The address takes the model from Model(), which stands for the driver's ModelID; the
        // cartridge name is percent-encoded (space %20, parentheses %28 and %29); and the site
        // comes from the case.
        EXPECT_EQ(calls[0].sText2, L"https://shop.norva.example/ink?model=" + Model() +
                                       L"&cartridge=Light%20Cyan%20%28NV-31LC%29&site=" + c.pszSite)
            << c.pszWhy;
    }
}

TEST_F(CPackagePopupTest, TheSamplePrintReachesTheSpooler) {
    SetCartridge(L"Y");
    HWND hPopup = nullptr, hConfirm = nullptr;
    bool fButtonsOff = false, fAsked = false;
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    // The file name given to the "FILE:" port's prompt; any earlier output is deleted first.
    const std::wstring sOutput = std::wstring(szTemp) + L"lum_sample_print.ps";
    DeleteFileW(sOutput.c_str());
    std::wstring sText, sOk, sCancel;
    std::vector<CUiScript::Step> acts;
    acts.push_back([&](CUiScript& s) {
        hPopup = s.Dialog();
        // Posted, so that the confirmation's own loop runs outside this step.
        PostMessageW(hPopup, WM_COMMAND, MAKEWPARAM(IDC_POPUP_PRINT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hPopup, IDC_POPUP_PRINT)));
        return true;
    });
    acts.push_back([&](CUiScript& s) {
        const HWND h = s.Dialog();
        // The step returns false until a second visible dialog, the confirmation, appears.
        if (!h || h == hPopup || !IsWindowVisible(h)) return false;
        hConfirm = h;
        // All three popup buttons must be disabled while the confirmation is open.
        fButtonsOff = !IsWindowEnabled(GetDlgItem(hPopup, IDC_POPUP_PRINT)) &&
                      !IsWindowEnabled(GetDlgItem(hPopup, IDC_POPUP_CLOSE)) &&
                      !IsWindowEnabled(GetDlgItem(hPopup, IDC_POPUP_SHOP));
        sText = ItemText(h, IDC_CONFIRM_TEXT);
        sOk = ItemText(h, IDC_CONFIRM_OK);
        sCancel = ItemText(h, IDC_CONFIRM_CANCEL);
        CPicture pic;
        if (CaptureWindow(h, pic)) SavePicture(pic, L"ink_popup_confirm");
        Click(h, IDC_CONFIRM_OK);
        return true;
    });
    // A printer on "FILE:" asks for the output file's name when the job starts.
    acts.push_back([&](CUiScript& s) {
        const HWND h = s.Dialog();
        // The third dialog is the output file prompt, recognised by its edit box.
        if (!h || h == hPopup || h == hConfirm || !IsWindowVisible(h)) return false;
        const HWND hEdit = FindWindowExW(h, nullptr, L"Edit", nullptr);
        if (!hEdit) return false;
        fAsked = true;
        SetWindowTextW(hEdit, sOutput.c_str());
        Click(h, IDOK);
        return true;
    });
    acts.push_back([&](CUiScript& s) {
        // The print button is enabled again once the print has finished.
        return s.Dialog() == hPopup && IsWindowEnabled(GetDlgItem(hPopup, IDC_POPUP_PRINT));
    });
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen, acts), 1);
    EXPECT_TRUE(fAsked) << "the job started on the printer's port";
    // The printer's driver wrote the page: a PostScript job named after the
    // popup, holding the picture.
    std::string sJob;
    {
        CFileHandle hFile(CreateFileW(sOutput.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        ASSERT_TRUE(hFile.IsValid()) << "the spooler wrote the job to the output file";
        // At most 1 MiB of the job is read; a larger job would be cut short.
        std::vector<char> buf(1 << 20);
        DWORD cb = 0;
        ReadFile(hFile.Get(), buf.data(), DWORD(buf.size()), &cb, nullptr);
        sJob.assign(buf.data(), cb);
    }
    DeleteFileW(sOutput.c_str());
    // rfind at position 0 checks that the job starts with the PostScript header.
    EXPECT_EQ(sJob.rfind("%!PS", 0), 0u);
    const std::wstring sCaption = LoadText(IDS_POPUP_CAPTION);
    // The wide caption is narrowed unit by unit, which matches only for ASCII text.
    EXPECT_NE(sJob.find("%%Title: " + std::string(sCaption.begin(), sCaption.end())), std::string::npos);
    EXPECT_NE(sJob.find("\nimage\n"), std::string::npos) << "the picture is on the page";
    // Where the driver put it: the 96 x 96 picture at its on-screen size,
    // centred in the 80 x 100 mm area.
    SamplePlacement place;
    {
        HDC hScreen = GetDC(nullptr);
        HDC hPrinter = CreateDCW(nullptr, Printer().c_str(), nullptr, nullptr);
        ASSERT_NE(hPrinter, nullptr);
        // The expected placement comes from the product's own calculation, using the screen and
        // printer resolutions.
        ASSERT_TRUE(ComputeSamplePlacement(96, 96, GetDeviceCaps(hScreen, LOGPIXELSX), GetDeviceCaps(hScreen, LOGPIXELSY),
                                           GetDeviceCaps(hPrinter, LOGPIXELSX), GetDeviceCaps(hPrinter, LOGPIXELSY),
                                           place));
        DeleteDC(hPrinter);
        ReleaseDC(nullptr, hScreen);
    }
    const std::string sWhere = std::to_string(place.x) + " " + std::to_string(place.y) + " translate\n" +
                               std::to_string(place.cx) + " " + std::to_string(place.cy) + " scale\n";
    EXPECT_NE(sJob.find(sWhere), std::string::npos) << sWhere;
    EXPECT_TRUE(fButtonsOff) << "the popup's buttons are off while the confirmation is open";
    EXPECT_EQ(sText, LoadText(IDS_CONFIRM_TEXT));
    EXPECT_EQ(sOk, LoadText(IDS_CONFIRM_OK));
    EXPECT_EQ(sCancel, LoadText(IDS_CONFIRM_CANCEL));
}

TEST_F(CPackagePopupTest, AHeldPopupMutexKeepsASecondPopupAway) {
    SetCartridge(L"BK");
    // Another process's popup of the same printer and cartridge.
    CKernelHandle hOther(CreateMutexW(nullptr, TRUE, PackagePopupMutexName(Printer(), kInk).c_str()));
    ASSERT_TRUE(hOther.IsValid());
    CUiScript script(lumtest::QuickMs());   // a popup wrongly shown is closed after the budget
    script.Then([](CUiScript& s) { return s.Dialog() != nullptr; });
    script.Start();
    EXPECT_EQ(PrPackagePopUp(Printer().c_str(), Driver().c_str(), Port().c_str(), Model().c_str(), kInk, L"L"), 1);
    // The refused call must not create any dialog.
    EXPECT_TRUE(script.Watch().Created().empty());
    DrainQuit();
    // The mutex is released and its handle closed, so the name is gone before the next popup is
    // shown.
    ReleaseMutex(hOther.Get());
    hOther.Reset();

    // Once its holder has let go, the popup shows again.
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen), 1);
    EXPECT_TRUE(seen.fShown) << "the mutex went with its holder";
}

TEST_F(CPackagePopupTest, TheModulesGoBackBeforeTheLibrariesAreFreed) {
    SetCartridge(L"GR");
    // The three modules before the popup, compared again after it closes.
    const HMODULE hDialog = LumDialogModule(), hString = GetLumResourceModule(), hBitmap = LumBitmapModule();
    HMODULE hDuringDialog = nullptr, hDuringString = nullptr, hDuringBitmap = nullptr;
    // This step runs while the popup is open and records the modules in use at that moment.
    const CUiScript::Step look = [&](CUiScript&) {
        hDuringDialog = LumDialogModule();
        hDuringString = GetLumResourceModule();
        hDuringBitmap = LumBitmapModule();
        return true;
    };
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen, {look}), 1);
    EXPECT_NE(hDuringDialog, nullptr);
    // CPopupModules points both the dialog and the string modules at the resource library.
    EXPECT_EQ(hDuringString, hDuringDialog) << "strings come from the popup's resource library";
    EXPECT_NE(hDuringBitmap, nullptr);
    EXPECT_EQ(LumDialogModule(), hDialog);
    EXPECT_EQ(GetLumResourceModule(), hString);
    EXPECT_EQ(LumBitmapModule(), hBitmap);
}

// The site number: the common data file first, then the machine registry
// (normal view, else the 32-bit one), then the model's profile.
TEST_F(CPackagePopupTest, TheSiteNumberComesFromTheFirstSourceThatHasOne) {
    struct CCase {
        const wchar_t* pszFile;
        const wchar_t* pszRegistry;
        bool fRegistry32;
        const wchar_t* pszProfile;
        const wchar_t* pszSite;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {L"11", L"22", false, L"33", L"11", "the data file wins"},
        {nullptr, L"22", false, L"33", L"22", "then the registry"},
        {nullptr, L"22", true, L"33", L"22", "the 32-bit view when the normal one has no key"},
        {L"", L"", false, L"33", L"33", "empty values count as missing"},
        {nullptr, nullptr, false, L"33", L"33", "then the profile"},
        {nullptr, nullptr, false, nullptr, L"", "none"},
    };
    // The folder of the data file, created only when a case writes the file.
    const std::wstring sDir = SiteFile().substr(0, SiteFile().rfind(L'\\'));
    for (const CCase& c : cases) {
        DeleteFileW(SiteFile().c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSiteKey);
        // The 32-bit view's key is deleted separately, because RegDeleteTreeW only clears the
        // normal view.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, KEY_WOW64_32KEY, 0);
        if (c.pszFile) {
            CreateDirectoryW(sDir.c_str(), nullptr);
            WritePrivateProfileStringW(L"ShopInfo", L"SiteNo", c.pszFile, SiteFile().c_str());
        }
        if (c.pszRegistry) {
            CRegKey key;
            // KEY_WOW64_32KEY places the value only in the 32-bit view, for the case where the
            // normal view has no key.
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, 0, nullptr, 0,
                                      KEY_ALL_ACCESS | (c.fRegistry32 ? KEY_WOW64_32KEY : 0), nullptr, key.Put(),
                                      nullptr),
                      ERROR_SUCCESS);
            RegSetValueExW(key.Get(), L"SiteNo", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.pszRegistry),
                           DWORD((wcslen(c.pszRegistry) + 1) * sizeof(wchar_t)));
        }
        SetSiteNumber(c.pszProfile);
        EXPECT_EQ(std::wstring(GetTavrimSiteNo(Printer().c_str(), Model().c_str(), s_pSpec->sProfile.c_str())),
                  c.pszSite)
            << c.pszWhy;
    }
    DeleteFileW(SiteFile().c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSiteKey);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, KEY_WOW64_32KEY, 0);
    // With no other source and a null profile, the result is empty.
    EXPECT_EQ(std::wstring(GetTavrimSiteNo(Printer().c_str(), Model().c_str(), nullptr)), L"") << "no profile";
}

// Pictures of an outside library are read only within their resources: a
// picture that claims more than it holds is neither drawn nor printed, and
// the popup and its print go on without it.
TEST_F(CPackagePopupTest, PicturesThatDoNotHoldTogetherAreNeitherDrawnNorPrinted) {
    // Replaces the bitmap library with one whose bitmaps are broken in the ways the cases list.
    ASSERT_TRUE(s_pFx->WriteInstallFile(CFixtureFile::Copy(L"lumbmp.dll", Built(L"inkshop_badbmp.dll"))));
    struct CCase {
        const wchar_t* pszColor;
        const char* pszWhy;
    };
    const CCase cases[] = {{L"LC", "colour table and bits missing"},
                           {L"M", "colour count beyond the bit depth and the resource"},
                           {L"BK", "shorter than a header"},
                           {L"Y", "rows larger than any resource"}};
    for (const CCase& c : cases) {
        SetCartridge(c.pszColor);
        CSeen seen;
        ASSERT_EQ(Show(L"L", seen), 1) << c.pszWhy;
        ASSERT_TRUE(seen.fShown) << c.pszWhy;
        // Zero pixels means the picture control shows only the face colour.
        EXPECT_EQ(PicturePixels(seen.picture, seen.rcPicture), 0) << c.pszWhy;
    }

    // The sample print of a broken picture still ends its job.
    SetCartridge(L"LC");
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sOutput = std::wstring(szTemp) + L"lum_sample_bad.ps";
    DeleteFileW(sOutput.c_str());
    HWND hPopup = nullptr, hConfirm = nullptr;
    std::vector<CUiScript::Step> acts;
    acts.push_back([&](CUiScript& s) {
        hPopup = s.Dialog();
        PostMessageW(hPopup, WM_COMMAND, MAKEWPARAM(IDC_POPUP_PRINT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hPopup, IDC_POPUP_PRINT)));
        return true;
    });
    acts.push_back([&](CUiScript& s) {
        const HWND h = s.Dialog();
        if (!h || h == hPopup || !IsWindowVisible(h)) return false;
        hConfirm = h;
        Click(h, IDC_CONFIRM_OK);
        return true;
    });
    acts.push_back([&](CUiScript& s) {
        const HWND h = s.Dialog();
        if (!h || h == hPopup || h == hConfirm || !IsWindowVisible(h)) return false;
        const HWND hEdit = FindWindowExW(h, nullptr, L"Edit", nullptr);
        if (!hEdit) return false;
        SetWindowTextW(hEdit, sOutput.c_str());
        Click(h, IDOK);
        return true;
    });
    acts.push_back([&](CUiScript& s) {
        return s.Dialog() == hPopup && IsWindowEnabled(GetDlgItem(hPopup, IDC_POPUP_PRINT));
    });
    CSeen seen;
    ASSERT_EQ(Show(L"L", seen, acts), 1);
    std::string sJob;
    {
        CFileHandle hFile(CreateFileW(sOutput.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        ASSERT_TRUE(hFile.IsValid()) << "the job was ended";
        std::vector<char> buf(1 << 20);
        DWORD cb = 0;
        ReadFile(hFile.Get(), buf.data(), DWORD(buf.size()), &cb, nullptr);
        sJob.assign(buf.data(), cb);
    }
    DeleteFileW(sOutput.c_str());
    EXPECT_EQ(sJob.rfind("%!PS", 0), 0u);
    // No "image" operator means the broken picture was left out of the page.
    EXPECT_EQ(sJob.find("\nimage\n"), std::string::npos) << "no picture on the page";
    // Puts the good bitmap library back for the tests that follow.
    ASSERT_TRUE(s_pFx->WriteInstallFile(CFixtureFile::Copy(L"lumbmp.dll", Built(L"lumres.dll"))));
}

}  // namespace
