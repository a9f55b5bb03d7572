// The tray program's main window as other code meets it: the window class
// and title it is found by, and the two private messages it understands.
// Anything that sends the tray program a message checks the class first, so
// that a stale window handle reused by another program never receives it.
#pragma once
#include <windows.h>

#include <cwchar>

#include "foundation/sharedmap.h"   // kTrayWindowClass: the mapping's live check knows it too

inline constexpr wchar_t kTrayWindowName[] = L"LUM3 TrayIcon";

// Notification-icon callback (lParam: the mouse message).
inline constexpr UINT WM_USERTRAYICON = WM_USER + 100;
// "Read your icon setting again" (wParam 0, lParam the sender's icon index, unused).
inline constexpr UINT WM_USERRELOADICON = WM_USER + 200;
static_assert(WM_USERTRAYICON == 0x464 && WM_USERRELOADICON == 0x4C8);

// Whether the window is a tray program's main window (its class is ours).
inline bool IsTrayWindow(HWND hWnd) noexcept {
    if (!hWnd || !IsWindow(hWnd)) return false;
    wchar_t szClass[64] = {};
    if (GetClassNameW(hWnd, szClass, 64) <= 0) return false;
    return wcscmp(szClass, kTrayWindowClass) == 0;
}
