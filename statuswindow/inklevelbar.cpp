/*
 * Turns the lowest counted ink level into a bar position in steps of ten. The bar takes the low
 * colour when the warning level is at or above that step. An optional state icon is painted
 * centred across the top of the bar. SetLevel and SetIcon both end in UpdateBar(TRUE). OnPaint
 * first lets CBarGraph paint the bar, then loads the icon on every paint and draws it onto the
 * window DC.
 */
#include "statuswindow/inklevelbar.h"

#include <algorithm>

#include "monitor/globalinfo.h"

// Values between 11 and 99 round up to the next ten: 47 gives 56 / 10 × 10 = 50, 91 gives 100, and
// 20 stays 20.
int InkBarLevel(int nLevel) noexcept {
    if (nLevel <= 0) return 0;
    if (nLevel >= 100) return 100;
    if (nLevel <= 10) return 10;
    return (nLevel + 9) / 10 * 10;
}

CInkLevelBar::CInkLevelBar() noexcept {
    m_crBar = m_crNormal;
    m_crBack = 0xFFFFFF;
    m_nMin = 0;
    m_nMax = 100;
    m_nPos = 0;
}

CInkLevelBar::~CInkLevelBar() = default;

void CInkLevelBar::SetIcon(const CInkIconRecord* pRecord) noexcept {
    m_icon = pRecord ? *pRecord : CInkIconRecord{};
    m_fIcon = m_icon.nIconId != 0;
    UpdateBar(TRUE);
}

void CInkLevelBar::SetLevel(const int (&levels)[kInkLevelArraySize]) noexcept {
    const int nMinimum = std::max(0, InkLevelMinimum(levels));
    m_nLevel = InkBarLevel(nMinimum);
    // The comparison uses the stepped level, not the raw minimum. A minimum of 8 steps to 10,
    // which is low when the warning level is 20.
    if (m_nWarningLevel >= m_nLevel) m_crBar = m_crLow;
    m_nPos = m_nLevel;
    UpdateBar(TRUE);
}

void CInkLevelBar::OnSize() noexcept {
    if (m_hWnd) GetClientRect(m_hWnd, &m_rcClient);
    UpdateBar(TRUE);
}

void CInkLevelBar::OnPaint() noexcept {
    CBarGraph::OnPaint();
    if (!m_fIcon || !m_hWnd) return;
    HMODULE hModule = m_hModule;
    // The icon module is taken from m_hModule first, then the bitmap library, then the dialog
    // library. With none available the bar shows no icon.
    if (!hModule) hModule = LumBitmapModule();
    if (!hModule) hModule = LumDialogModule();
    if (!hModule) return;
    CIcon icon(static_cast<HICON>(
        LoadImageW(hModule, MAKEINTRESOURCEW(m_icon.nIconId), IMAGE_ICON, m_icon.cx, m_icon.cy, 0)));
    if (!icon) return;
    CWindowDC dc(m_hWnd);
    if (!dc.Get()) return;
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    // The icon is centred horizontally: on a 120-pixel bar a 32-pixel icon starts at 60 − 16 = 44.
    // It sits m_icon.nY pixels below the top.
    DrawIconEx(dc.Get(), (rc.right - rc.left) / 2 - m_icon.cx / 2, m_icon.nY, icon.Get(), m_icon.cx, m_icon.cy, 0,
               nullptr, DI_NORMAL);
}
