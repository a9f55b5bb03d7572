/*
 * Keeps a rotating list of tip and help string pairs and shows one of them in the tip text
 * control. Initialize builds the list from resource strings, lays out the pane and subclasses the
 * text control, so that its WM_TIMER messages reach OnTipTimer through TipTextProc; ShowWindow
 * starts and stops that timer. After kTicks ticks, ChangeNextTip advances the index and
 * ShowCurrentTip loads that tip's text, unless the job reports that it is in its last seconds.
 * SetViewStatus adds or removes the special pair and jumps to the next tip when the job id
 * changes. ShowTips folds the text, help and icon away, which shrinks the height that GetViewSize
 * reports.
 */
#include "statuswindow/tipview.h"

#include <cwchar>

#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

namespace {

// String id whose text holds the number of tips, parsed as decimal by Initialize.
constexpr UINT kTipCount = 2203;
// Pair that is appended to the list only while the status asks for it, through AddSpecialTip.
constexpr CTipPair kSpecialPair{2201, 2202};
// Help string id of the first regular pair; the tip string id of each pair is 100 lower than its
// help id.
constexpr UINT kFirstHelp = 2400;
// String ids are 16-bit: a count beyond that names no more strings.
constexpr UINT kLastStringId = 0xFFFF;
// A tip about to be replaced by the job's end stays for its last seconds.
constexpr DWORD kKeepTipSeconds = 14;

// Loads the string only to learn whether it exists in hModule; the text itself is dropped.
bool HasString(UINT nId, HMODULE hModule) noexcept {
    CRefString str;
    return str.LoadString(nId, hModule);
}

}  // namespace

// The timer goes first because it is set on the tip text window, whose messages route back into
// this object.
CTipView::~CTipView() {
    StopTimer();
    // The tip text may outlive the pane: it must not call into a pane that is gone.
    HWND hText = m_hDialog ? GetDlgItem(m_hDialog, IDC_TIPS_TEXT) : nullptr;
    // Puts the saved procedure back only while the control still runs TipTextProc, so a procedure
    // installed later over ours is left in place.
    if (hText && m_pfnSaved &&
        GetWindowLongPtrW(hText, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CTipView::TipTextProc)) {
        SetWindowLongPtrW(hText, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSaved));
        // With the user data cleared, TipTextProc falls back to DefWindowProcW for any message
        // that still arrives.
        SetWindowLongPtrW(hText, GWLP_USERDATA, 0);
    }
}

int CTipView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    // Clearing first makes a repeated Initialize rebuild the list rather than append to it.
    m_tips.clear();
    CRefString strCount;
    strCount.LoadString(kTipCount, hResource);
    // A missing or non-numeric count string parses as 0, which leaves the list empty.
    long nCount = std::wcstol(strCount, nullptr, 10);
    if (nCount < 0) nCount = 0;
    if (nCount != 0) {
        m_fSpecialPair = HasString(kSpecialPair.nTip, hResource) && HasString(kSpecialPair.nHelp, hResource);
        // The special pair takes one place in the count but joins the list only later, through
        // AddSpecialTip.
        if (m_fSpecialPair) --nCount;
        // Scans help ids upward from 2400 and pairs help id i with tip id i - 100; a count of 3
        // checks helps 2400 to 2402 with tips 2300 to 2302. The count drops for each id checked,
        // whether or not both strings exist, and the scan stops at 0xFFFF.
        for (UINT i = kFirstHelp; nCount > 0 && i <= kLastStringId; ++i, --nCount) {
            if (HasString(i - 100, hResource) && HasString(i, hResource)) m_tips.push_back({i - 100, i});
        }
    }

    // The pane spans from the button mark to the tips mark; the text's top, clamped so it is not
    // above the pane top, is where the folded pane ends.
    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_BUTTON_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_TIPS_END));
    m_nTipsTop = WindowTopOfItem(hDialog, IDC_TIPS_TEXT);
    if (m_nTipsTop < nTop) m_nTipsTop = nTop;
    m_ptPos = {m_rcBox.left, nTop};

    // The check against TipTextProc keeps a second Initialize from saving TipTextProc as the
    // procedure to forward to, which would make it call itself.
    if (HWND hText = GetDlgItem(hDialog, IDC_TIPS_TEXT)) {
        if (GetWindowLongPtrW(hText, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&CTipView::TipTextProc)) {
            SetWindowLongPtrW(hText, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            m_pfnSaved = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(hText, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CTipView::TipTextProc)));
        }
    }
    // From index -1 this selects tip 0 and shows it; the tick count restarts so that the tip stays
    // up for a full period.
    ChangeNextTip();
    ShowCurrentTip();
    m_nTicks = kTicks;
    return 1;
}

void CTipView::EndProc() noexcept { StopTimer(); }

void CTipView::StartTimer() noexcept {
    if (m_uTimer) return;
    // The timer belongs to the text control, so WM_TIMER goes to TipTextProc rather than to the
    // dialog.
    if (HWND hText = GetDlgItem(m_hDialog, IDC_TIPS_TEXT)) m_uTimer = SetTimer(hText, kTimerId, kTimerPeriod, nullptr);
}

void CTipView::StopTimer() noexcept {
    if (!m_uTimer) return;
    if (HWND hText = m_hDialog ? GetDlgItem(m_hDialog, IDC_TIPS_TEXT) : nullptr) KillTimer(hText, kTimerId);
    m_uTimer = 0;
}

void CTipView::ShowTips(int fShow) noexcept {
    // Normalized to 0 or 1 so that any nonzero flag compares equal to the stored state.
    fShow = fShow ? 1 : 0;
    if (fShow == m_fTipsShown) return;
    m_fTipsShown = fShow;
    for (int nId : {IDC_TIPS_TEXT, IDC_TIPS_HELP, IDC_TIPS_ICON}) {
        // Each control also needs the pane itself to be enabled or shown.
        EnablePaneItem(m_hDialog, nId, fShow && m_fEnabled);
        ShowPaneItem(m_hDialog, nId, fShow && m_fShown);
    }
}

int CTipView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    EnablePaneItem(m_hDialog, IDC_TIPS_BTN, fEnable != 0);
    for (int nId : {IDC_TIPS_TEXT, IDC_TIPS_HELP, IDC_TIPS_ICON}) EnablePaneItem(m_hDialog, nId, fEnable && m_fTipsShown);
    // A disabled button cannot hold the focus.
    if (fEnable) SetFocus(GetDlgItem(m_hDialog, IDC_TIPS_BTN));
    return fOld;
}

int CTipView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    // The rule goes with the pane: left showing, it stays where the last
    // layout with tips put it and runs across whatever pane lies there now.
    ShowPaneItem(m_hDialog, IDC_TIPS_RULE, fShow != 0);
    ShowPaneItem(m_hDialog, IDC_TIPS_BTN, fShow != 0);
    for (int nId : {IDC_TIPS_TEXT, IDC_TIPS_HELP, IDC_TIPS_ICON}) ShowPaneItem(m_hDialog, nId, fShow && m_fTipsShown);
    if (fShow) {
        StartTimer();
    } else {
        StopTimer();
        // At -1 the current tip reads as empty and its help id as 0 until ChangeNextTip runs
        // again, which then picks tip 0.
        m_nNowIndex = -1;
    }
    return fOld;
}

void CTipView::GetViewSize(int& cx, int& cy) const noexcept {
    cx = m_rcBox.right - m_rcBox.left;
    // Folded, the pane ends at the tip text's top, so its height covers only the rule and the
    // button.
    cy = (m_fTipsShown ? m_rcBox.bottom : m_nTipsTop) - m_rcBox.top;
}

void CTipView::SetViewPos(int x, int y) noexcept {
    const int dx = x - m_ptPos.x, dy = y - m_ptPos.y;
    // Controls move by the offset from the last position, so m_ptPos has to track where they
    // actually are.
    MovePaneItems(*this, {IDC_TIPS_RULE, IDC_TIPS_BTN, IDC_TIPS_TEXT, IDC_TIPS_HELP, IDC_TIPS_ICON}, dx, dy);
    m_ptPos = {x, y};
}

void CTipView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept {
    ProgressData data{};
    StatusBuff sb{};
    // Without both progress and status, nothing changes, not even the remembered job id.
    if (!pProgress || !pProgress->GetProgressData(&data, 0)) return;
    if (!pStatus || !pStatus->GetStatusBuffer(sb)) return;

    // A zero wInkEnd drops the special tip, a value with a bit of the mask 2 | 8 set adds it, and
    // any other value leaves the list as it is.
    if (sb.wInkEnd == 0) RemoveSpecialTip();
    else if (sb.wInkEnd & (2 | 8)) AddSpecialTip();

    // A new nonzero job id moves to the next tip at once; the first status seen only records the
    // id.
    if (m_fStatusSeen && data.dwJobId != m_dwLastJobId && data.dwJobId != 0) {
        ChangeNextTip();
        ShowCurrentTip();
        m_nTicks = kTicks;
    }
    // The seconds left count only when the progress data says the value was read; OnTipTimer uses
    // them to hold the current tip.
    m_fTimeLeft = data.nInfo104Read ? 1 : 0;
    m_dwSecondsLeft = m_fTimeLeft ? data.dwInfo104 : 0;
    m_dwLastJobId = data.dwJobId;
    m_fStatusSeen = 1;
}

void CTipView::AddSpecialTip() noexcept {
    // m_fSpecialAdded keeps the pair from being appended twice.
    if (m_fSpecialAdded || !m_fSpecialPair) return;
    m_tips.push_back(kSpecialPair);
    m_fSpecialAdded = true;
}

void CTipView::RemoveSpecialTip() noexcept {
    for (auto it = m_tips.begin(); it != m_tips.end(); ++it) {
        if (it->nTip != kSpecialPair.nTip) continue;
        m_tips.erase(it);
        m_fSpecialAdded = false;
        // An index that now points past the end steps back by one: removing the only entry of a
        // one-entry list at index 0 leaves -1.
        if (m_nNowIndex >= static_cast<int>(m_tips.size())) --m_nNowIndex;
        return;
    }
}

int CTipView::ChangeNextTip() noexcept {
    // From -1 the first tip is chosen; otherwise the index wraps to 0 past the end, so with an
    // empty list it stays at 0.
    if (m_nNowIndex < 0) m_nNowIndex = 0;
    else if (++m_nNowIndex >= static_cast<int>(m_tips.size())) m_nNowIndex = 0;
    CTraceLog log;
    log.Print(L"m_iNowIndex = %d\n", m_nNowIndex);
    return 1;
}

void CTipView::GetTipString(CRefString& strTip) const noexcept {
    strTip.Clear();
    // An empty list has no current tip, whatever the index says.
    if (m_nNowIndex < 0 || m_nNowIndex >= static_cast<int>(m_tips.size())) return;
    strTip.LoadString(m_tips[static_cast<size_t>(m_nNowIndex)].nTip, m_hContext);
}

UINT CTipView::CurrentHelpId() const noexcept {
    if (m_nNowIndex < 0 || m_nNowIndex >= static_cast<int>(m_tips.size())) return 0;
    return m_tips[static_cast<size_t>(m_nNowIndex)].nHelp;
}

void CTipView::ShowCurrentTip() noexcept {
    CRefString strTip;
    GetTipString(strTip);
    SetPaneItemText(m_hDialog, IDC_TIPS_TEXT, strTip);
}

void CTipView::OnTipTimer() noexcept {
    // With kTicks at 5 and a 3000 ms timer, the tip changes after 15 seconds.
    if (--m_nTicks > 0) return;
    // When the job reports 14 seconds or fewer left, the tip is kept and only the tick count
    // restarts.
    if (!(m_fTimeLeft && m_dwSecondsLeft <= kKeepTipSeconds)) {
        ChangeNextTip();
        ShowCurrentTip();
    }
    m_nTicks = kTicks;
}

// Stands in for the text control's own procedure; after the timer check, it forwards each message
// to the saved procedure.
LRESULT CALLBACK CTipView::TipTextProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CTipView*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!pThis) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // Only this view's timer id is acted on, and that message still goes on to the control.
    if (uMsg == WM_TIMER && wParam == kTimerId) pThis->OnTipTimer();
    return CallWindowProcW(pThis->m_pfnSaved, hWnd, uMsg, wParam, lParam);
}
