// The tray-icon entry question: "show the printer's icon at every logon?",
// asked once per printer at a time, with the icon's two pictures cycling
// beside the text.
#pragma once
#include <windows.h>

#include "dialogs/entryicon_ids.h"
#include "statuswindow/animimage.h"
#include "statuswindow/dialogbase.h"

class CEntryIconDlg : public CModalDialog {
public:
    static constexpr UINT kTemplate = IDD_ENTRYICON;
    static constexpr int kPictureId = IDC_ENTRYICON_PICTURE;
    static constexpr int kTextId = IDC_ENTRYICON_TEXT;
    static constexpr UINT kTextString = IDS_ENTRYICON_TEXT;
    static constexpr int kPictureCx = 105, kPictureCy = 80;   // pixels
    static constexpr UINT kFramePeriodMs = 1000;
    static constexpr UINT kMaxFrames = 8;

    // The frames are bitmap identifiers of the bitmap library; more than
    // kMaxFrames are cut.
    CEntryIconDlg(HMODULE hResource, UINT uTemplate, UINT nFrames, const UINT* pFrames) noexcept;
    ~CEntryIconDlg() override;

    INT_PTR DoModal() noexcept override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;

    // 1 when an entry question for the printer is open in any process.
    static int MultiEntryIconDlgCheck(LPCWSTR pszPrinter) noexcept;
    // 1 with a new mutex handle (the caller closes it); 0 when an entry
    // question for the printer is open already or no mutex can be made.
    // (windows.h turns the name into CreateMutexW wherever it is used.)
    static int CreateMutex(LPCWSTR pszPrinter, HANDLE* phMutex) noexcept;

    CAnimatedImage m_image;
    HWND m_hText = nullptr;
    UINT m_nFrames = 0;
    UINT m_frames[kMaxFrames] = {};

private:
    BOOL OnInitDialog() noexcept;
};

// The name of the printer's entry-question mutex ("\" of network printer
// names made "/", which a kernel object name can hold).
std::wstring EntryIconDlgMutexName(LPCWSTR pszPrinter);

// The entry question as the window exports ask it: template 145 of the
// current dialog module with the pictures 501 and 500; IDOK or IDCANCEL, -1
// when it could not be shown.
int RunEntryIconDialog(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel) noexcept;
