// The manual double-sided printing notice (template 105).
#include "statuswindow/doublesides.h"

#include <richedit.h>

#include "foundation/lumhelpers.h"
#include "foundation/refstring.h"
#include "foundation/tracelog.h"
#include "monitor/progressmeter.h"
#include "monitor/windowmsgs.h"

namespace {

constexpr DWORD kStopReason = 0xFFFF0000;   // the follower's cancel reason for a stop from this notice
constexpr UINT kCharFormatQuery = WM_USER + 58;

// Windows before 2000 know no topmost round trip that keeps the z-order.
DWORD MajorVersion() noexcept {
    OSVERSIONINFOW osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // GetVersionExW failing yields 0, which PlaceBesideOwner treats like an old system and so
    // takes its plain HWND_TOP branch.
    if (!GetVersionExW(&osvi)) return 0;
#pragma GCC diagnostic pop
    return osvi.dwMajorVersion;
}

}  // namespace

// No parent goes to the base dialog. The status window is kept as m_hOwner, which this dialog uses
// for partner registration, placement and forwarding wait messages.
CDoubleSidesDlg::CDoubleSidesDlg(HWND hOwner) noexcept : CPrintWaitDlg(nullptr, kTemplate) { m_hOwner = hOwner; }

CDoubleSidesDlg::~CDoubleSidesDlg() { m_picture.StopAnimation(); }

int CDoubleSidesDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int nNameKind, LPCWSTR pszName,
                             DWORD dwJobId) noexcept {
    // A notice without a name or job number never appears and counts as done. Otherwise the three
    // per-run fields are cleared, so a second DoModal on the same object starts with no
    // right-to-left replacement and no registration.
    if (!pszName || !*pszName || dwJobId == 0) return LUM_WAIT_DONE;
    m_fRtl = 0;
    m_hText = nullptr;
    m_fPartnerRegistered = 0;
    return CPrintWaitDlg::DoModal(dwWaitReason, pMeter, nNameKind, pszName, dwJobId);
}

void CDoubleSidesDlg::Unregister() noexcept {
    // The flag is cleared before the owner is told. A zero lParam withdraws the handle that
    // OnInitDialog registers with the same message.
    m_fPartnerRegistered = 0;
    if (m_hOwner) SendMessageW(m_hOwner, WM_SETPARTNERWND, 0, 0);
}

void CDoubleSidesDlg::EndDialog(int nResult) noexcept {
    // A second EndDialog, such as a progress message arriving after Continue, returns here without
    // unregistering again.
    if (IsEnding()) return;
    Unregister();
    CPrintWaitDlg::EndDialog(nResult);
}

void CDoubleSidesDlg::AfterForeignEnd() noexcept {
    // The status window must not keep a partner that is gone.
    if (m_fPartnerRegistered) Unregister();
    // The picture's animation stops before the base class finishes the foreign end; the destructor
    // stops it as well.
    m_picture.StopAnimation();
    CPrintWaitDlg::AfterForeignEnd();
}

INT_PTR CDoubleSidesDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_MOVE:
        // The hidden status window travels along, so that it reappears where the notice was.
        if (m_fPartnerRegistered && m_hOwner && !IsWindowVisible(m_hOwner))
            SetWindowPos(m_hOwner, nullptr, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), 0,
                         0, SWP_NOZORDER | SWP_NOSIZE);
        return 1;
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DS_STOP:
            // Both buttons are disabled so that a second click can send neither a second cancel
            // nor an end. After Stop, the dialog stays open until the follower answers.
            EnableWindow(GetDlgItem(m_hWnd, IDC_DS_CONTINUE), FALSE);
            EnableWindow(GetDlgItem(m_hWnd, IDC_DS_STOP), FALSE);
            // The follower's next notice ends the dialog.
            if (m_pMeter) m_pMeter->CancelJob(m_dwJobId, kStopReason);
            return 1;
        case IDC_DS_CONTINUE:
            EnableWindow(GetDlgItem(m_hWnd, IDC_DS_CONTINUE), FALSE);
            EnableWindow(GetDlgItem(m_hWnd, IDC_DS_STOP), FALSE);
            EndDialog(LUM_WAIT_DONE);
            return 1;
        default:
            return 0;
        }
    // Any progress status ends the notice as stopped, and its contents are ignored.
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return 1;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(wParam, lParam);
        return 1;
    case WM_WAITDIALOG_ERROR:
        EndDialog(LUM_WAIT_STOPPED);
        return 1;
    default:
        return CPrintWaitDlg::WindowProc(hWnd, uMsg, wParam, lParam);
    }
}

LRESULT CDoubleSidesDlg::OnProgressIFStatus(WPARAM, LPARAM) noexcept {
    EndDialog(LUM_WAIT_STOPPED);
    return 1;
}

LRESULT CDoubleSidesDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam) noexcept {
    // The wait is posted rather than sent, so the status window handles it after this handler has
    // returned and the notice has begun to end.
    PostMessageW(m_hOwner, WM_PROGRESSIF_WAIT, wParam, lParam);
    EndDialog(LUM_WAIT_STOPPED);
    return 1;
}

// Both result notifications are accepted and ignored here.
LRESULT CDoubleSidesDlg::OnResultNBStChannel(WPARAM, LPARAM) noexcept { return 0; }
LRESULT CDoubleSidesDlg::OnResultNBStatus(WPARAM, LPARAM) noexcept { return 0; }

void CDoubleSidesDlg::PlaceBesideOwner() noexcept {
    CTraceLog log(L"CDoubleSidesDlg::PlaceBesideOwner");
    RECT rcSelf{}, rcOwner{};
    // Without the status window there is no place to take: the dialog stays centred.
    if (!m_hOwner || !GetWindowRect(m_hWnd, &rcSelf) || !GetWindowRect(m_hOwner, &rcOwner)) return;
    const int cx = rcSelf.right - rcSelf.left, cy = rcSelf.bottom - rcSelf.top;
    const int cxFull = GetSystemMetrics(SM_CXFULLSCREEN);
    // The caption height is added to the full-screen height. For example, with cxFull 1280, the
    // owner's left at 1000 and a width of 418, 1000 + 418 exceeds 1280, so x becomes 862 and the
    // notice ends at the screen's right edge.
    const int cyFull = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int x = cxFull < rcOwner.left + cx ? cxFull - cx : rcOwner.left;
    const int y = cyFull < rcOwner.top + cy ? cyFull - cy : rcOwner.top;
    const DWORD dwMajor = MajorVersion();
    log.Print(L"MajorVersion : 0x%08X\n", dwMajor);
    if (dwMajor < 5) {
        SetWindowPos(m_hWnd, HWND_TOP, x, y, cx, cy, 0);
        return;
    }
    // Becoming topmost and then not topmost raises the notice above other windows without leaving
    // it always on top.
    SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, cx, cy, 0);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, cx, cy, 0);
}

void CDoubleSidesDlg::JudgeRtlRightReading() noexcept {
    CTraceLog log(L"CDoubleSidesDlg::JudgeRtlRightReading");
    HWND hText = GetDlgItem(m_hWnd, IDC_DS_TEXT);
    m_hText = hText;
    CRefString strText;
    strText.LoadString(kTextString);
    // The text counts as right-to-left when the dialog already reads right-to-left or when
    // IsRtlText judges the loaded string to be so.
    const bool fRtl = (GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0 || IsRtlText(strText) != 0;
    if (!fRtl || !hText) {
        log.Print(L"Window style is not RTL\n");
        m_fRtl = 0;
        return;
    }
    log.Print(L"Window style is RTL\n");
    m_fRtl = 1;
    RECT rcText{}, rcDialog{};
    GetClientRect(hText, &rcText);
    GetClientRect(m_hWnd, &rcDialog);
    const int w = rcText.right - rcText.left, h = rcText.bottom - rcText.top;
    const DWORD dwStyle = static_cast<DWORD>(GetWindowLongPtrW(hText, GWL_STYLE));
    const DWORD dwExStyle = static_cast<DWORD>(GetWindowLongPtrW(hText, GWL_EXSTYLE)) | WS_EX_RTLREADING | WS_EX_RIGHT;
    // The rich edit copies the static's style and size and is centred horizontally. With a client
    // width of 500 and a text width of 418, it sits at x = 41 and at the fixed top kRtlTextTop.
    HWND hRtl = CreateWindowExW(dwExStyle, L"RichEdit", L"DbSideRichEditWnd", dwStyle, (rcDialog.right - w) / 2,
                                kRtlTextTop, w, h, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DS_RTL_TEXT)),
                                m_hModule, nullptr);
    if (!hRtl) {
        // When no rich edit can be made, the original text stays shown and remains in m_hText.
        ShowWindow(hText, SW_SHOW);
        return;
    }
    ShowWindow(hText, SW_HIDE);
    CHARFORMATW cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_ALL;
    // The original control is asked for its default character format. That format is copied to the
    // replacement only when the control returns a nonzero answer.
    if (SendMessageW(hText, kCharFormatQuery, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)) != 0)
        SendMessageW(hRtl, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    // From here on, m_hText names the replacement, which the text, framing and background steps of
    // OnInitDialog all use.
    m_hText = hRtl;
}

void CDoubleSidesDlg::SetNoticeText() noexcept {
    CRefString strText;
    strText.LoadString(kTextString);
    if (m_fRtl) {
        // Code page 1200 tells the rich edit that the string is UTF-16, which matches the wide
        // text SetWindowTextW receives in the other branch.
        SETTEXTEX st{ST_DEFAULT, 1200};
        SendMessageW(m_hText, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(strText.GetString()));
        return;
    }
    SetWindowTextW(m_hText, strText);
}

void CDoubleSidesDlg::FrameTextWhenScrolling() noexcept {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    // The border and client edge are added only when a vertical scroll range is reported.
    // SWP_FRAMECHANGED makes the new frame bits take effect at once.
    const bool fScroll = GetScrollInfo(m_hText, SB_VERT, &si) != FALSE;
    LONG_PTR style = GetWindowLongPtrW(m_hText, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(m_hText, GWL_EXSTYLE);
    if (fScroll) {
        style |= WS_BORDER;
        exStyle |= WS_EX_CLIENTEDGE;
    } else {
        style &= ~static_cast<LONG_PTR>(WS_BORDER);
        exStyle &= ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
    }
    SetWindowLongPtrW(m_hText, GWL_STYLE, style);
    SetWindowLongPtrW(m_hText, GWL_EXSTYLE, exStyle);
    SetWindowPos(m_hText, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CDoubleSidesDlg::OnInitDialog() noexcept {
    CTraceLog log(L"CDoubleSidesDlg::OnInitDialog");
    PlaceBesideOwner();
    // With Close greyed in the system menu, the notice ends through its buttons or through
    // messages.
    if (HMENU hMenu = GetSystemMenu(m_hWnd, FALSE)) EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED);
    JudgeRtlRightReading();
    // The text's background is set to the dialog face colour so that it blends in with the dialog.
    if (m_hText) SendMessageW(m_hText, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    // Only the double-sided wait has a text here; any other is over at once
    // (and takes nothing over, so nothing needs giving back).
    if (m_dwWaitReason != kWaitReason) {
        EndDialog(LUM_WAIT_DONE);
        return TRUE;
    }
    if (m_hText) {
        SetNoticeText();
        FrameTextWhenScrolling();
    }

    DWORD dwReason = 0;
    // GetWaitReason is asked only after TakeOverNotices succeeds. If the meter no longer waits,
    // the notice is stopped; if it waits for another reason, the notice is done.
    const bool fWaiting = TakeOverNotices() && m_pMeter->GetWaitReason(&dwReason);
    if (!fWaiting) {
        EndDialog(LUM_WAIT_STOPPED);
    } else if (dwReason != kWaitReason) {
        EndDialog(LUM_WAIT_DONE);
    }
    // An ended notice registers nowhere: the status window would keep a
    // partner window that is about to go.
    if (IsEnding()) return TRUE;
    m_fPartnerRegistered = 1;

    // The steps picture is shown as a one-frame animation at the fixed picture size.
    m_picture.Attach(GetDlgItem(m_hWnd, IDC_DS_PICTURE));
    m_picture.m_cx = kPictureWidth;
    m_picture.m_cy = kPictureHeight;
    const UINT uPicture = kPictureBitmap;
    m_picture.SetAnimation(1, &uPicture);

    if (!SetForegroundWindow(m_hWnd)) {
        // When the notice cannot take the foreground, the topmost round trip still shows it on top
        // without activating it.
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    ShowWindow(m_hWnd, SW_SHOW);
    // The notice registers only after it is shown. From then on, WM_MOVE carries the hidden owner
    // along with it.
    if (m_hOwner) SendMessageW(m_hOwner, WM_SETPARTNERWND, 0, reinterpret_cast<LPARAM>(m_hWnd));
    // The focus goes to Continue: the dialog's default focus would be the
    // text, which the dialog manager then shows all selected.
    if (HWND hContinue = GetDlgItem(m_hWnd, IDC_DS_CONTINUE)) {
        SetFocus(hContinue);
        // Returning FALSE keeps the focus that SetFocus just gave; TRUE would let the dialog
        // manager choose the focus.
        return FALSE;
    }
    return TRUE;
}
