/*
 * Builds what the status window shows for one decoded printer reply: CPrinterStatus copies the
 * reply record, the chosen status and icon rows and the troubleshooting data when it is
 * constructed, and its getters only read those copies. Status and outline texts are loaded from
 * resource string ids in the row; cartridge status strings are treated as formats and filled with
 * the printer's cartridge caption from the status platform. The ink-status address is built in two
 * formatting passes: a header format filled with the model and nation, escaped, put in front of
 * the address text, then the whole formatted again with the lowest ink level.
 */
#include "monitor/printerstatus.h"

#include <algorithm>
#include <iterator>

#include "foundation/loadedformat.h"
#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "foundation/webaddress.h"
#include "monitor/statusplatform.h"

namespace {

constexpr UINT IDS_INKSTATUSURL = 31086;
constexpr UINT IDS_INKSTATUSURL_HEADER = 31087;

// The profile and country texts of an address must come out as they stand
// when the address is later used as a format: "%" becomes "%%".
CRefString EscapePercent(const CRefString& s) {
    // Copies each run of text up to and including a "%", then doubles that "%"; "a%b" becomes
    // "a%%b", and a text without "%" comes out unchanged.
    CRefString out;
    LPCWSTR p = s.GetString();
    LPCWSTR pStart = p;
    for (; *p; ++p) {
        if (*p != L'%') continue;
        out += CRefString(pStart).Head(int(p - pStart + 1));
        out += L"%";
        pStart = p + 1;
    }
    out += pStart;
    return out;
}

}  // namespace

bool IsCartridgeStatusString(int nStringId) noexcept {
    static constexpr int kIds[] = {3019, 3020, 3021, 3022, 3024, 3026, 3029, 3030, 3031,
                                   3032, 3033, 3034, 3051, 3084, 3098, 3100, 3101, 3102};
    // Linear search over the fixed id list; an id not listed, zero or negative included, is not a
    // cartridge string.
    return std::find(std::begin(kIds), std::end(kIds), nStringId) != std::end(kIds);
}

CPrinterStatus::CPrinterStatus(const StatusClassInfo& info, int nButtonValue) noexcept
    : m_nButtonValue(nButtonValue) {
    // Only a reply record makes the status valid; without one, the getters that need the record
    // answer 0.
    if (info.pStatusBuff) {
        m_bValid = true;
        m_sb = *info.pStatusBuff;
    }
    // A null row or icon pointer leaves that member value-initialised, so the row getters then
    // answer zeros.
    if (info.pStatusInfo) m_row = *info.pStatusInfo;
    if (info.pIconInfo) m_icon = *info.pIconInfo;
    m_dwTsType = info.dwTsType;
    m_strTsText = info.strTsText;
    m_hTsResource = info.hTsResource;
    m_nTsValue = info.nTsValue;
}

int CPrinterStatus::GetStatusBuffer(StatusBuff& sb) const noexcept {
    if (!m_bValid) return 0;
    sb = m_sb;
    return 1;
}

DWORD CPrinterStatus::GetTroubleDialogInfo(TsInfo& ts) const noexcept {
    ts.dwType = m_dwTsType;
    ts.strText = m_strTsText;
    ts.hResource = m_hTsResource;
    ts.nValue = m_nTsValue;
    return m_dwTsType;
}

int CPrinterStatus::GetStatusState() const noexcept {
    if (!m_bValid) return 0;
    return m_sb.byStatus == 3 ? 2 : 1;
}

int CPrinterStatus::GetStatusJobID(DWORD& dwJobId) const noexcept {
    CTraceLog log(L"CPrinterStatus::GetStatusJobID");
    // Without a record, dwJobId is left as the caller passed it.
    if (!m_bValid) return 0;
    dwJobId = m_sb.dwJobId;
    log.Print(L"Status Reply Job ID = 0x%x\n", dwJobId);
    return 1;
}

int CPrinterStatus::LoadOutlineString(CRefString& strText) const noexcept {
    CTraceLog log(L"CPrinterStatus::LoadOutlineString");
    strText.Clear();
    // strText was cleared first, so a non-positive id or a missing resource leaves it empty and
    // answers 0.
    if (m_row.nOutlineId <= 0 || !strText.LoadString(UINT(m_row.nOutlineId))) return 0;
    log.Print(L"csBuffer = %s\n", strText.GetString());
    return strText.GetLength();
}

int CPrinterStatus::LoadStatusString(CRefString& strText) const noexcept {
    CTraceLog log(L"CPrinterStatus::LoadStatusString");
    strText.Clear();
    CRefString strRes;
    if (m_row.nStatusStrId <= 0 || !strRes.LoadString(UINT(m_row.nStatusStrId))) return 0;
    if (!IsCartridgeStatusString(m_row.nStatusStrId)) {
        strText = strRes;
    } else {
        StatusPrinterInfo info;
        // When the printer lookup fails, the cartridge text stays empty and the format argument is
        // only the line break added below.
        const bool bPrinter = StatusPlatform().pfnGetPrinterInfo(info);
        CRefString strCartridge;
        if (bPrinter) StatusPlatform().pfnGetInkCartridgeText(info.strPrinter, GetLumResourceModule(), strCartridge);
        strCartridge += L"\r\n";
        // The resource text is the format, the cartridge text only an
        // argument. A text that does not fit it still tells the status, as
        // it stands.
        if (!FormatLoadedText(strText, strRes, strCartridge.GetString())) {
            log.Print(L"status string %d is not a fitting format\n", m_row.nStatusStrId);
            strText = strRes;
        }
    }
    log.Print(L"csBuffer = %s\n", strText.GetString());
    return strText.GetLength();
}

bool CPrinterStatus::IsEMFSpool(DWORD dwJobId, LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    CTraceLog log(L"CPrinterStatus::IsEMFSpool");
    log.Print(L"JobID : %d, PrinterName : %s, PortName : %s\n", int(dwJobId), pszPrinter ? pszPrinter : L"",
              pszPort ? pszPort : L"");
    CRefString strType;
    bool bEMFSpool = false;
    if (StatusPlatform().pfnGetJobDataType(dwJobId, pszPrinter, pszPort, strType)) {
        log.Print(L"DataType : %s\n", strType.GetString());
        // A substring test: any data type containing "EMF" counts; a failed job query answers
        // false.
        bEMFSpool = wcsstr(strType.GetString(), L"EMF") != nullptr;
    }
    log.Print(L"bEMFSpool : %d\n", int(bEMFSpool));
    return bEMFSpool;
}

CRefString CPrinterStatus::GetInkStatusURL(const StatusBuff& sb) noexcept {
    BYTE byLevels[4];
    // Slots from byInkCount on are marked as having no level; with byInkCount 2, slots 2 and 3 get
    // LUM_INK_LEVEL_NONE, which later turns the whole level into "NA".
    for (int i = 0; i < 4; ++i) byLevels[i] = i < sb.byInkCount ? sb.byInkLevel[i] : LUM_INK_LEVEL_NONE;
    return GetInkStatusURL(byLevels);
}

CRefString CPrinterStatus::GetInkStatusURL(const BYTE* pbyLevels) noexcept {
    CTraceLog log(L"CPrinterStatus::GetInkStatusURL");
    CRefString strResult;
    // No level array, or no address text, gives the empty result.
    if (!pbyLevels) return strResult;
    CRefString strUrl;
    if (!strUrl.LoadString(IDS_INKSTATUSURL)) {
        log.Print(L"IDS_INKSTATUSURL not found\n");
        return strResult;
    }

    CRefString strHeader;
    CRefString strHeaderFormat;
    // Both texts come from the resource library and are formatted: one whose
    // conversions do not fit the arguments would read what was never passed.
    strHeaderFormat.LoadString(IDS_INKSTATUSURL_HEADER);
    if (!strHeaderFormat.IsEmpty()) {
        StatusPrinterInfo info;
        CRefString strModel;
        // The model text is only looked up when the printer has a profile, and it is cut to 260
        // units.
        if (StatusPlatform().pfnGetPrinterInfo(info) && !info.strProfile.IsEmpty()) {
            strModel = GetModelProfileString(info.strProfile, info.strModel, L"IOURLMDL");
            if (strModel.GetLength() > 260) strModel = strModel.Head(260);
        }
        // The profile's model text is a field of the address: an "&" or "#"
        // in it must not start another field.
        strModel = EncodeAddressField(strModel);
        // this library runs on the NT platform only
        int nNation = StatusPlatform().pfnGetNation();
        // An unknown nation (-1) is passed to the header format as 0.
        if (nNation == -1) nNation = 0;
        CRefString strPrefix;
        if (FormatLoadedText(strPrefix, strHeaderFormat, strModel.GetString(), nNation)) {
            // Only the formatted prefix is escaped: strHeader is used as a format again below, and
            // its address part must keep its own conversions for the level.
            strHeader = EscapePercent(strPrefix) + strUrl;
            log.Print(L"InkStatusURL(header) = %s\n", strHeader.GetString());
        } else {
            log.Print(L"IDS_INKSTATUSURL_HEADER is not a fitting format\n");
            // A header format that does not fit still leaves the bare address to be filled.
            strHeader = strUrl;
        }
    } else {
        strHeader = strUrl;
    }

    CRefString strLevel;
    bool bNA = false;
    int nLowest = 100;
    // One level at or above LUM_INK_LEVEL_NONE makes the answer "NA"; otherwise the smallest wins,
    // so levels 80, 35, 60, 90 give "35".
    for (int i = 0; i < 4; ++i) {
        if (pbyLevels[i] >= LUM_INK_LEVEL_NONE) bNA = true;
        else nLowest = std::min<int>(nLowest, pbyLevels[i]);
    }
    if (bNA) strLevel = L"NA";
    else strLevel.Format(L"%d", nLowest);

    // The address format gets the number 1 and the level text as its arguments; a failure is
    // logged and the result returned as the formatting left it.
    if (!FormatLoadedText(strResult, strHeader, 1, strLevel.GetString())) {
        log.Print(L"IDS_INKSTATUSURL is not a fitting format\n");
        return strResult;
    }
    log.Print(L"InkStatusURL = %s\n", strResult.GetString());
    return strResult;
}
