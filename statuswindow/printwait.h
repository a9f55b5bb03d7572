// The print-wait dialogs: while a print job waits for the user, the status
// window hides and runs one of these in its place. CPrintWaitDlg is their
// base: it takes over the progress follower's notices for as long as it
// runs, may read the printer status on a thread of its own, and hands a
// further wait back to the status window.
#pragma once
#include <windows.h>

#include <memory>

#include "monitor/statuschannel.h"
#include "monitor/statusinfo.h"
#include "statuswindow/dialogbase.h"

class CProgressMeter;

// Results of a wait dialog.
enum : int {
    LUM_WAIT_DONE = 1,      // the wait is over (or could not run): the status window clears the reason
    LUM_WAIT_STOPPED = 2,   // the job went on without it, was stopped or an error came: the reason stays
};

class CPrintWaitDlg : public CModelessDialog {
public:
    CPrintWaitDlg(HMODULE hModule, UINT uTemplate) noexcept : CModelessDialog(hModule, uTemplate) {}
    ~CPrintWaitDlg() override;

    using CModelessDialog::DoModal;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;

    // Closes the status channel when open and deletes the status thread.
    virtual void CloseStatusChannel() noexcept;
    // Runs the dialog for a job that waits for dwWaitReason; nNameKind 1:
    // pszName is the printer name, 0: the port name. LUM_WAIT_DONE when the
    // follower, the name or the job id is missing or the status thread cannot
    // run, else the dialog's result (LUM_WAIT_STOPPED too when the dialog's
    // loop was ended from outside, by a quit message of an outer loop).
    virtual int DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int nNameKind, LPCWSTR pszName,
                        DWORD dwJobId) noexcept;
    // Gives the notices back to the saved window, ends the status thread and
    // the dialog. Only the first call of one run acts.
    virtual void EndDialog(int nResult) noexcept;
    virtual BOOL OnInitDialog() noexcept;
    virtual LRESULT OnProgressIFStatus(WPARAM wParam, LPARAM lParam) noexcept;
    virtual LRESULT OnProgressIFWait(WPARAM wParam, LPARAM lParam) noexcept;
    virtual LRESULT OnResultNBStChannel(WPARAM wParam, LPARAM lParam) noexcept;
    virtual LRESULT OnResultNBStatus(WPARAM wParam, LPARAM lParam) noexcept = 0;

    CStatusInfo m_statusInfo;
    HWND m_hSavedNotice = nullptr;      // the follower's notice window before this dialog
    DWORD m_dwWaitReason = 0;
    CProgressMeter* m_pMeter = nullptr;  // not owned
    std::unique_ptr<CNbStatChannel> m_pStatusThread;
    DWORD m_dwJobId = 0;
    int m_fUseStatusThread = 0;
    // The owner (the status window) is CModelessDialog::m_hOwner.
    int m_fPartnerRegistered = 0;

protected:
    // Takes over the follower's notices; true when it holds a wait reason.
    bool TakeOverNotices() noexcept;
    // What a run left behind when its loop ended without EndDialog.
    virtual void AfterForeignEnd() noexcept;

private:
    void RestoreNotices() noexcept;
};
