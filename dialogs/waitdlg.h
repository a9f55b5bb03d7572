// The wait dialog of the printer-sharing switch: it starts the switch (the
// agent-control library, else the communication set-up program) and closes
// when the switch reports back, or after ten seconds.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/prefs_ids.h"
#include "dialogs/sagentcontrol.h"
#include "foundation/handles.h"

class CWaitDlg {
public:
    static constexpr UINT kTemplate = IDD_PREFS_WAIT;
    static constexpr int kTextId = IDC_PREFS_TEXT1;
    static constexpr UINT kCaptionString = IDS_PREFS_TITLE, kTextString = IDS_PREFS_WAIT_TEXT;
    static constexpr UINT_PTR kStartTimer = 1, kLimitTimer = 10;
    static constexpr UINT kStartDelayMs = 100, kLimitMs = 10000;

    // Loads the resource library itself and binds the agent control.
    CWaitDlg(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszResource, HWND hOwner) noexcept;
    virtual ~CWaitDlg();
    CWaitDlg(const CWaitDlg&) = delete;
    CWaitDlg& operator=(const CWaitDlg&) = delete;

    // Runs the dialog modally when the library holds its template, else the
    // switch directly; the result: 1 when the switch was started.
    int Switch(int nMode) noexcept;
    bool HasResource() const noexcept { return m_hResource.IsValid(); }

    // 1 switch started, 0 not.
    int SetSAgentEx(int nMode) noexcept;
    // 1 "nbapiset.exe" started, 0 not.
    int RunSetupProgram(int fOn) noexcept;

    virtual BOOL OnInitDialog() noexcept;
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    HWND m_hOwner = nullptr;
    CLibrary m_hResource;
    int m_nResult = 0;
    UINT_PTR m_uTimer = 0;
    int m_fPending = 0;
    int m_nMode = 0;
    std::wstring m_sDriver, m_sPrinter;
    CSAgentControl m_agent;

private:
    INT_PTR OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    void KillDialogTimer() noexcept;
};

// The set-up program's command line; false when it would not fit in 259
// characters or the program path cannot be quoted.
bool FormatSetupCommandLine(const std::wstring& sProgram, HWND hWnd, bool fOn, std::wstring& sOut);
