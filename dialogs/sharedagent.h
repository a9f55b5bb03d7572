// The printer-sharing status agent as the monitoring preferences see it:
// the driver's communication generation, whether its agent is on, the
// shared-printer check box (control 208) and its switch at OK, and the
// driver's print-service helper kept in step with the agent.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/prefs_ids.h"

// Sent by the communication set-up program to the window named on its
// command line; posted by the agent-control worker (wParam command, lParam
// result).
constexpr UINT WM_NBAPISETUP = 0x40A;
constexpr UINT WM_AGENTCONTROL = 0x40B;

class CCheckBid {
public:
    CCheckBid(LPCWSTR pszDriver, LPCWSTR pszPrinter);

    // 1 to 4, from the driver's "VUZID_VERSION", else its "VUZID32" name.
    int JudgementBiDirectionalModule() noexcept;
    // 1 agent on, 0 off.
    int IsAgentOn() noexcept;
    int IsAgent4On() noexcept;
    // 1 when the request router lists a shared printer ("NBPnn" = "SHARE").
    static int IsRouterShared() noexcept;

    std::wstring m_sDriver, m_sPrinter;
    int m_nGeneration = 1;
};

// The enumeration of IsRouterShared over an open request-router key: 1 when
// a value "NBPnn" holds "SHARE"; 0 at the end of the list or on any error
// other than a name or data too long for its bound.
int RouterListsShare(HKEY hRouter) noexcept;
// 1 when the caller belongs to the Administrators group.
int IsUserAdmin() noexcept;
// 1 on a generation below 2 with the IPX/SPX component installed (9x only).
int IsNwLinkPresent(int nGeneration) noexcept;

// The shared-printer part of the monitoring preferences. The preferences
// dialog owns one, fills its identity before preparing the dialog and
// forwards its own operations of the same names to it.
class CSharedPrinterOption {
public:
    static constexpr int kCheckId = IDC_PREFS_SHARED;

    // 1 when the driver's "SAgentType" is not 0 (missing counts as not 0).
    int IsEnableSharedCheck() noexcept;
    // At preparation, while the option is shown; always 1.
    int InitSharedCheck(HWND hDlg) noexcept;
    // Command 208: keeps the choice in step with the box.
    void OnSharedCheck(HWND hDlg) noexcept;
    // At OK, after the values are saved: switches the agent when the choice
    // differs from the state found at start (the wait dialog is owned by hDlg).
    void SwitchAtOK(HWND hDlg) noexcept;

    // The print-service helper (NT): -2 no service manager, -1 not
    // installed, 0 state unknown, 1 installed, 2 running.
    int ChkSRP() noexcept;
    // Runs the driver's own helper from its install folder with "/IS"
    // (install) or "/R" (remove): 1 started, 0 it did not start, -1 no
    // helper, -2 the helper is not a plain file of that folder.
    int SetSRP(int fInstall) noexcept;
    // 1 reinstalled, 0 the service already runs the driver's helper;
    // negative: nothing done (-3 the service's program cannot be read).
    int UpdateSrpHelper() noexcept;

    // Identity (set by the preferences).
    std::wstring m_sPrinter, m_sDriver, m_sModel;
    std::wstring m_sResource;      // the resource library's path (the wait dialog loads it itself)
    std::wstring m_sServiceName;   // driver value "LUMSRV_INTERNALNAME"
    int m_fSmart = 0;              // printer type SMART
    // State.
    int m_fShown = 1;              // control 208 shown
    int m_fDisabled = 0;           // control 208 disabled
    int m_nShared = 0;             // the current choice
    int m_nSharedInitial = 0;      // the agent state found at start
};
