// Where the status window stands: centred, or at the position remembered
// per printer for popup and progress starts.
#include "foundation/registrykey.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"

// Without position memory the window is centred: x = (left + screen width - right) / 2, so a
// 400-wide window on a 1920 screen lands at 760. With memory, the per-printer PopupPOSX/Y pair is
// read, any off-screen axis is replaced by ComputePopupPosition, and a replaced pair is written
// back for the next start.
void CDetail::SetWindowPosition() noexcept {
    RECT rc{};
    if (!m_hWnd || !GetWindowRect(m_hWnd, &rc)) return;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (!m_fPositionMemory) {
        const int x = (rc.left + GetSystemMetrics(SM_CXSCREEN) - rc.right) / 2;
        const int y = (rc.top + GetSystemMetrics(SM_CYSCREEN) - rc.bottom) / 2;
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        return;
    }
    CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ | KEY_WRITE);
    if (m_strPrinterKey.IsEmpty() || !key.IsOpen()) return;
    const int x = static_cast<int>(key.QueryDWORD(L"PopupPOSX", LUM_POS_UNSET));
    const int y = static_cast<int>(key.QueryDWORD(L"PopupPOSY", LUM_POS_UNSET));
    const int cxFull = GetSystemMetrics(SM_CXFULLSCREEN);
    // SM_CYFULLSCREEN leaves out the caption height, which is added back here.
    const int cyFull = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const PopupPosition p = ComputePopupPosition(x, y, cx, cy, cxFull, cyFull, ViewType());
    SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    if (p.fFallback) {
        key.SetDWORD(L"PopupPOSX", static_cast<DWORD>(p.x));
        key.SetDWORD(L"PopupPOSY", static_cast<DWORD>(p.y));
    }
}

// Stores the top-left corner; a negative coordinate is kept as its DWORD bit pattern and read back
// as int by SetWindowPosition.
void CDetail::RememberPosition() noexcept {
    RECT rc{};
    if (m_strPrinterKey.IsEmpty() || !GetWindowRect(m_hWnd, &rc)) return;
    CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ | KEY_WRITE);
    if (!key.IsOpen()) return;
    key.SetDWORD(L"PopupPOSX", static_cast<DWORD>(rc.left));
    key.SetDWORD(L"PopupPOSY", static_cast<DWORD>(rc.top));
}
