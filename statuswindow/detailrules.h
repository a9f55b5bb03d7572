// The status window's decisions that need no window: which dialog type a
// status and the job situation lead to, which status number stands in for a
// failed read, when a status sound plays, what a second caller's request
// asks for, and where a remembered window goes. Builds natively, so the
// rules are tested as tables without Wine.
#pragma once
#include <cstddef>
#include <cstdint>

// Status numbers forced when there is no decoded reply to show.
inline constexpr int LUM_FORCED_SEARCHING = 1000;
inline constexpr int LUM_FORCED_COMM_BUSY = 16;        // communication result -2
inline constexpr int LUM_FORCED_COMM_ERROR = 21;
inline constexpr int LUM_FORCED_COMM_ERROR_SHOWN = 22; // the model enables status errors
inline constexpr int LUM_FORCED_OFFLINE = 59;

// ------------------------------------------------------------ dialog types

// Condition code: high byte the job situation, low byte error or not.
enum : int {
    LUM_COND_READY = 0x100,      // no job queued
    LUM_COND_PRINTING = 0x200,   // the progress copy has a job
    LUM_COND_WAITING = 0x400,    // jobs queued, none printing
    LUM_COND_NOERROR = 0x01,
    LUM_COND_ERROR = 0x02,
};
int ConditionCode(bool fJobPrinting, int nQueuedJobs, bool fError) noexcept;

// Flags word of a row: the condition in the low 16 bits and its extra requirements.
enum : int32_t {
    LUM_COND_NEEDS_AUTOHIDE = 0x10000,
    LUM_COND_NEEDS_SAME_STATUS = 0x20000,
    LUM_COND_NEEDS_HELP_WINDOW = 0x100000,
};
struct ConditionRow {
    int32_t nType;     // current dialog type, -1 for any; 0 ends the table
    int32_t nFlags;
    int32_t nNewType;  // 0: the window closes
};
// The table, ending with its type-0 row.
const ConditionRow* ConditionTable() noexcept;

struct ConditionFacts {
    int nCurrentType;
    int nCode;
    bool fAutoHide;
    bool fSameRealStatus;    // the real status number equals the last one decided on
    bool fHelpWindowLive;
};
// Index of the first row that fits; -1 when none does.
int FindConditionRow(const ConditionFacts& facts) noexcept;
// The new dialog type (0 = close) of the first fitting row; -1 when none fits.
int DecideDialogType(const ConditionFacts& facts, int* pnRow = nullptr) noexcept;

// ------------------------------------------------------------ forced status numbers

// Forced number for a communication result (-2, -3, -4); 0 when the result
// leaves the choice to ForcedErrorStatus.
int ForcedStatusForResult(int nResult) noexcept;
// The number shown for a failed read: offline, the model's error status, a
// plain communication error, or searching while errors are held back.
int ForcedErrorStatus(bool fPrinterOffline, int nStatusErrorOption, bool fErrorsVisible) noexcept;
// What the first status of a popup start is made of, from the stored
// "ComStatus": 0 means "read the stored status", else the forced number.
int DefStatusForComStatus(uint32_t dwComStatus, bool fPrinterOffline) noexcept;

// ------------------------------------------------------------ sounds

struct SoundDecision {
    bool fPlay;
    int nNewLast;   // the last sound status afterwards
};
// fActive: the status thread prints (or a popup start) and a sound holder
// exists. A sound plays once per change of the simple status number, only
// when the user enabled that notification's sound and a sound module exists.
SoundDecision DecideSound(bool fActive, int nSimpleStatus, int nLastSound, bool fSoundFlag,
                          bool fHasModule) noexcept;

// ------------------------------------------------------------ second caller's request

enum : int { LUM_REQUEST_NONE = 0, LUM_REQUEST_IGNORE = 1, LUM_REQUEST_DETAIL = 2, LUM_REQUEST_ADDJOB = 3 };
struct DetailRequest {
    int nKind = LUM_REQUEST_NONE;   // NONE: malformed, nothing happens
    uint32_t dwJobId = 0;
    uint32_t dwOption = 0;
};
// Reads a job-information block of cbReceived bytes that arrived. The block
// may claim no more than arrived; anything malformed gives LUM_REQUEST_NONE.
DetailRequest ParseDetailRequest(const void* pBlock, size_t cbReceived) noexcept;
// 8-bit decimal text of at most cb bytes (it need not be terminated); false
// when it holds no number or the number does not fit in 31 bits.
bool ParseRequestNumber(const uint8_t* pb, size_t cb, uint32_t* pdwValue) noexcept;

// ------------------------------------------------------------ window position

inline constexpr int LUM_POS_UNSET = 0x70000000;
struct PopupPosition {
    int x, y;
    bool fFallback;   // a fallback was used: the caller writes the values back
};
// The remembered position, or the fallback (bottom-right corner for the
// progress types 3 and 4, centre for the others) on each axis that lies
// outside the work area cxFull x cyFull.
PopupPosition ComputePopupPosition(int x, int y, int cx, int cy, int cxFull, int cyFull, int nType) noexcept;
