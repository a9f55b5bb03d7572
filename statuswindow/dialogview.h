// The status window's view: splits the controls of the status window into
// six panes, shows the panes a dialog type needs, stacks them and sizes the
// window to fit, and decides the captions of the two main buttons.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "statuswindow/buttonview.h"
#include "statuswindow/inkviewswitch.h"
#include "statuswindow/progressview.h"
#include "statuswindow/statusview.h"
#include "statuswindow/supportview.h"
#include "statuswindow/tipview.h"
#include "statuswindow/viewbase.h"
#include "statuswindow/viewcontext.h"

class CDialogView {
public:
    CDialogView() noexcept;
    ~CDialogView();
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // 1 when all six panes initialised (the first failure returns 0 at once).
    int Initialize(HWND hWnd, HMODULE hResource, const CViewContext& context) noexcept;
    // Every pane's status, then the minimised progress title or the button captions; 1.
    int SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept;
    // The previous type.
    int ChangeDialogType(int nType) noexcept;
    void ChangeDialogSize() noexcept;
    // 0 while the view is not marked shown; nType 0 is the current type.
    int ShowByType(int nType = 0) noexcept;
    void GetTitle(CRefString& strTitle) const noexcept;
    // The progress pane's stop and pause buttons are disabled; their
    // visibility stays.
    void DisableJobButtons() noexcept;

    // Each pane's end hook and drawing, in pane order.
    void EndProc() noexcept;
    void OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept;

    // What the status window learns of the support address.
    void SetSupportFlags(int fHtmlAssoc, int fSupportUrl) noexcept;
    // The first ink-order border line: the ink panes' warning level.
    void SetInkWarningLevel(int nLevel) noexcept;
    // The two ink-order buttons (button and progress panes) show only when
    // the driver has an ink-order key; pszCaption (the driver's where-to-buy
    // caption) replaces string 31299 when it is non-empty.
    void SetInkOrderButtons(int fAllowed, LPCWSTR pszCaption) noexcept;

    void MarkShown(int fShown) noexcept { m_fShown = fShown; }
    int IsMarkedShown() const noexcept { return m_fShown; }
    int DialogType() const noexcept { return m_nDialogType; }
    // The size ChangeDialogSize computed; the window is held to it while moving.
    int Width() const noexcept { return m_cx; }
    int Height() const noexcept { return m_cy; }

    // The cartridge information dialog while it is open (0 when none); the
    // view closes it when the window leaves the detail type.
    HWND m_hInkInfoDlg = nullptr;
    CStatusView m_statusView;
    CProgressView m_progressView;
    CInkTankViewSwitch m_inkView;
    CTipView m_tipView;
    CSupportView m_supportView;
    int m_fHtmlAssoc = 0;
    int m_fSupportUrl = 0;
    CButtonView m_buttonView;
    CBaseView* m_panes[PANE_COUNT];
    HWND m_hWnd = nullptr;
    HMODULE m_hResource = nullptr;
    int m_fShown = 0;
    int m_nDialogType = 0;
    int m_cx = 0;
    int m_cy = 0;
    UINT m_nFirstButton = 1600;
    UINT m_nSecondButton = 0;

    // The names the title is made of.
    CRefString m_strPrinter;
    CRefString m_strPort;
};
