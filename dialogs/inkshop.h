// The ink-purchase popups: the cartridge's picture and name, a sample print
// of the picture, (version 2) the ink shop's page, and the switch that stops
// the popup for the cartridge. Version 1 (template 120) and version 2
// (template 129) share CMainFrameBase; the print is confirmed with CConfirm
// (template 121).
#pragma once
#include <windows.h>

#include <memory>

#include "foundation/refstring.h"
#include "statuswindow/animimage.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"

// Controls and strings of the popup templates.
enum : int {
    IDC_POPUP_PRINT = 31141,
    IDC_POPUP_CLOSE = 31142,
    IDC_POPUP_PICTURE = 31143,
    IDC_POPUP_NOMORE = 31144,
    IDC_POPUP_SHOP = 31145,
    IDC_CONFIRM_OK = 31151,
    IDC_CONFIRM_CANCEL = 31152,
    IDC_CONFIRM_TEXT = 31153,
};
enum : UINT {
    IDD_PACKAGE_POPUP = 120,
    IDD_PACKAGE_CONFIRM = 121,
    IDD_PACKAGE_POPUP2 = 129,
    IDS_POPUP_CAPTION = 31131,
    IDS_POPUP_PRINT = 31132,
    IDS_POPUP_CLOSE = 31133,
    IDS_POPUP_NOMORE = 31134,
    IDS_CONFIRM_TEXT = 31135,
    IDS_CONFIRM_CANCEL = 31136,
    IDS_CONFIRM_OK = 31137,
    IDS_POPUP_SHOP = 31138,
    IDS_POPUP_ADDRESS = 31139,
    IDR_POPUP_INKTABLE = 31190,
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
