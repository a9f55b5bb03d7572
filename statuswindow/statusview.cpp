/*
 * Fills and lays out the status pane: Initialize attaches the banner and printer pictures and
 * records the pane box and the status text's two rectangles from the dialog's controls, so it must
 * run before any other call. SetViewStatus then updates the status text, the printer picture and
 * its overlay, the troubleshooting controls and the document line from a status and a progress
 * snapshot. SetMode switches between the two text rectangles, and EnableWindow and ShowWindow push
 * the pane's enabled or shown state onto its controls. The troubleshooting type and the mode
 * recorded here decide which of those controls take part.
 */
#include "statuswindow/statusview.h"

#include "monitor/printerstatus.h"
#include "monitor/progressmeter.h"
#include "statuswindow/statusdlg_ids.h"
#include "statuswindow/panecontrols.h"

namespace {

constexpr UINT kBannerBitmap = 595;
constexpr int kBannerCx = 120, kBannerCy = 42;
constexpr int kPrinterCx = 111, kPrinterCy = 88;
// The overlay goes in the printer picture's top-right corner: x = kPrinterCx - kOverlaySize = 111
// - 32 = 79, y = 0.
constexpr int kOverlaySize = 32;
// A status row without a status bitmap compares as this one.
constexpr int kNoStatusBitmap = 750;

// Maps the control's screen rectangle into dialog client coordinates (both corners, hence 2
// points); a missing control gives an all-zero rectangle.
RECT ClientRectOfItem(HWND hDialog, int nId) noexcept {
    RECT rc{};
    HWND h = GetDlgItem(hDialog, nId);
    if (!h) return rc;
    GetWindowRect(h, &rc);
    MapWindowPoints(HWND_DESKTOP, hDialog, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Does nothing when the dialog has no such control.
void PlaceItem(HWND hDialog, int nId, const RECT& rc) noexcept {
    if (HWND h = GetDlgItem(hDialog, nId)) MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

}  // namespace

int CStatusView::Initialize(HWND hDialog, HMODULE hResource, void* pContext) noexcept {
    CBaseView::Initialize(hDialog, hResource, pContext);
    const HMODULE hPictures = PanePictureModule(hResource);
    m_banner.m_hModule = hPictures;
    m_banner.m_cx = kBannerCx;
    m_banner.m_cy = kBannerCy;
    m_banner.Attach(GetDlgItem(hDialog, IDC_STATUS_BANNER));
    m_banner.SetAnimation(1, &kBannerBitmap);
    m_printer.m_hModule = hPictures;
    m_printer.m_cx = kPrinterCx;
    m_printer.m_cy = kPrinterCy;
    m_printer.Attach(GetDlgItem(hDialog, IDC_STATUS_PRINTER));
    m_document.m_hWnd = GetDlgItem(hDialog, IDC_STATUS_DOCUMENT);

    if (HWND hOutline = GetDlgItem(hDialog, IDC_STATUS_OUTLINE)) {
        m_outlineFont.Reset();
        // The font handle is kept in a member so it stays alive while the outline control uses it.
        m_outlineFont = CFont(CreateControlFont(hDialog, 12, FW_DONTCARE, FALSE, L"MS Sans Serif"));
        if (m_outlineFont.Get()) SendMessageW(hOutline, WM_SETFONT, reinterpret_cast<WPARAM>(m_outlineFont.Get()), FALSE);
    }

    m_rcText1 = ClientRectOfItem(hDialog, IDC_STATUS_TEXT);
    m_rcText2 = m_rcText1;
    // Layout 2's text keeps the same left, right and bottom but reaches up to the printer
    // picture's top, giving it a taller area.
    m_rcText2.top = ClientRectOfItem(hDialog, IDC_STATUS_PRINTER).top;

    const int nTop = WindowTopOfClient(hDialog);
    // The pane runs from the dialog's client top down to the hidden status-end marker.
    m_rcBox = PaneBox(hDialog, nTop, WindowTopOfItem(hDialog, IDC_MARK_STATUS_END));
    // The recorded origin is what SetViewPos measures its move against.
    m_ptPos = {m_rcBox.left, nTop};
    return 1;
}

void CStatusView::EndProc() noexcept {
    m_printer.StopAnimation();
    m_printer.SetOverlayIcon(nullptr);
}

void CStatusView::ApplyControls(bool fEnableSide, bool fShowSide) noexcept {
    const bool fEnable = m_fEnabled != 0, fShow = m_fShown != 0;
    // Each side is applied on its own, so an enable change never alters visibility and a show
    // change never alters enabling.
    if (fEnableSide) {
        for (int nId : {IDC_STATUS_BANNER, IDC_STATUS_TEXT, IDC_STATUS_PRINTER, IDC_STATUS_OUTLINE})
            EnablePaneItem(m_hDialog, nId, fEnable);
        // The troubleshooting icon and button take part only while the shown status has a
        // troubleshooting type, and the document line only in layout 1.
        EnablePaneItem(m_hDialog, IDC_STATUS_ICON, fEnable && HasTrouble());
        EnablePaneItem(m_hDialog, IDC_TROUBLE_SHOOT_BTN, fEnable && HasTrouble());
        EnablePaneItem(m_hDialog, IDC_STATUS_DOCUMENT, fEnable && m_nMode == 1);
    }
    if (fShowSide) {
        for (int nId : {IDC_STATUS_BANNER, IDC_STATUS_TEXT, IDC_STATUS_PRINTER, IDC_STATUS_OUTLINE})
            ShowPaneItem(m_hDialog, nId, fShow);
        ShowPaneItem(m_hDialog, IDC_STATUS_ICON, fShow && HasTrouble());
        ShowPaneItem(m_hDialog, IDC_TROUBLE_SHOOT_BTN, fShow && HasTrouble());
        ShowPaneItem(m_hDialog, IDC_STATUS_DOCUMENT, fShow && m_nMode == 1);
    }
}

int CStatusView::EnableWindow(int fEnable) noexcept {
    const int fOld = CBaseView::EnableWindow(fEnable);
    ApplyControls(true, false);
    return fOld;
}

int CStatusView::ShowWindow(int fShow) noexcept {
    const int fOld = CBaseView::ShowWindow(fShow);
    ApplyControls(false, true);
    return fOld;
}

void CStatusView::GetViewSize(int& cx, int& cy) const noexcept {
    cx = m_rcBox.right - m_rcBox.left;
    cy = m_rcBox.bottom - m_rcBox.top;
}

void CStatusView::SetViewPos(int x, int y) noexcept {
    // Controls move by the difference from the last origin: a move from (4, 10) to (10, 30) shifts
    // each control by (6, 20).
    const int dx = x - m_ptPos.x, dy = y - m_ptPos.y;
    // The document line moves with the rest: left behind it would sit over
    // the pane below.
    MovePaneItems(*this, {IDC_STATUS_TEXT, IDC_STATUS_BANNER, IDC_STATUS_OUTLINE, IDC_STATUS_PRINTER, IDC_STATUS_ICON,
                          IDC_TROUBLE_SHOOT_BTN, IDC_STATUS_DOCUMENT},
                  dx, dy);
    // The text rectangles move too, so a later SetMode places the text at the pane's new position.
    OffsetRect(&m_rcText1, dx, dy);
    OffsetRect(&m_rcText2, dx, dy);
    m_ptPos = {x, y};
}

int CStatusView::SetMode(int nMode) noexcept {
    // Modes above 5 are refused; a repeated mode returns 1 without touching any control.
    if (nMode > 5) return 0;
    if (nMode == m_nMode) return 1;
    m_nMode = nMode;
    // The document line is emptied on each mode change; SetViewStatus fills it again.
    SetPaneItemText(m_hDialog, IDC_STATUS_DOCUMENT, L"");
    EnablePaneItem(m_hDialog, IDC_STATUS_DOCUMENT, m_fEnabled != 0);
    ShowPaneItem(m_hDialog, IDC_STATUS_DOCUMENT, m_fShown != 0);
    // Layout 2 hides and disables the document line and uses the taller text rectangle.
    if (nMode == 2) {
        ShowPaneItem(m_hDialog, IDC_STATUS_DOCUMENT, false);
        EnablePaneItem(m_hDialog, IDC_STATUS_DOCUMENT, false);
        PlaceItem(m_hDialog, IDC_STATUS_TEXT, m_rcText2);
    } else {
        PlaceItem(m_hDialog, IDC_STATUS_TEXT, m_rcText1);
    }
    return 1;
}

int CStatusView::SetControlState(int nId, int nFlags) noexcept {
    switch (nId) {
    case IDC_STATUS_PRINTER: case IDC_STATUS_TEXT: case IDC_TROUBLE_SHOOT_BTN: case IDC_STATUS_ICON:
    case IDC_STATUS_DOCUMENT: case IDC_STATUS_BANNER: case IDC_STATUS_OUTLINE:
        break;
    default:
        return 0;
    }
    // A control is enabled or shown only when both its flag bit and the pane's own state allow it.
    EnablePaneItem(m_hDialog, nId, (nFlags & 1) && m_fEnabled);
    ShowPaneItem(m_hDialog, nId, (nFlags & 2) && m_fShown);
    return 1;
}

void CStatusView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) noexcept {
    if (pStatus) {
        CRefString strText;
        pStatus->LoadStatusString(strText);
        // The text is sent to the control only when it differs from the last one sent.
        if (!(strText == m_strLastText)) {
            SetPaneItemText(m_hDialog, IDC_STATUS_TEXT, strText);
            m_strLastText = strText;
        }

        StatusIconEntry icon{};
        pStatus->GetIconInfo(icon);
        m_printer.m_cx = kPrinterCx;
        m_printer.m_cy = kPrinterCy;
        const UINT nFrame = static_cast<UINT>(icon.nFrameId);
        if (nFrame != m_printer.m_nCurrent) {
            // A new picture stops the picture's timer, which also blinks the
            // overlay: a blinking overlay starts again over the new picture.
            m_printer.SetAnimation(1, &nFrame);
            if (m_printer.m_overlay.nIconId != 0 && m_printer.m_overlay.fBlink) {
                const ANIM_OVERLAY overlay = m_printer.m_overlay;
                m_printer.SetOverlayIcon(&overlay);
            }
        }
        // A status without a bitmap counts as 750, so two such statuses compare as equal.
        const int nBitmap = icon.nBitmapId != 0 ? icon.nBitmapId : kNoStatusBitmap;
        // An unchanged animated overlay restarts when the bitmap changes, e.g. overlay 5 both
        // times with bitmap 12 then 750; the -1 starting values make the first status always set
        // or clear the overlay.
        const bool fRestart = icon.nOverlayId == m_nLastOverlayId && icon.nAnimated && nBitmap != m_nLastBitmapId;
        if (icon.nOverlayId != m_nLastOverlayId || fRestart) {
            if (icon.nOverlayId != 0) {
                const ANIM_OVERLAY overlay{icon.nOverlayId, kPrinterCx - kOverlaySize, 0, kOverlaySize, kOverlaySize, 1};
                m_printer.SetOverlayIcon(&overlay);
            } else {
                m_printer.SetOverlayIcon(nullptr);
            }
        }
        m_nLastOverlayId = icon.nOverlayId;
        m_nLastBitmapId = nBitmap;

        CRefString strOutline;
        pStatus->LoadOutlineString(strOutline);
        SetPaneItemText(m_hDialog, IDC_STATUS_OUTLINE, strOutline);

        TsInfo ts;
        m_dwTsType = pStatus->GetTroubleDialogInfo(ts);
        // Both troubleshooting controls are enabled and shown only while the pane is shown and the
        // status has a troubleshooting type.
        const bool fTrouble = m_dwTsType != 0 && m_fShown;
        for (int nId : {IDC_TROUBLE_SHOOT_BTN, IDC_STATUS_ICON}) {
            EnablePaneItem(m_hDialog, nId, fTrouble);
            ShowPaneItem(m_hDialog, nId, fTrouble);
        }
    }

    ProgressData data{};
    // No progress source or no job data leaves the document line empty.
    const bool fJob = pProgress && pProgress->GetProgressData(&data, 0) != 0;
    data.szDocument[63] = L'\0';   // a copy from the follower need not end in time
    m_document.SetEllipsisText(fJob ? data.szDocument : L"");
}
