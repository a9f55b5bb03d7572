// The command channel against the simulated printer: local and SNMP-wrapped
// commands as the printer received them, replies through the window and the
// callback, print-server detection, SNMP error status and binding count, the
// community setting, the id list, and ending with work still queued.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "monitor/cmdchannel.h"
#include "monitor/threadtest_util.h"
#include "monitor/windowmsgs.h"
#include "standins/vuzid/simprinter.h"
#include "tests/waitbudget.h"
#include "tests/winharness/endoncrash.h"

namespace {

// Runs during static initialization, so the call is made once before any test in this file starts.
const bool g_fFilter = winharness::EndProcessOnCrash();

// Every channel and every LumSim call here names this one simulated printer, so each test first
// sets its kind with SetPrinter.
constexpr wchar_t kPrinter[] = L"Lumen Commands";

using Bytes = std::vector<uint8_t>;

// The bytes an SNMP-wrapped command should have, for comparing with what the printer received; the
// default community is the one LumSnmpCommunity returns with no setting. A negative build result
// gives an empty vector, so a comparison fails instead of reading unset bytes.
Bytes Wrapped(const uint8_t* pCmd, size_t cb, const char* pszCommunity = "kestra") {
    uint8_t ab[LUM_CMD_MAX_BYTES];
    const int n = BuildSnmpCommand(pCmd, cb, pszCommunity, ab);
    return n < 0 ? Bytes() : Bytes(ab, ab + n);
}

// The chip reply of the simulated printer as a local command answers it.
Bytes ChipReply() {
    // A fresh simulator on each call, so the expected reply is the simulator's own answer to "ii"
    // and does not depend on the printer under test.
    CSimPrinter sim;
    return SimLocalCommand(sim, LUM_CMD_II, sizeof(LUM_CMD_II));
}

class CmdChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        ASSERT_NE(m_window.Get(), nullptr);
        // The machine-wide settings key of this test is private too.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"LumTestMachine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  m_hMachine.Put(), nullptr),
                  ERROR_SUCCESS);
        // From here on, HKEY_LOCAL_MACHINE in this process opens HKCU\LumTestMachine, so
        // LumSnmpCommunity and SetCommunitySetting use the test's key and not the machine's.
        ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hMachine.Get()), ERROR_SUCCESS);
    }
    // Passing nullptr restores the default mapping of HKEY_LOCAL_MACHINE.
    void TearDown() override { RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr); }

    // A failed ASSERT inside this helper ends only the helper; the calling test keeps running.
    void SetPrinter(const wchar_t* pszKind, const wchar_t* pszScenario = L"ready") {
        LumSimPrinter p;
        p.pszKind = pszKind;
        p.pszScenario = pszScenario;
        ASSERT_TRUE(LumSimSetPrinter(kPrinter, p));
    }
    // The byte count includes the terminating null: "lumnet" has 6 characters, so (6 + 1) * 2 = 14
    // bytes.
    void SetCommunitySetting(const wchar_t* psz) {
        CRegKey hKey;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, LUM_SNMP_COMMUNITY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  hKey.Put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(hKey.Get(), LUM_SNMP_COMMUNITY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(psz),
                                 DWORD((wcslen(psz) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // Waits for the worker's reply message and takes the record it announced.
    SendRevData NextReply(CNbCmdChnl& chan, CPosted& posted) {
        // Each call consumes one WM_NBSENDREV message and removes the oldest record, so successive
        // calls walk the replies in the order the requests were queued.
        SendRevData rec;
        EXPECT_TRUE(m_window.Wait(WM_NBSENDREV, posted));
        EXPECT_EQ(chan.GetSendRevData(rec), 1);
        chan.DeleteSendRevData();
        return rec;
    }

    CLumSimSandbox m_sandbox;
    CRegKey m_hMachine;
    CVuZidBase m_base;
    CTestMessageWindow m_window;
};

TEST_F(CmdChannelTest, LocalCommandsAsThePrinterReceivedThem) {
    SetPrinter(L"local");
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    // Channel 4 comes first but the local printer lacks it, so the worker must fall through to the
    // local channel; sizeof gives 12 bytes, three ids counting the 0 entry.
    const DWORD ids[] = {VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL, 0};
    ASSERT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
    EXPECT_EQ(chan.SendIICmd(), 1);
    CPosted p;
    SendRevData rec = NextReply(chan, p);
    EXPECT_EQ(chan.GetSelectedChannel(), VUZID_CHANNEL_LOCAL) << "channel 4 is not the printer's";
    // The message carries the open channel handle in wParam and the reply length in lParam.
    EXPECT_EQ(p.wParam, WPARAM(chan.GetChannelHandle()));
    EXPECT_EQ(int(p.lParam), int(ChipReply().size()));
    EXPECT_EQ(rec.request, Bytes(LUM_CMD_II, LUM_CMD_II + sizeof(LUM_CMD_II)));
    EXPECT_EQ(rec.reply, ChipReply());
    EXPECT_EQ(rec.nResult, int(ChipReply().size()));

    // Two requests are queued before either reply is read; the replies come back in queue order,
    // "ex" first.
    EXPECT_EQ(chan.SendEXCmd(), 1);
    const uint8_t kHost[] = {'D', 'o', 'c'};
    EXPECT_EQ(chan.ResetPrinterRJ(0x01020304, 5, kHost, int(sizeof kHost)), 1);
    rec = NextReply(chan, p);
    EXPECT_EQ(rec.request, Bytes(LUM_CMD_EX, LUM_CMD_EX + sizeof(LUM_CMD_EX)));
    rec = NextReply(chan, p);
    // The third byte counts the bytes after the first four: 13 − 4 = 9, that is 3 data bytes + 6;
    // the job id 0x01020304 follows the type byte 5, low byte first.
    const Bytes kRj = {0x72, 0x6A, 0x09, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 'D', 'o', 'c'};
    EXPECT_EQ(rec.request, kRj);
    EXPECT_EQ(rec.reply, (Bytes{'r', 'j', ':', 'O', 'K', ';'}));
    // Joining the worker before reading LumSimReceived makes the list of received commands
    // complete.
    chan.EndBlockingThread(1);

    const auto received = LumSimReceived(kPrinter);
    // Exactly three, so trying channel 4 first sent nothing to the printer.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], Bytes(LUM_CMD_II, LUM_CMD_II + sizeof(LUM_CMD_II)));
    EXPECT_EQ(received[1], Bytes(LUM_CMD_EX, LUM_CMD_EX + sizeof(LUM_CMD_EX)));
    EXPECT_EQ(received[2], kRj);
}

// The job host information holds 32 data bytes: more are cut at the field.
TEST_F(CmdChannelTest, JobResetDataIsClampedToItsField) {
    SetPrinter(L"local");
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    const DWORD ids[] = {VUZID_CHANNEL_LOCAL, 0};
    ASSERT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
    // 300 bytes against a 32-byte field: only LUM_JOBHOST_DATA_MAX bytes go out, giving 10 + 32 =
    // 42 request bytes and a count byte of 32 + 6 = 38.
    Bytes host(300, 'h');
    EXPECT_EQ(chan.ResetPrinterRJ(7, 1, host.data(), int(host.size())), 1);
    CPosted p;
    const SendRevData rec = NextReply(chan, p);
    ASSERT_EQ(rec.request.size(), 10u + LUM_JOBHOST_DATA_MAX);
    EXPECT_EQ(rec.request[2], uint8_t(LUM_JOBHOST_DATA_MAX + 6));
    EXPECT_EQ(rec.reply, (Bytes{'r', 'j', ':', 'O', 'K', ';'})) << "the printer takes the length as consistent";
    chan.EndBlockingThread(1);
}

// A print server with D4: channel 4, the wrapped "st" test, then the wrapped
// "ii" whose answer carries the chip reply behind the server's status byte.
TEST_F(CmdChannelTest, NetworkCommandRoundTripsThroughSnmp) {
    SetPrinter(L"network");
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    const DWORD ids[] = {VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL, 0};
    ASSERT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
    // The print-server test runs when the worker opens channel 4; the "ii"
    // takes its wrapped form only once the type is known.
    lumtest::WaitUntil([&] { return chan.GetPrintServerType() != -1; }, lumtest::QuickMs());
    // The wait ends on any type other than -1 or when its budget runs out; this then requires type
    // 1, a server that answers D4.
    ASSERT_EQ(chan.GetPrintServerType(), 1);
    EXPECT_EQ(chan.GetSelectedChannel(), VUZID_CHANNEL_NETWORK);
    EXPECT_EQ(chan.SendIICmd(), 1);
    CPosted p;
    const SendRevData rec = NextReply(chan, p);
    EXPECT_EQ(rec.request, Wrapped(LUM_CMD_II, sizeof(LUM_CMD_II)));
    // The simulated server puts its status byte before the chip reply; the channel returns only
    // the bytes after it.
    EXPECT_EQ(rec.reply, ChipReply()) << "the value without the server's status byte";
    EXPECT_EQ(int(p.lParam), int(ChipReply().size()));
    EXPECT_EQ(p.wParam, WPARAM(chan.GetChannelHandle()));
    chan.EndBlockingThread(1);
    const auto received = LumSimReceived(kPrinter);
    // Two packets: the "st" test made when the worker opened channel 4, then the "ii".
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], Wrapped(LUM_CMD_ST, sizeof(LUM_CMD_ST))) << "the D4 test";
    EXPECT_EQ(received[1], Wrapped(LUM_CMD_II, sizeof(LUM_CMD_II)));
}

// Selects channel 4 at construction and closes the channel in its destructor, so it is closed
// however the test ends.
class CNetworkChannel {
public:
    explicit CNetworkChannel(CVuZidBase& base) : chan(VUZID_NAME_PRINTER, kPrinter, VUZID_CHANNEL_NETWORK, &base) {}
    ~CNetworkChannel() { chan.CloseChannel(); }
    CNbCmdChnl chan;
};

TEST_F(CmdChannelTest, SnmpErrorStatusAndBindingCountGiveNoReply) {
    SetPrinter(L"network");
    CNetworkChannel net(m_base);
    CNbCmdChnl& chan = net.chan;
    ASSERT_TRUE(chan.IsChannel4());
    ASSERT_GT(chan.OpenChannel(), 0);
    ASSERT_EQ(chan.CheckPrintServer(), 1);

    CReplyBytes reply;
    const int nOk = chan.GetPrinterStatus(reply);
    CSimPrinter sim;
    // The SNMP answer, once unwrapped, must equal what the simulator answers on the local channel.
    const Bytes status = SimStatusReply(sim, VUZID_CHANNEL_LOCAL);
    ASSERT_EQ(nOk, int(status.size()));
    EXPECT_EQ(Bytes(reply.get(), reply.get() + nOk), status);
    EXPECT_EQ(chan.GetLastSnmpError(), 0);

    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorStatus", 2));
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorIndex", 1));
    EXPECT_EQ(chan.GetPrinterStatus(reply), 0);
    // reply still held the earlier status, so this shows that a failed call clears it.
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(chan.GetLastSnmpError(), 2) << "the error status is kept";

    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorStatus", 0));
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorIndex", 3));
    // With status 0 and index 3 the call still fails, and the kept error is the status, which now
    // reads 0.
    EXPECT_EQ(chan.GetPrinterStatus(reply), 0) << "an error index alone fails too";
    EXPECT_EQ(chan.GetLastSnmpError(), 0);

    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorIndex", 0));
    // The answer must carry exactly one variable binding; two make the call return 0 and clear the
    // reply.
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpBindings", 2));
    EXPECT_EQ(chan.GetPrinterStatus(reply), 0) << "two bindings are rejected";
    EXPECT_EQ(reply, nullptr);

    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpBindings", 1));
    EXPECT_EQ(chan.GetPrinterStatus(reply), int(status.size())) << "and a clean answer works again";
}

// A server that lists D4 but does not answer it: type 0, and the job reset
// goes in the non-D4 form, whose one-byte answer is no reply.
TEST_F(CmdChannelTest, NonD4JobResetAndOneByteValue) {
    SetPrinter(L"network");
    // Error status 5 makes the "st" test in CheckPrintServer fail, so a server that lists D4 is
    // typed 0.
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorStatus", 5));   // the D4 test fails
    CNetworkChannel net(m_base);
    CNbCmdChnl& chan = net.chan;
    ASSERT_GT(chan.OpenChannel(), 0);
    EXPECT_EQ(chan.CheckPrintServer(), 0);
    // Clearing the error and the received list leaves only the job reset in LumSimReceived.
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SnmpErrorStatus", 0));
    ASSERT_TRUE(LumSimDeleteValue(kPrinter, L"Received"));

    CCallbackSink sink;
    // The callback form with no window: the completion reaches sink, with the same message code a
    // window would get.
    ASSERT_EQ(chan.StartBlockingThread(nullptr, CCallbackSink::Callback, &sink), 1);
    const uint8_t kHost[] = {'A', 'B'};
    EXPECT_EQ(chan.ResetPrinterRJ(0x01020304, 5, kHost, 2), 1);
    ASSERT_TRUE(sink.WaitOne());
    chan.EndBlockingThread(1);
    const auto seen = sink.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].uMsg, WM_NBSENDREV);
    EXPECT_EQ(int(seen[0].lParam), 0) << "a value of exactly one byte is no reply";
    EXPECT_EQ(seen[0].wParam, WPARAM(chan.GetChannelHandle()));
    uint8_t ab[LUM_CMD_MAX_BYTES];
    // The expected packet is the non-D4 network form, built by the free function with the default
    // community.
    const int n = BuildNetWkRJcommand(0x01020304, 5, kHost, 2, "kestra", ab);
    const auto received = LumSimReceived(kPrinter);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes(ab, ab + n));
}

TEST_F(CmdChannelTest, CommunityComesFromTheSetting) {
    // The cases share one registry value and run in order: the first writes nothing, so its
    // default comes from an absent value; each later case overwrites it. The last string is 70
    // digits, over the 64-character limit.
    struct { const wchar_t* pszSetting; std::string expected; } cases[] = {
        {nullptr, "kestra"},
        {L"lumnet", "lumnet"},
        {L"two words", "kestra"},   // a blank is no community character
        {L"", "kestra"},
        {L"0123456789012345678901234567890123456789012345678901234567890123456789", "kestra"},   // 70 > 64
    };
    for (const auto& c : cases) {
        if (c.pszSetting) SetCommunitySetting(c.pszSetting);
        EXPECT_EQ(LumSnmpCommunity(), c.expected);
    }
    // A print server that knows only "lumnet" answers a channel that uses the setting.
    SetCommunitySetting(L"lumnet");
    SetPrinter(L"network");
    // The simulated server now answers only packets carrying "lumnet", so CheckPrintServer
    // returning 1 shows the channel used the setting.
    ASSERT_TRUE(LumSimSetString(kPrinter, L"Community", L"lumnet"));
    CNetworkChannel net(m_base);
    // The community is taken from the setting when the channel is constructed, before any open.
    EXPECT_EQ(net.chan.GetCommunity(), "lumnet");
    ASSERT_GT(net.chan.OpenChannel(), 0);
    EXPECT_EQ(net.chan.CheckPrintServer(), 1);
    // at(0) throws when nothing was received, which gtest reports as a failure.
    EXPECT_EQ(LumSimReceived(kPrinter).at(0), Wrapped(LUM_CMD_ST, sizeof(LUM_CMD_ST), "lumnet"));
}

TEST_F(CmdChannelTest, SendFailurePostsZeroHandleAndTheResult) {
    SetPrinter(L"local");
    // The simulator's send result becomes the outcome: the record keeps -3 with no reply bytes,
    // and wParam is 0 instead of the handle.
    ASSERT_TRUE(LumSimSetNumber(kPrinter, L"SendResult", -3));
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    const DWORD ids[] = {VUZID_CHANNEL_LOCAL, 0};
    ASSERT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
    chan.SendIICmd();
    CPosted p;
    const SendRevData rec = NextReply(chan, p);
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(int(p.lParam), -3);
    EXPECT_EQ(rec.nResult, -3);
    EXPECT_TRUE(rec.reply.empty());
    chan.EndBlockingThread(1);
}

// A list whose only channel the printer lacks keeps retrying; ending the
// thread leaves the waiting request unsent and both queues empty.
TEST_F(CmdChannelTest, UnopenableListRetriesAndEndingDropsTheQueue) {
    // The network kind has only channel 4 and the list offers only the local channel, so the
    // worker never opens one and the request queued before the start keeps waiting.
    SetPrinter(L"network");   // has channel 4 only
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    const DWORD ids[] = {VUZID_CHANNEL_LOCAL, 0};
    EXPECT_EQ(chan.SendIICmd(), 1);
    ASSERT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 1);
    // A second start while the first thread runs returns 0.
    EXPECT_EQ(chan.StartBlockingThread(m_window.Get(), ids, int(sizeof(ids))), 0) << "one already runs";
    lumtest::Pause(lumtest::QuietMs());   // the worker keeps retrying meanwhile; nothing may be sent
    EXPECT_EQ(chan.PendingRequests(), 1u);
    chan.EndBlockingThread(1);
    // Ending the thread empties both queues, so the unsent request is dropped and not sent later.
    EXPECT_EQ(chan.PendingRequests(), 0u);
    SendRevData rec;
    EXPECT_EQ(chan.GetSendRevData(rec), 0);
    EXPECT_TRUE(LumSimReceived(kPrinter).empty());
    EXPECT_TRUE(m_window.Drain().empty());
    // A handle below 1: no channel was left open.
    EXPECT_LT(chan.GetChannelHandle(), 1);
}

TEST_F(CmdChannelTest, IdListStaysTerminatedWhateverSizeIsGiven) {
    const DWORD ids[] = {0x11, 0x22, 0x33};
    // Only cb / 4 whole ids are taken: 6 gives one, 3 gives none, and zero or negative sizes give
    // none; the 0 entry is appended in every case.
    struct { int cb; std::vector<DWORD> expected; } cases[] = {
        {0, {0}}, {-8, {0}}, {3, {0}}, {4, {0x11, 0}}, {6, {0x11, 0}}, {12, {0x11, 0x22, 0x33, 0}},
    };
    for (const auto& c : cases) {
        CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
        // The thread starts without a window even when the list holds only the 0 entry.
        ASSERT_EQ(chan.StartBlockingThread(nullptr, ids, c.cb), 1);
        chan.EndBlockingThread(1);
        EXPECT_EQ(chan.GetChannelIds(), c.expected) << c.cb;
        EXPECT_EQ(chan.GetPollMs(), 1000u);
    }
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    ASSERT_EQ(chan.StartBlockingThread(nullptr, nullptr, 64), 1) << "a size without ids adds none";
    chan.EndBlockingThread(1);
    EXPECT_EQ(chan.GetChannelIds(), std::vector<DWORD>{0});
}

// Nothing was opened, so the send and the "ex" query both return VUZID_E_NOHANDLE, and the reply
// stays null.
TEST_F(CmdChannelTest, NoHandleNoSend) {
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, 0, &m_base);
    CReplyBytes reply;
    EXPECT_EQ(chan.CommonNBSend(LUM_CMD_II, sizeof(LUM_CMD_II), reply), VUZID_E_NOHANDLE);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(chan.GetVrexReplacementReset(reply), VUZID_E_NOHANDLE);
    // Constructed with channel 0, nothing is selected, so it is not channel 4.
    EXPECT_EQ(chan.CheckPrintServer(), -1) << "not channel 4";
}

TEST_F(CmdChannelTest, ReplacementResetByChannel) {
    SetPrinter(L"local");
    // The local channel is opened directly with no worker, so "ex" goes out unwrapped.
    CNbCmdChnl chan(VUZID_NAME_PRINTER, kPrinter, VUZID_CHANNEL_LOCAL, &m_base);
    ASSERT_GT(chan.OpenChannel(), 0);
    CReplyBytes reply;
    CSimPrinter sim;
    // The expected acknowledgement is a fresh simulator's answer to a local "ex"; it must be
    // non-empty, or the comparison below would check nothing.
    const Bytes ack = SimLocalCommand(sim, LUM_CMD_EX, sizeof(LUM_CMD_EX));
    ASSERT_FALSE(ack.empty());
    EXPECT_EQ(chan.GetVrexReplacementReset(reply), int(ack.size())) << "the printer acknowledges \"ex\"";
    EXPECT_EQ(Bytes(reply.get(), reply.get() + ack.size()), ack);
    // The last packet the printer received is the bare "ex", with no SNMP wrapping.
    EXPECT_EQ(LumSimReceived(kPrinter).back(), Bytes(LUM_CMD_EX, LUM_CMD_EX + sizeof(LUM_CMD_EX)));
}

}  // namespace
