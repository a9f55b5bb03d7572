// The ink meter's per-window block and the drawing it does from it
// (inkmeter.cpp keeps the block behind the window's first long; the paint
// files draw from it). Only the meter's own files and its tests read it.
#pragma once
#include <windows.h>

#include "dialogs/inkmeter.h"
#include "statuswindow/gdiobjects.h"

inline constexpr int kInkMeterSlots = 12;          // level slots 1..12
inline constexpr COLORREF kInkMeterKey = 0x808000;  // transparent key of the meter's drawing

// Where the warning or end mark and its percentage went at the last paint.
struct CInkMeterMarkPlace {
    int nBitmapId = 0;        // 0: no mark drawn
    SIZE size{};              // pixels
    POINT ptBitmap{};         // top left, client pixels
    RECT rcText{};            // the percentage strip
    int nLayout = 0;          // 0 none, 1 in the empty part, 2 below the level line, 3 at the foot
};

struct CInkMeterData {
    int nType = 0;
    int nLevel[kInkMeterSlots + 1] = {};   // percent; index 0 unused
    int nLastCommand = 0;
    int nEnabled = 0;
    HMODULE hModule = nullptr;             // the owner's library with the marks 15000..
    CInkMeterMarkPlace mark;
    int nCurrent = 0;                      // level slot of the tank families
    int nFullScale = 0;                    // percent of the drawing height a tank uses
    int nShowPercent = 1;
    int nClickId = -1;
    int nTankAlign = 0;
    int nMarkFlag = 0;
    int nMarkKind = 0;
    CPalette palette;
    COLORREF crBack = kInkMeterKey;
    int nOpaque = 0;
    int nGrey = 0;
    RECT rcClient{};

    // The level in slot n, or 0 for a slot the meter does not have (a type
    // or current index from outside may be anything).
    int Level(int n) const noexcept { return n >= 1 && n <= kInkMeterSlots ? nLevel[n] : 0; }
};

// Applies one WM_USER command (the record may be null: then nothing is read
// from it) and clamps the levels.
void ApplyInkMeterCommand(CInkMeterData& data, int nCommand, const InkMeterParam* pParam) noexcept;
// The level the family of the last command shows.
int InkMeterShownLevel(const CInkMeterData& data) noexcept;
// Draws the family of the last command into the off-screen DC (already
// filled with the background).
void PaintInkMeterFamily(HDC hDC, CInkMeterData& data, HWND hWnd) noexcept;
// The 3-D tank (commands 21 to 25).
void PaintInkMeterTank(HDC hDC, CInkMeterData& data, HWND hWnd) noexcept;
// The 64 greys of the meter's palette.
HPALETTE CreateInkMeterPalette() noexcept;
// The ink-kind colours of the single-ink and tank families (enabled look).
COLORREF InkKindColour(int nKind, bool fGreyBlack) noexcept;
// Finds, loads and draws the warning or end mark and its percentage text
// for a box whose front face spans [left, right) with the empty part from
// top to yLevel and its foot at bottom. Fills data.mark.
void DrawInkMeterMark(HDC hDC, CInkMeterData& data, const RECT& rcFront, int yLevel, int nShown) noexcept;
// The mark id of the last command (0 when it draws none).
int InkMeterMarkBase(const CInkMeterData& data) noexcept;

LRESULT CALLBACK InkMeterWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Small drawing helpers shared by the meter's paint files.
namespace inkmeterdraw {
void Fill(HDC hDC, const RECT& rc, COLORREF cr) noexcept;
void Line(HDC hDC, int x1, int y1, int x2, int y2, COLORREF cr) noexcept;
void FillPolygon(HDC hDC, const POINT* pts, int cPts, COLORREF cr) noexcept;
// A 50 % checkerboard of two colours over the rectangle.
void Checker(HDC hDC, const RECT& rc, COLORREF cr1, COLORREF cr2) noexcept;
}  // namespace inkmeterdraw
