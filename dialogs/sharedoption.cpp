// The shared-printer check box of the monitoring preferences and its switch
// at OK.
#include <windows.h>

#include "dialogs/agentdriver.h"
#include "dialogs/sharedagent.h"
#include "dialogs/waitdlg.h"
#include "foundation/lumhelpers.h"
#include "foundation/platform.h"
#include "foundation/refstring.h"
#include "foundation/tracelog.h"

namespace {

// The mere presence of this machine-wide key is what makes sharing possible for a generation-4
// driver in InitSharedCheck.
constexpr wchar_t kShare4Key[] = L"Software\\NORVA\\NBPrinter4\\SHARE4";
constexpr UINT kIpxNotice = IDS_PREFS_IPX_NOTICE, kIpxCaption = 1100;

// The key is only opened, never read. Any failure to open it, whether it is missing or access is
// refused, counts as absent.
bool MachineKeyExists(LPCWSTR pszKey) noexcept {
    CRegKey h;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, h.Put()) == ERROR_SUCCESS;
}

// Loads the notice text and caption from resources and shows them in a modal warning over the
// dialog. InitSharedCheck and OnSharedCheck both use it.
void ShowIpxNotice(HWND hDlg) noexcept {
    CRefString sText, sCaption;
    sText.LoadString(kIpxNotice);
    sCaption.LoadString(kIpxCaption);
    MessageBoxRtl(hDlg, sText, sCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Returns 1 when the driver's SAgentType value is nonzero and 0 when it is zero. An exception from
// the lookup also gives 1.
int CSharedPrinterOption::IsEnableSharedCheck() noexcept {
    try {
        // A driver that says nothing about its agent keeps the option.
        return AgentDriverInt(m_sDriver.c_str(), m_sPrinter.c_str(), L"SAgentType") != 0 ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// The tests run in a fixed order. Generation 3 always disables the box. Generation 4 needs the
// SHARE4 key, while other generations need router sharing. Smart mode also needs
// IsEnableSharedCheck. Every path returns 1, including the exception path.
int CSharedPrinterOption::InitSharedCheck(HWND hDlg) noexcept {
    CTraceLog log(L"InitSharedCheck");
    try {
        // Greys the control if it exists and records m_fDisabled. It runs before each early
        // return.
        auto disable = [&] {
            if (HWND hBox = GetDlgItem(hDlg, kCheckId)) EnableWindow(hBox, FALSE);
            m_fDisabled = 1;
        };
        CCheckBid bid(m_sDriver.c_str(), m_sPrinter.c_str());
        if (bid.m_nGeneration == 3) {
            disable();
            return 1;
        }
        const bool fPossible = bid.m_nGeneration == 4 ? MachineKeyExists(kShare4Key) : CCheckBid::IsRouterShared() != 0;
        if (!fPossible) {
            disable();
            return 1;
        }
        if (m_fSmart && !IsEnableSharedCheck()) {
            disable();
            return 1;
        }
        // On NT the helper service is then matched to the agent. A ChkSRP result of -1 (no
        // service) with the agent on installs the helper. A result of 1 or 2 (installed, stopped
        // or running) updates it while the agent is on and removes it otherwise. Results 0 and -2
        // leave it alone.
        if (IsWinNT()) {
            // A non-administrator gets a greyed box, yet the service reconciliation below still
            // runs.
            if (!IsUserAdmin()) disable();
            const int fAgentOn = bid.IsAgentOn();
            const int nService = ChkSRP();
            log.Print(L"agent %d, service %d\n", fAgentOn, nService);
            if (nService == -1 && fAgentOn) {
                SetSRP(1);
            } else if (nService == 1 || nService == 2) {
                if (fAgentOn) UpdateSrpHelper();
                else SetSRP(0);
            }
            return 1;
        }
        // Clearing both the current and the initial state makes SwitchAtOK see no change, so it
        // starts nothing at OK.
        if (m_nShared && IsNwLinkPresent(bid.m_nGeneration)) {
            ShowIpxNotice(hDlg);
            CWaitDlg wait(m_sDriver.c_str(), m_sPrinter.c_str(), nullptr, nullptr);
            wait.RunSetupProgram(0);
            m_nShared = 0;
            m_nSharedInitial = 0;
        }
        return 1;
    } catch (...) {
        return 1;
    }
}

// Only ticking the box needs more checking. Outside NT, with NWLink present for this driver's
// generation, the tick is refused with the notice and the box is shown unchecked again.
void CSharedPrinterOption::OnSharedCheck(HWND hDlg) noexcept {
    try {
        m_nShared = IsDlgButtonChecked(hDlg, kCheckId) == BST_CHECKED ? 1 : 0;
        if (!m_nShared) return;
        if (!IsWinNT() && IsNwLinkPresent(CCheckBid(m_sDriver.c_str(), m_sPrinter.c_str()).m_nGeneration)) {
            ShowIpxNotice(hDlg);
            m_nShared = 0;
        }
        CheckDlgButton(hDlg, kCheckId, m_nShared ? BST_CHECKED : BST_UNCHECKED);
    } catch (...) {
    }
}

// nMode is 1 when the box went from off to on and 0 when it went from on to off. An unchanged box
// returns before anything is started. For example, with an initial state of 1 and a current state
// of 0, a switch that started and a running service (ChkSRP 2) lead to SetSRP(0).
void CSharedPrinterOption::SwitchAtOK(HWND hDlg) noexcept {
    CTraceLog log(L"SwitchAtOK");
    try {
        int nMode;
        if (!m_nSharedInitial && m_nShared) nMode = 1;
        else if (m_nSharedInitial && !m_nShared) nMode = 0;
        else return;
        CWaitDlg wait(m_sDriver.c_str(), m_sPrinter.c_str(), m_sResource.c_str(), hDlg);
        const int fStarted = wait.Switch(nMode);
        log.Print(L"mode %d, started %d\n", nMode, fStarted);
        if (!IsWinNT()) return;
        CCheckBid bid(m_sDriver.c_str(), m_sPrinter.c_str());
        const int fAgentOn = bid.IsAgentOn();
        if (ChkSRP() == -1) {
            if ((fStarted && nMode == 1) || fAgentOn) SetSRP(1);
        } else if (!fAgentOn || (fStarted && nMode == 0)) {
            SetSRP(0);
        }
    } catch (...) {
    }
}
