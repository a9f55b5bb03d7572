/*
 * Decision rules for the status window: which dialog type follows a condition, which forced status
 * stands in for a failed or missing reading, whether a status change sounds, where a remembered
 * popup lands, and what a start request asks for. FindConditionRow matches the code that
 * ConditionCode builds against the table, and DecideDialogType turns the matching row into the
 * next type. ParseDetailRequest works on its own copy of the request block.
 */
#include "statuswindow/detailrules.h"

#include "foundation/jobinfo.h"

namespace {

// Each row holds a current type (-1 for any), flags and a new type; the low 16 bits of the flags
// are the condition code, and the high bits demand facts. The first matching row wins: for current
// type 4 and code 0x402, the row needing the same real status keeps type 4, and otherwise the next
// row gives 1. The all-zero row ends the search.
constexpr ConditionRow kConditionTable[] = {
    {2, 0x401 | LUM_COND_NEEDS_AUTOHIDE, 4},
    {3, 0x401 | LUM_COND_NEEDS_AUTOHIDE, 4},
    {4, 0x401, 4},
    {4, 0x402 | LUM_COND_NEEDS_SAME_STATUS, 4},
    {4, 0x402, 1},
    {1, 0x402, 1},
    {-1, 0x101 | LUM_COND_NEEDS_AUTOHIDE | LUM_COND_NEEDS_HELP_WINDOW, 4},
    {-1, 0x101 | LUM_COND_NEEDS_AUTOHIDE, 0},
    {-1, 0x101, 2},
    {-1, 0x102, 2},
    {-1, 0x201, 3},
    {-1, 0x202, 1},
    {-1, 0x401, 2},
    {-1, 0x402, 2},
    {0, 0, 0},
};

constexpr uint8_t kRequestIgnoreFlag = 8;
constexpr uint32_t kItemJobId = 10;
constexpr uint32_t kItemOption = 11;

// Reads little-endian byte by byte, so the block needs no alignment and host byte order does not
// matter.
uint32_t ReadU32(const uint8_t* p) noexcept {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct CBlockCopy {
    JOBINFO_BLOCK block;
    ~CBlockCopy() { FreeJobInfoBlock(&block); }
};

}  // namespace

int ConditionCode(bool fJobPrinting, int nQueuedJobs, bool fError) noexcept {
    const int nSituation = fJobPrinting ? LUM_COND_PRINTING : nQueuedJobs <= 0 ? LUM_COND_READY : LUM_COND_WAITING;
    return nSituation | (fError ? LUM_COND_ERROR : LUM_COND_NOERROR);
}

const ConditionRow* ConditionTable() noexcept { return kConditionTable; }

int FindConditionRow(const ConditionFacts& f) noexcept {
    for (int i = 0; kConditionTable[i].nType != 0; ++i) {
        const ConditionRow& r = kConditionTable[i];
        if (r.nType != -1 && r.nType != f.nCurrentType) continue;
        if ((r.nFlags & 0xFFFF) != f.nCode) continue;
        if ((r.nFlags & LUM_COND_NEEDS_AUTOHIDE) && !f.fAutoHide) continue;
        if ((r.nFlags & LUM_COND_NEEDS_SAME_STATUS) && !f.fSameRealStatus) continue;
        if ((r.nFlags & LUM_COND_NEEDS_HELP_WINDOW) && !f.fHelpWindowLive) continue;
        return i;
    }
    return -1;
}

int DecideDialogType(const ConditionFacts& facts, int* pnRow) noexcept {
    const int nRow = FindConditionRow(facts);
    if (pnRow) *pnRow = nRow;
    return nRow < 0 ? -1 : kConditionTable[nRow].nNewType;
}

int ForcedStatusForResult(int nResult) noexcept {
    switch (nResult) {
    case -2: return LUM_FORCED_COMM_BUSY;
    case -3: return LUM_FORCED_COMM_ERROR_SHOWN;
    case -4: return LUM_FORCED_OFFLINE;
    default: return 0;
    }
}

int ForcedErrorStatus(bool fPrinterOffline, int nStatusErrorOption, bool fErrorsVisible) noexcept {
    if (fPrinterOffline) return LUM_FORCED_OFFLINE;
    if (nStatusErrorOption > 0) return LUM_FORCED_COMM_ERROR_SHOWN;
    return fErrorsVisible ? LUM_FORCED_COMM_ERROR : LUM_FORCED_SEARCHING;
}

int DefStatusForComStatus(uint32_t dwComStatus, bool fPrinterOffline) noexcept {
    switch (dwComStatus) {
    case 1: return 0;
    case 3: return LUM_FORCED_COMM_BUSY;
    case 4: return LUM_FORCED_COMM_ERROR_SHOWN;
    case 5: return LUM_FORCED_OFFLINE;
    default: return fPrinterOffline ? LUM_FORCED_OFFLINE : LUM_FORCED_COMM_ERROR;
    }
}

// When inactive, the last sound is reset to -1 so that the next activation sounds again. An
// unchanged status stays silent. Otherwise the new status is recorded as the last sound even when
// the flag or module keeps it from playing.
SoundDecision DecideSound(bool fActive, int nSimpleStatus, int nLastSound, bool fSoundFlag,
                          bool fHasModule) noexcept {
    if (!fActive) return {false, -1};
    if (nSimpleStatus == nLastSound) return {false, nLastSound};
    return {fSoundFlag && fHasModule, nSimpleStatus};
}

// Skips leading blanks and tabs, takes one sign, needs a digit and stops at the first non-digit,
// so "  42x" gives 42 and "-5" gives 0xFFFFFFFB. On failure *pdwValue is left at 0.
bool ParseRequestNumber(const uint8_t* pb, size_t cb, uint32_t* pdwValue) noexcept {
    if (pdwValue) *pdwValue = 0;
    size_t i = 0;
    while (i < cb && (pb[i] == ' ' || pb[i] == '\t')) ++i;
    bool fNegative = false;
    if (i < cb && (pb[i] == '-' || pb[i] == '+')) fNegative = pb[i++] == '-';
    if (i >= cb || pb[i] < '0' || pb[i] > '9') return false;
    uint64_t v = 0;
    for (; i < cb && pb[i] >= '0' && pb[i] <= '9'; ++i) {
        v = v * 10 + (pb[i] - '0');
        // The values a saturating reader gives on overflow (0x7FFFFFFF,
        // 0x80000000) are no number the sender meant.
        if (v >= 0x7FFFFFFFull) return false;
    }
    if (pdwValue) *pdwValue = static_cast<uint32_t>(fNegative ? 0 - v : v);
    return true;
}

// Any flag byte 8 makes the request one to ignore. A later entry with the same key overwrites an
// earlier parsed one, and an unparsable entry is skipped. A block with "42" under key 10 and "1"
// under key 11 yields an add-job request for job 42 with option 1.
DetailRequest ParseDetailRequest(const void* pRaw, size_t cbReceived) noexcept {
    DetailRequest req;
    // A block must say its size, and claim no more than arrived.
    if (!pRaw || cbReceived < 4 || ReadU32(static_cast<const uint8_t*>(pRaw)) == 0) return req;
    CBlockCopy copy;
    if (!CopyJobInfoBlock(&copy.block, pRaw, cbReceived)) return req;
    const JOBINFO_BLOCK& b = copy.block;

    req.nKind = LUM_REQUEST_DETAIL;
    uint32_t cbFlags = 0;
    const uint8_t* pFlags = GetJobInfoFlags(b, &cbFlags);
    for (uint32_t i = 0; pFlags && i < cbFlags; ++i)
        if (pFlags[i] == kRequestIgnoreFlag) req.nKind = LUM_REQUEST_IGNORE;
    if (req.nKind != LUM_REQUEST_DETAIL) return req;

    // Entries only as far as the flag area begins; CopyJobInfoBlock has
    // checked that each entry and its data lie inside the block.
    for (int32_t n = 0; n < b.nItems; ++n) {
        const uint8_t* e = b.pBlock + b.dwItemOffset + uint64_t(n) * JOBINFO_ITEM_BYTES;
        const uint32_t dwOffset = ReadU32(e), cbData = ReadU32(e + 4), dwKey = ReadU32(e + 8);
        if (dwKey != kItemJobId && dwKey != kItemOption) continue;
        uint32_t dwValue = 0;
        // Offset 0 stands for data of zeros: the number 0.
        if (dwOffset != 0 && !ParseRequestNumber(b.pBlock + dwOffset, cbData, &dwValue)) continue;
        (dwKey == kItemJobId ? req.dwJobId : req.dwOption) = dwValue;
    }
    if (req.dwJobId != 0) req.nKind = LUM_REQUEST_ADDJOB;
    return req;
}

// Each axis is replaced on its own, and only when the window lies wholly past the right or bottom
// edge or wholly before 0; a partly visible window stays. With cxFull 1920 and cx 400, x 2000
// becomes 760 (centred), or 1520 (corner) for types 3 and 4.
PopupPosition ComputePopupPosition(int x, int y, int cx, int cy, int cxFull, int cyFull, int nType) noexcept {
    const bool fCorner = nType == 3 || nType == 4;
    // In 64 bits: a remembered value near the ends of int must not wrap when the size is added.
    const long long nFallbackX = fCorner ? (long long)cxFull - cx : ((long long)cxFull - cx) / 2;
    const long long nFallbackY = fCorner ? (long long)cyFull - cy : ((long long)cyFull - cy) / 2;
    PopupPosition p{x, y, false};
    if (x > cxFull || (long long)x + cx < 0) { p.x = static_cast<int>(nFallbackX); p.fFallback = true; }
    if (y > cyFull || (long long)y + cy < 0) { p.y = static_cast<int>(nFallbackY); p.fFallback = true; }
    return p;
}
