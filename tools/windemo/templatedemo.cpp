// Window demo, part two: the dialogs of the resource library whose code
// comes later (ink-purchase popups and their confirmation, ink-order dialog in both layouts,
// monitoring preferences in both variants, the sharing wait and the
// tray-icon entry dialog). Each template is made into a window and filled
// only with what the library itself holds (its strings, pictures and icons,
// placed where the dialog's code puts them), so that the layout can be
// judged by eye; then it is captured and written as a PNG.
#include "tools/windemo/templatedemo.h"

#include <commctrl.h>
#include <richedit.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "standins/resdll/entryicon_ids.h"
#include "standins/resdll/inkorder_ids.h"
#include "standins/resdll/inkshop_ids.h"
#include "standins/resdll/prefs_ids.h"
#include "statuswindow/animimage.h"
#include "statuswindow/drawbutton.h"
#include "statuswindow/inkgauge.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// One control and the string resource id whose text ShowTemplate puts into it.
struct CText {
    int nControl;
    UINT uString;
};

// A picture control with its size and the frame resource ids, given in order to
// CAnimatedImage::SetAnimation.
struct CPictureFill {
    int nControl;
    int cx, cy;
    std::vector<UINT> frames;
};

// One dialog of the demo; it names the picture file (pszName) and the printed label (pszWhat).
struct CDemoTemplate {
    const wchar_t* pszName;
    const char* pszWhat;
    // The dialog resource id; ShowTemplate and DemoProc also use it to pick the extra filling and
    // the cartridge bitmap.
    UINT uId;
    // 0 looks the template up with FindResourceW; any other value asks FindResourceExW for that
    // language, which is how the meter layout gets a second IDD_INKORDER.
    WORD wLanguage;
    UINT uCaption;                  // string for the caption; 0 keeps the template's
    std::vector<CText> texts;
    std::vector<CPictureFill> pictures;
    bool fWhite = false;            // the dialog paints itself white
};

// What one dialog of the demo holds while it is shown.
struct CDemoWindow {
    HMODULE hRes = nullptr;
    // Points into the templates array of ShowDialogTemplates, which outlives the window.
    const CDemoTemplate* pTemplate = nullptr;
    // Held through unique_ptr so that each attached image keeps its address while the vector
    // grows.
    std::vector<std::unique_ptr<CAnimatedImage>> pictures;
    COwnerDrawButton buyNow;
    CSectorGraph gauge;
    // Created by FillInkOrder and deleted in the destructor.
    HFONT hTitleFont = nullptr;
    // Both lists are destroyed by ShowTemplate after DestroyWindow, not by the destructor.
    HIMAGELIST hIcons = nullptr, hListImages = nullptr;
    HBITMAP hPreview = nullptr;
    // Every icon that FillPreferences loads, destroyed in the destructor.
    std::vector<HICON> icons;

    // Runs when ShowTemplate returns, after the window has been destroyed, so no control still
    // uses the font, bitmap or icons.
    ~CDemoWindow() {
        if (hTitleFont) DeleteObject(hTitleFont);
        if (hPreview) DeleteObject(hPreview);
        for (HICON h : icons) DestroyIcon(h);
    }
};

// With a buffer size of 0, LoadStringW stores a pointer to the resource text and returns its
// length; that text has no terminating null, so the length bounds the copy. A missing string gives
// an empty result.
std::wstring StringOf(HMODULE hRes, UINT uId) {
    const wchar_t* p = nullptr;
    const int n = LoadStringW(hRes, uId, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}

INT_PTR CALLBACK DemoProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER holds the CDemoWindow only once WM_INITDIALOG has stored it, so messages that come
    // earlier see nullptr.
    auto* pDemo = reinterpret_cast<CDemoWindow*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG:
        // lParam is the &demo that ShowTemplate passed to CreateDialogIndirectParamW.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Templates that are not white keep the system colours.
        if (!pDemo || !pDemo->pTemplate->fWhite) return FALSE;
        // In the white dialogs, only the ink-order title static gets red text.
        if (uMsg != WM_CTLCOLORDLG && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_INKORDER_TITLE)
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // A stock brush, so nothing has to be freed after painting.
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pDemo) return FALSE;
        // The buy-now button is owner-drawn by the COwnerDrawButton that FillInkOrder attached.
        if (wParam == IDC_INKORDER_BUYNOW) {
            pDemo->buyNow.DrawItem(pItem);
            return TRUE;
        }
        if (wParam != IDC_INKSHOP_PICTURE) return FALSE;
        // The popup centres its cartridge picture in the control.
        const UINT uBitmap = pDemo->pTemplate->uId == IDD_INKSHOP_POPUP ? IDB_INK_BK : IDB_INK_C;
        HBITMAP hBmp = static_cast<HBITMAP>(LoadImageW(pDemo->hRes, MAKEINTRESOURCEW(uBitmap), IMAGE_BITMAP, 0, 0, 0));
        // If the bitmap cannot be loaded, the message is still marked handled and the control
        // stays blank.
        if (!hBmp) return TRUE;
        BITMAP bm{};
        GetObjectW(hBmp, sizeof(bm), &bm);
        HDC hMem = CreateCompatibleDC(pItem->hDC);
        HGDIOBJ hOld = SelectObject(hMem, hBmp);
        const RECT& rc = pItem->rcItem;
        // Centring: a control 100 wide holding a 60-wide bitmap starts at rc.left + (100 − 60) / 2
        // = rc.left + 20.
        BitBlt(pItem->hDC, rc.left + (rc.right - rc.left - bm.bmWidth) / 2, rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2,
               bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
        // The bitmap is loaded again on each draw and freed here each time.
        DeleteObject(hBmp);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The ink meters' class comes with the ink-order code; until then a plain
// framed box of that name shows where each meter goes.
LRESULT CALLBACK MeterStandInProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Only painting is handled; every other message goes to DefWindowProcW.
    if (uMsg != WM_PAINT) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hWnd, &ps);
    RECT rc;
    GetClientRect(hWnd, &rc);
    FillRect(hDC, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(hDC, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // The "ink" fills the lower two thirds, inset by 4; a client area 60 high gives top 20 and
    // bottom 56.
    RECT rcInk = {rc.left + 4, rc.top + (rc.bottom - rc.top) / 3, rc.right - 4, rc.bottom - 4};
    HBRUSH hInk = CreateSolidBrush(RGB(0, 120, 200));
    FillRect(hDC, &rcInk, hInk);
    DeleteObject(hInk);
    EndPaint(hWnd, &ps);
    return 0;
}

void RegisterMeterStandIn() {
    WNDCLASSW wc{};
    // An existing class is left alone, so a repeated call does not register it twice.
    if (GetClassInfoW(GetModuleHandleW(nullptr), L"NVInkMeterLIB", &wc)) return;
    wc.style = CS_GLOBALCLASS;   // the dialogs' instance is the resource library
    wc.lpfnWndProc = MeterStandInProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"NVInkMeterLIB";
    RegisterClassW(&wc);
}

void FillInkOrder(HWND hWnd, CDemoWindow& demo) {
    const std::wstring sFormat = StringOf(demo.hRes, 31066);
    wchar_t sz[512] = {};
    const std::wstring sBuy = StringOf(demo.hRes, 31081), sRemind = StringOf(demo.hRes, 31082);
    // Writing at most 511 units leaves the last element of the zeroed buffer as a terminator, even
    // when the text is cut short.
    _snwprintf(sz, 511, sFormat.c_str(), 20, sBuy.c_str(), L"NV-31", sRemind.c_str(), 10);
    SetDlgItemTextW(hWnd, IDC_INKORDER_MESSAGE, sz);
    LOGFONTW lf{};
    HDC hDC = GetDC(hWnd);
    // A negative height asks for character height; 12 points at 96 dpi gives −MulDiv(12, 96, 72) =
    // −16.
    lf.lfHeight = -MulDiv(12, GetDeviceCaps(hDC, LOGPIXELSY), 72);
    ReleaseDC(hWnd, hDC);
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"MS Sans Serif");
    demo.hTitleFont = CreateFontIndirectW(&lf);
    SendDlgItemMessageW(hWnd, IDC_INKORDER_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(demo.hTitleFont), FALSE);
    demo.buyNow.Attach(GetDlgItem(hWnd, IDC_INKORDER_BUYNOW));
    // COLORREF is 0x00BBGGRR, so 0x00CCFF is red 255, green 204, blue 0.
    demo.buyNow.m_backBrush.Reset(CreateSolidBrush(0x00CCFF));
    demo.buyNow.m_strCaption = StringOf(demo.hRes, 31299).c_str();
    demo.buyNow.m_nWeight = 700;
    demo.buyNow.ApplyFont();
    CheckDlgButton(hWnd, IDC_INKORDER_POPUP, BST_CHECKED);
    // The layout is chosen by the template: when a gauge control exists, the gauge replaces the
    // bar; otherwise the meter layout's labels are filled.
    if (GetDlgItem(hWnd, IDC_INKORDER_GAUGE)) {
        ShowWindow(GetDlgItem(hWnd, IDC_INKORDER_BAR), SW_HIDE);
        demo.gauge.m_hIconModule = demo.hRes;
        demo.gauge.Create(hWnd, IDC_INKORDER_GAUGE);
        demo.gauge.SetWarningLevel(20);
        // Six levels; 5 and 15 are below the warning level of 20 set just above.
        int levels[kInkLevelArraySize] = {5, 100, 60, 45, 15, 80};
        demo.gauge.SetInkLevels(levels);
        demo.gauge.SetLow();
        SetDlgItemTextW(hWnd, IDC_INKORDER_LABEL, L"Cartridge: NV-31");
    } else {
        SetDlgItemTextW(hWnd, IDC_INKORDER_LABEL_METER, L"NV-31BK");
        SetDlgItemTextW(hWnd, IDC_INKORDER_LABEL, L"NV-31CL");
        SetDlgItemTextW(hWnd, IDC_INKORDER_TANK_LABEL1, L"NV-32");
        SetDlgItemTextW(hWnd, IDC_INKORDER_TANK_LABEL2, L"PHOTO\r\nBLACK");
    }
}

void FillPreferences(HWND hWnd, CDemoWindow& demo) {
    const std::wstring sTitle = StringOf(demo.hRes, IDS_PREFS_TITLE) + L" : Lumen Demo";
    SetWindowTextW(hWnd, sTitle.c_str());
    HWND hList = GetDlgItem(hWnd, IDC_PREFS_LIST);
    // A strip of 16-pixel images, with RGB(0, 0, 128) treated as transparent.
    demo.hListImages = ImageList_LoadImageW(demo.hRes, MAKEINTRESOURCEW(IDB_PREFS_LIST_IMAGES), 16, 1, RGB(0, 0, 128),
                                            IMAGE_BITMAP, 0);
    ListView_SetImageList(hList, demo.hListImages, LVSIL_SMALL);
    const std::wstring sOn = StringOf(demo.hRes, IDS_PREFS_ON), sOff = StringOf(demo.hRes, IDS_PREFS_OFF);
    // Two columns whose headers are IDS_PREFS_LIST_EVENT and the string after it, 300 and 80 wide.
    for (int i = 0; i < 2; ++i) {
        std::wstring s = StringOf(demo.hRes, IDS_PREFS_LIST_EVENT + i);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = i ? 80 : 300;
        col.pszText = s.data();
        ListView_InsertColumn(hList, i, &col);
    }
    // Six rows from strings 1001 to 1006; i % 3 gives image 0 and the "off" text to rows 0 and 3,
    // and image 1 and "on" to the others.
    for (int i = 0; i < 6; ++i) {
        std::wstring s = StringOf(demo.hRes, 1001 + i);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = s.data();
        item.iImage = i % 3 ? 1 : 0;
        ListView_InsertItem(hList, &item);
        ListView_SetItemText(hList, i, 1, const_cast<wchar_t*>(item.iImage ? sOn.c_str() : sOff.c_str()));
    }
    for (auto [nControl, uIcon] : {std::pair{IDC_PREFS_SOUND_ICON, IDI_PREFS_SOUND}, {IDC_PREFS_TRAY_ICON, IDI_PREFS_TRAY}}) {
        // Each icon is recorded in demo.icons so that the destructor frees it.
        HICON hIcon = static_cast<HICON>(LoadImageW(demo.hRes, MAKEINTRESOURCEW(uIcon), IMAGE_ICON, 16, 16, 0));
        demo.icons.push_back(hIcon);
        SendDlgItemMessageW(hWnd, nControl, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);
    }
    HWND hSelector = GetDlgItem(hWnd, IDC_PREFS_SELECTOR);
    demo.hIcons = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 3, 1);
    for (UINT u = 700; u <= 702; ++u) {
        HICON hIcon = static_cast<HICON>(LoadImageW(demo.hRes, MAKEINTRESOURCEW(u), IMAGE_ICON, 32, 32, 0));
        // The image list keeps its own copy, so the loaded icon is still recorded for DestroyIcon.
        ImageList_AddIcon(demo.hIcons, hIcon);
        demo.icons.push_back(hIcon);
    }
    ListView_SetImageList(hSelector, demo.hIcons, LVSIL_NORMAL);
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.iImage = i;
        // Only the first icon is selected.
        item.state = item.stateMask = i == 0 ? LVIS_SELECTED : 0;
        ListView_InsertItem(hSelector, &item);
    }
    // STM_SETIMAGE does not take ownership, so the bitmap is kept in demo and deleted by its
    // destructor.
    demo.hPreview = static_cast<HBITMAP>(LoadImageW(demo.hRes, MAKEINTRESOURCEW(IDB_TRAY_PREVIEW_1), IMAGE_BITMAP, 0, 0, 0));
    SendDlgItemMessageW(hWnd, IDC_PREFS_PREVIEW, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(demo.hPreview));
    for (int n : {IDC_PREFS_SOUND, IDC_PREFS_TRAY, IDC_PREFS_INKORDER, IDC_PREFS_PACKAGE})
        CheckDlgButton(hWnd, n, BST_CHECKED);
}

// Builds a modeless dialog from the template, fills it, pumps messages for 300 ms, captures it and
// tears it down; it returns 1 if no window or no picture results, otherwise 0.
int ShowTemplate(HMODULE hRes, const CDemoTemplate& t) {
    HRSRC hFound = t.wLanguage ? FindResourceExW(hRes, RT_DIALOG, MAKEINTRESOURCEW(t.uId), t.wLanguage)
                               : FindResourceW(hRes, MAKEINTRESOURCEW(t.uId), RT_DIALOG);
    const void* pTemplate = hFound ? LockResource(LoadResource(hRes, hFound)) : nullptr;
    CDemoWindow demo;
    demo.hRes = hRes;
    demo.pTemplate = &t;
    HWND hWnd = pTemplate ? CreateDialogIndirectParamW(hRes, static_cast<LPCDLGTEMPLATEW>(pTemplate), nullptr, DemoProc,
                                                       reinterpret_cast<LPARAM>(&demo))
                          : nullptr;
    if (!hWnd) {
        // GetLastError is read before any other call can overwrite it.
        std::printf("%-28s no window (error %lu)\n", t.pszWhat, GetLastError());
        return 1;
    }
    if (t.uCaption) SetWindowTextW(hWnd, StringOf(hRes, t.uCaption).c_str());
    for (const CText& text : t.texts) SetDlgItemTextW(hWnd, text.nControl, StringOf(hRes, text.uString).c_str());
    // Each picture control gets its own CAnimatedImage, loading frames from hRes.
    for (const CPictureFill& pic : t.pictures) {
        auto p = std::make_unique<CAnimatedImage>();
        p->Attach(GetDlgItem(hWnd, pic.nControl));
        p->m_hModule = hRes;
        p->m_cx = pic.cx;
        p->m_cy = pic.cy;
        p->SetAnimation(static_cast<UINT>(pic.frames.size()), pic.frames.data());
        demo.pictures.push_back(std::move(p));
    }
    // The special filling runs after the generic texts and pictures.
    if (t.uId == IDD_INKORDER) FillInkOrder(hWnd, demo);
    if (t.uId == IDD_PREFS || t.uId == IDD_PREFS_SHOP) FillPreferences(hWnd, demo);
    ShowWindow(hWnd, SW_SHOW);
    // Let it paint (and a picture list take its first frame) before the capture.
    const DWORD dwStart = GetTickCount();
    MSG msg;
    // Unsigned subtraction keeps the elapsed time correct even if the tick count wraps.
    while (GetTickCount() - dwStart < 300) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    winharness::CPicture picture;
    std::wstring sPath;
    if (CaptureWindow(hWnd, picture)) sPath = SavePicture(picture, t.pszName);
    // Animations are stopped before their controls are destroyed.
    for (auto& p : demo.pictures) p->StopAnimation();
    DestroyWindow(hWnd);
    if (demo.hIcons) ImageList_Destroy(demo.hIcons);
    if (demo.hListImages) ImageList_Destroy(demo.hListImages);
    if (sPath.empty()) {
        std::printf("%-28s no picture\n", t.pszWhat);
        return 1;
    }
    std::printf("%-28s %ls\n", t.pszWhat, sPath.c_str());
    return 0;
}

}  // namespace

// Shows every entry of the table below in turn and returns the number that gave no picture.
int ShowDialogTemplates(HMODULE hRes) {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_LISTVIEW_CLASSES;
    // The preferences templates hold list view controls, which need this class registration.
    InitCommonControlsEx(&icc);
    // Loading this library registers its rich edit window class; it is freed only after every
    // template has been shown.
    HMODULE hRichEdit = LoadLibraryW(L"RichEd32.Dll");
    // Registered before any template is created, so dialogs that contain meter controls can be
    // built.
    RegisterMeterStandIn();
    const CDemoTemplate templates[] = {
        {L"ink_popup", "ink-purchase popup", IDD_INKSHOP_POPUP, 0, IDS_INKSHOP_CAPTION, {}, {}},
        {L"ink_popup_shop", "ink-purchase popup, shop", IDD_INKSHOP_POPUP2, 0, IDS_INKSHOP_CAPTION, {}, {}},
        {L"ink_popup_confirm", "print-sample confirmation", IDD_INKSHOP_CONFIRM, 0, IDS_INKSHOP_CAPTION,
         {{IDC_INKSHOP_CONFIRM_TEXT, IDS_INKSHOP_CONFIRM_TEXT}}, {}},
        {L"ink_order_gauge", "ink order, gauge layout", IDD_INKORDER, 0, 0, {{IDC_INKORDER_TITLE, 3600}},
         {{IDC_INKORDER_PICTURE, 120, 42, {595}}}, true},
        {L"ink_order_meters", "ink order, meter layout", IDD_INKORDER, LUM_INKORDER_METER_LANGUAGE, 0,
         {{IDC_INKORDER_TITLE, 3600}}, {{IDC_INKORDER_PICTURE, 120, 42, {595}}}, true},
        {L"preferences", "monitoring preferences", IDD_PREFS, 0, 0, {}, {}},
        {L"preferences_shop", "preferences, ink shop", IDD_PREFS_SHOP, 0, 0,
         {{IDC_PREFS_PROMOTION, IDS_PREFS_PROMOTION}, {IDC_PREFS_PACKAGE, IDS_PREFS_PACKAGE}}, {}},
        {L"sharing_wait", "sharing switch wait", IDD_PREFS_WAIT, 0, IDS_PREFS_TITLE,
         {{IDC_PREFS_TEXT1, IDS_PREFS_WAIT_TEXT}}, {}},
        {L"tray_icon_entry", "tray-icon entry", IDD_ENTRYICON, 0, 0, {{IDC_ENTRYICON_TEXT, IDS_ENTRYICON_TEXT}},
         {{IDC_ENTRYICON_PICTURE, 105, 80, {IDB_TRAY_PREVIEW_1, IDB_TRAY_PREVIEW_OFF}}}},
    };
    int nFailed = 0;
    // Each template adds at most 1, so the result is at most the 9 entries of the table.
    for (const CDemoTemplate& t : templates) nFailed += ShowTemplate(hRes, t);
    if (hRichEdit) FreeLibrary(hRichEdit);
    return nFailed;
}
