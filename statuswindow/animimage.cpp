// The animated picture control.
#include "statuswindow/animimage.h"

#include <cstring>
#include <new>

#include "foundation/resmodule.h"
#include "statuswindow/gdiobjects.h"

namespace {

constexpr COLORREF kKeyColour = RGB(0xFF, 0x00, 0xFF);   // magenta, 0xFF00FF
constexpr DWORD kRopKeepKeyPixels = 0xCCAA0020;          // source where the mask is 0, destination where 1
// DrawKeyedByRops uses this on the image, with the mask as source. Image pixels stay where the
// mask is 0 and turn black where it is 1, so the later OR adds nothing over key pixels.
constexpr DWORD kRopDestAndNotSource = 0x00220326;
constexpr int kMaxBitmapSide = 16384;   // pixels; no picture of the libraries comes near it

}  // namespace

// ------------------------------------------------------------ resource reading

bool ReadBitmapResource(const void* pData, DWORD cbData, CBitmapResourceInfo& info) noexcept {
    // Cleared first. A refused resource then leaves every field at its default, with no pointer
    // left from an earlier call.
    info = CBitmapResourceInfo{};
    // The library is outside the system: every size is checked against the
    // resource's own length before anything behind it is read.
    if (!pData || cbData < sizeof(DWORD)) return false;
    const auto* pb = static_cast<const BYTE*>(pData);
    DWORD cbHeader = 0;
    // The first DWORD of either header form is that header's own size, and that size alone picks
    // the form read below.
    std::memcpy(&cbHeader, pb, sizeof cbHeader);
    int nBits = 0;
    DWORD cbMasks = 0;
    int cx = 0, cy = 0;
    int nColours = 0;
    // Only an exact core size picks the core form. Any size of at least BITMAPINFOHEADER is read
    // through that structure's leading fields, so longer info headers pass too.
    if (cbHeader == sizeof(BITMAPCOREHEADER)) {
        if (cbData < sizeof(BITMAPCOREHEADER)) return false;
        BITMAPCOREHEADER bch;
        std::memcpy(&bch, pb, sizeof bch);
        cx = bch.bcWidth;
        cy = bch.bcHeight;
        nBits = bch.bcBitCount;
        // Below 24 bits the core form is taken to carry a full table of 1 << nBits entries, e.g.
        // 256 for 8 bits.
        nColours = nBits < 24 ? 1 << nBits : 0;
        info.fCore = true;
    } else if (cbHeader >= sizeof(BITMAPINFOHEADER)) {
        // The whole header, which may be longer than BITMAPINFOHEADER, must lie inside the data
        // before its fields are copied.
        if (cbData < cbHeader) return false;
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, pb, sizeof bih);
        cx = bih.biWidth;
        // A negative height marks a top-down picture; only its size matters for the length check.
        cy = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        nBits = bih.biBitCount;
        if (nBits <= 8) {
            // Starts from the full table and shrinks it to a smaller non-zero count. For example,
            // 4 bits with biClrUsed 10 gives 10 entries, while biClrUsed 0 or 16 or more gives 16.
            nColours = 1 << nBits;
            // A count beyond what the bit depth can index is not a table.
            if (bih.biClrUsed != 0 && bih.biClrUsed < static_cast<DWORD>(nColours)) nColours = static_cast<int>(bih.biClrUsed);
        } else {
            // Above 8 bits the table is optional: biClrUsed up to 256 is taken as its length,
            // anything larger as no table.
            nColours = bih.biClrUsed <= 256 ? static_cast<int>(bih.biClrUsed) : 0;
        }
        // Three DWORD masks follow the header only when it is exactly BITMAPINFOHEADER; longer
        // headers hold their masks inside themselves.
        if (bih.biCompression == BI_BITFIELDS && cbHeader == sizeof(BITMAPINFOHEADER)) cbMasks = 3 * sizeof(DWORD);
        // Compressed pictures are refused because the length check below assumes uncompressed rows
        // of a fixed stride.
        if (bih.biCompression != BI_RGB && bih.biCompression != BI_BITFIELDS) return false;
    } else {
        return false;
    }
    if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32) return false;
    // The side limit keeps every later product small enough for the 64-bit sums.
    if (cx <= 0 || cy <= 0 || cx > kMaxBitmapSide || cy > kMaxBitmapSide) return false;

    // Core tables hold 3-byte RGBTRIPLE entries, info tables 4-byte RGBQUAD entries.
    const DWORD cbEntry = info.fCore ? 3 : 4;
    const uint64_t cbTable = static_cast<uint64_t>(nColours) * cbEntry;
    const uint64_t offBits = cbHeader + cbMasks + cbTable;
    // Rows are padded to whole DWORDs. For 111 pixels at 8 bits: (888 + 31) / 32 = 28, times 4 =
    // 112 bytes a row. 88 rows then need 9856 bytes after a 40-byte header and a 1024-byte table,
    // 10920 in all.
    const uint64_t cbStride = ((static_cast<uint64_t>(cx) * nBits + 31) / 32) * 4;
    // Computed in 64 bits so the sum cannot wrap. Bytes past the needed length are allowed; a
    // single byte short is refused.
    if (offBits + cbStride * static_cast<uint64_t>(cy) > cbData) return false;

    // Both pointers point into the caller's data and stay usable only as long as it does.
    info.pInfo = reinterpret_cast<const BITMAPINFO*>(pb);
    info.pBits = pb + offBits;
    info.cx = cx;
    info.cy = cy;
    info.nColours = nColours;
    return true;
}

// ------------------------------------------------------------ binding and animation

CAnimatedImage::~CAnimatedImage() {
    // Only the state icon is owned; the back brush and the module are not released here.
    if (m_hStateIcon) DestroyIcon(m_hStateIcon);
}

void CAnimatedImage::Attach(HWND hWnd) noexcept {
    // A null window keeps the stored one, so Attach(nullptr) binds the same control again.
    if (hWnd) m_hWnd = hWnd;
    // Every binding starts with transparent drawing turned off.
    m_fTransparent = 0;
    if (!m_hWnd) return;
    const auto pfnCurrent = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    // Bound a second time, the control keeps the procedure it had first:
    // saving our own would pass its messages on to itself for ever.
    if (pfnCurrent == &CAnimatedImage::WindowProc) {
        // When another object was bound, its saved procedure is taken over. The chain then still
        // ends at the control's first procedure, and the window now points at this object.
        const auto* pBound = reinterpret_cast<const CAnimatedImage*>(GetWindowLongPtrW(m_hWnd, GWLP_USERDATA));
        if (pBound && pBound != this) m_pfnSaved = pBound->m_pfnSaved;
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return;
    }
    // The object pointer is stored before the procedure is swapped, so WindowProc finds the object
    // from the first message it sees.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnSaved = pfnCurrent;
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CAnimatedImage::WindowProc));
}

// The object's own module wins; otherwise the bitmap library, then the dialog library.
HMODULE CAnimatedImage::PictureModule() const noexcept {
    if (m_hModule) return m_hModule;
    if (HMODULE h = LumBitmapModule()) return h;
    return LumDialogModule();
}

void CAnimatedImage::ShowBitmap(UINT nId) noexcept {
    // Setting the identifier already shown does nothing, so repeating a still picture costs no
    // repaint.
    if (nId == m_nCurrent) return;
    m_nCurrent = nId;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAnimatedImage::StartTimer() noexcept {
    // SetTimer with the same id on the same window replaces a running timer instead of adding a
    // second one. The stored result is 0 when it fails.
    if (m_hWnd) m_uTimer = SetTimer(m_hWnd, kTimerId, m_uPeriod, nullptr);
}

void CAnimatedImage::KillAnimationTimer() noexcept {
    if (m_uTimer && m_hWnd) KillTimer(m_hWnd, m_uTimer);
    m_uTimer = 0;
    // Clearing the resting flag keeps a timer stopped on purpose from being restarted when the
    // control is shown.
    m_fTimerResting = 0;
}

int CAnimatedImage::SetAnimation(UINT nCount, const UINT* pIds) noexcept {
    // A null list changes nothing at all: a running animation goes on.
    if (!pIds) return 0;
    // The running list and its timer stop before the count is looked at, so even an empty list
    // leaves the current picture still.
    KillAnimationTimer();
    m_pFrames.reset();
    m_nFrames = 0;
    m_nFrame = 0;
    // An empty list shows nothing new: the current picture stays, still.
    if (nCount == 0) return 0;
    // One identifier is a still picture: no copy and no timer.
    if (nCount == 1) {
        ShowBitmap(pIds[0]);
        return 1;
    }
    m_pFrames.reset(new (std::nothrow) UINT[nCount]);
    if (!m_pFrames) {
        // When the copy fails, the last identifier still shows as a still picture, and 0 tells the
        // caller no list runs.
        ShowBitmap(pIds[nCount - 1]);
        return 0;
    }
    // The list is copied, so the caller's array need not outlive the call.
    std::memcpy(m_pFrames.get(), pIds, nCount * sizeof(UINT));
    m_nFrames = nCount;
    ShowBitmap(m_pFrames[0]);
    StartTimer();
    return 1;
}

void CAnimatedImage::StopAnimation() noexcept {
    KillAnimationTimer();
    m_pFrames.reset();
    m_nFrames = 0;
    m_nFrame = 0;
}

void CAnimatedImage::SetOverlayIcon(const ANIM_OVERLAY* pOverlay) noexcept {
    // A null overlay clears it, icon id 0 included.
    if (pOverlay) m_overlay = *pOverlay;
    else m_overlay = ANIM_OVERLAY{};
    if (!m_overlay.fBlink) {
        // A still overlay needs no timer, but a running frame list keeps its own.
        if (!m_pFrames) KillAnimationTimer();
        m_fOverlayShown = m_overlay.nIconId != 0 ? 1 : 0;
        if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    // The shown flag is left as it is and nothing is invalidated; the first tick toggles the flag
    // and repaints.
    if (!m_uTimer) StartTimer();
}

// ------------------------------------------------------------ painting

void CAnimatedImage::OnPaint() noexcept {
    if (!m_hWnd) return;
    CPaintScope paint(m_hWnd);
    HDC hDC = paint.Get();
    if (!hDC) return;
    const HMODULE hModule = PictureModule();
    if (!hModule) return;

    // The resource is looked up again on every paint from the current identifier.
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(m_nCurrent), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!hRes) return;
    HGLOBAL hGlobal = LoadResource(hModule, hRes);
    if (!hGlobal) return;
    m_pBitmapData = LockResource(hGlobal);
    CBitmapResourceInfo bmp;
    // A refused resource draws nothing and leaves the window's size alone.
    if (!ReadBitmapResource(m_pBitmapData, SizeofResource(hModule, hRes), bmp)) return;

    // Palette displays show a 256-colour picture through its own palette,
    // made for this one paint.
    CPalette palette;
    const int nDisplayBits = GetDeviceCaps(hDC, BITSPIXEL) * GetDeviceCaps(hDC, PLANES);
    // The palette is built only for exactly 256 table entries on a 5- to 8-bit palette device.
    if (bmp.nColours == 256 && nDisplayBits >= 5 && nDisplayBits <= 8 && (GetDeviceCaps(hDC, RASTERCAPS) & RC_PALETTE)) {
        m_pPalette.reset(new (std::nothrow) BYTE[sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)]);
        if (m_pPalette) {
            auto* pLog = reinterpret_cast<LOGPALETTE*>(m_pPalette.get());
            pLog->palVersion = 0x300;
            pLog->palNumEntries = 256;
            // The table starts right after the header, whose size field sits in the same place in
            // both forms.
            const auto* pTable = reinterpret_cast<const BYTE*>(bmp.pInfo) + bmp.pInfo->bmiHeader.biSize;
            const int cbEntry = bmp.fCore ? 3 : 4;   // RGBTRIPLE or RGBQUAD: blue, green, red first
            for (int i = 0; i < 256; ++i) {
                const BYTE* q = pTable + i * cbEntry;
                // Reordered into red, green, blue, with no flags.
                pLog->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
            }
        }
    }

    RECT rcWindow{}, rcClient{};
    GetWindowRect(m_hWnd, &rcWindow);
    GetClientRect(m_hWnd, &rcClient);
    // The control is resized so its client area matches the bitmap. For example, a window 115 wide
    // with a client 111 wide has 4 pixels of border, so a 111-pixel bitmap gives width 115.
    SetWindowPos(m_hWnd, nullptr, 0, 0, bmp.cx + (rcWindow.right - rcWindow.left) - rcClient.right,
                 bmp.cy + (rcWindow.bottom - rcWindow.top) - rcClient.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The palette is created only after the resize and lives for this paint alone.
    if (m_pPalette) palette.Reset(CreatePalette(reinterpret_cast<LOGPALETTE*>(m_pPalette.get())));
    {
        CPaletteScope selectPalette(hDC, palette.Get());
        if (palette) RealizePalette(hDC);
        // The DIB becomes a device bitmap. It is deleted at the end of this block, before the
        // palette scope deselects the palette.
        CBitmap bitmap(CreateDIBitmap(hDC, &bmp.pInfo->bmiHeader, CBM_INIT, bmp.pBits, bmp.pInfo, DIB_RGB_COLORS));
        if (bitmap) {
            if (m_fTransparent) {
                DrawTransparent(hDC, bitmap.Get());
            } else {
                CMemoryDC memDC(CreateCompatibleDC(hDC));
                CSelectScope select(memDC.Get(), bitmap.Get());
                // m_cx and m_cy, not the bitmap's own size, bound the copy.
                if (memDC) BitBlt(hDC, 0, 0, m_cx, m_cy, memDC.Get(), 0, 0, SRCCOPY);
            }
        }
    }
    // The palette and its entry buffer are freed after each paint, so the next paint builds them
    // anew.
    palette.Reset();
    m_pPalette.reset();

    // The state icon is drawn only while its shown flag is exactly 1, at its own size in the
    // top-left corner.
    if (m_fStateIcon && m_fStateIconShown == 1 && m_hStateIcon)
        DrawIconEx(hDC, 0, 0, m_hStateIcon, 0, 0, 0, nullptr, DI_NORMAL);
    if (m_fOverlayShown && m_overlay.nIconId) {
        // The overlay is loaded at the requested size on each paint and released when this block
        // ends.
        CIcon overlay(static_cast<HICON>(LoadImageW(hModule, MAKEINTRESOURCEW(m_overlay.nIconId), IMAGE_ICON,
                                                    m_overlay.cx, m_overlay.cy, 0)));
        if (overlay)
            DrawIconEx(hDC, m_overlay.x, m_overlay.y, overlay.Get(), m_overlay.cx, m_overlay.cy, 0, nullptr, DI_NORMAL);
    }
}

void DrawKeyedByRops(HDC hDC, HDC hImage, HBITMAP hMask, int cx, int cy) noexcept {
    CMemoryDC scratchDC(CreateCompatibleDC(hDC));
    CBitmap scratch(CreateCompatibleBitmap(hDC, cx, cy));
    CMemoryDC maskDC(CreateCompatibleDC(hDC));
    if (!scratchDC || !scratch || !maskDC) return;
    CSelectScope selectScratch(scratchDC.Get(), scratch.Get());
    CSelectScope selectMask(maskDC.Get(), hMask);
    // A monochrome source turns into the destination's text colour (0) and
    // background colour (1): black and white make the AND and the clearing exact.
    SetTextColor(scratchDC.Get(), RGB(0, 0, 0));
    SetBkColor(scratchDC.Get(), RGB(255, 255, 255));
    const COLORREF crImageText = SetTextColor(hImage, RGB(0, 0, 0));
    const COLORREF crImageBack = SetBkColor(hImage, RGB(255, 255, 255));
    // The scratch copy starts as what the destination shows now.
    BitBlt(scratchDC.Get(), 0, 0, cx, cy, hDC, 0, 0, SRCCOPY);
    // Key pixels (mask 1, white) keep the destination; all others become black.
    BitBlt(scratchDC.Get(), 0, 0, cx, cy, maskDC.Get(), 0, 0, SRCAND);
    // The image turns black at key pixels, so they add nothing in the OR below.
    BitBlt(hImage, 0, 0, cx, cy, maskDC.Get(), 0, 0, kRopDestAndNotSource);
    // The OR gives the destination at key pixels and the image everywhere else.
    BitBlt(scratchDC.Get(), 0, 0, cx, cy, hImage, 0, 0, SRCPAINT);
    // The result reaches the destination in one copy, so no half-built picture is seen.
    BitBlt(hDC, 0, 0, cx, cy, scratchDC.Get(), 0, 0, SRCCOPY);
    SetTextColor(hImage, crImageText);
    SetBkColor(hImage, crImageBack);
}

void CAnimatedImage::DrawTransparent(HDC hDC, HBITMAP hBitmap) noexcept {
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    // The whole client area is filled first; key pixels then show this fill.
    FillRect(hDC, &rc, m_hBackBrush ? m_hBackBrush : GetSysColorBrush(COLOR_BTNFACE));

    CMemoryDC imageDC(CreateCompatibleDC(hDC));
    CBitmap image(CreateCompatibleBitmap(hDC, m_cx, m_cy));
    CMemoryDC sourceDC(CreateCompatibleDC(hDC));
    CBitmap mask(CreateBitmap(m_cx, m_cy, 1, 1, nullptr));
    if (!imageDC || !image || !sourceDC || !mask) return;
    CSelectScope selectImage(imageDC.Get(), image.Get());
    {
        CBrush key(CreateSolidBrush(kKeyColour));
        const RECT rcImage{0, 0, m_cx, m_cy};
        // The key fill makes any part that a smaller source bitmap does not cover count as
        // transparent as well.
        FillRect(imageDC.Get(), &rcImage, key.Get());
        CSelectScope selectSource(sourceDC.Get(), hBitmap);
        BitBlt(imageDC.Get(), 0, 0, m_cx, m_cy, sourceDC.Get(), 0, 0, SRCCOPY);
    }
    {
        // The mask is made in its own DC and taken out of it again: MaskBlt
        // needs a bitmap that no DC holds.
        CMemoryDC maskDC(CreateCompatibleDC(hDC));
        if (!maskDC) return;
        CSelectScope selectMask(maskDC.Get(), mask.Get());
        // A colour-to-monochrome blit sets 1 where a pixel equals the source DC's background
        // colour, so key pixels become 1 in the mask.
        const COLORREF crOld = SetBkColor(imageDC.Get(), kKeyColour);
        BitBlt(maskDC.Get(), 0, 0, m_cx, m_cy, imageDC.Get(), 0, 0, SRCCOPY);
        SetBkColor(imageDC.Get(), crOld);
    }
    // When MaskBlt succeeds, nothing more is done.
    if (MaskBlt(hDC, 0, 0, m_cx, m_cy, imageDC.Get(), 0, 0, mask.Get(), 0, 0, kRopKeepKeyPixels)) return;
    // Same result through plain raster operations; the key-colour test checks both paths against
    // each other.
    DrawKeyedByRops(hDC, imageDC.Get(), mask.Get(), m_cx, m_cy);
}

// ------------------------------------------------------------ window procedure

namespace {

// ShowWindow tells the control itself; SetWindowPos only says so in the new position.
bool IsShownNow(UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    // wParam is non-zero when the window is being shown.
    if (uMsg == WM_SHOWWINDOW) return wParam != 0;
    if (uMsg == WM_WINDOWPOSCHANGED)
        return lParam && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0;
    return false;
}

}  // namespace

LRESULT CALLBACK CAnimatedImage::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pImage = reinterpret_cast<CAnimatedImage*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Only a bound control reaches this procedure; without its object there
    // is nothing to pass the message on to.
    if (!pImage || !pImage->m_pfnSaved) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_PAINT) {
        pImage->OnPaint();
    } else if (pImage->m_fTimerResting && IsShownNow(uMsg, wParam, lParam)) {
        pImage->m_fTimerResting = 0;
        // The timer restarts only if an animation still counts as running; a resting timer keeps
        // its id in m_uTimer.
        if (pImage->m_uTimer) pImage->m_uTimer = SetTimer(hWnd, kTimerId, pImage->m_uPeriod, nullptr);
    } else if (uMsg == WM_TIMER && pImage->m_uTimer && wParam == pImage->m_uTimer) {
        // A hidden picture has nothing to animate: its timer rests until the
        // control is shown again, so that an idle window is not woken twice a second.
        if (!(GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE)) {
            KillTimer(hWnd, pImage->m_uTimer);
            pImage->m_fTimerResting = 1;
            // The tick that finds the control hidden is not passed on.
            return 0;
        }
        bool fChanged = false;
        if (pImage->m_overlay.nIconId && pImage->m_overlay.fBlink) {
            pImage->m_fOverlayShown = !pImage->m_fOverlayShown;
            fChanged = true;
        }
        if (pImage->m_pFrames && pImage->m_nFrames) {
            // Wraps round the list. With 3 frames, m_nFrame goes 0, 1, 2, 0.
            pImage->m_nFrame = pImage->m_nFrame + 1 < pImage->m_nFrames ? pImage->m_nFrame + 1 : 0;
            pImage->m_nCurrent = pImage->m_pFrames[pImage->m_nFrame];
            fChanged = true;
        }
        // The state icon toggles on every tick and always repaints, whether or not anything else
        // changed.
        if (pImage->m_fStateIcon) {
            pImage->m_fStateIconShown = !pImage->m_fStateIconShown;
            InvalidateRect(hWnd, nullptr, TRUE);
        } else if (fChanged) {
            InvalidateRect(hWnd, nullptr, TRUE);
        }
    }
    // Every message except the resting tick reaches the saved procedure, WM_PAINT included after
    // OnPaint has drawn.
    return CallWindowProcW(pImage->m_pfnSaved, hWnd, uMsg, wParam, lParam);
}
