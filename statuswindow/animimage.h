// A picture control of the template that shows bitmaps of the resource
// libraries: one still bitmap or a list of frames on a timer, with an icon
// over it that may blink, a blinking state icon, and a key colour that can
// be drawn transparent.
#pragma once
#include <windows.h>

#include <memory>

#include "monitor/globalinfo.h"

struct ANIM_OVERLAY {
    int nIconId;   // integer resource identifier of the icon; 0 = none
    int x, y;      // pixels from the control's top-left corner
    int cx, cy;    // pixels
    int fBlink;    // 1: the timer shows and hides it
};
static_assert(sizeof(ANIM_OVERLAY) == 24);

class CAnimatedImage : public CBaseObject {
public:
    static constexpr UINT_PTR kTimerId = 20;

    CAnimatedImage() noexcept = default;
    CAnimatedImage(const CAnimatedImage&) = delete;
    CAnimatedImage& operator=(const CAnimatedImage&) = delete;
    ~CAnimatedImage() override;

    void Attach(HWND hWnd) noexcept;
    // 1 when the identifiers are shown (a list runs on the timer), 0 when
    // there is no list or no copy of it could be made.
    int SetAnimation(UINT nCount, const UINT* pIds) noexcept;
    void StopAnimation() noexcept;
    void SetOverlayIcon(const ANIM_OVERLAY* pOverlay) noexcept;
    void OnPaint() noexcept;
    void DrawTransparent(HDC hDC, HBITMAP hBitmap) noexcept;

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    int m_cx = 0, m_cy = 0;            // pixels the bitmap is drawn into; set by the owner
    UINT m_nCurrent = 0;               // bitmap identifier shown
    const void* m_pBitmapData = nullptr;
    std::unique_ptr<BYTE[]> m_pPalette;   // LOGPALETTE while one paint runs
    std::unique_ptr<UINT[]> m_pFrames;
    UINT m_nFrame = 0, m_nFrames = 0;
    UINT_PTR m_uTimer = 0;
    int m_fTimerResting = 0;           // the timer is stopped while the control is hidden
    HMODULE m_hModule = nullptr;       // 0: the bitmap module, else the resource module
    ANIM_OVERLAY m_overlay{};
    int m_fOverlayShown = 0;
    int m_fStateIcon = 0, m_fStateIconShown = 0;
    HICON m_hStateIcon = nullptr;      // owned
    int m_fTransparent = 0;
    HBRUSH m_hBackBrush = nullptr;     // the owner's; COLOR_BTNFACE when 0
    UINT m_uPeriod = 500;              // milliseconds
    WNDPROC m_pfnSaved = nullptr;

private:
    void ShowBitmap(UINT nId) noexcept;
    void StartTimer() noexcept;
    void KillAnimationTimer() noexcept;
    HMODULE PictureModule() const noexcept;
};

// What painting needs of a bitmap resource, read within its size.
struct CBitmapResourceInfo {
    const BITMAPINFO* pInfo = nullptr;   // the header (core or info form)
    const void* pBits = nullptr;
    int cx = 0, cy = 0;                  // pixels
    int nColours = 0;                    // entries of the colour table
    bool fCore = false;                  // BITMAPCOREHEADER: 3-byte table entries
};
// False when the resource is too short for its header, colour table or bits.
bool ReadBitmapResource(const void* pData, DWORD cbData, CBitmapResourceInfo& info) noexcept;

// The key-colour drawing without MaskBlt: the image (key pixels in hImage
// where hMask is 1) over what hDC shows, through a scratch copy.
void DrawKeyedByRops(HDC hDC, HDC hImage, HBITMAP hMask, int cx, int cy) noexcept;
