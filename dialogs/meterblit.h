// Copies an off-screen picture to a window in one step with one colour as a
// hole: where the picture has the key, what the window shows stays (mask
// from the key, window AND mask, picture AND NOT mask, OR of both).
#pragma once
#include <windows.h>

void CopyWithKey(HDC hWindow, HDC hImage, int cx, int cy, COLORREF crKey) noexcept;
