/*
 * Shows the cartridge-chip warning dialog in one of four designs (0–3). The design picks the
 * dialog template and a block of string IDs in the resource library, and those strings supply the
 * texts, help file name, icon place and size, background colour and per-text fonts. OnInitDialog
 * loads the strings, finds the help file, applies the attributes and shows the controls. OnPaint
 * draws the icon, and WindowProc routes commands to EndWarning. While the dialog runs, the
 * progress meter's parameter 1 points at this window; EndWarning puts the saved value back.
 * ChooseWarningDesign picks the design from the profile and the country, and RunChipWarning builds
 * the matching class, falling back to design 0.
 */
#include "dialogs/chipwarning.h"

#include <cwchar>

#include "foundation/datreader.h"
#include "foundation/handles.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "foundation/webaddress.h"
#include "monitor/chiprules.h"
#include "monitor/globalinfo.h"
#include "monitor/prninkinfoex.h"
#include "monitor/progressmeter.h"
#include "monitor/regsetup.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/soundres.h"

namespace {
// String ID bases, indexed by m_nDesign. Each design's strings sit at fixed offsets from its base;
// for example, design 2's first text is 33400.
constexpr int kStringBase[4] = {33000, 33200, 33400, 33600};
// Largest icon width or height accepted from a size string.
constexpr int kMaxIconSide = 256;      // pixels
constexpr UINT kHelpDisplayTopic = 0;   // HH_DISPLAY_TOPIC

// Makes CUniqueHandle close find handles with FindClose. The invalid value matches what
// FindFirstFileW returns on failure.
struct CFindTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { FindClose(h); }
};
using CFindHandle = CUniqueHandle<CFindTraits>;

// A hexadecimal string of the resource library read as wcstoul reads it;
// false when the string is missing or empty (the caller keeps its default).
bool ReadHexString(UINT uId, HMODULE hModule, DWORD& dw) noexcept {
    CRefString str;
    if (!str.LoadString(uId, hModule)) return false;
    // wcstoul stops at the first non-hex character, so text with no hex digits still returns true
    // and gives 0.
    dw = DWORD(wcstoul(str, nullptr, 16));
    return true;
}
}

// m_nDesign indexes kStringBase and the scope names, so it must be 0–3. Designs other than 0 start
// the icon at x 20.
CVrexFY06WrDlg::CVrexFY06WrDlg(int nDesign) noexcept
    : CModalDialog(nullptr, UINT(WarningDesignTemplate(nDesign))), m_nDesign(nDesign) {
    if (nDesign != 0) m_nIconX = 20;
}

int CVrexFY06WrDlg::StringBase() const noexcept { return kStringBase[m_nDesign]; }

void CVrexFY06WrDlg::AttachControls(HWND hWnd) noexcept {
    const int ids[6] = {IDC_VREX_TEXT1, IDC_VREX_TEXT2, IDC_VREX_TEXT3, 32113, 32114, 32115};
    // Only the first TextCount() of the six IDs are attached, so TextCount() must not exceed six.
    for (int k = 0; k < TextCount(); ++k) m_aText[k].m_hWnd = GetDlgItem(hWnd, ids[k]);
    m_hidden.m_hWnd = GetDlgItem(hWnd, IDC_VREX_HIDDEN);
    m_ok.m_hWnd = GetDlgItem(hWnd, IDC_VREX_OK);
    m_cancel.m_hWnd = GetDlgItem(hWnd, IDCANCEL);
    m_help.m_hWnd = GetDlgItem(hWnd, IDC_VREX_HELP);
    m_howToBuy.m_hWnd = m_nDesign == 3 ? GetDlgItem(hWnd, IDC_VREX_HOWTOBUY) : nullptr;
}

INT_PTR CVrexFY06WrDlg::OnInitDialog(HWND hWnd) noexcept {
    // The log names the class of the design that runs.
    static constexpr const wchar_t* kScope[4] = {
        L"CVrexFY06WrDlg::OnInitDialog\n", L"CVrexFY06WrDlg2::OnInitDialog\n", L"CVrexFY06WrDlg3::OnInitDialog\n",
        L"CVrexFY06WrDlg4::OnInitDialog\n"};
    CTraceLog log(kScope[m_nDesign]);
    // Saves the meter's parameter and sets parameter 1 to this window; m_fNoticeTaken tells
    // EndWarning to restore it. If the wait reason cannot be read, the dialog ends at once with
    // LUM_WARNING_DROPPED.
    if (m_pMeter) {
        m_hSavedNotice = m_pMeter->GetParam();
        m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(hWnd));
        m_fNoticeTaken = true;
        DWORD dwReason = 0;
        if (!m_pMeter->GetWaitReason(&dwReason)) {
            EndWarning(LUM_WARNING_DROPPED);
            return 1;
        }
    }
    const HMODULE hRes = m_hModule;
    CRefString strCaption;
    if (strCaption.LoadString(IDS_VREX_CAPTION, hRes)) SetWindowTextW(hWnd, strCaption);
    const int nBase = StringBase();
    m_texts[0].LoadString(UINT(nBase), hRes);
    // Text slot 1 holds the cartridge names, but only when the logo value is 1 and a printer is
    // named; otherwise it stays empty.
    m_texts[1].Clear();
    if (m_nLogoValue == 1 && !m_strPrinter.IsEmpty()) {
        CPrnInkInfoEx ink(m_strPrinter, hRes);
        ink.GetVrexCartridge(m_texts[1]);
    }
    // Slot k-1 comes from base+k-1; for example, design 1's third text is 33202. Base+1 is never
    // read as text.
    for (int k = 3; k <= TextCount(); ++k) m_texts[k - 1].LoadString(UINT(nBase + k - 1), hRes);
    FindHelpFile();
    if (m_nDesign == 3) m_strHowToBuy.LoadString(IDS_VREX_HOWTOBUY, hRes);
    SetControlAttributes();

    ShowWindow(m_cancel.m_hWnd, SW_SHOW);
    ShowWindow(m_ok.m_hWnd, SW_SHOW);
    SetFocus(m_ok.m_hWnd);
    WIN32_FIND_DATAW fd{};
    CFindHandle hFind;
    // FindFirstFileW is not called on an empty path. The Help button shows only when the file
    // exists, and CFindHandle closes the find handle at the end of the scope.
    if (!m_strHelpFile.IsEmpty()) hFind.Reset(FindFirstFileW(m_strHelpFile, &fd));
    ShowWindow(m_help.m_hWnd, hFind ? SW_SHOW : SW_HIDE);
    for (int k = 0; k < TextCount(); ++k) {
        SetWindowTextW(m_aText[k].m_hWnd, m_texts[k]);
        ShowWindow(m_aText[k].m_hWnd, SW_SHOW);
    }
    ShowWindow(m_hidden.m_hWnd, SW_HIDE);
    if (m_nDesign == 3) ShowWindow(m_howToBuy.m_hWnd, m_strHowToBuy.IsEmpty() ? SW_HIDE : SW_SHOW);
    // When the dialog cannot take the foreground, switching topmost on and off raises it above
    // other windows without activating it.
    if (!SetForegroundWindow(hWnd)) {
        const UINT uFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, uFlags);
        SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, uFlags);
    }
    return 0;
}

CRefString WarningHelpPath(LPCWSTR pszInstallPath, LPCWSTR pszName) {
    // The name comes from a library outside this program: only a file in the
    // driver's own folder is opened, never a path the name makes up, and
    // without that folder nothing (not the current directory).
    if (!pszInstallPath || !*pszInstallPath || !IsPlainFileName(pszName)) return CRefString();
    CRefString str(pszInstallPath);
    // The earlier check guarantees a non-empty path, so the last index is valid.
    // "C:\\Drivers\\Lumen" plus "lumhelp.chm" gives "C:\\Drivers\\Lumen\\lumhelp.chm"; a path that
    // already ends in a backslash gets no second one.
    if (str.GetString()[str.GetLength() - 1] != L'\\') str += L"\\";
    str += pszName;
    return str;
}

void OpenWarningHelp(LPCWSTR pszHelpFile) noexcept {
    if (!pszHelpFile || !*pszHelpFile) return;
    // The engine follows the extension after the last dot, and only ".chm" whole is HTML Help.
    const wchar_t* pDot = wcsrchr(pszHelpFile, L'.');
    // In "C:\\Drivers.chm\\lumhelp" the last dot starts ".chm\\lumhelp", which does not match
    // ".chm", so WinHelp is used.
    if (pDot && _wcsicmp(pDot, L".chm") == 0)
        UiCalls().pfnHtmlHelp(GetDesktopWindow(), pszHelpFile, kHelpDisplayTopic, 0);
    else
        UiCalls().pfnWinHelp(GetDesktopWindow(), pszHelpFile, HELP_FORCEFILE, 0);
}

void CVrexFY06WrDlg::FindHelpFile() noexcept {
    CTraceLog log(L"CVrexFY06WrDlg::FindHelpFile");
    m_strHelpFile.Clear();
    // Only help kind 1 looks for a file; any other kind leaves the path empty and the Help button
    // hidden.
    if (m_nHelp != 1) return;
    CRefString strName;
    // The help name is at base+13 in design 0 and at base+12 in the other designs; the icon place
    // string follows one ID later.
    if (!strName.LoadString(UINT(StringBase() + (m_nDesign == 0 ? 13 : 12)), m_hModule)) return;
    const CRefString strInstall = CDatReader().GetPrivateRegString(m_strPrinter, LumDriverKeyText(), L"InstallPath");
    m_strHelpFile = WarningHelpPath(strInstall, strName);
    log.Print(L"HelpFileName = %s\n", m_strHelpFile.GetString());
}

void CVrexFY06WrDlg::SetControlAttributes() noexcept {
    CTraceLog log(L"CVrexFY06WrDlg::SetControlAttributes");
    const HMODULE hRes = m_hModule;
    const int nBase = StringBase();
    DWORD dw = 0;
    // The place string packs x in the high 16 bits and y in the low 16 bits: "00280014" gives x
    // 40, y 20. A missing string keeps the current place.
    if (ReadHexString(UINT(nBase + (m_nDesign == 0 ? 14 : 13)), hRes, dw)) {
        m_nIconX = int(HIWORD(dw));
        m_nIconY = int(LOWORD(dw));
    }
    // Type 14 is an icon group. When the resource library lacks the icon, the bitmap-style icon is
    // loaded from the bitmap module, or from the resource library when there is no bitmap module.
    if (hRes && FindResourceW(hRes, MAKEINTRESOURCEW(IDI_VREX_WARNING), MAKEINTRESOURCEW(14))) {
        m_nIconId = IDI_VREX_WARNING;
        m_hIconModule = hRes;
    } else {
        m_nIconId = IDI_VREX_WARNING_BMP;
        m_hIconModule = LumBitmapModule() ? LumBitmapModule() : hRes;
    }
    if (ReadHexString(UINT(nBase + 10), hRes, dw)) {
        // A size from outside: only what an icon can sensibly be, else the default.
        const int cx = int(HIWORD(dw)), cy = int(LOWORD(dw));
        // "00300030" gives 48×48 and is accepted; "01010020" gives a width of 257, so both sides
        // keep their defaults.
        if (cx >= 1 && cx <= kMaxIconSide && cy >= 1 && cy <= kMaxIconSide) {
            m_nIconCx = cx;
            m_nIconCy = cy;
        }
    }
    if (ReadHexString(UINT(nBase + 11), hRes, dw)) {
        // COLORREF is laid out 0x00BBGGRR, so "FF" is red and "FF0000" is blue. m_bkBrush owns the
        // brush, and the background goes to all text controls, not only the first TextCount().
        const COLORREF cr = dw & 0xFFFFFF;
        m_bkBrush.Reset(CreateSolidBrush(cr));
        for (CColorStatic& t : m_aText) t.SetBkColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
    }
    for (int k = 0; k < TextCount(); ++k) {
        CColorStatic& t = m_aText[k];
        // Each text's attributes sit at base+100+10k: point size, weight, face name, then colour.
        // Design 0's second text uses IDs 33110 to 33113. _wtoi turns text that is not a number
        // into 0.
        const UINT uAttr = UINT(nBase + 100 + 10 * k);
        if (ReadHexString(uAttr + 3, hRes, dw)) t.m_crText = dw & 0xFFFFFF;
        CRefString str;
        if (str.LoadString(uAttr, hRes)) t.m_nPointSize = _wtoi(str);
        if (str.LoadString(uAttr + 1, hRes)) t.m_nWeight = _wtoi(str);
        if (str.LoadString(uAttr + 2, hRes)) t.m_strFaceName = str;
        t.ApplyFont();
    }
}

void CVrexFY06WrDlg::OnPaint(HWND hWnd) noexcept {
    CPaintScope paint(hWnd);
    // Without an icon module, nothing is drawn. The icon is loaded at the configured size on each
    // paint and released by CIcon.
    if (!paint.Get() || !m_hIconModule) return;
    CIcon icon(static_cast<HICON>(LoadImageW(m_hIconModule, MAKEINTRESOURCEW(m_nIconId), IMAGE_ICON, m_nIconCx,
                                              m_nIconCy, LR_DEFAULTCOLOR)));
    if (icon) DrawIconEx(paint.Get(), m_nIconX, m_nIconY, icon.Get(), m_nIconCx, m_nIconCy, 0, nullptr, DI_NORMAL);
}

void CVrexFY06WrDlg::OnHelp() noexcept {
    CTraceLog log(L"CVrexFY06WrDlg::OnHelp");
    OpenWarningHelp(m_strHelpFile);
}

void CVrexFY06WrDlg::OnHowToBuy() noexcept {
    CTraceLog log(L"CVrexFY06WrDlg4::OnHowToBuy");
    log.Print(L"CVrexFY06WrDlg4::OnHowToBuyBtn\n");
    // Only a web address goes to the shell: the string comes from a library
    // outside this program and could otherwise name a program to start.
    OpenWebAddress(m_hWnd, m_strHowToBuy);
}

INT_PTR CVrexFY06WrDlg::OnCtlColorStatic(HDC hDC, HWND hControl) noexcept {
    // Statics that are not text controls get 0 and keep the default colours.
    for (int k = 0; k < TextCount(); ++k)
        if (hControl && m_aText[k].m_hWnd == hControl) return reinterpret_cast<INT_PTR>(m_aText[k].OnCtlColor(hDC));
    return 0;
}

void CVrexFY06WrDlg::EndWarning(int nCode) noexcept {
    // Restores the meter parameter only once: a later call, such as WM_CLOSE after OK, skips it
    // because the flag is cleared.
    if (m_pMeter && m_fNoticeTaken) {
        m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(m_hSavedNotice));
        m_fNoticeTaken = false;
    }
    if (m_hWnd) EndDialog(m_hWnd, nCode);
}

INT_PTR CVrexFY06WrDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_PAINT:
        OnPaint(hWnd);
        return 1;
    case WM_INITDIALOG:
        return OnInitDialog(hWnd);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_VREX_OK: EndWarning(IDOK); return 1;
        case IDCANCEL: EndWarning(IDCANCEL); return 1;
        case IDC_VREX_HELP: OnHelp(); return 1;
        case IDC_VREX_HOWTOBUY:
            // The How-to-buy command is handled only in design 3, the only design that attaches
            // that button.
            if (m_nDesign != 3) return 0;
            OnHowToBuy();
            return 1;
        default: return 0;
        }
    case WM_CLOSE:
        EndWarning(IDCANCEL);
        return 1;
    case WM_CTLCOLORDLG:
        // Colours only the dialog's own background, using the system button-face brush when there
        // is no background string. m_bkBrush keeps the custom brush alive while it is in use.
        if (reinterpret_cast<HWND>(lParam) != hWnd) return 0;
        return reinterpret_cast<INT_PTR>(m_bkBrush ? m_bkBrush.Get() : GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PROGRESSIF_STATUS: {
        CTraceLog log(L"CVrexFY06WrDlg::OnProgressIFStatus\n");
        EndWarning(LUM_WARNING_DROPPED);
        return 1;
    }
    case WM_PROGRESSIF_WAIT: {
        CTraceLog log(L"CVrexFY06WrDlg::OnProgressIFWait\n");
        // Passes the wait notice to the partner with its original wParam and lParam before the
        // dialog closes.
        if (m_hPartner) PostMessageW(m_hPartner, WM_PROGRESSIF_WAIT, wParam, lParam);
        EndWarning(LUM_WARNING_DROPPED);
        return 1;
    }
    default:
        return 0;
    }
}

int ChooseWarningDesign(LPCWSTR pszProfile, int& nHelp) noexcept {
    // Clearing nHelp first means every -1 return leaves it 0. The result is -1 with no profile,
    // with VREX/MKIWT not equal to 1, or with no country; otherwise it is the country row's design
    // and help kind.
    nHelp = 0;
    if (!pszProfile || !*pszProfile) return -1;
    if (GetPrivateProfileIntW(L"VREX", L"MKIWT", 0, pszProfile) != 1) return -1;
    const int nCountry = GetNation();
    if (nCountry == -1) return -1;
    const ChipCountryRow row = LookupChipCountry(nCountry);
    nHelp = row.nHelp;
    return row.nDesign;
}

int RunChipWarning(int nDesign, HWND hPartner, CProgressMeter* pMeter, int nHelp, int nLogoValue,
                   LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"RunChipWarning");
    auto run = [&](CVrexFY06WrDlg& dlg) {
        dlg.m_hPartner = hPartner;
        dlg.m_pMeter = pMeter;
        dlg.m_nHelp = nHelp;
        dlg.m_nLogoValue = nLogoValue;
        dlg.m_strPrinter = pszPrinter ? pszPrinter : L"";
        // Every design class gets the same set-up before DoModal.
        return int(dlg.DoModal());
    };
    const HMODULE hRes = LumDialogModule();
    int nRet = -1;
    // Designs 1–3 need their dialog template (type 5) in the dialog library. Any other design, a
    // missing library or a missing template, and a DoModal result of -1, all fall back to design
    // 0.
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
