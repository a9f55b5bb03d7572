// The button pane: the two main buttons (captions by the status) and the
// ink-order button.
#pragma once
#include <windows.h>

#include "statuswindow/drawbutton.h"
#include "statuswindow/viewbase.h"

class CButtonView : public CBaseView {
public:
    CButtonView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    int SetDefaultFocus() noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus*, const CProgressInfo*) noexcept override {}
    void OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept override;

    // Captions by string id; 0 or a missing string hides the button.
    int SetButtons(UINT nFirst, UINT nSecond) noexcept;
    void SetMode(int nMode) noexcept { m_nMode = nMode; }

    int m_nMode = 0;               // the dialog type
    int m_fFirstPresent = 0;
    int m_fSecondPresent = 0;
    int m_fInkOrderAllowed = 0;
    COwnerDrawButton m_inkOrder;
};
