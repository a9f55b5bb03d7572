// The status decoder: turns the bytes of a status reply into a CPrinterStatus.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/printerstatus.h"
#include "monitor/statusbuff.h"
#include "monitor/statustables.h"

class CStatusInfo {
public:
    static constexpr int COMMUNICATION_ERROR = 21;

    CStatusInfo() noexcept = default;
    virtual ~CStatusInfo() = default;
    CStatusInfo(const CStatusInfo&) = delete;
    CStatusInfo& operator=(const CStatusInfo&) = delete;

    int Initialize(LPCWSTR pszProfile, LPCWSTR pszSection) noexcept;
    // A new status the caller owns, or null when the reply cannot be decoded.
    CPrinterStatus* CreateStatusObject(DWORD dwChannel, const BYTE* pbReply, DWORD cbReply, int nForcedStatusNo,
                                       BOOL bButtonFlag, int nButtonValue) noexcept;
    static bool CheckPrinterOffline(LPCWSTR pszPrinter) noexcept;

    // Steps of CreateStatusObject.
    static int SearchStatusInfo(int nKind, int nStatusNo) noexcept;   // row index or -1
    static int GetStatusNo(const StatusBuff& sb) noexcept;
    void SetTroubleDialogInfo(const StatusInfoEntry& row, TsInfo& ts) const noexcept;

    bool HasHtmlViewer() const noexcept { return m_bHtmlViewer; }

private:
    // The model profile is the driver's installed file and does not change
    // while a status window runs: what each status needs of it is read once.
    bool TroubleshootingSwitchedOff(int nTsNo) const noexcept;

    CRefString m_strProfile;
    CRefString m_strSection;
    bool m_bHtmlViewer = false;
    bool m_bShutOffDefOn = false;
    // The language section and the troubleshooting switches, read when first asked for.
    static constexpr int kTsSwitches = 1000;   // "TSS000" to "TSS999"
    mutable int m_nLangSectionState = 0;        // 0 not read, 1 found, -1 none
    mutable CRefString m_strLangSection;
    mutable signed char m_anTsSwitch[kTsSwitches] = {};   // 0 not read, 1 on, -1 off
};
