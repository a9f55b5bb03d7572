// One decoded printer status: the StatusBuff of the reply, the status-info
// row chosen for it, its icon row and the troubleshooting information.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/statusbuff.h"
#include "monitor/statustables.h"

// Troubleshooting types.
enum : DWORD {
    TROUBLESHOOT_TYPE_NONE = 0,
    TROUBLESHOOT_TYPE_RESOURCE = 2,   // guide pages from the resource library
    TROUBLESHOOT_TYPE_UTILITY = 3,    // ink-replacement utility
    TROUBLESHOOT_TYPE_WINDOW = 4,     // ink-replacement window
    TROUBLESHOOT_TYPE_SETUP = 5,      // set-up utility
    TROUBLESHOOT_TYPE_PAPERJAM = 6,   // paper-jam window
};

struct TsInfo {
    DWORD dwType = TROUBLESHOOT_TYPE_NONE;
    CRefString strText;          // left empty by the decoder
    HRSRC hResource = nullptr;   // type 2: the guide pages
    int nValue = 0;
};

// What the decoder hands to the constructor.
struct StatusClassInfo {
    const StatusBuff* pStatusBuff = nullptr;   // null when the reply form has none
    const StatusInfoEntry* pStatusInfo = nullptr;
    const StatusIconEntry* pIconInfo = nullptr;
    DWORD dwTsType = TROUBLESHOOT_TYPE_NONE;
    CRefString strTsText;
    HRSRC hTsResource = nullptr;
    int nTsValue = 0;
};

class CPrinterStatus {
public:
    CPrinterStatus(const StatusClassInfo& info, int nButtonValue) noexcept;
    virtual ~CPrinterStatus() = default;
    CPrinterStatus(const CPrinterStatus&) = delete;
    CPrinterStatus& operator=(const CPrinterStatus&) = delete;

    bool IsValid() const noexcept { return m_bValid; }
    // 1 and a copy of the record; 0 when the status carries none.
    int GetStatusBuffer(StatusBuff& sb) const noexcept;
    DWORD GetTroubleDialogInfo(TsInfo& ts) const noexcept;
    // 0 without a record, 2 while the printer prints (status code 3), else 1.
    int GetStatusState() const noexcept;
    int GetStatusJobID(DWORD& dwJobId) const noexcept;

    int GetRealStatusNo() const noexcept { return m_row.nRealStatusNo; }
    int GetSimpleStatusNo() const noexcept { return m_row.nSimpleStatusNo; }
    int GetNotifyCode() const noexcept { return m_row.nNotifyCode; }
    int GetSoundId() const noexcept { return m_row.nSoundId; }
    int GetButton1() const noexcept { return m_row.nButton1; }
    int GetButton2() const noexcept { return m_row.nButton2; }
    int GetButtonValue() const noexcept { return m_nButtonValue; }
    const StatusInfoEntry& GetStatusInfo() const noexcept { return m_row; }
    void GetIconInfo(StatusIconEntry& icon) const noexcept { icon = m_icon; }

    // Length of the text, 0 when the resource string is missing.
    int LoadOutlineString(CRefString& strText) const noexcept;
    int LoadStatusString(CRefString& strText) const noexcept;

    static bool IsEMFSpool(DWORD dwJobId, LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;
    // The ink-status part of the ink-shop address; empty when it cannot be built.
    static CRefString GetInkStatusURL(const StatusBuff& sb) noexcept;
    static CRefString GetInkStatusURL(const BYTE* pbyLevels /* 4 levels */) noexcept;

private:
    bool m_bValid = false;
    StatusBuff m_sb{};
    StatusInfoEntry m_row{};
    StatusIconEntry m_icon{};
    DWORD m_dwTsType = TROUBLESHOOT_TYPE_NONE;
    CRefString m_strTsText;
    HRSRC m_hTsResource = nullptr;
    int m_nTsValue = 0;
    int m_nButtonValue = 0;
};

// Status strings that name a cartridge: their text is a format taking the
// cartridge caption.
bool IsCartridgeStatusString(int nStringId) noexcept;
