// The cartridge-chip warning: one of four designs (templates 132-135),
// chosen per country when the model profile switches it on, with its texts
// from the resource library; the user goes on (OK) or cancels.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/gdiobjects.h"

class CProgressMeter;

enum : int {
    IDC_VREX_OK = 32102,
    IDC_VREX_HELP = 32103,
    IDC_VREX_HOWTOBUY = 32104,
    IDC_VREX_TEXT1 = 32110,
    IDC_VREX_HIDDEN = 32111,
    IDC_VREX_TEXT2 = 32900,
    IDC_VREX_TEXT3 = 32112,
    IDS_VREX_CAPTION = 32122,
    IDS_VREX_HOWTOBUY = 33012,
    IDI_VREX_WARNING = 32125,       // in the resource library
    IDI_VREX_WARNING_BMP = 32124,   // in the bitmap library, when the resource library has no 32125
};
inline constexpr int LUM_WARNING_DROPPED = 16;

class CVrexFY06WrDlg : public CModalDialog {
public:
    CVrexFY06WrDlg() noexcept : CVrexFY06WrDlg(0) {}
    ~CVrexFY06WrDlg() override = default;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;

    int GetDesign() const noexcept { return m_nDesign; }
    int TextCount() const noexcept { return m_nDesign >= 2 ? 6 : 5; }
    const CRefString& Text(int k) const noexcept { return m_texts[k >= 1 && k <= 6 ? k - 1 : 0]; }
    const CRefString& HowToBuy() const noexcept { return m_strHowToBuy; }
    const CRefString& HelpFile() const noexcept { return m_strHelpFile; }
    const CColorStatic& TextHolder(int k) const noexcept { return m_aText[k >= 1 && k <= 6 ? k - 1 : 0]; }
    RECT IconRect() const noexcept { return {m_nIconX, m_nIconY, m_nIconX + m_nIconCx, m_nIconY + m_nIconCy}; }
    int IconId() const noexcept { return m_nIconId; }
    bool HasBackground() const noexcept { return bool(m_bkBrush); }

    HWND m_hPartner = nullptr;
    int m_nHelp = 0;
    int m_nLogoValue = 0;
    CProgressMeter* m_pMeter = nullptr;   // while set, this dialog is the follower's notice window
    CRefString m_strPrinter;              // names the cartridge shown for a logo error

protected:
    explicit CVrexFY06WrDlg(int nDesign) noexcept;

private:
    INT_PTR OnInitDialog(HWND hWnd) noexcept;
    void SetControlAttributes() noexcept;
    void FindHelpFile() noexcept;
    void OnPaint(HWND hWnd) noexcept;
    void OnHelp() noexcept;
    void OnHowToBuy() noexcept;
    INT_PTR OnCtlColorStatic(HDC hDC, HWND hControl) noexcept;
    void EndWarning(int nCode) noexcept;
    int StringBase() const noexcept;

    int m_nDesign;
    HWND m_hSavedNotice = nullptr;
    bool m_fNoticeTaken = false;
    CColorStatic m_aText[6];
    CColorStatic m_hidden;   // 32111
    CDlgItem m_ok, m_cancel, m_help, m_howToBuy;
    CRefString m_texts[6];
    CRefString m_strHelpFile;
    CRefString m_strHowToBuy;
    CBrush m_bkBrush;
    int m_nIconId = IDI_VREX_WARNING;
    int m_nIconX = 10, m_nIconY = 10, m_nIconCx = 32, m_nIconCy = 32;
    HMODULE m_hIconModule = nullptr;
};

class CVrexFY06WrDlg2 : public CVrexFY06WrDlg {
public:
    CVrexFY06WrDlg2() noexcept : CVrexFY06WrDlg(1) {}
};
class CVrexFY06WrDlg3 : public CVrexFY06WrDlg {
public:
    CVrexFY06WrDlg3() noexcept : CVrexFY06WrDlg(2) {}
};
class CVrexFY06WrDlg4 : public CVrexFY06WrDlg {
public:
    CVrexFY06WrDlg4() noexcept : CVrexFY06WrDlg(3) {}
};

// Design and help flag: from the country table when the profile's "VREX"
// MKIWT is 1 (NT family) and a country is set; else -1 and 0.
int ChooseWarningDesign(LPCWSTR pszProfile, int& nHelp) noexcept;
// Runs the design's class when the resource module holds its template,
// else (or when it cannot be made) design 0. The dialog's result.
int RunChipWarning(int nDesign, HWND hPartner, CProgressMeter* pMeter, int nHelp, int nLogoValue,
                   LPCWSTR pszPrinter) noexcept;
// The help file of a warning: the driver's folder and a plain file name;
// empty without a folder or for any other name.
CRefString WarningHelpPath(LPCWSTR pszInstallPath, LPCWSTR pszName);
// HTML Help for a ".chm" file (any case), WinHelp for any other.
void OpenWarningHelp(LPCWSTR pszHelpFile) noexcept;
