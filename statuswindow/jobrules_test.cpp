// The status window's job-control rules as tables: button states to
// printer commands, reply judgements, the "rj" retry rule, the
// remaining-count text, the job name checks and the offline cancel's passes.
#include "statuswindow/jobrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies only the string's characters without a terminator, so "rj:BUSY;" gives 8 bytes.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// ------------------------------------------------------------ button states

struct CButtonCase {
    bool fFirst;
    unsigned nState;
    EButtonAction eAction;
    std::vector<uint8_t> command;   // empty: none
};

class ButtonTest : public ::testing::TestWithParam<CButtonCase> {};

TEST_P(ButtonTest, StateGivesActionAndBytes) {
    const auto& c = GetParam();
    const CButtonDecision d = c.fFirst ? DecideFirstButton(c.nState) : DecideSubButton(c.nState);
    EXPECT_EQ(static_cast<int>(d.eAction), static_cast<int>(c.eAction)) << c.nState;
    // Cases with no command bytes check only the action, because their letters are 0.
    if (c.command.empty()) return;
    // The command is built from the decision's two letters followed by 0x01 0x00 0x01, the same
    // way the window would build it.
    const CMaintCommand cmd = MakeMaintCommand(d.c0, d.c1);
    EXPECT_EQ(std::vector<uint8_t>(cmd.ab, cmd.ab + LUM_MAINT_CMD_BYTES), c.command) << c.nState;
}

// States the first button does not know, such as 1608 or 0, fall to Close. The second button gives
// None for 1605, 1600 and 0. States 1606 and 1612 share the reset command.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonTest,
    ::testing::Values(CButtonCase{true, 1600, EButtonAction::Close, {}},
                      CButtonCase{true, 1601, EButtonAction::CancelJob, {}},
                      CButtonCase{true, 1605, EButtonAction::SendCommand, {0x70, 0x6A, 0x01, 0x00, 0x01}},
                      CButtonCase{true, 1606, EButtonAction::InkCancel, {0x72, 0x73, 0x01, 0x00, 0x01}},
                      CButtonCase{true, 1612, EButtonAction::InkCancel, {0x72, 0x73, 0x01, 0x00, 0x01}},
                      CButtonCase{true, 1617, EButtonAction::SendCommand, {0x70, 0x72, 0x01, 0x00, 0x01}},
                      CButtonCase{true, 1608, EButtonAction::Close, {}},   // a second-button state on the first
                      CButtonCase{true, 0, EButtonAction::Close, {}},
                      CButtonCase{false, 1608, EButtonAction::SendCommand, {0x70, 0x65, 0x01, 0x00, 0x01}},
                      CButtonCase{false, 1614, EButtonAction::OfflineCancel, {}},
                      CButtonCase{false, 1617, EButtonAction::SendCommand, {0x70, 0x72, 0x01, 0x00, 0x01}},
                      CButtonCase{false, 1605, EButtonAction::None, {}},
                      CButtonCase{false, 1600, EButtonAction::None, {}},
                      CButtonCase{false, 0, EButtonAction::None, {}}));

// ------------------------------------------------------------ replies

struct CAcceptCase {
    const char* pszReply;
    // Can be shorter than the text, to model a reply that was cut off in transit.
    size_t cb;   // bytes that arrived
    bool fAccepted;
};

class AcceptTest : public ::testing::TestWithParam<CAcceptCase> {};

TEST_P(AcceptTest, JudgesTheFirstSixCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(IsCommandAccepted(reinterpret_cast<const uint8_t*>(c.pszReply), c.cb), c.fAccepted) << c.pszReply;
}

// A reply needs at least six bytes: "pe:01:;" with cb 5 fails even though the text matches. Only
// the reply is lowered, so "PE:01:" and "Pj:01:x" pass, while "pe:00:" and "rs:01:" are other
// answers.
INSTANTIATE_TEST_SUITE_P(Replies, AcceptTest,
                         ::testing::Values(CAcceptCase{"pe:01:;", 7, true}, CAcceptCase{"PE:01:", 6, true},
                                           CAcceptCase{"Pj:01:x", 7, true}, CAcceptCase{"pr:01:", 6, true},
                                           CAcceptCase{"pr:01", 5, false},     // cut short
                                           CAcceptCase{"pe:01:;", 5, false},   // only five arrived
                                           CAcceptCase{"pe:00:", 6, false}, CAcceptCase{"rs:01:", 6, false},
                                           CAcceptCase{"", 0, false}));

// A null reply is rejected before any byte is read, even with cb 6.
TEST(AcceptTest, NullReplyIsNotAccepted) { EXPECT_FALSE(IsCommandAccepted(nullptr, 6)); }

// ------------------------------------------------------------ "rj" retries

struct CResetCase {
    int nServerType;
    int nResult;
    const char* pszReply;
    int nRetries;
    int nNewRetries;
    bool fRepeat;
    const char* pszWhy;
};

class ResetReplyTest : public ::testing::TestWithParam<CResetCase> {};

TEST_P(ResetReplyTest, Decides) {
    const auto& c = GetParam();
    const auto b = Bytes(c.pszReply);
    const CResetReplyDecision d = DecideResetReply(c.nServerType, c.nResult, b.data(), b.size(), c.nRetries);
    EXPECT_EQ(d.nRetries, c.nNewRetries) << c.pszWhy;
    EXPECT_EQ(d.fRepeat, c.fRepeat) << c.pszWhy;
}

// Any server type other than 1 gives {0, false} at once. A result of 0 or below ends the request.
// For busy or not-available replies, counts below 3 repeat with the count kept, and 3 resets to 0
// and stops. "rj:BUSY" has 7 bytes, misses the 8-byte "rj:BUSY;" and keeps its count without a
// repeat. The reset's prefixes are case-sensitive, so "rj:ok;" is unrecognised.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResetReplyTest,
    ::testing::Values(CResetCase{0, 6, "rj:NA;", 1, 0, false, "no D4 print server: final"},
                      CResetCase{-1, 8, "rj:BUSY;", 2, 0, false, "local route: final"},
                      CResetCase{1, 6, "rj:OK;", 2, 0, false, "OK ends at once"},
                      CResetCase{1, 0, "", 1, 0, false, "nothing came back"},
                      CResetCase{1, -10, "", 1, 0, false, "an error ends"},
                      CResetCase{1, 8, "rj:BUSY;", 1, 1, true, "first busy: repeat"},
                      CResetCase{1, 8, "rj:BUSY;", 2, 2, true, "second busy: repeat"},
                      CResetCase{1, 8, "rj:BUSY;", 3, 0, false, "third command busy: stop"},
                      CResetCase{1, 6, "rj:NA;", 1, 1, true, "not available: repeat"},
                      CResetCase{1, 6, "rj:NA;", 3, 0, false, "not available after three: stop"},
                      CResetCase{1, 7, "rj:BUSY", 1, 1, false, "busy without its ';' is not recognised"},
                      CResetCase{1, 6, "rj:ok;", 2, 2, false, "case matters for the reset's replies"},
                      CResetCase{1, 5, "xx:yy", 2, 2, false, "unrecognised: count kept"}));

// Walks one request through a printer that stays busy: three commands, then stop.
TEST(ResetReplyTest, BusyPrinterGetsThreeCommandsPerRequest) {
    const auto busy = Bytes("rj:BUSY;");
    for (int nRequest = 0; nRequest < 2; ++nRequest) {
        int nRetries = 0, nSent = 0;
        bool fSend = true;
        // The cap of 10 stops the loop if the rule ever kept repeating forever.
        while (fSend && nSent < 10) {
            ++nSent;
            // The count rises before the reply is judged, so the replies see 1, 2 and then 3. At 3
            // the decision resets the count to 0 and stops.
            ++nRetries;   // what the reset does when it queues a command
            const CResetReplyDecision d = DecideResetReply(1, 8, busy.data(), busy.size(), nRetries);
            nRetries = d.nRetries;
            fSend = d.fRepeat;
        }
        EXPECT_EQ(nSent, LUM_RJ_MAX_COMMANDS) << "request " << nRequest;
        // The outer loop runs a second request to show that the reset count lets it make its own
        // three commands.
        EXPECT_EQ(nRetries, 0) << "the next request starts afresh";
    }
}

// ------------------------------------------------------------ remaining counts

struct CRemainCase {
    bool fLow;
    int c1, c2;
    unsigned nId;
    int nCount;
};

class RemainingTest : public ::testing::TestWithParam<CRemainCase> {};

TEST_P(RemainingTest, PicksCountAndString) {
    const auto& c = GetParam();
    const CRemainingText t = DecideRemainingText(c.fLow, c.c1, c.c2);
    EXPECT_EQ(t.nStringId, c.nId) << c.c1 << "," << c.c2;
    // The count is only checked when a string is chosen; an empty text's count is not part of the
    // rule.
    if (c.nId) {
        EXPECT_EQ(t.nCount, c.nCount);
    }
}

// For 50,200 the second count is not smaller, so base 30650 applies, and 50 lies in 1..99, giving
// offset 1 and id 30651. For 80,20 the second count is smaller, so base 30653 applies and 20 gives
// 30654. For -1,120 the id is 30653 with offset 0. Equal counts keep the first count.
INSTANTIATE_TEST_SUITE_P(Counts, RemainingTest,
                         ::testing::Values(CRemainCase{false, 10, 5, 0, 0},       // no low ink: empty
                                           CRemainCase{true, -1, -1, 0, 0},       // no counts: empty
                                           CRemainCase{true, 150, -1, 30650, 150},
                                           CRemainCase{true, 100, 200, 30650, 100},
                                           CRemainCase{true, 50, 200, 30651, 50},
                                           CRemainCase{true, 0, -1, 30652, 0},
                                           CRemainCase{true, -1, 120, 30653, 120},
                                           CRemainCase{true, 80, 20, 30654, 20},
                                           CRemainCase{true, 80, 0, 30655, 0},
                                           CRemainCase{true, 30, 30, 30651, 30}));   // equal: the first

TEST(RemainingTest, LowInkLooksOnlyAtLevelsThatExist) {
    const int levels[4] = {80, 70, 40, 90};
    EXPECT_TRUE(AnyInkAtOrBelowHalf(levels, 4, 4));
    // Only 80 and 70 are read, so the 40 in the third slot is not seen.
    EXPECT_FALSE(AnyInkAtOrBelowHalf(levels, 4, 2));
    // 400 is clamped to the 4 levels held, which reaches the 40.
    EXPECT_TRUE(AnyInkAtOrBelowHalf(levels, 4, 400)) << "a colour count above the levels is clamped";
    // Only two levels are held, so only 80 and 70 are read.
    EXPECT_FALSE(AnyInkAtOrBelowHalf(levels, 2, 400));
    EXPECT_FALSE(AnyInkAtOrBelowHalf(nullptr, 4, 4));
    const int half[1] = {50};
    // Exactly 50 counts as at or below half.
    EXPECT_TRUE(AnyInkAtOrBelowHalf(half, 1, 1));
}

// ------------------------------------------------------------ job names

TEST(ResetNameTest, HostLengthIsClampedToItsField) {
    uint8_t host[LUM_HOSTINFO_BYTES] = {};
    // The name bytes get distinct letters so that pName can be seen to point at byte 2.
    for (size_t i = 2; i < LUM_HOSTINFO_BYTES; ++i) host[i] = uint8_t('A' + i % 26);
    struct {
        uint8_t byLength;
        uint8_t nExpected;
    } cases[] = {{0, 0}, {4, 4}, {32, 32}, {33, 32}, {200, 32}, {255, 32}};
    for (const auto& c : cases) {
        host[0] = c.byLength;
        host[1] = 7;
        const CResetJobName n = TakeResetJobName(host);
        EXPECT_EQ(n.cbName, c.nExpected) << int(c.byLength);
        EXPECT_EQ(n.byType, 7);
        EXPECT_EQ(n.pName, host + 2);
    }
}

struct CNameCase {
    uint8_t byType;
    const char* pszHost;   // the host's name bytes
    uint8_t cbName;
    const char* pszStatus;
    bool fMatch;
    const char* pszWhy;
};

class ResetNameTest : public ::testing::TestWithParam<CNameCase> {};

TEST_P(ResetNameTest, Compares) {
    const auto& c = GetParam();
    // The host buffer is exactly 32 bytes, so a 32-character name has no terminator. The status
    // buffer is 33 bytes and is passed with that size.
    uint8_t host[LUM_HOSTNAME_BYTES] = {};
    std::memcpy(host, c.pszHost, std::min<size_t>(std::strlen(c.pszHost), LUM_HOSTNAME_BYTES));
    uint8_t status[33] = {};
    std::memcpy(status, c.pszStatus, std::min<size_t>(std::strlen(c.pszStatus), 33));
    const CResetJobName name{c.byType, c.cbName, host};
    EXPECT_EQ(ResetJobNameMatches(name, status, sizeof(status)), c.fMatch) << c.pszWhy;
}

// Type 1 compares only cbName bytes, so "WS01" matches "WS01-extra", and a cbName of 0 compares
// nothing and matches. Other types measure both names up to a terminator or their field's end, so
// 4 against 10 bytes differ. The last case shows the status field's 33rd byte making it longer
// than a full 32-byte host name.
INSTANTIATE_TEST_SUITE_P(
    Names, ResetNameTest,
    ::testing::Values(CNameCase{1, "WS01", 4, "WS01", true, "type 1: the first bytes"},
                      CNameCase{1, "WS01", 4, "WS01-extra", true, "type 1 compares only the host's length"},
                      CNameCase{1, "WS02", 4, "WS01", false, "type 1: different"},
                      CNameCase{1, "", 0, "anything", true, "type 1, empty name"},
                      CNameCase{2, "WS01", 4, "WS01", true, "type 2: whole names"},
                      CNameCase{2, "WS01", 4, "WS01-extra", false, "type 2: a longer status name differs"},
                      CNameCase{0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true,
                                "unterminated full fields stop at their ends"},
                      CNameCase{0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false,
                                "the status field's 33rd byte makes it longer"}));

TEST(ResetRouteTest, ModeBitAndChannelChooseTheRoute) {
    EXPECT_EQ(ResetRouteOf(false, false), EResetRoute::Local);
    EXPECT_EQ(ResetRouteOf(false, true), EResetRoute::Local);
    // A set mode bit with channel 4 gives Network; without channel 4 it gives Shared; a clear bit
    // is Local whatever the channel.
    EXPECT_EQ(ResetRouteOf(true, true), EResetRoute::Network);
    EXPECT_EQ(ResetRouteOf(true, false), EResetRoute::Shared);
}

// ------------------------------------------------------------ offline cancel

TEST(OfflineCancelTest, FirstSpoolerJobThatWeQueued) {
    const uint32_t spooler[] = {11, 12};
    const uint32_t queued[] = {12, 11};
    // The outer loop walks the spooler's list, so 11 is found before the queued list's own first
    // entry, 12.
    EXPECT_EQ(FirstQueuedSpoolerJob(spooler, 2, queued, 2), 11u) << "spooler order wins";
    const uint32_t other[] = {99};
    EXPECT_EQ(FirstQueuedSpoolerJob(spooler, 2, other, 1), 0u);
    EXPECT_EQ(FirstQueuedSpoolerJob(spooler, 0, queued, 2), 0u);
    EXPECT_EQ(FirstQueuedSpoolerJob(nullptr, 2, queued, 2), 0u);
    const uint32_t zero[] = {0};
    // A zero id is skipped even when both lists hold it.
    EXPECT_EQ(FirstQueuedSpoolerJob(zero, 1, zero, 1), 0u) << "job id 0 is no job";
}

struct CPassCase {
    int nQueued;          // jobs the follower holds at the start
    int nCancellable;     // of them, the spooler lets us cancel this many
    int nExpectedPasses;
    int nLeft;
    const char* pszWhy;
};

class OfflinePassTest : public ::testing::TestWithParam<CPassCase> {};

TEST_P(OfflinePassTest, PassesEndWhenNothingIsCancelled) {
    const auto& c = GetParam();
    int nQueued = c.nQueued, nCancellable = c.nCancellable;
    // The fake follower reports nQueued, and each pass cancels one job while cancellable jobs
    // remain, then reports failure.
    const int nPasses = RunOfflineCancelPasses([&] { return nQueued; },
                                               [&] {
                                                   if (nCancellable == 0) return false;
                                                   --nCancellable;
                                                   --nQueued;
                                                   return true;
                                               },
                                               100);
    EXPECT_EQ(nPasses, c.nExpectedPasses) << c.pszWhy;
    EXPECT_EQ(nQueued, c.nLeft) << c.pszWhy;
}

// With 3 queued and 1 cancellable, pass 1 cancels one job, leaving 2, and pass 2 cancels nothing
// and ends the run, so there are 2 passes. When nothing is queued, the queue check fails before
// any pass.
INSTANTIATE_TEST_SUITE_P(Passes, OfflinePassTest,
                         ::testing::Values(CPassCase{0, 0, 0, 0, "nothing queued: no pass"},
                                           CPassCase{3, 3, 3, 0, "one job per pass until none is left"},
                                           CPassCase{3, 0, 1, 3, "printer gone or empty queue: one pass"},
                                           CPassCase{3, 1, 2, 2, "the pass after the last cancel ends it"}));

TEST(OfflinePassTest, PassesHaveAnUpperBound) {
    int nPasses = RunOfflineCancelPasses([] { return 1; }, [] { return true; }, 7);
    EXPECT_EQ(nPasses, 7) << "a follower that keeps reporting jobs cannot hold the window's thread";
    // The pass count rises before the pass runs, so a pass that throws still counts as 1. The
    // exception is caught inside RunOfflineCancelPasses and does not reach the test.
    nPasses = RunOfflineCancelPasses([] { return 1; }, []() -> bool { throw 1; }, 7);
    EXPECT_EQ(nPasses, 1);
}

}  // namespace
