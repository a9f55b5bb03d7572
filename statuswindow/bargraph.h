// A bar drawn over a subclassed control of the template: the part up to the
// position in the bar colour, the rest in the back colour, filling from the
// left, top, right or bottom.
#pragma once
#include <windows.h>

#include "monitor/globalinfo.h"

class CBarGraph : public CBaseObject {
public:
    CBarGraph() noexcept;
    CBarGraph(const CBarGraph&) = delete;
    CBarGraph& operator=(const CBarGraph&) = delete;
    ~CBarGraph() override;

    virtual void OnPaint() noexcept;
    virtual void OnSize() noexcept;

    // Binds the control (a non-zero window replaces the stored one) and
    // replaces its window procedure.
    void Attach(HWND hWnd) noexcept;
    // Recomputes the filled and empty rectangles from the cached client
    // rectangle; invalidates the control when asked.
    void UpdateBar(BOOL bInvalidate) noexcept;

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnSaved = nullptr;
    int m_nPos = 0;
    int m_fEmpty = 1;           // 1 while nothing is filled
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nOrientation = 0;     // 0 from the left, 1 from the top, 2 from the right, 3 from the bottom
    COLORREF m_crBar;
    COLORREF m_crBack;
    RECT m_rcFilled{};
    RECT m_rcEmpty{};
    RECT m_rcClient{};          // the last client rectangle seen

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
