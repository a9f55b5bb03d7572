// The popup menu's extra items: which of the driver's Menu values appear,
// where separators go, and how the owner-drawn items are measured and drawn.
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/lumhelpers.h"
#include "foundation/refstring.h"
#include "foundation/registrykey.h"
#include "trayapp/mainframe.h"

namespace {

using PFN_SHGetStockIconInfo = HRESULT(WINAPI*)(int, UINT, SHSTOCKICONINFO*);

// The shield of programs that ask for elevation, over the driver-update item.
void DrawShield(HDC hdc, int x, int y, int cx, int cy) {
    // GetModuleHandleW does not load Shell32, so if it is not already loaded no shield is drawn.
    // The export is looked up at run time, and a missing one also draws nothing.
    HMODULE hShell = GetModuleHandleW(L"Shell32.dll");
    if (!hShell) return;
    const auto pfn = reinterpret_cast<PFN_SHGetStockIconInfo>(
        reinterpret_cast<void*>(GetProcAddress(hShell, "SHGetStockIconInfo")));
    if (!pfn) return;
    SHSTOCKICONINFO sii{};
    sii.cbSize = sizeof sii;
    // A call can succeed without an icon (seen on some shells): draw nothing then.
    if (FAILED(pfn(77, 0x101, &sii)) || !sii.hIcon) return;
    // The icon is offset 5 pixels and shrunk by 4 each way, drawn over the bitmap already placed
    // at x,y. The returned icon is destroyed after use.
    DrawIconEx(hdc, x + 5, y + 5, sii.hIcon, cx - 4, cy - 4, 0, nullptr, DI_NORMAL);
    DestroyIcon(sii.hIcon);
}

// Restores a device context's text colours and alignment when drawing ends.
class CTextStateGuard {
public:
    // Captures colours and alignment at construction. OnDrawItem changes all three, and the
    // destructor puts them back on every return path.
    explicit CTextStateGuard(HDC hdc) noexcept
        : m_hdc(hdc), m_crText(GetTextColor(hdc)), m_crBack(GetBkColor(hdc)), m_uAlign(GetTextAlign(hdc)) {}
    CTextStateGuard(const CTextStateGuard&) = delete;
    CTextStateGuard& operator=(const CTextStateGuard&) = delete;
    ~CTextStateGuard() {
        SetTextColor(m_hdc, m_crText);
        SetBkColor(m_hdc, m_crBack);
        SetTextAlign(m_hdc, m_uAlign);
    }

private:
    HDC m_hdc;
    COLORREF m_crText, m_crBack;
    UINT m_uAlign;
};

}  // namespace

// Reads the value whose name is the decimal command number (931 reads "931") from the driver key's
// Menu subkey, through CDatReader for this printer and driver.
std::wstring CMainFrame::ReadMenuValue(int nCommand) const {
    const std::wstring sKey = DriverKey() + L"\\Menu";
    const CRefString s = CDatReader().GetPrivateRegStringFor(m_sPrinter.c_str(), m_sDriver.c_str(), sKey.c_str(),
                                                             std::to_wstring(nCommand).c_str());
    return std::wstring(s.GetString(), size_t(s.GetLength()));
}

// Only ids from kExMenuFirst to kExMenuFirst + m_nExItems - 1 have a record. With 5 records,
// kExMenuFirst + 4 is the last one, and anything outside gives null, which the measure and draw
// handlers skip.
const EXMENU_ITEM* CMainFrame::ExItem(int nCommand) const noexcept {
    if (nCommand < kExMenuFirst || nCommand >= kExMenuFirst + m_nExItems) return nullptr;
    return &m_pExItems[nCommand - kExMenuFirst];
}

// Judges the direction by the preferences item's text. A missing or empty text means
// left-to-right.
int CMainFrame::IsRtlOS(HMENU hPopup) {
    wchar_t sz[260] = {};
    if (GetMenuStringW(hPopup, kCmdPreferences, sz, 260, MF_BYCOMMAND) <= 0 || !sz[0]) return 0;
    return IsRtlText(sz) ? 1 : 0;
}

// Keeps only the upper-cased file name after the last backslash, so it can be searched for in
// upper-cased Menu values.
std::wstring CMainFrame::GetDepExeName() const {
    const CRefString s =
        CDatReader().GetPrivateRegStringFor(m_sPrinter.c_str(), m_sDriver.c_str(), DriverKey().c_str(), L"DepExe");
    return UpperAscii(AfterLastBackslash(std::wstring(s.GetString(), size_t(s.GetLength()))));
}

// Ink ordering counts as enabled when the key named after the driver with " IO_URL" opens, either
// through the auxiliary library or in HKEY_LOCAL_MACHINE.
int CMainFrame::IsEnableInkOrder() const {
    const std::wstring sKey = L"Software\\NORVA\\" + m_sDriver + L" IO_URL";
    CDrvAuxRegKey aux(sKey.c_str());
    if (aux.IsOpen()) return 1;
    CRegistryKey key;
    return key.Open(HKEY_LOCAL_MACHINE, sKey.c_str(), KEY_READ) ? 1 : 0;
}

// A value marks the ink-order item when its upper-case text holds both the dependent program's
// name and MENU. The machine-wide Menu key is read directly when it opens; otherwise the value
// comes from ReadMenuValue.
int CMainFrame::IsInkOrderMenu(int nCommand, const std::wstring& sDepExe) const {
    if (sDepExe.empty()) return 0;
    const std::wstring sKey = DriverKey() + L"\\Menu";
    std::wstring sValue;
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, sKey.c_str(), KEY_READ)) {
        const CRefString s = key.QueryString(std::to_wstring(nCommand).c_str());
        sValue.assign(s.GetString(), size_t(s.GetLength()));
    } else {
        sValue = ReadMenuValue(nCommand);
    }
    const std::wstring sUpper = UpperAscii(sValue);
    return sUpper.find(sDepExe) != std::wstring::npos && sUpper.find(L"MENU") != std::wstring::npos ? 1 : 0;
}

bool CMainFrame::GetDriverUpdateExeName(std::wstring& sName, std::wstring* psFolder) const {
    sName.clear();
    if (psFolder) psFolder->clear();
    const CRefString s = CDatReader().GetPrivateRegStringFor(m_sPrinter.c_str(), m_sDriver.c_str(),
                                                             DriverKey().c_str(), L"DriverUpdateName");
    if (s.IsEmpty() || size_t(s.GetLength()) > kTrayNameMax) return false;
    wchar_t szDrive[_MAX_DRIVE], szDir[_MAX_DIR], szFile[_MAX_FNAME], szExt[_MAX_EXT];
    if (_wsplitpath_s(s.GetString(), szDrive, _MAX_DRIVE, szDir, _MAX_DIR, szFile, _MAX_FNAME, szExt, _MAX_EXT) != 0)
        return false;
    sName = UpperAscii(std::wstring(szFile) + szExt);
    if (sName.size() > kTrayNameMax) {
        sName.clear();
        return false;
    }
    if (psFolder) *psFolder = std::wstring(szDrive) + szDir;
    return !sName.empty();
}

// An empty name never matches; otherwise the command's upper-cased Menu value must contain it.
int CMainFrame::IsDriverUpdateMenu(int nCommand, const std::wstring& sName) const {
    if (sName.empty()) return 0;
    return UpperAscii(ReadMenuValue(nCommand)).find(sName) != std::wstring::npos ? 1 : 0;
}

// Always starts with a separator. The ink-order item is the first command whose value
// IsInkOrderMenu accepts, and its text is blanked when ink ordering is off, so it is skipped.
int CMainFrame::AddExMenu(HMENU hPopup) {
    AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
    if (m_nExItems == 0) return 1;   // no records: no extra item can be drawn
    const std::wstring sDepExe = GetDepExeName();
    const bool fInkOrder = IsEnableInkOrder() != 0;
    int nInkItem = -1;
    for (int c = kExMenuFirst; c < kExMenuFirst + kExMenuCount; ++c) {
        if (IsInkOrderMenu(c, sDepExe)) {
            nInkItem = c;
            break;
        }
    }
    const std::wstring sKey = DriverKey() + L"\\Menu";
    const CRefString sSeps =
        CDatReader().GetPrivateRegStringFor(m_sPrinter.c_str(), m_sDriver.c_str(), sKey.c_str(), L"Separators");
    std::vector<int> seps;
    // An over-long Separators text is ignored, which gives no extra separators.
    if (size_t(sSeps.GetLength()) <= kTrayNameMax) seps = ParseSeparators(sSeps.GetString());

    // j walks the separator list and k counts the items added. A separator goes in when the next
    // listed number equals k + 1, and numbers are matched in list order. For example, a list of
    // {2} puts one separator between the first and second items shown.
    size_t j = 0;
    int k = 0;
    for (int c = kExMenuFirst; c < kExMenuFirst + kExMenuCount; ++c) {
        const std::wstring sValue = ReadMenuValue(c);
        if (sValue.empty()) continue;
        // An over-long value or string resource stops the build with 0, leaving the items already
        // appended in place.
        if (sValue.size() > kTrayNameMax) return 0;
        CRefString sText;
        // The item text is the string resource with the command's own id. A command with no
        // resource is skipped even when its Menu value exists.
        sText.LoadString(UINT(c));
        if (size_t(sText.GetLength()) > kTrayNameMax) return 0;
        if (c == nInkItem && !fInkOrder) sText.Clear();
        if (sText.IsEmpty()) continue;
        if (j < seps.size() && seps[j] == k + 1) {
            AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
            ++j;
        }
        EXMENU_ITEM& rec = m_pExItems[c - kExMenuFirst];
        // The record's previous bitmap is freed first, so rebuilding the menu does not pile up
        // bitmap handles.
        if (rec.hBitmap) DeleteObject(rec.hBitmap);
        rec.hBitmap = m_hBmpDll ? LoadBitmapW(m_hBmpDll, MAKEINTRESOURCEW(c)) : nullptr;
        rec.nID = UINT32(c);
        wmemcpy(rec.szText, sText.GetString(), size_t(sText.GetLength()) + 1);
        // The owner-draw data points at rec.szText, but the handlers find the record by item id
        // through ExItem.
        AppendMenuW(hPopup, MF_OWNERDRAW, UINT_PTR(c), reinterpret_cast<LPCWSTR>(rec.szText));
        ++k;
    }
    return 1;
}

// Measures with a display information context instead of a window DC. If that cannot be made, the
// width is the check-mark width alone.
void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT* pmis) {
    if (!pmis || pmis->CtlType != ODT_MENU) return;
    const EXMENU_ITEM* pItem = ExItem(int(pmis->itemID));
    if (!pItem) return;
    HDC hdc = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    SIZE size{};
    if (hdc) {
        GetTextExtentPoint32W(hdc, pItem->szText, int(wcslen(pItem->szText)), &size);
        DeleteDC(hdc);
    }
    pmis->itemWidth = UINT(size.cx + GetSystemMetrics(SM_CXMENUCHECK));
    pmis->itemHeight = UINT(GetSystemMetrics(SM_CYMENU));
}

// Draws the bitmap 4 pixels in from the left edge, or from the right on right-to-left menus,
// centred vertically. The text starts d + 10 pixels in, where d is the bitmap width + 4, or 20
// without a bitmap. A 16-pixel bitmap puts the text at rc.left + 30.
void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT* pdis) {
    if (!pdis || pdis->CtlType != ODT_MENU) return;
    const EXMENU_ITEM* pItem = ExItem(int(pdis->itemID));
    if (!pItem) return;
    HDC hdc = pdis->hDC;
    const RECT rc = pdis->rcItem;
    const bool fSelected = (pdis->itemState & ODS_SELECTED) != 0;
    const COLORREF crBack = GetSysColor(fSelected ? COLOR_HIGHLIGHT : COLOR_MENU);
    const COLORREF crText = GetSysColor(fSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    CTextStateGuard guard(hdc);
    SetBkColor(hdc, crBack);
    SetTextColor(hdc, crText);
    ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);   // fills with the background colour

    int d = 20;
    if (pItem->hBitmap) {
        BITMAP bm{};
        GetObjectW(pItem->hBitmap, sizeof bm, &bm);
        const int x = m_fRtl ? rc.right - bm.bmWidth - 4 : rc.left + 4;
        const int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
        if (HDC hMem = CreateCompatibleDC(hdc)) {
            HGDIOBJ hOld = SelectObject(hMem, pItem->hBitmap);
            BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
            SelectObject(hMem, hOld);
            DeleteDC(hMem);
        }
        d = bm.bmWidth + 4;
        std::wstring sUpdate;
        // The shield goes only on an item that has a bitmap and whose Menu value contains the
        // driver-update program name.
        if (GetDriverUpdateExeName(sUpdate, nullptr) && IsDriverUpdateMenu(int(pItem->nID), sUpdate))
            DrawShield(hdc, x, y, bm.bmWidth, bm.bmHeight);
    }
    SIZE size{};
    const int cch = int(wcslen(pItem->szText));
    GetTextExtentPoint32W(hdc, pItem->szText, cch, &size);
    const int y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
    if (m_fRtl) {
        // The text is right-aligned at the x given and read right-to-left.
        SetTextAlign(hdc, TA_RTLREADING | TA_RIGHT);
        ExtTextOutW(hdc, rc.right - d - 10, y, 0, nullptr, pItem->szText, UINT(cch), nullptr);
    } else {
        ExtTextOutW(hdc, rc.left + d + 10, y, 0, nullptr, pItem->szText, UINT(cch), nullptr);
    }
}
