// The three constant tables of the status model: status codes (reply fields to
// a status number), status info (a status number to strings, icon, sound,
// buttons and troubleshooting) and icons. Data lives in statustables.cpp.
#pragma once
#include <cstdint>
#include <span>

// Match values of the status-code table.
inline constexpr int LUM_MATCH_ANY = -2;
inline constexpr int LUM_MATCH_NONE = -1;   // error: no error (0xFF); warning: no warnings

struct StatusCodeEntry {
    int nStatus;    // printer status code, or LUM_MATCH_ANY
    int nError;     // error code, LUM_MATCH_NONE or LUM_MATCH_ANY
    int nWarning;   // chosen warning code, LUM_MATCH_NONE or LUM_MATCH_ANY
    int nInkMask;   // 0, or ink-state bits that must all be set
    int nStatusNo;
};

struct StatusInfoEntry {
    int32_t nKind;           // reply kind the row belongs to
    int32_t nRealStatusNo;
    int32_t nSimpleStatusNo;
    int32_t nNotifyCode;
    int32_t nOutlineId;      // string resource ids
    int32_t nStatusStrId;
    int32_t nIconState;      // key into the icon table
    int32_t nUtility;        // low 16 bits signed: 0 = try the maintenance utility, 65535 = not
    int32_t nTsNo;           // troubleshooting number
    int32_t nReserved;
    int32_t nSoundId;        // 0 = none
    int32_t nButton1;
    int32_t nButton2;        // 0 = none
};

struct StatusIconEntry {
    int32_t nIconState;
    int32_t nFrameId;        // picture frame resource
    int32_t nOne;
    int32_t nBitmapId;       // status bitmap resource
    int32_t nOverlayId;      // 0 = none
    int32_t nAnimated;
};

inline constexpr int LUM_STATUSNO_SEARCHING = 1000;
inline constexpr int LUM_STATUSNO_OFFLINE = 59;
inline constexpr int LUM_BUTTON_CLOSE = 1600;
inline constexpr int LUM_BUTTON_OK = 1601;
inline constexpr int LUM_BUTTON_CANCEL_JOB = 1605;
inline constexpr int LUM_BUTTON_PRINT_QUEUE = 1614;

std::span<const StatusCodeEntry> GetStatusCodeTable() noexcept;
// Every row including the end row (kind 0, number -1).
std::span<const StatusInfoEntry> GetStatusInfoTable() noexcept;
std::span<const StatusIconEntry> GetStatusIconTable() noexcept;

// Index of the first status-info row of that kind and number, walking up to the
// end row (which answers kind 0, number -1); -1 when none matches.
int SearchStatusInfoIndex(int nKind, int nStatusNo) noexcept;
// Icon row of an icon state; null when the table has none.
const StatusIconEntry* FindStatusIcon(int nIconState) noexcept;
