// The status pane: banner, printer picture, outline and status texts, the
// troubleshooting button and, in the popup layout, the document printing.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "statuswindow/animimage.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/gdiobjects.h"
#include "statuswindow/viewbase.h"

class CStatusView : public CBaseView {
public:
    CStatusView() noexcept = default;

    int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept override;
    void EndProc() noexcept override;
    int EnableWindow(int fEnable) noexcept override;
    int ShowWindow(int fShow) noexcept override;
    void GetViewSize(int& cx, int& cy) const noexcept override;
    void SetViewPos(int x, int y) noexcept override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept override;

    // Layout 1 (popup) or 2 (detail); 0 for modes above 5.
    int SetMode(int nMode) noexcept;
    // Bit 0 enables (only while the pane is enabled), bit 1 shows (only while
    // it is shown); 0 for a control the pane does not know.
    int SetControlState(int nId, int nFlags) noexcept;

    int m_nMode = 0;
    RECT m_rcText1{};        // the status text in layout 1 (client coordinates)
    RECT m_rcText2{};        // layout 2: its top moved up to the printer picture's
    CRefString m_strLastText;
    int m_nLastBitmapId = -1;
    int m_nLastOverlayId = -1;
    DWORD m_dwTsType = 0;    // troubleshooting type of the shown status
    CFont m_outlineFont;
    CAnimatedImage m_banner;
    CAnimatedImage m_printer;
    CDlgItem m_document;

private:
    bool HasTrouble() const noexcept { return m_dwTsType != 0; }
    void ApplyControls(bool fEnableSide, bool fShowSide) noexcept;
};
