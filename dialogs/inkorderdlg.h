// The ink-order dialog (template 140 of the resource library): why ink is
// due, the remaining ink as a sector gauge, a shut-off bar or ink meters,
// and the buy-now, remind-me-later and cancel buttons. The outside
// ink-order program opens it through ExpInkOrderDoModal.
#pragma once
#include <windows.h>

#include "dialogs/inkorder_ids.h"
#include "dialogs/inkorderinfo.h"
#include "statuswindow/animimage.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"
#include "statuswindow/drawbutton.h"
#include "statuswindow/inkgauge.h"
#include "statuswindow/inklevelbar.h"

inline constexpr UINT kInkOrderTemplate = IDD_INKORDER;   // controls: dialogs/inkorder_ids.h

class CInkOrderDialog : public CModelessDialog {
public:
    // Makes hModule the library-wide resource module as well (the caller
    // puts the previous one back when the dialog is gone).
    explicit CInkOrderDialog(HMODULE hModule) noexcept;
    ~CInkOrderDialog() override;

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    BOOL PreTranslateMessage(MSG* pMsg) noexcept override;
    virtual BOOL OnInitDialog() noexcept;

    void SetupMeters(int fLevelsKnown) noexcept;
    void ShowMeterLevels(int fLevelsKnown) noexcept;
    void ShowGaugeLevels(int fLevelsKnown) noexcept;
    void ShowBarLevels(int fLevelsKnown) noexcept;
    int RefreshFromPrinter() noexcept;
    bool CheckModelID(LPCWSTR pszPrinter) noexcept;
    void OnBuyNowBtn() noexcept;
    void OnRemindLater() noexcept;
    void OnClose() noexcept;
    void SavePopupCheck() noexcept;

    CInkOrderInfo m_info;
    int m_fTwoLine = 0;        // the template has 31470 (second label line)
    CSectorGraph m_gauge;
    CBoldStatic m_text1, m_text2;
    int m_nWarningLevel = 0;   // percent: border line 0
    CInkLevelBar m_bar;
    CAnimatedImage m_picture;
    CColorStatic m_title;
    COwnerDrawButton m_buyNow;

private:
    void SetLabel(int nId, LPCWSTR pszText) noexcept;
    void WritePrinterValue(LPCWSTR pszName, DWORD dwValue) noexcept;
};

// 2 when an argument is null or the information cannot be built, else the
// dialog's end code (2 after each of its own ways of ending).
extern "C" int ExpInkOrderDoModal(HMODULE hResource, const InkOrderExpInfo* pInfo) noexcept;
