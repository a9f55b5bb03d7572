// The gauge form of the ink pane: the dial of the lowest ink level, its two
// labels, the cartridge caption and, in the detail layout, the cartridge
// information button and the remaining-count text.
#pragma once
#include <windows.h>

#include "statuswindow/dlgitem.h"
#include "statuswindow/inkgauge.h"
#include "statuswindow/viewbase.h"

class CInkTankView : public CBaseView {
public:
    CInkTankView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;
    virtual void ShowSwitchWindow(int fShow) noexcept;

    void SetMode(int nMode) noexcept { m_nMode = nMode; }

    CSectorGraph m_gauge;
    CBoldStatic m_label1;
    CBoldStatic m_label2;
    int m_nInkColors = 4;
    InkLevelArray m_levels{};
    int m_nWarningLevel = 20;
    int m_nMode = 0;
    RECT m_rcAltBox{};       // marker 385 to marker 30603: the detail layout

private:
    void DisableLevelControls() noexcept;
    // fWholePane: the pane's own show, which greys the labels instead of
    // hiding them and keeps the detail layout's remaining-count text.
    void ApplyShow(int fShow, bool fWholePane) noexcept;
    int FrameId() const noexcept;
};
