// The ink meter's 3-D tank (commands 21 to 25): a box seen from its front
// corner, its right face rising at pi/8 and its left face at pi/3, filled to
// the level in the ink colour.
#include <cmath>

#include "dialogs/inkmeterdata.h"

using namespace inkmeterdraw;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Each component below 105 gains 150, the others become 255.
COLORREF Lighten(COLORREF cr) noexcept {
    auto up = [](int c) { return c < 105 ? c + 150 : 255; };
    return RGB(up(GetRValue(cr)), up(GetGValue(cr)), up(GetBValue(cr)));
}

// The dimmed look of command 25.
COLORREF Dim(COLORREF cr) noexcept {
    auto dim = [](int c) { return c * 155 / 255 + 50; };
    return RGB(dim(GetRValue(cr)), dim(GetGValue(cr)), dim(GetBValue(cr)));
}

POINT Pt(double x, double y) noexcept { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; }

COLORREF Mix(COLORREF a, COLORREF b, int n, int nOf) noexcept {
    if (nOf <= 0) return a;
    auto mix = [&](int ca, int cb) { return ca + (cb - ca) * n / nOf; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// Fills a quadrilateral face through a polygon clip region; with a shade,
// column by column from the colour to its lightened form.
void Face(HDC hDC, const POINT (&pts)[4], COLORREF cr, bool fShade) noexcept {
    CUniqueHandle<CGdiObjectTraits> region(CreatePolygonRgn(pts, 4, WINDING));
    if (!region) return;
    SaveDC(hDC);
    SelectClipRgn(hDC, static_cast<HRGN>(region.Get()));
    RECT rc;
    GetRgnBox(static_cast<HRGN>(region.Get()), &rc);
    if (!fShade) {
        Fill(hDC, RECT{rc.left, rc.top, rc.right + 1, rc.bottom + 1}, cr);
    } else {
        const int cx = rc.right - rc.left + 1;
        for (int x = 0; x < cx; ++x)
            Fill(hDC, RECT{rc.left + x, rc.top, rc.left + x + 1, rc.bottom + 1}, Mix(cr, Lighten(cr), x, cx));
    }
    RestoreDC(hDC, -1);
}

}  // namespace

void PaintInkMeterTank(HDC hDC, CInkMeterData& d, HWND hWnd) noexcept {
    const RECT& rc = d.rcClient;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w < 4 || h < 4) return;
    const double c8 = std::cos(kPi / 8), s8 = std::sin(kPi / 8), c3 = std::cos(kPi / 3), s3 = std::sin(kPi / 3);
    const double C = 4.0 * (w - 1) / (4.0 * c8 + s3);
    const double D = C / 4.0;
    const double x0 = rc.left + s3 * D, yFoot = rc.top + h - 1.0;
    const double H = (h - 1) - c3 * D - s8 * C;
    if (H <= 1) return;
    const bool fDim = d.nLastCommand == 25;
    const int nShown = InkMeterShownLevel(d);
    COLORREF crInk = d.nEnabled ? InkKindColour(d.nType, false) : GetSysColor(COLOR_3DFACE);
    COLORREF crEmpty = kWhite;
    if (fDim) {
        crInk = Dim(crInk);
        crEmpty = 0xC8C8C8;
    }
    const double dxR = c8 * C, dyR = s8 * C;   // along the right face
    const double dxL = s3 * D, dyL = c3 * D;   // along the left face, to the left
    const double yLiquid = yFoot - H * nShown / 100.0;
    const double yTop = yFoot - H;
    // Shading only where the display has more than a palette.
    bool fShade = false;
    {
        CWindowDC screen(hWnd);
        const int nBits = screen.Get() ? GetDeviceCaps(screen.Get(), BITSPIXEL) : 8;
        fShade = nBits != 4 && nBits != 8;
    }
    // Walls: empty above the liquid, ink below.
    const POINT rightEmpty[4] = {Pt(x0, yTop), Pt(x0 + dxR, yTop - dyR), Pt(x0 + dxR, yLiquid - dyR), Pt(x0, yLiquid)};
    const POINT leftEmpty[4] = {Pt(x0 - dxL, yTop - dyL), Pt(x0, yTop), Pt(x0, yLiquid), Pt(x0 - dxL, yLiquid - dyL)};
    Face(hDC, rightEmpty, crEmpty, false);
    Face(hDC, leftEmpty, crEmpty, false);
    if (nShown > 0) {
        const POINT rightInk[4] = {Pt(x0, yLiquid), Pt(x0 + dxR, yLiquid - dyR), Pt(x0 + dxR, yFoot - dyR), Pt(x0, yFoot)};
        const POINT leftInk[4] = {Pt(x0 - dxL, yLiquid - dyL), Pt(x0, yLiquid), Pt(x0, yFoot), Pt(x0 - dxL, yFoot - dyL)};
        Face(hDC, rightInk, crInk, fShade);
        Face(hDC, leftInk, fShade ? Lighten(crInk) : crInk, false);
        // The liquid's top seen through the open walls: a lighter parallelogram.
        const POINT surface[4] = {Pt(x0, yLiquid), Pt(x0 + dxR, yLiquid - dyR), Pt(x0 + dxR - dxL, yLiquid - dyR - dyL),
                                  Pt(x0 - dxL, yLiquid - dyL)};
        CUniqueHandle<CGdiObjectTraits> clip(CreateEllipticRgn(rc.left - w, rc.top - h, rc.right + w, rc.bottom + h));
        SaveDC(hDC);
        if (clip) SelectClipRgn(hDC, static_cast<HRGN>(clip.Get()));
        FillPolygon(hDC, surface, 4, Lighten(crInk));
        RestoreDC(hDC, -1);
    }
    // The lid.
    const POINT lid[4] = {Pt(x0, yTop), Pt(x0 + dxR, yTop - dyR), Pt(x0 + dxR - dxL, yTop - dyR - dyL), Pt(x0 - dxL, yTop - dyL)};
    FillPolygon(hDC, lid, 4, fDim ? Dim(0xE0E0E0) : 0xE0E0E0);
    // Scale lines on the right face at a quarter, half and three quarters.
    for (int k = 1; k <= 3; ++k) {
        const double y = yFoot - H * k / 4.0;
        const POINT a = Pt(x0, y), b = Pt(x0 + 0.2 * dxR, y - 0.2 * dyR);
        Line(hDC, a.x, a.y, b.x, b.y, 0x9B9B9B);
    }
    // Outlines: the hidden back edges grey, the front ones black, a white glint.
    Line(hDC, lid[2].x, lid[2].y, lid[1].x, lid[1].y, 0x9B9B9B);
    Line(hDC, lid[2].x, lid[2].y, lid[3].x, lid[3].y, 0x9B9B9B);
    const POINT footL = Pt(x0 - dxL, yFoot - dyL), footR = Pt(x0 + dxR, yFoot - dyR), foot = Pt(x0, yFoot);
    Line(hDC, lid[3].x, lid[3].y, footL.x, footL.y, 0);
    Line(hDC, lid[1].x, lid[1].y, footR.x, footR.y, 0);
    Line(hDC, lid[0].x, lid[0].y, foot.x, foot.y, 0);
    Line(hDC, footL.x, footL.y, foot.x, foot.y, 0);
    Line(hDC, foot.x, foot.y, footR.x, footR.y, 0);
    Line(hDC, lid[3].x, lid[3].y, lid[0].x, lid[0].y, 0);
    Line(hDC, lid[0].x, lid[0].y, lid[1].x, lid[1].y, 0);
    Line(hDC, lid[0].x + 1, lid[0].y + 2, lid[0].x + 1, foot.y - 2, kWhite);

    // The marks stand at the tank's right edge, over its foot.
    const RECT rcFront{rc.left, static_cast<LONG>(yTop), rc.right, rc.bottom};
    DrawInkMeterMark(hDC, d, rcFront, rc.bottom, nShown);
}
