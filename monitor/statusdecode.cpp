#include "monitor/statusdecode.h"

#include "monitor/statusreply.h"

namespace {

// Class of a level for the ink state: 0 (out), 253, 254, 255; -1 for none.
int LevelClass(uint8_t by) noexcept {
    return (by == 0 || by == LUM_INK_LEVEL_CI || by == LUM_INK_LEVEL_REMOVED || by == LUM_INK_LEVEL_NA) ? by : -1;
}

int InkCount(const StatusBuff& sb) noexcept {
    return sb.byInkCount < LUM_STATUS_MAX_INKS ? sb.byInkCount : LUM_STATUS_MAX_INKS;
}

}  // namespace

int GetInkState(const StatusBuff& sb) noexcept {
    // The first level is read even when no ink was reported: it then holds
    // its initial 0, so an ink-out error without levels blames the first cartridge.
    const int nInks = InkCount(sb);
    const int nFirst = LevelClass(sb.byInkLevel[0]);
    int nOther = -1;
    for (int i = 1; i < nInks && nOther < 0; ++i) nOther = LevelClass(sb.byInkLevel[i]);

    if (nFirst >= 0 && nFirst == nOther) {
        switch (nFirst) {
        case LUM_INK_LEVEL_REMOVED: return 0x120;
        case LUM_INK_LEVEL_NA: return 0x240;
        case 0: return 0x14;
        default: return 0x480;   // LUM_INK_LEVEL_CI
        }
    }
    int nState = 0;
    switch (nFirst) {
    case LUM_INK_LEVEL_REMOVED: nState |= 0x20; break;
    case LUM_INK_LEVEL_NA: nState |= 0x40; break;
    case 0: nState |= 0x4; break;
    case LUM_INK_LEVEL_CI: nState |= 0x80; break;
    default: break;
    }
    switch (nOther) {
    case LUM_INK_LEVEL_REMOVED: nState |= 0x100; break;
    case LUM_INK_LEVEL_NA: nState |= 0x200; break;
    case 0: nState |= 0x10; break;
    case LUM_INK_LEVEL_CI: nState |= 0x400; break;
    default: break;
    }
    if (nState != 0) return nState;

    // No cartridge reports out or a code: the printer said "ink out" on its
    // own, so blame the emptiest cartridge.
    uint8_t byLowestOther = 0xFF;
    bool bOthers = false;
    for (int i = 1; i < nInks; ++i) {
        bOthers = true;
        if (sb.byInkLevel[i] < byLowestOther) byLowestOther = sb.byInkLevel[i];
    }
    if (bOthers && byLowestOther < sb.byInkLevel[0]) return 0x10;
    return (bOthers && byLowestOther == sb.byInkLevel[0]) ? 0x14 : 0x4;
}

int ChooseWarningCode(const StatusBuff& sb) noexcept {
    const int n = sb.byWarningCount < LUM_STATUS_MAX_WARNINGS ? sb.byWarningCount : LUM_STATUS_MAX_WARNINGS;
    if (n == 0) return 0xFF;
    for (int nNibble : {2, 4, 3, 1}) {
        for (int i = 0; i < n; ++i) {
            if ((sb.byWarning[i] >> 4) == nNibble) return sb.byWarning[i];
        }
    }
    return sb.byWarning[0];
}

int GetStatusNumber(const StatusBuff& sb, int* pnRow) noexcept {
    const int nWarning = ChooseWarningCode(sb);
    const bool bNoWarnings = sb.byWarningCount == 0;
    int nInkState = -1;   // computed at most once, only when a row needs it
    const auto rows = GetStatusCodeTable();
    for (int i = 0; i < int(rows.size()); ++i) {
        const StatusCodeEntry& e = rows[i];
        if (e.nStatus != LUM_MATCH_ANY && e.nStatus != sb.byStatus) continue;
        if (e.nError == LUM_MATCH_NONE ? sb.byError != 0xFF
                                        : (e.nError != LUM_MATCH_ANY && e.nError != sb.byError))
            continue;
        if (e.nWarning == LUM_MATCH_NONE ? !bNoWarnings
                                          : (e.nWarning != LUM_MATCH_ANY && e.nWarning != nWarning))
            continue;
        if (e.nInkMask != 0) {
            if (nInkState < 0) nInkState = GetInkState(sb);
            if ((nInkState & e.nInkMask) != e.nInkMask) continue;
        }
        if (pnRow) *pnRow = i;
        return e.nStatusNo;
    }
    if (pnRow) *pnRow = -1;
    return 0;
}

uint16_t GetInkEndWord(const StatusBuff& sb, int nStatusNo) noexcept {
    if (nStatusNo == 2) return 20;
    if (nStatusNo == 20) return 10;
    if ((sb.byError == 5 || sb.byStatus == 8) && GetInkState(sb) == 0x14) return 20;
    return 0;
}

bool DecodeStatusReply(const StatusDecodeRequest& req, const uint8_t* pb, size_t cb, DecodedStatus& out) noexcept {
    out = DecodedStatus{};
    InitStatusBuff(out.sb);
    out.nKind = GetReplyKind(req.dwChannel);
    const bool bReply = pb != nullptr && cb > 0;

    int nStatusNo = -1;
    if (out.nKind == LUM_REPLY_KIND_BDC && bReply) {
        if (!DecodeBdcStatus(pb, cb, out.sb)) return false;
        out.bValid = true;
        nStatusNo = GetStatusNumber(out.sb, &out.nCodeRow);
        out.sb.wInkEnd = GetInkEndWord(out.sb, nStatusNo);
    } else if (out.nKind == LUM_REPLY_KIND_HBM && bReply) {
        if (!DecodeHbmStatus(pb, cb, nStatusNo)) return false;
    }
    if (req.nForcedStatusNo != 0) nStatusNo = req.nForcedStatusNo;
    out.nStatusNo = nStatusNo;

    int nRow = SearchStatusInfoIndex(out.nKind, nStatusNo);
    if (nRow < 0) nRow = SearchStatusInfoIndex(out.nKind, -1);
    if (nRow < 0) return false;
    out.nRowIndex = nRow;
    out.row = GetStatusInfoTable()[nRow];

    // The auto power-off state is shown as its own status.
    if (out.row.nRealStatusNo == 20 &&
        (out.sb.nShutOffMode == 1 || (out.sb.nShutOffMode == 2 && req.bShutOffDefOn))) {
        out.row.nOutlineId = LUM_OUTLINE_SHUTOFF;
        out.row.nStatusStrId = LUM_STATUSSTR_SHUTOFF;
        out.row.nIconState = LUM_ICON_SHUTOFF;
    }

    // Over a network or shared route the row's printer-side actions do not
    // apply: the second button goes, and the first becomes OK unless the
    // caller keeps it (button value); a job cancel always becomes OK.
    if (out.row.nButton2 != LUM_BUTTON_PRINT_QUEUE &&
        (req.bButtonFlag || (req.dwChannel != 0 && req.dwChannel != LUM_CHANNEL_LOCAL)) &&
        !(out.row.nButton1 == LUM_BUTTON_CLOSE && out.row.nButton2 == 0)) {
        if (req.nButtonValue == 0 || out.row.nButton1 == LUM_BUTTON_CANCEL_JOB) out.row.nButton1 = LUM_BUTTON_OK;
        out.row.nButton2 = 0;
        out.bButtonsChanged = true;
    }

    if (const StatusIconEntry* pIcon = FindStatusIcon(out.row.nIconState)) out.icon = *pIcon;
    return true;
}
