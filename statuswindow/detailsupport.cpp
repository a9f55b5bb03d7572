// Support, help, troubleshooting and ink-order actions of the status window
// in their first, minimal form; the cartridge information button is complete.
#include "dialogs/inkinfo.h"
#include "foundation/tracelog.h"
#include "statuswindow/detail.h"

namespace {

enum : UINT {
    IDC_SERVICE_CALL = 91,
    IDC_TROUBLE_SHOOT_BTN = 215,
    IDC_TIPS_BTN = 317,
    IDC_HELP_BTN = 320,
    IDC_SUB_BTN = 325,
    IDC_SUPPORT_BTN = 386,
    IDC_INKORDER_BTN = 388,
    IDC_INKORDER_PROGRESS_BTN = 389,
    IDC_VREXINFO_BTN = 30600,
};

// The cartridge information dialog publishes its window in the view's slot
// while it runs, so that the end of the status window and a change of dialog
// type can close it.
class CViewInkInfoDlg : public CInkInfoDlg {
public:
    explicit CViewInkInfoDlg(HWND* phSlot) noexcept : m_phSlot(phSlot) {}
    ~CViewInkInfoDlg() override {
        if (m_phSlot) *m_phSlot = nullptr;
    }
    INT_PTR OnInitDialog() noexcept override {
        if (m_phSlot) *m_phSlot = m_hWnd;
        return CInkInfoDlg::OnInitDialog();
    }

private:
    HWND* m_phSlot;
};

}  // namespace

void CDetail::OnSupportCommand(UINT nId) noexcept {
    switch (nId) {
    case IDC_VREXINFO_BTN:
        OnVrexInfoButton();
        break;
    case IDC_SERVICE_CALL:
    case IDC_TROUBLE_SHOOT_BTN:
    case IDC_TIPS_BTN:
    case IDC_HELP_BTN:
    case IDC_SUB_BTN:
    case IDC_SUPPORT_BTN:
    case IDC_INKORDER_BTN:
    case IDC_INKORDER_PROGRESS_BTN: {
        CTraceLog log(L"CDetail::OnSupportCommand");
        log.Print(L"command %u: not handled yet\n", nId);
        break;
    }
    default:
        break;
    }
}

void CDetail::OnVrexInfoButton() noexcept {
    if (ViewInkInfoOpen()) return;
    CViewInkInfoDlg dlg(ViewInkInfoSlot());
    OpenInkInfoDialog(dlg, m_hWnd, m_strProfile, m_strPrinter);
}

// The ink-order popup and addresses come with the ink-order decision.
void CDetail::PopupInkOrder() noexcept {}
void CDetail::GetSupportURL() noexcept {
    m_strSupportURL.Clear();
    m_nSupportKind = 0;
}
void CDetail::CheckInkOrderURL() noexcept {}
void CDetail::SetWhereToBuyCaption() noexcept {}
void CDetail::ResetInkOrderDisable() noexcept {}
