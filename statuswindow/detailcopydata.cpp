// The request a second start of the status window sends to the open one.
#include "foundation/tracelog.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"

void CDetail::OnCopyData(const COPYDATASTRUCT* pCopy) noexcept {
    CTraceLog log(L"CDetail::OnCopyData");
    // Whatever another process sends is read within the size it declares and
    // only in the job-information layout; anything else asks for nothing.
    if (!pCopy || !pCopy->lpData || pCopy->cbData == 0) return;
    const DetailRequest req = ParseDetailRequest(pCopy->lpData, pCopy->cbData);
    log.Print(L"kind %d, job %u, option %u\n", req.nKind, req.dwJobId, req.dwOption);
    switch (req.nKind) {
    case LUM_REQUEST_DETAIL:
        SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
        break;
    case LUM_REQUEST_ADDJOB:
        SendMessageW(m_hWnd, WM_USERADDJOB, req.dwOption, static_cast<LPARAM>(req.dwJobId));
        break;
    default:
        break;
    }
}
