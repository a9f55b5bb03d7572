// Placeholder registration of the meter classes, so that templates holding
// them can be created; the controls' drawing and commands replace it.
#include "dialogs/inkmeter.h"

namespace {

LRESULT CALLBACK PlaceholderProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_USER) return 0;
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void RegisterOne(HINSTANCE hInstance, LPCWSTR pszClass) noexcept {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PlaceholderProc;
    wc.cbWndExtra = 40;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = pszClass;
    RegisterClassW(&wc);
}

}  // namespace

int RegisterMeterClasses(HINSTANCE hInstance) noexcept {
    RegisterOne(hInstance, kInkMeterClass);
    RegisterOne(hInstance, kTrackBarClass);
    return 1;
}

void UnregisterMeterClasses(HINSTANCE hInstance) noexcept {
    UnregisterClassW(kInkMeterClass, hInstance);
    UnregisterClassW(kTrackBarClass, hInstance);
}
