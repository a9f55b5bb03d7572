// Dialog bases: the run operations, the shared dialog-procedure trampoline
// and the double-byte font replacement.
#include "statuswindow/dialogbase.h"

namespace {

BOOL CALLBACK SetChildFont(HWND hChild, LPARAM lParam) {
    SendMessageW(hChild, WM_SETFONT, static_cast<WPARAM>(lParam), TRUE);
    return TRUE;
}

// X = (screen width - window width) / 2, the same for Y; integer division
// truncates toward zero, so a window larger than the screen gets a negative
// position that keeps it centred.
void CentreOnScreen(HWND hWnd, UINT uExtraFlags) noexcept {
    RECT rc{};
    if (!GetWindowRect(hWnd, &rc)) return;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | uExtraFlags);
}

// The part of WM_INITDIALOG both bases share, before the object's own
// WindowProc sees the message.
template <class TDialog>
void PrepareDialog(TDialog* pDlg, HWND hWnd, UINT uCentreFlags) noexcept {
    pDlg->m_hWnd = hWnd;
    pDlg->AttachControls(hWnd);
    SetWindowLongPtrW(hWnd, DWLP_USER, reinterpret_cast<LONG_PTR>(pDlg));
    pDlg->m_hReplacedFont = ReplaceDialogFont(hWnd);
    if (pDlg->m_hReplacedFont)
        EnumChildWindows(hWnd, SetChildFont, reinterpret_cast<LPARAM>(pDlg->m_hReplacedFont));
    CentreOnScreen(hWnd, uCentreFlags);
}

template <class TDialog>
INT_PTR Trampoline(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT uCentreFlags) noexcept {
    if (uMsg == WM_INITDIALOG) {
        auto* pDlg = reinterpret_cast<TDialog*>(lParam);
        // A dialog made without our creation parameter has no object to serve.
        if (!pDlg) return FALSE;
        PrepareDialog(pDlg, hWnd, uCentreFlags);
        return pDlg->WindowProc(hWnd, uMsg, wParam, lParam);
    }
    auto* pDlg = reinterpret_cast<TDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (uMsg == WM_DESTROY) {
        if (!pDlg) return 0;
        if (pDlg->m_hReplacedFont) {
            DeleteObject(pDlg->m_hReplacedFont);
            pDlg->m_hReplacedFont = nullptr;
        }
        return pDlg->WindowProc(hWnd, uMsg, wParam, lParam);
    }
    // Messages that arrive before WM_INITDIALOG (WM_SETFONT, notifications of
    // the controls being made) find no object yet.
    if (!pDlg) return -1;
    return pDlg->WindowProc(hWnd, uMsg, wParam, lParam);
}

// The template's module: the object's own, else the library-wide resource
// module, which the object then keeps.
HMODULE TemplateModule(HMODULE& hModule) noexcept {
    if (!hModule) hModule = LumDialogModule();
    return hModule;
}

}  // namespace

// ------------------------------------------------------------ font

HFONT ReplaceDialogFont(HWND hDlg) noexcept {
    // Single-byte systems keep the template's font.
    if (GetSystemMetrics(SM_DBCSENABLED) == 0) return nullptr;
    return BuildReplacementDialogFont(hDlg);
}

HFONT BuildReplacementDialogFont(HWND hDlg) noexcept {
    const auto hFont = reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
    if (!hFont) return nullptr;
    LOGFONTW lf{};
    if (!GetObjectW(hFont, sizeof lf, &lf)) return nullptr;
    if (wcscmp(lf.lfFaceName, L"MS Sans Serif") != 0 && wcscmp(lf.lfFaceName, L"Helv") != 0) return nullptr;

    // Point size of the template's font. Templates always give a negative
    // (character) height; a positive cell height is taken as the nearest
    // point size as well, which overstates it by the internal leading only.
    int nPoints = 0;
    if (lf.lfHeight != 0) {
        HDC hDC = GetDC(hDlg);
        const int nLogPixels = hDC ? GetDeviceCaps(hDC, LOGPIXELSY) : 96;
        if (hDC) ReleaseDC(hDlg, hDC);
        nPoints = MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, nLogPixels);
    }

    HGDIOBJ hStock = GetStockObject(DEFAULT_GUI_FONT);
    if (!hStock) hStock = GetStockObject(SYSTEM_FONT);
    if (!hStock) return nullptr;
    LOGFONTW lfNew{};
    if (!GetObjectW(hStock, sizeof lfNew, &lfNew)) return nullptr;
    if (nPoints != 8) {
        HDC hDC = GetDC(hDlg);
        const int nLogPixels = hDC ? GetDeviceCaps(hDC, LOGPIXELSY) : 96;
        if (hDC) ReleaseDC(hDlg, hDC);
        lfNew.lfHeight = -MulDiv(nPoints, nLogPixels, 72);
    }
    HFONT hNew = CreateFontIndirectW(&lfNew);
    if (hNew) SendMessageW(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(hNew), TRUE);
    return hNew;
}

// ------------------------------------------------------------ modeless

CModelessDialog::~CModelessDialog() = default;

int CModelessDialog::DoModal() noexcept {
    if (LOWORD(m_uTemplate) == 0) return -1;
    if (!TemplateModule(m_hModule)) return -1;
    // Only an owner this call disabled is enabled again at the end; one that
    // was disabled before stays so, even though EndDialog may have enabled it.
    bool fDisabledOwner = false;
    const bool fOwnerWasDisabled = m_hOwner && !IsWindowEnabled(m_hOwner);
    if (m_hOwner && !fOwnerWasDisabled) {
        EnableWindow(m_hOwner, FALSE);
        fDisabledOwner = true;
    }
    m_fEnding = false;
    HWND hWnd = CreateDialogParamW(m_hModule, MAKEINTRESOURCEW(LOWORD(m_uTemplate)), m_hOwner, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!hWnd) {
        if (fDisabledOwner) EnableWindow(m_hOwner, TRUE);
        return -1;
    }

    MSG msg{};
    BOOL bGot;
    while ((bGot = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        // A failed retrieval leaves msg undefined: end the loop as failed
        // rather than spin on the same error.
        if (bGot == -1) break;
        if (!PreTranslateMessage(&msg) && !IsDialogMessageW(hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A quit this dialog did not post belongs to a loop further out (an outer
    // dialog, or the caller's own loop): it ends this loop too, and is handed
    // on so that the outer loop sees it as well.
    const int nResult = bGot == -1 ? -1 : static_cast<int>(msg.wParam);
    const bool fForeignQuit = bGot == 0 && !m_fEnding;

    DestroyWindow(hWnd);
    m_hWnd = nullptr;
    if (fDisabledOwner) EnableWindow(m_hOwner, TRUE);
    else if (fOwnerWasDisabled && IsWindowEnabled(m_hOwner)) EnableWindow(m_hOwner, FALSE);
    if (fForeignQuit) PostQuitMessage(nResult);
    return nResult;
}

INT_PTR CModelessDialog::WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept { return 0; }
void CModelessDialog::AttachControls(HWND) noexcept {}
BOOL CModelessDialog::PreTranslateMessage(MSG*) noexcept { return FALSE; }

void CModelessDialog::EndModeless(int nCode) noexcept {
    m_fEnding = true;
    if (m_hWnd) EndDialog(m_hWnd, nCode);
    PostQuitMessage(nCode);
}

INT_PTR CALLBACK CModelessDialog::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Trampoline<CModelessDialog>(hWnd, uMsg, wParam, lParam, SWP_NOACTIVATE);
}

// ------------------------------------------------------------ modal

CModalDialog::~CModalDialog() = default;

INT_PTR CModalDialog::DoModal() noexcept {
    if (LOWORD(m_uTemplate) == 0) return -1;
    if (!TemplateModule(m_hModule)) return -1;
    return DialogBoxParamW(m_hModule, MAKEINTRESOURCEW(LOWORD(m_uTemplate)), m_hOwner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CModalDialog::WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept { return 0; }
void CModalDialog::AttachControls(HWND) noexcept {}

INT_PTR CALLBACK CModalDialog::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Trampoline<CModalDialog>(hWnd, uMsg, wParam, lParam, 0);
}
