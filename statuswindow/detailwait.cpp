// A print job that waits for the user: the status window hides and runs the
// print-time chip check or a print-wait dialog in its place, one wait reason
// after the other, and takes the job's notices back afterwards.
#include "dialogs/vrexwait.h"
#include "foundation/libraryload.h"
#include "foundation/tracelog.h"
#include "monitor/cmdchannel.h"
#include "monitor/printerstatus.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detail.h"
#include "statuswindow/doublesides.h"
#include "statuswindow/viewbase.h"

namespace {

constexpr UINT kWaitRetryMs = 100;   // a wait notice that came during a move is repeated after this
constexpr int kCommStatusError = 21;

enum : DWORD {
    kWaitChipCheck = 0x1,
    kWaitUser = 0x2,
    kWaitDoubleSided = 0x4,
};

enum : int { IDC_PRNSTOP_BTN = 308 };

}  // namespace

LRESULT CDetail::OnProgressIFWait(WPARAM, LPARAM lJobId) noexcept {
    CTraceLog log(L"CDetail::OnProgressIFWait");
    if (m_fEnd || IsEnding()) return 0;
    const DWORD dwJobId = static_cast<DWORD>(lJobId);
    if (dwJobId == 0) {
        log.Print(L"Exit CDetail::OnProgressIFWait JobID = 0\n");
        return 0;
    }
    if (m_fMoving || m_bDispWaitDlg) {
        // A dialog opened during a move would fight the move; one opened
        // while this window's wait dialog runs (the notice came through that
        // dialog's loop) would nest inside it, and again with every notice.
        // Either way the notice is asked again later.
        m_dwPendingWaitJob = dwJobId;
        if (!m_hWaitTimer) m_hWaitTimer = SetTimer(m_hWnd, LUM_TIMER_WAIT, kWaitRetryMs, nullptr);
        return 0;
    }
    m_bDispWaitDlg = 1;
    if (IsIconic(m_hWnd)) ShowWindow(m_hWnd, SW_RESTORE);

    DWORD dwReason = 0;
    while (m_progress.GetWaitReason(&dwReason)) {
        if (dwReason == kWaitChipCheck) {
            log.Print(L"*** VREX check start ***\n");
            m_dwPendingWaitJob = 0;
            const int nResult = RunChipCheckWait();
            // The window may have ended inside the check's own loop.
            if (m_fEnd || IsEnding()) return 0;
            log.Print(L"*** VREX check end ***\n");
            log.Print(L"iResult : %d\n", nResult);
            if (nResult == 2) {
                log.Print(L"*** Cancel job ***\n");
                SendMessageW(m_hWnd, WM_COMMAND, IDC_PRNSTOP_BTN, 0);
                break;
            }
            if (nResult == 1 && m_pResetChannel) m_pResetChannel->SendEXCmd();
            ClearWaitReason(dwReason);
            continue;
        }
        if (dwReason == kWaitUser || dwReason == kWaitDoubleSided) {
            int nSimple = 0;
            const bool fError = m_pPrinterStatus && IsNotifyStatus(m_pPrinterStatus.get(), nullptr, &nSimple) &&
                                m_pPrinterStatus->GetRealStatusNo() != kCommStatusError;
            if (fError) {
                // The printer's error comes first; the wait is asked again
                // when the error has gone.
                log.Print(L"Reserve processing (error status)\n");
                m_dwPendingWaitJob = dwJobId;
                m_bDispWaitDlg = 0;
                return 0;
            }
            m_dwPendingWaitJob = 0;
            ViewMarkShown(false);
            ShowWindow(m_hWnd, SW_HIDE);
            const int nResult = RunPrintWaitDialog(dwReason, dwJobId);
            if (m_fEnd || IsEnding()) return 0;
            ViewMarkShown(true);
            ShowWindow(m_hWnd, ViewType() == LUM_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOW);
            if (nResult == 2) {
                m_fJobDisplayAllowed = 0;
                break;
            }
            ClearWaitReason(dwReason);
            continue;
        }
        ClearWaitReason(dwReason);
    }
    m_bDispWaitDlg = 0;
    SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 2, 0);
    return 0;
}

void CDetail::ClearWaitReason(DWORD dwReason) noexcept {
    CTraceLog log(L"CDetail::ClearWaitReason");
    log.Print(L"dwWaitReason = 0x%08x\n", dwReason);
    m_progress.ClearWaitReason(dwReason);
}

int CDetail::RunChipCheckWait() noexcept {
    CVrexWaitDialog dlg;
    dlg.m_hOwner = m_hWnd;
    dlg.m_hPartner = m_hWnd;
    return dlg.DoModal(NameOfPrinter(), m_strProfile, &m_progress);
}

int CDetail::RunPrintWaitDialog(DWORD dwReason, DWORD dwJobId) noexcept {
    CDoubleSidesDlg dlg(m_hWnd);
    dlg.m_hOwner = m_hWnd;
    // The text control's class comes with the rich-edit library; the dialog keeps it loaded.
    dlg.m_richEdit.Reset(LumLoadLibrary(L"RichEd32.Dll"));
    const int nKind = m_fByPort ? 0 : 1;
    const int nResult = dlg.DoModal(dwReason, &m_progress, nKind, m_fByPort ? m_strPort : m_strPrinter, dwJobId);
    // A dialog that cannot run counts as a wait that is over.
    return nResult == -1 ? 1 : nResult;
}
