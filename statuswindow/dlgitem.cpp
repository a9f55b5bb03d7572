// Plain dialog items and the two static-text font and colour holders.
#include "statuswindow/dlgitem.h"

#include <cwchar>
#include <string>

// ------------------------------------------------------------ CDlgItem

bool HasWindowText(HWND hWnd, LPCWSTR pszText) noexcept {
    // pszText must be non-null; a text of 256 characters or more returns false without reading the
    // window.
    const size_t cchText = wcslen(pszText);
    // A text longer than the buffer is never equal; the buffer has room for one more character to tell.
    constexpr size_t kCompareMax = 256;
    if (cchText >= kCompareMax) return false;
    wchar_t sz[kCompareMax + 1];
    // With a 257-unit buffer, a window text of 256 or more characters is cut to 256, so its length
    // can't match any shorter pszText.
    const int cch = GetWindowTextW(hWnd, sz, static_cast<int>(kCompareMax + 1));
    return cch >= 0 && static_cast<size_t>(cch) == cchText && wmemcmp(sz, pszText, cchText) == 0;
}


// Returns an empty string when there is no window or a buffer can't be opened.
CRefString CDlgItem::GetText() const noexcept {
    CRefString str;
    if (!m_hWnd) return str;
    // Grows by 64 units while the text filled the buffer: a longer text is
    // then still to come.
    for (int cchBuf = 64;; cchBuf += 64) {
        LPWSTR p = str.OpenBuffer(cchBuf);
        if (!p) return CRefString();
        const int cchCopied = GetWindowTextW(m_hWnd, p, cchBuf);
        // A failed or empty read still leaves an empty, terminated string before the buffer is
        // closed.
        if (cchCopied <= 0) p[0] = L'\0';
        str.CloseBuffer();
        // Example: a 70-character text copies 63 into the 64 buffer, and 63+1 is not below 64, so
        // the loop retries at 128. That copies 70, and 71 < 128 ends the loop.
        if (cchCopied + 1 < cchBuf) return str;
    }
}

// The requested text, the shown text and the fitted width are cached. A repeat call with the same
// width and text does nothing while the window still shows the cached result.
void CDlgItem::SetEllipsisText(LPCWSTR pszText) noexcept {
    if (!m_hWnd) return;
    if (!pszText) pszText = L"";
    RECT rcNow{};
    GetClientRect(m_hWnd, &rcNow);
    const int cxNow = rcNow.right - rcNow.left;
    if (cxNow == m_cxFitted && m_sAsked == pszText && HasWindowText(m_hWnd, m_sShown.c_str())) return;
    // The cache is voided first, so any early return below makes the next call fit again.
    m_cxFitted = -1;
    std::wstring sText;
    try {
        sText.assign(pszText);
        // Room for the three dots is reserved here, so the later append can't throw.
        sText.reserve(sText.size() + 3);
    } catch (...) {
        SetWindowTextW(m_hWnd, pszText);   // no room to shorten it in: the full text
        return;
    }

    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    const int cxAvailable = rc.right - rc.left;
    CWindowDC dc(m_hWnd);
    // Without a DC the text can't be measured, so it is set whole.
    if (!dc.Get()) {
        SetWindowTextW(m_hWnd, pszText);
        return;
    }
    // A copy of the control's font, so that measuring sees what painting will.
    CFont fontCopy;
    if (auto hFont = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0))) {
        LOGFONTW lf{};
        if (GetObjectW(hFont, sizeof lf, &lf)) fontCopy.Reset(CreateFontIndirectW(&lf));
    }
    CSelectScope select(dc.Get(), fontCopy.Get());

    std::wstring sTrial;
    // Measures the first cch characters, with the dots when fCut is set, in the selected font;
    // returns false when measuring fails.
    auto fnWidth = [&](LPCWSTR psz, int cch, bool fCut, int& cx) noexcept {
        sTrial.assign(psz, static_cast<size_t>(cch));
        if (fCut) sTrial += L"...";
        SIZE size{};
        if (!GetTextExtentPoint32W(dc.Get(), sTrial.c_str(), static_cast<int>(sTrial.size()), &size)) return false;
        cx = size.cx;
        return true;
    };
    // -1 means no fit was found and the full text is shown; an empty text keeps 0 and skips
    // measuring.
    int nKeep = -1;
    try {
        nKeep = sText.empty() ? 0 : FitEllipsisCount(sText.c_str(), static_cast<int>(sText.size()), cxAvailable, fnWidth);
    } catch (...) {
        nKeep = -1;
    }
    // Only a count shorter than the text cuts it; a count equal to its length shows the text as it
    // is.
    if (nKeep >= 0 && nKeep < static_cast<int>(sText.size())) {
        sText.resize(static_cast<size_t>(nKeep));
        sText += L"...";
    }
    SetWindowTextW(m_hWnd, sText.c_str());
    // If caching throws, the width is voided so the next call fits again.
    try {
        m_sAsked.assign(pszText);
        m_sShown = std::move(sText);
        m_cxFitted = cxAvailable;
    } catch (...) {
        m_cxFitted = -1;
    }
}

// ------------------------------------------------------------ fonts

HFONT CreateControlFont(HWND hDCWindow, int nPointSize, int nWeight, BOOL bUnderline, LPCWSTR pszFace) noexcept {
    CWindowDC dc(hDCWindow);
    // Height is the point size scaled by the window DC's vertical DPI, negative to request
    // character height, with 96 DPI when there is no DC. Example: 10 points at 96 DPI gives
    // -MulDiv(10, 96, 72) = -13.
    const int nLogPixels = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
    return CreateFontW(-MulDiv(nPointSize, nLogPixels, 72), 0, 0, 0, nWeight, FALSE, bUnderline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, pszFace);
}

int CBoldStatic::ApplyFont() noexcept {
    if (!m_hWnd) return 0;
    // The font is created once and kept in m_font; later calls only send it again. Bold uses
    // FW_HEAVY.
    if (!m_font)
        m_font.Reset(CreateControlFont(GetParent(m_hWnd), 10, m_fBold ? FW_HEAVY : FW_DONTCARE, FALSE,
                                       L"MS Sans Serif"));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}

// ------------------------------------------------------------ CColorStatic

CColorStatic::CColorStatic() noexcept
    : m_crText(GetSysColor(COLOR_BTNTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)), m_strFaceName(L"MS Sans Serif") {}

int CColorStatic::ApplyFont() noexcept {
    if (!m_hWnd) return 0;
    // Size, weight, underline and face are read only when m_font is empty; changing them later has
    // no effect while m_font holds a font.
    if (!m_font)
        m_font.Reset(CreateControlFont(GetParent(m_hWnd), m_nPointSize, m_nWeight, m_fUnderline ? TRUE : FALSE,
                                       m_strFaceName));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}

void CColorStatic::SetBkColor(BYTE red, BYTE green, BYTE blue) noexcept {
    m_crBack = RGB(red, green, blue);
    // The brush is remade with each new colour so OnCtlColor fills the background with it.
    m_backBrush.Reset(CreateSolidBrush(m_crBack));
}

HBRUSH CColorStatic::OnCtlColor(HDC hDC) const noexcept {
    SetTextColor(hDC, m_crText);
    ::SetBkColor(hDC, m_crBack);
    // Before any SetBkColor call there is no brush of its own, so the system button-face brush is
    // returned.
    return m_backBrush ? m_backBrush.Get() : GetSysColorBrush(COLOR_BTNFACE);
}
