// The ink meters of the window demo: a row of each drawing family (single
// level, cartridges, single inks, tanks, 3-D tanks) at several levels and
// colours, with the marks from the resource library, and a track bar.
#include "tools/windemo/meterdemo.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "dialogs/inkmeter.h"
#include "dialogs/trackbar.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// One slot assignment: index n into InkMeterParam::nSlot, with value v.
struct CSlot { int n; int v; };

// Builds a zeroed parameter block, fills the given slots and, when nModuleSlot is 0 or more,
// attaches the module there. SendMessageW returns only after the meter has handled it, so the
// stack block stays valid. For example {{1, 65}} sets slot 1 to 65 and leaves the rest 0.
void Send(HWND hMeter, int nCommand, std::initializer_list<CSlot> slots, HMODULE hModule = nullptr, int nModuleSlot = -1) {
    InkMeterParam p{};
    for (const CSlot& s : slots) p.nSlot[s.n] = s.v;
    if (nModuleSlot >= 0) SetInkMeterModule(p, nModuleSlot, hModule);
    SendMessageW(hMeter, WM_USER, static_cast<WPARAM>(nCommand), reinterpret_cast<LPARAM>(&p));
}

LRESULT CALLBACK RowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// After the first row RegisterClassW fails because the class exists. The result is ignored and
// windows keep using the first registration.
HWND MakeRow(const wchar_t* pszTitle, int cx, int cy) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"LumDemoMeterRow";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"LumDemoMeterRow", pszTitle, WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, cx, cy, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND Meter(HWND hRow, int x, int cx, int cy) {
    return CreateWindowExW(0, kInkMeterClass, L"", WS_CHILD | WS_VISIBLE, x, 10, cx, cy, hRow, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The row is destroyed whether or not it was captured; the function returns 1 when there is no
// picture.
int CaptureRow(HWND hRow, const wchar_t* pszName, const char* pszWhat) {
    CPicture pic;
    std::wstring sPath;
    if (CaptureWindow(hRow, pic)) sPath = SavePicture(pic, pszName);
    DestroyWindow(hRow);
    std::printf("%-28s %ls\n", pszWhat, sPath.empty() ? L"no picture" : sPath.c_str());
    return sPath.empty() ? 1 : 0;
}

// Single level at 0, 50 and 100, low and out with their marks, the mark
// checkerboard, opaque on white and black, and disabled.
int ShowLevels(HMODULE hRes) {
    // Nine meters at a 70-pixel pitch plus 20 for the margins: 9 * 70 + 20 = 650.
    HWND hRow = MakeRow(L"Ink meter: single level", 9 * 70 + 20, 170);
    int x = 10;
    // Creates the next meter at x, moves x on by 70 and initialises it as a single level, with the
    // resource module in slot 2.
    auto next = [&] { HWND h = Meter(hRow, x, 60, 120); x += 70; Send(h, IMC_INIT_LEVEL, {{0, 1}}, hRes, 2); return h; };
    for (int nLevel : {0, 50, 100}) Send(next(), IMC_LEVEL, {{1, nLevel}});
    SendMessageW(next(), WM_USER, IMC_LEVEL_LOW, 0);
    SendMessageW(next(), WM_USER, IMC_LEVEL_END, 0);
    Send(next(), IMC_LEVEL_MARK, {{1, 100}, {68, 1}, {69, 1}});
    for (int crBack : {0xFFFFFF, 0x000000}) {
        HWND h = Meter(hRow, x, 60, 120);
        x += 70;
        // Command 26 goes before IMC_INIT_LEVEL, and slot 0 carries the background colour.
        Send(h, 26, {{0, crBack}});
        Send(h, IMC_INIT_LEVEL, {{0, 1}}, hRes, 2);
        Send(h, IMC_LEVEL, {{1, 65}});
    }
    HWND hOff = next();
    Send(hOff, IMC_LEVEL, {{1, 65}});
    // Disabled after its level is set, so the dimmed drawing shows a level.
    EnableWindow(hOff, FALSE);
    return CaptureRow(hRow, L"ink_meter_levels", "ink meter, single level");
}

// The cartridge layouts 2 to 8 at mixed levels, then layout 4 low and out.
int ShowCartridges(HMODULE hRes) {
    // Seven layouts plus low and out make nine meters: 9 * 110 + 20 = 1010.
    HWND hRow = MakeRow(L"Ink meter: cartridges", 9 * 110 + 20, 150);
    int x = 10;
    for (int nLayout = 2; nLayout <= 8; ++nLayout) {
        HWND h = Meter(hRow, x, 100, 100);
        x += 110;
        Send(h, IMC_INIT_CARTRIDGES, {{0, nLayout}}, hRes, 2);
        Send(h, IMC_CARTRIDGES, {{2, 70}, {3, 80}, {4, 60}, {5, 90}, {6, 75}, {7, 85}});
    }
    HWND hLow = Meter(hRow, x, 100, 100);
    x += 110;
    Send(hLow, IMC_INIT_CARTRIDGES, {{0, 4}}, hRes, 2);
    SendMessageW(hLow, WM_USER, IMC_CARTRIDGES_LOW, 0);
    HWND hEnd = Meter(hRow, x, 100, 100);
    Send(hEnd, IMC_INIT_CARTRIDGES, {{0, 4}}, hRes, 2);
    SendMessageW(hEnd, WM_USER, IMC_CARTRIDGES_END, 0);
    return CaptureRow(hRow, L"ink_meter_cartridges", "ink meter, cartridges");
}

// The twelve ink kinds of the single-ink family, each at its own level; the
// last two low with the percentage.
int ShowInks(HMODULE hRes) {
    // Twelve meters at a 60-pixel pitch: 12 * 60 + 20 = 740.
    HWND hRow = MakeRow(L"Ink meter: single inks", 12 * 60 + 20, 170);
    for (int nKind = 1; nKind <= 12; ++nKind) {
        HWND h = Meter(hRow, 10 + (nKind - 1) * 60, 54, 120);
        Send(h, 9, {{0, nKind}}, hRes, 2);
        InkMeterParam p{};
        // The level goes into the slot named by the kind. For example kind 3 gives 100 - 21 = 79,
        // and kind 10 gives 30. Kinds 11 and 12 are set to 12 with command 11 instead of 10.
        p.nSlot[nKind] = nKind >= 11 ? 12 : 100 - nKind * 7;
        SendMessageW(h, WM_USER, nKind >= 11 ? 11 : 10, reinterpret_cast<LPARAM>(&p));
    }
    return CaptureRow(hRow, L"ink_meter_inks", "ink meter, single inks");
}

// Tanks: full scale 100 and 60 (top and bottom), low with the percentage,
// out; then the 3-D tanks at several levels, low, out and dimmed.
int ShowTanks(HMODULE hRes) {
    HWND hRow = MakeRow(L"Ink meter: tanks", 10 * 70 + 20, 150);
    int x = 10;
    // Each tank is initialised with the kind, full scale and alignment in slots 0 and 67 to 69,
    // and the resource module in slot 64.
    auto tank = [&](int nCommand, int nKind, int nFull, int nAlign) {
        HWND h = Meter(hRow, x, 60, 100);
        x += 70;
        Send(h, nCommand, {{0, nKind}, {66, 1}, {67, nFull}, {68, nAlign}, {69, -1}}, hRes, 64);
        return h;
    };
    Send(tank(13, 2, 100, 0), 14, {{1, 70}});
    Send(tank(13, 3, 60, 1), 14, {{1, 70}});
    Send(tank(13, 4, 100, 0), 15, {{1, 12}, {68, 1}});
    Send(tank(13, 9, 100, 0), 16, {});
    Send(tank(IMC_INIT_TANK, 1, 100, 0), IMC_TANK_LEVEL, {{1, 80}});
    Send(tank(IMC_INIT_TANK, 2, 100, 0), IMC_TANK_LEVEL, {{1, 45}});
    Send(tank(IMC_INIT_TANK, 3, 100, 0), IMC_TANK_LEVEL, {{1, 100}});
    Send(tank(IMC_INIT_TANK, 4, 100, 0), 23, {{1, 9}, {68, 1}});
    Send(tank(IMC_INIT_TANK, 5, 100, 0), 24, {});
    Send(tank(IMC_INIT_TANK, 10, 100, 0), 25, {{1, 60}, {68, 1}, {69, 1}});
    return CaptureRow(hRow, L"ink_meter_tanks", "ink meter, tanks");
}

int ShowTrackBar() {
    HWND hRow = MakeRow(L"Track bar", 280, 100);
    HWND hBar = CreateWindowExW(0, kTrackBarClass, L"", WS_CHILD | WS_VISIBLE, 10, 10, 250, 30, hRow, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    // MAKELPARAM packs the range 0 to 20 into the low and high words. Ticks then fall every 2
    // steps, with the mark at 15 and the thumb at 6.
    SendMessageW(hBar, WM_USER, TBC_SETRANGE, MAKELPARAM(0, 20));
    SendMessageW(hBar, WM_USER, TBC_SHOWTICKS, 1);
    SendMessageW(hBar, WM_USER, TBC_SETTICFREQ, 2);
    SendMessageW(hBar, WM_USER, TBC_SETMARK, 15);
    SendMessageW(hBar, WM_USER, TBC_SETPOS, 6);
    return CaptureRow(hRow, L"track_bar", "track bar");
}

}  // namespace

int ShowInkMeters(HMODULE hRes) {
    const HINSTANCE hSelf = GetModuleHandleW(nullptr);
    // The meter classes are registered before any row is built and unregistered only after every
    // row has been destroyed.
    RegisterMeterClasses(hSelf);
    // Each part adds 1 when its picture is missing, so the result ranges from 0 to 5.
    int nFailed = ShowLevels(hRes) + ShowCartridges(hRes) + ShowInks(hRes) + ShowTanks(hRes) + ShowTrackBar();
    UnregisterMeterClasses(hSelf);
    return nFailed;
}
