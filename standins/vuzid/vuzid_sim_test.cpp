// The simulated printer's own contract, checked before anything is built on
// it: entry points, the two-call protocol, what each kind of printer lists and
// answers, that state is read afresh on every call, and the call counters.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "monitor/printerproto.h"
#include "monitor/vuzidapi.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"

namespace {

// Loads the simulator library by file name and binds each entry point through GetProcAddress. Its
// helpers wrap the size-query-then-fill protocol, so a test gets a list, device id, status or
// reply in one call.
struct CSimLib {
    HMODULE hMod = nullptr;
    PFN_NBInitialize pInit = nullptr;
    PFN_NBRelease pRelease = nullptr;
    PFN_NBGetAvailableChannel pChannels = nullptr;
    PFN_NBGetDeviceID pDeviceId = nullptr;
    PFN_NBOpenChannel pOpen = nullptr;
    PFN_NBCloseChannel pClose = nullptr;
    PFN_NBGetStatus pStatus = nullptr;
    PFN_NBSend pSend = nullptr;
    PFN_NBReceive pReceive = nullptr;

    // If LoadLibraryW fails, hMod and every function pointer stay null. SetUp asserts on hMod, so
    // no test calls through a null pointer. A name the library does not export leaves only that
    // pointer null.
    explicit CSimLib(const wchar_t* pszFile = L"VUZID.DLL") {
        hMod = LoadLibraryW(pszFile);
        if (!hMod) return;
        pInit = VuZidFnCast<PFN_NBInitialize>(GetProcAddress(hMod, "NBInitialize"));
        pRelease = VuZidFnCast<PFN_NBRelease>(GetProcAddress(hMod, "NBRelease"));
        pChannels = VuZidFnCast<PFN_NBGetAvailableChannel>(GetProcAddress(hMod, "NBGetAvailableChannel"));
        pDeviceId = VuZidFnCast<PFN_NBGetDeviceID>(GetProcAddress(hMod, "NBGetDeviceID"));
        pOpen = VuZidFnCast<PFN_NBOpenChannel>(GetProcAddress(hMod, "NBOpenChannel"));
        pClose = VuZidFnCast<PFN_NBCloseChannel>(GetProcAddress(hMod, "NBCloseChannel"));
        pStatus = VuZidFnCast<PFN_NBGetStatus>(GetProcAddress(hMod, "NBGetStatus"));
        pSend = VuZidFnCast<PFN_NBSend>(GetProcAddress(hMod, "NBSend"));
        pReceive = VuZidFnCast<PFN_NBReceive>(GetProcAddress(hMod, "NBReceive"));
    }
    ~CSimLib() {
        if (hMod) FreeLibrary(hMod);
    }
    // Copying is deleted so only one object ever frees a given module handle.
    CSimLib(const CSimLib&) = delete;
    CSimLib& operator=(const CSimLib&) = delete;

    // The first call passes no buffer and must return VUZID_E_SIZE with the byte count in cb. The
    // list gets cb / sizeof(ChannelEntry) entries and the second call fills it. For example, two
    // channels give cb = 2 * sizeof(ChannelEntry) and a two-entry list. A non-positive fill
    // result, or any first result other than VUZID_E_SIZE, returns an empty vector; the raw result
    // goes out through pnResult when one is given.
    std::vector<ChannelEntry> Channels(const char* pszName, int32_t* pnResult = nullptr) {
        uint32_t cb = 0;
        int32_t n = pChannels(VUZID_NAME_PRINTER, pszName, nullptr, &cb);
        if (n == VUZID_E_SIZE) {
            std::vector<ChannelEntry> list(cb / sizeof(ChannelEntry));
            n = pChannels(VUZID_NAME_PRINTER, pszName, list.data(), &cb);
            if (pnResult) *pnResult = n;
            return n > 0 ? list : std::vector<ChannelEntry>();
        }
        if (pnResult) *pnResult = n;
        return {};
    }
    std::string DeviceId(const char* pszName) {
        uint32_t cb = 0;
        if (pDeviceId(VUZID_NAME_PRINTER, pszName, nullptr, &cb) != VUZID_E_SIZE) return {};
        // One spare zero byte keeps the text terminated if the library writes exactly cb bytes.
        // Returning s.c_str() builds a new string that stops at the first zero, which drops the
        // padding.
        std::string s(cb + 1, '\0');
        if (pDeviceId(VUZID_NAME_PRINTER, pszName, s.data(), &cb) < 0) return {};
        return s.c_str();
    }
    // Whole status exchange; the first result is kept for the caller.
    std::vector<uint8_t> Status(int32_t h, int32_t* pnFirst = nullptr) {
        uint32_t cb = 0;
        const int32_t n = pStatus(h, nullptr, &cb);
        // pnFirst is written before any check, so callers see a forced 0 or a negative code even
        // though the vector then comes back empty.
        if (pnFirst) *pnFirst = n;
        if (n != VUZID_E_SIZE) return {};
        std::vector<uint8_t> v(cb + 1, 0);
        const int32_t n2 = pStatus(h, v.data(), &cb);
        if (n2 <= 0) return {};
        // The vector is cut to the byte count the fill call returns. A zero or negative result
        // returned empty just above.
        v.resize(size_t(n2));
        return v;
    }
    // A reply is there as soon as the command is sent; without one the
    // printer's own receive wait ("ReceiveWaitMs") ends the call first.
    std::vector<uint8_t> Exchange(int32_t h, const uint8_t* pb, size_t cb, int32_t* pnResult = nullptr) {
        // A short send is only a nonfatal expectation, so the receive still runs afterwards.
        EXPECT_EQ(pSend(h, pb, uint32_t(cb)), int32_t(cb));
        uint32_t cbReply = 0;
        // Both receives wait at most QuickMs(). pnResult ends as the second result after a
        // VUZID_E_SIZE. Otherwise it keeps the first result, for example VUZID_E_TIMEOUT when
        // nothing answers.
        const int32_t n = pReceive(h, nullptr, &cbReply, lumtest::QuickMs());
        if (pnResult) *pnResult = n;
        if (n != VUZID_E_SIZE) return {};
        std::vector<uint8_t> v(cbReply + 1, 0);
        const int32_t n2 = pReceive(h, v.data(), &cbReply, lumtest::QuickMs());
        if (pnResult) *pnResult = n2;
        v.resize(cbReply);
        return v;
    }
};

// The bytes are copied as they are, zero bytes included, so find and rfind also work on binary
// replies.
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class SimTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so the library loads after the sandbox and
    // counters exist. Each test stops at once if any of the three did not come up.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        ASSERT_TRUE(m_counters.IsValid());
        ASSERT_NE(m_lib.hMod, nullptr);
    }
    CLumSimSandbox m_sandbox;
    CLumSimCounters m_counters;
    CSimLib m_lib;
};

// Every entry that VuZidEntryName lists must be exported under its plain name. The second build,
// VUZIDLACK.DLL, must lack NBSetOption but still export NBGetOption.
TEST_F(SimTest, ExportsEveryEntryPointByPlainName) {
    for (int e = 0; e < VUZID_ENTRY_COUNT; ++e)
        EXPECT_NE(GetProcAddress(m_lib.hMod, VuZidEntryName(e)), nullptr) << VuZidEntryName(e);
    CSimLib lack(L"VUZIDLACK.DLL");
    ASSERT_NE(lack.hMod, nullptr);
    EXPECT_EQ(GetProcAddress(lack.hMod, "NBSetOption"), nullptr);
    EXPECT_NE(GetProcAddress(lack.hMod, "NBGetOption"), nullptr);
}

// A null buffer and a one-entry buffer both get VUZID_E_SIZE with the two-entry size written back.
// Only a big enough buffer returns the entry count 2. A null size pointer and an unknown name kind
// (7) both give -2.
TEST_F(SimTest, TwoCallProtocolForChannelList) {
    uint32_t cb = 0;
    EXPECT_EQ(m_lib.pChannels(VUZID_NAME_PRINTER, "P1", nullptr, &cb), VUZID_E_SIZE);
    EXPECT_EQ(cb, 2 * sizeof(ChannelEntry));
    ChannelEntry small[1] = {};
    uint32_t cbSmall = sizeof(small);
    EXPECT_EQ(m_lib.pChannels(VUZID_NAME_PRINTER, "P1", small, &cbSmall), VUZID_E_SIZE) << "too small a buffer";
    EXPECT_EQ(cbSmall, cb);
    ChannelEntry list[2] = {};
    EXPECT_EQ(m_lib.pChannels(VUZID_NAME_PRINTER, "P1", list, &cb), 2);
    EXPECT_EQ(list[0].dwChannel, VUZID_CHANNEL_LOCAL);
    EXPECT_EQ(m_lib.pChannels(VUZID_NAME_PRINTER, "P1", nullptr, nullptr), -2) << "no size pointer";
    EXPECT_EQ(m_lib.pChannels(7, "P1", nullptr, &cb), -2) << "unknown name kind";
}

// One row per printer kind: the channel entries expected, in order, and whether the device id
// contains "D4".
struct CKindCase {
    const wchar_t* pszKind;
    std::vector<ChannelEntry> expected;
    bool fD4;
};

// LumSimSetPrinter is called for the same name on every pass. Only dwChannel and wMode are
// compared; the third field of each entry is not checked.
TEST_F(SimTest, ChannelListAndDeviceIdByKind) {
    const CKindCase cases[] = {
        {L"local", {{0x10000005, 0x0007, 0}, {0x10010003, 0x0004, 0}}, false},
        {L"network", {{4, 0x8007, 0}}, true},
        {L"networkplain", {{4, 0x8007, 0}}, false},
        {L"shared", {{0x02000001, 0x0004, 0}}, false},
    };
    for (const auto& c : cases) {
        LumSimPrinter p;
        p.pszKind = c.pszKind;
        p.pszModel = L"LM-777";
        ASSERT_TRUE(LumSimSetPrinter(L"Kind Printer", p));
        const auto list = m_lib.Channels("Kind Printer");
        ASSERT_EQ(list.size(), c.expected.size()) << c.pszKind;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].dwChannel, c.expected[i].dwChannel) << c.pszKind;
            EXPECT_EQ(list[i].wMode, c.expected[i].wMode) << c.pszKind;
        }
        const std::string id = m_lib.DeviceId("Kind Printer");
        EXPECT_NE(id.find("MDL:LM-777;"), std::string::npos) << id;
        EXPECT_EQ(id.find("D4") != std::string::npos, c.fD4) << id;
    }
}

// pszExpected is matched as a substring, so a row lists only the fields that tell its scenario
// apart.
struct CStatusCase {
    const wchar_t* pszScenario;
    uint32_t dwChannel;
    const wchar_t* pszForm;
    const char* pszExpected;   // text the reply must hold
};

TEST_F(SimTest, StatusReplyForEachScenarioAndForm) {
    const CStatusCase cases[] = {
        {L"ready", 0x10000005, L"text", "@BDC ST\r\nST:04;IQ:50413223;"},
        {L"printing", 0x10000005, L"text", "ST:03;"},
        {L"inklow", 0x10000005, L"text", "ST:04;IQ:50410523;WR:43;"},
        {L"inkout", 0x10000005, L"text", "ST:00;ER:05;IQ:50003223;"},
        {L"nopaper", 0x10000005, L"text", "ST:00;ER:06;"},
        {L"jam", 0x10000005, L"text", "ST:00;ER:04;"},
        {L"ready", 0x10010003, L"binary", "@BDC ST\r\nST:04;"},   // this channel always answers in text
        {L"ready", 0x10000005, L"binary", "@BDC ST2\r\n"},
    };
    for (const auto& c : cases) {
        LumSimPrinter p;
        p.pszScenario = c.pszScenario;
        ASSERT_TRUE(LumSimSetPrinter(L"Status Printer", p));
        ASSERT_TRUE(LumSimSetString(L"Status Printer", L"Form", c.pszForm));
        // Each row opens its own handle and closes it before the next row.
        const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Status Printer", c.dwChannel);
        ASSERT_GT(h, 0);
        const std::string reply = Text(m_lib.Status(h));
        EXPECT_NE(reply.find(c.pszExpected), std::string::npos) << reply;
        // Only text replies start with "@BDC ST\r\n". The binary header has '2' after ST, so
        // binary replies skip the end-mark check.
        if (reply.rfind("@BDC ST\r\n", 0) == 0) {
            EXPECT_EQ(uint8_t(reply.back()), 0x0C) << "text form ends with its mark";
        }
        EXPECT_EQ(m_lib.pClose(h), 0);
    }
}

// Bytes 10 and 11 hold a little-endian length L of everything after byte 11. Records follow, each
// a type byte, a length byte n, then n data bytes.
TEST_F(SimTest, BinaryStatusRecordsAreWellFormed) {
    LumSimPrinter p;
    p.pszScenario = L"printing";
    p.pszInk = L"90,NA,RE,CI";
    ASSERT_TRUE(LumSimSetPrinter(L"Bin", p));
    ASSERT_TRUE(LumSimSetNumber(L"Bin", L"JobId", 0x01020304));
    ASSERT_TRUE(LumSimSetNumber(L"Bin", L"Progress", 40));
    ASSERT_TRUE(LumSimSetNumber(L"Bin", L"LogoWord", 0x0001));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Bin", 0x10000005);
    const std::vector<uint8_t> v = m_lib.Status(h);
    ASSERT_GT(v.size(), 12u);
    const size_t L = v[10] | (v[11] << 8);
    ASSERT_EQ(L, v.size() - 12) << "L counts the record bytes after byte 11";
    std::vector<uint8_t> types, levels;
    uint32_t dwJob = 0;
    // Each step asserts that both the header and the whole record fit in v before reading them. A
    // bad length therefore stops the test instead of reading past the end.
    for (size_t off = 12; off < v.size();) {
        ASSERT_LE(off + 2, v.size());
        const uint8_t type = v[off], n = v[off + 1];
        ASSERT_LE(off + 2 + n, v.size());
        types.push_back(type);
        if (type == 0x0F)
            for (size_t i = off + 3; i + 2 < off + 2 + n + 1; i += 3) levels.push_back(v[i + 2]);
        // Record 0x19 holds a little-endian 32-bit job id starting one byte into its data. The top
        // byte is widened to uint32_t before the 24-bit shift.
        if (type == 0x19) dwJob = v[off + 3] | v[off + 4] << 8 | v[off + 5] << 16 | uint32_t(v[off + 6]) << 24;
        off += 2 + n;
    }
    // The order of the record types is checked, not just their presence.
    EXPECT_EQ(types, (std::vector<uint8_t>{0x01, 0x0F, 0x19, 0x1F, 0x26, 0x24}));
    EXPECT_EQ(levels, (std::vector<uint8_t>{90, 0x6E, 0x72, 0x69}));
    EXPECT_EQ(dwJob, 0x01020304u);
    m_lib.pClose(h);
}

TEST_F(SimTest, SharedPrinterAnswersShortForm) {
    LumSimPrinter p;
    p.pszKind = L"shared";
    p.pszScenario = L"jam";
    ASSERT_TRUE(LumSimSetPrinter(L"Shared", p));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Shared", VUZID_CHANNEL_SHARED);
    ASSERT_GT(h, 0);
    // A shared printer answers with a fixed eight-byte reply, not the text or binary form.
    EXPECT_EQ(m_lib.Status(h), (std::vector<uint8_t>{'h', 'b', 'm', 0xFE, 0x01, 6, 0xFF, 0x00}));
    m_lib.pClose(h);
    // Opening it on a channel it does not list must return 0 or less.
    EXPECT_LE(m_lib.pOpen(VUZID_NAME_PRINTER, "Shared", VUZID_CHANNEL_LOCAL), 0) << "a channel it does not list";
}

// The handle is opened before Form is set, and Scenario changes between calls on that same handle.
// Each change shows in the next status. With "noanswer" the size query returns 0 and Status comes
// back empty.
TEST_F(SimTest, StateIsReadOnEveryCall) {
    ASSERT_TRUE(LumSimSetPrinter(L"Live", LumSimPrinter{}));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Live", 0x10000005);
    ASSERT_TRUE(LumSimSetString(L"Live", L"Form", L"text"));
    EXPECT_NE(Text(m_lib.Status(h)).find("ST:04;"), std::string::npos);
    ASSERT_TRUE(LumSimSetString(L"Live", L"Scenario", L"nopaper"));
    EXPECT_NE(Text(m_lib.Status(h)).find("ER:06;"), std::string::npos);
    ASSERT_TRUE(LumSimSetString(L"Live", L"Scenario", L"noanswer"));
    // Preset to 99, so reading back 0 proves the call wrote it.
    int32_t nFirst = 99;
    EXPECT_TRUE(m_lib.Status(h, &nFirst).empty());
    EXPECT_EQ(nFirst, 0) << "no status";
    m_lib.pClose(h);
}

TEST_F(SimTest, ScriptedStatusResultsAndLibraryErrors) {
    ASSERT_TRUE(LumSimSetPrinter(L"Script", LumSimPrinter{}));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Script", 0x10000005);
    // StatusResult forces the first status result, both 0 and a negative code.
    for (int forced : {0, -17}) {
        ASSERT_TRUE(LumSimSetNumber(L"Script", L"StatusResult", forced));
        int32_t nFirst = 99;
        m_lib.Status(h, &nFirst);
        EXPECT_EQ(nFirst, forced);
    }
    // "liberror" makes the channel list return the LibError value with an empty list.
    ASSERT_TRUE(LumSimSetString(L"Script", L"Scenario", L"liberror"));
    ASSERT_TRUE(LumSimSetNumber(L"Script", L"LibError", -7));
    int32_t n = 0;
    EXPECT_TRUE(m_lib.Channels("Script", &n).empty());
    EXPECT_EQ(n, -7);
    m_lib.pClose(h);
    // The handle is closed first, so the open below is a fresh attempt against an "absent"
    // printer.
    ASSERT_TRUE(LumSimSetString(L"Script", L"Scenario", L"absent"));
    EXPECT_LE(m_lib.pOpen(VUZID_NAME_PRINTER, "Script", 0x10000005), 0);
}

TEST_F(SimTest, LocalCommandsAndChipReply) {
    ASSERT_TRUE(LumSimSetPrinter(L"Cmd", LumSimPrinter{}));
    ASSERT_TRUE(LumSimSetString(L"Cmd", L"ChipLogo", L"NORVA INKS"));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Cmd", 0x10000005);
    ASSERT_GT(h, 0);
    const std::string ii = Text(m_lib.Exchange(h, LUM_CMD_II, sizeof(LUM_CMD_II)));
    EXPECT_EQ(ii.rfind("@BDC PS\r\nII:01;", 0), 0u) << ii;
    // The ChipLogo text comes back as a LOG field followed by the 0x0C end mark.
    EXPECT_NE(ii.find("LOG:NORVA INKS;\x0C"), std::string::npos) << ii;
    // Bytes 2 and 3 read 8, matching the eight bytes after byte 3. rjBad declares 9 but carries
    // seven, so it gets "rj:NA;".
    const uint8_t rj[] = {0x72, 0x6A, 0x08, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0xAA, 0xBB};
    EXPECT_EQ(Text(m_lib.Exchange(h, rj, sizeof(rj))), "rj:OK;");
    const uint8_t rjBad[] = {0x72, 0x6A, 0x09, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0xAA};
    EXPECT_EQ(Text(m_lib.Exchange(h, rjBad, sizeof(rjBad))), "rj:NA;") << "length byte does not match";
    // A print server scripted to be busy answers every job reset so.
    ASSERT_TRUE(LumSimSetString(L"Cmd", L"RjReply", L"rj:BUSY;"));
    EXPECT_EQ(Text(m_lib.Exchange(h, rj, sizeof(rj))), "rj:BUSY;");
    // Deleting RjReply brings back the default "rj:OK;".
    ASSERT_TRUE(LumSimDeleteValue(L"Cmd", L"RjReply"));
    EXPECT_EQ(Text(m_lib.Exchange(h, rj, sizeof(rj))), "rj:OK;");
    EXPECT_EQ(Text(m_lib.Exchange(h, LUM_CMD_ST, sizeof(LUM_CMD_ST))).rfind("@BDC ST2\r\n", 0), 0u);
    uint32_t cb = 0;
    // Every reply has been read by now, so a receive with QuietMs must time out.
    EXPECT_EQ(m_lib.pReceive(h, nullptr, &cb, lumtest::QuietMs()), VUZID_E_TIMEOUT) << "nothing pending";
    m_lib.pClose(h);
    // A status-only channel takes no commands.
    const int32_t hSt = m_lib.pOpen(VUZID_NAME_PRINTER, "Cmd", 0x10010003);
    // Send on this channel must return a negative result.
    EXPECT_LT(m_lib.pSend(hSt, LUM_CMD_II, sizeof(LUM_CMD_II)), 0);
    m_lib.pClose(hSt);
}

// SNMPv1 GetRequest wrapping a command the way the command channel builds it.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& cmd) {
    // Any byte 0x80 or above becomes 0x81 followed by the byte minus 0x80. Every nested length is
    // the escaped length n plus a fixed overhead.
    std::vector<uint8_t> esc;
    for (uint8_t b : cmd) {
        if (b >= 0x80) {
            esc.push_back(0x81);
            esc.push_back(uint8_t(b - 0x80));
        } else {
            esc.push_back(b);
        }
    }
    // The lengths are single bytes, so n + 45 must stay below 256. Example: {0x70, 0x65, 0x9C}
    // escapes to four bytes, so n = 4, the outer length is 49 and the total is 51.
    const uint8_t n = uint8_t(esc.size());
    std::vector<uint8_t> v = {0x30, uint8_t(n + 45), 0x02, 0x01, 0x00, 0x04, 0x06};
    for (int i = 0; i < 6; ++i) v.push_back(uint8_t(LUM_SNMP_COMMUNITY[i]));
    v.insert(v.end(), {0xA0, uint8_t(n + 32), 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30,
                       uint8_t(n + 21), 0x30, uint8_t(n + 19), 0x06, uint8_t(n + 15)});
    v.insert(v.end(), std::begin(LUM_SNMP_OID_PREFIX), std::end(LUM_SNMP_OID_PREFIX));
    v.insert(v.end(), {0x2C, 0x01, 0x01, 0x02, 0x01});
    v.insert(v.end(), esc.begin(), esc.end());
    v.insert(v.end(), {0x05, 0x00});
    // The outer length n + 45 plus its two header bytes gives the total n + 47.
    EXPECT_EQ(v.size(), size_t(n) + 47);
    return v;
}

// A "network" printer answers a wrapped command with a response carrying the printer's reply. A
// "networkplain" printer gets the same request, stays silent, and the receive times out.
TEST_F(SimTest, PrintServerAnswersWrappedCommandsOnlyWithD4) {
    LumSimPrinter p;
    p.pszKind = L"network";
    ASSERT_TRUE(LumSimSetPrinter(L"\\\\server\\queue", p));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "\\\\server\\queue", VUZID_CHANNEL_NETWORK);
    ASSERT_GT(h, 0);
    const std::vector<uint8_t> st(std::begin(LUM_CMD_ST), std::end(LUM_CMD_ST));
    // Each Wrap(st) temporary lasts until the call returns, and both build the same bytes, so data
    // and size agree.
    const std::vector<uint8_t> reply = m_lib.Exchange(h, Wrap(st).data(), Wrap(st).size());
    ASSERT_GT(reply.size(), 40u);
    EXPECT_EQ(reply[0], 0x30);
    const std::string text = Text(reply);
    const size_t at = text.find("@BDC ST2\r\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(reply[at - 1], 0x00) << "leading byte of the value";
    EXPECT_NE(text.find(std::string("\xA2", 1)), std::string::npos) << "GetResponse";
    // A command byte of 0x80 or more travels escaped (0x9C as 81 1C) and
    // still reaches the printer as one command.
    const std::vector<uint8_t> odd = {0x70, 0x65, 0x9C};
    EXPECT_NE(Text(m_lib.Exchange(h, Wrap(odd).data(), Wrap(odd).size())).find("pe:01:;"), std::string::npos);
    m_lib.pClose(h);

    p.pszKind = L"networkplain";
    ASSERT_TRUE(LumSimSetPrinter(L"\\\\server\\queue", p));
    const int32_t h2 = m_lib.pOpen(VUZID_NAME_PRINTER, "\\\\server\\queue", VUZID_CHANNEL_NETWORK);
    int32_t n = 0;
    EXPECT_TRUE(m_lib.Exchange(h2, Wrap(st).data(), Wrap(st).size(), &n).empty());
    EXPECT_EQ(n, VUZID_E_TIMEOUT) << "a print server without D4 stays silent";
    m_lib.pClose(h2);
}

// The job reset a print server without D4 takes: its own object identifier
// (table 40) with the lengths as sub-identifiers, answered with one byte.
TEST_F(SimTest, NonD4JobResetIsAcknowledgedWithOneByte) {
    LumSimPrinter p;
    p.pszKind = L"networkplain";
    ASSERT_TRUE(LumSimSetPrinter(L"Plain", p));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Plain", VUZID_CHANNEL_NETWORK);
    ASSERT_GT(h, 0);
    const std::vector<uint8_t> rj = {0x72, 0x6A, 0x08, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0x11, 0x22};
    // i is 12, the job reset length; rj has no byte of 0x80 or above, so it goes unescaped. The
    // identifier suffix is three bytes longer than Wrap's, so every length is three larger: outer
    // i + 48, total i + 50 = 62.
    const uint8_t i = uint8_t(rj.size()), n = 2;
    std::vector<uint8_t> v = {0x30, uint8_t(i + 48), 0x02, 0x01, 0x00, 0x04, 0x06};
    for (int k = 0; k < 6; ++k) v.push_back(uint8_t(LUM_SNMP_COMMUNITY[k]));
    v.insert(v.end(), {0xA0, uint8_t(i + 35), 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30,
                       uint8_t(i + 24), 0x30, uint8_t(i + 22), 0x06, uint8_t(i + 18)});
    v.insert(v.end(), std::begin(LUM_SNMP_OID_PREFIX), std::end(LUM_SNMP_OID_PREFIX));
    // Two sub-identifiers come from n: n + 13 = 15 and n + 10 = 12.
    v.insert(v.end(), {0x28, 0x01, 0x01, 0x02, uint8_t(n + 13), 0x08, 0x00, uint8_t(n + 10)});
    v.insert(v.end(), rj.begin(), rj.end());
    v.insert(v.end(), {0x05, 0x00});
    ASSERT_EQ(v.size(), size_t(i) + 50);
    const std::vector<uint8_t> reply = m_lib.Exchange(h, v.data(), v.size());
    ASSERT_GE(reply.size(), 3u);
    // The last three reply bytes are the value's type, its length of one, and the byte itself.
    EXPECT_EQ(reply[reply.size() - 3], 0x04) << "OCTET STRING value";
    EXPECT_EQ(reply[reply.size() - 2], 0x01) << "of one byte";
    // A wrong community is ignored, as an agent would.
    std::vector<uint8_t> bad = v;
    // Byte 7 is the first community byte, after the seven header bytes. Changing it leaves every
    // length intact.
    bad[7] = 'x';
    int32_t nResult = 0;
    EXPECT_TRUE(m_lib.Exchange(h, bad.data(), bad.size(), &nResult).empty());
    EXPECT_EQ(nResult, VUZID_E_TIMEOUT);
    m_lib.pClose(h);
}

TEST_F(SimTest, ChipReplyVariants) {
    ASSERT_TRUE(LumSimSetPrinter(L"Chip", LumSimPrinter{}));
    // ChipVersion 0 gives "II:00;" at offset 9, right after the nine-byte "@BDC PS\r\n" header.
    ASSERT_TRUE(LumSimSetNumber(L"Chip", L"ChipVersion", 0));
    const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Chip", VUZID_CHANNEL_LOCAL);
    EXPECT_EQ(Text(m_lib.Exchange(h, LUM_CMD_II, sizeof(LUM_CMD_II))).substr(9, 6), "II:00;");
    const uint8_t ir[] = {0x69, 0x72, 0x01, 0x00, 0x01};
    EXPECT_EQ(Text(m_lib.Exchange(h, ir, sizeof(ir))), "@BDC PS\r\nIR:00640032;\x0C");
    // IrCounts replaces the counts text in the IR reply.
    ASSERT_TRUE(LumSimSetString(L"Chip", L"IrCounts", L"NAVL0032"));
    EXPECT_EQ(Text(m_lib.Exchange(h, ir, sizeof(ir))).substr(9, 12), "IR:NAVL0032;");
    const uint8_t pe[] = {0x70, 0x65, 0x01, 0x00, 0x01};
    EXPECT_EQ(Text(m_lib.Exchange(h, pe, sizeof(pe))), "pe:01:;") << "maintenance commands are acknowledged";
    // ChipMalformed cuts the II reply short after "II:0".
    ASSERT_TRUE(LumSimSetNumber(L"Chip", L"ChipMalformed", 1));
    EXPECT_EQ(Text(m_lib.Exchange(h, LUM_CMD_II, sizeof(LUM_CMD_II))), "@BDC PS\r\nII:0");
    ASSERT_TRUE(LumSimSetString(L"Chip", L"Scenario", L"noanswer"));
    int32_t n = 0;
    EXPECT_TRUE(m_lib.Exchange(h, LUM_CMD_II, sizeof(LUM_CMD_II), &n).empty());
    EXPECT_EQ(n, VUZID_E_TIMEOUT);
    m_lib.pClose(h);
}

// Counters live outside the library, so they outlast FreeLibrary. After one load and unload,
// Detach reads 1, and Channels' two-call protocol counts as two calls. A second load with no Reset
// between brings Attach and Initialize to 2.
TEST(SimCounters, SurviveUnloadAndReload) {
    CLumSimSandbox sandbox;
    CLumSimCounters counters;
    ASSERT_TRUE(counters.IsValid());
    counters.Reset();
    {
        CSimLib lib;
        ASSERT_NE(lib.hMod, nullptr);
        lib.pInit();
        lib.Channels("Count");
        lib.pRelease();
    }
    EXPECT_EQ(counters.Detach(), 1);
    EXPECT_EQ(counters.Calls(VUZID_NBInitialize), 1);
    EXPECT_EQ(counters.Calls(VUZID_NBGetAvailableChannel), 2) << "two-call protocol: two calls";
    EXPECT_EQ(counters.Calls(VUZID_NBRelease), 1);
    {
        CSimLib lib;
        lib.pInit();
    }
    EXPECT_EQ(counters.Attach(), 2);
    EXPECT_EQ(counters.Calls(VUZID_NBInitialize), 2);
}

// The shut-off record of a binary reply: the mode byte, -1 without one.
int ShutOffModeOf(const std::vector<uint8_t>& v) {
    // Records are walked from byte 12 until a header or record would run past the end. The result
    // is the last byte of record 0x26 if it has exactly 5 data bytes. It is -2 for any other
    // length and -1 when there is no such record.
    for (size_t off = 12; off + 2 <= v.size() && off + 2 + v[off + 1] <= v.size(); off += 2 + v[off + 1])
        if (v[off] == 0x26) return v[off + 1] == 5 ? v[off + 6] : -2;
    return -1;
}

TEST_F(SimTest, BinaryRepliesCarryTheShutOffRecordUnlessToldNone) {
    // nSet -1 sets no number. pszSet stores ShutOffMode as a string instead. nMode is what
    // ShutOffModeOf must return.
    struct CCase { const wchar_t* pszScenario; int nSet; const wchar_t* pszSet; int nMode; };
    const CCase cases[] = {
        {L"ready", -1, nullptr, 0},   // nothing set: mode 0, the levels are shown
        {L"inklow", -1, nullptr, 0},
        {L"ready", 1, nullptr, 1},
        {L"printing", 2, nullptr, 2},
        {L"ready", -1, L"none", -1},   // the reply without the record
        {L"jam", -1, L"none", -1},
    };
    for (const CCase& c : cases) {
        LumSimPrinter p;
        p.pszScenario = c.pszScenario;
        // Clearing first keeps a ShutOffMode from the previous row from carrying over.
        ASSERT_TRUE(LumSimClear(L"Off"));
        ASSERT_TRUE(LumSimSetPrinter(L"Off", p));
        if (c.nSet >= 0) {
            ASSERT_TRUE(LumSimSetNumber(L"Off", L"ShutOffMode", c.nSet));
        }
        if (c.pszSet) {
            ASSERT_TRUE(LumSimSetString(L"Off", L"ShutOffMode", c.pszSet));
        }
        const int32_t h = m_lib.pOpen(VUZID_NAME_PRINTER, "Off", 0x10000005);
        ASSERT_GT(h, 0);
        EXPECT_EQ(ShutOffModeOf(m_lib.Status(h)), c.nMode) << c.pszScenario << " " << c.nSet;
        m_lib.pClose(h);
    }
}

TEST_F(SimTest, LibraryWideResults) {
    // A null printer name makes InitResult library-wide, and it forces NBInitialize's result. Once
    // it is deleted, NBInitialize returns 0.
    ASSERT_TRUE(LumSimSetNumber(nullptr, L"InitResult", -5));
    EXPECT_EQ(m_lib.pInit(), -5);
    ASSERT_TRUE(LumSimDeleteValue(nullptr, L"InitResult"));
    EXPECT_EQ(m_lib.pInit(), 0);
}

}  // namespace
