// The ink pane the status window's view sees: both forms in one place.
#pragma once
#include <windows.h>

#include "statuswindow/inktankview.h"
#include "statuswindow/shutoffview.h"
#include "statuswindow/viewbase.h"

// The ink pane the view sees: holds both forms and shows the one the
// printer's status or the model profile selects.
class CInkTankViewSwitch : public CBaseView {
public:
    enum : int { FORM_GAUGE = 0, FORM_BAR = 1, FORM_UNDECIDED = 2 };

    CInkTankViewSwitch() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    void EndProc() noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int IsShown() const noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;
    void OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept override;

    // 0 when it was that mode already.
    int SetMode(int nMode) noexcept;
    // The warning level of both forms (the first ink-order border line).
    void SetWarningLevel(int nLevel) noexcept;

    CInkTankView m_gaugeForm;
    CShutOffView m_barForm;
    int m_nDefaultForm = FORM_GAUGE;
    int m_nForm = FORM_UNDECIDED;
    int m_nMode = 0;
    RECT m_rcAltBox{};
};
