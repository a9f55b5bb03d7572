// The track bar ("NVTrackBarLIB"): a horizontal slider driven by WM_USER
// commands, moved by mouse and keyboard, reporting each move to its parent
// with WM_HSCROLL. Registered with the ink meter (RegisterMeterClasses).
#pragma once
#include <windows.h>

// WM_USER's wParam for the track bar; lParam as each says.
enum TrackBarCommand : int {
    TBC_SETRANGE = 0,        // low word minimum, high word maximum
    TBC_SETUSERVALUE = 1,    // page size
    TBC_SETPOS = 2,          // absolute position
    TBC_GETPOS = 3,
    TBC_SHOWTICKS = 4,       // 1 on
    TBC_SETMARK = 5,         // absolute position; 1 inside the range
    TBC_SETTICFREQ = 6,      // a tick every n units
    TBC_STEP = 7,            // 0 toward the minimum, 1 toward the maximum
    TBC_SETMAX = 8,          // absolute maximum
    TBC_GETMAX = 9,
    TBC_NOTIFYPOSITION = 11, // the position travels in wParam from now on
};

LRESULT CALLBACK TrackBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
