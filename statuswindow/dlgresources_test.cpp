// The stand-in resource library holds what the status window's dialogs and
// the consumables and preference dialogs load: each dialog template makes a
// window with every control its code looks up, laid out inside the dialog
// and with room for the pictures it shows; the strings, pictures, icons and
// data tables those dialogs name are there and read within their sizes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/entryicon_ids.h"
#include "dialogs/inkorder_ids.h"
#include "dialogs/inkshop_ids.h"
#include "dialogs/prefs_ids.h"
#include "standins/resdll/guide_ids.h"
#include "standins/resdll/inkorder_ids.h"
#include "statuswindow/animimage.h"
#include "statuswindow/doublesides_ids.h"
#include "statuswindow/guide_ids.h"

namespace {

HMODULE Library() {
    // Loaded as a module (not as data) so that ICON controls of a template
    // find their icons in it, as they do when the dialogs run.
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

// A loaded resource and its size; empty when it is missing.
struct CResourceBytes {
    const BYTE* p = nullptr;
    DWORD cb = 0;
};

CResourceBytes FindBytes(UINT uId, LPCWSTR pszType, WORD wLanguage = 0) {
    HRSRC h = wLanguage ? FindResourceExW(Library(), pszType, MAKEINTRESOURCEW(uId), wLanguage)
                        : FindResourceW(Library(), MAKEINTRESOURCEW(uId), pszType);
    if (!h) return {};
    return {static_cast<const BYTE*>(LockResource(LoadResource(Library(), h))), SizeofResource(Library(), h)};
}

// The text of a string resource, empty when it is missing.
std::wstring StringOf(UINT uId) {
    const wchar_t* p = nullptr;
    const int n = LoadStringW(Library(), uId, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}

// The conversions of a printf format in order ("%d%%: %s" gives "ds").
std::string Conversions(const std::wstring& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'%') continue;
        size_t j = i + 1;
        while (j < s.size() && wcschr(L"-+ #0123456789.lhI", s[j])) ++j;
        if (j >= s.size()) return out + "?";
        if (s[j] != L'%') out += static_cast<char>(s[j]);
        i = j;
    }
    return out;
}

INT_PTR CALLBACK EmptyDialogProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

// The ink meters' window class is registered by the ink-order code, which
// this test does not link: a plain class of that name stands in for it.
void RegisterMeterStandIn() {
    WNDCLASSW wc{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), L"NVInkMeterLIB", &wc)) return;
    wc.style = CS_GLOBALCLASS;   // the dialog's instance is the resource library
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NVInkMeterLIB";
    RegisterClassW(&wc);
}

void PrepareControlClasses() {
    static bool fDone = false;
    if (fDone) return;
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&icc);
    LoadLibraryW(L"RichEd32.Dll");   // registers "RichEdit" for the double-sided notice
    RegisterMeterStandIn();
    fDone = true;
}

// A dialog made from a template of the library, destroyed with the object.
class CTemplateWindow {
public:
    CTemplateWindow(UINT uId, WORD wLanguage) {
        PrepareControlClasses();
        const CResourceBytes res = FindBytes(uId, RT_DIALOG, wLanguage);
        if (!res.p) return;
        m_hWnd = CreateDialogIndirectParamW(Library(), reinterpret_cast<LPCDLGTEMPLATEW>(res.p), nullptr,
                                            EmptyDialogProc, 0);
    }
    ~CTemplateWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    CTemplateWindow(const CTemplateWindow&) = delete;
    CTemplateWindow& operator=(const CTemplateWindow&) = delete;
    HWND Get() const noexcept { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

struct CPictureRoom {
    int nControl;
    int cx, cy;   // pixels the control shows a picture in
};

struct CTemplateCase {
    UINT uId;
    WORD wLanguage;   // 0: the one the platform picks
    std::vector<int> controls;
    std::vector<CPictureRoom> pictures;
    const char* pszWhat;
};

std::ostream& operator<<(std::ostream& os, const CTemplateCase& c) { return os << c.pszWhat; }

const WORD kMeterLanguage = LUM_INKORDER_METER_LANGUAGE;

const CTemplateCase kTemplates[] = {
    {IDD_GUIDE, 0,
     {IDC_GUIDE_PICTURE, IDC_GUIDE_TEXT, IDC_GUIDE_BACK, IDC_GUIDE_NEXT, IDC_GUIDE_SKIP, IDOK},
     {{IDC_GUIDE_PICTURE, 160, 120}}, "troubleshooting guide"},
    {IDD_DOUBLE_SIDES, 0,
     {IDC_DOUBLE_SIDES_STOP, IDC_DOUBLE_SIDES_CONTINUE, IDC_DOUBLE_SIDES_TEXT, IDC_DOUBLE_SIDES_PICTURE},
     {{IDC_DOUBLE_SIDES_PICTURE, 418, 102}}, "double-sided notice"},
    {IDD_INKSHOP_POPUP, 0, {IDC_INKSHOP_PRINT, IDC_INKSHOP_CLOSE, IDC_INKSHOP_PICTURE, IDC_INKSHOP_NOMORE},
     {{IDC_INKSHOP_PICTURE, 96, 96}}, "ink-purchase popup"},
    {IDD_INKSHOP_POPUP2, 0,
     {IDC_INKSHOP_PRINT, IDC_INKSHOP_CLOSE, IDC_INKSHOP_PICTURE, IDC_INKSHOP_NOMORE, IDC_INKSHOP_SHOP},
     {{IDC_INKSHOP_PICTURE, 96, 96}}, "ink-purchase popup with shop"},
    {IDD_INKSHOP_CONFIRM, 0, {IDC_INKSHOP_CONFIRM_OK, IDC_INKSHOP_CONFIRM_CANCEL, IDC_INKSHOP_CONFIRM_TEXT}, {},
     "print-sample confirmation"},
    {IDD_INKORDER, 0,
     {IDC_INKORDER_SHUTOFF_TITLE, IDC_INKORDER_MESSAGE, IDC_INKORDER_GAUGE, IDC_INKORDER_GAUGE_TEXT1,
      IDC_INKORDER_GAUGE_TEXT2, IDC_INKORDER_BAR, IDC_INKORDER_BUYNOW, IDC_INKORDER_REMIND, IDC_INKORDER_CANCEL,
      IDC_INKORDER_POPUP, IDC_INKORDER_LABEL, IDC_INKORDER_PICTURE, IDC_INKORDER_TITLE},
     {{IDC_INKORDER_PICTURE, 120, 42}, {IDC_INKORDER_BAR, 32, 140 + 32}}, "ink order, gauge layout"},
    {IDD_INKORDER, kMeterLanguage,
     {IDC_INKORDER_MESSAGE, IDC_INKORDER_METER, IDC_INKORDER_CARTRIDGES, IDC_INKORDER_TANK1, IDC_INKORDER_TANK1 + 1,
      IDC_INKORDER_BUYNOW, IDC_INKORDER_REMIND, IDC_INKORDER_CANCEL, IDC_INKORDER_POPUP, IDC_INKORDER_LABEL_METER,
      IDC_INKORDER_LABEL, IDC_INKORDER_PICTURE, IDC_INKORDER_TITLE, IDC_INKORDER_TANK_LABEL1,
      IDC_INKORDER_TANK_LABEL1 + 1, IDC_INKORDER_TANK_LABEL2, IDC_INKORDER_TANK_LABEL2 + 1},
     {{IDC_INKORDER_PICTURE, 120, 42}}, "ink order, meter layout"},
    {IDD_PREFS, 0,
     {IDOK, IDCANCEL, IDC_PREFS_HELP, IDC_PREFS_LIST, IDC_PREFS_SOUND_ICON, IDC_PREFS_SOUND, IDC_PREFS_DEFAULTS,
      IDC_PREFS_TRAY_ICON, IDC_PREFS_SELECTOR, IDC_PREFS_TRAY, IDC_PREFS_PREVIEW, IDC_PREFS_SHARED,
      IDC_PREFS_GROUP_NOTIFY, IDC_PREFS_GROUP_TRAY, IDC_PREFS_TEXT1, IDC_PREFS_TEXT2},
     {{IDC_PREFS_PREVIEW, 105, 80}, {IDC_PREFS_SELECTOR, 3 * 42, 42}}, "monitoring preferences"},
    {IDD_PREFS_SHOP, 0,
     {IDOK, IDCANCEL, IDC_PREFS_HELP, IDC_PREFS_LIST, IDC_PREFS_SOUND_ICON, IDC_PREFS_SOUND, IDC_PREFS_DEFAULTS,
      IDC_PREFS_TRAY_ICON, IDC_PREFS_SELECTOR, IDC_PREFS_TRAY, IDC_PREFS_PREVIEW, IDC_PREFS_SHARED,
      IDC_PREFS_GROUP_NOTIFY, IDC_PREFS_GROUP_TRAY, IDC_PREFS_TEXT1, IDC_PREFS_TEXT2, IDC_PREFS_INKORDER,
      IDC_PREFS_PROMOTION, IDC_PREFS_PACKAGE},
     {{IDC_PREFS_PREVIEW, 105, 80}, {IDC_PREFS_SELECTOR, 3 * 42, 42}},
     "monitoring preferences with ink shop"},
    {IDD_PREFS_WAIT, 0, {IDC_PREFS_TEXT1}, {}, "sharing switch wait"},
    {IDD_ENTRYICON, 0, {IDC_ENTRYICON_PICTURE, IDC_ENTRYICON_TEXT, IDOK, IDCANCEL},
     {{IDC_ENTRYICON_PICTURE, 105, 80}}, "tray-icon entry"},
};

class DialogTemplate : public ::testing::TestWithParam<CTemplateCase> {};

TEST_P(DialogTemplate, MakesTheDialogWithItsControlsInside) {
    const CTemplateCase& c = GetParam();
    ASSERT_NE(Library(), nullptr);
    CTemplateWindow dlg(c.uId, c.wLanguage);
    ASSERT_NE(dlg.Get(), nullptr) << "template missing or not creatable, error " << GetLastError();
    RECT rcClient{};
    GetClientRect(dlg.Get(), &rcClient);
    for (int nId : c.controls) {
        HWND hCtl = GetDlgItem(dlg.Get(), nId);
        ASSERT_NE(hCtl, nullptr) << "control " << nId;
        RECT rc{};
        GetWindowRect(hCtl, &rc);
        MapWindowPoints(nullptr, dlg.Get(), reinterpret_cast<POINT*>(&rc), 2);
        EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= rcClient.right && rc.bottom <= rcClient.bottom)
            << "control " << nId << " reaches out of the dialog: " << rc.left << "," << rc.top << " - " << rc.right
            << "," << rc.bottom << " in " << rcClient.right << " x " << rcClient.bottom;
    }
    for (const CPictureRoom& room : c.pictures) {
        RECT rc{};
        GetClientRect(GetDlgItem(dlg.Get(), room.nControl), &rc);
        EXPECT_GE(rc.right, room.cx) << "picture control " << room.nControl;
        EXPECT_GE(rc.bottom, room.cy) << "picture control " << room.nControl;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTemplate, ::testing::ValuesIn(kTemplates));

// The code picks its layout by what the template holds: the platform's own
// choice of template 140 is the gauge layout, the meter layout has no gauge
// place (31002) and no shut-off bar, and the double-sided notice's text lies
// where its right-to-left replacement goes, 150 pixels from the top.
TEST(DialogTemplateLayout, EachLayoutHoldsOnlyItsOwnPlaces) {
    CTemplateWindow gauge(IDD_INKORDER, 0), meters(IDD_INKORDER, kMeterLanguage);
    ASSERT_TRUE(gauge.Get() && meters.Get());
    EXPECT_NE(GetDlgItem(gauge.Get(), IDC_INKORDER_GAUGE), nullptr);
    EXPECT_EQ(GetDlgItem(gauge.Get(), IDC_INKORDER_METER), nullptr);
    EXPECT_EQ(GetDlgItem(gauge.Get(), IDC_INKORDER_TANK_LABEL2), nullptr) << "the gauge layout has one-line labels";
    EXPECT_EQ(GetDlgItem(meters.Get(), IDC_INKORDER_GAUGE), nullptr);
    EXPECT_EQ(GetDlgItem(meters.Get(), IDC_INKORDER_BAR), nullptr);
    EXPECT_EQ(GetDlgItem(meters.Get(), IDC_INKORDER_TANK1 + 2), nullptr) << "two tanks";

    CTemplateWindow notice(IDD_DOUBLE_SIDES, 0);
    ASSERT_NE(notice.Get(), nullptr);
    RECT rc{};
    GetWindowRect(GetDlgItem(notice.Get(), IDC_DOUBLE_SIDES_TEXT), &rc);
    MapWindowPoints(nullptr, notice.Get(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_NEAR(rc.top, 150, 4);
}

TEST(DialogTemplateLayout, PopupsAndThePictureTheyDrawAreShownByTheirTemplate) {
    // The popups and the ink-order dialog run modeless and do not show
    // themselves; the modal ones are shown by the platform or their code.
    for (UINT uId : {IDD_INKSHOP_POPUP, IDD_INKSHOP_POPUP2, IDD_INKORDER}) {
        const CResourceBytes res = FindBytes(uId, RT_DIALOG);
        ASSERT_GE(res.cb, 16u) << uId;
        DWORD dwStyle = 0;
        std::memcpy(&dwStyle, res.p + 12, sizeof(dwStyle));   // DLGTEMPLATEEX: style after version, signature, help id, ex-style
        EXPECT_TRUE(dwStyle & WS_VISIBLE) << uId;
    }
    CTemplateWindow popup(IDD_INKSHOP_POPUP, 0);
    ASSERT_NE(popup.Get(), nullptr);
    EXPECT_EQ(GetWindowLongW(GetDlgItem(popup.Get(), IDC_INKSHOP_PICTURE), GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
}

// ------------------------------------------------------------ pictures and icons

struct CBitmapCase {
    UINT uId;
    int cx, cy;
};

TEST(DialogPictures, ReadWithinTheirSizeAtTheSizeTheirControlShows) {
    std::vector<CBitmapCase> cases = {{IDB_DOUBLE_SIDES_STEPS, 418, 102},
                                      {IDB_TRAY_PREVIEW_OFF, 105, 80}, {IDB_TRAY_PREVIEW_1, 105, 80},
                                      {IDB_TRAY_PREVIEW_2, 105, 80}, {IDB_TRAY_PREVIEW_3, 105, 80},
                                      {IDB_PREFS_LIST_IMAGES, 32, 16}};
    for (UINT u = IDB_GUIDE_COVER_CLOSED; u <= IDB_GUIDE_BUTTON; ++u) cases.push_back({u, 160, 120});
    for (UINT u : {IDB_INK_CL, IDB_INK_BK, IDB_INK_C, IDB_INK_M, IDB_INK_Y, IDB_INK_LC, IDB_INK_LM, IDB_INK_DY,
                   IDB_INK_GR, IDB_INK_PH, IDB_INK_MB, IDB_INK_RD, IDB_INK_BL, IDB_INK_CLR, IDB_INK_LGY})
        cases.push_back({u, 96, 96});
    for (const CBitmapCase& c : cases) {
        const CResourceBytes res = FindBytes(c.uId, RT_BITMAP);
        ASSERT_NE(res.p, nullptr) << c.uId;
        CBitmapResourceInfo info;
        ASSERT_TRUE(ReadBitmapResource(res.p, res.cb, info)) << c.uId;
        EXPECT_EQ(info.cx, c.cx) << c.uId;
        EXPECT_EQ(info.cy, c.cy) << c.uId;
    }
    // The popup builds its palette from the colour table of 1, 4 and 8-bit
    // pictures only: its cartridge pictures carry one.
    CBitmapResourceInfo ink;
    const CResourceBytes res = FindBytes(IDB_INK_BK, RT_BITMAP);
    ASSERT_TRUE(ReadBitmapResource(res.p, res.cb, ink));
    EXPECT_EQ(ink.pInfo->bmiHeader.biBitCount, 8);
    EXPECT_EQ(ink.nColours, 256);
    EXPECT_EQ(ink.cx % 2, 0) << "the popup draws an even width";
}

TEST(DialogPictures, ListImagesStandOnTheListsMaskColour) {
    HBITMAP hBmp = static_cast<HBITMAP>(LoadImageW(Library(), MAKEINTRESOURCEW(IDB_PREFS_LIST_IMAGES), IMAGE_BITMAP,
                                                   0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(hBmp, nullptr);
    // Corners are the mask colour (transparent), the middles are not.
    HDC hDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hDC, hBmp);
    EXPECT_EQ(GetPixel(hDC, 0, 0), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(hDC, 31, 15), RGB(0, 0, 128));
    EXPECT_NE(GetPixel(hDC, 8, 8), RGB(0, 0, 128));
    EXPECT_NE(GetPixel(hDC, 24, 8), RGB(0, 0, 128));
    EXPECT_NE(GetPixel(hDC, 8, 8), GetPixel(hDC, 24, 8)) << "off and on look different";
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    // The list's own loading: two images of 16 pixels.
    HIMAGELIST hList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    ASSERT_NE(hList, nullptr);
    EXPECT_EQ(ImageList_AddMasked(hList, hBmp, RGB(0, 0, 128)), 0);
    EXPECT_EQ(ImageList_GetImageCount(hList), 2);
    ImageList_Destroy(hList);
    DeleteObject(hBmp);
}

TEST(DialogPictures, PreferenceIconsLoadAtTheirSizes) {
    for (UINT uId : {IDI_PREFS_TRAY, IDI_PREFS_SOUND}) {
        for (int n : {16, 32, 48}) {
            HICON hIcon = static_cast<HICON>(LoadImageW(Library(), MAKEINTRESOURCEW(uId), IMAGE_ICON, n, n, 0));
            ASSERT_NE(hIcon, nullptr) << uId << " at " << n;
            ICONINFO ii{};
            ASSERT_TRUE(GetIconInfo(hIcon, &ii));
            BITMAP bm{};
            GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, n) << uId;
            if (ii.hbmColor) DeleteObject(ii.hbmColor);
            if (ii.hbmMask) DeleteObject(ii.hbmMask);
            DestroyIcon(hIcon);
        }
    }
}

// The colour of a pixel of a 24-bit bottom-up picture read within its size.
COLORREF PixelOf(const CBitmapResourceInfo& info, int x, int y) {
    const size_t cbRow = (static_cast<size_t>(info.cx) * 3 + 3) & ~size_t{3};
    const BYTE* p = static_cast<const BYTE*>(info.pBits) + cbRow * static_cast<size_t>(info.cy - 1 - y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// The meters draw a mark's mask with MERGEPAINT and the mark with SRCAND:
// wherever the mask leaves the meter as it is (white), the mark must be
// white too, or it would tint the meter around its shape. The four sizes
// run from the largest down, so the first that fits is the largest that fits.
TEST(DialogPictures, MeterMarksMatchTheirMasks) {
    for (UINT uBase : {UINT{IDB_METER_WARNING}, UINT{IDB_METER_END}}) {
        int cxBefore = 1 << 30;
        for (UINT uStep = 0; uStep < 4; ++uStep) {
            const UINT uMark = uBase + 4 * uStep;
            const CResourceBytes mark = FindBytes(uMark, RT_BITMAP), mask = FindBytes(uMark + 2, RT_BITMAP);
            CBitmapResourceInfo im, ik;
            ASSERT_TRUE(mark.p && mask.p && ReadBitmapResource(mark.p, mark.cb, im) && ReadBitmapResource(mask.p, mask.cb, ik))
                << uMark;
            ASSERT_EQ(im.pInfo->bmiHeader.biBitCount, 24) << uMark;
            ASSERT_EQ(ik.pInfo->bmiHeader.biBitCount, 24) << uMark;
            ASSERT_TRUE(im.cx == ik.cx && im.cy == ik.cy) << uMark;
            EXPECT_LT(im.cx, cxBefore) << uMark;
            cxBefore = im.cx;
            int nShape = 0;
            for (int y = 0; y < im.cy; ++y) {
                for (int x = 0; x < im.cx; ++x) {
                    const COLORREF crMask = PixelOf(ik, x, y);
                    ASSERT_TRUE(crMask == RGB(255, 255, 255) || crMask == RGB(0, 0, 0)) << uMark << " at " << x << "," << y;
                    if (crMask == RGB(255, 255, 255))
                        ASSERT_EQ(PixelOf(im, x, y), RGB(255, 255, 255)) << uMark << " at " << x << "," << y;
                    else
                        ++nShape;
                }
            }
            EXPECT_GT(nShape, im.cx * im.cy / 3) << uMark;
        }
    }
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR pszName, LONG_PTR lParam) {
    if (IS_INTRESOURCE(pszName))
        reinterpret_cast<std::vector<UINT>*>(lParam)->push_back(static_cast<UINT>(reinterpret_cast<UINT_PTR>(pszName)));
    return TRUE;
}

// Every icon of the library, of whatever file of it, points at images of its
// own sizes: icons of two files never share image numbers.
TEST(DialogPictures, EveryIconGroupNamesImagesOfItsOwnSizes) {
    std::vector<UINT> groups;
    EnumResourceNamesW(Library(), RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
    ASSERT_GE(groups.size(), 2u);
    std::vector<UINT> used;
    for (UINT uGroup : groups) {
        const CResourceBytes dir = FindBytes(uGroup, RT_GROUP_ICON);
        ASSERT_GE(dir.cb, 6u) << uGroup;
        WORD head[3];
        std::memcpy(head, dir.p, sizeof(head));
        ASSERT_EQ(head[1], 1) << uGroup;
        ASSERT_LE(6u + 14u * head[2], dir.cb) << uGroup;
        for (WORD i = 0; i < head[2]; ++i) {
            const BYTE* e = dir.p + 6 + 14 * i;
            WORD nImage = 0;
            DWORD cbImage = 0;
            std::memcpy(&cbImage, e + 8, sizeof(cbImage));
            std::memcpy(&nImage, e + 12, sizeof(nImage));
            const int cx = e[0] ? e[0] : 256, cy = e[1] ? e[1] : 256;
            for (UINT u : used) EXPECT_NE(u, nImage) << "icon " << uGroup << " shares image " << nImage;
            used.push_back(nImage);
            const CResourceBytes img = FindBytes(nImage, RT_ICON);
            ASSERT_NE(img.p, nullptr) << "icon " << uGroup << " image " << nImage;
            EXPECT_EQ(img.cb, cbImage) << "icon " << uGroup << " image " << nImage;
            if (img.cb >= sizeof(BITMAPINFOHEADER) && std::memcmp(img.p, "\x89PNG", 4) != 0) {
                BITMAPINFOHEADER bih;
                std::memcpy(&bih, img.p, sizeof(bih));
                EXPECT_EQ(bih.biWidth, cx) << "icon " << uGroup << " image " << nImage;
                EXPECT_EQ(bih.biHeight, 2 * cy) << "icon " << uGroup << " image " << nImage;
            }
        }
    }
}

// ------------------------------------------------------------ data tables

struct CGuidePage {
    WORD wText, wPictures, wFirst, wFlags;
};

// Reads a guide resource within its size: false when the page records or the
// caption's terminator lie beyond it.
bool ReadGuide(const CResourceBytes& res, std::vector<CGuidePage>& pages, std::string& sCaption) {
    if (!res.p || res.cb < 2) return false;
    WORD n = 0;
    std::memcpy(&n, res.p, 2);
    const size_t cbPages = 2 + 8 * size_t{n};
    if (cbPages > res.cb) return false;
    pages.resize(n);
    for (WORD k = 0; k < n; ++k) std::memcpy(&pages[k], res.p + 2 + 8 * k, 8);
    const BYTE* pEnd = static_cast<const BYTE*>(std::memchr(res.p + cbPages, 0, res.cb - cbPages));
    if (!pEnd) return false;
    sCaption.assign(reinterpret_cast<const char*>(res.p + cbPages), pEnd - (res.p + cbPages));
    return true;
}

// Each guide can be walked from its first page to its last: Next on every
// page but the last, Back on every page but the first, OK on the last; its
// texts and pictures exist.
TEST(DialogTables, GuidePagesLeadToTheirLastPage) {
    for (UINT uId : {11011u, 11012u}) {
        std::vector<CGuidePage> pages;
        std::string sCaption;
        ASSERT_TRUE(ReadGuide(FindBytes(uId, RT_RCDATA), pages, sCaption)) << uId;
        ASSERT_FALSE(pages.empty()) << uId;
        EXPECT_FALSE(sCaption.empty()) << uId;
        for (size_t k = 0; k < pages.size(); ++k) {
            const CGuidePage& p = pages[k];
            const bool fLast = k + 1 == pages.size();
            EXPECT_FALSE(StringOf(p.wText).empty()) << uId << " page " << k;
            EXPECT_EQ((p.wFlags & 2) != 0, !fLast) << uId << " page " << k << ": Next";
            EXPECT_EQ((p.wFlags & 1) != 0, fLast) << uId << " page " << k << ": OK";
            EXPECT_EQ((p.wFlags & 4) != 0, k > 0) << uId << " page " << k << ": Back";
            for (WORD i = 0; i < p.wPictures; ++i) {
                CBitmapResourceInfo info;
                const CResourceBytes bmp = FindBytes(p.wFirst + i, RT_BITMAP);
                ASSERT_NE(bmp.p, nullptr) << uId << " page " << k << " picture " << p.wFirst + i;
                EXPECT_TRUE(ReadBitmapResource(bmp.p, bmp.cb, info));
                EXPECT_TRUE(info.cx == 160 && info.cy == 120) << p.wFirst + i;
            }
        }
    }
}

// The ink table ends with its end record inside the resource and names a
// picture and a cartridge name for every ink index the colour codes give.
TEST(DialogTables, InkTableCoversEveryColourCode) {
    const CResourceBytes res = FindBytes(IDR_INKSHOP_TABLE, RT_RCDATA);
    ASSERT_NE(res.p, nullptr);
    std::vector<WORD> indexes;
    bool fEnded = false;
    for (size_t off = 0; off + 6 <= res.cb; off += 6) {
        WORD rec[3];
        std::memcpy(rec, res.p + off, sizeof(rec));
        if (rec[0] == 0xFFFF) {
            fEnded = true;
            break;
        }
        indexes.push_back(rec[0]);
        CBitmapResourceInfo info;
        const CResourceBytes bmp = FindBytes(rec[1], RT_BITMAP);
        ASSERT_NE(bmp.p, nullptr) << "ink " << rec[0];
        EXPECT_TRUE(ReadBitmapResource(bmp.p, bmp.cb, info)) << "ink " << rec[0];
        EXPECT_FALSE(StringOf(rec[2]).empty()) << "ink " << rec[0];
    }
    EXPECT_TRUE(fEnded);
    for (WORD w : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), w), indexes.end()) << "ink index " << w;
}

// ------------------------------------------------------------ strings

TEST(DialogStrings, TextsTheDialogsLoadExist) {
    for (UINT uId : {UINT{IDS_DOUBLE_SIDES_TEXT}, 11100u, 11101u, 11102u, 11110u, 11111u, 11112u,
                     31131u, 31132u, 31133u, 31134u, 31135u, 31136u, 31137u, 31138u, 31139u,
                     4200u, 2600u, 2601u, 31299u, 3524u, 3555u, 3599u, 3600u, 31081u, 31082u, 31101u,
                     1120u, 1121u, 1122u, 1123u, 1226u, 1100u, 1360u, 244u, 250u, 260u, 3003u,
                     UINT{IDS_ENTRYICON_TEXT}})
        EXPECT_FALSE(StringOf(uId).empty()) << uId;
}

struct CFormatCase {
    UINT uId;
    const char* pszConversions;
};

// The messages are printf formats filled with a fixed list of arguments: a
// format asking for other arguments than it gets would read the wrong ones.
TEST(DialogStrings, MessageFormatsAskForTheArgumentsTheyGet) {
    ASSERT_EQ(StringOf(IDS_INKORDER_WORD_ORDER), L"1") << "the formats below are for word order 1";
    const CFormatCase cases[] = {
        {31065, "ss"}, {31066, "dsssd"}, {31067, "dsssd"}, {31068, "dsssd"}, {31069, "ss"},
        {31250, "ss"}, {31251, "sss"}, {31252, "sss"}, {31253, "sss"}, {31254, "ss"},
        {IDS_INKSHOP_ADDRESS, "sss"},
        {IDS_DOUBLE_SIDES_TEXT, ""}, {IDS_ENTRYICON_TEXT, ""}, {31135, ""}, {3003, ""}, {4200, ""},
    };
    for (const CFormatCase& c : cases) EXPECT_EQ(Conversions(StringOf(c.uId)), c.pszConversions) << c.uId;
    EXPECT_EQ(Conversions(L"%d%% of %-3s%"), "ds?") << "the reader of this test";
}

TEST(DialogStrings, ShopAddressIsAWebAddress) {
    const std::wstring s = StringOf(IDS_INKSHOP_ADDRESS);
    EXPECT_EQ(s.rfind(L"https://", 0), 0u) << "only web addresses may go to the shell";
}

}  // namespace
