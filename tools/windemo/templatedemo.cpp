// Window demo, part two: the dialogs of the resource library whose code
// comes later (ink-purchase popups and their confirmation; the ink-order
// dialog has its own demo, lum_inkorder_demo). Each template is made into a window and filled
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
#include "standins/resdll/inkshop_ids.h"
#include "standins/resdll/prefs_ids.h"
#include "statuswindow/animimage.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

struct CText {
    int nControl;
    UINT uString;
};

struct CPictureFill {
    int nControl;
    int cx, cy;
    std::vector<UINT> frames;
};

struct CDemoTemplate {
    const wchar_t* pszName;
    const char* pszWhat;
    UINT uId;
    WORD wLanguage;
    UINT uCaption;                  // string for the caption; 0 keeps the template's
    std::vector<CText> texts;
    std::vector<CPictureFill> pictures;
    bool fWhite = false;            // the dialog paints itself white
};

// What one dialog of the demo holds while it is shown.
struct CDemoWindow {
    HMODULE hRes = nullptr;
    const CDemoTemplate* pTemplate = nullptr;
    std::vector<std::unique_ptr<CAnimatedImage>> pictures;
    HIMAGELIST hIcons = nullptr, hListImages = nullptr;
    HBITMAP hPreview = nullptr;
    std::vector<HICON> icons;

    ~CDemoWindow() {
        if (hPreview) DeleteObject(hPreview);
        for (HICON h : icons) DestroyIcon(h);
    }
};

std::wstring StringOf(HMODULE hRes, UINT uId) {
    const wchar_t* p = nullptr;
    const int n = LoadStringW(hRes, uId, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}

INT_PTR CALLBACK DemoProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pDemo = reinterpret_cast<CDemoWindow*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (!pDemo || !pDemo->pTemplate->fWhite) return FALSE;
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pDemo) return FALSE;
        if (wParam != IDC_INKSHOP_PICTURE) return FALSE;
        // The popup centres its cartridge picture in the control.
        const UINT uBitmap = pDemo->pTemplate->uId == IDD_INKSHOP_POPUP ? IDB_INK_BK : IDB_INK_C;
        HBITMAP hBmp = static_cast<HBITMAP>(LoadImageW(pDemo->hRes, MAKEINTRESOURCEW(uBitmap), IMAGE_BITMAP, 0, 0, 0));
        if (!hBmp) return TRUE;
        BITMAP bm{};
        GetObjectW(hBmp, sizeof(bm), &bm);
        HDC hMem = CreateCompatibleDC(pItem->hDC);
        HGDIOBJ hOld = SelectObject(hMem, hBmp);
        const RECT& rc = pItem->rcItem;
        BitBlt(pItem->hDC, rc.left + (rc.right - rc.left - bm.bmWidth) / 2, rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2,
               bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
        DeleteObject(hBmp);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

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
        std::printf("%-28s no window (error %lu)\n", t.pszWhat, GetLastError());
        return 1;
    }
    if (t.uCaption) SetWindowTextW(hWnd, StringOf(hRes, t.uCaption).c_str());
    for (const CText& text : t.texts) SetDlgItemTextW(hWnd, text.nControl, StringOf(hRes, text.uString).c_str());
    for (const CPictureFill& pic : t.pictures) {
        auto p = std::make_unique<CAnimatedImage>();
        p->Attach(GetDlgItem(hWnd, pic.nControl));
        p->m_hModule = hRes;
        p->m_cx = pic.cx;
        p->m_cy = pic.cy;
        p->SetAnimation(static_cast<UINT>(pic.frames.size()), pic.frames.data());
        demo.pictures.push_back(std::move(p));
    }
    ShowWindow(hWnd, SW_SHOW);
    // Let it paint (and a picture list take its first frame) before the capture.
    const DWORD dwStart = GetTickCount();
    MSG msg;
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

int ShowDialogTemplates(HMODULE hRes) {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&icc);
    HMODULE hRichEdit = LoadLibraryW(L"RichEd32.Dll");
    const CDemoTemplate templates[] = {
        {L"ink_popup", "ink-purchase popup", IDD_INKSHOP_POPUP, 0, IDS_INKSHOP_CAPTION, {}, {}},
        {L"ink_popup_shop", "ink-purchase popup, shop", IDD_INKSHOP_POPUP2, 0, IDS_INKSHOP_CAPTION, {}, {}},
        {L"ink_popup_confirm", "print-sample confirmation", IDD_INKSHOP_CONFIRM, 0, IDS_INKSHOP_CAPTION,
         {{IDC_INKSHOP_CONFIRM_TEXT, IDS_INKSHOP_CONFIRM_TEXT}}, {}},
    };
    int nFailed = 0;
    for (const CDemoTemplate& t : templates) nFailed += ShowTemplate(hRes, t);
    if (hRichEdit) FreeLibrary(hRichEdit);
    return nFailed;
}
