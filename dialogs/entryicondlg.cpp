// The tray-icon entry question and its single-instance mutex.
#include "dialogs/entryicondlg.h"

#include <string>

#include "foundation/handles.h"
#include "foundation/refstring.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/launchtext.h"

namespace {

// KernelObjectName joins this prefix with the printer name, so each printer gets a mutex of its
// own.
constexpr wchar_t kMutexPrefix[] = L"ENTRY_ICON_DLG_MUOBJNAME_";
// Two bitmaps, so the picture alternates between them once per kFramePeriodMs.
constexpr UINT kEntryFrames[] = {IDB_TRAY_PREVIEW_1, IDB_TRAY_PREVIEW_OFF};

}  // namespace

// A null printer counts as an empty name, so every null caller shares one mutex name.
std::wstring EntryIconDlgMutexName(LPCWSTR pszPrinter) {
    return KernelObjectName(kMutexPrefix, pszPrinter ? pszPrinter : L"");
}

CEntryIconDlg::CEntryIconDlg(HMODULE hResource, UINT uTemplate, UINT nFrames, const UINT* pFrames) noexcept
    : CModalDialog(hResource, uTemplate) {
    if (!pFrames) return;
    // Caps the count, e.g. 10 frames become 8, so the copy stays inside m_frames; with null
    // pFrames m_nFrames stays 0 and OnInitDialog starts no animation.
    m_nFrames = nFrames < kMaxFrames ? nFrames : kMaxFrames;
    for (UINT i = 0; i < m_nFrames; ++i) m_frames[i] = pFrames[i];
}

// WindowProc stops the animation on OK or Cancel; this also stops it when the dialog ends any
// other way.
CEntryIconDlg::~CEntryIconDlg() { m_image.StopAnimation(); }

INT_PTR CEntryIconDlg::DoModal() noexcept { return CModalDialog::DoModal(); }

void CEntryIconDlg::AttachControls(HWND hWnd) noexcept {
    // m_hModule 0: the bitmap library, or the resource library without one.
    m_image.Attach(GetDlgItem(hWnd, kPictureId));
    m_hText = GetDlgItem(hWnd, kTextId);
}

BOOL CEntryIconDlg::OnInitDialog() noexcept {
    // Size and period are set before SetAnimation starts the frames.
    m_image.m_cx = kPictureCx;
    m_image.m_cy = kPictureCy;
    m_image.m_uPeriod = kFramePeriodMs;
    if (m_nFrames) m_image.SetAnimation(m_nFrames, m_frames);
    // A failed string load leaves the text control as the template has it, and the dialog is still
    // shown.
    try {
        CRefString sText;
        sText.LoadString(kTextString);
        if (m_hText) SetWindowTextW(m_hText, sText);
    } catch (...) {
    }
    // Another program may hold the foreground: then the question at least
    // comes to the top of the others without taking the focus.
    if (!SetForegroundWindow(m_hWnd)) {
        constexpr UINT uFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, uFlags);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, uFlags);
    }
    return TRUE;
}

INT_PTR CEntryIconDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        // Only OK and Cancel end the dialog; the EndDialog value becomes DoModal's result, which
        // RunEntryIconDialog passes on.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            m_image.StopAnimation();
            EndDialog(hWnd, LOWORD(wParam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int CEntryIconDlg::MultiEntryIconDlgCheck(LPCWSTR pszPrinter) noexcept {
    try {
        // Opens without creating, so it finds the mutex only while a CreateMutex caller keeps its
        // handle; any failure to open, not only absence, gives 0.
        CKernelHandle h(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, EntryIconDlgMutexName(pszPrinter).c_str()));
        return h ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CEntryIconDlg::CreateMutex(LPCWSTR pszPrinter, HANDLE* phMutex) noexcept {
    if (phMutex) *phMutex = nullptr;
    try {
        // "Already there" comes from the same call that makes the mutex: a
        // look first and a create after would let two callers both pass.
        CKernelHandle h(::CreateMutexW(nullptr, FALSE, EntryIconDlgMutexName(pszPrinter).c_str()));
        // When the mutex already exists the handle is not released, so the caller gets nothing and
        // sees 0.
        if (!h || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
        if (phMutex) *phMutex = h.Release();
        return 1;
    } catch (...) {
        return 0;
    }
}

int RunEntryIconDialog(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) noexcept {
    CTraceLog log(L"RunEntryIconDialog");
    try {
        CEntryIconDlg dlg(LumDialogModule(), CEntryIconDlg::kTemplate, 2, kEntryFrames);
        const INT_PTR nAnswer = dlg.DoModal();
        // Any other result, such as -1 from a dialog that could not be made, is logged with
        // GetLastError and reported as -1.
        if (nAnswer == IDOK || nAnswer == IDCANCEL) return static_cast<int>(nAnswer);
        log.Print(L"entry dialog not shown (%d, error %lu)\n", static_cast<int>(nAnswer), GetLastError());
        return -1;
    } catch (...) {
        return -1;
    }
}
