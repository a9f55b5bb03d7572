// The track bar's picture: the sunken channel, the ticks, the five-sided
// thumb pointing down and the focus rectangle, drawn off-screen.
#include "dialogs/trackbardata.h"
#include "statuswindow/gdiobjects.h"

namespace {

// Empty or inverted rectangles are skipped, so a computed rectangle that collapses draws nothing;
// a new brush is made for each call.
void Fill(HDC hDC, const RECT& rc, COLORREF cr) noexcept {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    CBrush brush(CreateSolidBrush(cr));
    FillRect(hDC, &rc, brush.Get());
}

// LineTo leaves out its end point, which is why callers extend their segments by one pixel.
void Line(HDC hDC, int x1, int y1, int x2, int y2, COLORREF cr) noexcept {
    CPen pen(CreatePen(PS_SOLID, 1, cr));
    CSelectScope sel(hDC, pen.Get());
    MoveToEx(hDC, x1, y1, nullptr);
    LineTo(hDC, x2, y2);
}

// Draws from nTrackY - nMetricC + 14 through yEnd. An end of +17 gives a 4-pixel tick and +18
// gives 5, so the end and mark ticks stand one pixel longer.
void Tick(HDC hDC, const CTrackBarData& d, int i, int yEnd, COLORREF cr) noexcept {
    const int x = TrackBarPositionX(d, i);
    Line(hDC, x, d.nTrackY - d.nMetricC + 14, x, yEnd + 1, cr);
}

}  // namespace

void PaintTrackBar(HDC hDC, const CTrackBarData& d) noexcept {
    const RECT& rc = d.rcClient;
    // The whole client area is painted first, so nothing from an earlier frame remains.
    Fill(hDC, RECT{rc.left, rc.top, rc.right, rc.bottom}, 0x808000);
    const COLORREF crText = GetSysColor(COLOR_WINDOWTEXT), crFace = GetSysColor(COLOR_3DFACE);
    const COLORREF crShadow = GetSysColor(COLOR_3DSHADOW), crHigh = GetSysColor(COLOR_3DHILIGHT);
    const int y = d.nTrackY;
    // The channel.
    const int x1 = rc.left + d.nMetricD / 2, x2 = rc.right - d.nMetricD / 2 - d.nChannelLeftover;
    // Shadow on the top and left with highlight on the bottom and right gives the sunken look. The
    // right edge runs to y + 3 so that it reaches y + 2.
    Line(hDC, x1, y - 1, x2, y - 1, crShadow);
    Line(hDC, x1, y - 1, x1, y + 2, crShadow);
    Line(hDC, x1, y + 2, x2, y + 2, crHigh);
    Line(hDC, x2, y - 1, x2, y + 3, crHigh);
    Fill(hDC, RECT{x1 + 1, y, x2, y + 2}, crText);
    // The ticks.
    if (d.nTicksOn) {
        // A frequency of zero or less counts as 1, so the modulo never divides by zero.
        const int nFreq = d.nTickFreq > 0 ? d.nTickFreq : 1;
        for (int i = 1; i < d.nSpan; ++i)
            if (i % nFreq == 0) Tick(hDC, d, i, y - d.nMetricC + 17, crText);
    }
    Tick(hDC, d, 0, y - d.nMetricC + 18, crText);
    Tick(hDC, d, d.nSpan, y - d.nMetricC + 18, crText);
    if (d.nMark > 0 && d.nMark <= d.nSpan) Tick(hDC, d, d.nMark, y - d.nMetricC + 18, crText);
    // The thumb: a box with a tip pointing down.
    const int xc = d.nThumbX, nHalf = 5 - d.nMetricA;
    const int yTop = y - 8 + d.nMetricB, yTip = y + 12 - d.nMetricC, yShoulder = yTip - nHalf;
    const POINT shape[5] = {{xc - nHalf, yTop}, {xc + nHalf, yTop}, {xc + nHalf, yShoulder}, {xc, yTip}, {xc - nHalf, yShoulder}};
    {
        // Pen and fill share the face colour, and the block limits both objects and their
        // selection to the Polygon call.
        CBrush brush(CreateSolidBrush(crFace));
        CPen pen(CreatePen(PS_SOLID, 1, crFace));
        CSelectScope selBrush(hDC, brush.Get());
        CSelectScope selPen(hDC, pen.Get());
        Polygon(hDC, shape, 5);
    }
    // While dragging or disabled, the box's interior gets a checkerboard of highlight pixels.
    if (d.nDragging || !d.nEnabled) {
        for (int py = yTop + 1; py < yShoulder; ++py)
            for (int px = xc - nHalf + 1; px < xc + nHalf; ++px)
                if ((px + py) & 1) SetPixel(hDC, px, py, crHigh);
    }
    // The top and left edges are light; the right edges and both slopes are dark.
    Line(hDC, xc - nHalf, yShoulder, xc - nHalf, yTop, crHigh);
    Line(hDC, xc - nHalf, yTop, xc + nHalf, yTop, crHigh);
    Line(hDC, xc + nHalf, yTop, xc + nHalf, yShoulder, crText);
    Line(hDC, xc + nHalf - 1, yTop + 1, xc + nHalf - 1, yShoulder, crShadow);
    Line(hDC, xc + nHalf, yShoulder, xc, yTip, crText);
    Line(hDC, xc - nHalf, yShoulder, xc, yTip, crShadow);
    if (d.nFocused) {
        RECT rcFocus = rc;
        DrawFocusRect(hDC, &rcFocus);
    }
}
