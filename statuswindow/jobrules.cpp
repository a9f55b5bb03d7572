#include "statuswindow/jobrules.h"

#include <cstring>

namespace {

// The reply starts with the text (cb bytes compared exactly).
bool StartsWith(const uint8_t* pb, size_t cb, const char* psz) noexcept {
    const size_t n = std::strlen(psz);
    return pb && cb >= n && std::memcmp(pb, psz, n) == 0;
}

char Lower(uint8_t c) noexcept { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool StartsWithNoCase(const uint8_t* pb, size_t cb, const char* psz) noexcept {
    const size_t n = std::strlen(psz);
    if (!pb || cb < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(pb[i]) != psz[i]) return false;
    return true;
}

// Bytes up to the terminator, never past the field.
size_t BoundedLength(const uint8_t* p, size_t cbField) noexcept {
    size_t n = 0;
    while (n < cbField && p[n] != 0) ++n;
    return n;
}

}  // namespace

CMaintCommand MakeMaintCommand(char c0, char c1) noexcept {
    return CMaintCommand{{static_cast<uint8_t>(c0), static_cast<uint8_t>(c1), 0x01, 0x00, 0x01}};
}

CButtonDecision DecideFirstButton(unsigned nState) noexcept {
    switch (nState) {
    case IDS_STOP:
        return {EButtonAction::CancelJob, 0, 0};
    case IDS_DISCHARGE_PAPER:
        return {EButtonAction::SendCommand, 'p', 'j'};
    case IDS_INK_CANCEL:
    case IDS_INK_STOPRESET:
        return {EButtonAction::InkCancel, 'r', 's'};
    case IDS_PPACK_RETURN:
        return {EButtonAction::SendCommand, 'p', 'r'};
    default:
        return {EButtonAction::Close, 0, 0};
    }
}

CButtonDecision DecideSubButton(unsigned nState) noexcept {
    switch (nState) {
    case IDS_INK_RETURN:
        return {EButtonAction::SendCommand, 'p', 'e'};
    case IDS_INK_OFFLINE_CANCEL:
        return {EButtonAction::OfflineCancel, 0, 0};
    case IDS_PPACK_RETURN:
        return {EButtonAction::SendCommand, 'p', 'r'};
    default:
        return {EButtonAction::None, 0, 0};
    }
}

bool IsCommandAccepted(const uint8_t* pb, size_t cb) noexcept {
    return StartsWithNoCase(pb, cb, "pe:01:") || StartsWithNoCase(pb, cb, "pj:01:") ||
           StartsWithNoCase(pb, cb, "pr:01:");
}

CResetReplyDecision DecideResetReply(int nPrintServerType, int nResult, const uint8_t* pb, size_t cb,
                                     int nRetries) noexcept {
    // Only a D4 print server answers "busy"; every other route's answer is final.
    if (nPrintServerType != 1) return {0, false};
    if (nResult <= 0 || StartsWith(pb, cb, "rj:OK;")) return {0, false};
    if (StartsWith(pb, cb, "rj:NA;") || StartsWith(pb, cb, "rj:BUSY;")) {
        if (nRetries < LUM_RJ_MAX_COMMANDS) return {nRetries, true};
        // The request has had its three commands: it is over, so the next
        // request from the user gets its own repeats.
        return {0, false};
    }
    return {nRetries, false};
}

CRemainingText DecideRemainingText(bool fLowInk, int nCount1, int nCount2) noexcept {
    if (!fLowInk) return {0, 0};
    unsigned nBase = 0;
    int nCount = 0;
    if (nCount2 != -1 && (nCount2 < nCount1 || nCount1 == -1)) {
        nBase = 30653;
        nCount = nCount2;
    } else if (nCount1 != -1) {
        nBase = 30650;
        nCount = nCount1;
    } else {
        return {0, 0};
    }
    const unsigned nOffset = nCount >= 100 ? 0 : nCount >= 1 ? 1 : 2;
    return {nBase + nOffset, nCount};
}

bool AnyInkAtOrBelowHalf(const int* pLevels, int nAvailable, int nLevels) noexcept {
    if (!pLevels) return false;
    // A colour count larger than the levels held would read past them.
    const int n = nLevels < nAvailable ? nLevels : nAvailable;
    for (int i = 0; i < n; ++i)
        if (pLevels[i] <= 50) return true;
    return false;
}

CResetJobName TakeResetJobName(const uint8_t (&abHostInfo)[LUM_HOSTINFO_BYTES]) noexcept {
    // The length comes from the job's host; the name field holds 32 bytes whatever it claims.
    const uint8_t cb = abHostInfo[0] > LUM_HOSTNAME_BYTES ? uint8_t(LUM_HOSTNAME_BYTES) : abHostInfo[0];
    return {abHostInfo[1], cb, abHostInfo + 2};
}

EResetRoute ResetRouteOf(bool fNetworkModeBit, bool fChannel4) noexcept {
    if (!fNetworkModeBit) return EResetRoute::Local;
    return fChannel4 ? EResetRoute::Network : EResetRoute::Shared;
}

bool ResetJobNameMatches(const CResetJobName& name, const uint8_t* pStatusName, size_t cbStatusName) noexcept {
    if (!name.pName || !pStatusName) return false;
    if (name.byType == 1) {
        // A name longer than the status's field cannot be the status's job.
        if (name.cbName > cbStatusName) return false;
        return std::memcmp(name.pName, pStatusName, name.cbName) == 0;
    }
    const size_t n1 = BoundedLength(name.pName, LUM_HOSTNAME_BYTES);
    const size_t n2 = BoundedLength(pStatusName, cbStatusName);
    return n1 == n2 && std::memcmp(name.pName, pStatusName, n1) == 0;
}

int RunOfflineCancelPasses(const std::function<int()>& fnQueuedJobs, const std::function<bool()>& fnPass,
                           int nMaxPasses) noexcept {
    int nPasses = 0;
    try {
        while (nPasses < nMaxPasses && fnQueuedJobs() > 0) {
            ++nPasses;
            if (!fnPass()) break;
        }
    } catch (...) {
        // A pass that cannot run cancels nothing more.
    }
    return nPasses;
}

uint32_t FirstQueuedSpoolerJob(const uint32_t* pSpooler, size_t cSpooler, const uint32_t* pQueued,
                               size_t cQueued) noexcept {
    if (!pSpooler || !pQueued) return 0;
    for (size_t i = 0; i < cSpooler; ++i)
        for (size_t j = 0; j < cQueued; ++j)
            if (pSpooler[i] != 0 && pSpooler[i] == pQueued[j]) return pSpooler[i];
    return 0;
}
