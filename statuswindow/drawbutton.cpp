// The owner-drawn button.
#include "statuswindow/drawbutton.h"

#include "statuswindow/dlgitem.h"

namespace {

// Takes the rectangle by reference so that a temporary from Shrunk can be passed straight in,
// although FrameRect wants a pointer.
void FrameWith(HDC hDC, const RECT& rc, HBRUSH hBrush) noexcept { FrameRect(hDC, &rc, hBrush); }

// Moves each edge inward by its own amount. For example, Shrunk({0,0,100,30}, 0,0,1,1) gives
// {0,0,99,29}, and FrameRect on that draws its right edge at x 98 and its bottom edge at y 28.
RECT Shrunk(const RECT& rc, int dLeft, int dTop, int dRight, int dBottom) noexcept {
    return RECT{rc.left + dLeft, rc.top + dTop, rc.right - dRight, rc.bottom - dBottom};
}

}  // namespace

COwnerDrawButton::COwnerDrawButton() noexcept : m_strFaceName(L"MS Sans Serif") {}

COwnerDrawButton::~COwnerDrawButton() = default;

// A null hWnd rebinds the control already held in m_hWnd. On a first binding, m_pfnSaved is set
// before the procedure is swapped, because WindowProc sends everything to DefWindowProcW while the
// object or its saved procedure is missing.
void COwnerDrawButton::Attach(HWND hWnd) noexcept {
    if (hWnd) m_hWnd = hWnd;
    if (!m_hWnd) return;
    const auto pfnCurrent = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    // Bound a second time, the control keeps the procedure it had first:
    // saving our own would pass its messages on to itself for ever.
    if (pfnCurrent == &COwnerDrawButton::WindowProc) {
        // The object bound earlier passes on its saved procedure, so messages still reach the
        // control's first procedure once this object takes over the user data.
        const auto* pBound = reinterpret_cast<const COwnerDrawButton*>(GetWindowLongPtrW(m_hWnd, GWLP_USERDATA));
        if (pBound && pBound != this) m_pfnSaved = pBound->m_pfnSaved;
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return;
    }
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnSaved = pfnCurrent;
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COwnerDrawButton::WindowProc));
}

// The font is made only once. A later change to m_nPointSize, m_nWeight or m_strFaceName has no
// effect until m_font is reset. WM_SETFONT gets FALSE, so the control is not redrawn here.
int COwnerDrawButton::ApplyFont() noexcept {
    if (!m_hWnd) return 0;
    if (!m_font) m_font.Reset(CreateControlFont(m_hWnd, m_nPointSize, m_nWeight, FALSE, m_strFaceName));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}

void COwnerDrawButton::DrawItem(const DRAWITEMSTRUCT* pItem) noexcept {
    if (!pItem || !pItem->hDC) return;
    HDC hDC = pItem->hDC;
    const RECT& rc = pItem->rcItem;
    const bool fSelected = (pItem->itemState & ODS_SELECTED) != 0;
    const bool fFocused = (pItem->itemState & ODS_FOCUS) != 0;

    // Every brush and pen made here is this paint's own; the object's back
    // brush stays.
    CBrush ownBack;
    // A brush is made here only when no back brush is set, and ownBack deletes it at the end of
    // the paint.
    if (!m_backBrush) ownBack.Reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    const HBRUSH hBack = m_backBrush ? m_backBrush.Get() : ownBack.Get();
    // Transparent mode keeps DrawTextW from painting a box behind the caption. The old mode is put
    // back at the end.
    const int nOldMode = SetBkMode(hDC, TRANSPARENT);

    // The fill leaves a one-pixel border, which the frames below cover.
    const RECT rcInner = Shrunk(rc, 1, 1, 1, 1);
    FillRect(hDC, &rcInner, hBack);

    CBrush shadow(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    CBrush highlight(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
    CBrush darkShadow(CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW)));
    // The shadow frame lands one pixel in on the right and bottom. The highlight frame then covers
    // the outer edge, and the dark lines below overwrite its right and bottom sides. The result is
    // a highlight on the top and left, dark outer right and bottom edges, and a shadow line just
    // inside them.
    FrameWith(hDC, Shrunk(rc, 0, 0, 1, 1), shadow.Get());
    FrameWith(hDC, rc, highlight.Get());
    {
        CPen darkPen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
        // selectPen is destroyed before darkPen, so the old pen is back in the DC before this pen
        // is deleted.
        CSelectScope selectPen(hDC, darkPen.Get());
        MoveToEx(hDC, rc.right - 1, rc.top, nullptr);
        LineTo(hDC, rc.right - 1, rc.bottom);
        MoveToEx(hDC, rc.left, rc.bottom - 1, nullptr);
        LineTo(hDC, rc.right, rc.bottom - 1);
    }
    // Pressed: the raised look is overwritten with a dark outer frame and a shadow inner frame, so
    // the button looks sunken.
    if (fSelected) {
        FrameWith(hDC, rc, darkShadow.Get());
        FrameWith(hDC, Shrunk(rc, 1, 1, 1, 1), shadow.Get());
    } else if (fFocused) {
        FrameWith(hDC, Shrunk(rc, 0, 0, 2, 2), shadow.Get());
        FrameWith(hDC, Shrunk(rc, 1, 1, 0, 0), highlight.Get());
        FrameWith(hDC, rc, darkShadow.Get());
        FrameWith(hDC, Shrunk(rc, 0, 0, 1, 1), darkShadow.Get());
    }

    const RECT rcFocus = Shrunk(rc, 4, 4, 4, 4);
    // The icon and caption are drawn only for a whole redraw or a change of selection. A focus
    // change by itself only draws the focus rectangle.
    if (pItem->itemAction == ODA_DRAWENTIRE || pItem->itemAction == ODA_SELECT) {
        if (m_cxIcon && m_cyIcon) {
            const int xBox = rc.left + m_nIconMargin;
            // The icon is centred in the item's height. For example, with a height of 30 and
            // m_cyIcon 16, yBox is 7.
            const int yBox = (rc.bottom - rc.top - m_cyIcon) / 2;
            // The box is cleared with the back colour before the icon is drawn, so the previous
            // blink image does not show through.
            const RECT rcBox{xBox, yBox, xBox + m_cxIcon + 1, yBox + m_cyIcon + 1};
            FillRect(hDC, &rcBox, hBack);
            // The second icon shows only while a blink timer id is held and the blink phase is 1.
            const HICON hIcon = (m_uBlinkTimer && m_nBlink == 1) ? m_hIcon2 : m_hIcon1;
            const int d = fSelected ? 1 : 0;
            if (hIcon) DrawIconEx(hDC, xBox + 2 + d, yBox + d, hIcon, m_cxIcon, m_cyIcon, 0, nullptr, DI_NORMAL);
        }
        if (!m_strCaption.IsEmpty()) {
            CSelectScope selectFont(hDC, m_font.Get());
            // The caption is centred in the space between the icon and the right margin. When
            // pressed, it shifts 2 pixels down and right, and the icon shifts 1.
            RECT rcText{rc.left + m_nIconMargin + m_cxIcon, rc.top, rc.right - m_nIconMargin, rc.bottom};
            if (fSelected) OffsetRect(&rcText, 2, 2);
            DrawTextW(hDC, m_strCaption, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        if (fFocused) DrawFocusRect(hDC, &rcFocus);
    } else if (pItem->itemAction == ODA_FOCUS && fFocused) {
        DrawFocusRect(hDC, &rcFocus);
    }
    SetBkMode(hDC, nOldMode);
}

LRESULT CALLBACK COwnerDrawButton::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pButton = reinterpret_cast<COwnerDrawButton*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Only a bound control reaches this procedure; without its object there
    // is nothing to pass the message on to.
    if (!pButton || !pButton->m_pfnSaved) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_DESTROY:
        // The timer is killed by the id held in m_uBlinkTimer on this window. The field itself
        // keeps its value.
        if (pButton->m_uBlinkTimer) KillTimer(hWnd, pButton->m_uBlinkTimer);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // FALSE skips erasing, since DrawItem fills its own background.
        InvalidateRect(hWnd, nullptr, FALSE);
        break;
    case WM_TIMER:
        if (pButton->m_uBlinkTimer && wParam == pButton->m_uBlinkTimer) {
            // Flips the phase between 0 and 1, which makes DrawItem switch between m_hIcon1 and
            // m_hIcon2.
            pButton->m_nBlink = pButton->m_nBlink ? 0 : 1;
            InvalidateRect(hWnd, nullptr, FALSE);
        }
        break;
    default:
        break;
    }
    // Each message, including the ones handled above, goes on to the saved procedure.
    return CallWindowProcW(pButton->m_pfnSaved, hWnd, uMsg, wParam, lParam);
}
