/*
 * Turns a printer's status reply into a heap CPrinterStatus, and tells whether a named printer is
 * set to work offline. Initialize records the model profile and section. It also resets the cached
 * language section and troubleshooting switches, and reads two flags that depend on the profile.
 * CreateStatusObject passes the channel, the reply bytes and the shut-off flag to
 * DecodeStatusReply, trims the print-queue button, adds troubleshooting details when a profile is
 * set, and wraps the result. SearchStatusInfo and GetStatusNo are traced wrappers over the table
 * lookups, and each public step writes its progress to a CTraceLog named after the method.
 */
#include "monitor/statusinfo.h"

#include <memory>
#include <new>

#include "foundation/handles.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "monitor/statusdecode.h"
#include "monitor/statusplatform.h"

// Always returns 1. Calling it again on the same object clears the cached language section and
// switches, so an edit to the profile shows only after re-initializing.
int CStatusInfo::Initialize(LPCWSTR pszProfile, LPCWSTR pszSection) noexcept {
    CTraceLog log(L"CStatusInfo::Initialize");
    m_strSection = pszSection;
    m_bHtmlViewer = false;
    m_bShutOffDefOn = false;
    // Resetting the lazy state to "not read" makes the next troubleshooting query read the profile
    // again instead of reusing answers from an earlier profile.
    m_nLangSectionState = 0;
    m_strLangSection.Clear();
    for (signed char& n : m_anTsSwitch) n = 0;
    if (pszProfile && *pszProfile) {
        m_strProfile = pszProfile;
        CRegKey hKey;
        // True only when the .HTM key under HKEY_CLASSES_ROOT opens for reading. Without a profile
        // it stays false.
        m_bHtmlViewer = RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, hKey.Put()) == ERROR_SUCCESS;
        // Only an exact value of 1 turns this on. With no section, a missing key (default 0) or
        // ShutOffDefON=2, it stays false.
        m_bShutOffDefOn = !m_strSection.IsEmpty() && GetModelProfileInt(m_strProfile, m_strSection, L"ShutOffDefON", 0) == 1;
    } else {
        // An empty profile makes CreateStatusObject skip the troubleshooting lookup.
        m_strProfile.Clear();
    }
    return 1;
}

int CStatusInfo::SearchStatusInfo(int nKind, int nStatusNo) noexcept {
    CTraceLog log(L"CStatusInfo::SearchStatusInfo");
    const int i = SearchStatusInfoIndex(nKind, nStatusNo);
    log.Print(L"StatusInfo Table index : %d\n", i);
    return i;
}

int CStatusInfo::GetStatusNo(const StatusBuff& sb) noexcept {
    CTraceLog log(L"CStatusInfo::GetStatusNo");
    int nRow = -1;
    // nRow starts at -1, so the trace prints a defined value even if GetStatusNumber does not set
    // it.
    const int n = GetStatusNumber(sb, &nRow);
    log.Print(L"StatusCode Table index : %d\n", nRow);
    return n;
}

CPrinterStatus* CStatusInfo::CreateStatusObject(DWORD dwChannel, const BYTE* pbReply, DWORD cbReply,
                                                int nForcedStatusNo, BOOL bButtonFlag, int nButtonValue) noexcept {
    CTraceLog log(L"CStatusInfo::CreateStatusObject");
    log.Print(L"Channel : %08x\n", dwChannel);

    StatusDecodeRequest req;
    req.dwChannel = dwChannel;
    req.nForcedStatusNo = nForcedStatusNo;
    req.bButtonFlag = bButtonFlag != FALSE;
    req.nButtonValue = nButtonValue;
    req.bShutOffDefOn = m_bShutOffDefOn;
    DecodedStatus d;
    // On failure, d still carries the status number for the trace, and the caller gets null.
    if (!DecodeStatusReply(req, pbReply, cbReply, d)) {
        log.Print(L"StatusNo : %d\n", d.nStatusNo);
        return nullptr;
    }
    // The code-table row only means something for a reply that filled d.sb, so it is traced only
    // then.
    if (d.bValid) log.Print(L"StatusCode Table index : %d\n", d.nCodeRow);
    log.Print(L"StatusNo : %d\n", d.nStatusNo);
    log.Print(L"StatusInfo Table index : %d\n", d.nRowIndex);

    if (d.row.nButton2 == LUM_BUTTON_PRINT_QUEUE) {
        // The print-queue button only helps while jobs wait in the queue.
        log.Print(L"Status is Offline\n");
        StatusPrinterInfo info;
        const bool bPrinter = StatusPlatform().pfnGetPrinterInfo(info);
        // Missing printer information counts the same as an empty queue: either way the second
        // button is set to 0.
        if (!bPrinter || !StatusPlatform().pfnPrinterHasJobs(info.strPrinter)) {
            log.Print(L"Job Not found\n");
            d.row.nButton2 = 0;
        }
    } else if (d.bButtonsChanged) {
        log.Print(L"Button info changing\n");
    }

    StatusClassInfo ci;
    // A decode without a buffer, such as an HBM reply in the tests, passes null, so the status
    // reports neither buffer nor job id.
    ci.pStatusBuff = d.bValid ? &d.sb : nullptr;
    ci.pStatusInfo = &d.row;
    ci.pIconInfo = &d.icon;
    // Without a profile, the troubleshooting fields keep their StatusClassInfo defaults.
    if (!m_strProfile.IsEmpty()) {
        TsInfo ts;
        SetTroubleDialogInfo(d.row, ts);
        ci.dwTsType = ts.dwType;
        ci.strTsText = ts.strText;
        ci.hTsResource = ts.hResource;
        ci.nTsValue = ts.nValue;
    }
    // The nothrow new yields null if allocation fails, which reads like an undecodable reply.
    // Otherwise the caller owns the object.
    CPrinterStatus* pStatus = new (std::nothrow) CPrinterStatus(ci, nButtonValue);
    if (pStatus) log.Print(L"CreateStatusObject success\n");
    return pStatus;
}

bool CStatusInfo::CheckPrinterOffline(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CStatusInfo::CheckPrinterOffline");
    // A null or empty name returns false before any spooler call.
    if (!pszPrinter || !*pszPrinter) return false;
    CPrinterHandle h;
    HANDLE hRaw = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hRaw, nullptr)) return false;
    h.Reset(hRaw);
    DWORD cbNeeded = 0;
    // This first call only asks for the size. Its failure is expected, and the size check below
    // decides what happens.
    GetPrinterW(h.Get(), 2, nullptr, 0, &cbNeeded);
    if (cbNeeded < sizeof(PRINTER_INFO_2W)) return false;   // nothing readable came back
    std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cbNeeded]);
    // The second call fills the buffer. Any failure here, including a failed allocation, reads as
    // not offline.
    if (!pb || !GetPrinterW(h.Get(), 2, pb.get(), cbNeeded, &cbNeeded)) return false;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(pb.get());
    log.Print(L"Printer Attributes : %08X\n", pInfo->Attributes);
    log.Print(L"Printer Status : %08X\n", pInfo->Status);
    // Only the work-offline attribute decides the answer; the Status word is logged but not
    // consulted.
    if ((pInfo->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0) return false;
    log.Print(L"Printer is Offline !!\n");
    return true;
}
