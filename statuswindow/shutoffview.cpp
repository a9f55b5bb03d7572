/*
 * Drives the ink gauge pane: a bar graph of per-colour ink levels with a frame and a caption,
 * plus, in mode 2, an information button and a detailed frame. SetViewStatus reads the printer's
 * status buffer on each update. When the buffer is missing, reports another ink count or shut-off
 * mode 2, the bar is greyed out at full and the controls are disabled. Otherwise the levels are
 * copied into m_levels and BarLookFor picks the icon, the colour and whether the bar empties. Two
 * boxes run from IDC_MARK_SUPPORT_END down to different markers, and m_nMode 2 selects the
 * detailed one.
 */
#include "statuswindow/shutoffview.h"

#include <algorithm>

#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"
#include "statuswindow/viewcontext.h"

namespace {
constexpr int kStatusNoCartridgeInfo = 16;
constexpr int kStatusInkLow = 68;
constexpr int kStatusInkOut1 = 65, kStatusInkOut2 = 67;
}  // namespace

// Checked in order: the real status first, then no wInkEnd bits, then the bits when the levels are
// usable. For example, nReal 68 gives the low icon and low colour. wInkEnd 0x02 with usable levels
// also gives low, 0x04 gives the out icon and an empty bar, and unusable levels with nCode 253
// give an empty bar with no icon.
CBarLook BarLookFor(int nReal, unsigned wInkEnd, bool fUsable, int nCode) noexcept {
    if (nReal == kStatusInkLow) return {CBarLook::ICON_LOW, CBarLook::COLOUR_LOW, false};
    if (nReal == kStatusInkOut1 || nReal == kStatusInkOut2) return {CBarLook::ICON_OUT, CBarLook::COLOUR_KEEP, true};
    if (wInkEnd == 0) return {CBarLook::ICON_NONE, CBarLook::COLOUR_GRADE, false};
    if (fUsable) {
        if (wInkEnd & 0x14) return {CBarLook::ICON_OUT, CBarLook::COLOUR_KEEP, true};
        if (wInkEnd & 0x0A) return {CBarLook::ICON_LOW, CBarLook::COLOUR_LOW, false};
        return {CBarLook::ICON_NONE, CBarLook::COLOUR_GRADE, false};
    }
    if (nCode == 253) return {CBarLook::ICON_NONE, CBarLook::COLOUR_KEEP, true};
    return {CBarLook::ICON_OUT, CBarLook::COLOUR_KEEP, true};
}

int CShutOffView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    // This count is compared with the buffer's byInkCount on every update.
    m_nInkColors = ContextInkColorCount(pContext);
    m_bar.m_crBar = 0x00FF00;
    m_bar.m_crBack = 0xFFFFFF;
    m_bar.m_nMin = 0;
    m_bar.m_nMax = 100;
    m_bar.m_nPos = 0;
    m_bar.m_hModule = PanePictureModule(hResource);
    m_bar.Attach(GetDlgItem(hDialog, IDC_INK_BAR));
    if (m_bar.m_hWnd) m_bar.OnSize();

    const int nTop = WindowTopOfItem(hDialog, IDC_MARK_SUPPORT_END);
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_END));
    // m_rcAltBox is the box used when m_nMode is 2.
    m_rcAltBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_INK_DETAIL_END));
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

int CShutOffView::FrameId() const noexcept { return m_nMode == 2 ? IDC_INK_BARFRAME_DETAIL : IDC_INK_BARFRAME; }

void CShutOffView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo*) noexcept {
    // The icon is cleared first, so one from an earlier update does not stay when no look sets it
    // again.
    m_bar.SetIcon(nullptr);
    StatusBuff sb{};
    const bool fBuffer = pStatus && pStatus->GetStatusBuffer(sb);
    const int nReal = pStatus ? pStatus->GetRealStatusNo() : 0;
    if (!fBuffer || sb.byInkCount != m_nInkColors || sb.nShutOffMode == 2) {
        EnablePaneItem(m_hDialog, IDC_INK_BAR, false);
        // Greyed and full: grey colour at position 100.
        m_bar.m_crBar = m_bar.m_crGrey;
        m_bar.m_nPos = 100;
        if (m_nMode == 2) {
            EnablePaneItem(m_hDialog, IDC_INK_BARFRAME_DETAIL, false);
            // In mode 2 the information button stays usable unless the real status is
            // kStatusNoCartridgeInfo.
            if (nReal != kStatusNoCartridgeInfo) EnablePaneItem(m_hDialog, IDC_VREXINFO_BTN, true);
        } else {
            EnablePaneItem(m_hDialog, IDC_INK_BARFRAME, false);
        }
        EnablePaneItem(m_hDialog, IDC_INK_CAPTION, false);
        m_bar.UpdateBar(TRUE);
        return;
    }

    EnablePaneItem(m_hDialog, IDC_INK_CAPTION, true);
    EnablePaneItem(m_hDialog, FrameId(), true);
    // Only as many levels as the record and the level array both hold.
    const int nInks = std::clamp(m_nInkColors, 0,
                                 std::min<int>(LUM_STATUS_MAX_INKS, static_cast<int>(kInkLevelArraySize) - 2));
    int nCode = 0;
    // Stops at the first level of 253 or more and keeps that value. For example, levels {40, 255,
    // 253} give nCode 255.
    for (int i = 0; i < nInks && nCode == 0; ++i)
        if (sb.byInkLevel[i] >= 253) nCode = sb.byInkLevel[i];
    const bool fUsable = nCode == 0;
    if (fUsable) {
        // m_levels[0] holds the ink count plus one, and the levels start at index 2, each capped
        // at 100. For example, 4 inks set [0] to 5 and fill [2] through [5]. Unusable levels leave
        // the previous update's values in place.
        m_levels[0] = nInks + 1;
        for (int i = 0; i < nInks; ++i) m_levels[i + 2] = std::min<int>(sb.byInkLevel[i], 100);
    }
    if (m_nMode == 2 && nReal != kStatusNoCartridgeInfo) EnablePaneItem(m_hDialog, IDC_VREXINFO_BTN, true);

    // A disabled view keeps the bar as it was last drawn.
    if (!m_fEnabled) return;
    EnablePaneItem(m_hDialog, IDC_INK_BAR, true);
    if (fUsable) {
        // An unset warning level, below 1, falls back to 20.
        m_bar.m_nWarningLevel = (m_nWarningLevel == 20 || m_nWarningLevel < 1) ? 20 : m_nWarningLevel;
        m_bar.SetLevel(m_levels);
    }
    const CBarLook look = BarLookFor(nReal, sb.wInkEnd, fUsable, nCode);
    if (sb.wInkEnd == 0 && nReal != kStatusInkLow && nReal != kStatusInkOut1 && nReal != kStatusInkOut2) {
        CTraceLog log;
        log.Print(L"Ink condition : not error\n");
    }
    if (look.icon == CBarLook::ICON_LOW) m_bar.SetIcon(&m_bar.m_lowIcon);
    else if (look.icon == CBarLook::ICON_OUT) m_bar.SetIcon(&m_bar.m_outIcon);
    if (look.colour == CBarLook::COLOUR_LOW) m_bar.m_crBar = m_bar.m_crLow;
    else if (look.colour == CBarLook::COLOUR_GRADE)
        m_bar.m_crBar = m_bar.m_nWarningLevel < m_bar.m_nLevel ? m_bar.m_crNormal : m_bar.m_crLow;
    // Only an empty look sets the position; otherwise it stays as SetLevel left it.
    if (look.fEmpty) m_bar.m_nPos = 0;
    m_bar.UpdateBar(TRUE);
}

int CShutOffView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    // Any value other than 1 disables the controls; enabling them again is left to the next
    // SetViewStatus.
    if (fEnable != 1)
        for (int nId : {IDC_INK_BAR, FrameId(), IDC_INK_CAPTION}) EnablePaneItem(m_hDialog, nId, false);
    return fOld;
}

void CShutOffView::ShowSwitchWindow(int fShow) noexcept {
    const bool f = fShow == 1;
    // The switch asks the form whether it is shown.
    m_fShown = f ? 1 : 0;
    ShowPaneItem(m_hDialog, IDC_INK_BAR, f);
    // The remaining-count text is hidden whichever way the pane is switched.
    ShowPaneItem(m_hDialog, IDC_INK_REMAINCOUNT, false);
    if (m_nMode == 2) {
        ShowPaneItem(m_hDialog, IDC_INK_BARFRAME_DETAIL, f);
        ShowPaneItem(m_hDialog, IDC_VREXINFO_BTN, f);
        ShowPaneItem(m_hDialog, IDC_INK_BARFRAME, false);
    } else {
        ShowPaneItem(m_hDialog, IDC_INK_BARFRAME_DETAIL, false);
        ShowPaneItem(m_hDialog, IDC_VREXINFO_BTN, false);
        ShowPaneItem(m_hDialog, IDC_INK_BARFRAME, f);
    }
    ShowPaneItem(m_hDialog, IDC_INK_CAPTION, f);
}

int CShutOffView::ShowWindow(int fShow) noexcept {
    const int fOld = m_fShown;
    ShowSwitchWindow(fShow);
    // ShowSwitchWindow stored 0 or 1; the raw fShow replaces it, and the earlier value is
    // returned.
    m_fShown = fShow;
    return fOld;
}

void CShutOffView::GetViewSize(int& cx, int& cy) const noexcept {
    // Mode 2 measures the detailed box.
    const RECT& rc = m_nMode == 2 ? m_rcAltBox : m_rcBox;
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
}

void CShutOffView::SetViewPos(int x, int y) noexcept {
    // The cartridge caption, information button and remaining-count text are
    // shared with the gauge form, which moves them: moved here as well they
    // would travel twice the distance.
    MovePaneItems(*this, {IDC_INK_BAR, IDC_INK_BARFRAME, IDC_INK_BARFRAME_DETAIL}, x - m_ptPos.x, y - m_ptPos.y);
    m_ptPos = {x, y};
}
