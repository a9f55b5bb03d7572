#include "dialogs/chipwarning.h"

#include <cwchar>

#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/chiprules.h"
#include "monitor/globalinfo.h"
#include "monitor/regsetup.h"
#include "monitor/windowmsgs.h"

namespace {
constexpr int kStringBase[4] = {33000, 33200, 33400, 33600};
}

bool IsWebAddress(LPCWSTR psz) noexcept {
    if (!psz) return false;
    return _wcsnicmp(psz, L"http://", 7) == 0 || _wcsnicmp(psz, L"https://", 8) == 0;
}

CVrexFY06WrDlg::CVrexFY06WrDlg(int nDesign) noexcept
    : CModalDialog(nullptr, UINT(WarningDesignTemplate(nDesign))), m_nDesign(nDesign) {}

void CVrexFY06WrDlg::OnInitDialog(HWND hWnd) noexcept {
    CTraceLog log(L"CVrexFY06WrDlg::OnInitDialog\n");
    const HMODULE hRes = m_hModule;
    CRefString strCaption;
    if (strCaption.LoadString(IDS_VREX_CAPTION, hRes)) SetWindowTextW(hWnd, strCaption);
    const int nBase = kStringBase[m_nDesign];
    m_texts[0].LoadString(UINT(nBase), hRes);
    m_texts[1] = m_nLogoValue == 1 ? m_strCartridge : CRefString();
    for (int k = 3; k <= TextCount(); ++k) m_texts[k - 1].LoadString(UINT(nBase + k - 1), hRes);
    if (m_nDesign == 3) m_strHowToBuy.LoadString(IDS_VREX_HOWTOBUY, hRes);
    const int ids[6] = {IDC_VREX_TEXT1, IDC_VREX_TEXT2, IDC_VREX_TEXT3, 32113, 32114, 32115};
    for (int k = 0; k < TextCount(); ++k) {
        SetDlgItemTextW(hWnd, ids[k], m_texts[k]);
        ShowWindow(GetDlgItem(hWnd, ids[k]), SW_SHOW);
    }
    ShowWindow(GetDlgItem(hWnd, IDCANCEL), SW_SHOW);
    ShowWindow(GetDlgItem(hWnd, IDC_VREX_OK), SW_SHOW);
    // No help file is looked for in this build: Help stays hidden.
    ShowWindow(GetDlgItem(hWnd, IDC_VREX_HELP), SW_HIDE);
    ShowWindow(GetDlgItem(hWnd, IDC_VREX_HIDDEN), SW_HIDE);
    if (m_nDesign == 3)
        ShowWindow(GetDlgItem(hWnd, IDC_VREX_HOWTOBUY), m_strHowToBuy.IsEmpty() ? SW_HIDE : SW_SHOW);
    SetFocus(GetDlgItem(hWnd, IDC_VREX_OK));
    if (!SetForegroundWindow(hWnd)) {
        const UINT uFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, uFlags);
        SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, uFlags);
    }
}

void CVrexFY06WrDlg::OnHowToBuy() noexcept {
    CTraceLog log(L"CVrexFY06WrDlg4::OnHowToBuy");
    log.Print(L"CVrexFY06WrDlg4::OnHowToBuyBtn\n");
    // Only a web address goes to the shell: the string comes from a library
    // outside this program and could otherwise name a program to start.
    if (!IsWebAddress(m_strHowToBuy)) return;
    UiCalls().pfnShellExecute(m_hWnd, L"open", m_strHowToBuy, nullptr, nullptr, SW_SHOWNORMAL);
}

void CVrexFY06WrDlg::EndWarning(int nCode) noexcept {
    if (m_hWnd) EndDialog(m_hWnd, nCode);
}

INT_PTR CVrexFY06WrDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hWnd);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_VREX_OK: EndWarning(IDOK); return 1;
        case IDCANCEL: EndWarning(IDCANCEL); return 1;
        case IDC_VREX_HOWTOBUY:
            if (m_nDesign != 3) return 0;
            OnHowToBuy();
            return 1;
        default: return 0;
        }
    case WM_CLOSE:
        EndWarning(IDCANCEL);
        return 1;
    case WM_PROGRESSIF_STATUS:
        EndWarning(LUM_WARNING_DROPPED);
        return 1;
    case WM_PROGRESSIF_WAIT:
        if (m_hPartner) PostMessageW(m_hPartner, WM_PROGRESSIF_WAIT, wParam, lParam);
        EndWarning(LUM_WARNING_DROPPED);
        return 1;
    default:
        return 0;
    }
}

int ChooseWarningDesign(LPCWSTR pszProfile, int& nHelp) noexcept {
    nHelp = 0;
    if (!pszProfile || !*pszProfile) return -1;
    if (GetPrivateProfileIntW(L"VREX", L"MKIWT", 0, pszProfile) != 1) return -1;
    const int nCountry = GetNation();
    if (nCountry == -1) return -1;
    const ChipCountryRow row = LookupChipCountry(nCountry);
    nHelp = row.nHelp;
    return row.nDesign;
}

int RunChipWarning(int nDesign, HWND hPartner, int nHelp, int nLogoValue) noexcept {
    CTraceLog log(L"RunChipWarning");
    auto run = [&](CVrexFY06WrDlg& dlg) {
        dlg.m_hPartner = hPartner;
        dlg.m_nHelp = nHelp;
        dlg.m_nLogoValue = nLogoValue;
        return int(dlg.DoModal());
    };
    const HMODULE hRes = LumDialogModule();
    int nRet = -1;
    if (nDesign >= 1 && nDesign <= 3 && hRes &&
        FindResourceW(hRes, MAKEINTRESOURCEW(WarningDesignTemplate(nDesign)), MAKEINTRESOURCEW(5))) {
        if (nDesign == 1) {
            CVrexFY06WrDlg2 dlg;
            nRet = run(dlg);
        } else if (nDesign == 2) {
            CVrexFY06WrDlg3 dlg;
            nRet = run(dlg);
        } else {
            CVrexFY06WrDlg4 dlg;
            nRet = run(dlg);
        }
    }
    if (nRet == -1) {
        CVrexFY06WrDlg dlg;
        nRet = run(dlg);
    }
    return nRet;
}
