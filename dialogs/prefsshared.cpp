// Printer sharing in the monitoring preferences: the shared-printer check
// box (control 208), the agent state found at start and the switch at OK.
#include "dialogs/prefsdlg.h"

void CLumEnvDlg::ReadSharedState() noexcept {
    m_nSharedAtStart = 0;
    m_nSharedChoice = 0;
}

int CLumEnvDlg::InitSharedCheck() noexcept { return 1; }

void CLumEnvDlg::OnSharedCheck() noexcept {
    UpdateData(1);
    UpdateData(0);
}

void CLumEnvDlg::SwitchAgentAtOK() noexcept {}
