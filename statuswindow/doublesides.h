// The manual double-sided printing notice (wait reason 4): after the front
// sides are printed it explains how to turn the sheets over, with a picture
// strip, and lets the user go on or stop the job. Its text is a rich-edit
// control; on a right-to-left system a right-to-left rich-edit window takes
// its place.
#pragma once
#include <windows.h>

#include "foundation/handles.h"
#include "statuswindow/animimage.h"
#include "statuswindow/doublesides_ids.h"
#include "statuswindow/printwait.h"

class CDoubleSidesDlg : public CPrintWaitDlg {
public:
    static constexpr UINT kTemplate = IDD_DOUBLE_SIDES;
    static constexpr DWORD kWaitReason = 4;
    static constexpr UINT kTextString = IDS_DOUBLE_SIDES_TEXT;
    static constexpr UINT kPictureBitmap = IDB_DOUBLE_SIDES_STEPS;
    static constexpr int kPictureWidth = 418, kPictureHeight = 102;   // pixels
    static constexpr int kRtlTextTop = 150;                          // pixels from the client top
    enum : int {
        IDC_DS_STOP = IDC_DOUBLE_SIDES_STOP,
        IDC_DS_CONTINUE = IDC_DOUBLE_SIDES_CONTINUE,
        IDC_DS_TEXT = IDC_DOUBLE_SIDES_TEXT,
        IDC_DS_PICTURE = IDC_DOUBLE_SIDES_PICTURE,
        IDC_DS_RTL_TEXT = 3999,   // made by the notice itself, not in the template
    };

    // hOwner: the status window, which is kept at the dialog's place while
    // hidden and told of the dialog (WM_SETPARTNERWND).
    explicit CDoubleSidesDlg(HWND hOwner = nullptr) noexcept;
    ~CDoubleSidesDlg() override;

    using CPrintWaitDlg::DoModal;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    int DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int nNameKind, LPCWSTR pszName,
                DWORD dwJobId) noexcept override;
    void EndDialog(int nResult) noexcept override;
    BOOL OnInitDialog() noexcept override;
    LRESULT OnProgressIFStatus(WPARAM wParam, LPARAM lParam) noexcept override;
    LRESULT OnProgressIFWait(WPARAM wParam, LPARAM lParam) noexcept override;
    LRESULT OnResultNBStChannel(WPARAM wParam, LPARAM lParam) noexcept override;
    LRESULT OnResultNBStatus(WPARAM wParam, LPARAM lParam) noexcept override;
    // Decides right-to-left and, for it, puts the replacement text window in place.
    void JudgeRtlRightReading() noexcept;

    CAnimatedImage m_picture;   // control 391
    // "RichEd32.Dll": loaded by the creator before DoModal (it registers the
    // text control's class), freed with the dialog.
    CLibrary m_richEdit;
    int m_fRtl = 0;
    HWND m_hText = nullptr;     // control 390, or the right-to-left replacement

protected:
    void AfterForeignEnd() noexcept override;

private:
    void PlaceBesideOwner() noexcept;
    void SetNoticeText() noexcept;
    void FrameTextWhenScrolling() noexcept;
    void Unregister() noexcept;
};
