// The bar form of the ink pane: the lowest ink level as a bar in steps of
// ten, with the low or out icon over it.
#pragma once
#include <windows.h>

#include "statuswindow/bargraph.h"
#include "statuswindow/gdiobjects.h"
#include "statuswindow/inkgauge.h"

// Written with designated initialisers everywhere, so that no literal
// changes its meaning when a field moves.
struct CInkIconRecord {
    UINT nIconId;   // 0: no icon
    int nValue;
    int nY;         // pixels from the bar's top to the icon's top
    int cx, cy;     // pixels
};

// The bar's level for the lowest ink: steps of ten rounded up, 1 to 10
// showing as 10, nothing below 0 or above 100.
int InkBarLevel(int nMinimum) noexcept;

class CInkLevelBar : public CBarGraph {
public:
    // The state icons as the status window shows them: at the bar's top.
    static constexpr CInkIconRecord kOutIcon{.nIconId = IDI_GAUGE_OUT, .nValue = 155, .nY = 1, .cx = 32, .cy = 32};
    static constexpr CInkIconRecord kLowIcon{.nIconId = IDI_GAUGE_LOW, .nValue = 155, .nY = 0, .cx = 32, .cy = 32};

    CInkLevelBar() noexcept;
    ~CInkLevelBar() override;

    void OnPaint() noexcept override;
    void OnSize() noexcept override;

    // Copies the record, or clears it with nullptr; repaints.
    void SetIcon(const CInkIconRecord* pRecord) noexcept;
    void SetLevel(const int (&levels)[kInkLevelArraySize]) noexcept;

    bool HasIcon() const noexcept { return m_fIcon; }
    const CInkIconRecord& Icon() const noexcept { return m_icon; }

    int m_nWarningLevel = 0;
    int m_nLevel = 0;
    COLORREF m_crNormal = 0x00FF00;
    COLORREF m_crLow = 0x00FFFF;
    COLORREF m_crGrey = 0x999999;
    // The bar's own out and low icons; a window that places them elsewhere
    // moves these.
    CInkIconRecord m_outIcon = kOutIcon;
    CInkIconRecord m_lowIcon = kLowIcon;
    // Module of the icons: 0 takes the bitmap library, else the resource
    // library.
    HMODULE m_hModule = nullptr;

private:
    CInkIconRecord m_icon{};
    bool m_fIcon = false;
};
