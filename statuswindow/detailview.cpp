// The status window's calls into its view (the panes and their arrangement).
#include "monitor/cmdchannel.h"
#include "monitor/statuschannel.h"
#include "statuswindow/detail.h"
#include "statuswindow/soundres.h"
#include "statuswindow/viewbase.h"

#if __has_include("statuswindow/dialogview.h")
#include "statuswindow/dialogview.h"
#else
// Until the panes exist the view is the arrangement of the window alone:
// its type, frame, title and visibility.
class CDialogView {
public:
    HWND m_hWnd = nullptr;
    int m_nType = 0;
    bool m_fShown = false;
    CRefString m_strPrinter, m_strPort;
};
#endif

// Built and destroyed here, where the view is a complete type.
CDetail::CDetail() noexcept : CModelessDialog(nullptr, LUM_IDD_STATUS) {}

CDetail::~CDetail() {
    if (m_hHighlightBrush) DeleteObject(m_hHighlightBrush);
    if (m_hIconSmall) DestroyIcon(m_hIconSmall);
    if (m_hIconBig) DestroyIcon(m_hIconBig);
}

void CDetail::ViewInitialize() noexcept {
    m_pView = std::make_unique<CDialogView>();
    m_pView->m_hWnd = m_hWnd;
    m_pView->m_strPrinter = m_strPrinter;
    m_pView->m_strPort = m_strPort;
}

void CDetail::ViewSetStatus() noexcept {}

int CDetail::ViewChangeType(int nType) noexcept {
    if (!m_pView) return 0;
    const int nOld = m_pView->m_nType;
    if (nType == nOld) return nOld;
    m_pView->m_nType = nType;
    SetWindowTextW(m_hWnd, ViewTitle());
    ApplyWindowFrame(m_hWnd, PaneArrangementFor(nType), 1600);
    if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
    ViewShowByType();
    return nOld;
}

int CDetail::ViewType() const noexcept { return m_pView ? m_pView->m_nType : 0; }
void CDetail::ViewMarkShown(bool fShown) noexcept {
    if (m_pView) m_pView->m_fShown = fShown;
}
void CDetail::ViewShowByType() noexcept {
    if (m_pView && m_pView->m_fShown) ShowWindowByType(m_hWnd, m_pView->m_nType);
}
void CDetail::ViewEndPanes() noexcept {}
void CDetail::ViewCloseInkInfo() noexcept {}
bool CDetail::ViewInkInfoOpen() const noexcept { return false; }
void CDetail::ViewDrawItem(WPARAM, LPARAM) noexcept {}
void CDetail::ViewSize(int* pcx, int* pcy) const noexcept {
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    *pcx = rc.right - rc.left;
    *pcy = rc.bottom - rc.top;
}
CRefString CDetail::ViewTitle() const noexcept {
    CRefString strCaption;
    strCaption.LoadString(1100);
    const std::wstring s = ::ViewTitle(ViewType(), m_strPrinter.GetString(), m_strPort.GetString(),
                                       strCaption.GetString());
    return CRefString(s.c_str());
}
void CDetail::ViewSetSupport(bool, bool) noexcept {}
