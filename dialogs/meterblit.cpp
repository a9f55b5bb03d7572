// The one-step copy of the ink meter's off-screen picture to the window,
// with its background colour as a transparent key.
#include "dialogs/meterblit.h"

#include "statuswindow/gdiobjects.h"

// Copies the image to the window with the key colour as a hole: where the
// image has the key, what the window shows stays.
void CopyWithKey(HDC hWindow, HDC hImage, int cx, int cy, COLORREF crKey) noexcept {
    CMemoryDC maskDC(CreateCompatibleDC(hWindow));
    CBitmap mask(CreateBitmap(cx, cy, 1, 1, nullptr));
    CMemoryDC composeDC(CreateCompatibleDC(hWindow));
    CBitmap compose(CreateCompatibleBitmap(hWindow, cx, cy));
    if (!maskDC || !mask || !composeDC || !compose) {
        BitBlt(hWindow, 0, 0, cx, cy, hImage, 0, 0, SRCCOPY);
        return;
    }
    CSelectScope selMask(maskDC.Get(), mask.Get());
    CSelectScope selCompose(composeDC.Get(), compose.Get());
    const COLORREF crOldBk = SetBkColor(hImage, crKey);
    BitBlt(maskDC.Get(), 0, 0, cx, cy, hImage, 0, 0, SRCCOPY);   // key -> 1
    BitBlt(composeDC.Get(), 0, 0, cx, cy, hWindow, 0, 0, SRCCOPY);
    SetBkColor(composeDC.Get(), RGB(255, 255, 255));
    SetTextColor(composeDC.Get(), RGB(0, 0, 0));
    BitBlt(composeDC.Get(), 0, 0, cx, cy, maskDC.Get(), 0, 0, SRCAND);   // window where the key is
    SetBkColor(hImage, RGB(0, 0, 0));
    const COLORREF crOldText = SetTextColor(hImage, RGB(255, 255, 255));
    BitBlt(hImage, 0, 0, cx, cy, maskDC.Get(), 0, 0, SRCAND);            // image elsewhere
    BitBlt(composeDC.Get(), 0, 0, cx, cy, hImage, 0, 0, SRCPAINT);
    SetBkColor(hImage, crOldBk);
    SetTextColor(hImage, crOldText);
    BitBlt(hWindow, 0, 0, cx, cy, composeDC.Get(), 0, 0, SRCCOPY);
}
