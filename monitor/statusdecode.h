// The Windows-free part of turning a status reply into a decoded status: reply
// kind, StatusBuff, status number, status-info row with its adjustments, icon
// row. CStatusInfo adds what needs the platform (spooler jobs of an offline
// printer, the model profile, troubleshooting lookups).
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitor/statusbuff.h"
#include "monitor/statustables.h"

// Ink-state bits: which cartridges are out (0x4/0x10/0x14), unavailable
// (0x40/0x200/0x240), removed (0x20/0x100/0x120) or unrecognised
// (0x80/0x400/0x480); low bit of each pair = the first cartridge.
int GetInkState(const StatusBuff& sb) noexcept;
// The one warning code the status-code table compares; 0xFF without warnings.
int ChooseWarningCode(const StatusBuff& sb) noexcept;
// Status number of the first matching status-code row, 0 when none matches;
// pnRow receives that row's index (-1 when none).
int GetStatusNumber(const StatusBuff& sb, int* pnRow = nullptr) noexcept;
// Ink-end word for the status number m.
uint16_t GetInkEndWord(const StatusBuff& sb, int nStatusNo) noexcept;

struct StatusDecodeRequest {
    uint32_t dwChannel = 0;
    int nForcedStatusNo = 0;     // 0 = take the decoded number
    bool bButtonFlag = false;    // the reply came over a network or shared route
    int nButtonValue = 0;
    bool bShutOffDefOn = false;  // model profile "ShutOffDefON" = 1
};

struct DecodedStatus {
    int nKind = 0;
    bool bValid = false;          // sb holds a decoded reply (kind 1 only)
    StatusBuff sb{};
    int nStatusNo = -1;           // after the forced number
    int nCodeRow = -1;            // status-code table row of a decoded reply
    int nRowIndex = -1;           // into GetStatusInfoTable()
    StatusInfoEntry row{};        // copy, with the shut-off and button adjustments
    StatusIconEntry icon{};       // zero when the icon state has no row
    bool bButtonsChanged = false; // the network or shared-route button rule applied
};

inline constexpr int LUM_OUTLINE_SHUTOFF = 4009;
inline constexpr int LUM_STATUSSTR_SHUTOFF = 3102;
inline constexpr int LUM_ICON_SHUTOFF = 8;

// False when the reply cannot be decoded or no status-info row applies. A row
// whose second button is the print-queue button (1614) is left as the table
// has it: only the caller can ask the spooler whether jobs are waiting.
bool DecodeStatusReply(const StatusDecodeRequest& req, const uint8_t* pb, size_t cb, DecodedStatus& out) noexcept;
