// The status window's panes and the rules that stack them: which panes each
// dialog type shows, the two main buttons' captions, the window's height.
#pragma once
#include <windows.h>

#include <string>

class CPrinterStatus;
class CProgressInfo;

enum : int {
    LUM_DLGTYPE_POPUP = 1,
    LUM_DLGTYPE_DETAIL = 2,
    LUM_DLGTYPE_PROGRESS = 3,
    LUM_DLGTYPE_HIDEPROGRESS = 4,
};

// Root of the panes: a group of the status window's controls shown,
// enabled and moved together.
class CBaseView {
public:
    CBaseView() noexcept = default;
    virtual ~CBaseView() = default;
    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    virtual int Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept;
    virtual void EndProc() noexcept {}
    virtual int IsEnabled() const noexcept { return m_fEnabled; }
    virtual int EnableWindow(int fEnable) noexcept;
    virtual int IsShown() const noexcept { return m_fShown; }
    virtual int ShowWindow(int fShow) noexcept;
    virtual int SetDefaultFocus() noexcept { return 0; }
    virtual void GetViewSize(int& cx, int& cy) const noexcept = 0;
    virtual void SetViewPos(int x, int y) noexcept = 0;
    virtual void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept = 0;
    virtual void OnDrawItem(WPARAM, LPARAM) noexcept {}
    // Moves one control of the dialog by (dx, dy) in its client area.
    virtual int MoveControl(HWND hControl, int dx, int dy) noexcept;

    HWND m_hDialog = nullptr;
    int m_fEnabled = 0;
    int m_fShown = 0;
    HMODULE m_hContext = nullptr;
    RECT m_rcBox{};     // the pane's extent in the template
    POINT m_ptPos{};    // its top-left corner from the window's top-left corner
};

// Pane table order: every loop over the panes runs in it.
enum PaneIndex : int { PANE_STATUS, PANE_PROGRESS, PANE_SUPPORT, PANE_INK, PANE_BUTTON, PANE_TIPS, PANE_COUNT };

// What a dialog type does to each pane.
struct CPaneState {
    int nMode;      // layout of the status pane, mode of the ink and button panes; 0 where none
    bool fShown;
    bool fEnabled;
};
struct CPaneArrangement {
    CPaneState panes[PANE_COUNT];
    bool fCloseByButton;   // SC_CLOSE follows the first button (else greyed)
    bool fMinimizeBox;     // minimise box and SC_MINIMIZE
};
// Any type other than 1, 3 and 4 is arranged as type 2.
CPaneArrangement PaneArrangementFor(int nType) noexcept;

// Captions (string ids) of the two main buttons for a status in dialog
// types 1 and 2.
struct CButtonStates {
    UINT nFirst;
    UINT nSecond;
};
CButtonStates DecideButtonStates(int nType, UINT nButton1, UINT nButton2, bool fButtonValue,
                                 int nRealStatusNo) noexcept;

// The title of a minimised progress window: "(25%) title"; the title alone
// with no total.
std::wstring ProgressTitle(DWORD dwDone, DWORD dwTotal, const std::wstring& sTitle);

// Stacks the shown panes from the top of the window (below the caption)
// in table order and sizes the window to hold them; the new height.
int StackPanes(HWND hWnd, CBaseView* const (&panes)[PANE_COUNT]) noexcept;

// Shows the window as the dialog type wants it.
void ShowWindowByType(HWND hWnd, int nType) noexcept;

// The system menu and minimise box of a dialog type: SC_CLOSE follows the
// first button (enabled only for the close caption 1600) in types 1 and 2
// and is greyed in types 3 and 4, where the window can be minimised.
void ApplyWindowFrame(HWND hWnd, const CPaneArrangement& arrangement, UINT nFirstButton) noexcept;

// The window title: "printer - port" in the progress window, else
// string 1100 + " : " + the printer (the port when there is no printer name).
std::wstring ViewTitle(int nType, const std::wstring& sPrinter, const std::wstring& sPort,
                       const std::wstring& sCaption);
