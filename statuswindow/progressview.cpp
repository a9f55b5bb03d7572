/*
 * Fills the progress pane from the job follower's ProgressData: the document name, page counts,
 * paper, time left, bar and pause caption. Initialize binds the animated banner and job picture,
 * the bar and the owner-drawn ink-order button to their controls. It measures the pane from the
 * IDC_MARK_TIPS_END marker down to the client bottom. SetViewPos moves every control by the offset
 * from m_ptPos, so m_ptPos must follow each move. SetViewStatus runs on each status update and
 * rebuilds the paper text only when the paper ids change, and the overlay and focus only when the
 * pause caption changes.
 */
#include "statuswindow/progressview.h"

#include "foundation/loadedformat.h"
#include "foundation/refstring.h"
#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

namespace {

constexpr UINT kBannerBitmap = 595;
constexpr UINT kJobFrames[3] = {589, 590, 591};
constexpr int kPictureCx = 111, kPictureCy = 88;
constexpr int kBannerCx = 120, kBannerCy = 42;
constexpr UINT kPausedOverlayIcon = 640;
constexpr UINT kInkOrderCaption = 31299;
constexpr COLORREF kInkOrderBack = 0x00CCFF;

// The controls that follow the pane's enabled and shown state directly; the ink-order button is
// left out because it also needs m_fInkOrderAllowed.
constexpr int kFollowingControls[] = {IDC_PROGRESS_BANNER, IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES,
                                      IDC_PROGRESS_TIMELEFT, IDC_PROGRESS_PICTURE, IDC_PROGRESS_BAR,
                                      IDC_PROGRESS_PAPER, IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN};

// A missing control gives an empty string, so a comparison with a non-empty text fails and the
// text is set.
CRefString ItemText(HWND hDialog, int nId) noexcept {
    CDlgItem item(GetDlgItem(hDialog, nId));
    return item.m_hWnd ? item.GetText() : CRefString();
}

}  // namespace

// For example, 125 seconds gives 2 minutes, so id 1702 with nValue 2. 45 seconds gives 0 minutes,
// so id 1703 with nValue 45. Without the flag the result is 0, which SetViewStatus takes as no
// time-left text.
UINT TimeLeftStringId(bool fTimeLeft, DWORD dwSeconds, int& nValue) noexcept {
    nValue = 0;
    if (!fTimeLeft) return 0;
    const DWORD dwMinutes = dwSeconds / 60;
    if (dwMinutes != 0) {
        nValue = static_cast<int>(dwMinutes);
        return 1702;
    }
    nValue = static_cast<int>(dwSeconds);
    return 1703;
}

int CProgressView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    // The base must run first: it sets m_hDialog and the context that later calls read.
    CBaseView::Initialize(hDialog, hResource, pContext);
    const HMODULE hPictures = PanePictureModule(hResource);
    m_banner.m_hModule = hPictures;
    m_banner.m_cx = kBannerCx;
    m_banner.m_cy = kBannerCy;
    m_banner.Attach(GetDlgItem(hDialog, IDC_PROGRESS_BANNER));
    m_banner.SetAnimation(1, &kBannerBitmap);

    m_picture.m_hModule = hPictures;
    m_picture.m_cx = kPictureCx;
    m_picture.m_cy = kPictureCy;
    m_picture.Attach(GetDlgItem(hDialog, IDC_PROGRESS_PICTURE));
    // Without a copy of the frame list the last frame stands still.
    m_picture.SetAnimation(3, kJobFrames);

    m_document.m_hWnd = GetDlgItem(hDialog, IDC_PROGRESS_DOCUMENT);
    // Clears any text the template holds, so nothing shows until the first status arrives.
    for (int nId : {IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_TIMELEFT, IDC_PROGRESS_PAPER})
        SetPaneItemText(hDialog, nId, L"");

    m_bar.m_crBar = GetSysColor(COLOR_ACTIVECAPTION);
    m_bar.m_crBack = 0xFFFFFF;
    m_bar.m_nMin = 0;
    m_bar.m_nMax = 100;
    m_bar.m_nPos = 0;
    m_bar.Attach(GetDlgItem(hDialog, IDC_PROGRESS_BAR));
    if (m_bar.m_hWnd) m_bar.OnSize();

    m_inkOrder.m_backBrush = CBrush(CreateSolidBrush(kInkOrderBack));
    m_inkOrder.m_nWeight = 700;
    m_inkOrder.m_strCaption.LoadString(kInkOrderCaption, hResource);
    m_inkOrder.Attach(GetDlgItem(hDialog, IDC_PROGRESS_INKORDER));
    m_inkOrder.ApplyFont();

    // The pane's top is the marker's top, and its bottom is the client bottom less the frame.
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_TIPS_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowBottomOfClient(hDialog));
    // The position starts at the box's top-left corner, so the first SetViewPos moves the controls
    // by the difference from where the template placed them.
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

void CProgressView::EndProc() noexcept { m_picture.StopAnimation(); }

int CProgressView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    for (int nId : kFollowingControls) EnablePaneItem(m_hDialog, nId, fEnable != 0);
    // The ink-order button is enabled only when the pane is enabled and the button is allowed.
    EnablePaneItem(m_hDialog, IDC_PROGRESS_INKORDER, fEnable && m_fInkOrderAllowed);
    return fOld;
}

int CProgressView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    for (int nId : kFollowingControls) ShowPaneItem(m_hDialog, nId, fShow != 0);
    ShowPaneItem(m_hDialog, IDC_PROGRESS_INKORDER, fShow && m_fInkOrderAllowed);
    return fOld;
}

void CProgressView::GetViewSize(int& cx, int& cy) const noexcept {
    cx = m_rcBox.right - m_rcBox.left;
    cy = m_rcBox.bottom - m_rcBox.top;
}

void CProgressView::SetViewPos(int x, int y) noexcept {
    // For example, a position of (3, 120) moved to (3, 200) shifts every control down by 80.
    const int dx = x - m_ptPos.x, dy = y - m_ptPos.y;
    MovePaneItems(*this, {IDC_PROGRESS_BANNER, IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_TIMELEFT,
                          IDC_PROGRESS_PICTURE, IDC_PROGRESS_BAR, IDC_PROGRESS_PAPER, IDC_PRNSTOP_BTN,
                          IDC_PRNPAUSE_BTN, IDC_PROGRESS_INKORDER},
                  dx, dy);
    m_ptPos = {x, y};
}

int CProgressView::SetControlState(int nId, int nFlags) noexcept {
    switch (nId) {
    case IDC_PROGRESS_DOCUMENT: case IDC_PROGRESS_PAGES: case IDC_PROGRESS_TIMELEFT: case IDC_PROGRESS_PICTURE:
    case IDC_PROGRESS_BAR: case IDC_PROGRESS_PAPER: case IDC_PRNSTOP_BTN: case IDC_PRNPAUSE_BTN:
        break;
    default:
        return 0;
    }
    // Bit 1 asks for enabled and bit 2 for shown, each further gated by the view's own state. For
    // example, nFlags 3 on a hidden view enables the control but hides it.
    EnablePaneItem(m_hDialog, nId, (nFlags & 1) && m_fEnabled);
    ShowPaneItem(m_hDialog, nId, (nFlags & 2) && m_fShown);
    return 1;
}

void CProgressView::SetViewStatus(const CPrinterStatus*, const CProgressInfo* pProgress) noexcept {
    ProgressData data{};
    // Without progress data the pane keeps what it last showed.
    if (!pProgress || !pProgress->GetProgressData(&data, 0)) return;
    // The copy comes from the job follower: its texts need not end in time.
    data.szDocument[63] = data.szMediaType[63] = data.szPaperSize[63] = L'\0';

    m_document.SetEllipsisText(data.szDocument);
    CRefString strFormat, strPages;
    // strFormat is reused below for the time-left format.
    strFormat.LoadString(1700, m_hContext);
    // A translated text that does not fit the two counts shows no pages text.
    FormatLoadedText(strPages, strFormat, static_cast<int>(data.adwSheets[0]), static_cast<int>(data.adwSheets[1]));
    SetPaneItemText(m_hDialog, IDC_PROGRESS_PAGES, strPages);

    // m_fPaperShown is false on the first call, so the paper text is always built once.
    if (!m_fPaperShown || data.awPaper[0] != m_awPaper[0] || data.awPaper[1] != m_awPaper[1] ||
        data.awPaper[2] != m_awPaper[2]) {
        CRefString strType, strSize;
        strType.LoadString(1560, m_hContext);
        strSize.LoadString(1500, m_hContext);
        const CRefString strPaper =
            strType + L" : " + data.szMediaType + L"\r\n" + strSize + L" : " + data.szPaperSize + L"\r\n";
        if (!(ItemText(m_hDialog, IDC_PROGRESS_PAPER) == strPaper))
            SetPaneItemText(m_hDialog, IDC_PROGRESS_PAPER, strPaper);
        if (HWND hPaper = GetDlgItem(m_hDialog, IDC_PROGRESS_PAPER)) HideCaret(hPaper);
        for (int i = 0; i < 3; ++i) m_awPaper[i] = data.awPaper[i];
        m_fPaperShown = true;
    }

    int nValue = 0;
    const UINT nTimeId = TimeLeftStringId(data.nInfo104Read != 0, data.dwInfo104, nValue);
    CRefString strTime;
    // If the id is 0 or the string fails to load, strTime stays empty and the time-left text is
    // cleared.
    if (nTimeId && strFormat.LoadString(nTimeId, m_hContext)) FormatLoadedText(strTime, strFormat, nValue);
    SetPaneItemText(m_hDialog, IDC_PROGRESS_TIMELEFT, strTime);

    // Counts from the follower are unsigned; one that reads negative as a
    // signed total counts as no total at all.
    const LONG nTotal = static_cast<LONG>(data.adwProgress[1]);
    const LONG nDone = static_cast<LONG>(data.adwProgress[0]);
    // For example, a total of 10 with 4 done shows 4 of 10. A total of 0 resets the bar to 0 of
    // 100. A negative done count leaves the bar as it was.
    if (nTotal < 1) {
        m_bar.m_nMin = 0;
        m_bar.m_nMax = 100;
        m_bar.m_nPos = 0;
        m_bar.UpdateBar(TRUE);
    } else if (nDone >= 0) {
        m_bar.m_nMin = 0;
        m_bar.m_nMax = nTotal;
        m_bar.m_nPos = nDone;
        m_bar.UpdateBar(TRUE);
    }

    const bool fPaused = (data.dwJobStatus & NVM_JOBSTATUS_PAUSED) != 0;
    const UINT nCaption = fPaused ? 1603 : 1602;
    CRefString strCaption;
    strCaption.LoadString(nCaption, m_hContext);
    // Returning here when the caption is unchanged means the overlay and the focus change only
    // when the job switches between paused and running.
    if (ItemText(m_hDialog, IDC_PRNPAUSE_BTN) == strCaption) return;
    SetPaneItemText(m_hDialog, IDC_PRNPAUSE_BTN, strCaption);
    if (fPaused) {
        const ANIM_OVERLAY overlay{static_cast<int>(kPausedOverlayIcon), 32, 0, 32, 32, 1};
        m_picture.SetOverlayIcon(&overlay);
    } else {
        m_picture.SetOverlayIcon(nullptr);
    }
    // The pause button is re-enabled and given focus only when it is disabled while the stop
    // button and the view are enabled.
    if (!IsPaneItemEnabled(m_hDialog, IDC_PRNPAUSE_BTN) && IsPaneItemEnabled(m_hDialog, IDC_PRNSTOP_BTN) && m_fEnabled) {
        EnablePaneItem(m_hDialog, IDC_PRNPAUSE_BTN, true);
        SetFocus(GetDlgItem(m_hDialog, IDC_PRNPAUSE_BTN));
    }
}

void CProgressView::OnDrawItem(WPARAM wParam, LPARAM lParam) noexcept {
    const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Both the message's id and the item's CtlID must name the ink-order button before it is
    // drawn.
    if (wParam == IDC_PROGRESS_INKORDER && pItem && pItem->CtlID == IDC_PROGRESS_INKORDER) m_inkOrder.DrawItem(pItem);
}
