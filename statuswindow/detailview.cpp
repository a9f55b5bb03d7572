// The status window's calls into its view (the panes and their arrangement).
#include "monitor/cmdchannel.h"
#include "monitor/statuschannel.h"
#include "statuswindow/detail.h"
#include "statuswindow/soundres.h"
#include "statuswindow/viewbase.h"

#include "statuswindow/dialogview.h"

namespace {
constexpr int kDefaultInkBorder = 20;
}  // namespace

// Built and destroyed here, where the view is a complete type.
CDetail::CDetail() noexcept : CModelessDialog(nullptr, LUM_IDD_STATUS) {}

CDetail::~CDetail() {
    if (m_hHighlightBrush) DeleteObject(m_hHighlightBrush);
    if (m_hIconSmall) DestroyIcon(m_hIconSmall);
    if (m_hIconBig) DestroyIcon(m_hIconBig);
}

void CDetail::ViewInitialize() noexcept {
    if (!m_pView) m_pView = std::make_unique<CDialogView>();
    CViewContext context;
    context.pszProfile = m_strProfile;
    context.pszModel = m_strModel;
    context.pszPrinter = m_strPrinter;
    context.pszPort = m_strPort;
    context.pszPrinterKey = m_strPrinterKey;
    // A pane that fails leaves the others working (its result is not needed).
    m_pView->Initialize(m_hWnd, m_hResource, context);
    // The ink panes warn at the first ink-order border line; the driver's own
    // lines come with the ink-order decision, until then its default.
    m_pView->SetInkWarningLevel(kDefaultInkBorder);
}

void CDetail::ViewSetStatus() noexcept {
    if (m_pView) m_pView->SetViewStatus(m_pPrinterStatus.get(), &m_progressCopy);
}
int CDetail::ViewChangeType(int nType) noexcept { return m_pView ? m_pView->ChangeDialogType(nType) : 0; }
int CDetail::ViewType() const noexcept { return m_pView ? m_pView->DialogType() : 0; }
void CDetail::ViewMarkShown(bool fShown) noexcept {
    if (m_pView) m_pView->MarkShown(fShown ? 1 : 0);
}
void CDetail::ViewShowByType() noexcept {
    if (m_pView) m_pView->ShowByType(0);
}
void CDetail::ViewEndPanes() noexcept {
    if (m_pView) m_pView->EndProc();
}
void CDetail::ViewCloseInkInfo() noexcept {
    if (m_pView && m_pView->m_hInkInfoDlg) SendMessageW(m_pView->m_hInkInfoDlg, WM_CLOSE, 0, 0);
}
bool CDetail::ViewInkInfoOpen() const noexcept {
    return m_pView && m_pView->m_hInkInfoDlg && IsWindow(m_pView->m_hInkInfoDlg);
}
void CDetail::ViewDrawItem(WPARAM wParam, LPARAM lParam) noexcept {
    if (m_pView) m_pView->OnDrawItem(wParam, lParam);
}
void CDetail::ViewSize(int* pcx, int* pcy) const noexcept {
    *pcx = m_pView ? m_pView->Width() : 0;
    *pcy = m_pView ? m_pView->Height() : 0;
}
CRefString CDetail::ViewTitle() const noexcept {
    CRefString strTitle;
    if (m_pView) m_pView->GetTitle(strTitle);
    return strTitle;
}
void CDetail::ViewSetSupport(bool fHtm, bool fUrl) noexcept {
    if (m_pView) m_pView->SetSupportFlags(fHtm ? 1 : 0, fUrl ? 1 : 0);
}
