// A push button of the template that draws itself: a raised frame, up to
// two icons (the second shown while it blinks), a caption in its own font
// and a focus rectangle. The owner fills icons, sizes and caption and hands
// WM_DRAWITEM for the button to DrawItem.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/globalinfo.h"
#include "statuswindow/gdiobjects.h"

class COwnerDrawButton : public CBaseObject {
public:
    COwnerDrawButton() noexcept;
    COwnerDrawButton(const COwnerDrawButton&) = delete;
    COwnerDrawButton& operator=(const COwnerDrawButton&) = delete;
    ~COwnerDrawButton() override;

    virtual void DrawItem(const DRAWITEMSTRUCT* pItem) noexcept;

    void Attach(HWND hWnd) noexcept;
    // The caption font (the button's own DC gives the pixels per inch); 0 without a control.
    int ApplyFont() noexcept;

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    int m_nIconMargin = 0;     // pixels from the left edge to the icon
    int m_cyIcon = 0;
    int m_cxIcon = 0;
    HICON m_hIcon1 = nullptr;  // the owner's
    HICON m_hIcon2 = nullptr;  // the owner's
    CRefString m_strCaption;
    int m_nBlink = 0;          // 0 or 1
    UINT_PTR m_uBlinkTimer = 0;
    CBrush m_backBrush;        // 0: COLOR_BTNFACE
    CFont m_font;
    int m_nWeight = 0;
    int m_nPointSize = 9;
    CRefString m_strFaceName;
    WNDPROC m_pfnSaved = nullptr;
};
