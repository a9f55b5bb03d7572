// Per-printer target keys in a redirected current-user hive: numbering,
// lookup, the purge (through the spooler seam and against Wine's spooler) and
// the call of the monitor library's defaults export (stand-in library).
#include "foundation/targetkey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keys_printer.h"
#include "foundation/keys_sandbox.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"

namespace {

// Both roots are paths relative to HKEY_CURRENT_USER, held as std::wstring so that tests can build
// a sub-key path by concatenation, as Local and Net do.
const std::wstring kLocal = kLocalTargetRoot;
const std::wstring kNet = kNetworkTargetRoot;

// RegCreateKeyExW also makes any missing parent keys, so one call can create a root together with
// its sub-key. A null pszName leaves the key nameless, while L"" writes an empty "Name". The purge
// treats both as nameless, but they stay separate cases here. The byte count includes the
// terminator: L"B" gives (1 + 1) * 2 = 4. No result is checked.
void MakeKey(const std::wstring& sPath, const wchar_t* pszName) {
    HKEY h = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, sPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (pszName)
        RegSetValueExW(h, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszName), DWORD((wcslen(pszName) + 1) * 2));
    RegCloseKey(h);
}

// Any failure to open for reading counts as absent, not only a missing key.
bool KeyExists(const std::wstring& sPath) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sPath.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// RRF_RT_REG_DWORD rejects other value types, so a missing value and a value of the wrong type
// both give dwMissing. The default lets tests tell "never written" from a written 0.
DWORD ReadDword(const std::wstring& sPath, const wchar_t* pszName, DWORD dwMissing = 0xDEADBEEF) {
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, sPath.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return dwMissing;
    return dw;
}

// A value that is missing, not REG_SZ, or longer than the 300-unit buffer reads as "<missing>".
// That text can never equal a real name used in these tests.
std::wstring ReadText(const std::wstring& sPath, const wchar_t* pszName) {
    wchar_t sz[300];
    DWORD cb = sizeof sz;
    if (RegGetValueW(HKEY_CURRENT_USER, sPath.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS)
        return L"<missing>";
    return sz;
}

// The spooler and the delete as the purge sees them, scripted per test.
struct CScript {
    // ScriptPresence reads this map. Any name left out counts as Gone, so a test lists only the
    // printers that should survive or stay unsure.
    std::map<std::wstring, EPrinterPresence> printers;   // missing names are Gone
    // ScriptDelete answers -1 for these exact paths and leaves the key in place, while still
    // recording its "Setting".
    std::vector<std::wstring> undeletable;
    // ReadDword's sentinel is stored when "Setting" was absent, which is how a test shows that a
    // key was deleted without first being marked.
    std::map<std::wstring, DWORD> settingAtDelete;       // "Setting" when the delete came
    // Counts every question put to the spooler hook, so a test can show which targets were never
    // asked about.
    int nPresenceCalls = 0;
};
// The hooks are plain function pointers with no context argument, so they reach the fixture's
// script through this global. SetUp sets it and TearDown clears it.
CScript* g_pScript = nullptr;

// std::map lookup is exact and case-sensitive, so scripted names must match the stored "Name" text
// exactly.
EPrinterPresence ScriptPresence(LPCWSTR pszPrinter) {
    ++g_pScript->nPresenceCalls;
    const auto it = g_pScript->printers.find(pszPrinter);
    return it == g_pScript->printers.end() ? EPrinterPresence::Gone : it->second;
}
// "Setting" is read before the undeletable check, so a key that refuses deletion still shows
// whether the purge marked it.
int ScriptDelete(LPCWSTR pszPath) {
    g_pScript->settingAtDelete[pszPath] = ReadDword(pszPath, L"Setting");
    for (const auto& s : g_pScript->undeletable)
        if (s == pszPath) return -1;
    return DeleteHkcuKeyTree(pszPath);
}

// Answers "no library", so CreateTargetPrnKey stops with 4 once the key is added and loads
// nothing.
int MissingLibraryPath(LPWSTR, int, LPCWSTR, LPCWSTR, LPCWSTR) { return 0; }

// The lock's own wait (a product time set through its seam) where a test
// holds the lock for good: every wait then ends by this bound, so its length
// changes nothing but the test's run time.
constexpr DWORD kShortLockWaitMs = 200;

// Each test gets the sandboxed hive, a fresh script and the scripted spooler and delete hooks.
// TearDown puts the real ones back.
class CTargetKeyTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs, so no test touches the registry
    // without the sandbox.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsOk());
        g_pScript = &m_script;
        UseHooks({});
    }
    // The scripted printers and deletions, with the rest of the hooks given.
    static void UseHooks(CTargetKeyHooks hooks) {
        // Presence and delete are always replaced here, whatever the caller passed. Callers
        // therefore set only the library, the wait and the wait callback.
        hooks.pfnPrinterPresence = ScriptPresence;
        hooks.pfnDeleteTree = ScriptDelete;
        SetTargetKeyHooks(&hooks);
    }
    // A lock held for good somewhere else: every wait for it ends at the short
    // bound. "Mine" is a printer, and each root has a key a purge would remove.
    void StageLockNeverFreed(void (*pfnLockWaited)(DWORD) = nullptr) {
        // Designated initializers must follow the declaration order of CTargetKeyHooks: library,
        // then wait, then callback. Reordering the struct's fields breaks these calls.
        UseHooks({.pfnMonitorLibrary = MissingLibraryPath,
                  .dwLockWaitMs = kShortLockWaitMs,
                  .pfnLockWaited = pfnLockWaited});
        // "Mine" is present, so a key created for it is not purged. The two nameless P0 keys
        // survive only if the purge is skipped.
        m_script.printers = {{L"Mine", EPrinterPresence::Present}};
        MakeKey(Local(L"P0000000000000000"), nullptr);
        MakeKey(Net(L"P0000000000000000"), nullptr);
    }
    void TearDown() override {
        // A null pointer restores the real spooler, delete and library lookup for whatever runs
        // next.
        SetTargetKeyHooks(nullptr);
        g_pScript = nullptr;
    }
    // Builds root + "\" + sub-key, for example kLocal + L"\\P0000000000000001".
    static std::wstring Local(const wchar_t* pszSub) { return kLocal + L"\\" + pszSub; }
    static std::wstring Net(const wchar_t* pszSub) { return kNet + L"\\" + pszSub; }

    // Members are built before SetUp runs and destroyed after TearDown, so the sandbox covers the
    // whole test.
    CKeysSandbox m_sandbox;
    CScript m_script;
};

// With P0 and P2 taken, B gets the gap P1. D then gets P3 because P0 to P2 are all in use. The
// network root numbers on its own and starts again at P0.
TEST_F(CTargetKeyTest, NewKeyTakesTheLowestFreeNumberWithItsFirstValues) {
    MakeKey(Local(L"P0000000000000000"), L"A");
    MakeKey(Local(L"P0000000000000002"), L"C");
    wchar_t szPath[kTargetPathUnits];
    // ASSERT, because every later check reads szPath.
    ASSERT_EQ(AddTargetPrnKey(L"B", FALSE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(szPath), Local(L"P0000000000000001"));
    EXPECT_EQ(ReadText(szPath, L"Name"), L"B");
    EXPECT_EQ(ReadDword(szPath, L"Setting"), 0u);
    EXPECT_EQ(ReadDword(szPath, L"Timer"), 10u);
    ASSERT_EQ(AddTargetPrnKey(L"D", FALSE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(szPath), Local(L"P0000000000000003"));
    ASSERT_EQ(AddTargetPrnKey(L"PORT9", TRUE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(szPath), Net(L"P0000000000000000"));
}

TEST_F(CTargetKeyTest, AddRefusesWhatItCannotHold) {
    wchar_t szSmall[20];
    // The root path alone is longer than 20 units, so the full path cannot fit and the result is
    // 5.
    EXPECT_EQ(AddTargetPrnKey(L"A", FALSE, szSmall, 20), 5);
    wchar_t szPath[kTargetPathUnits];
    // An empty name and a null name both fail at the "Name" step with 2.
    EXPECT_EQ(AddTargetPrnKey(L"", FALSE, szPath, kTargetPathUnits), 2) << "no nameless target is made";
    EXPECT_EQ(AddTargetPrnKey(nullptr, TRUE, szPath, kTargetPathUnits), 2);
}

TEST_F(CTargetKeyTest, LookupIgnoresCaseAndSeparatesTheRoots) {
    wchar_t szPath[kTargetPathUnits];
    // Before any key exists the root itself is missing, which gives 4 rather than 1.
    EXPECT_EQ(GetTargetPrnKey(L"A", FALSE, szPath, kTargetPathUnits), 4) << "no root yet";
    MakeKey(Local(L"P0000000000000000"), L"Office Printer");
    // A nameless key and a key with an empty "Name" sit among the named ones. Neither may match
    // the empty lookup at 243.
    MakeKey(Local(L"P0000000000000001"), nullptr);
    MakeKey(Local(L"P0000000000000002"), L"");
    MakeKey(Net(L"P0000000000000007"), L"IP_10.0.0.7");
    // Matching ignores case: "office PRINTER" finds "Office Printer".
    EXPECT_EQ(GetTargetPrnKey(L"office PRINTER", FALSE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(szPath), Local(L"P0000000000000000"));
    EXPECT_EQ(GetTargetPrnKey(L"ip_10.0.0.7", TRUE, szPath, kTargetPathUnits), 0);
    EXPECT_EQ(std::wstring(szPath), Net(L"P0000000000000007"));
    // The network name looked up in the local root gives 1, so the roots never cross.
    EXPECT_EQ(GetTargetPrnKey(L"IP_10.0.0.7", FALSE, szPath, kTargetPathUnits), 1);
    EXPECT_EQ(GetTargetPrnKey(L"", FALSE, szPath, kTargetPathUnits), 1) << "an empty name matches no nameless key";
    // On a miss the output path is left as empty text.
    EXPECT_STREQ(szPath, L"");
}

TEST_F(CTargetKeyTest, PurgeRemovesGoneAndNamelessTargetsAndKeepsTheRest) {
    // "Present" stays and "Busy" (Unsure) stays. Every other named local target counts as Gone
    // because it is missing from the map.
    m_script.printers = {{L"Present", EPrinterPresence::Present}, {L"Busy", EPrinterPresence::Unsure}};
    MakeKey(Local(L"P0000000000000000"), L"Gone 1");
    // Two deletions in a row check that enumeration does not skip the key that follows a removed
    // one.
    MakeKey(Local(L"P0000000000000001"), L"Gone 2");   // two stale ones in a row
    MakeKey(Local(L"P0000000000000002"), L"Present");
    // The surviving key's sub-key must remain. P4's own Notify sub-key (255) shows that removal
    // deletes a whole tree.
    MakeKey(Local(L"P0000000000000002\\Notify"), nullptr);
    MakeKey(Local(L"P0000000000000003"), L"Busy");
    MakeKey(Local(L"P0000000000000004"), nullptr);
    MakeKey(Local(L"P0000000000000004\\Notify"), nullptr);
    MakeKey(Local(L"P0000000000000005"), L"");
    MakeKey(Net(L"P0000000000000000"), nullptr);
    MakeKey(Net(L"P0000000000000001"), L"IP_10.0.0.7");

    EXPECT_EQ(PurgeTargetPrnKeys(), 0);
    // Gone 1, Gone 2, the nameless P4 and the empty-named P5 are all removed, and each has
    // "Setting" 255 written before its delete.
    for (const wchar_t* psz : {L"P0000000000000000", L"P0000000000000001", L"P0000000000000004", L"P0000000000000005"}) {
        EXPECT_FALSE(KeyExists(Local(psz))) << psz;
        EXPECT_EQ(m_script.settingAtDelete[Local(psz)], 255u) << "marked before removal: " << psz;
    }
    EXPECT_TRUE(KeyExists(Local(L"P0000000000000002\\Notify")));
    EXPECT_TRUE(KeyExists(Local(L"P0000000000000003"))) << "a transient spooler failure keeps the user's settings";
    // The sentinel shows that "Setting" was never written, so an Unsure target is neither deleted
    // nor marked.
    EXPECT_EQ(ReadDword(Local(L"P0000000000000003"), L"Setting"), 0xDEADBEEFu) << "and does not mark it";
    EXPECT_FALSE(KeyExists(Net(L"P0000000000000000")));
    EXPECT_EQ(m_script.settingAtDelete[Net(L"P0000000000000000")], 0xDEADBEEFu) << "network targets are not marked";
    EXPECT_TRUE(KeyExists(Net(L"P0000000000000001")));
    // Four asks: Gone 1, Gone 2, Present and Busy. Nameless and empty-named local keys are removed
    // without asking, and network targets are never asked about.
    EXPECT_EQ(m_script.nPresenceCalls, 4) << "each named local target asked once";
}

TEST_F(CTargetKeyTest, KeyThatCannotBeDeletedDoesNotStopThePurge) {
    MakeKey(Local(L"P0000000000000000"), L"Gone 1");
    MakeKey(Local(L"P0000000000000001"), L"Gone 2");
    MakeKey(Local(L"P0000000000000002"), L"Gone 3");
    MakeKey(Net(L"P0000000000000000"), nullptr);
    MakeKey(Net(L"P0000000000000001"), nullptr);
    // One undeletable key in each root. The purge still removes the rest and returns 0.
    m_script.undeletable = {Local(L"P0000000000000000"), Net(L"P0000000000000000")};
    EXPECT_EQ(PurgeTargetPrnKeys(), 0);
    EXPECT_TRUE(KeyExists(Local(L"P0000000000000000")));
    EXPECT_FALSE(KeyExists(Local(L"P0000000000000001")));
    EXPECT_FALSE(KeyExists(Local(L"P0000000000000002")));
    EXPECT_TRUE(KeyExists(Net(L"P0000000000000000")));
    EXPECT_FALSE(KeyExists(Net(L"P0000000000000001")));
}

TEST_F(CTargetKeyTest, PurgeNeedsBothRoots) {
    // With no local root the result is -1 before either pass runs.
    EXPECT_EQ(PurgeTargetPrnKeys(), -1) << "no local root: no pass at all";
    // MakeKey also creates the local root as the parent of this key.
    MakeKey(Local(L"P0000000000000000"), L"Gone");
    EXPECT_EQ(PurgeTargetPrnKeys(), -1) << "no network root";
    EXPECT_FALSE(KeyExists(Local(L"P0000000000000000"))) << "the local pass ran";
    // Creates only the empty network root, with no sub-key and no name.
    MakeKey(kNet, nullptr);
    EXPECT_EQ(PurgeTargetPrnKeys(), 0) << "an empty network root ends normally";
}

TEST_F(CTargetKeyTest, DeleteTreeRemovesAllLevels) {
    // Three levels under P0, plus a sibling branch, to check a recursive delete.
    MakeKey(Local(L"P0000000000000000\\A\\B"), nullptr);
    MakeKey(Local(L"P0000000000000000\\C"), nullptr);
    EXPECT_EQ(DeleteHkcuKeyTree(Local(L"P0000000000000000").c_str()), 0);
    EXPECT_FALSE(KeyExists(Local(L"P0000000000000000")));
    // Only the named key goes; its parent root remains.
    EXPECT_TRUE(KeyExists(kLocal));
    // Deleting a key that no longer exists, or an empty path, gives -1.
    EXPECT_EQ(DeleteHkcuKeyTree(Local(L"P0000000000000000").c_str()), -1);
    EXPECT_EQ(DeleteHkcuKeyTree(L""), -1);
}

// ------------------------------------------------------------ the target-key lock

size_t SubKeyCount(const std::wstring& sRoot) {
    // An unopenable root counts as 0. RegQueryInfoKeyW counts only direct sub-keys, so
    // Notify-style children are not included.
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sRoot.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
    DWORD n = 0;
    RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(h);
    return n;
}

void SetName(const std::wstring& sPath, const wchar_t* pszName) {
    // Writes "Name" into the key at sPath. The byte count includes the terminator, as in MakeKey.
    RegSetKeyValueW(HKEY_CURRENT_USER, sPath.c_str(), L"Name", REG_SZ, pszName, DWORD((wcslen(pszName) + 1) * 2));
}

// Every path that purges or adds target keys, run on a thread of its own
// while "another program" holds the lock in the middle of making its keys.
struct CLockedPathCase {
    const char* pszWhy;
    int (*pfnRun)();
    // The purge cases get 0. The create cases get 4 because MissingLibraryPath is in force.
    int nResult;          // what the path returns once the lock is free
    size_t nLocalAfter;   // local targets at the end (the other program's one included)
    size_t nNetAfter;
};

// purge: both of the other program's keys are named and survive, giving 1 and 1. add and create:
// "Mine" is added locally, giving 2 and 1. Create for a port adds a network target, giving 1 and
// 2.
const CLockedPathCase kLockedPaths[] = {
    {"purge", [] { return PurgeTargetPrnKeys(); }, 0, 1, 1},
    {"add", [] {
         wchar_t sz[kTargetPathUnits];
         return AddTargetPrnKey(L"Mine", FALSE, sz, kTargetPathUnits);
     }, 0, 2, 1},
    {"create", [] {
         wchar_t sz[kTargetPathUnits];
         return CreateTargetPrnKey(L"Mine", L"FILE:", L"MX", FALSE, sz);
     }, 4, 2, 1},
    {"create for a port", [] {
         wchar_t sz[kTargetPathUnits];
         return CreateTargetPrnKey(L"", L"IP_10.0.0.9", L"MX", TRUE, sz);
     }, 4, 1, 2},
};

// Each case runs against a lock that the test thread holds while it makes its own nameless keys.
class CTargetLockTest : public CTargetKeyTest, public ::testing::WithParamInterface<CLockedPathCase> {
protected:
    void SetUp() override {
        CTargetKeyTest::SetUp();
        // The lock's own wait set through its seam to outlast the test's hold
        // (a quiet watch, which grows with the time scale) on any machine.
        UseHooks({.pfnMonitorLibrary = MissingLibraryPath, .dwLockWaitMs = lumtest::WalkMs()});
        // "Other" is present, so the other program's local key survives once named. "Mine" is
        // present, so the created key is not purged either.
        m_script.printers = {{L"Other", EPrinterPresence::Present}, {L"Mine", EPrinterPresence::Present}};
    }
};

// A key is nameless between its creation and its "Name", and a nameless key
// is what a purge removes: while another program holds the lock, no path
// may purge nor add; once it lets go with its keys named, they all survive.
TEST_P(CTargetLockTest, WaitsWhileAnotherProgramMakesItsKeys) {
    const CLockedPathCase& c = GetParam();
    const std::wstring sOtherLocal = Local(L"P0000000000000000"), sOtherNet = Net(L"P0000000000000000");
    // A value no path returns, so it shows that the worker never finished.
    int nResult = -99;
    std::thread worker;
    {
        // Taken on the test thread. The worker is another thread, so the lock being recursive
        // within a thread does not let it through.
        const CTargetKeyLock lock;
        ASSERT_TRUE(lock.IsHeld());
        MakeKey(sOtherLocal, nullptr);   // created, not yet named
        MakeKey(sOtherNet, nullptr);
        // Started only after both nameless keys exist, so a path that ignored the lock would purge
        // them at once.
        worker = std::thread([&] { nResult = c.pfnRun(); });
        lumtest::Pause(lumtest::QuietMs());   // the worker must neither purge nor add meanwhile
        EXPECT_TRUE(KeyExists(sOtherLocal)) << c.pszWhy << ": the other program's new local key";
        EXPECT_TRUE(KeyExists(sOtherNet)) << c.pszWhy << ": the other program's new network key";
        // Exactly one sub-key per root means only the other program's keys exist: nothing was
        // added.
        EXPECT_EQ(SubKeyCount(kLocal), 1u) << c.pszWhy << ": nothing added meanwhile";
        EXPECT_EQ(SubKeyCount(kNet), 1u) << c.pszWhy << ": nothing added meanwhile";
        // Named while the lock is still held. Leaving the block releases the lock and lets the
        // worker go on.
        SetName(sOtherLocal, L"Other");
        SetName(sOtherNet, L"IP_10.0.0.8");
    }
    // Joined before nResult is read, since the worker writes it by reference.
    worker.join();
    EXPECT_EQ(nResult, c.nResult) << c.pszWhy;
    EXPECT_EQ(ReadText(sOtherLocal, L"Name"), L"Other") << c.pszWhy;
    EXPECT_EQ(ReadText(sOtherNet, L"Name"), L"IP_10.0.0.8") << c.pszWhy;
    EXPECT_EQ(SubKeyCount(kLocal), c.nLocalAfter) << c.pszWhy;
    EXPECT_EQ(SubKeyCount(kNet), c.nNetAfter) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Paths, CTargetLockTest, ::testing::ValuesIn(kLockedPaths), [](const auto& info) {
    // gtest names allow only letters, digits and '_': "create for a port" becomes
    // "create_for_a_port". The cast keeps isalnum defined for chars above 127.
    std::string s = info.param.pszWhy;
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

// A lock that stays taken past the wait: the purge is left out (it could
// remove a key still being made), the new key is made all the same.
TEST_F(CTargetKeyTest, LockNeverFreedSkipsThePurgeButStillAdds) {
    // Staged before the lock is taken, so every wait by the worker ends at the short bound.
    StageLockNeverFreed();
    const CTargetKeyLock lock;
    ASSERT_TRUE(lock.IsHeld());
    int nPurge = 0, nCreate = 0;
    wchar_t szPath[kTargetPathUnits] = {};
    // Purge and create run one after the other on a second thread. Each waits for the test
    // thread's lock and gives up.
    std::thread([&] {
        nPurge = PurgeTargetPrnKeys();
        nCreate = CreateTargetPrnKey(L"Mine", L"FILE:", L"MX", FALSE, szPath);
    }).join();
    EXPECT_EQ(nPurge, -1) << "purge not done";
    EXPECT_TRUE(KeyExists(Local(L"P0000000000000000")));
    EXPECT_TRUE(KeyExists(Net(L"P0000000000000000")));
    // The add happens even without the lock. The result is 4 only because no library path is
    // given.
    EXPECT_EQ(nCreate, 4) << "added; only the monitor library is missing";
    // P1, because the nameless P0 was not purged.
    EXPECT_EQ(std::wstring(szPath), Local(L"P0000000000000001"));
    EXPECT_EQ(ReadText(szPath, L"Name"), L"Mine");
}

// Every path held off by a lock that is never freed: each waits for it once
// (the lock's wait, set short here, is all a caller loses), and a path whose
// purge is left out says so in the trace. The test's own thread holds the
// lock; each path runs on a thread of its own, as the lock is recursive
// within a thread.
std::atomic<int> g_nLockWaits{0};
// Atomic, since the worker thread increments it while the test thread reads it.
void CountLockWait(DWORD) { ++g_nLockWaits; }

struct CHeldOffCase {
    const char* pszWhy;
    void (*pfnRun)();
    // add does not purge, so no trace line is expected. get or create finds no key named "Mine",
    // so it creates, and creating purges first.
    bool fPurges;   // the path purges first (and must say when it cannot)
};
// Lets gtest print the case by its description in failure output.
void PrintTo(const CHeldOffCase& c, std::ostream* pOut) { *pOut << c.pszWhy; }

const CHeldOffCase kHeldOffPaths[] = {
    {"purge", [] { PurgeTargetPrnKeys(); }, true},
    {"add", [] {
         wchar_t sz[kTargetPathUnits];
         AddTargetPrnKey(L"Mine", FALSE, sz, kTargetPathUnits);
     }, false},
    {"create", [] {
         wchar_t sz[kTargetPathUnits];
         CreateTargetPrnKey(L"Mine", L"FILE:", L"MX", FALSE, sz);
     }, true},
    {"create for a port", [] {
         wchar_t sz[kTargetPathUnits];
         CreateTargetPrnKey(L"", L"IP_10.0.0.9", L"MX", TRUE, sz);
     }, true},
    {"get or create", [] {
         BOOL fNetwork = FALSE, fCreated = FALSE;
         wchar_t sz[kTargetPathUnits];
         GetOrCreateTargetPrnKey(L"Mine", L"FILE:", L"MX", &fNetwork, sz, &fCreated);
     }, true},
};

// Counts matches by restarting one unit past each match start.
size_t Occurrences(const std::wstring& sText, const wchar_t* pszLine) {
    size_t n = 0;
    for (size_t at = sText.find(pszLine); at != std::wstring::npos; at = sText.find(pszLine, at + 1)) ++n;
    return n;
}

class CHeldOffTest : public CTargetKeyTest, public ::testing::WithParamInterface<CHeldOffCase> {
protected:
    void SetUp() override {
        CTargetKeyTest::SetUp();
        // Checked after the base SetUp has installed the sandbox and hooks.
        ASSERT_TRUE(m_lock.IsHeld());
        // The counting callback is set after m_lock was taken, so only the path's own waits are
        // counted.
        StageLockNeverFreed(CountLockWait);
    }

    const CTargetKeyLock m_lock;   // taken before the seams are set: at once, and not counted
};

TEST_P(CHeldOffTest, WaitsOnceAndTracesTheLeftOutPurge) {
    const CHeldOffCase& c = GetParam();
    // Created before the path runs, so its trace is captured.
    const CTraceCapture capture;
    // The counter is global and shared by every parameter, so it is reset for each case.
    g_nLockWaits = 0;
    // A thread of its own, because on this thread the recursive lock would be taken at once.
    std::thread(c.pfnRun).join();
    EXPECT_EQ(g_nLockWaits.load(), 1) << c.pszWhy;
    // The whole line, newline included, must appear exactly once for a purging path and never for
    // add.
    EXPECT_EQ(Occurrences(capture.Text(), L"target-key lock not taken: no purge\n"), c.fPurges ? 1u : 0u)
        << c.pszWhy;
    EXPECT_TRUE(KeyExists(Local(L"P0000000000000000"))) << c.pszWhy << ": nothing purged";
    EXPECT_TRUE(KeyExists(Net(L"P0000000000000000"))) << c.pszWhy << ": nothing purged";
}

INSTANTIATE_TEST_SUITE_P(Paths, CHeldOffTest, ::testing::ValuesIn(kHeldOffPaths), [](const auto& info) {
    std::string s = info.param.pszWhy;
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

struct CClassifyCase {
    DWORD dwError;
    bool fWine;
    EPrinterPresence expected;
};
// ERROR_INVALID_PRINTER_NAME means Gone everywhere. Path-not-found and file-not-found mean Gone
// only under Wine. Every other error, on either spooler, means Unsure.
TEST(PrinterPresence, OnlyAnUnknownNameMeansGone) {
    const CClassifyCase cases[] = {
        {ERROR_INVALID_PRINTER_NAME, false, EPrinterPresence::Gone},
        {ERROR_INVALID_PRINTER_NAME, true, EPrinterPresence::Gone},
        {ERROR_PATH_NOT_FOUND, true, EPrinterPresence::Gone},    // Wine: unknown name
        {ERROR_FILE_NOT_FOUND, true, EPrinterPresence::Gone},    // Wine: deleted printer
        {ERROR_PATH_NOT_FOUND, false, EPrinterPresence::Unsure},
        {ERROR_FILE_NOT_FOUND, false, EPrinterPresence::Unsure},
        {ERROR_ACCESS_DENIED, false, EPrinterPresence::Unsure},
        {ERROR_ACCESS_DENIED, true, EPrinterPresence::Unsure},
        {RPC_S_SERVER_UNAVAILABLE, false, EPrinterPresence::Unsure},
        {ERROR_BAD_NETPATH, false, EPrinterPresence::Unsure},
        {ERROR_NOT_ENOUGH_MEMORY, true, EPrinterPresence::Unsure},
        {ERROR_INVALID_PARAMETER, true, EPrinterPresence::Unsure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyOpenPrinterError(c.dwError, c.fWine), c.expected) << c.dwError << " wine " << c.fWine;
}

TEST(PrinterPresence, WineSpoolerCallsAnUnknownPrinterGone) {
    // ASSERT stops the test when the spooler is not Wine's, since the expectation below depends on
    // it.
    ASSERT_TRUE(IsWineSpooler()) << "these tests run under Wine";
    EXPECT_EQ(QueryPrinterPresence(L"No Such Printer 0815"), EPrinterPresence::Gone);
}

TEST(PrinterPresence, RealSpoolerKnowsAnInstalledPrinterUntilItIsDeleted) {
    // The process id keeps printer names of parallel runs apart.
    CKeysTestPrinter printer(L"LumKeys Presence " + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(printer.IsOk());
    EXPECT_EQ(QueryPrinterPresence(printer.Name()), EPrinterPresence::Present);
    ASSERT_TRUE(printer.Delete());
    EXPECT_EQ(QueryPrinterPresence(printer.Name()), EPrinterPresence::Gone) << "Wine answers 2 for a deleted printer";
}

// A plain TEST with no fixture and so no hooks, because TearDown cleared them. The real spooler
// and the real delete decide. The network root is created so that the purge returns 0.
TEST(PrinterPresence, RealSpoolerPurgesTargetOfUnknownPrinter) {
    CKeysSandbox sandbox;
    ASSERT_TRUE(sandbox.IsOk());
    MakeKey(kLocal + L"\\P0000000000000000", L"No Such Printer 0815");
    MakeKey(kNet, nullptr);
    EXPECT_EQ(PurgeTargetPrnKeys(), 0);
    EXPECT_FALSE(KeyExists(kLocal + L"\\P0000000000000000"));
}

// The monitor library: the stand-in beside the test program.
int StandinLibrary(LPWSTR pszOut, int cchOut, LPCWSTR, LPCWSTR, LPCWSTR) {
    // Takes the test program's own path and replaces the file part: for example, C:\t\lum.exe
    // becomes C:\t\monlib_standin.dll. If no '\' is found, rfind gives npos and npos + 1 is 0, so
    // the whole name is replaced. A truncated module path gives 0.
    const DWORD n = GetModuleFileNameW(nullptr, pszOut, DWORD(cchOut));
    if (n == 0 || n >= DWORD(cchOut)) return 0;
    std::wstring s(pszOut);
    s = s.substr(0, s.rfind(L'\\') + 1) + L"monlib_standin.dll";
    // Requires room for the terminator before copying into pszOut.
    if (s.size() >= size_t(cchOut)) return 0;
    wcscpy(pszOut, s.c_str());
    return 1;
}
int MissingLibrary(LPWSTR pszOut, int, LPCWSTR, LPCWSTR, LPCWSTR) {
    // A full path to a file that does not exist, so loading fails with 4. cchOut is not consulted.
    wcscpy(pszOut, L"C:\\no\\such\\monitor.dll");
    return 1;
}
int LibraryWithoutExport(LPWSTR pszOut, int cchOut, LPCWSTR, LPCWSTR, LPCWSTR) {
    // A system library that loads but lacks PrSetRegDefaultValue, which gives 5. The 20 units held
    // back cover "\version.dll" and its terminator. The comma expression appends the name and then
    // yields 1.
    return GetSystemDirectoryW(pszOut, UINT(cchOut - 20)) ? (wcscat(pszOut, L"\\version.dll"), 1) : 0;
}
int RelativeLibrary(LPWSTR pszOut, int, LPCWSTR, LPCWSTR, LPCWSTR) {
    // A bare file name. Even though the test library sits beside the program, it must not be found
    // by search, which gives 4.
    wcscpy(pszOut, L"monlib_standin.dll");
    return 1;
}

// The key where the test library records its arguments, call count and result, as the tests below
// read it.
const std::wstring kStandinKey = L"Software\\NORVA\\LUM3Standin\\MonLib";

class CCreateTargetTest : public CTargetKeyTest {
protected:
    void UseLibrary(int (*pfn)(LPWSTR, int, LPCWSTR, LPCWSTR, LPCWSTR)) {
        // Replaces only the library lookup; the scripted spooler and delete stay.
        UseHooks({.pfnMonitorLibrary = pfn});
    }
};

TEST_F(CCreateTargetTest, NewKeyIsFilledByTheMonitorLibrary) {
    UseLibrary(StandinLibrary);
    m_script.printers = {{L"Prn", EPrinterPresence::Present}};
    // "Gone" is not a scripted printer, so the purge inside creation removes this key and frees P0
    // for "Prn".
    MakeKey(Local(L"P0000000000000000"), L"Gone");
    MakeKey(kNet, nullptr);
    // fNetwork starts TRUE, to show that the call sets it to FALSE for a named printer.
    BOOL fNetwork = TRUE, fCreated = FALSE;
    wchar_t szPath[kTargetPathUnits];
    ASSERT_EQ(GetOrCreateTargetPrnKey(L"Prn", L"FILE:", L"MX-10", &fNetwork, szPath, &fCreated), 0);
    EXPECT_FALSE(fNetwork);
    EXPECT_TRUE(fCreated);
    EXPECT_EQ(std::wstring(szPath), Local(L"P0000000000000000")) << "purged first, so the number is free again";
    EXPECT_EQ(ReadText(szPath, L"Name"), L"Prn");
    // The call: (printer, driver, port, model, null, null, 0). The spooler
    // knows no driver for this printer: the driver argument is empty text.
    EXPECT_EQ(ReadText(kStandinKey, L"Printer"), L"Prn");
    EXPECT_EQ(ReadText(kStandinKey, L"Driver"), L"");
    EXPECT_EQ(ReadText(kStandinKey, L"Port"), L"FILE:");
    EXPECT_EQ(ReadText(kStandinKey, L"Model"), L"MX-10");
    EXPECT_EQ(ReadDword(kStandinKey, L"NullArgs"), 3u);
    EXPECT_EQ(ReadDword(kStandinKey, L"Arg7"), 0u);
    EXPECT_EQ(ReadDword(kStandinKey, L"Calls"), 1u);

    fCreated = FALSE;
    // Matching ignores case, so "PRN" finds the key, and the library is not called a second time.
    ASSERT_EQ(GetOrCreateTargetPrnKey(L"PRN", L"FILE:", L"MX-10", &fNetwork, szPath, &fCreated), 0);
    EXPECT_FALSE(fCreated) << "found, not created";
    EXPECT_EQ(ReadDword(kStandinKey, L"Calls"), 1u);
}

TEST_F(CCreateTargetTest, RealPrinterEndToEnd) {
    // Real spooler answers; only the library location and the delete (to see
    // the mark) go through the seams.
    CTargetKeyHooks hooks;
    // Presence is left null, so the real spooler answers. ScriptDelete still records the mark and
    // uses g_pScript from SetUp.
    hooks.pfnDeleteTree = ScriptDelete;
    hooks.pfnMonitorLibrary = StandinLibrary;
    SetTargetKeyHooks(&hooks);
    CKeysTestPrinter printer(L"LumKeys E2E " + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(printer.IsOk());
    BOOL fNetwork = TRUE, fCreated = FALSE;
    wchar_t szPath[kTargetPathUnits];
    ASSERT_EQ(GetOrCreateTargetPrnKey(printer.Name(), L"FILE:", L"MX-10", &fNetwork, szPath, &fCreated), 0);
    EXPECT_TRUE(fCreated);
    EXPECT_EQ(ReadText(kStandinKey, L"Printer"), printer.Name());
    EXPECT_EQ(ReadText(kStandinKey, L"Driver"), printer.DriverName());
    EXPECT_EQ(ReadText(kStandinKey, L"Port"), L"FILE:");
    EXPECT_EQ(ReadText(kStandinKey, L"Model"), L"MX-10");
    EXPECT_EQ(ReadDword(kStandinKey, L"NullArgs"), 3u);
    EXPECT_EQ(ReadDword(kStandinKey, L"Arg7"), 0u);
    const std::wstring sPrinterKey = szPath;
    // A named network target added next to the printer's key, to show that the purge keeps it.
    ASSERT_EQ(AddTargetPrnKey(L"IP_10.0.0.7", TRUE, szPath, kTargetPathUnits), 0);
    const std::wstring sNetKey = szPath;

    // The first purge keeps the printer's key. After the printer is deleted, the next purge marks
    // it 255 and removes it.
    EXPECT_EQ(PurgeTargetPrnKeys(), 0);
    EXPECT_TRUE(KeyExists(sPrinterKey)) << "the printer still exists";
    ASSERT_TRUE(printer.Delete());
    EXPECT_EQ(PurgeTargetPrnKeys(), 0);
    EXPECT_FALSE(KeyExists(sPrinterKey));
    EXPECT_EQ(m_script.settingAtDelete[sPrinterKey], 255u);
    EXPECT_TRUE(KeyExists(sNetKey)) << "a named network target stays";
}

TEST_F(CCreateTargetTest, PortOnlyPrinterGetsANetworkTargetAndTheLibraryResultComesBack) {
    UseLibrary(StandinLibrary);
    MakeKey(kStandinKey, nullptr);
    const DWORD dwResult = 4;
    // The test library reads this "Result" and returns it, so 4 here is the library's own answer.
    RegSetKeyValueW(HKEY_CURRENT_USER, kStandinKey.c_str(), L"Result", REG_DWORD, &dwResult, sizeof dwResult);
    BOOL fNetwork = FALSE, fCreated = FALSE;
    wchar_t szPath[kTargetPathUnits];
    // An empty printer name makes a network target named after the port. The key is still made and
    // named, even though the non-zero result leaves fCreated unset.
    EXPECT_EQ(GetOrCreateTargetPrnKey(L"", L"IP_10.0.0.7", L"MX", &fNetwork, szPath, &fCreated), 4);
    EXPECT_TRUE(fNetwork);
    EXPECT_FALSE(fCreated) << "only a zero result counts as created";
    EXPECT_EQ(std::wstring(szPath), Net(L"P0000000000000000"));
    EXPECT_EQ(ReadText(szPath, L"Name"), L"IP_10.0.0.7");
    EXPECT_EQ(ReadText(kStandinKey, L"Printer"), L"");
    EXPECT_EQ(ReadText(kStandinKey, L"Port"), L"IP_10.0.0.7");
}

TEST_F(CCreateTargetTest, LibraryProblemsKeepTheKeyWithItsFirstValues) {
    struct {
        int (*pfn)(LPWSTR, int, LPCWSTR, LPCWSTR, LPCWSTR);
        int nExpected;
        const char* pszWhy;
    } cases[] = {
        {MissingLibrary, 4, "library missing"},
        {RelativeLibrary, 4, "not a full path: never searched for"},
        {LibraryWithoutExport, 5, "library without the export"},
    };
    int n = 0;
    for (const auto& c : cases) {
        UseLibrary(c.pfn);
        // A distinct name per case (Prn0, Prn1, Prn2), each scripted present, so later purges keep
        // earlier keys and every case gets its own key.
        const std::wstring sName = L"Prn" + std::to_wstring(n);
        m_script.printers[sName] = EPrinterPresence::Present;
        wchar_t szPath[kTargetPathUnits];
        EXPECT_EQ(CreateTargetPrnKey(sName.c_str(), L"FILE:", L"MX", FALSE, szPath), c.nExpected) << c.pszWhy;
        EXPECT_EQ(ReadText(szPath, L"Name"), sName) << c.pszWhy;
        // "Timer" 10 shows that the first values remain whatever the library step does.
        EXPECT_EQ(ReadDword(szPath, L"Timer"), 10u) << c.pszWhy;
        ++n;
    }
    // Only RelativeLibrary names the test library, so a missing "Calls" value shows it was never
    // loaded.
    EXPECT_EQ(ReadDword(kStandinKey, L"Calls"), 0xDEADBEEFu) << "the relative name was not loaded";
}

}  // namespace
