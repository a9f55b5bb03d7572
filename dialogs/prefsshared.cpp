// Printer sharing in the monitoring preferences: the shared-printer check
// box (control 208), the agent state found at start and the switch at OK,
// carried out by the shared-printer option of the agent switch.
#include "dialogs/prefsdlg.h"

void CLumEnvDlg::ReadSharedState() noexcept {
    CCheckBid bid(m_strDriver, m_strPrinter);
    m_nGeneration = bid.m_nGeneration;
    m_nSharedAtStart = bid.IsAgentOn() ? 1 : 0;
    m_nSharedChoice = m_nSharedAtStart;
}

int CLumEnvDlg::InitSharedCheck() noexcept {
    m_shared.m_sPrinter = m_strPrinter.GetString();
    m_shared.m_sDriver = m_strDriver.GetString();
    m_shared.m_sModel = m_strModel.GetString();
    m_shared.m_sResource = m_strResource.GetString();
    m_shared.m_sServiceName = m_strServiceName.GetString();
    m_shared.m_fSmart = m_fSmart ? 1 : 0;
    m_shared.m_fShown = m_fSharedShown ? 1 : 0;
    m_shared.m_nShared = m_nSharedChoice;
    m_shared.m_nSharedInitial = m_nSharedAtStart;
    if (!m_fSharedShown) return 1;
    m_shared.InitSharedCheck(m_hDlg);
    // The 9x network check may have switched the agent off at once.
    m_nSharedChoice = m_shared.m_nShared;
    m_nSharedAtStart = m_shared.m_nSharedInitial;
    m_fSharedUsable = !m_shared.m_fDisabled;
    return 1;
}

void CLumEnvDlg::OnSharedCheck() noexcept {
    UpdateData(1);
    m_shared.OnSharedCheck(m_hDlg);
    m_nSharedChoice = m_shared.m_nShared;
    UpdateData(0);
}

void CLumEnvDlg::SwitchAgentAtOK() noexcept {
    m_shared.m_nShared = m_nSharedChoice;
    m_shared.m_nSharedInitial = m_nSharedAtStart;
    m_shared.SwitchAtOK(m_hDlg);
}
