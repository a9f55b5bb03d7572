// Holders for controls of a dialog template that need no drawing of their
// own: a plain item, a static with a bold font and a static with a font and
// colours of its own. Each is bound after the dialog window exists.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/refstring.h"
#include "monitor/globalinfo.h"
#include "statuswindow/gdiobjects.h"

// True when the window's text is exactly pszText.
bool HasWindowText(HWND hWnd, LPCWSTR pszText) noexcept;

class CDlgItem : public CBaseObject {
public:
    CDlgItem() noexcept = default;
    explicit CDlgItem(HWND hWnd) noexcept : m_hWnd(hWnd) {}

    // The control's text; empty when it has none or cannot be read.
    CRefString GetText() const noexcept;
    // Sets the text, shortened with "..." until it fits the control's width.
    void SetEllipsisText(LPCWSTR pszText) noexcept;

    HWND m_hWnd = nullptr;

private:
    // The last text asked for, the width it was fitted to and what was shown:
    // the same text again is not measured again.
    std::wstring m_sAsked, m_sShown;
    int m_cxFitted = -1;
};

// The characters of pszText that SetEllipsisText keeps for an available
// width (before "..." is appended): the whole text when it fits, and never
// a negative count. fnWidth measures a text, false when it cannot.
template <class TMeasure>
int FitEllipsisCount(LPCWSTR pszText, int cchText, int cxAvailable, TMeasure fnWidth) noexcept;

class CBoldStatic : public CBaseObject {
public:
    CBoldStatic() noexcept = default;
    CBoldStatic(const CBoldStatic&) = delete;
    CBoldStatic& operator=(const CBoldStatic&) = delete;
    ~CBoldStatic() override = default;

    // 10-point "MS Sans Serif", heavy when the bold flag is set; 0 without a control.
    int ApplyFont() noexcept;

    HWND m_hWnd = nullptr;
    CFont m_font;
    int m_fBold = 0;
};

class CColorStatic : public CBaseObject {
public:
    CColorStatic() noexcept;
    CColorStatic(const CColorStatic&) = delete;
    CColorStatic& operator=(const CColorStatic&) = delete;
    ~CColorStatic() override = default;

    int ApplyFont() noexcept;
    void SetBkColor(BYTE red, BYTE green, BYTE blue) noexcept;
    // The owner's answer to WM_CTLCOLORSTATIC for this control.
    HBRUSH OnCtlColor(HDC hDC) const noexcept;

    HWND m_hWnd = nullptr;
    CFont m_font;
    int m_nWeight = 0;        // 0: the face's default weight
    int m_nPointSize = 9;
    COLORREF m_crText;
    COLORREF m_crBack;
    CBrush m_backBrush;       // solid brush of the back colour once set
    CRefString m_strFaceName;
    int m_fUnderline = 0;
};

// Creates the font of a static or button: height from the point size and
// LOGPIXELSY of the window's DC, PROOF_QUALITY, FF_SWISS.
HFONT CreateControlFont(HWND hDCWindow, int nPointSize, int nWeight, BOOL bUnderline, LPCWSTR pszFace) noexcept;

// ------------------------------------------------------------ template body

template <class TMeasure>
int FitEllipsisCount(LPCWSTR pszText, int cchText, int cxAvailable, TMeasure fnWidth) noexcept {
    // The text is cut one character at a time from the end with "..."
    // appended; the count only falls, so the loop ends for every text and
    // width (a bare "..." that still does not fit is where it stops).
    int nKeep = cchText;
    bool fCut = false;
    for (;;) {
        int cx = 0;
        if (!fnWidth(pszText, nKeep, fCut, cx)) return -1;
        if (cx < cxAvailable || nKeep == 0) return fCut ? nKeep : cchText;
        const LPCWSTR pPrev = CharPrevW(pszText, pszText + nKeep);
        nKeep = static_cast<int>(pPrev - pszText);
        fCut = true;
    }
}
