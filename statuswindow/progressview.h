// The progress pane: the job printing now, its pages, paper and time left,
// the progress bar, the stop and pause buttons and the ink-order button.
#pragma once
#include <windows.h>

#include "statuswindow/animimage.h"
#include "statuswindow/bargraph.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/drawbutton.h"
#include "statuswindow/viewbase.h"

class CProgressView : public CBaseView {
public:
    CProgressView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    void EndProc() noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;
    void OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept override;

    int SetControlState(int nId, int nFlags) noexcept;

    WORD m_awPaper[3]{};     // the paper ids last shown
    bool m_fPaperShown = false;
    int m_fInkOrderAllowed = 0;
    CAnimatedImage m_banner;
    CAnimatedImage m_picture;
    CBarGraph m_bar;
    CDlgItem m_document;
    COwnerDrawButton m_inkOrder;
};

// The time-left text of a job: string 1702 with the minutes while a minute
// or more is left, else string 1703 with the seconds; empty without the flag.
UINT TimeLeftStringId(bool fTimeLeft, DWORD dwSeconds, int& nValue) noexcept;
