// The communication-library wrapper and the status channel against the
// simulated printer: loading and binding, the two-call exchanges, the
// per-printer caches, faults inside the library, unload and reload, the
// selection rules, and many threads at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tracelog.h"
#include "monitor/sehguard.h"
#include "monitor/vuzidchannel.h"
#include "standins/vuzid/lumsim.h"

namespace {

// Cleared in SetUp, so a test that does not set it gets the by-name load.
std::wstring g_strLibraryFile;   // what the "VUZID32" lookup answers in these tests
CRefString TestFileLookup() { return CRefString(g_strLibraryFile.c_str()); }

// Returns the executable's folder with its trailing backslash; if GetModuleFileNameW yields
// nothing, find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
std::wstring BinDir() {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s = sz;
    return s.substr(0, s.find_last_of(L'\\') + 1);
}

class VuZidTest : public ::testing::Test {
protected:
    // The sandbox and counters must be valid, or no count below means anything; Reset zeroes call
    // counts left by earlier tests.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        ASSERT_TRUE(m_counters.IsValid());
        g_strLibraryFile.clear();
        VuZidSetFileLookup(TestFileLookup);
        m_counters.Reset();
    }
    // Clears the lookup so no test outside this fixture still calls TestFileLookup.
    void TearDown() override { VuZidSetFileLookup(nullptr); }

    CLumSimSandbox m_sandbox;
    CLumSimCounters m_counters;
    CVuZidBase m_base;   // a fresh wrapper per test, so no test sees another's caches
};

TEST_F(VuZidTest, LoadsByNameWithoutDriverValueAndInitialises) {
    {
        CVuZid user(&m_base);
        EXPECT_TRUE(m_base.IsEnabled());
        EXPECT_TRUE(m_base.IsLoaded());
        // The handle holds NBInitialize's result: 0 here after success, and -5 in the
        // failed-initialise test, where the library answered -5.
        EXPECT_EQ(m_base.GetVuZidHandle(), 0);
        EXPECT_EQ(m_base.GetUserCount(), 1);
        EXPECT_NE(GetModuleHandleW(L"VUZID.DLL"), nullptr);
    }
    // Read after the user is gone, so this proves exactly one NBInitialize across the whole load
    // and unload.
    EXPECT_EQ(m_counters.Calls(VUZID_NBInitialize), 1);
}

TEST_F(VuZidTest, DriverValueLoadsThatFileByFullPath) {
    // VUZIDLACK.DLL lacks an entry point, as the next test shows, but it still loads, so it can
    // show that the full-path load was used.
    g_strLibraryFile = BinDir() + L"VUZIDLACK.DLL";
    CVuZid user(&m_base);
    EXPECT_NE(GetModuleHandleW(L"VUZIDLACK.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"VUZID.DLL"), nullptr) << "the by-name fallback was not needed";
}

TEST_F(VuZidTest, MissingDriverFileFallsBackToName) {
    // No such file exists, so the full-path load fails and the wrapper loads by name instead.
    g_strLibraryFile = BinDir() + L"NOSUCHLIB.DLL";
    CVuZid user(&m_base);
    EXPECT_TRUE(m_base.IsEnabled());
    EXPECT_NE(GetModuleHandleW(L"VUZID.DLL"), nullptr);
}

TEST_F(VuZidTest, MissingEntryPointMeansNoInitializeAndEveryCallFails) {
    g_strLibraryFile = BinDir() + L"VUZIDLACK.DLL";
    {
        // A channel counts as a user, so building it loads the library even though binding fails.
        CVuZidChannel chan(VUZID_NAME_PRINTER, L"Lack", VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &m_base);
        EXPECT_FALSE(m_base.IsEnabled());
        EXPECT_TRUE(m_base.IsLoaded()) << "the module stays loaded while users live";
        EXPECT_EQ(m_counters.Calls(VUZID_NBInitialize), 0);
        // Calls on the base report VUZID_E_FAIL (not enabled), while the same calls through the
        // channel report VUZID_E_MISSING.
        EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Lack"), VUZID_E_FAIL);
        EXPECT_EQ(m_base.NBOpenChannel(VUZID_NAME_PRINTER, L"Lack", VUZID_CHANNEL_LOCAL), VUZID_E_FAIL);
        EXPECT_TRUE(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Lack").IsEmpty());
        EXPECT_EQ(chan.NBCloseChannel(1), VUZID_E_MISSING);
        uint32_t cb = 0;
        EXPECT_EQ(chan.NBGetStatus(1, nullptr, &cb), VUZID_E_MISSING);
        EXPECT_EQ(chan.NBSend(1, reinterpret_cast<const uint8_t*>("x"), 1), VUZID_E_MISSING);
        EXPECT_EQ(chan.OpenChannel(), 0) << "nothing selected";
        EXPECT_EQ(chan.GetName(), nullptr);
    }
    // With the channel destroyed, the last user is gone and the module is freed, still without any
    // NBInitialize.
    EXPECT_FALSE(m_base.IsLoaded());
    EXPECT_EQ(m_counters.Calls(VUZID_NBInitialize), 0);
}

TEST_F(VuZidTest, FailedInitializeLeavesWrapperDisabled) {
    // A null printer name sets a value that applies to the library as a whole rather than to one
    // printer.
    ASSERT_TRUE(LumSimSetNumber(nullptr, L"InitResult", -5));
    CVuZid user(&m_base);
    EXPECT_FALSE(m_base.IsEnabled());
    EXPECT_EQ(m_base.GetVuZidHandle(), -5);
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"P"), VUZID_E_FAIL);
}

TEST_F(VuZidTest, TwoCallExchangeAndCacheHitMakesNoCall) {
    CVuZid user(&m_base);
    const ChannelEntry* pEntries = nullptr;
    // Two calls: a size question with a null buffer, then the list itself; the simulated local
    // printer lists two entries.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Local One", &pEntries), 2);
    ASSERT_NE(pEntries, nullptr);
    EXPECT_EQ(pEntries[0].dwChannel, VUZID_CHANNEL_LOCAL);
    EXPECT_EQ(pEntries[1].dwChannel, VUZID_CHANNEL_LOCAL_ALT);
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 2) << "size question, then the list";
    const ChannelEntry* pAgain = nullptr;
    // Upper case finds the same cache entry.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"LOCAL ONE", &pAgain), 2) << "names compare without case";
    EXPECT_EQ(pAgain, pEntries) << "the cached list itself, not a copy";
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 2) << "a cache hit calls nothing";

    // The device ID follows the same two-call exchange; the second request below is served from
    // the cache, so the count stays at 2.
    const CRefString id = m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Local One");
    EXPECT_NE(wcsstr(id, L"MDL:LM-300;"), nullptr);
    m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Local One");
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetDeviceID), 2);
    // A positive last result records the successful exchange for that printer.
    EXPECT_GT(m_base.GetLastDeviceIdResult(VUZID_NAME_PRINTER, L"Local One"), 0);
}

TEST_F(VuZidTest, TwoPrintersGetTheirOwnChannelsAndModels) {
    // A second printer of the network kind with its own model, so its list and ID must not mix
    // with the local one's.
    LumSimPrinter net;
    net.pszKind = L"network";
    net.pszModel = L"LM-900N";
    ASSERT_TRUE(LumSimSetPrinter(L"\\\\srv\\net", net));
    CVuZid user(&m_base);
    const ChannelEntry* pLocal = nullptr;
    const ChannelEntry* pNet = nullptr;
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Desk", &pLocal), 2);
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"\\\\srv\\net", &pNet), 1);
    ASSERT_NE(pNet, nullptr);
    EXPECT_EQ(pNet[0].dwChannel, VUZID_CHANNEL_NETWORK);
    EXPECT_EQ(pLocal[0].dwChannel, VUZID_CHANNEL_LOCAL) << "the first list is untouched";
    EXPECT_NE(wcsstr(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Desk"), L"MDL:LM-300;"), nullptr);
    EXPECT_NE(wcsstr(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"\\\\srv\\net"), L"MDL:LM-900N;"), nullptr);
    // The same name as a port name is another printer entry.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PORT, L"Desk"), 2);
    // Three separate cache entries (Desk as printer, the network printer, Desk as port), each
    // costing two calls: 3 × 2 = 6.
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 6);
}

TEST_F(VuZidTest, LibraryFailuresPassThroughAndAreNotCached) {
    CVuZid user(&m_base);
    LumSimPrinter p;
    p.pszScenario = L"liberror";
    ASSERT_TRUE(LumSimSetPrinter(L"Err", p));
    ASSERT_TRUE(LumSimSetNumber(L"Err", L"LibError", -7));
    // The library's own negative answer comes back unchanged rather than being mapped to
    // VUZID_E_FAIL.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Err"), -7);
    EXPECT_TRUE(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Err").IsEmpty());
    EXPECT_EQ(m_base.GetLastDeviceIdResult(VUZID_NAME_PRINTER, L"Err"), -7);
    ASSERT_TRUE(LumSimSetString(L"Err", L"Scenario", L"ready"));
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Err"), 2) << "a failure is asked again";
    EXPECT_FALSE(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Err").IsEmpty());
    // A null or empty name is refused before any call, as is a null name when opening.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, nullptr), VUZID_E_FAIL);
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L""), VUZID_E_FAIL);
    EXPECT_EQ(m_base.NBOpenChannel(VUZID_NAME_PRINTER, nullptr, VUZID_CHANNEL_LOCAL), VUZID_E_FAIL);
}

TEST_F(VuZidTest, BrokenSizesAndCountsAreBounded) {
    CVuZid user(&m_base);
    // A size far beyond any printer's list or identifier: refused, nothing allocated.
    ASSERT_TRUE(LumSimSetNumber(L"Liar", L"SizeAnswer", 0x7FFFFFF0));
    // Without a list, the cache keeps nothing, so the later lookups for "Liar" ask the library
    // again.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Liar"), VUZID_E_FAIL);
    EXPECT_TRUE(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Liar").IsEmpty());
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 1) << "no second call for a refused size";
    // A count larger than the entries the buffer holds: only what fits is used.
    ASSERT_TRUE(LumSimDeleteValue(L"Liar", L"SizeAnswer"));
    ASSERT_TRUE(LumSimSetNumber(L"Liar", L"CountAnswer", 1000));
    const ChannelEntry* pEntries = nullptr;
    // The count claims 1000 entries, but the buffer sized for two 8-byte entries (16 bytes) holds
    // two, so the result is 2.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Liar", &pEntries), 2);
    // A larger size than needed is fine: the library writes what it has.
    ASSERT_TRUE(LumSimSetNumber(L"Roomy", L"SizeAnswer", 200));
    // The library writes only its 16 bytes into the 200-byte buffer, so the count is still 2 and
    // the ID is still read.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Roomy"), 2);
    EXPECT_NE(wcsstr(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Roomy"), L"MDL:"), nullptr);
}

TEST_F(VuZidTest, NameTheCodePageCannotSpellIsRefused) {
    CVuZid user(&m_base);
    // A character outside the ANSI code page would reach the library as "?" or
    // a look-alike, which could name another printer.
    const wchar_t szName[] = L"Printer \x4E2D";
    BOOL fDefault = FALSE;
    // fDefault reports whether the conversion had to substitute a character for the name.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, szName, -1, nullptr, 0, nullptr, &fDefault);
    // Under a UTF-8 code page every character converts, so only the accepted case below runs.
    if (GetACP() != CP_UTF8) {
        ASSERT_TRUE(fDefault) << "this code page spells the test character";
        EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, szName), VUZID_E_FAIL);
        EXPECT_EQ(m_base.NBOpenChannel(VUZID_NAME_PRINTER, szName, VUZID_CHANNEL_LOCAL), VUZID_E_FAIL);
        // Zero calls: the name is refused before the library is reached.
        EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 0);
        EXPECT_EQ(m_counters.Calls(VUZID_NBOpenChannel), 0);
    }
    // A name the code page holds goes through.
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Caf\x00E9 Printer"), 2);
}

// Which entry point to make fault and how ("raise" or "av").
struct CFaultCase {
    const wchar_t* pszEntry;
    const wchar_t* pszKind;
};

TEST_F(VuZidTest, FaultInsideLibraryGivesMinus99AndProcessLivesOn) {
    const CFaultCase cases[] = {{L"NBGetAvailableChannel", L"raise"}, {L"NBGetAvailableChannel", L"av"},
                                {L"NBGetDeviceID", L"av"},           {L"NBOpenChannel", L"raise"},
                                {L"NBGetStatus", L"av"},             {L"NBCloseChannel", L"raise"}};
    for (const auto& c : cases) {
        // A fresh base per round, so no cache or load state carries over from the previous fault.
        CVuZidBase base;
        // Resets "Faulty" to a default printer, since the previous round's LumSimClear removed it.
        ASSERT_TRUE(LumSimSetPrinter(L"Faulty", LumSimPrinter{}));
        CVuZidChannel chan(VUZID_NAME_PRINTER, L"Faulty", VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &base);
        // Selection needs the channel list, so "Faulty" has its list cached before any fault is
        // armed.
        ASSERT_TRUE(chan.IsSelected()) << c.pszEntry;
        ASSERT_TRUE(LumSimSetString(L"Faulty", L"FaultKind", c.pszKind));
        ASSERT_TRUE(LumSimSetString(L"Faulty", L"Fault", c.pszEntry));
        const std::wstring entry = c.pszEntry;
        // "Faulty" answers from the cache, which never reaches the fault; a second printer armed
        // the same way is needed to make the library fault.
        if (entry == L"NBGetAvailableChannel") {
            ASSERT_TRUE(LumSimSetString(L"Faulty Too", L"FaultKind", c.pszKind));
            ASSERT_TRUE(LumSimSetString(L"Faulty Too", L"Fault", c.pszEntry));
            EXPECT_EQ(base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Faulty Too"), VUZID_E_EXCEPTION);
            EXPECT_EQ(base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Faulty"), 2) << "the cached list is still there";
        } else if (entry == L"NBGetDeviceID") {
            EXPECT_TRUE(chan.NBGetDeviceID(VUZID_NAME_PRINTER, L"Faulty").IsEmpty());
            EXPECT_EQ(base.GetLastDeviceIdResult(VUZID_NAME_PRINTER, L"Faulty"), VUZID_E_EXCEPTION);
        } else if (entry == L"NBOpenChannel") {
            EXPECT_EQ(chan.OpenChannel(), VUZID_E_EXCEPTION);
        } else {
            // Disarms the fault so OpenChannel succeeds and yields a handle, then arms it again
            // for the status or close call.
            LumSimDeleteValue(L"Faulty", L"Fault");
            ASSERT_GT(chan.OpenChannel(), 0);
            ASSERT_TRUE(LumSimSetString(L"Faulty", L"Fault", c.pszEntry));
            if (entry == L"NBGetStatus") {
                uint32_t cb = 0;
                EXPECT_EQ(chan.NBGetStatus(chan.GetChannelHandle(), nullptr, &cb), VUZID_E_EXCEPTION);
            } else {
                EXPECT_EQ(chan.NBCloseChannel(chan.GetChannelHandle()), VUZID_E_EXCEPTION);
            }
            LumSimDeleteValue(L"Faulty", L"Fault");
            // The fault is disarmed first, so the close reaches the library normally.
            chan.CloseChannel();
        }
        LumSimClear(L"Faulty");
        LumSimClear(L"Faulty Too");
    }
    // Six cases, one library fault each.
    EXPECT_EQ(m_counters.Faults(), 6);
}

TEST_F(VuZidTest, FaultInInitializeAndRelease) {
    // Armed with a null printer, so it applies to the library as a whole.
    ASSERT_TRUE(LumSimSetString(nullptr, L"Fault", L"NBInitialize"));
    {
        CVuZid user(&m_base);
        EXPECT_FALSE(m_base.IsEnabled());
        // The fault itself yields VUZID_E_EXCEPTION, which is stored where the NBInitialize result
        // would go.
        EXPECT_EQ(m_base.GetVuZidHandle(), VUZID_E_EXCEPTION);
    }
    // Even though initialising faulted, the user's end still frees the module.
    EXPECT_FALSE(m_base.IsLoaded());
    ASSERT_TRUE(LumSimSetString(nullptr, L"Fault", L"NBRelease"));
    {
        CVuZid user(&m_base);
        EXPECT_TRUE(m_base.IsEnabled()) << "a new user tries again";
    }
    // NBRelease faulted, yet the library is gone and nothing still counts it as initialised.
    EXPECT_FALSE(m_base.IsLoaded());
    EXPECT_FALSE(m_base.IsEnabled());
    // After release the handle is back at -1 and the wrapper is disabled, so the next user
    // initialises from scratch.
    EXPECT_EQ(m_base.GetVuZidHandle(), -1);
    LumSimDeleteValue(nullptr, L"Fault");
    CVuZid again(&m_base);
    EXPECT_TRUE(m_base.IsEnabled());
}

TEST_F(VuZidTest, LastUserFreesLibraryAndNextReloads) {
    {
        CVuZid first(&m_base);
        {
            CVuZid second(&m_base);
            EXPECT_EQ(m_base.GetUserCount(), 2);
            EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Cycle"), 2);
            m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Cycle");
        }
        EXPECT_TRUE(m_base.IsLoaded()) << "one user is left";
        // No NBRelease while any user remains.
        EXPECT_EQ(m_counters.Calls(VUZID_NBRelease), 0);
    }
    EXPECT_EQ(m_base.GetUserCount(), 0);
    EXPECT_FALSE(m_base.IsLoaded());
    EXPECT_EQ(GetModuleHandleW(L"VUZID.DLL"), nullptr);
    EXPECT_EQ(m_counters.Calls(VUZID_NBRelease), 1);
    // One detach for one free, so the module was truly unloaded and not just released.
    EXPECT_EQ(m_counters.Detach(), 1);

    CVuZid next(&m_base);
    EXPECT_TRUE(m_base.IsEnabled());
    EXPECT_EQ(m_counters.Calls(VUZID_NBInitialize), 2);
    EXPECT_EQ(m_base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Cycle"), 2);
    // Two calls before the unload plus two after: the unload drops the channel list, so the reload
    // fetches it again.
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetAvailableChannel), 4) << "the list is fetched once per load";
    EXPECT_FALSE(m_base.NBGetDeviceID(VUZID_NAME_PRINTER, L"Cycle").IsEmpty());
    // Still 2: the device ID from the first load is served without asking the reloaded library.
    EXPECT_EQ(m_counters.Calls(VUZID_NBGetDeviceID), 2) << "the device ID is kept for the process";
}

// Selection cases over a list given exactly.
struct CSelectCase {
    // Comma-separated "id:mode" entries that the simulated printer lists in this order.
    const wchar_t* pszChannels;
    DWORD dwChannel;
    WORD wMode;
    int nResult;
    // Expected selection afterwards; the selected mode is the entry's full mode (0x0007), not the
    // bits that were asked for.
    DWORD dwSelChannel;
    WORD wSelMode;
    const char* pszWhy;
};

TEST_F(VuZidTest, SelectionCases) {
    // A match takes only the first entry with the id and needs every asked bit: 0x0003 & 0x0004 is
    // 0, so the fourth case fails even though a later entry has 0x0007.
    const CSelectCase cases[] = {
        {L"0x10000005:0x0003", 0x10000005, 0x0004, 0, 0, 0, "status wanted, only command capable"},
        {L"0x10000005:0x0007", 0x10000005, 0x0004, 1, 0x10000005, 0x0007, "status capable"},
        {L"0x10000005:0x0001", 0x10000005, 0x0003, 0, 0, 0, "command needs both bits"},
        {L"0x10000005:0x0003,0x10000005:0x0007", 0x10000005, 0x0004, 0, 0, 0, "only the first of an id counts"},
        {L"0x10000005:0x0007,0x10000005:0x0003", 0x10000005, 0x0003, 1, 0x10000005, 0x0007, "first entry fits"},
        {L"4:0x8007", 4, 0x0004, 1, 4, 0x8007, "network channel"},
        {L"4:0x8007", 0x10000005, 0x0004, 0, 0, 0, "id not listed"},
        {L"0x02000001:0x0004", 0x02000001, 0x0000, 1, 0x02000001, 0x0004, "no mode bits required"},
    };
    for (const auto& c : cases) {
        CVuZidBase base;
        ASSERT_TRUE(LumSimSetString(L"Sel", L"Channels", c.pszChannels));
        // Built with id 0 and mode 0, so the selection under test comes from the SelectChannel
        // call below.
        CVuZidChannel chan(VUZID_NAME_PRINTER, L"Sel", 0, 0, &base);
        EXPECT_EQ(chan.SelectChannel(c.dwChannel, c.wMode), c.nResult) << c.pszWhy;
        EXPECT_EQ(chan.GetSelectedChannel(), c.dwSelChannel) << c.pszWhy;
        EXPECT_EQ(chan.GetSelectedMode(), c.wSelMode) << c.pszWhy;
        // A handle above 0 is expected exactly when a selection was made; the unselected cases
        // give 0.
        EXPECT_EQ(chan.OpenChannel() > 0, c.nResult == 1) << c.pszWhy;
        chan.CloseChannel();
    }
}

TEST_F(VuZidTest, SelectWhileOpenKeepsSelectionAndNetworkTest) {
    LumSimPrinter p;
    p.pszKind = L"network";
    ASSERT_TRUE(LumSimSetPrinter(L"NetSel", p));
    CVuZidChannel chan(VUZID_NAME_PRINTER, L"NetSel", VUZID_CHANNEL_NETWORK, VUZID_MODE_COMMAND, &m_base);
    ASSERT_TRUE(chan.IsSelected());
    EXPECT_TRUE(chan.IsNetworkChannel());
    const int h = chan.OpenChannel();
    ASSERT_GT(h, 0);
    EXPECT_EQ(m_counters.OpenHandles(), 1);
    // -1 while a handle is open, and the earlier selection stays untouched.
    EXPECT_EQ(chan.SelectChannel(VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS), -1);
    EXPECT_EQ(chan.GetSelectedChannel(), VUZID_CHANNEL_NETWORK);
    chan.CloseChannel();
    EXPECT_EQ(chan.GetChannelHandle(), -1);
    EXPECT_EQ(m_counters.OpenHandles(), 0);
    // The network printer does not list the local id, so the search now gives 0 and leaves nothing
    // selected.
    EXPECT_EQ(chan.SelectChannel(VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS), 0) << "closed: selection runs again";
    EXPECT_FALSE(chan.IsNetworkChannel());
}

TEST_F(VuZidTest, NoListMeansMinusOneAndOpenWithoutNameOrSelection) {
    LumSimPrinter p;
    p.pszScenario = L"absent";
    ASSERT_TRUE(LumSimSetPrinter(L"Gone", p));
    CVuZidChannel chan(VUZID_NAME_PRINTER, L"Gone", 0, 0, &m_base);
    // -1 means there is no list at all, unlike 0, which means the list lacks the id.
    EXPECT_EQ(chan.SelectChannel(VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS), -1);
    EXPECT_FALSE(chan.IsSelected());
    EXPECT_EQ(chan.NBGetAvailableChannel(), 0);
    // Count -1 while no list is held, unlike 0 for an empty list.
    EXPECT_EQ(chan.GetChannelCount(), -1);
    EXPECT_EQ(chan.OpenChannel(), 0);
    // A name kind of 7 is neither port nor printer, so the channel holds no name and asks for
    // nothing.
    CVuZidChannel badKind(7, L"Gone", VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &m_base);
    EXPECT_EQ(badKind.GetName(), nullptr);
    EXPECT_EQ(badKind.NBGetAvailableChannel(), 0);
}

TEST(VuZidChannelTable, EnumStatusChannel) {
    // Indexes 0 to 4 give the five ids the header defines; 5, 6 and any negative index give 0.
    const DWORD expected[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(CVuZidChannel::EnumStatusChannel(i), expected[i]) << i;
    EXPECT_EQ(CVuZidChannel::EnumStatusChannel(-1), 0u);
    EXPECT_EQ(CVuZidChannel::EnumStatusChannel(INT_MIN), 0u);
}

TEST_F(VuZidTest, StatusExchangeThroughChannel) {
    ASSERT_TRUE(LumSimSetString(L"Poll", L"Scenario", L"jam"));
    ASSERT_TRUE(LumSimSetString(L"Poll", L"Form", L"text"));
    CVuZidChannel chan(VUZID_NAME_PRINTER, L"Poll", VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &m_base);
    const int h = chan.OpenChannel();
    ASSERT_GT(h, 0);
    uint32_t cb = 0;
    // The null-buffer call only reports the size, through cb.
    ASSERT_EQ(chan.NBGetStatus(h, nullptr, &cb), VUZID_E_SIZE);
    // The buffer is cb bytes plus one zero-filled byte, as the two-call protocol asks.
    std::vector<uint8_t> buf(cb + 1, 0);
    const int n = chan.NBGetStatus(h, buf.data(), &cb);
    ASSERT_GT(n, 0);
    // Only the n bytes reported are taken as the status text.
    const std::string text(buf.begin(), buf.begin() + n);
    EXPECT_NE(text.find("ER:04;"), std::string::npos) << text;
    chan.CloseChannel();
}

TEST_F(VuZidTest, ManyThreadsExchangeChannelListsConsistently) {
    LumSimPrinter net;
    net.pszKind = L"network";
    ASSERT_TRUE(LumSimSetPrinter(L"Shared Net", net));
    std::atomic<int> nBad{0};
    std::vector<std::thread> threads;
    // 8 threads × 25 rounds build 200 channels on one base; the parity of t + i alternates
    // printers, so threads next to each other hit different ones at once.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Users come and go: the library loads and unloads under the threads' feet.
                const bool fNet = ((t + i) % 2) == 0;
                CVuZidChannel chan(VUZID_NAME_PRINTER, fNet ? L"Shared Net" : L"Shared Local",
                                   fNet ? VUZID_CHANNEL_NETWORK : VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &m_base);
                if (!chan.IsSelected() || chan.GetChannelCount() != (fNet ? 1 : 2) ||
                    chan.GetChannels()[0].dwChannel != (fNet ? VUZID_CHANNEL_NETWORK : VUZID_CHANNEL_LOCAL))
                    nBad.fetch_add(1);
                const CRefString id = chan.NBGetDeviceID(VUZID_NAME_PRINTER, fNet ? L"Shared Net" : L"Shared Local");
                // The network printer's ID contains "D4" and the local one's does not, so a reply
                // crossed between printers counts as bad.
                if ((wcsstr(id, L"D4") != nullptr) != fNet) nBad.fetch_add(1);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(nBad.load(), 0);
    EXPECT_EQ(m_base.GetUserCount(), 0);
    EXPECT_FALSE(m_base.IsLoaded());
    // Equal counts mean that every load that initialised was also released, even with users
    // overlapping.
    EXPECT_EQ(m_counters.Calls(VUZID_NBInitialize), m_counters.Calls(VUZID_NBRelease));
    EXPECT_EQ(m_counters.Attach(), m_counters.Detach());
}

TEST_F(VuZidTest, TraceLinesBeforeAfterAndException) {
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    // A folder per process id, so runs at the same time do not share a log.
    const std::wstring folder = std::wstring(szTemp) + L"vuzidtrace" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\LUM4.LOG";
    DeleteFileW(file.c_str());
    TraceLogOverrideFolder(folder.c_str());
    // Tracing is on only around the channel's life, which covers load, selection, the faulting
    // call and the release.
    TraceLogSetSwitch(true);
    {
        CVuZidChannel chan(VUZID_NAME_PRINTER, L"Traced", VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS, &m_base);
        ASSERT_TRUE(LumSimSetString(L"Traced", L"Fault", L"NBGetDeviceID"));
        chan.NBGetDeviceID(VUZID_NAME_PRINTER, L"Traced");
    }
    TraceLogSetSwitch(false);
    TraceLogOverrideFolder(nullptr);

    std::ifstream in(std::string(file.begin(), file.end()), std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    // Starts at byte 2, past the byte-order mark, and joins each little-endian byte pair into one
    // UTF-16 character.
    for (size_t i = 2; i + 1 < raw.size(); i += 2) text += wchar_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
    for (const wchar_t* psz : {L"Before:[2nd]LoadLibrary(VUZID.DLL)", L"Before:NBInitialize()",
                               L"After:NBInitialize(), m_hVuZid : 0, m_bEnable : 1",
                               L"Before:NBGetAvailableChannel(1st)",
                               L"After:NBGetAvailableChannel(2nd), result(ChannelCount) : 2",
                               L"Channel = 0x10000005, Mode = 0x7", L"SelChannel = 0x10000005, SelMode = 0x4",
                               L"result get channel: Channel = 0x10000005, Mode = 0x7",
                               L"Exception Error : NBGetDeviceID(1st)", L"After:NBRelease(), result : 0"})
        EXPECT_NE(text.find(psz), std::wstring::npos) << std::string(psz, psz + wcslen(psz));
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The vectored guard is the i386 builds' mechanism; here it runs on x86-64.
void Raise(void*) { RaiseException(0xE0001234, 0, 0, nullptr); }
// The no-access page is reserved once, at the first call; every later write to it faults the same
// way.
void Touch(void*) {
    static void* s_pNoAccess = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    int* volatile p = static_cast<int*>(s_pNoAccess);
    *p = 1;
}
void Fine(void* pv) { *static_cast<int*>(pv) = 42; }
// The inner guard catches the fault and returns false, and the outer guard must then report
// success.
void NestedFault(void* pv) {
    // An inner guard takes its own fault; the outer call goes on.
    *static_cast<bool*>(pv) = LumGuardedCallVectored(Touch, nullptr);
}

TEST(LumGuard, BothFormsTurnFaultsIntoFalse) {
    // Both guard forms run the same sequence: success, a raised exception, an access violation,
    // then success again.
    for (auto pfnGuard : {&LumGuardedCall, &LumGuardedCallVectored}) {
        int n = 0;
        EXPECT_TRUE(pfnGuard(Fine, &n));
        EXPECT_EQ(n, 42);
        EXPECT_FALSE(pfnGuard(Raise, nullptr));
        EXPECT_FALSE(pfnGuard(Touch, nullptr));
        EXPECT_TRUE(pfnGuard(Fine, &n)) << "a guard works again after a fault";
    }
    bool fInner = true;
    EXPECT_TRUE(LumGuardedCallVectored(NestedFault, &fInner));
    EXPECT_FALSE(fInner);
}

TEST(LumGuard, InformationalExceptionsPassTheVectoredGuard) {
    // Debug output travels as an exception a debugger may take; the guard must not end the call for it.
    int n = 0;
    EXPECT_TRUE(LumGuardedCallVectored(
        [](void* pv) {
            OutputDebugStringW(L"guard test\n");
            *static_cast<int*>(pv) = 7;
        },
        &n));
    EXPECT_EQ(n, 7);
}

TEST(LumGuard, GuardsOnManyThreadsAtOnce) {
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool fFault = (i + t) % 3 == 0;
                int n = 0;
                // Odd threads use the vectored guard, and even threads the plain one, so both
                // forms run at once.
                const bool fOk = (t % 2 ? LumGuardedCallVectored : LumGuardedCall)(fFault ? Touch : Fine, &n);
                // A call must succeed exactly when it did not fault.
                if (fOk == fFault) nWrong.fetch_add(1);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(nWrong.load(), 0);
}

// What the guard meets is what the processor raised inside the library: an
// access violation by a write, not whatever else a platform might make of it.
DWORD g_dwFirstFault = 0;
// Holds the first parameter of the access violation: 0 for a read, 1 for a write.
ULONG_PTR g_ulpFaultAccess = ~ULONG_PTR(0);
LONG CALLBACK RecordFirstFault(EXCEPTION_POINTERS* pInfo) {
    const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
    // The top two bits 11 mark an error-severity code, so informational exceptions such as debug
    // output are skipped, and only the first error is kept.
    if (!g_dwFirstFault && (pRecord->ExceptionCode >> 30) == 3) {
        g_dwFirstFault = pRecord->ExceptionCode;
        if (pRecord->NumberParameters >= 1) g_ulpFaultAccess = pRecord->ExceptionInformation[0];
    }
    // Continues the search, so the guard still handles the fault after it has been recorded.
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(VuZidTest, AccessViolationInsideLibraryArrivesAsOne) {
    int n = 0;
    // Runs the guard once so its own vectored handler is in place; RecordFirstFault, added with
    // first = 1, then goes ahead of it.
    ASSERT_TRUE(LumGuardedCallVectored(Fine, &n)) << "the guard's own handler is in place first";
    ASSERT_TRUE(LumSimSetPrinter(L"Faulty", LumSimPrinter{}));
    ASSERT_TRUE(LumSimSetString(L"Faulty", L"FaultKind", L"av"));
    ASSERT_TRUE(LumSimSetString(L"Faulty", L"Fault", L"NBGetAvailableChannel"));
    g_dwFirstFault = 0;
    void* hHandler = AddVectoredExceptionHandler(1, RecordFirstFault);
    ASSERT_NE(hHandler, nullptr);
    CVuZidBase base;
    CVuZid user(&base);
    ASSERT_TRUE(base.IsEnabled());
    const int nResult = base.NBGetAvailableChannel(VUZID_NAME_PRINTER, L"Faulty");
    RemoveVectoredExceptionHandler(hHandler);
    EXPECT_EQ(nResult, VUZID_E_EXCEPTION);
    EXPECT_EQ(g_dwFirstFault, DWORD(EXCEPTION_ACCESS_VIOLATION));
    // 1 is a write, the kind of access the simulated fault makes.
    EXPECT_EQ(g_ulpFaultAccess, 1u) << "a write";
    EXPECT_EQ(m_counters.Faults(), 1);
    LumSimClear(L"Faulty");
}

}  // namespace
