// The print-time chip check: while a job waits for the cartridge check, the
// status window runs this small wait window (template 107). It runs the chip
// checks, shows a chip warning for a logo error, and remembers the day the
// user confirmed one, so that the country's check type can tell when the
// check is due again.
#pragma once
#include <windows.h>

#include <optional>

#include "foundation/refstring.h"
#include "monitor/chiprules.h"
#include "statuswindow/dialogbase.h"

class CProgressMeter;
class CVuZidBase;

// The day of the last confirmed warning, in the printer's per-user key.
inline constexpr wchar_t LUM_VREX_LASTCHECK[] = L"VrexLastCheck";
// Machine key and value of a date that replaces today (year,month,day).
inline constexpr wchar_t LUM_VREX_DEBUG_KEY[] = L"Software\\Norva\\LUM3\\Debug";
inline constexpr wchar_t LUM_VREX_DEBUG_DATE[] = L"DebugSysTimeStr";

class CVrexWaitDialog : public CModelessDialog {
public:
    // pBase: the communication wrapper of the chip checks (null: the process-wide one).
    explicit CVrexWaitDialog(CVuZidBase* pBase = nullptr) noexcept;
    ~CVrexWaitDialog() override = default;

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    // 1 go on, 2 cancelled, 16 check dropped.
    int DoModal(LPCWSTR pszPrinter, LPCWSTR pszInfoFile, CProgressMeter* pMeter) noexcept;
    void EndWait(int nCode) noexcept;
    // 1 when the check of this type is due by the stored date and today.
    int IsCheckDue(int nCheckType, int nRC) const noexcept;

    HWND m_hPartner = nullptr;
    CProgressMeter* m_pMeter = nullptr;
    int m_fEnded = 0;
    int m_fWarningShown = 0;
    CRefString m_strPrinter;
    CRefString m_strInfoFile;
    int m_fProfileSwitch = 0;
    SYSTEMTIME m_today{};
    int m_nDesign = -1;
    int m_nCheckType = -1;
    int m_nHelp = 0;

private:
    using CModelessDialog::DoModal;
    int Initialize() noexcept;
    void OnInitDialog() noexcept;
    void DispErrorAndSendEXCmd(int nLogoValue) noexcept;
    // Runs the chip-information check; false (and the wait ended) on failure.
    bool RunChipCheck(int nMode, int& nLogoValue) noexcept;

    CVuZidBase* m_pBase;
};

// The printer's per-user key (relative to the current user); empty when it has none.
CRefString VrexTargetKey(LPCWSTR pszPrinter);
// The stored day of the last confirmed warning; none when missing or unreadable.
std::optional<ChipDate> ReadVrexLastCheck(LPCWSTR pszPrinter) noexcept;
bool WriteVrexLastCheck(LPCWSTR pszPrinter, const SYSTEMTIME& st) noexcept;
