// The status window's job-control decisions that need no window: what each
// button state sends to the printer, how replies to those commands are
// judged, the job-reset ("rj") retry rule, the remaining-count text, and the
// job name checks of the reset. Windows-free, so the tables run natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Captions of the two main buttons (string ids); the caption is the state.
enum : unsigned {
    LUM_BTN_CLOSE = 1600,
    IDS_STOP = 1601,
    IDS_DISCHARGE_PAPER = 1605,
    IDS_INK_CANCEL = 1606,
    IDS_INK_RETURN = 1608,
    IDS_INK_STOPRESET = 1612,
    IDS_INK_OFFLINE_CANCEL = 1614,
    IDS_PPACK_RETURN = 1617,
};

// A maintenance command: two letters, then 0x01 0x00 0x01.
inline constexpr size_t LUM_MAINT_CMD_BYTES = 5;
struct CMaintCommand {
    uint8_t ab[LUM_MAINT_CMD_BYTES];
};
CMaintCommand MakeMaintCommand(char c0, char c1) noexcept;

// What a press of a main button does.
enum class EButtonAction {
    None,            // second button without a state it knows
    Close,           // first button "close": hide (jobs or help open) or end
    CancelJob,       // "stop": cancel the shown job
    SendCommand,     // queue the maintenance command below
    InkCancel,       // "rs" or the job reset, then cancel the job in the popup
    OfflineCancel,   // delete our queued jobs from the spooler queue
};
struct CButtonDecision {
    EButtonAction eAction;
    char c0, c1;   // the command's letters for SendCommand and InkCancel ("rs")
};
CButtonDecision DecideFirstButton(unsigned nState) noexcept;
CButtonDecision DecideSubButton(unsigned nState) noexcept;

// A command-channel reply that tells the printer took a maintenance command:
// "pe:01:", "pj:01:" or "pr:01:" at its start, in either case.
bool IsCommandAccepted(const uint8_t* pb, size_t cb) noexcept;

// The job reset's answer on the reset channel: what happens to the retry
// count and whether the reset goes out again.
inline constexpr int LUM_RJ_MAX_COMMANDS = 3;   // the first and two repeats
struct CResetReplyDecision {
    int nRetries;   // the new count
    bool fRepeat;   // send "rj" again (after the 500 ms pause)
};
CResetReplyDecision DecideResetReply(int nPrintServerType, int nResult, const uint8_t* pb, size_t cb,
                                     int nRetries) noexcept;

// The remaining-count text of the ink pane: the string id (0: empty text) and
// the count it is formatted with. fLowInk: a shown level is 50 or less.
struct CRemainingText {
    unsigned nStringId;
    int nCount;
};
CRemainingText DecideRemainingText(bool fLowInk, int nCount1, int nCount2) noexcept;
// True when one of the first nLevels levels is 50 or less (nLevels is
// clamped to the nAvailable levels that exist).
bool AnyInkAtOrBelowHalf(const int* pLevels, int nAvailable, int nLevels) noexcept;

// The job's name as the reset carries it, taken from the 34-byte host
// information (byte 0 length, byte 1 name type, then 32 name bytes). The
// length is clamped to the 32 bytes of the field.
inline constexpr size_t LUM_HOSTINFO_BYTES = 34;
inline constexpr size_t LUM_HOSTNAME_BYTES = 32;
struct CResetJobName {
    uint8_t byType;
    uint8_t cbName;   // never above LUM_HOSTNAME_BYTES
    const uint8_t* pName;
};
CResetJobName TakeResetJobName(const uint8_t (&abHostInfo)[LUM_HOSTINFO_BYTES]) noexcept;

// How the reset channel reaches the printer, and so whether the job name
// is compared before a conditional reset.
enum class EResetRoute { Local, Network, Shared };
EResetRoute ResetRouteOf(bool fNetworkModeBit, bool fChannel4) noexcept;
// The name check of a conditional reset against the status's job name
// (cbStatusName bytes, possibly without terminator). Type 1 compares the
// name's first cbName bytes; other types compare both names up to their
// terminator or the end of their field.
bool ResetJobNameMatches(const CResetJobName& name, const uint8_t* pStatusName, size_t cbStatusName) noexcept;

// The offline cancel's passes: each pass cancels at most one of our queued
// jobs found at the head of the spooler's queue. Passes go on while the
// follower still has queued jobs and the last pass cancelled one; a pass
// that cancels nothing ends them (the spooler would answer the same again),
// and never more passes than nMaxPasses. Returns the passes made.
int RunOfflineCancelPasses(const std::function<int()>& fnQueuedJobs, const std::function<bool()>& fnPass,
                           int nMaxPasses) noexcept;
// One pass's choice: the first spooler job (in queue order) that the follower
// has queued; 0 when none.
uint32_t FirstQueuedSpoolerJob(const uint32_t* pSpooler, size_t cSpooler, const uint32_t* pQueued,
                               size_t cQueued) noexcept;
