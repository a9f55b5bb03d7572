// The status window of one printer: a modeless dialog on template 102 that
// runs on the caller's thread. Its worker threads (status poll, three command
// channels, job progress, watchdog) reach it only by posted messages.
#pragma once
#include <windows.h>

#include <memory>

#include "foundation/handles.h"
#include "foundation/refstring.h"
#include "foundation/registrykey.h"
#include "monitor/progressmeter.h"
#include "monitor/statusinfo.h"
#include "monitor/watchdog.h"
#include "statuswindow/dialogbase.h"

class CDialogView;
class CDetailNbStatus;
class CNbCmdChnl;
class CPrinterStatus;
class CSoundResource;
struct SendRevData;

inline constexpr UINT LUM_IDD_STATUS = 102;
inline constexpr UINT LUM_TIMER_PROGRESS = 9;
inline constexpr UINT LUM_TIMER_WAIT = 10;
inline constexpr UINT LUM_TIMER_COMMERROR = 11;
inline constexpr UINT LUM_SYSCMD_VERSION = 912;

class CDetail : public CModelessDialog {
public:
    CDetail() noexcept;
    ~CDetail() override;
    CDetail(const CDetail&) = delete;
    CDetail& operator=(const CDetail&) = delete;

    // 1 after OK, 2 after any other end, -1 when no window could be made.
    virtual int DoModal(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszProfile, int nIgnored,
                        int nDialogType, const void* pRequest, DWORD cbRequest, HMODULE hResource) noexcept;
    virtual void OnOK() noexcept;
    virtual BOOL OnInitDialog() noexcept;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;

    int InitVuzidObject(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;
    int EndProc() noexcept;
    // The watchdog's emergency procedure: asks the window it watches to read again.
    static void EmergencyProc(HWND hWnd) noexcept;

    // ---- updates, dialog-type decisions and sounds
    LRESULT OnResultNBDeviceID(int nResult) noexcept;
    LRESULT OnResultNBStChannel(int nResult) noexcept;
    LRESULT OnResultNBStatus(int nResult) noexcept;
    void UpdateStatus(int nCallReason, int nStatusResult) noexcept;
    int GetStatus(int nResult) noexcept;
    int SetDefStatus() noexcept;
    int CheckDialogCondition(const CPrinterStatus* pStatus, const CProgressInfo& progress) noexcept;
    int IsNotifyStatus(const CPrinterStatus* pStatus, int* pfSound, int* pnSimple) noexcept;
    int SetSoundStatus(const CPrinterStatus* pStatus) noexcept;
    int ShowCommonErrors() noexcept;
    std::unique_ptr<BYTE[]> ReadStoredStatus(DWORD* pcbStatus) noexcept;

    // ---- the window
    void SetWindowPosition() noexcept;
    void OnCopyData(const COPYDATASTRUCT* pCopy) noexcept;
    void OnSize(UINT nSizeType) noexcept;
    void OnClose() noexcept;
    LRESULT OnSysCommand(WPARAM wCommand, LPARAM lParam) noexcept;
    void OnUserDetail() noexcept;
    void OnTimer(UINT_PTR nId) noexcept;
    // Timers 9 and 10 of the job progress.
    void OnJobTimer(UINT_PTR nId) noexcept;

    // ---- job progress, printer commands, support and ink (later work keeps these names)
    LRESULT OnProgressIFStatus(WPARAM wSource, LPARAM lParam) noexcept;
    LRESULT OnProgressIFWait(WPARAM wParam, LPARAM lJobId) noexcept;
    LRESULT OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept;
    void OnCommand(UINT nId) noexcept;
    void CancelPrintingData(int nDialogType) noexcept;
    // Takes the follower's job into the progress copy; 1.
    int ProgressTimer() noexcept;
    void OnSubButton() noexcept;
    void OnPrnStopButton() noexcept;
    void OnPrnPauseButton() noexcept;
    void OnPrnCancelButton() noexcept;
    // 1 when an "rj" command was queued, else 0.
    int SendResetCommand(int fUnconditional) noexcept;
    // Support, help, troubleshooting and ink-order buttons.
    void OnSupportCommand(UINT nId) noexcept;
    void OnVrexInfoButton() noexcept;
    void PopupInkOrder() noexcept;
    void GetSupportURL() noexcept;
    void CheckInkOrderURL() noexcept;
    void SetWhereToBuyCaption() noexcept;
    void ResetInkOrderDisable() noexcept;
    // Start step 15: the driver's border lines, the first "InkOrderLevel_1",
    // the popup re-enabled and the ink panes' warning level.
    void InitInkOrderBorders() noexcept;
    // After each progress update: the ink monitor's low and end popups.
    void PopupInkMonitor() noexcept;
    void OnInkOrderBtn() noexcept;
    void OnSupportButton() noexcept;
    void OnHelpButton() noexcept;
    void OnTipBtn() noexcept;
    void OnTroubleShootButton() noexcept;
    void OnServiceCall() noexcept;

    // ---- what a test or the tray reads back
    int CurrentDialogType() const noexcept;
    const CPrinterStatus* Status() const noexcept { return m_pPrinterStatus.get(); }
    int LastSoundStatus() const noexcept { return m_nLastSoundStatus; }
    bool ErrorsVisible() const noexcept { return m_fErrorsVisible != 0; }

    // Members, in the order the window's life uses them.
    HWND m_hHelpWindow = nullptr;
    int m_fEnd = 0;
    CStatusInfo m_statusInfo;
    std::unique_ptr<CPrinterStatus> m_pPrinterStatus;
    std::unique_ptr<CDialogView> m_pView;
    std::unique_ptr<CDetailNbStatus> m_pStatusThread;
    std::unique_ptr<CNbCmdChnl> m_pCmdChannel;
    std::unique_ptr<CNbCmdChnl> m_pCartridgeChannel;
    std::unique_ptr<CNbCmdChnl> m_pResetChannel;
    int m_fPositionMemory = 0;
    int m_fAutoHide = 0;
    int m_fMoving = 0;
    UINT_PTR m_hWaitTimer = 0;
    DWORD m_dwPendingWaitJob = 0;
    HWND m_hPartnerWnd = nullptr;
    CProgressMeter m_progress;
    CProgressInfo m_progressCopy;
    int m_fJobFinished = 0;
    int m_fJobDisplayAllowed = 1;
    CRefString m_strSupportURL;
    int m_nSupportKind = 0;
    CWatchDog m_watchDog;
    HMODULE m_hResource = nullptr;
    int m_iDialogType = 2;
    const void* m_pRequest = nullptr;   // the caller's block, kept only for type 3; not ours
    DWORD m_cbRequest = 0;
    int m_bUseProgressTimer = 0;
    UINT_PTR m_hProgressTimer = 0;
    int m_TimerFlag = 0;
    CRefString m_strPrinterKey;
    // The printer's key, kept open from one status read to the next.
    std::unique_ptr<CRegistryKey> m_pStatusKey;
    int m_fByPort = 0;
    CRefString m_strPrinter, m_strModel, m_strPort, m_strProfile;
    std::unique_ptr<CSoundResource> m_pSound;
    int m_fSoundStarted = 0;   // the holder's last PlaySound call succeeded
    int m_nLastSoundStatus = -1;
    int m_nStatusErrorOption = -1;
    int m_fFirstErrorShown = 0;
    UINT_PTR m_hCommErrTimer = 0;
    int m_fErrorsVisible = 1;
    int m_bDispWaitDlg = 0;
    DWORD m_dwLastDisableClearedJob = 0;
    int m_fTroubleshooting = 0;
    int m_nResetRetries = 0;
    HBRUSH m_hHighlightBrush = nullptr;
    HICON m_hIconSmall = nullptr;   // the window's icons, destroyed with the object
    HICON m_hIconBig = nullptr;
    int m_fKeepRegistration = 0;
    CKernelHandle m_hMapping;   // the shared registration mapping, held while registered

private:
    void ReplaceStatus(CPrinterStatus* pNew) noexcept;
    void SetForcedStatus(int nStatusNo) noexcept;
    void SetSearchingStatus() noexcept;
    int StatusProc(int nReason, int nResult) noexcept;
    DWORD StatusThreadChannel(WORD* pwMode) const noexcept;
    int StatusButtonValue() const noexcept;
    void EndWindow(int nCode) noexcept;
    void ReadPollPeriods() noexcept;
    bool StartWorkers() noexcept;
    void RememberPosition() noexcept;
    const wchar_t* NameOfPrinter() const noexcept;

    // The view calls (statuswindow/detailview.cpp).
    void ViewInitialize() noexcept;
    void ViewSetStatus() noexcept;
    int ViewChangeType(int nType) noexcept;
    int ViewType() const noexcept;
    void ViewMarkShown(bool fShown) noexcept;
    void ViewShowByType() noexcept;
    void ViewEndPanes() noexcept;
    void ViewCloseInkInfo() noexcept;
    bool ViewInkInfoOpen() const noexcept;
    HWND* ViewInkInfoSlot() noexcept;
    void ViewDrawItem(WPARAM wParam, LPARAM lParam) noexcept;
    void ViewSize(int* pcx, int* pcy) const noexcept;
    CRefString ViewTitle() const noexcept;
    void ViewSetSupport(bool fHtm, bool fUrl) noexcept;

    // Job control (statuswindow/detailcommands.cpp, detailwait.cpp).
    void DisableButtons() noexcept;
    void EnableButtons() noexcept;
    void DisableJobButtons() noexcept;
    UINT FirstButtonState() const noexcept;
    UINT SecondButtonState() const noexcept;
    void QueueMaintCommand(char c0, char c1) noexcept;
    void CancelShownJob() noexcept;
    void OfflineCancel() noexcept;
    bool OfflineCancelPass() noexcept;
    void OnCommandReply(const SendRevData& rev) noexcept;
    void OnCartridgeReply(const SendRevData& rev) noexcept;
    void OnResetReply(const SendRevData& rev) noexcept;
    // The nested wait dialogs' results; the caller checks the end flag after each.
    int RunChipCheckWait() noexcept;
    int RunPrintWaitDialog(DWORD dwReason, DWORD dwJobId) noexcept;
    void ClearWaitReason(DWORD dwReason) noexcept;
};

// The status window of the library started last among those still running
// (PrStartView records each around its run; null when none runs).
CDetail* LumRunningDetail() noexcept;
void LumAddRunningDetail(CDetail* pDetail) noexcept;
void LumRemoveRunningDetail(CDetail* pDetail) noexcept;

// The request a second start hands to the open window of its printer, by
// dialog type: 1 brings it forward as a popup, 2 forward with a detail
// request, 3 sends the job-information block; 4 nothing.
// The block goes with the size its first word gives, never more than the
// cbRequest bytes the caller handed over.
void HandOverToOpenWindow(HWND hOpen, HWND hOwn, int nDialogType, const void* pRequest, DWORD cbRequest) noexcept;
