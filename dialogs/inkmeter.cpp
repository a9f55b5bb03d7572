// The ink meter's window class: its commands, the per-window block behind
// the first window long, the click notification and the off-screen paint
// (the families are drawn by inkmeterpaint.cpp and inkmetertank.cpp).
#include "dialogs/inkmeter.h"

#include <memory>
#include <new>

#include "dialogs/inkmeterdata.h"
#include "dialogs/meterblit.h"
#include "dialogs/trackbar.h"

namespace {

// ---------------------------------------------------------------- commands

int Slot(const InkMeterParam* p, int n) noexcept { return p && n >= 0 && n < 70 ? p->nSlot[n] : 0; }

// Level n := slot n of the record, for slots the meter has.
void CopyLevel(CInkMeterData& d, const InkMeterParam* p, int n) noexcept {
    // A null record or a slot outside 1..kInkMeterSlots leaves the level as it was. The index
    // often comes from nType or nCurrent, which a record sets to any value, so the range check
    // keeps such an index away from the levels.
    if (p && n >= 1 && n <= kInkMeterSlots) d.nLevel[n] = p->nSlot[n];
}

// Takes the same range check as CopyLevel. It is called with nType or nCurrent as the index, so
// command 9 with type 200 writes no level at all.
void SetLevel(CInkMeterData& d, int n, int nValue) noexcept {
    if (n >= 1 && n <= kInkMeterSlots) d.nLevel[n] = nValue;   // a type or index from outside may be anything
}

// The cartridge slots of the layout: 2..6, or 2..7 for layout 7.
int LastCartridgeSlot(int nType) noexcept { return nType == 7 ? 7 : 6; }

// Layout 7 copies slots 2..7 and every other type copies 2..6. In the other layouts level 7 keeps
// whatever it held before.
void CopyCartridges(CInkMeterData& d, const InkMeterParam* p) noexcept {
    for (int n = 2; n <= LastCartridgeSlot(d.nType); ++n) CopyLevel(d, p, n);
}

// Covers the same slots as CopyCartridges but stores one value in each. The low command stores 5
// and the end command stores 0.
void SetCartridges(CInkMeterData& d, int nValue) noexcept {
    for (int n = 2; n <= LastCartridgeSlot(d.nType); ++n) d.nLevel[n] = nValue;
}

// Slots 68 and 69 are the mark kind and mark flag. With no record, the previous mark stays.
void SetMark(CInkMeterData& d, const InkMeterParam* p) noexcept {
    if (!p) return;
    d.nMarkKind = p->nSlot[68];
    d.nMarkFlag = p->nSlot[69];
}

// The level at the new current index (slot 66) is zeroed before nCurrent takes that index. The
// module is read pointer-sized from slot 64, so on 64-bit builds it also spans slot 65. Slots 68
// and 69 mean alignment and click id here, but mark kind and flag for the mark commands.
void InitTank(CInkMeterData& d, const InkMeterParam* p) noexcept {
    if (!p) return;   // a set-up without its record changes nothing
    d.nType = p->nSlot[0];
    SetLevel(d, p->nSlot[66], 0);
    d.hModule = GetInkMeterModule(*p, 64);
    d.nCurrent = p->nSlot[66];
    d.nFullScale = p->nSlot[67];
    d.nTankAlign = p->nSlot[68];
    d.nClickId = p->nSlot[69];
}

// Commands 0, 5 and 9 read the module from slot 2. On 64-bit builds it overlaps slot 3, so those
// commands put nothing else there.
void InitWithModule(CInkMeterData& d, const InkMeterParam* p) noexcept {
    if (!p) return;
    d.nType = p->nSlot[0];
    d.hModule = GetInkMeterModule(*p, 2);
}

}  // namespace

// Every command, even an unknown one, records itself and sets nEnabled to 1. This undoes the flag
// that WM_ENABLE(FALSE) cleared. The last command later picks the painter and decides which levels
// InkMeterShownLevel reads.
void ApplyInkMeterCommand(CInkMeterData& d, int nCommand, const InkMeterParam* p) noexcept {
    d.nLastCommand = nCommand;
    d.nEnabled = 1;
    switch (nCommand) {
    case IMC_INIT_LEVEL: InitWithModule(d, p); d.nLevel[1] = 0; break;
    case IMC_LEVEL: CopyLevel(d, p, 1); break;
    case IMC_LEVEL_LOW: d.nLevel[1] = 5; break;
    case IMC_LEVEL_END: d.nLevel[1] = 0; break;
    case IMC_INIT_CARTRIDGES:
        InitWithModule(d, p);
        for (int n = 2; n <= 7; ++n) d.nLevel[n] = 0;
        break;
    case IMC_CARTRIDGES: CopyCartridges(d, p); break;
    case IMC_CARTRIDGES_LOW:
        // Only layouts 2 and 3 take real values from the low command. Every other layout forces
        // each cartridge to 5.
        if (d.nType == 2 || d.nType == 3) CopyCartridges(d, p);
        else SetCartridges(d, 5);
        break;
    case IMC_CARTRIDGES_END: SetCartridges(d, 0); break;
    // Commands 9 to 12 index by the ink kind that 9 stores from slot 0. For example, with kind 3
    // command 10 copies record slot 3 into level 3.
    case 9: InitWithModule(d, p); SetLevel(d, d.nType, 0); break;
    case 10:
    case 11: CopyLevel(d, p, d.nType); break;
    case 12: SetLevel(d, d.nType, 0); break;
    case 13:
    // Commands 13 and 21 (and 14 and 22) leave the same state. They differ only in painter,
    // because Paint uses the tank drawer for 21..25.
    case IMC_INIT_TANK: InitTank(d, p); break;
    case 14:
    case IMC_TANK_LEVEL: CopyLevel(d, p, d.nCurrent); break;
    case 15:
    case 23:
        CopyLevel(d, p, d.nCurrent);
        // For these commands slot 68 is the percentage switch rather than a mark kind.
        if (p) d.nShowPercent = p->nSlot[68];
        break;
    case 16: SetLevel(d, d.nCurrent, 0); break;
    case 17: d.nShowPercent = 0; break;
    case 18:
    case 25: CopyLevel(d, p, d.nCurrent); SetMark(d, p); break;
    case IMC_LEVEL_MARK: CopyLevel(d, p, 1); SetMark(d, p); break;
    case IMC_CARTRIDGES_MARK: CopyCartridges(d, p); SetMark(d, p); break;
    // The 3-D tank's end command leaves level 1 at the current index, not 0.
    case 24: SetLevel(d, d.nCurrent, 1); break;
    case 26:
        d.nOpaque = 1;
        // The background colour comes from slot 0. A null record gives black (0).
        d.crBack = static_cast<COLORREF>(Slot(p, 0));
        break;
    case 27: d.nGrey = 1; break;
    default: break;   // 4 and unknown commands only change the last command
    }
    // Every level is clamped after every command. For example, 150 or 253 become 100 and -3
    // becomes 0, so painters always see 0..100.
    for (int n = 1; n <= kInkMeterSlots; ++n) {
        if (d.nLevel[n] > 100) d.nLevel[n] = 100;
        if (d.nLevel[n] < 0) d.nLevel[n] = 0;
    }
}

// Returns the single number the meter stands for, chosen by the last command. Commands 0 to 3 and
// 19 give level 1. The cartridge commands give the emptiest cartridge of the layout. Commands 9 to
// 12 read at nType and the tank commands read at nCurrent. Any other command gives 0.
int InkMeterShownLevel(const CInkMeterData& d) noexcept {
    const int c = d.nLastCommand;
    if ((c >= 0 && c <= 3) || c == 19) return d.nLevel[1];
    if ((c >= 5 && c <= 8) || c == 20) {
        int nFirst = 2, nLast = 1;   // an unknown layout shows nothing filled
        switch (d.nType) {
        case 2:
        case 3: {
            // Layouts 2 and 3 pair slot n with slot n+3. For example, layout 3 with levels 3=45
            // and 6=25 shows 25.
            const int a = d.nLevel[d.nType], b = d.nLevel[d.nType + 3];
            return a < b ? a : b;
        }
        case 4:
        case 6:
        case 7: nLast = d.nType; break;
        case 5:
        case 8: nLast = 5; break;
        default: return 0;
        }
        // Layouts 4, 6 and 7 scan slots 2..nType, while layouts 5 and 8 scan 2..5. For example,
        // layout 5 with 2..6 = 90, 80, 70, 60, 5 shows 60, because slot 6 is not scanned.
        int nMin = 100;
        for (int n = nFirst; n <= nLast; ++n)
            if (d.nLevel[n] < nMin) nMin = d.nLevel[n];
        return nMin;
    }
    if (c >= 9 && c <= 12) return d.Level(d.nType);
    if ((c >= 13 && c <= 16) || c == 18 || (c >= 21 && c <= 25)) return d.Level(d.nCurrent);
    return 0;
}

// Builds a 64-entry grey ramp. The caller owns the returned palette.
HPALETTE CreateInkMeterPalette() noexcept {
    struct {
        WORD wVersion;
        WORD wCount;
        PALETTEENTRY entries[64];
    } pal{};
    // The two WORDs and the entry array sit where LOGPALETTE's header and array sit, so the stack
    // block passes as one.
    pal.wVersion = 0x300;
    pal.wCount = 64;
    for (int n = 0; n < 64; ++n) {
        // MulDiv rounds, so entry 32 is 128 and entry 63 is 251; the ramp never reaches 255.
        const BYTE g = static_cast<BYTE>(MulDiv(n, 255, 64));
        pal.entries[n] = PALETTEENTRY{g, g, g, 0};
    }
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
}

namespace {

// ---------------------------------------------------------------- the window

CInkMeterData* DataOf(HWND hWnd) noexcept { return reinterpret_cast<CInkMeterData*>(GetWindowLongPtrW(hWnd, 0)); }

// A transparent meter is drawn over its parent: the parent repaints the area
// first so the key colour shows what lies beneath.
void InvalidateMeter(HWND hWnd, const CInkMeterData& d) noexcept {
    const HWND hParent = GetParent(hWnd);
    // An opaque meter, or one without a parent, only needs itself repainted.
    if (d.nOpaque || !hParent) {
        InvalidateRect(hWnd, nullptr, TRUE);
        return;
    }
    RECT rc;
    GetWindowRect(hWnd, &rc);
    // Converts the meter's screen rectangle into parent client coordinates. A meter at 10,10 sized
    // 60x100 invalidates 10,10 to 70,110 in its parent.
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(hParent, &rc, TRUE);
}

void Paint(HWND hWnd, CInkMeterData& d, HDC hWindow) noexcept {
    RECT rc;
    GetClientRect(hWnd, &rc);
    // Stored on each paint so the family and tank painters lay out against the current size.
    d.rcClient = rc;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // A zero-sized client has nothing to draw.
    if (cx <= 0 || cy <= 0) return;
    CMemoryDC memDC(CreateCompatibleDC(hWindow));
    CBitmap image(CreateCompatibleBitmap(hWindow, cx, cy));
    // If either GDI object fails, the window keeps whatever it showed before.
    if (!memDC || !image) return;
    {
        CSelectScope selImage(memDC.Get(), image.Get());
        CPaletteScope selPalette(memDC.Get(), d.palette.Get());
        {
            // The brush and pen are declared before their select scopes. The scopes therefore
            // restore the DC's originals before the objects are deleted.
            CBrush brush(CreateSolidBrush(d.crBack));
            CPen pen(CreatePen(PS_SOLID, 1, d.crBack));
            CSelectScope selBrush(memDC.Get(), brush.Get());
            CSelectScope selPen(memDC.Get(), pen.Get());
            // Rectangle leaves out the right and bottom edges, so +1 fills the whole client with
            // crBack.
            Rectangle(memDC.Get(), rc.left, rc.top, rc.right + 1, rc.bottom + 1);
        }
        // Cleared each paint so mark holds only what the current painter places. The tests read it
        // back after capturing.
        d.mark = CInkMeterMarkPlace{};
        if (d.nLastCommand >= 21 && d.nLastCommand <= 25) PaintInkMeterTank(memDC.Get(), d, hWnd);
        else PaintInkMeterFamily(memDC.Get(), d, hWnd);
        // The palette is realised in the background on the window DC and restored afterwards.
        HPALETTE hOld = d.palette ? SelectPalette(hWindow, d.palette.Get(), TRUE) : nullptr;
        if (hOld) RealizePalette(hWindow);
        if (d.nOpaque) BitBlt(hWindow, 0, 0, cx, cy, memDC.Get(), 0, 0, SRCCOPY);
        else CopyWithKey(hWindow, memDC.Get(), cx, cy, kInkMeterKey);
        if (hOld) SelectPalette(hWindow, hOld, TRUE);
    }
}

LRESULT OnCreate(HWND hWnd) noexcept {
    // Returning -1 from WM_CREATE makes window creation fail.
    std::unique_ptr<CInkMeterData> pData(new (std::nothrow) CInkMeterData);
    if (!pData) return -1;   // no block, no meter
    pData->palette.Reset(CreateInkMeterPalette());
    GetClientRect(hWnd, &pData->rcClient);
    // From here the window owns the block through its first long.
    SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(pData.release()));
    return 0;
}

void OnDestroy(HWND hWnd) noexcept {
    // Ownership comes back, so the block and its palette are deleted at scope end. The zeroed long
    // sends any later message to DefWindowProcW.
    std::unique_ptr<CInkMeterData> pData(DataOf(hWnd));   // the palette goes with the block
    SetWindowLongPtrW(hWnd, 0, 0);
}

}  // namespace

LRESULT CALLBACK InkMeterWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE is handled before DataOf because the long is still 0 at that point.
    if (uMsg == WM_CREATE) return OnCreate(hWnd);
    CInkMeterData* pData = DataOf(hWnd);
    if (!pData) return DefWindowProcW(hWnd, uMsg, wParam, lParam);   // before WM_CREATE or after WM_DESTROY
    switch (uMsg) {
    case WM_DESTROY:
        OnDestroy(hWnd);
        return 0;
    case WM_USER:
        // wParam is the command and lParam points at the record. lParam may be 0, in which case
        // the command reads no slots.
        ApplyInkMeterCommand(*pData, static_cast<int>(wParam), reinterpret_cast<const InkMeterParam*>(lParam));
        InvalidateMeter(hWnd, *pData);
        return 0;
    case WM_ENABLE:
        // Disabling zeroes every level. Only the next WM_USER command restores nEnabled, even if
        // the window stays disabled.
        pData->nEnabled = wParam ? 1 : 0;
        if (!wParam)
            for (int& n : pData->nLevel) n = 0;
        InvalidateMeter(hWnd, *pData);
        return 0;
    case WM_LBUTTONDOWN:
        // A click id of -1 means no notification. Otherwise the parent gets WM_COMMAND with the
        // id's low word, code 0 and the meter's handle.
        if (pData->nClickId != -1)
            SendMessageW(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(LOWORD(pData->nClickId), 0),
                         reinterpret_cast<LPARAM>(hWnd));
        return 0;
    case WM_ERASEBKGND:
        return 1;   // the paint covers every pixel
    case WM_PAINT: {
        CPaintScope paint(hWnd);
        Paint(hWnd, *pData, paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT:
        // The caller's DC arrives in wParam.
        Paint(hWnd, *pData, reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

namespace {

void RegisterOne(HINSTANCE hInstance, LPCWSTR pszClass, WNDPROC pfnProc) noexcept {
    WNDCLASSW wc{};
    // The whole meter is redrawn on any resize, since its layout depends on the client size.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = pfnProc;
    // The first pointer-sized slot of these 40 bytes holds the CInkMeterData pointer.
    wc.cbWndExtra = 40;
    wc.hInstance = hInstance;
    // 32512 is IDC_ARROW.
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = pszClass;
    // A failed registration, for example of a class already registered, is ignored.
    RegisterClassW(&wc);
}

}  // namespace

int RegisterMeterClasses(HINSTANCE hInstance) noexcept {
    RegisterOne(hInstance, kInkMeterClass, InkMeterWndProc);
    RegisterOne(hInstance, kTrackBarClass, TrackBarWndProc);
    return 1;
}

void UnregisterMeterClasses(HINSTANCE hInstance) noexcept {
    // UnregisterClassW fails while windows of the class still exist, so callers destroy their
    // meters first.
    UnregisterClassW(kInkMeterClass, hInstance);
    UnregisterClassW(kTrackBarClass, hInstance);
}
