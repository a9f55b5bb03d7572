// The track bar's window procedure: its commands, mouse, keyboard, focus and
// the thread's message-filter hook that hands arrow keys to the bar they are
// meant for before a dialog's loop takes them for navigation.
#include "dialogs/trackbar.h"

#include <memory>
#include <new>

#include "dialogs/inkmeter.h"
#include "dialogs/trackbardata.h"
#include "statuswindow/gdiobjects.h"

namespace {

// Timer id for arrow-key auto-repeat. OnKeyDown starts it at 100 ms, WM_TIMER tests for it, and
// StopRepeat and OnDestroy kill it.
constexpr UINT_PTR kRepeatTimer = 99;

// The first extra long of the window holds the bar's data, which OnCreate stores. It is null
// before WM_CREATE and after OnDestroy clears it.
CTrackBarData* DataOf(HWND hWnd) noexcept { return reinterpret_cast<CTrackBarData*>(GetWindowLongPtrW(hWnd, 0)); }

// ---------------------------------------------------------------- the hook

// One filter hook per thread, shared by the thread's track bars: a hook per
// bar would hand every arrow key once to the bar for each bar in the dialog.
// It acts only for windows of this class that are alive and registered.
thread_local HHOOK t_hHook = nullptr;
// Counts the bars on this thread that joined t_hHook. LeaveHook removes the hook when the count
// falls to zero.
thread_local int t_cBars = 0;

// Only a WM_KEYDOWN of one of the four arrow keys, VK_LEFT through VK_DOWN, aimed at a registered
// bar is handled. The key is sent straight to the bar, so the thumb moves before the dialog's loop
// sees the message. Every other message passes down the chain untouched.
LRESULT CALLBACK FilterHook(int nCode, WPARAM wParam, LPARAM lParam) {
    const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
    if (nCode < 0 || !pMsg || pMsg->message != WM_KEYDOWN || pMsg->wParam < VK_LEFT || pMsg->wParam > VK_DOWN)
        return CallNextHookEx(t_hHook, nCode, wParam, lParam);
    // Our class only: a window of the same name from another module keeps
    // something else behind its first long.
    const HWND hWnd = pMsg->hwnd;
    if (!hWnd || static_cast<ULONG_PTR>(GetClassLongPtrW(hWnd, GCLP_WNDPROC)) != reinterpret_cast<ULONG_PTR>(&TrackBarWndProc))
        return CallNextHookEx(t_hHook, nCode, wParam, lParam);
    const CTrackBarData* pData = DataOf(hWnd);
    // The data must point back to this window and carry this thread's hook. A bar whose JoinHook
    // failed has a null hHook and is skipped.
    if (!pData || pData->hWnd != hWnd || pData->hHook != t_hHook)   // not a bar registered with this hook
        return CallNextHookEx(t_hHook, nCode, wParam, lParam);
    wchar_t szClass[32] = {};
    GetClassNameW(hWnd, szClass, 32);
    // The class name is the last check. A name longer than 31 characters is cut short by the
    // buffer and then compares unequal.
    if (lstrcmpW(szClass, kTrackBarClass) != 0) return CallNextHookEx(t_hHook, nCode, wParam, lParam);
    // The handle is copied before the send because the bar's procedure may run LeaveHook during
    // it, which clears t_hHook.
    const HHOOK hHook = t_hHook;
    SendMessageW(hWnd, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    const bool fBackward = pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP;
    return CallNextHookEx(hHook, fBackward ? -1 : nCode, wParam, lParam);
}

// Installs the hook on the first call on a thread and counts each bar that joins. If installing
// fails, it returns null without counting, so that bar is never counted off later.
HHOOK JoinHook() noexcept {
    // A hook for a thread of this process whose procedure is in this process
    // takes no module.
    if (!t_hHook) t_hHook = SetWindowsHookExW(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
    if (t_hHook) ++t_cBars;
    return t_hHook;
}

// Clearing d.hHook first makes a second call for the same bar return at once. The last bar to
// leave unhooks and resets the thread's state.
void LeaveHook(CTrackBarData& d) noexcept {
    if (!d.hHook) return;
    d.hHook = nullptr;
    if (--t_cBars > 0) return;
    UnhookWindowsHookEx(t_hHook);
    t_hHook = nullptr;
    t_cBars = 0;
}

// ---------------------------------------------------------------- moves

void Notify(const CTrackBarData& d) noexcept {
    // Sends WM_HSCROLL to the parent with the absolute value, for example nBase 10 plus nPos 3
    // gives 13. With TBC_NOTIFYPOSITION set, the value goes in the low word of wParam and the
    // bar's handle in lParam. Otherwise it goes in the low word of lParam.
    const HWND hParent = GetParent(d.hWnd);
    if (!hParent) return;
    const int nAbsolute = d.nBase + d.nPos;
    if (d.nNotifyPosition)
        SendMessageW(hParent, WM_HSCROLL, MAKEWPARAM(LOWORD(nAbsolute), 8), reinterpret_cast<LPARAM>(d.hWnd));
    else
        SendMessageW(hParent, WM_HSCROLL, SB_LINELEFT,
                     MAKELPARAM(LOWORD(nAbsolute), LOWORD(reinterpret_cast<UINT_PTR>(d.hWnd))));
}

// Invalidates the parent's area beneath the bar with erasing, so the background under the bar is
// redrawn too. Without a parent only the bar itself is repainted.
void InvalidateInParent(const CTrackBarData& d) noexcept {
    const HWND hParent = GetParent(d.hWnd);
    if (!hParent) {
        InvalidateRect(d.hWnd, nullptr, FALSE);
        return;
    }
    RECT rc;
    GetWindowRect(d.hWnd, &rc);
    // Treats the rectangle as two points and maps them from screen to parent client coordinates.
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(hParent, &rc, TRUE);
}

// Positions are held relative to nBase, so the valid range is 0 to nSpan.
int Clamp(const CTrackBarData& d, int n) noexcept { return n < 0 ? 0 : n > d.nSpan ? d.nSpan : n; }

// An unchanged position returns early, so no notification is sent. Only the strip between the old
// and new thumb is redrawn, widened by nHalf on each side. For example, an old x of 40, a new x of
// 60 and nMetricD of 10 give nHalf 6, so the strip runs from 34 to 67.
void Move(CTrackBarData& d, int nNew) noexcept {
    if (nNew == d.nPos) return;
    const int nOldX = d.nThumbX;
    d.nPrevPos = d.nPos;
    d.nPos = nNew;
    d.nThumbX = TrackBarPositionX(d, nNew);
    const int nHalf = d.nMetricD / 2 + 1;
    RECT rc{(nOldX < d.nThumbX ? nOldX : d.nThumbX) - nHalf, d.nTrackY + d.nMetricB - 9,
            (nOldX > d.nThumbX ? nOldX : d.nThumbX) + nHalf + 1, d.nTrackY - d.nMetricC + 14};
    RedrawWindow(d.hWnd, &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Notify(d);
}

// One unit toward the minimum (fUp false) or the maximum; while dragging, the
// position nearest one pixel away.
int OneStep(const CTrackBarData& d, bool fUp) noexcept {
    if (d.nDragging) return TrackBarNearestPosition(d, d.nThumbX + (fUp ? 1 : -1));
    return Clamp(d, d.nPos + (fUp ? 1 : -1));
}

// Right and Down step toward the maximum, while Left and Up step toward the minimum.
bool IsUpKey(int nKey) noexcept { return nKey == VK_RIGHT || nKey == VK_DOWN; }

// Returns the key state machine to idle and clears nKeyHeld, so the next focus loss is handled
// normally.
void StopRepeat(CTrackBarData& d) noexcept {
    KillTimer(d.hWnd, kRepeatTimer);
    d.nKeyState = 0;
    d.nKeyHeld = 0;
}

// ---------------------------------------------------------------- commands

void SetRange(CTrackBarData& d, int nMin, int nMax) noexcept {
    if (nMax <= nMin) {   // equal values give 0..1; a reversed range would give a negative span
        nMin = 0;
        nMax = 1;
    }
    // nPos is kept as it is and not clamped to the new span. Only the thumb's x is recomputed.
    d.nBase = nMin;
    d.nSpan = nMax - nMin;
    d.nMinimum = 0;
    ComputeTrackBarMapping(d);
    d.nThumbX = TrackBarPositionX(d, d.nPos);
}

LRESULT OnCommand(CTrackBarData& d, WPARAM wParam, LPARAM lParam) noexcept {
    switch (wParam) {
    // LOWORD and HIWORD are unsigned, so both bounds fall in 0 to 65535.
    case TBC_SETRANGE: SetRange(d, LOWORD(lParam), HIWORD(lParam)); return 0;
    case TBC_SETUSERVALUE: d.nPage = static_cast<int>(lParam); return 0;
    case TBC_SETPOS: {
        int n = static_cast<int>(lParam) - d.nBase;
        // An out-of-range value falls to the minimum, not to the nearest end. For example, nBase
        // 10 and nSpan 20 with lParam 35 give n 25, which becomes 0. This sends no notification,
        // unlike Move.
        if (n < 0 || n > d.nSpan) n = 0;
        d.nPrevPos = d.nPos;
        d.nPos = n;
        d.nThumbX = TrackBarPositionX(d, n);
        InvalidateRect(d.hWnd, nullptr, FALSE);
        return 0;
    }
    case TBC_GETPOS: return d.nBase + d.nPos;
    case TBC_SHOWTICKS: d.nTicksOn = static_cast<int>(lParam); InvalidateRect(d.hWnd, nullptr, FALSE); return 0;
    case TBC_SETMARK: {
        const int n = static_cast<int>(lParam) - d.nBase;
        const bool fInside = n >= 0 && n <= d.nSpan;
        // -1 means no mark, and the command then returns 0.
        d.nMark = fInside ? n : -1;
        InvalidateRect(d.hWnd, nullptr, FALSE);
        return fInside ? 1 : 0;
    }
    case TBC_SETTICFREQ:
        d.nTickFreq = lParam > 0 ? static_cast<int>(lParam) : 1;   // a frequency of 0 would divide by zero
        InvalidateRect(d.hWnd, nullptr, FALSE);
        return 0;
    case TBC_STEP:
        // lParam 0 steps down and 1 steps up. A step at either end, or any other value, does
        // nothing.
        if (lParam == 0 && d.nPos > 0) Move(d, d.nPos - 1);
        else if (lParam == 1 && d.nPos < d.nSpan) Move(d, d.nPos + 1);
        return 0;
    case TBC_SETMAX: SetRange(d, d.nBase, static_cast<int>(lParam)); return 0;
    case TBC_GETMAX: return d.nBase + d.nSpan;
    case TBC_NOTIFYPOSITION: d.nNotifyPosition = 1; return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------- input

bool InThumb(const CTrackBarData& d, int x, int y) noexcept {
    // Hit box around the thumb: x within 5 of nThumbX narrowed by nMetricA, and y from
    // nTrackY-8+nMetricB to nTrackY+12-nMetricC.
    return x >= d.nThumbX - 5 + d.nMetricA && x <= d.nThumbX + 5 - d.nMetricA && y >= d.nTrackY - 8 + d.nMetricB &&
           y <= d.nTrackY + 12 - d.nMetricC;
}

// A click on the thumb starts a drag with capture. A click at or left of the thumb's x pages back
// by nPage, and a click to its right pages forward. The bar takes focus in every case.
void OnLButtonDown(CTrackBarData& d, int x, int y) noexcept {
    if (InThumb(d, x, y)) {
        SetCapture(d.hWnd);
        d.nDragging = 1;
        InvalidateRect(d.hWnd, nullptr, FALSE);
        UpdateWindow(d.hWnd);
    } else if (x <= d.nThumbX) {
        if (d.nPos != 0) Move(d, Clamp(d, d.nPos - d.nPage));
    } else if (d.nPos != d.nSpan) {
        Move(d, Clamp(d, d.nPos + d.nPage));
    }
    if (GetFocus() != d.hWnd) SetFocus(d.hWnd);
}

// x comes from the cursor's screen position minus the window's left edge, not from lParam.
// Dragging past an end where the position already sits is ignored.
void OnMouseMove(CTrackBarData& d, WPARAM wParam) noexcept {
    if (!(wParam & MK_LBUTTON) || !d.nDragging) return;
    POINT pt;
    RECT rcWindow;
    if (!GetCursorPos(&pt) || !GetWindowRect(d.hWnd, &rcWindow)) return;
    const int x = pt.x - rcWindow.left;
    if (x < d.nThumbX && d.nPos == 0) return;
    if (x > d.nThumbX && d.nPos == d.nSpan) return;
    Move(d, TrackBarNearestPosition(d, x));
}

void OnLButtonUp(CTrackBarData& d) noexcept {
    if (!d.nDragging) return;
    d.nDragging = 0;
    ReleaseCapture();
    InvalidateInParent(d);
}

// While dragging, PgUp, PgDn, Home and End move one pixel step instead of a page or to an end.
// Arrow keys drive a state machine: 0 is idle, 1 is one key down and stepped once, 2 is the repeat
// timer running, and 3 is a second arrow taking over.
void OnKeyDown(CTrackBarData& d, int nKey, LPARAM lParam) noexcept {
    switch (nKey) {
    case VK_PRIOR: Move(d, d.nDragging ? OneStep(d, false) : Clamp(d, d.nPos - d.nPage)); return;
    case VK_NEXT: Move(d, d.nDragging ? OneStep(d, true) : Clamp(d, d.nPos + d.nPage)); return;
    case VK_END: Move(d, d.nDragging ? OneStep(d, true) : d.nSpan); return;
    case VK_HOME: Move(d, d.nDragging ? OneStep(d, false) : 0); return;
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: break;
    default: return;
    }
    d.nKeyHeld = 1;
    d.nLastKey = nKey;
    // Bit 30 is the key's previous state, which is set on auto-repeated key-downs.
    const bool fRepeat = (lParam & (1 << 30)) != 0;
    switch (d.nKeyState) {
    case 0:
        // A repeat arriving while idle belongs to a key that was already held and is ignored.
        if (fRepeat) return;
        d.nKeyState = 1;
        d.nCurrentKey = nKey;
        Move(d, OneStep(d, IsUpKey(nKey)));
        return;
    case 1:
        if (fRepeat && nKey == d.nCurrentKey) {
            d.nKeyState = 2;
            // From here on, the timer rather than the key repeats drives further moves.
            SetTimer(d.hWnd, kRepeatTimer, 100, nullptr);
        }
        return;
    case 2:
        // Another arrow takes over the direction, since WM_TIMER steps by nCurrentKey.
        if (nKey != d.nCurrentKey) {
            d.nKeyState = 3;
            d.nCurrentKey = nKey;
        }
        return;
    default: return;
    }
}

// In state 3, releasing the newer key stops the repeat. Releasing the older key returns to state 2
// while still moving in the newer key's direction.
void OnKeyUp(CTrackBarData& d, int nKey) noexcept {
    switch (d.nKeyState) {
    case 1:
        d.nKeyState = 0;
        d.nKeyHeld = 0;
        return;
    case 2:
        if (nKey == d.nCurrentKey) StopRepeat(d);
        return;
    case 3:
        if (nKey == d.nCurrentKey) StopRepeat(d);
        else d.nKeyState = 2;
        return;
    default: return;
    }
}

void OnKillFocus(CTrackBarData& d) noexcept {
    if (d.nKeyHeld == 1) {   // a dialog took the arrow key for navigation: the key was ours
        // WM_SETFOCUS then sees nKeyHeld and clears it without repainting.
        SetFocus(d.hWnd);
        return;
    }
    // A real loss of focus ends the repeat and any drag, then repaints without the focus look.
    StopRepeat(d);
    if (d.nDragging) {
        d.nDragging = 0;
        ReleaseCapture();
    }
    d.nFocused = 0;
    InvalidateRect(d.hWnd, nullptr, FALSE);
}

void Paint(const CTrackBarData& d, HDC hWindow) noexcept {
    const int cx = d.rcClient.right - d.rcClient.left, cy = d.rcClient.bottom - d.rcClient.top;
    if (cx <= 0 || cy <= 0) return;
    // Drawing goes to an off-screen bitmap that one BitBlt copies over. WM_ERASEBKGND is skipped
    // because of this.
    CMemoryDC memDC(CreateCompatibleDC(hWindow));
    CBitmap image(CreateCompatibleBitmap(hWindow, cx, cy));
    if (!memDC || !image) return;
    // Declared last, sel is destroyed first, so the bitmap is deselected before the DC and bitmap
    // are freed.
    CSelectScope sel(memDC.Get(), image.Get());
    PaintTrackBar(memDC.Get(), d);
    BitBlt(hWindow, 0, 0, cx, cy, memDC.Get(), 0, 0, SRCCOPY);
}

LRESULT OnCreate(HWND hWnd) noexcept {
    std::unique_ptr<CTrackBarData> pData(new (std::nothrow) CTrackBarData);
    // Returning -1 from WM_CREATE makes window creation fail.
    if (!pData) return -1;
    pData->hWnd = hWnd;
    RECT rc;
    GetClientRect(hWnd, &rc);
    InitTrackBarMetrics(*pData, rc);
    pData->hHook = JoinHook();
    // The pointer is stored only once the metrics and hook are set. A bar whose JoinHook failed
    // still works, just without the hook.
    SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(pData.release()));
    return 0;
}

void OnDestroy(HWND hWnd) noexcept {
    // The data is freed when OnDestroy returns. The window long is cleared first, so later
    // messages fall to DefWindowProcW.
    std::unique_ptr<CTrackBarData> pData(DataOf(hWnd));
    SetWindowLongPtrW(hWnd, 0, 0);
    KillTimer(hWnd, kRepeatTimer);
    if (pData->nDragging && GetCapture() == hWnd) ReleaseCapture();
    LeaveHook(*pData);
}

}  // namespace

LRESULT CALLBACK TrackBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE is handled before the data lookup because no data exists yet.
    if (uMsg == WM_CREATE) return OnCreate(hWnd);
    CTrackBarData* pData = DataOf(hWnd);
    if (!pData) return DefWindowProcW(hWnd, uMsg, wParam, lParam);   // before WM_CREATE or after WM_DESTROY
    CTrackBarData& d = *pData;
    switch (uMsg) {
    case WM_DESTROY: OnDestroy(hWnd); return 0;
    case WM_USER: return OnCommand(d, wParam, lParam);
    case WM_SETFOCUS:
        d.nFocused = 1;
        if (d.nKeyHeld == 1) d.nKeyHeld = 0;
        else InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS: OnKillFocus(d); return 0;
    case WM_ENABLE:
        d.nEnabled = wParam ? 1 : 0;
        InvalidateInParent(d);
        return 0;
    case WM_ERASEBKGND: return 1;   // the paint covers every pixel
    case WM_PAINT: {
        CPaintScope paint(hWnd);
        Paint(d, paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT: Paint(d, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(d, static_cast<int>(wParam), lParam); return 0;
    case WM_KEYUP: OnKeyUp(d, static_cast<int>(wParam)); return 0;
    case WM_TIMER:
        // Each tick moves one step in the direction of nCurrentKey.
        if (wParam == kRepeatTimer) Move(d, OneStep(d, IsUpKey(d.nCurrentKey)));
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(d, wParam); return 0;
    case WM_LBUTTONDOWN:
        // Casting to short keeps coordinates left of or above the client area negative.
        OnLButtonDown(d, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(d); return 0;
    default: return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}
