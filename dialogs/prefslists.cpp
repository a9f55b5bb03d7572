// The notification on/off list and the tray-icon picture selector of the
// monitoring preferences.
#include "dialogs/prefslists.h"

#include <algorithm>

#include <windowsx.h>

#include "dialogs/prefs_ids.h"
#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "statuswindow/gdiobjects.h"

namespace {

constexpr UINT kOnTextId = IDS_PREFS_ON, kOffTextId = IDS_PREFS_OFF;
constexpr UINT kEventHeadingId = IDS_PREFS_LIST_EVENT, kStateHeadingId = IDS_PREFS_LIST_STATE;
constexpr UINT kListImagesId = IDB_PREFS_LIST_IMAGES;
constexpr COLORREF kListImageMask = 0x800000;
constexpr UINT kFirstPictureId = 700;
// Bits cleared before a new view is set: the view-type field and auto-arrange, so SetViewStyle
// also drops LVS_AUTOARRANGE, which lets the icon selector keep the positions PlaceItems gives its
// items.
constexpr DWORD kViewBits = LVS_TYPEMASK | LVS_AUTOARRANGE;

// Texts come from the resource library the dialog made current.
void LoadText(UINT uId, LPWSTR psz, int cch) noexcept {
    // Cleared first so the buffer holds an empty string even if LoadStringW fails before writing;
    // a missing string gives an empty heading or on/off text, never stale characters.
    psz[0] = L'\0';
    if (LoadStringW(GetLumResourceModule(), uId, psz, cch) <= 0) psz[0] = L'\0';
}

// Replaces only the view bits and keeps every other style bit; e.g. LVS_REPORT over a list in icon
// view with auto-arrange gives report view without auto-arrange.
void SetViewStyle(HWND hList, DWORD dwView) noexcept {
    const LONG_PTR nStyle = GetWindowLongPtrW(hList, GWL_STYLE);
    SetWindowLongPtrW(hList, GWL_STYLE, (nStyle & ~LONG_PTR(kViewBits)) | LONG_PTR(dwView));
}

// Pixel width of the string in the DC's selected font; a null string or a failed measure counts as
// 0, so it never raises a maximum.
int TextWidth(HDC hdc, LPCWSTR psz) noexcept {
    SIZE size{};
    if (!psz || !GetTextExtentPoint32W(hdc, psz, lstrlenW(psz), &size)) return 0;
    return size.cx;
}

// Restores the font the list paints with into a screen DC for measuring.
class CListDC {
public:
    // A DC from GetDC starts with the default font, not the list's, so the WM_GETFONT font is
    // selected to make measured widths match what the list draws; with no font set the default
    // stays.
    explicit CListDC(HWND hList) noexcept : m_hWnd(hList), m_hdc(GetDC(hList)) {
        const HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hList, WM_GETFONT, 0, 0));
        if (m_hdc && hFont) m_hOld = SelectObject(m_hdc, hFont);
    }
    // The old font goes back into the DC before it is released.
    ~CListDC() {
        if (!m_hdc) return;
        if (m_hOld) SelectObject(m_hdc, m_hOld);
        ReleaseDC(m_hWnd, m_hdc);
    }
    CListDC(const CListDC&) = delete;
    CListDC& operator=(const CListDC&) = delete;
    HDC Get() const noexcept { return m_hdc; }

private:
    HWND m_hWnd;
    HDC m_hdc;
    HGDIOBJ m_hOld = nullptr;
};

// Channel-wise mean, rounding down; e.g. red 240 and red 255 give red 247. Empty uses it for the
// greyed background.
COLORREF Average(COLORREF a, COLORREF b) noexcept {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

// The CBrush owns the brush for this scope; FrameRect draws a one-pixel border just inside rc.
void FrameIn(HDC hdc, const RECT& rc, COLORREF cr) noexcept {
    CBrush hBrush(CreateSolidBrush(cr));
    if (hBrush) FrameRect(hdc, &rc, hBrush.Get());
}

}  // namespace

// ------------------------------------------------------------ notification list

void CNotifyList::Init(HWND hList, HMODULE hBitmaps) noexcept {
    // Stored even when null, so the later calls that check m_hList see it and return early.
    m_hList = hList;
    if (!hList) return;
    LoadText(kOnTextId, m_szOn, kTextUnits);
    LoadText(kOffTextId, m_szOff, kTextUnits);
    // A strip bitmap cut into 16-pixel-wide images, pixels of kListImageMask made transparent;
    // image 0 stands for off and image 1 for on, as InsertRow, SetRowState and IsRowOn use them.
    m_images.Reset(ImageList_LoadImageW(hBitmaps, MAKEINTRESOURCEW(kListImagesId), 16, 1, kListImageMask,
                                        IMAGE_BITMAP, 0));
    if (m_images.Get()) ListView_SetImageList(hList, m_images.Get(), LVSIL_SMALL);
    SetViewStyle(hList, LVS_REPORT);
    const LONG_PTR nStyle = GetWindowLongPtrW(hList, GWL_STYLE);
    SetWindowLongPtrW(hList, GWL_STYLE, nStyle | LVS_SINGLESEL | LVS_NOSORTHEADER);
    wchar_t sz[kTextUnits];
    const UINT ids[2] = {kEventHeadingId, kStateHeadingId};
    for (int i = 0; i < 2; ++i) {
        LoadText(ids[i], sz, kTextUnits);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_WIDTH;
        col.pszText = sz;
        col.iSubItem = i;
        // A placeholder width; FitColumns sets the real widths once the rows exist.
        col.cx = 10;
        ListView_InsertColumn(hList, i, &col);
    }
}

int CNotifyList::InsertRow(int nRow, LPCWSTR pszText, DWORD dwCode, int fOn) noexcept {
    if (!m_hList) return -1;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = nRow;
    item.pszText = const_cast<LPWSTR>(pszText);
    // Only exactly 1 counts as on; 0 and any other value give off.
    item.iImage = fOn == 1 ? 1 : 0;
    item.lParam = LPARAM(dwCode);
    // The index the control actually used, which can differ from nRow; on failure (-1) no column-1
    // text is set.
    const int nAt = ListView_InsertItem(m_hList, &item);
    if (nAt >= 0) ListView_SetItemText(m_hList, nAt, 1, fOn == 1 ? m_szOn : m_szOff);
    return nAt;
}

// Keeps the image and the column-1 text in step; IsRowOn reads only the image, so the image holds
// the state.
void CNotifyList::SetRowState(int nRow, int fOn) noexcept {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iImage = fOn == 1 ? 1 : 0;
    ListView_SetItem(m_hList, &item);
    ListView_SetItemText(m_hList, nRow, 1, fOn == 1 ? m_szOn : m_szOff);
}

int CNotifyList::IsRowOn(int nRow) const noexcept {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    // A row that cannot be read reports 0, the same as an off row.
    if (!ListView_GetItem(m_hList, &item)) return 0;
    return item.iImage == 1 ? 1 : 0;
}

DWORD CNotifyList::RowCode(int nRow) const noexcept {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = nRow;
    // A row that cannot be read gives 0, the same as a row stored with code 0.
    if (!ListView_GetItem(m_hList, &item)) return 0;
    return DWORD(item.lParam);
}

int CNotifyList::RowCount() const noexcept { return m_hList ? ListView_GetItemCount(m_hList) : 0; }

void CNotifyList::FitColumns() noexcept {
    if (!m_hList) return;
    CListDC dc(m_hList);
    if (!dc.Get()) return;
    wchar_t sz[kTextUnits];
    // The width of two letters serves as padding added to each column's need.
    const int m = TextWidth(dc.Get(), L"HH");
    LoadText(kStateHeadingId, sz, kTextUnits);
    // Column 1 needs room for the widest of its heading, the on text and the off text.
    const int need1 = m + std::max({TextWidth(dc.Get(), sz), TextWidth(dc.Get(), m_szOn), TextWidth(dc.Get(), m_szOff)});
    LoadText(kEventHeadingId, sz, kTextUnits);
    int nWidest0 = TextWidth(dc.Get(), sz);
    for (int i = 0, n = RowCount(); i < n; ++i) {
        ListView_GetItemText(m_hList, i, 0, sz, kTextUnits);
        RECT rcIcon{};
        ListView_GetItemRect(m_hList, i, &rcIcon, LVIR_ICON);
        // Column 0 needs its widest row text plus that row's icon width, or its heading if wider.
        nWidest0 = std::max(nWidest0, TextWidth(dc.Get(), sz) + int(rcIcon.right - rcIcon.left));
    }
    const int need0 = m + nWidest0;
    RECT rc{};
    GetClientRect(m_hList, &rc);
    const int cxClient = rc.right - rc.left;
    // When both fit, the spare width is split: e.g. client 300, need0 120, need1 60 gives column 0
    // 120 + 60 = 180 and column 1 the other 120.
    if (need0 + need1 <= cxClient) {
        const int cx0 = need0 + (cxClient - need0 - need1) / 2;
        ListView_SetColumnWidth(m_hList, 0, cx0);
        ListView_SetColumnWidth(m_hList, 1, cxClient - cx0);
    } else {
        // Otherwise column 1 keeps its full need and column 0 gets whatever client width is left,
        // which can be less than need0.
        ListView_SetColumnWidth(m_hList, 1, need1);
        ListView_SetColumnWidth(m_hList, 0, cxClient - need1);
    }
}

void CNotifyList::ToggleRow(int nRow) noexcept {
    // An index outside the rows is ignored.
    if (!m_hList || nRow < 0 || nRow >= RowCount()) return;
    wchar_t sz[kTextUnits] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = nRow;
    item.pszText = sz;
    item.cchTextMax = kTextUnits;
    if (!ListView_GetItem(m_hList, &item)) return;
    // Flips by image: image 0 becomes on, any other image becomes off.
    SetRowState(nRow, item.iImage == 0 ? 1 : 0);
}

void CNotifyList::OnNotify(const NMHDR* pHdr) noexcept {
    if (!pHdr || !m_hList || pHdr->hwndFrom != m_hList) return;
    if (pHdr->code == NM_CLICK) {
        // NM_CLICK carries no point, so the cursor position saved with the current message is
        // used, turned into list client coordinates for the hit test.
        const DWORD dwPos = GetMessagePos();
        LVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos)};
        ScreenToClient(m_hList, &hit.pt);
        const int nRow = ListView_HitTest(m_hList, &hit);
        // Only a click on the row's picture or text counts, not the empty
        // part of the row beside them.
        if (nRow >= 0 && (hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON))) ToggleRow(nRow);
        return;
    }
    if (pHdr->code == LVN_KEYDOWN) {
        const auto* pKey = reinterpret_cast<const NMLVKEYDOWN*>(pHdr);
        // Only the space bar toggles; the loop walks the selected rows from index -1 onward, and
        // LVS_SINGLESEL keeps that to at most one row.
        if (pKey->wVKey != VK_SPACE) return;
        for (int i = ListView_GetNextItem(m_hList, -1, LVNI_SELECTED); i >= 0;
             i = ListView_GetNextItem(m_hList, i, LVNI_SELECTED))
            ToggleRow(i);
    }
}

// ------------------------------------------------------------ icon selector

void CIconSelector::Attach(HWND hList) noexcept {
    // Detach first, so a second Attach gives the earlier control back its own procedure before
    // taking over the new one.
    Detach();
    m_hList = hList;
    if (!hList) return;
    // The property lets the static SubclassProc find this object from the window handle; it is set
    // before the procedure is swapped.
    SetPropW(hList, L"LumIconSelector", this);
    // The former procedure is kept so unhandled messages pass on to it and Detach can restore it.
    m_pfnFormer = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CIconSelector::SubclassProc)));
}

void CIconSelector::Detach() noexcept {
    if (!m_hList) return;
    // Restores only while the window exists; SubclassProc calls Detach on WM_DESTROY, before the
    // window is gone.
    if (IsWindow(m_hList) && m_pfnFormer) {
        SetWindowLongPtrW(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnFormer));
        RemovePropW(m_hList, L"LumIconSelector");
    }
    m_hList = nullptr;
    m_pfnFormer = nullptr;
}

void CIconSelector::Build(HMODULE hBitmaps) noexcept {
    if (!m_hList) return;
    SetViewStyle(m_hList, LVS_ICON);
    const LONG_PTR nStyle = GetWindowLongPtrW(m_hList, GWL_STYLE);
    SetWindowLongPtrW(m_hList, GWL_STYLE, nStyle | LVS_SINGLESEL);
    // ILC_MASK keeps the icons' transparent parts; room for kPictures images, growing by one.
    m_images.Reset(ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, kPictures, 1));
    if (m_images.Get()) {
        for (int i = 0; i < kPictures; ++i) {
            const HICON hIcon = static_cast<HICON>(
                LoadImageW(hBitmaps, MAKEINTRESOURCEW(kFirstPictureId + i), IMAGE_ICON, kIconSize, kIconSize, 0));
            ImageList_AddIcon(m_images.Get(), hIcon);
            // The icon is destroyed right after it is added to the image list.
            if (hIcon) DestroyIcon(hIcon);
        }
        ListView_SetImageList(m_hList, m_images.Get(), LVSIL_NORMAL);
    }
    // Build applies the current fEnabled, so that field must be set before Build runs.
    if (fEnabled) Fill();
    else Empty();
}

void CIconSelector::Fill() noexcept {
    if (!m_hList) return;
    // Restores the window background that Empty may have replaced with grey.
    const COLORREF crWindow = GetSysColor(COLOR_WINDOW);
    ListView_SetBkColor(m_hList, crWindow);
    ListView_SetTextBkColor(m_hList, crWindow);
    ListView_DeleteAllItems(m_hList);
    const int nCount = kPictures;
    for (int i = 0; i < nCount; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.iImage = i;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // Item i shows picture i; only nSelected is selected and focused, so a value outside 0 to
        // kPictures-1 selects nothing.
        item.state = i == nSelected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        ListView_InsertItem(m_hList, &item);
    }
    // With fewer than four pictures the row is laid out by hand, with scrolling switched off.
    if (nCount < 4) {
        SetWindowLongPtrW(m_hList, GWL_STYLE, GetWindowLongPtrW(m_hList, GWL_STYLE) | LVS_NOSCROLL);
        PlaceItems();
        // The list view arranges its items when it first paints: they are
        // placed again after that paint.
        m_fPlacePending = true;
    }
    // Repaints at once, so the subclass paint draws the frame without waiting.
    ListView_RedrawItems(m_hList, 0, nCount - 1);
    InvalidateRect(m_hList, nullptr, TRUE);
    UpdateWindow(m_hList);
}

void CIconSelector::PlaceItems() noexcept {
    const int nCount = ListView_GetItemCount(m_hList);
    if (nCount <= 0) return;
    RECT rc{};
    GetClientRect(m_hList, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // n items split the leftover width into n+1 equal gaps; e.g. width 200 and 3 icons of 32: gap
    // (200-96)/4 = 26, items at x 26, 84 and 142, leaving 26 on the right. Items sit at (cy-32)/2
    // vertically.
    const int nGap = (cx - nCount * kIconSize) / (nCount + 1);
    for (int i = 0; i < nCount; ++i)
        ListView_SetItemPosition32(m_hList, i, nGap + i * (nGap + kIconSize), (cy - kIconSize) / 2);
}

void CIconSelector::Empty() noexcept {
    if (!m_hList) return;
    // No items and a background halfway between button face and window colours; SubclassProc also
    // leaves painting to the control while fEnabled is 0.
    ListView_DeleteAllItems(m_hList);
    const COLORREF crGrey = Average(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW));
    ListView_SetBkColor(m_hList, crGrey);
    ListView_SetTextBkColor(m_hList, crGrey);
    InvalidateRect(m_hList, nullptr, TRUE);
    UpdateWindow(m_hList);
}

bool CIconSelector::OnFocusNotify(const NMHDR* pHdr) noexcept {
    if (!pHdr || pHdr->hwndFrom != m_hList) return false;
    if (pHdr->code != NM_SETFOCUS && pHdr->code != NM_KILLFOCUS) return false;
    // fFocus decides whether the inner rings of the selection frame use the highlight colour; the
    // full redraw lets Paint show the change.
    fFocus = pHdr->code == NM_SETFOCUS;
    const int nCount = ListView_GetItemCount(m_hList);
    if (nCount > 0) ListView_RedrawItems(m_hList, 0, nCount - 1);
    InvalidateRect(m_hList, nullptr, TRUE);
    return true;
}

int CIconSelector::SelectedByNotice(const NMHDR* pHdr) noexcept {
    if (!pHdr || pHdr->code != LVN_ITEMCHANGED) return -1;
    const auto* pView = reinterpret_cast<const NMLISTVIEW*>(pHdr);
    // Only changes that switched selection on count; deselections and notices without an item give
    // -1. The image index returned equals the item index, as Fill builds them.
    if (!(pView->uChanged & LVIF_STATE) || !(pView->uNewState & LVIS_SELECTED) || pView->iItem < 0) return -1;
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = pView->iItem;
    if (!ListView_GetItem(pHdr->hwndFrom, &item)) return -1;
    return item.iImage;
}

// The selection frame is drawn over the control's own painting, so that the
// control's background and icons never paint over it.
void CIconSelector::Paint() noexcept {
    // A plain client DC, as this runs after the control's own WM_PAINT.
    const HDC hdc = GetDC(m_hList);
    if (!hdc) return;
    RECT rcClient{};
    GetClientRect(m_hList, &rcClient);
    const COLORREF crWindow = GetSysColor(COLOR_WINDOW), crHighlight = GetSysColor(COLOR_HIGHLIGHT);
    // Capped at kPictures, the number of images Build loads.
    const int nCount = std::min(ListView_GetItemCount(m_hList), kPictures);
    // For kIconSize 32 this makes a 34-pixel square centred on the item's icon, with the picture
    // one pixel in from its corner.
    constexpr int kHalf = kIconSize / 2 + 1;   // one pixel of room round the picture
    for (int i = 0; i < nCount; ++i) {
        RECT rcItem{};
        if (!ListView_GetItemRect(m_hList, i, &rcItem, LVIR_ICON)) continue;
        const int cx = (rcItem.left + rcItem.right) / 2, cy = (rcItem.top + rcItem.bottom) / 2;
        RECT rc{cx - kHalf, cy - kHalf, cx + kHalf, cy + kHalf};
        // The control's own picture is replaced by ours at the frame's inner
        // corner, so the frame always sits evenly round it.
        FillRect(hdc, &rcItem, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        ImageList_Draw(m_images.Get(), i, hdc, rc.left + 1, rc.top + 1, ILD_TRANSPARENT);
        const bool fSel = i == nSelected;
        for (int nGrow = 0; nGrow < 5; ++nGrow) {
            RECT rcFrame = rc;
            InflateRect(&rcFrame, nGrow, nGrow);
            COLORREF cr = crWindow;
            // Five rings, each one pixel further out. On the selected item rings 3 and 4 are
            // always highlighted and rings 0 to 2 only with focus; every other ring is window
            // coloured, which erases a frame left from an earlier selection.
            if (fSel) cr = nGrow >= 3 || fFocus ? crHighlight : crWindow;
            FrameIn(hdc, rcFrame, cr);
            if (fSel && nGrow == 4) {
                // Below the selected item's outer ring, the full client width down to the bottom
                // is painted window colour, covering what the control drew there.
                RECT rcBelow{rcClient.left, rcFrame.bottom, rcClient.right, rcClient.bottom};
                FillRect(hdc, &rcBelow, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
            }
        }
    }
    ReleaseDC(m_hList, hdc);
}

LRESULT CALLBACK CIconSelector::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CIconSelector*>(GetPropW(hWnd, L"LumIconSelector"));
    // Without the property or the former procedure, messages go to DefWindowProcW.
    if (!pThis || !pThis->m_pfnFormer) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // Copied first, because Detach clears m_pfnFormer and WM_DESTROY must still reach the
    // control's own procedure.
    const WNDPROC pfnFormer = pThis->m_pfnFormer;
    if (uMsg == WM_DESTROY) {
        pThis->Detach();
        return CallWindowProcW(pfnFormer, hWnd, uMsg, wParam, lParam);
    }
    // The control paints first and the frame goes on top; while disabled the control paints alone.
    if (uMsg == WM_PAINT && pThis->fEnabled) {
        const LRESULT lr = CallWindowProcW(pfnFormer, hWnd, uMsg, wParam, lParam);
        // On the first paint after Fill the control's own arrangement is replaced by PlaceItems
        // and a repaint is queued; the frame is drawn on that next paint.
        if (pThis->m_fPlacePending) {
            pThis->m_fPlacePending = false;
            pThis->PlaceItems();
            InvalidateRect(hWnd, nullptr, TRUE);
            return lr;
        }
        pThis->Paint();
        return lr;
    }
    return CallWindowProcW(pfnFormer, hWnd, uMsg, wParam, lParam);
}
