// The ink-purchase popups and their print-sample confirmation: messages,
// texts, the cartridge lookup and the do-not-show-again switch. The picture
// and the sample print are in inkshopprint.cpp.
#include "dialogs/inkshop.h"

#include <string>
#include <type_traits>

#include "dialogs/inkshoprules.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "foundation/webaddress.h"

namespace {

// Size limit, in bytes, for the cartridge Color value: 260 wide characters, which is 520 bytes.
constexpr DWORD kColorBytes = 260 * sizeof(wchar_t);

// Loads a string of the popup's resource library into a control; false when
// the string is missing.
bool SetItemString(HWND hItem, UINT uId, HMODULE hModule) noexcept {
    CRefString s;
    if (!s.LoadString(uId, hModule)) return false;
    // A null control is skipped but still counts as success, so only a missing string makes this
    // return false.
    if (hItem) SetWindowTextW(hItem, s);
    return true;
}

}  // namespace

// ------------------------------------------------------------ CMainFrameBase

CMainFrameBase::CMainFrameBase(HMODULE hModule, UINT uTemplate) noexcept : CModelessDialog(hModule, uTemplate) {}

CMainFrameBase::~CMainFrameBase() = default;

int CMainFrameBase::DoModal() noexcept { return CModelessDialog::DoModal(); }

// The base answers 1 to every message without acting; CMainFrame and CMainFrame2 define their own
// handlers through PopupWindowProc.
INT_PTR CMainFrameBase::WindowProc(HWND, UINT, WPARAM, LPARAM) noexcept { return 1; }

void CMainFrameBase::AttachControls(HWND) noexcept {}

BOOL CMainFrameBase::OnInitDialog() noexcept { return TRUE; }

void CMainFrameBase::OnPaint() noexcept {}

// Joins the target key, the IC_JP\PopupInk subkey and the ink number, e.g. ink number 3 gives
// ...\IC_JP\PopupInk3. An empty result is read by every caller as no cartridge.
CRefString CMainFrameBase::CartridgeKeyPath() const {
    if (m_strTargetKey.IsEmpty()) return CRefString();
    CRefString s = m_strTargetKey + L"\\IC_JP\\PopupInk" + m_strInkNumber;
    // Key paths of the per-printer keys are held in 260 units: a longer one
    // was never set up for a cartridge.
    if (s.GetLength() >= 260) return CRefString();
    return s;
}

// Opens the key read-only. It returns false when there is no path or the key does not open, which
// makes SelectInkInfo fail; a missing Color value reads as BK.
bool CMainFrameBase::ReadCartridgeColor(CRefString& strColor) const {
    const CRefString strKey = CartridgeKeyPath();
    if (strKey.IsEmpty()) return false;
    CRegistryKey key(HKEY_CURRENT_USER, strKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return false;
    strColor = key.QueryString(L"Color", L"BK", kColorBytes);
    return true;
}

// IsPopup is set to 1 under the cartridge key only when do-not-show-again is ticked; the popup
// ends with IDOK either way.
void CMainFrameBase::OnOK() noexcept {
    if (m_hWnd && IsDlgButtonChecked(m_hWnd, IDC_POPUP_NOMORE) == BST_CHECKED) {
        const CRefString strKey = CartridgeKeyPath();
        if (!strKey.IsEmpty()) {
            CRegistryKey key(HKEY_CURRENT_USER, strKey, TRUE, KEY_ALL_ACCESS);
            key.SetDWORD(L"IsPopup", 1);
        }
    }
    EndModeless(IDOK);
}

void CMainFrameBase::OnCancel() noexcept { EndModeless(IDCANCEL); }

// Ends the popup through OnCancel and returns FALSE for OnInitDialog to pass on.
BOOL CMainFrameBase::FailInit() noexcept {
    OnCancel();
    return FALSE;
}

// Stops at the first missing string, so later controls keep their template texts and the caller
// fails the dialog.
bool CMainFrameBase::SetCommonTexts() noexcept {
    return SetItemString(m_hWnd, IDS_POPUP_CAPTION, m_hModule) &&
           SetItemString(m_print.m_hWnd, IDS_POPUP_PRINT, m_hModule) &&
           SetItemString(m_close.m_hWnd, IDS_POPUP_CLOSE, m_hModule) &&
           SetItemString(m_noMore.m_hWnd, IDS_POPUP_NOMORE, m_hModule);
}

void CMainFrameBase::EnableButtons(BOOL fEnable) noexcept {
    if (m_print.m_hWnd) EnableWindow(m_print.m_hWnd, fEnable);
    if (m_close.m_hWnd) EnableWindow(m_close.m_hWnd, fEnable);
    if (m_shop.m_hWnd) EnableWindow(m_shop.m_hWnd, fEnable);
}

// The buttons stay disabled while the confirmation is open, so the popup cannot start a second
// sample or close meanwhile; the sample prints only on IDOK.
void CMainFrameBase::RunPrintSample() noexcept {
    EnableButtons(FALSE);
    CConfirm confirm(m_hModule, m_hWnd);
    if (confirm.DoModal() == IDOK) OnPrintImageType1_2();
    EnableButtons(TRUE);
}

// ------------------------------------------------------------ CMainFrame2

namespace {

// The messages both versions share; the shop command only where there is a shop.
template <class TFrame>
INT_PTR PopupWindowProc(TFrame& frame, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    // WM_INITDIALOG returns the frame's result directly. Handled paint, draw-item and command
    // messages reach DefWindowProcW and return 1; anything else returns 0. Close, OK and Cancel
    // all go through OnOK, so the do-not-show-again choice is stored however the popup is
    // dismissed.
    switch (uMsg) {
    case WM_INITDIALOG:
        return frame.OnInitDialog();
    case WM_PAINT:
        frame.OnPaint();
        break;
    case WM_DRAWITEM:
        frame.OnDrawItem(static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
        case IDC_POPUP_CLOSE:
            frame.OnOK();
            break;
        case IDC_POPUP_PRINT:
            frame.OnPrintImage();
            break;
        case IDC_POPUP_SHOP:
            // Chosen at compile time: only CMainFrame2 has OnOpenUrl, so for CMainFrame the shop
            // command returns 0 as unhandled.
            if constexpr (std::is_same_v<TFrame, CMainFrame2>) {
                frame.OnOpenUrl();
                break;
            } else {
                return 0;
            }
        default:
            return 0;
        }
        break;
    default:
        return 0;
    }
    DefWindowProcW(hWnd, uMsg, wParam, lParam);
    return 1;
}

}  // namespace

INT_PTR CMainFrame2::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    return PopupWindowProc(*this, hWnd, uMsg, wParam, lParam);
}

void CMainFrame2::AttachControls(HWND hWnd) noexcept {
    m_print.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_PRINT);
    m_close.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_CLOSE);
    m_noMore.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_NOMORE);
    // Unlike CMainFrame, this version also attaches a shop button, which EnableButtons then
    // includes.
    m_shop.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_SHOP);
}

BOOL CMainFrame2::OnInitDialog() noexcept {
    CTraceLog log(L"CMainFrame2::OnInitDialog() : start");
    // The ink info must load before the texts are set, and either failure ends the popup; the shop
    // text is required here as well.
    if (!SelectInkInfo()) return FailInit();
    if (!SetCommonTexts() || !SetItemString(m_shop.m_hWnd, IDS_POPUP_SHOP, m_hModule)) return FailInit();
    // For kind End, in any case, the print button starts disabled.
    if (m_strKind.CompareNoCase(L"End") == 0 && m_print.m_hWnd) EnableWindow(m_print.m_hWnd, FALSE);
    return TRUE;
}

// Reads the cartridge color, turns it into an ink index, then looks up that index's record in the
// RCDATA ink table to get the picture id and the ink text. Once the color is read, the default
// picture and an empty text are set first, so a later failure leaves those defaults. It returns 1
// only when a record was selected, and any exception gives 0.
int CMainFrame2::SelectInkInfo() noexcept {
    CTraceLog log(L"CMainFrame2::SelectInkInfo() : start");
    try {
        CRefString strColor;
        if (!ReadCartridgeColor(strColor)) return 0;
        bool fKnown = false;
        const int nInk = InkIndexOfColor(strColor, &fKnown);
        if (!fKnown) log.Print(L"Color Type = unknown\n");
        log.Print(L"iInkCartridge = %d\n", nInk);

        m_wBitmapId = kDefaultPicture;
        m_strInkText.Clear();
        const HRSRC hInfo = FindResourceW(m_hModule, MAKEINTRESOURCEW(IDR_POPUP_INKTABLE), RT_RCDATA);
        if (!hInfo) {
            log.Print(L"FindResource : failed\n");
            return 0;
        }
        const HGLOBAL hData = LoadResource(m_hModule, hInfo);
        if (!hData) {
            log.Print(L"LoadResource : failed\n");
            return 0;
        }
        const void* pTable = LockResource(hData);
        if (!pTable) {
            log.Print(L"LockResource : failed\n");
            return 0;
        }
        // The table is read only as far as the resource reaches.
        InkTableRecord rec;
        // Passes the resource size so the lookup stays within it; the ink index is narrowed to 16
        // bits for the search.
        if (!SelectInkTableRecord(static_cast<const uint8_t*>(pTable), SizeofResource(m_hModule, hInfo),
                                  static_cast<uint16_t>(nInk), rec)) {
            log.Print(L"Target info not found !!\n");
            return 0;
        }
        // A true result may still carry fFound false; that record is used all the same.
        log.Print(rec.fFound ? L"Target info found !!\n" : L"Target info not found !!\n");
        log.Print(L"Selected Table No = %d\n", rec.nIndex);
        log.Print(L"  wInkNo = %d\n", int(rec.wInkNo));
        log.Print(L"  wBmpId = %d\n", int(rec.wBmpId));
        log.Print(L"  wStrId = %d\n", int(rec.wStrId));
        m_wBitmapId = rec.wBmpId;
        m_strInkText.LoadString(rec.wStrId, m_hModule);
        return 1;
    } catch (...) {
        return 0;
    }
}

void CMainFrame2::OnPrintImage() noexcept {
    CTraceLog log(L"CMainFrame2::OnPrintImage() : start");
    RunPrintSample();
}

void CMainFrame2::OnOpenUrl() noexcept {
    CTraceLog log(L"CMainFrame2::OnOpenUrl() : start");
    try {
        // The address format is a resource text: its fields are put in by
        // position, never by handing it to printf.
        const std::wstring sAddress = FormatShopAddress(
            m_strUrlFormat.GetString(), EncodeAddressField(m_strModelID).GetString(),
            EncodeAddressField(m_strInkText).GetString(), EncodeAddressField(m_strSiteNo).GetString());
        log.Print(L"URL = %s\n", sAddress.c_str());
        // A failed open is only logged with the last error, and any exception is swallowed, since
        // the handler is noexcept.
        if (!OpenWebAddress(m_hWnd, sAddress.c_str())) log.Print(L"Open failed : Error = %d\n", int(GetLastError()));
    } catch (...) {
    }
}

// ------------------------------------------------------------ CMainFrame

INT_PTR CMainFrame::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    return PopupWindowProc(*this, hWnd, uMsg, wParam, lParam);
}

void CMainFrame::AttachControls(HWND hWnd) noexcept {
    m_print.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_PRINT);
    m_close.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_CLOSE);
    // No shop button is attached in this version.
    m_noMore.m_hWnd = GetDlgItem(hWnd, IDC_POPUP_NOMORE);
}

BOOL CMainFrame::OnInitDialog() noexcept {
    CTraceLog log(L"CMainFrame::OnInitDialog() : start");
    if (!SelectInkInfo()) return FailInit();
    if (!SetCommonTexts()) return FailInit();
    if (m_strKind.CompareNoCase(L"End") == 0 && m_print.m_hWnd) EnableWindow(m_print.m_hWnd, FALSE);
    return TRUE;
}

int CMainFrame::SelectInkInfo() noexcept {
    CTraceLog log(L"CMainFrame::SelectInkInfo() : start");
    try {
        CRefString strColor;
        if (!ReadCartridgeColor(strColor)) return 0;
        bool fKnown = false;
        // Maps the color straight to a picture id, without the resource table and without any ink
        // text; an unknown color is logged but still accepted.
        m_wBitmapId = PictureOfColor(strColor, &fKnown);
        if (!fKnown) log.Print(L"Color Type = unknown\n");
        return 1;
    } catch (...) {
        return 0;
    }
}

void CMainFrame::OnPrintImage() noexcept {
    CTraceLog log(L"CMainFrame::OnPrintImage() : start");
    RunPrintSample();
}

// ------------------------------------------------------------ CConfirm

CConfirm::CConfirm(HMODULE hModule, HWND hOwner) noexcept : CModalDialog(hModule, IDD_PACKAGE_CONFIRM) {
    m_hOwner = hOwner;
}

// Logs the dialog's result; RunPrintSample acts only on IDOK.
INT_PTR CConfirm::DoModal() noexcept {
    const INT_PTR nRet = CModalDialog::DoModal();
    CTraceLog log;
    log.Print(L"nRet = %d\n", static_cast<int>(nRet));
    return nRet;
}

void CConfirm::AttachControls(HWND hWnd) noexcept {
    m_ok.m_hWnd = GetDlgItem(hWnd, IDC_CONFIRM_OK);
    m_cancel.m_hWnd = GetDlgItem(hWnd, IDC_CONFIRM_CANCEL);
    m_text.m_hWnd = GetDlgItem(hWnd, IDC_CONFIRM_TEXT);
}

BOOL CConfirm::OnInitDialog() noexcept {
    CTraceLog log(L"CConfirm::OnInitDialog");
    struct CText {
        HWND hItem;
        UINT uId;
        int nLine;   // the trace's mark of the text that is missing
    };
    const CText texts[] = {{m_hWnd, IDS_POPUP_CAPTION, 97},
                           {m_text.m_hWnd, IDS_CONFIRM_TEXT, 110},
                           {m_cancel.m_hWnd, IDS_CONFIRM_CANCEL, 123},
                           {m_ok.m_hWnd, IDS_CONFIRM_OK, 135}};
    // Texts load in the order caption, body, cancel, ok. The first missing one logs its mark and
    // ends the dialog with IDCANCEL, so no sample prints; TRUE is returned either way.
    for (const CText& t : texts) {
        if (!SetItemString(t.hItem, t.uId, m_hModule)) {
            log.Print(L"line = %d\n", t.nLine);
            EndDialog(m_hWnd, IDCANCEL);
            return TRUE;
        }
    }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    log.Print(L"Exit OnInitDialog\n");
    return TRUE;
}

INT_PTR CConfirm::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    if (uMsg == WM_INITDIALOG) return OnInitDialog();
    if (uMsg != WM_COMMAND) return 0;
    // Only the two buttons end the dialog, each with its own result; other commands return 0.
    switch (LOWORD(wParam)) {
    case IDC_CONFIRM_OK:
        EndDialog(hWnd, IDOK);
        return 1;
    case IDC_CONFIRM_CANCEL:
        EndDialog(hWnd, IDCANCEL);
        return 1;
    default:
        return 0;
    }
}
