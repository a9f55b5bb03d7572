// The ink-purchase popups: the cartridge's picture and name, a sample print
// of the picture, (version 2) the ink shop's page, and the switch that stops
// the popup for the cartridge. Version 1 (template 120) and version 2
// (template 129) share CMainFrameBase; the print is confirmed with CConfirm
// (template 121).
#pragma once
#include <windows.h>

#include <memory>

#include "dialogs/inkshop_ids.h"
#include "foundation/refstring.h"
#include "statuswindow/animimage.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"

// Controls and strings of the popup templates (values: dialogs/inkshop_ids.h).
enum : int {
    IDC_POPUP_PRINT = IDC_INKSHOP_PRINT,
    IDC_POPUP_CLOSE = IDC_INKSHOP_CLOSE,
    IDC_POPUP_PICTURE = IDC_INKSHOP_PICTURE,
    IDC_POPUP_NOMORE = IDC_INKSHOP_NOMORE,
    IDC_POPUP_SHOP = IDC_INKSHOP_SHOP,
    IDC_CONFIRM_OK = IDC_INKSHOP_CONFIRM_OK,
    IDC_CONFIRM_CANCEL = IDC_INKSHOP_CONFIRM_CANCEL,
    IDC_CONFIRM_TEXT = IDC_INKSHOP_CONFIRM_TEXT,
};
enum : UINT {
    IDD_PACKAGE_POPUP = IDD_INKSHOP_POPUP,
    IDD_PACKAGE_CONFIRM = IDD_INKSHOP_CONFIRM,
    IDD_PACKAGE_POPUP2 = IDD_INKSHOP_POPUP2,
    IDS_POPUP_CAPTION = IDS_INKSHOP_CAPTION,
    IDS_POPUP_PRINT = IDS_INKSHOP_PRINT,
    IDS_POPUP_CLOSE = IDS_INKSHOP_CLOSE,
    IDS_POPUP_NOMORE = IDS_INKSHOP_NOMORE,
    IDS_CONFIRM_TEXT = IDS_INKSHOP_CONFIRM_TEXT,
    IDS_CONFIRM_CANCEL = IDS_INKSHOP_CONFIRM_CANCEL,
    IDS_CONFIRM_OK = IDS_INKSHOP_CONFIRM_OK,
    IDS_POPUP_SHOP = IDS_INKSHOP_SHOP,
    IDS_POPUP_ADDRESS = IDS_INKSHOP_ADDRESS,
    IDR_POPUP_INKTABLE = IDR_INKSHOP_TABLE,
};

class CMainFrameBase : public CModelessDialog {
public:
    CMainFrameBase(HMODULE hModule, UINT uTemplate) noexcept;
    ~CMainFrameBase() override;

    int DoModal() noexcept override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    virtual BOOL OnInitDialog() noexcept;
    virtual void OnPaint() noexcept;
    virtual void OnOK() noexcept;
    virtual void OnCancel() noexcept;
    virtual void OnDrawItem(int nControl, const DRAWITEMSTRUCT* pItem) noexcept;

    // The sample print of the picture on the popup's printer.
    void OnPrintImageType1_2() noexcept;

    CRefString m_strTargetKey;     // the printer's per-user target key path
    CRefString m_strPrinterName, m_strDriverName, m_strPortName;
    CRefString m_strInkNumber;     // suffix of the per-cartridge key "PopupInk"
    CRefString m_strKind;          // "Low", "Low2" or "End"
    CRefString m_strModelID;
    CRefString m_strSiteNo;        // version 2
    CRefString m_strUrlFormat;     // version 2: resource string 31139
    CRefString m_strInkText;       // version 2: the cartridge's name from the ink table
    WORD m_wBitmapId = 0;          // picture in the bitmap library
    int m_nPictureY = 0, m_nPictureX = 0;   // top-left of the centred picture, pixels

protected:
    // The per-cartridge key ("<target key>\IC_JP\PopupInk<ink number>");
    // empty when the target key is unknown or the path does not fit.
    CRefString CartridgeKeyPath() const;
    // The cartridge's colour code from its key ("BK" when the value is
    // missing); false when the key does not open.
    bool ReadCartridgeColor(CRefString& strColor) const;
    // Ends an initialisation that cannot go on (result 2).
    BOOL FailInit() noexcept;
    // Loads and sets the texts shared by both versions; false when one is missing.
    bool SetCommonTexts() noexcept;
    void EnableButtons(BOOL fEnable) noexcept;
    // The confirmation, then the print (both versions).
    void RunPrintSample() noexcept;

    CDlgItem m_print, m_close, m_noMore, m_shop;   // m_shop: version 2 only
};

class CMainFrame2 : public CMainFrameBase {
public:
    explicit CMainFrame2(HMODULE hModule) noexcept : CMainFrameBase(hModule, IDD_PACKAGE_POPUP2) {}

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    BOOL OnInitDialog() noexcept override;

    int SelectInkInfo() noexcept;
    void OnPrintImage() noexcept;
    void OnOpenUrl() noexcept;
};

class CMainFrame : public CMainFrameBase {
public:
    explicit CMainFrame(HMODULE hModule) noexcept : CMainFrameBase(hModule, IDD_PACKAGE_POPUP) {}

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    BOOL OnInitDialog() noexcept override;

    int SelectInkInfo() noexcept;
    void OnPrintImage() noexcept;
};

class CConfirm : public CModalDialog {
public:
    CConfirm(HMODULE hModule, HWND hOwner) noexcept;

    INT_PTR DoModal() noexcept override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    BOOL OnInitDialog() noexcept;

    CDlgItem m_ok, m_cancel, m_text;
};

// One level of a printer's information, copied.
struct PrinterInfoBuffer {
    DWORD dwLevel = 0;
    DWORD cbSize = 0;
    std::unique_ptr<BYTE[]> pData;
};
// 1 with the buffer holding GetPrinterW's data of the level, 0 when the size
// is 0 or the read fails.
int GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel, PrinterInfoBuffer& buffer) noexcept;

// A picture of the bitmap library, checked against the resource's size
// (header, colour table and bits all inside it); false when it is missing or
// does not hold together.
bool LoadPopupBitmap(HMODULE hModule, WORD wId, CBitmapResourceInfo& info) noexcept;
