// The bar form of the ink pane: the lowest ink level as a bar in steps of
// ten, with the low or out icon over it.
#pragma once
#include <windows.h>

#include "statuswindow/inklevelbar.h"
#include "statuswindow/viewbase.h"

// What a status does to the bar: its icon, colour and whether it empties.
struct CBarLook {
    enum Icon : int { ICON_NONE, ICON_LOW, ICON_OUT };
    enum Colour : int { COLOUR_KEEP, COLOUR_LOW, COLOUR_GRADE };
    Icon icon;
    Colour colour;   // grade: normal above the warning level, low at or below it
    bool fEmpty;     // position 0
};
CBarLook BarLookFor(int nRealStatusNo, unsigned wInkEnd, bool fLevelsUsable, int nCode) noexcept;

class CShutOffView : public CBaseView {
public:
    CShutOffView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;
    virtual void ShowSwitchWindow(int fShow) noexcept;

    void SetMode(int nMode) noexcept { m_nMode = nMode; }

    CInkLevelBar m_bar;
    int m_nInkColors = 4;
    InkLevelArray m_levels{};
    int m_nWarningLevel = 20;
    int m_nMode = 0;
    RECT m_rcAltBox{};

private:
    int FrameId() const noexcept;
};
