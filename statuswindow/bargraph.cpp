// The bar graph control.
#include "statuswindow/bargraph.h"

#include <cstdint>

#include "statuswindow/gdiobjects.h"

CBarGraph::CBarGraph() noexcept : m_crBar(GetSysColor(COLOR_WINDOWTEXT)), m_crBack(GetSysColor(COLOR_WINDOW)) {}

CBarGraph::~CBarGraph() = default;

void CBarGraph::Attach(HWND hWnd) noexcept {
    if (hWnd) m_hWnd = hWnd;
    if (!m_hWnd) return;
    const auto pfnCurrent = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    // Bound a second time, the control keeps the procedure it had first:
    // saving our own would pass its messages on to itself for ever.
    if (pfnCurrent == &CBarGraph::WindowProc) {
        const auto* pBound = reinterpret_cast<const CBarGraph*>(GetWindowLongPtrW(m_hWnd, GWLP_USERDATA));
        if (pBound && pBound != this) m_pfnSaved = pBound->m_pfnSaved;
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return;
    }
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnSaved = pfnCurrent;
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBarGraph::WindowProc));
}

void CBarGraph::UpdateBar(BOOL bInvalidate) noexcept {
    int nStart = 0, nEnd = 0;
    switch (m_nOrientation) {
    case 1: nStart = m_rcClient.top; nEnd = m_rcClient.bottom - 1; break;
    case 2: nStart = m_rcClient.right - 1; nEnd = m_rcClient.left; break;
    case 3: nStart = m_rcClient.bottom - 1; nEnd = m_rcClient.top; break;
    default: nStart = m_rcClient.left; nEnd = m_rcClient.right - 1; break;
    }

    int v = m_nPos < m_nMax ? m_nPos : m_nMax;
    // A range whose maximum is not above its minimum never has a value above
    // the minimum, so it is drawn empty (and nothing divides by its width).
    if (v <= m_nMin || m_nMax <= m_nMin) {
        m_fEmpty = 1;
        v = m_nMin;
    } else {
        m_fEmpty = 0;
    }
    m_rcFilled = m_rcClient;
    m_rcEmpty = m_rcClient;
    // Truncates toward zero like 32-bit arithmetic; 64 bits so that wide
    // ranges cannot overflow the product.
    const int64_t nSpan = static_cast<int64_t>(m_nMax) - m_nMin;
    const int b = nSpan > 0 ? static_cast<int>(nStart + (static_cast<int64_t>(v) - m_nMin) *
                                                            (static_cast<int64_t>(nEnd) - nStart) / nSpan)
                            : nStart;
    switch (m_nOrientation) {
    case 1: m_rcFilled.bottom = m_rcEmpty.top = b + 1; break;
    case 2: m_rcFilled.left = m_rcEmpty.right = b; break;
    case 3: m_rcFilled.top = m_rcEmpty.bottom = b; break;
    default: m_rcFilled.right = m_rcEmpty.left = b + 1; break;
    }
    if (bInvalidate && m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBarGraph::OnSize() noexcept {
    if (m_hWnd) GetClientRect(m_hWnd, &m_rcClient);
    UpdateBar(TRUE);
}

void CBarGraph::OnPaint() noexcept {
    if (!m_hWnd) return;
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    if (!EqualRect(&rc, &m_rcClient)) {
        m_rcClient = rc;
        UpdateBar(FALSE);
    }
    CWindowDC dc(m_hWnd);
    if (!dc.Get()) return;
    CBrush backBrush(CreateSolidBrush(m_crBack));
    if (m_fEmpty) {
        FillRect(dc.Get(), &m_rcClient, backBrush.Get());
        return;
    }
    CBrush barBrush(CreateSolidBrush(m_crBar));
    FillRect(dc.Get(), &m_rcEmpty, backBrush.Get());
    FillRect(dc.Get(), &m_rcFilled, barBrush.Get());
}

LRESULT CALLBACK CBarGraph::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pBar = reinterpret_cast<CBarGraph*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Only a bound control reaches this procedure; without its object there
    // is nothing to pass the message on to.
    if (!pBar || !pBar->m_pfnSaved) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_SIZE:
        pBar->OnSize();
        return 0;
    case WM_PAINT: {
        CPaintScope paint(hWnd);
        CallWindowProcW(pBar->m_pfnSaved, hWnd, uMsg, wParam, lParam);
        pBar->OnPaint();
        return 0;
    }
    default:
        // What the bar does not handle is the replaced procedure's to answer
        // (hit tests, texts, dialog codes), with its own result.
        return CallWindowProcW(pBar->m_pfnSaved, hWnd, uMsg, wParam, lParam);
    }
}
