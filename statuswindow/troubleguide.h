// The troubleshooting guide window: a short slide show of pages, each a text
// and a still picture or an animation, stepped through with Back and Next.
// Shown modally over the status window; its pages are a page resource of the
// resource library that the status decoder found (statuswindow/guidepages.h).
#pragma once
#include <windows.h>

#include "statuswindow/animimage.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/guide_ids.h"
#include "statuswindow/guidepages.h"

class CTroubleGuideDlg : public CModalDialog {
public:
    static constexpr UINT kTemplate = IDD_GUIDE;   // controls: statuswindow/guide_ids.h
    static constexpr int kPictureWidth = 160, kPictureHeight = 120;   // pixels

    CTroubleGuideDlg() noexcept : CModalDialog(nullptr, kTemplate) {}
    ~CTroubleGuideDlg() override;

    using CModalDialog::DoModal;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    // Runs the guide for the page resource hResource (found in the resource
    // library); IDOK when it ends.
    virtual INT_PTR DoModal(HRSRC hResource) noexcept;
    // Ends the window with IDOK.
    virtual void EndDialog() noexcept;
    virtual BOOL OnInitDialog() noexcept;

    // The page on screen (0 first) and the number of pages read.
    int CurrentPage() const noexcept { return m_nPage; }
    int PageCount() const noexcept { return static_cast<int>(m_pages.pages.size()); }

    CAnimatedImage m_picture;               // control 230
    HWND m_hSkip = nullptr;                 // control 234
    HWND m_hBack = nullptr, m_hNext = nullptr, m_hOK = nullptr;
    HRSRC m_hResource = nullptr;
    // The module the page resource belongs to; 0: the current resource library.
    HMODULE m_hPageModule = nullptr;
    CGuidePages m_pages;
    EGuideRead m_eRead = EGuideRead::NoData;   // how the page resource was read
    int m_nPage = 0;

private:
    void ShowPage(int nPage) noexcept;
    void SetButtons(const CGuidePage& page) noexcept;
};
