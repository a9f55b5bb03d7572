// The ink meter's bar families: the single level, the cartridge layouts, the
// single ink and the tank, each a box in oblique projection with its depth
// to the upper right, and the warning and end marks with their percentage.
#include <algorithm>
#include <cstdio>

#include "dialogs/inkmeterdata.h"
#include "dialogs/inkorder_ids.h"

using namespace inkmeterdraw;

namespace inkmeterdraw {

// Empty or inverted rectangles are skipped before a brush is made, so callers may pass the zero-
// or negative-height parts a low or full level gives.
void Fill(HDC hDC, const RECT& rc, COLORREF cr) noexcept {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    CBrush brush(CreateSolidBrush(cr));
    FillRect(hDC, &rc, brush.Get());
}

// Each call makes its own one-pixel pen and selects it only for this line; the scope object puts
// the previous pen back when it ends.
void Line(HDC hDC, int x1, int y1, int x2, int y2, COLORREF cr) noexcept {
    CPen pen(CreatePen(PS_SOLID, 1, cr));
    CSelectScope sel(hDC, pen.Get());
    MoveToEx(hDC, x1, y1, nullptr);
    LineTo(hDC, x2, y2);
    SetPixel(hDC, x2, y2, cr);   // LineTo leaves the last pixel out
}

void FillPolygon(HDC hDC, const POINT* pts, int cPts, COLORREF cr) noexcept {
    CBrush brush(CreateSolidBrush(cr));
    CPen pen(CreatePen(PS_SOLID, 1, cr));
    CSelectScope selBrush(hDC, brush.Get());
    CSelectScope selPen(hDC, pen.Get());
    Polygon(hDC, pts, cPts);
}

// Both this check and Fill's let a bar part of zero height pass through without drawing.
void Checker(HDC hDC, const RECT& rc, COLORREF cr1, COLORREF cr2) noexcept {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // CreateBitmap wants each row word-aligned, so each 8-pixel row takes a WORD whose low byte
    // holds the pixels; alternating rows shift the pattern by one pixel.
    static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    CBitmap pattern(CreateBitmap(8, 8, 1, 1, kRows));
    CBrush brush(CreatePatternBrush(pattern.Get()));
    // A monochrome pattern brush takes its two colours from the DC's text and background colours,
    // so they are set to cr1 and cr2 only for this fill and restored afterwards.
    const COLORREF crOldText = SetTextColor(hDC, cr1);
    const COLORREF crOldBk = SetBkColor(hDC, cr2);
    FillRect(hDC, &rc, brush.Get());
    SetTextColor(hDC, crOldText);
    SetBkColor(hDC, crOldBk);
}

}  // namespace inkmeterdraw

COLORREF InkKindColour(int nKind, bool fGreyBlack) noexcept {
    static const COLORREF kColours[13] = {0,        0x000000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFF80, 0xFF80FF,
                                          0x008080, 0x808080, 0x5000FF, 0xFF0050, 0xC0C0C0, 0xC4C4C4};
    // With fGreyBlack, kind 1 takes this grey instead of its table entry; index 0 and any kind
    // outside 1..12 give 0.
    if (nKind == 1 && fGreyBlack) return 0xC0C0C0;
    return nKind >= 1 && nKind <= 12 ? kColours[nKind] : 0;
}

int InkMeterMarkBase(const CInkMeterData& d) noexcept {
    switch (d.nLastCommand) {
    case 2: case 7: case 11: case 15: case 23: return IDB_METER_WARNING;
    case 3: case 8: case 12: case 16: case 24: return IDB_METER_END;
    // The mark commands draw a mark only when nMarkKind is nonzero; nMarkFlag then picks the id
    // one above the warning base.
    case 18: case 19: case 20: case 25: return d.nMarkKind ? IDB_METER_WARNING + (d.nMarkFlag != 0) : 0;
    default: return 0;
    }
}

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

bool WantsPercent(const CInkMeterData& d) noexcept {
    // Only the exact value 1 turns the text on; any other value hides it.
    if (d.nShowPercent != 1) return false;
    switch (d.nLastCommand) {
    // Command 7 shows the percentage only for cartridge types 2 and 3.
    case 7: return d.nType == 2 || d.nType == 3;
    case 11: case 15: case 23: return true;
    default: return false;
    }
}

// The largest "Arial" from 9 points down that fits the strip.
void DrawPercent(HDC hDC, const CInkMeterData& d, const RECT& rcStrip, bool fWholeWidth, int nShown) noexcept {
    wchar_t szText[16];
    // _snwprintf leaves the buffer unterminated when it truncates, so the last slot is set to zero
    // by hand.
    _snwprintf(szText, 15, L"%d%%", nShown);
    szText[15] = 0;
    const int cx = rcStrip.right - rcStrip.left, cy = rcStrip.bottom - rcStrip.top;
    Fill(hDC, rcStrip, fWholeWidth ? GetSysColor(COLOR_3DFACE) : kWhite);
    const int nDpi = GetDeviceCaps(hDC, LOGPIXELSY);
    // The first size whose text fits both the strip's width and height is drawn. At 96 dpi, 9
    // points asks for a 12-pixel character height. At 1 point the text is drawn even if it still
    // overflows.
    for (int nPoints = 9; nPoints >= 1; --nPoints) {
        CFont font(CreateFontW(-MulDiv(nPoints, nDpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                               L"Arial"));
        CSelectScope sel(hDC, font.Get());
        SIZE size{};
        GetTextExtentPoint32W(hDC, szText, lstrlenW(szText), &size);
        if ((size.cx > cx || size.cy > cy) && nPoints > 1) continue;
        const int nOldMode = SetBkMode(hDC, TRANSPARENT);
        const COLORREF crOld = SetTextColor(hDC, GetSysColor(COLOR_WINDOWTEXT));
        RECT rc = rcStrip;
        DrawTextW(hDC, szText, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(hDC, crOld);
        SetBkMode(hDC, nOldMode);
        break;
    }
    (void)d;
}

}  // namespace

void DrawInkMeterMark(HDC hDC, CInkMeterData& d, const RECT& rcFront, int yLevel, int nShown) noexcept {
    const int nBase = InkMeterMarkBase(d);
    // A mark needs a mark id, an enabled meter and a loaded module. Otherwise d.mark is not
    // written and keeps its last values.
    if (!nBase || !d.nEnabled || !d.hModule) return;
    const bool fText = WantsPercent(d);
    const int cxFront = rcFront.right - rcFront.left;
    const int nRoomAbove = yLevel - rcFront.top;
    CBitmap chosen;
    int nChosenId = 0;
    SIZE chosenSize{};
    // Four sizes are tried: nBase, +4, +8 and +12. Sizes that are missing or wider than the front
    // face are skipped.
    for (int nStep = 0; nStep < 4; ++nStep) {
        const int nId = nBase + 4 * nStep;
        CBitmap bmp(static_cast<HBITMAP>(LoadImageW(d.hModule, MAKEINTRESOURCEW(nId), IMAGE_BITMAP, 0, 0, 0)));
        BITMAP bm{};
        if (!bmp || !GetObjectW(bmp.Get(), sizeof bm, &bm)) continue;   // a missing size is skipped
        if (bm.bmWidth > cxFront) continue;
        // The 15 is the height of the percentage strip. When the room above the level is under 15,
        // the text cannot sit over the mark anyway, so any height counts.
        const bool fHeightFits = !fText || nRoomAbove < 15 || bm.bmHeight + 15 <= nRoomAbove;
        // The first bitmap that fits the width is kept as a fallback; a later one replaces it only
        // if its height fits. Example: room 40 with text, sizes 30 then 20 pixels high. 30+15 > 40
        // keeps the first as fallback, 20+15 <= 40 takes the second and stops.
        if (!chosen || fHeightFits) {
            chosen = std::move(bmp);
            nChosenId = nId;
            chosenSize = SIZE{bm.bmWidth, bm.bmHeight};
            if (fHeightFits) break;
        }
    }
    if (!chosen) return;
    CInkMeterMarkPlace& place = d.mark;
    place.nBitmapId = nChosenId;
    place.size = chosenSize;
    // The mark is right-aligned to the front face.
    const int x = rcFront.right - chosenSize.cx;
    int y;
    // Layout 1 sets the mark on the level line in the empty part; layout 2 hangs it just under the
    // line; layout 3 rests it on the foot.
    if (nRoomAbove >= 15 && chosenSize.cy <= nRoomAbove) {
        place.nLayout = 1;
        y = yLevel - chosenSize.cy;
    } else if (yLevel + 1 + chosenSize.cy <= rcFront.bottom) {
        place.nLayout = 2;
        y = yLevel + 1;
    } else {
        place.nLayout = 3;
        y = rcFront.bottom - chosenSize.cy;
    }
    place.ptBitmap = POINT{x, y};
    // The mask is the id two above the chosen bitmap. It is first merged in with MERGEPAINT, then
    // the bitmap is ANDed over it. Without a mask, only the AND blit runs.
    CBitmap mask(static_cast<HBITMAP>(LoadImageW(d.hModule, MAKEINTRESOURCEW(nChosenId + 2), IMAGE_BITMAP, 0, 0, 0)));
    CMemoryDC srcDC(CreateCompatibleDC(hDC));
    if (srcDC) {
        if (mask) {
            CSelectScope sel(srcDC.Get(), mask.Get());
            BitBlt(hDC, x, y, chosenSize.cx, chosenSize.cy, srcDC.Get(), 0, 0, MERGEPAINT);
        }
        CSelectScope sel(srcDC.Get(), chosen.Get());
        BitBlt(hDC, x, y, chosenSize.cx, chosenSize.cy, srcDC.Get(), 0, 0, SRCAND);
    }
    if (!fText) return;
    // If the 15-pixel strip above the mark would start above the client area, it moves to the top
    // of the client area and spans the whole width on the face colour.
    const bool fWhole = y - 15 < d.rcClient.top;
    place.rcText = fWhole ? RECT{d.rcClient.left, d.rcClient.top, d.rcClient.right, d.rcClient.top + 15}
                          : RECT{rcFront.left, y - 15, rcFront.right, y};
    DrawPercent(hDC, d, place.rcText, fWhole, nShown);
}

namespace {

enum class EFamily { kSingle, kCartridge, kSingleInk, kTank };

struct CCartridgeLayout {
    int nPercent;          // segment width, % of the front face
    int cSegments;
    COLORREF crColours[6];
};

// Types 2 to 8 map to entries 0 to 6. nPercent times cSegments may not add up to 100; the last
// segment always runs to the right edge.
const CCartridgeLayout* CartridgeLayout(int nType) noexcept {
    static const CCartridgeLayout kLayouts[7] = {
        {50, 2, {0xFFFF00, 0xFFFF80}},
        {50, 2, {0xFF00FF, 0xFF80FF}},
        {34, 3, {0xFFFF00, 0xFF00FF, 0x00FFFF}},
        {25, 4, {0xFFFF00, 0x00FFFF, 0x000000, 0xFF00FF}},
        {20, 5, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x00FFFF}},
        {17, 6, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x008080, 0x00FFFF}},
        {25, 4, {0x000000, 0xFF00FF, 0xFFFF00, 0x00FFFF}},
    };
    return nType >= 2 && nType <= 8 ? &kLayouts[nType - 2] : nullptr;   // other layouts fill nothing
}

bool IsMarkCommand(int c) noexcept { return c >= 18 && c <= 20; }

// White or light grey under the mark commands, else the window-text colour.
COLORREF OutlineColour(const CInkMeterData& d, EFamily family) noexcept {
    const int c = d.nLastCommand;
    // Command 18 is painted by the tank family in PaintInkMeterFamily, so for the single family
    // only 19 reaches here.
    const bool fMarked = (family == EFamily::kCartridge && c == 20) || (family == EFamily::kSingle && (c == 18 || c == 19));
    if (!fMarked) return GetSysColor(COLOR_WINDOWTEXT);
    // On an opaque white or black background, the white outline is swapped for light grey.
    if (d.nOpaque && (d.crBack == kWhite || d.crBack == kBlack)) return 0xC0C0C0;
    return kWhite;
}

// The filled part of a bar: solid, checkerboard under 18 and 19, the grey
// gradient for type 11.
void FillBar(HDC hDC, const CInkMeterData& d, EFamily family, const RECT& rc) noexcept {
    if (rc.bottom <= rc.top) return;
    const COLORREF crFace = GetSysColor(COLOR_3DFACE);
    if (!d.nEnabled) return Fill(hDC, rc, crFace);
    const int c = d.nLastCommand;
    // The single family always fills in black. The others use the ink colour of nType, taking the
    // grey form of kind 1 only under command 18 with nGrey set.
    const COLORREF cr = family == EFamily::kSingle ? kBlack : InkKindColour(d.nType, c == 18 && d.nGrey);
    if (d.nType == 11 && c != 18) {
        const int cy = rc.bottom - rc.top;
        for (int n = 0; n < cy; ++n) {
            // Rows run from 255 at the bottom row toward 192 at the top. For cy = 64 the top row
            // gets 255 - MulDiv(63, 63, 64) = 193. PALETTERGB matches the entry against the
            // meter's grey palette.
            const int g = 255 - MulDiv(n, 63, cy);
            const RECT row{rc.left, rc.bottom - 1 - n, rc.right, rc.bottom - n};
            Fill(hDC, row, PALETTERGB(g, g, g));
        }
        return;
    }
    if (c == 18 || c == 19) {
        // The checkerboard pairs the ink colour with white for types 1, 7, 8 and 11, and with
        // black otherwise.
        const bool fWithWhite = d.nType == 1 || d.nType == 7 || d.nType == 8 || d.nType == 11;
        return Checker(hDC, rc, cr, fWithWhite ? kWhite : kBlack);
    }
    Fill(hDC, rc, cr);
}

void FillCartridges(HDC hDC, const CInkMeterData& d, const RECT& rc, COLORREF crOutline) noexcept {
    const CCartridgeLayout* pLayout = CartridgeLayout(d.nType);
    if (!pLayout) return;
    const int cx = rc.right - rc.left;
    const COLORREF crHigh = GetSysColor(COLOR_3DHILIGHT), crShadow = GetSysColor(COLOR_3DSHADOW);
    for (int i = 0; i < pLayout->cSegments; ++i) {
        // Example: type 4 has three 34 % segments on cx = 100. They span 0-34, 34-68 and 68-100,
        // the last clipped to rc.right.
        const int x1 = rc.left + cx * pLayout->nPercent * i / 100;
        const int x2 = i + 1 == pLayout->cSegments ? rc.right : rc.left + cx * pLayout->nPercent * (i + 1) / 100;
        const RECT seg{x1, rc.top, x2, rc.bottom};
        // With the level at the foot, no segment body is drawn, but the separator ticks below
        // still are.
        if (rc.bottom > rc.top) {
            const COLORREF cr = pLayout->crColours[i];
            if (!d.nEnabled) Fill(hDC, seg, GetSysColor(COLOR_3DFACE));
            else if (d.nLastCommand == 20) Checker(hDC, seg, cr, cr == 0x000000 || cr == 0x008080 ? kWhite : kBlack);
            else Fill(hDC, seg, cr);
            // The highlight and shadow edges are drawn only on segments wider than 2 pixels, so
            // narrow ones are not covered by them.
            if (x2 - x1 > 2) {
                Line(hDC, x1, rc.top, x1, rc.bottom - 1, crHigh);
                Line(hDC, x2 - 1, rc.top, x2 - 1, rc.bottom - 1, crShadow);
            }
        }
        // Line also sets the end pixel, so each tick is 4 pixels tall.
        if (i > 0) Line(hDC, x1, rc.bottom - 3, x1, rc.bottom, crOutline);   // separator tick at the foot
    }
}

void PaintBox(HDC hDC, CInkMeterData& d, EFamily family) noexcept {
    RECT rc = d.rcClient;
    const int cxClient = rc.right - rc.left, cyClient = rc.bottom - rc.top;
    // Depth follows the smaller side. For a 70 × 200 client: min(21, 11) = 11, which gives d2 =
    // 16.
    const int nDepth = std::min(cyClient / 10 + 1, cxClient / 7 + 1);
    const int d2 = nDepth * 3 / 2;
    if (family == EFamily::kSingle) {
        const int q = cxClient / 4;
        rc.left += q;
        rc.right -= q;
    }
    const bool fTank = family == EFamily::kTank;
    const int nFull = d.nFullScale < 0 ? 0 : d.nFullScale > 100 ? 100 : d.nFullScale;   // outside value: keep the box inside
    // f is the height the level spans from U. Example: T = 0, height 200, d2 = 16 gives f = 182;
    // level 50 puts yLevel at 50 × 182 / 100 + 16 = 107.
    int f = (rc.bottom - rc.top) - d2 - 2;
    int nBottom = rc.bottom - 3;
    if (fTank) {
        const int U0 = rc.top + d2;
        const int nFullBottom = rc.bottom - 3;
        f = f * nFull / 100;
        nBottom = U0 + (rc.bottom - U0 - 2) * nFull / 100 - 1;
        // Alignment 1 moves a shortened tank down so its foot lies where a full-scale box's foot
        // would.
        if (d.nTankAlign == 1) {
            const int nShift = nFullBottom - nBottom;
            rc.top += nShift;
            nBottom += nShift;
        }
    }
    if (f < 0) f = 0;
    const int nShown = InkMeterShownLevel(d);
    const int T = rc.top, U = T + d2;
    int yLevel = (100 - nShown) * f / 100 + d2 + T;
    // The clamp keeps the level line inside the body. Level 0 would give 198, which is held at
    // nBottom = 197.
    if (yLevel < U) yLevel = U;
    if (yLevel > nBottom) yLevel = nBottom;

    const COLORREF crFace = GetSysColor(COLOR_3DFACE), crShadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF crHigh = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF crOutline = OutlineColour(d, family);
    // The scale on the left edge.
    const COLORREF crScale = d.nOpaque && d.crBack == kBlack ? kWhite : GetSysColor(COLOR_WINDOWTEXT);
    // Five ticks at 0, ¼, ½, ¾ and the full level range. A disabled meter adds a highlight one
    // pixel lower and to the right of each tick.
    for (int k = 0; k <= 4; ++k) {
        const int y = T + d2 + f * k / 4;
        Line(hDC, rc.left + 1, y, rc.left + 3, y, crScale);
        if (!d.nEnabled) Line(hDC, rc.left + 2, y + 1, rc.left + 4, y + 1, crHigh);
    }
    const int L = rc.left + 5, R = rc.right - 2;
    // The return comes after the scale, so a very narrow window shows only the ticks.
    if (R - nDepth <= L) return;   // too narrow for a box
    // The lid.
    const POINT top[4] = {{L + nDepth, T}, {R, T}, {R - nDepth, T + nDepth}, {L, T + nDepth}};
    FillPolygon(hDC, top, 4, crFace);
    Fill(hDC, RECT{L, T + nDepth, R - nDepth, T + nDepth + nDepth * 6 / 10}, crFace);
    const POINT lidSide[4] = {{R - nDepth, T + nDepth}, {R, T}, {R, T + nDepth / 2}, {R - nDepth, T + d2}};
    FillPolygon(hDC, lidSide, 4, crShadow);
    Line(hDC, L, T + nDepth, R - nDepth, T + nDepth, crHigh);
    Line(hDC, R - nDepth, T + nDepth, R, T, crHigh);
    Line(hDC, R - nDepth, T + nDepth, R - nDepth, T + d2, crHigh);
    // The body's front face.
    const RECT rcEmpty{L, U, R - nDepth, yLevel};
    // Mark commands 18 to 20 show the empty part as a black and white checkerboard.
    if (!d.nEnabled) Fill(hDC, rcEmpty, crFace);
    else if (IsMarkCommand(d.nLastCommand)) Checker(hDC, rcEmpty, kBlack, kWhite);
    else Fill(hDC, rcEmpty, kWhite);
    const RECT rcFilled{L, yLevel, R - nDepth, nBottom};
    if (family == EFamily::kCartridge) {
        if (!d.nEnabled) Fill(hDC, rcFilled, crFace);
        else FillCartridges(hDC, d, rcFilled, crOutline);
    } else {
        FillBar(hDC, d, family, rcFilled);
    }
    // The face-coloured level line is drawn only when both the empty and the filled parts are
    // visible.
    if (yLevel > U && yLevel < nBottom) Line(hDC, L, yLevel, R - nDepth - 1, yLevel, crFace);
    Line(hDC, L, U, L, nBottom, crOutline);
    // The right face: shadowed below the level line, face colour above.
    const POINT below[4] = {{R - nDepth, yLevel - 1}, {R, yLevel - 1 - nDepth}, {R, nBottom - nDepth}, {R - nDepth, nBottom}};
    FillPolygon(hDC, below, 4, crShadow);
    if (yLevel > U) {
        const POINT above[4] = {{R - nDepth, U}, {R, U - nDepth}, {R, yLevel - 1 - nDepth}, {R - nDepth, yLevel - 1}};
        FillPolygon(hDC, above, 4, crFace);
    }
    Line(hDC, R - nDepth, U, R - nDepth, nBottom, crHigh);
    Line(hDC, R, T, R, nBottom - nDepth, GetSysColor(COLOR_3DDKSHADOW));
    Line(hDC, L, nBottom, R - nDepth, nBottom, crOutline);
    Line(hDC, R - nDepth, nBottom, R, nBottom - nDepth, crOutline);
    // The cut corner and the drop shadow.
    SetPixel(hDC, L, nBottom, d.crBack);
    SetPixel(hDC, L, nBottom - 1, d.crBack);
    SetPixel(hDC, L + 1, nBottom, d.crBack);
    Line(hDC, L + 1, nBottom + 1, R - nDepth + 1, nBottom + 1, crShadow);
    Line(hDC, R - nDepth + 1, nBottom + 1, R + 1, nBottom + 1 - nDepth, crShadow);
    Line(hDC, R + 1, T + 1, R + 1, nBottom - nDepth, crShadow);

    // The mark is placed within the front face only, without the depth to the right.
    DrawInkMeterMark(hDC, d, RECT{L, U, R - nDepth, nBottom}, yLevel, nShown);
}

}  // namespace

void PaintInkMeterFamily(HDC hDC, CInkMeterData& d, HWND) noexcept {
    const int c = d.nLastCommand;
    // Command 19 uses the single family, 20 the cartridge family and 18 the tank family, whatever
    // their ranges suggest.
    if ((c >= 0 && c <= 3) || c == 19) PaintBox(hDC, d, EFamily::kSingle);
    else if ((c >= 5 && c <= 8) || c == 20) PaintBox(hDC, d, EFamily::kCartridge);
    else if (c >= 9 && c <= 12) PaintBox(hDC, d, EFamily::kSingleInk);
    else if ((c >= 13 && c <= 16) || c == 18) PaintBox(hDC, d, EFamily::kTank);
    // 4, 17, 26, 27 and unknown commands draw nothing but the background
}
