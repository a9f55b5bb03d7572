/*
 * Builds made-up printer statuses and job progress for tests and the demo, and hosts the status
 * window's dialog template with a CDialogView but without the window's workers. A CStatusSpec
 * becomes a status record, a status-table row and an icon row, which are passed to a
 * CPrinterStatus. A CJobSpec fills the ProgressData of a CProgressInfo. CStatusWindowHost creates
 * the dialog, initialises the view, and feeds status and progress in the status window's start-up
 * order. It pumps messages afterwards so the window has settled before the caller inspects it.
 */
#include "statuswindow/viewhost.h"

#include <cwchar>

#include "foundation/resmodule.h"
#include "monitor/statusbuff.h"
#include "monitor/statustables.h"
#include "statuswindow/statusdlg_ids.h"
#include "tests/waitbudget.h"

namespace viewhost {

namespace {

// Icon-table rows for a few states; any other state gets the row of state 1.
StatusIconEntry IconRow(int nState) {
    // The icon table's rows for the states the demo and tests use.
    switch (nState) {
    case 3: return {3, 512, 1, 760, 824, 1};
    case 5: return {5, 510, 1, 761, 0, 1};
    case 8: return {8, 510, 1, 758, 0, 1};
    case 9: return {9, 512, 1, 762, 825, 1};
    default: return {1, 511, 1, 759, 0, 0};
    }
}

}  // namespace

std::unique_ptr<CPrinterStatus> MakeStatus(const CStatusSpec& spec) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byInkCount = static_cast<uint8_t>(spec.nInkCount);
    // Copies at most ten levels and never more than the buffer's LUM_STATUS_MAX_INKS, so neither
    // the spec's array nor the record is overrun.
    for (int i = 0; i < 10 && i < LUM_STATUS_MAX_INKS; ++i) sb.byInkLevel[i] = static_cast<uint8_t>(spec.anLevels[i]);
    sb.wInkEnd = static_cast<uint16_t>(spec.wInkEnd);
    sb.nShutOffMode = spec.nShutOffMode;
    StatusInfoEntry row{};
    row.nKind = 1;
    row.nRealStatusNo = spec.nRealStatusNo;
    // The simple status number is set equal to the real one.
    row.nSimpleStatusNo = spec.nRealStatusNo;
    row.nOutlineId = spec.nOutlineId;
    row.nStatusStrId = spec.nStatusStrId;
    row.nIconState = spec.nIconState;
    row.nButton1 = spec.nButton1;
    row.nButton2 = spec.nButton2;
    const StatusIconEntry icon = IconRow(spec.nIconState);
    StatusClassInfo info;
    info.pStatusBuff = spec.fBuffer ? &sb : nullptr;
    info.pStatusInfo = &row;
    info.pIconInfo = &icon;
    info.dwTsType = spec.dwTsType;
    return std::make_unique<CPrinterStatus>(info, spec.nButtonValue);
}

void MakeProgress(const CJobSpec& spec, CProgressInfo& info) {
    ProgressData data{};
    data.dwJobId = spec.dwJobId;
    data.dwParam = 1;
    wcsncpy(data.szDocument, spec.pszDocument, 63);
    wcsncpy(data.szMediaType, spec.pszMediaType, 63);
    wcsncpy(data.szPaperSize, spec.pszPaperSize, 63);
    for (int i = 0; i < 3; ++i) data.awPaper[i] = spec.awPaper[i];
    data.dwJobStatus = spec.dwJobStatus;
    data.adwSheets[0] = spec.adwSheets[0];
    data.adwSheets[1] = spec.adwSheets[1];
    data.adwProgress[0] = spec.dwDone;
    data.adwProgress[1] = spec.dwTotal;
    // The time left counts as read only when fTimeLeft is set; otherwise the seconds are 0.
    data.nInfo104Read = spec.fTimeLeft ? 1 : 0;
    data.dwInfo104 = spec.fTimeLeft ? spec.dwSecondsLeft : 0;
    info.SetProgressData(data, TRUE);
}

CStatusWindowHost::CStatusWindowHost(HMODULE hResource, const CViewContext& context) {
    // This is set before the dialog is created and the view initialised, so strings loaded during
    // either come from this library.
    SetLumResourceModule(hResource);
    // this travels as the init parameter, so WM_INITDIALOG can store it in DWLP_USER for DlgProc.
    m_hWnd = CreateDialogParamW(hResource, MAKEINTRESOURCEW(IDD_STATUS_WINDOW), nullptr, DlgProc,
                                reinterpret_cast<LPARAM>(this));
    // If creation fails, Window() is null, the view is never initialised and Initialized() stays
    // 0.
    if (!m_hWnd) return;
    // This moves the window to (60, 20) and keeps its size, z-order and activation.
    SetWindowPos(m_hWnd, nullptr, 60, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_nInit = m_view.Initialize(m_hWnd, hResource, context);
}

CStatusWindowHost::~CStatusWindowHost() {
    // The view ends while its dialog still exists; the pump afterwards dispatches what destroying
    // the window left queued.
    m_view.EndProc();
    if (m_hWnd) DestroyWindow(m_hWnd);
    Pump();
}

void CStatusWindowHost::Show(int nType, const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
    // As the status window starts: the first status before the type, then
    // the window is marked shown and shown by its type.
    m_view.SetViewStatus(pStatus, pProgress);
    m_view.ChangeDialogType(nType);
    m_view.MarkShown(1);
    m_view.ShowByType();
    Pump();
}

void CStatusWindowHost::Pump() {
    MSG msg;
    // A few rounds: what the display answers to the last round's work
    // comes in between them.
    for (int i = 0; i < 4; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        lumtest::Pause(lumtest::kPollMs);
    }
}

INT_PTR CALLBACK CStatusWindowHost::DlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // This is null for messages sent before WM_INITDIALOG stores the pointer, which is why
    // WM_DRAWITEM checks it.
    auto* pThis = reinterpret_cast<CStatusWindowHost*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        // Static text gets a white background so its cells match the white brush returned for the
        // dialog and the statics.
        if (uMsg == WM_CTLCOLORSTATIC) SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        // A stock brush, so nothing has to free it.
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM:
        if (pThis) pThis->m_view.OnDrawItem(wParam, lParam);
        // TRUE tells the dialog manager the owner-drawn item was handled.
        return TRUE;
    default:
        // FALSE leaves every other message to default dialog processing.
        return FALSE;
    }
}

}  // namespace viewhost
