// The monitoring run's rules that need no printer: device-identifier model
// text, poll-period values, notification items and settings, the per-printer
// values, the job-information block and the print-to-file wait, the store's
// protection against a nested defaults call, and every export without a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config_testutil.h"
#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "monitor/globalinfo.h"
#include "monitor/lumexports.h"
#include "monitor/monrun.h"
#include "monitor/printfile.h"
#include "monitor/regsetup.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"

namespace {

// ------------------------------------------------------------ model text

struct CModelCase {
    // A device identifier (null allowed), whether a model is found, the expected model text and
    // the reason printed on failure.
    const wchar_t* pszDeviceId;
    bool fFound;
    const wchar_t* pszModel;
    const char* pszWhy;
};

// The model is the text between "MDL:" and the next ";". Without "MDL:", reading starts at the
// fourth character and still needs a ";". An identifier of three characters or fewer is refused
// rather than read past its end.
const CModelCase kModelCases[] = {
    {L"MFG:NORVA;CMD:LUM;MDL:LUMTEST;CLS:PRINTER;", true, L"LUMTEST", "model between MDL: and ;"},
    {L"MDL:LM-300;", true, L"LM-300", "MDL: first"},
    {L"MFG:NORVA;MDL:LUMTEST", false, L"", "no ; after the model"},
    {L"", false, L"", "empty identifier"},
    {nullptr, false, L"", "no identifier"},
    {L"ABCDEF;", true, L"DEF", "without MDL: the text starts at the fourth character"},
    {L"AB", false, L"", "without MDL: a short identifier is not read past its end"},
    {L"ABC", false, L"", "without MDL: nothing after the third character"},
    {L"MFG:X;MDL:", false, L"", "MDL: at the very end"},
    {L"MDL:;", true, L"", "empty model"},
};

class CModelTextTest : public ::testing::TestWithParam<CModelCase> {};

TEST_P(CModelTextTest, ReadsTheModel) {
    const auto& c = GetParam();
    CRefString strModel;
    EXPECT_EQ(GetDeviceIdModel(c.pszDeviceId, strModel), c.fFound) << c.pszWhy;
    // strModel must be empty whenever no model is found.
    EXPECT_STREQ(static_cast<LPCWSTR>(strModel), c.pszModel) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(DeviceIds, CModelTextTest, ::testing::ValuesIn(kModelCases));

// ------------------------------------------------------------ poll periods

struct CTimerCase {
    const wchar_t* pszValue;
    int nPeriod;
    const char* pszWhy;
};

// The period is the integer before the first comma. Zero, negative, non-numeric, empty and values
// beyond 32 bits all give -1.
const CTimerCase kTimerCases[] = {
    {L"30,10", 30, "text before the first comma"},
    {L"15", 15, "whole value"},
    {L"0", -1, "zero is no period"},
    {L"0,10", -1, "zero before the comma"},
    {L"abc", -1, "not a number"},
    {L",5", -1, "nothing before the comma"},
    {L"", -1, "empty"},
    {L"99999999999", -1, "beyond 32 bits"},
    {L"-5", -1, "negative"},
};

class CTimerValueTest : public ::testing::TestWithParam<CTimerCase> {};

TEST_P(CTimerValueTest, Parses) {
    const auto& c = GetParam();
    EXPECT_EQ(ParseTimerValue(c.pszValue), c.nPeriod) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Values, CTimerValueTest, ::testing::ValuesIn(kTimerCases));

// ---------------------------------------------------------- without a run

TEST(NoRunTest, EveryExportFails) {
    // These cases need no monitoring run, shown by LumMonitorBuffer being null; every export then
    // reports failure.
    ASSERT_EQ(LumMonitorBuffer(), nullptr);
    // A non-zero start value shows PrGetChannel writes 0 to the channel even while it fails with
    // 1.
    DWORD dwChannel = 0xDEAD;
    EXPECT_EQ(PrGetChannel(&dwChannel), 1);
    EXPECT_EQ(dwChannel, 0u);
    // A null channel pointer is accepted and still gives 1.
    EXPECT_EQ(PrGetChannel(nullptr), 1);
    EXPECT_EQ(PrCheckModelID(), 0);
    int nNetwork = 77;
    EXPECT_EQ(PrGetTimerValue(0, &nNetwork), -1);
    // On -1 the network output keeps its start value of 77.
    EXPECT_EQ(nNetwork, 77);
    // Distinct start values show PrGetStatus writes none of its five outputs when it fails.
    int a = 11, b = 12, c = 13, d = 14, e = 15;
    EXPECT_EQ(PrGetStatus(1, &a, &b, &c, &d, &e), 1);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 13);
    EXPECT_EQ(d, 14);
    EXPECT_EQ(e, 15);
}

TEST(NoRunTest, NullOutputsAreRefused) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    // Each output pointer is null in turn, and each call returns 1.
    EXPECT_EQ(PrGetStatus(1, nullptr, &b, &c, &d, &e), 1);
    EXPECT_EQ(PrGetStatus(1, &a, nullptr, &c, &d, &e), 1);
    EXPECT_EQ(PrGetStatus(1, &a, &b, nullptr, &d, &e), 1);
    EXPECT_EQ(PrGetStatus(1, &a, &b, &c, nullptr, &e), 1);
    EXPECT_EQ(PrGetStatus(1, &a, &b, &c, &d, nullptr), 1);
}

TEST(NoRunTest, MissingNamesGiveNoPrinterInformation) {
    // Each row lacks one name, as empty or null. The first row shows an empty port alone is enough
    // to refuse.
    const wchar_t* kCases[][4] = {
        {L"P", L"D", L"", L"M"}, {L"", L"D", L"", L"M"}, {nullptr, L"D", nullptr, L"M"}, {L"P", nullptr, L"Port", L"M"},
        {L"P", L"D", L"Port", L""}};
    for (const auto& c : kCases) {
        CBaseInfo info;
        // -1 from SetPrinterInformation, after which IsEnablePrnInfo also reports -1, while both
        // registry exports return 1.
        EXPECT_EQ(info.SetPrinterInformation(c[0], c[1], c[2], c[3], L"x.prf", L"x.dll", nullptr), -1);
        EXPECT_EQ(info.IsEnablePrnInfo(), -1);
        EXPECT_EQ(PrReleaseRegistry(c[0], c[1], c[2], c[3]), 1);
        EXPECT_EQ(PrSetRegDefaultValue(c[0], c[1], c[2], c[3], nullptr), 1);
    }
}

// ------------------------------------------------------------ library entry

TEST(LibraryEntryTest, RecordsTheModuleAndNoticesProcessExit) {
    // The test program's own module stands in for the library's module handle.
    const HMODULE hSelf = GetModuleHandleW(nullptr);
    // The resource module is saved, since the unload below releases the state and the test puts it
    // back afterwards.
    const HMODULE hBefore = GetLumResourceModule();
    EXPECT_EQ(LumLibraryEntry(hSelf, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(LumOwnModule(), hSelf);
    EXPECT_EQ(LumDialogModule(), hSelf);
    EXPECT_EQ(GetLumResourceModule(), hSelf);
    // A thread attach is accepted and changes nothing the test checks.
    EXPECT_EQ(LumLibraryEntry(hSelf, DLL_THREAD_ATTACH, nullptr), TRUE);
    // An unload while the process lives releases the state; a detach at
    // process exit (reserved argument set) must leave everything alone.
    EXPECT_EQ(LumLibraryEntry(hSelf, DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_FALSE(LumIsProcessExiting());
    // Restores the resource module recorded before the attach.
    SetLumResourceModule(hBefore);
    // (Nothing else of this test program reads the flag.)
    EXPECT_EQ(LumLibraryEntry(hSelf, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)), TRUE);
    // Only the detach with a non-null reserved argument sets the exiting flag.
    EXPECT_TRUE(LumIsProcessExiting());
}

// ------------------------------------------------------ notification items

TEST(NotifyItemTest, ListsTheResourceLibrarysItems) {
    // The stand-in resource library counts six items: four from the table
    // and two beyond it with their own texts and no notify code.
    HMODULE hRes = LoadLibraryExW(L"lumres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The expected texts and notify codes are listed in index order.
    ASSERT_NE(hRes, nullptr);
    const struct {
        const wchar_t* pszText;
        int nCode;
    } kExpected[] = {{L"Printer error", 12}, {L"Out of paper", 11}, {L"Ink low", 9},
                     {L"Paper jam", 501},    {L"Ink out", 0},       {L"Printer needs service", 0}};
    // GetNotifyItem advances nIndex by one per item it returns, so it reads 6 after the six items.
    int nIndex = 0;
    for (const auto& x : kExpected) {
        wchar_t sz[260] = {};
        int nCode = -1;
        ASSERT_EQ(GetNotifyItem(hRes, &nIndex, sz, &nCode), 0);
        EXPECT_STREQ(sz, x.pszText);
        EXPECT_EQ(nCode, x.nCode);
    }
    EXPECT_EQ(nIndex, 6);
    wchar_t sz[260] = {};
    int nCode = -1;
    // Past the last item the call returns 1 and resets the index to 0.
    EXPECT_EQ(GetNotifyItem(hRes, &nIndex, sz, &nCode), 1);
    EXPECT_EQ(nIndex, 0);
    // A negative index is refused in the same way and also reset to 0.
    nIndex = -3;
    EXPECT_EQ(GetNotifyItem(hRes, &nIndex, sz, &nCode), 1);
    EXPECT_EQ(nIndex, 0);
    // A null index pointer is refused.
    EXPECT_EQ(GetNotifyItem(hRes, nullptr, sz, &nCode), 1);
    FreeLibrary(hRes);
    // A module without the count has no items.
    nIndex = 0;
    // The test program's own module carries no item count.
    EXPECT_EQ(GetNotifyItem(GetModuleHandleW(nullptr), &nIndex, sz, &nCode), 1);
}

// ------------------------------------------------------ per-printer values

class PrinterValuesTest : public ::testing::Test {
protected:
    // Each test starts with the sandbox ready and a local target key for kPrinter. The key's path
    // is written into m_szKey.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsOk());
        ASSERT_EQ(AddTargetPrnKey(kPrinter, FALSE, m_szKey, kTargetPathUnits), 0);
    }
    // The "Notify" subkey of the printer's target, where each notify code has its own popup value.
    CRefString NotifyKey() const { return CRefString(m_szKey) + L"\\Notify"; }

    static constexpr const wchar_t* kPrinter = L"Lumen Values";
    CKeysSandbox m_sandbox;
    wchar_t m_szKey[kTargetPathUnits] = {};
};

struct CNotifyCase {
    // The sound switch of the target key; -1 means the value is not written.
    int nSoundEnable;   // -1: value missing
    bool fNotifyKey;
    int nPopup;         // value "012"; -1: missing
    int nResult, nSound, nPopupOut;
    const char* pszWhy;
};

// Popup comes from the code's own value "012"; sound is reported only when the popup is on.
// Without the Notify key the result is 1, popup is 0, and sound is as stored.
const CNotifyCase kNotifyCases[] = {
    {1, true, 1, 0, 1, 1, "sound and popup wanted"},
    {1, true, 0, 0, 0, 0, "no popup: no sound either"},
    {0, true, 1, 0, 0, 1, "popup without sound"},
    {0, true, 0, 0, 0, 0, "neither"},
    {-1, true, 1, 0, 0, 1, "sound switch missing counts as off"},
    {1, true, -1, 0, 0, 0, "code's value missing counts as no popup"},
    {1, false, -1, 1, 1, 0, "no Notify key: popup 0, sound as stored"},
    {0, false, -1, 1, 0, 0, "no Notify key, no sound"},
};

class NotifySettingTest : public PrinterValuesTest, public ::testing::WithParamInterface<CNotifyCase> {};

TEST_P(NotifySettingTest, Matrix) {
    const auto& c = GetParam();
    {
        CRegistryKey key(HKEY_CURRENT_USER, m_szKey, TRUE);
        // A missing value is made by not writing it, rather than by writing 0.
        if (c.nSoundEnable >= 0) key.SetDWORD(L"SoundNotifyEnable", DWORD(c.nSoundEnable));
        if (c.fNotifyKey) {
            CRegistryKey notify(HKEY_CURRENT_USER, NotifyKey(), TRUE);
            if (c.nPopup >= 0) notify.SetDWORD(L"012", DWORD(c.nPopup));
            // Code 11's choice is 1 in every case, so a popup of 1 where "012" says 0 or is
            // missing would mean the wrong code was read.
            notify.SetDWORD(L"011", 1);   // another code's choice must not leak in
        }
    }
    // A start value of 7 shows both outputs are written in every case, including the no-key ones.
    int nSound = 7, nPopup = 7;
    // Notify code 12 selects the value named "012".
    EXPECT_EQ(GetNotifySetting(kPrinter, L"USB001", 12, &nSound, &nPopup), c.nResult) << c.pszWhy;
    EXPECT_EQ(nSound, c.nSound) << c.pszWhy;
    EXPECT_EQ(nPopup, c.nPopupOut) << c.pszWhy;
}
INSTANTIATE_TEST_SUITE_P(Settings, NotifySettingTest, ::testing::ValuesIn(kNotifyCases));

TEST_F(PrinterValuesTest, UnknownPrinterHasNoSettings) {
    int nSound = 7, nPopup = 7;
    // A printer with no target gives 1, with both outputs set to 0.
    EXPECT_EQ(GetNotifySetting(L"Someone Else", L"", 12, &nSound, &nPopup), 1);
    EXPECT_EQ(nSound, 0);
    EXPECT_EQ(nPopup, 0);
    // Null printer and port names are refused the same way.
    EXPECT_EQ(GetNotifySetting(nullptr, nullptr, 12, &nSound, &nPopup), 1);
}

TEST_F(PrinterValuesTest, StatusDataAndCommunicationState) {
    // The bytes include 0x00 and 0xFF, so a text copy instead of a binary one would show.
    const BYTE kBytes[] = {0x40, 0x00, 0x01, 0x02, 0xFF};
    // The last argument is stored as the target's "Channel" value.
    EXPECT_EQ(SetStatusData(kPrinter, L"", kBytes, sizeof kBytes, 0x10000005), 0);
    CRegistryKey key(HKEY_CURRENT_USER, m_szKey, FALSE, KEY_READ);
    DWORD cb = 0;
    const auto pb = key.ReadStatus(&cb);
    ASSERT_TRUE(pb);
    ASSERT_EQ(cb, sizeof kBytes);
    EXPECT_EQ(std::memcmp(pb.get(), kBytes, cb), 0);
    EXPECT_EQ(key.QueryDWORD(L"Channel", 0), 0x10000005u);
    // GetComStatus gives 2 when the target exists but holds no state value, and 1 when there is no
    // target at all.
    EXPECT_EQ(GetComStatus(kPrinter, L""), 2u) << "missing value";
    SetComStatus(kPrinter, L"", 4);
    EXPECT_EQ(GetComStatus(kPrinter, L""), 4u);
    EXPECT_EQ(GetComStatus(L"Someone Else", L""), 1u) << "no key";
    EXPECT_EQ(SetStatusData(L"Someone Else", L"", kBytes, sizeof kBytes, 4), 1);
}

TEST_F(PrinterValuesTest, PortTargetsWhenThePrinterNameIsEmpty) {
    wchar_t szPort[kTargetPathUnits] = {};
    // TRUE makes a port target; SetComStatus and GetComStatus reach it when the printer name is
    // empty.
    ASSERT_EQ(AddTargetPrnKey(L"IP_10.0.0.7", TRUE, szPort, kTargetPathUnits), 0);
    SetComStatus(L"", L"IP_10.0.0.7", 5);
    EXPECT_EQ(GetComStatus(L"", L"IP_10.0.0.7"), 5u);
    // Writing to the port target leaves the printer's own target without a state value.
    EXPECT_EQ(GetComStatus(kPrinter, L""), 2u) << "the printer's own key is untouched";
}

TEST_F(PrinterValuesTest, MonitoringRegReusesAndAddsTargets) {
    // The printer's own target is found again and reset.
    {
        // Values other than the defaults, so the reset below is visible.
        CRegistryKey key(HKEY_CURRENT_USER, m_szKey, TRUE);
        key.SetDWORD(L"Setting", 255);
        key.SetDWORD(L"Timer", 99);
    }
    wchar_t sz[260] = {};
    // The upper-case name still finds the existing target, and the result is the length of the
    // path written to sz.
    EXPECT_EQ(CreateMonitoringReg(L"LUMEN VALUES", sz), int(wcslen(m_szKey)));
    EXPECT_STREQ(sz, m_szKey);
    CRegistryKey key(HKEY_CURRENT_USER, m_szKey, FALSE, KEY_READ);
    // The reset sets "Setting" to 0 and "Timer" to 10.
    EXPECT_EQ(key.QueryDWORD(L"Setting", 7), 0u);
    EXPECT_EQ(key.QueryDWORD(L"Timer", 7), 10u);
    // A new printer takes the next free number and keeps its full name.
    const std::wstring sLong = L"Lumen Values Second Printer On The Shelf";
    // A new printer gets a target of its own, with the whole long name kept in "Name".
    const int n = CreateMonitoringReg(sLong.c_str(), sz);
    ASSERT_GT(n, 0);
    EXPECT_STRNE(sz, m_szKey);
    CRegistryKey second(HKEY_CURRENT_USER, sz, FALSE, KEY_READ);
    EXPECT_STREQ(static_cast<LPCWSTR>(second.QueryString(L"Name", L"")), sLong.c_str());
    // An empty printer name gives -1.
    EXPECT_EQ(CreateMonitoringReg(L"", sz), -1);
}

// Another program holds the target-key lock while its new key has no name
// yet: the set-up neither purges that key nor makes its own meanwhile.
TEST_F(PrinterValuesTest, DefaultRegistryWaitsForTheTargetKeyLock) {
    CTargetKeyHooks hooks;
    // Every printer counts as present, so a purge on its own would remove no target.
    hooks.pfnPrinterPresence = [](LPCWSTR) { return EPrinterPresence::Present; };
    // The lock wait is set longer than the test's hold, so the worker can only go on once the lock
    // is freed.
    hooks.dwLockWaitMs = lumtest::WalkMs();   // outlasts the test's hold (a quiet watch) on any machine
    SetTargetKeyHooks(&hooks);
    const std::wstring sOther = std::wstring(kLocalTargetRoot) + L"\\P0000000000000007";
    wchar_t sz[kTargetPathUnits] = {};
    int nResult = -99;
    std::thread worker;
    {
        // The lock is held for this block. The worker starts inside it and must wait.
        const CTargetKeyLock lock;
        ASSERT_TRUE(lock.IsHeld());
        // A target made as if by another program; it has no "Name" yet, the state a purge could
        // take for debris.
        CRegistryKey other(HKEY_CURRENT_USER, sOther.c_str(), TRUE);   // created, not yet named
        ASSERT_TRUE(other.IsOpen());
        worker = std::thread(
            [&] { nResult = CreateDefaultRegistry(L"Lumen Lock", L"No Such Driver", L"LUMTEST", L"FILE:"); });
        lumtest::Pause(lumtest::QuietMs());   // the worker must neither purge nor make a key meanwhile
        CRegistryKey probe(HKEY_CURRENT_USER, sOther.c_str(), FALSE, KEY_READ);
        EXPECT_TRUE(probe.IsOpen()) << "the other program's nameless key stays";
        // 1 means no target for the printer was found, so the worker made none while the lock was
        // held.
        EXPECT_EQ(GetTargetPrnKey(L"Lumen Lock", FALSE, sz, kTargetPathUnits), 1) << "nothing made meanwhile";
        // The other program names its key before letting go of the lock, which happens at the end
        // of the block.
        other.SetString(L"Name", L"Other");
    }
    // The worker can finish only after the lock is released, so nResult is read after the join.
    worker.join();
    SetTargetKeyHooks(nullptr);
    EXPECT_EQ(nResult, 0) << "made, but the driver has no profile";
    EXPECT_EQ(GetTargetPrnKey(L"Other", FALSE, sz, kTargetPathUnits), 0);
    // The other program's key keeps its path and is found by the name it gave.
    EXPECT_EQ(std::wstring(sz), sOther);
    EXPECT_EQ(GetTargetPrnKey(L"Lumen Lock", FALSE, sz, kTargetPathUnits), 0);
}

// Another program holds the target-key lock and never lets go. The set-up
// waits for it once, not once more for the creation inside it (all the
// while a tray launch would hold its own launch lock), leaves the purge out
// and says so in the trace, and makes the printer's target all the same.
// The creation called alone still takes the lock itself. The lock's wait is
// set short (a product time through its seam): every wait ends by it.
std::atomic<int> g_nLockWaits{0};
// The lock wait used in this test, short enough that each wait ends by timing out.
constexpr DWORD kShortLockWaitMs = 200;

// Counts the occurrences of a line in the trace; each search resumes one unit past the last hit.
size_t Occurrences(const std::wstring& sText, const wchar_t* pszLine) {
    size_t n = 0;
    for (size_t at = sText.find(pszLine); at != std::wstring::npos; at = sText.find(pszLine, at + 1)) ++n;
    return n;
}

TEST_F(PrinterValuesTest, DefaultRegistryWaitsOnceForALockNeverFreed) {
    // Held by the test's own thread for the whole test, so every wait of both calls below ends by
    // timing out.
    const CTargetKeyLock lock;   // the other program's hold, taken before the waits are counted
    ASSERT_TRUE(lock.IsHeld());
    CTargetKeyHooks hooks;
    // With every printer gone, a purge would remove kPrinter's target, which the checks below
    // would catch.
    hooks.pfnPrinterPresence = [](LPCWSTR) { return EPrinterPresence::Gone; };   // a purge would remove every target
    hooks.dwLockWaitMs = kShortLockWaitMs;
    // Counts each wait on the target-key lock, on any thread.
    hooks.pfnLockWaited = [](DWORD) { ++g_nLockWaits; };
    SetTargetKeyHooks(&hooks);
    const CTraceCapture capture;
    // Reset after the hooks are in place, so only the calls below are counted.
    g_nLockWaits = 0;
    int nResult = -99;
    // The set-up runs on a thread other than the one holding the lock.
    std::thread([&] { nResult = CreateDefaultRegistry(L"Lumen Lock", L"No Such Driver", L"LUMTEST", L"FILE:"); })
        .join();
    // exchange both reads the set-up's count and clears it for the lone creation.
    const int nDefaultWaits = g_nLockWaits.exchange(0);
    const std::wstring sTrace = capture.Text();
    wchar_t szAlone[kTargetPathUnits] = {};
    int nLength = -99;
    // The creation called on its own, with the lock still held.
    std::thread([&] { nLength = CreateMonitoringReg(L"Lumen Alone", szAlone); }).join();
    const int nAloneWaits = g_nLockWaits.load();
    SetTargetKeyHooks(nullptr);

    // One wait for the purge and the creation together, not one each.
    EXPECT_EQ(nDefaultWaits, 1) << "one wait for the purge and the creation together";
    EXPECT_EQ(Occurrences(sTrace, L"target-key lock not taken: no purge\n"), 1u);
    EXPECT_EQ(nResult, 0) << "made, but the driver has no profile";
    wchar_t sz[kTargetPathUnits] = {};
    // kPrinter's target survives, so no purge ran.
    EXPECT_EQ(GetTargetPrnKey(kPrinter, FALSE, sz, kTargetPathUnits), 0) << "nothing purged";
    EXPECT_EQ(GetTargetPrnKey(L"Lumen Lock", FALSE, sz, kTargetPathUnits), 0) << "made without the lock";
    // Called alone, the creation waits once for the lock itself.
    EXPECT_EQ(nAloneWaits, 1) << "called alone, the creation waits for the lock itself";
    EXPECT_EQ(nLength, int(wcslen(szAlone)));
    EXPECT_EQ(GetTargetPrnKey(L"Lumen Alone", FALSE, sz, kTargetPathUnits), 0);
}

TEST_F(PrinterValuesTest, DefaultsNeedAnOpenKey) {
    // A key path that does not exist gives 1 and nothing is written.
    EXPECT_EQ(SetRegDefaultValue(L"C:\\nowhere.prf", L"LUMTEST", L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget\\P9"), 1);
    // No profile: the integers are written as 0 and the notification defaults fail.
    EXPECT_EQ(SetRegDefaultValue(L"C:\\nowhere.prf", L"LUMTEST", m_szKey), 4);
    CRegistryKey key(HKEY_CURRENT_USER, m_szKey, FALSE, KEY_READ);
    // "TrayIconEnable" is written as 0 when there is no profile to read it from.
    EXPECT_EQ(key.QueryDWORD(L"TrayIconEnable", 7), 0u);
}

TEST_F(PrinterValuesTest, NationPrefersTheDebugOverride) {
    {
        CRegistryKey geo(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", TRUE);
        // The region's nation is kept as a string value.
        geo.SetString(L"Nation", L"244");
    }
    EXPECT_EQ(GetNation(), 244);
    {
        CRegistryKey debug(HKEY_CURRENT_USER, L"Software\\Norva\\LUM3\\Debug", TRUE);
        // Once the debug value exists it takes precedence over the region value.
        debug.SetString(L"Debug_Nation", L"111");
    }
    EXPECT_EQ(GetNation(), 111);
    // The i386 build's test process runs on 64-bit Windows (Wine), as WOW64.
    EXPECT_EQ(IsWow64(), sizeof(void*) == 4 ? 1 : 0);
}

// ------------------------------------------------ job-information block

// Builds a block: header, item table, item data, flag area.
struct CBlockItem {
    uint32_t dwId;
    std::wstring sData;
};

// Lays out a block. A 24-byte header holds six little-endian 32-bit fields: total size, table
// offset 24, table size, 0, item count and flag count. Next come 16-byte table entries (data
// offset, byte size, id, 0), then the flags, then the UTF-16LE data. For one item "1234" and three
// flags, the table is 16 bytes, data starts at 24+16+3=43, and the total is 43+8=51.
std::vector<uint8_t> MakeBlock(const std::vector<CBlockItem>& items, const std::vector<uint8_t>& flags) {
    const uint32_t cbTable = uint32_t(items.size() * 16);
    std::vector<uint8_t> data;
    std::vector<uint8_t> table;
    // Data offsets count from the block's start, after header, table and flags.
    const uint32_t dwDataStart = 24 + cbTable + uint32_t(flags.size());
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    for (const auto& it : items) {
        put32(table, dwDataStart + uint32_t(data.size()));
        put32(table, uint32_t(it.sData.size() * 2));
        put32(table, it.dwId);
        put32(table, 0);
        for (wchar_t ch : it.sData) {
            data.push_back(uint8_t(ch));
            data.push_back(uint8_t(ch >> 8));
        }
    }
    std::vector<uint8_t> block;
    put32(block, dwDataStart + uint32_t(data.size()));
    put32(block, 24);
    put32(block, cbTable);
    put32(block, 0);
    put32(block, uint32_t(items.size()));
    put32(block, uint32_t(flags.size()));
    block.insert(block.end(), table.begin(), table.end());
    block.insert(block.end(), flags.begin(), flags.end());
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// Overwrites four bytes at an offset with x, low byte first, to spoil one header or table field.
void Poke32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

struct CBlockCase {
    std::vector<uint8_t> block;
    int nResult;
    int nJobId;
    const char* pszWhy;
};

std::vector<CBlockCase> BlockCases() {
    std::vector<CBlockCase> cases;
    // A flag byte of 7 anywhere in the flag area makes the result 1. The job number is the text of
    // item 10.
    cases.push_back({MakeBlock({{10, L"1234"}}, {0, 7, 0}), 1, 1234, "file flag and job"});
    cases.push_back({MakeBlock({{3, L"x"}}, {7}), 0, 0, "file flag without item 10"});
    cases.push_back({MakeBlock({{10, L"1234"}}, {0, 1}), 0, 1234, "job without file flag"});
    // With two items of id 10 the later one, "77", gives the job.
    cases.push_back({MakeBlock({{10, L"5"}, {4, L"doc"}, {10, L"77"}}, {7}), 1, 77, "a later item 10 wins"});
    // Item 10 with no data still counts, with job 0.
    cases.push_back({MakeBlock({{10, L""}}, {7}), 1, 0, "item 10 without data"});
    // The all-zero header has total size 0.
    cases.push_back({std::vector<uint8_t>(24, 0), 0, 0, "total size 0"});
    auto past = MakeBlock({{10, L"1234"}}, {7});
    Poke32(past, 24 + 4, 0x1000);   // item data size past the block
    cases.push_back({past, 0, 0, "item data past the block"});
    auto wrap = MakeBlock({{10, L"1234"}}, {7});
    // Offset 0xFFFFFFF0 plus the 8 data bytes wraps past 32 bits to a small number, which must not
    // pass the bound check.
    Poke32(wrap, 24, 0xFFFFFFF0u);   // offset + size wraps in 32 bits
    cases.push_back({wrap, 0, 0, "item offset that wraps"});
    auto flagsPast = MakeBlock({{10, L"1234"}}, {7});
    // Field 20 is the flag count, set far beyond the block.
    Poke32(flagsPast, 20, 0x7FFFFFF0);
    cases.push_back({flagsPast, 0, 0, "flag area past the block"});
    auto count = MakeBlock({{10, L"1234"}}, {7});
    // Field 16 is the item count; 0x10000000 entries of 16 bytes exceed 32 bits and the table.
    Poke32(count, 16, 0x10000000);
    cases.push_back({count, 0, 0, "item count beyond the table"});
    auto shortTotal = MakeBlock({{10, L"1234"}}, {7});
    // A total of 12 is smaller than the 24-byte header.
    Poke32(shortTotal, 0, 12);
    cases.push_back({shortTotal, 0, 0, "total smaller than the header"});
    return cases;
}

TEST(JobInfoTest, PrintToFileTable) {
    for (const auto& c : BlockCases()) {
        // The start value -1 shows the job number is written in every case, as 0 on refusal.
        int nJobId = -1;
        EXPECT_EQ(IsPrintingPortFile(c.block.data(), &nJobId), c.nResult) << c.pszWhy;
        EXPECT_EQ(nJobId, c.nJobId) << c.pszWhy;
    }
    int nJobId = -1;
    // A null block gives 0 and job 0.
    EXPECT_EQ(IsPrintingPortFile(nullptr, &nJobId), 0);
    EXPECT_EQ(nJobId, 0);
}

// ------------------------------------------------ cartridge-check flags

TEST(CartridgeFlagsTest, CopiedOncePerUserAndPrinter) {
    CRegSandbox sandbox(true, true);
    ASSERT_TRUE(sandbox.IsOk());
    const wchar_t kTarget[] = L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget\\P0000000000000000";
    const wchar_t kMachine[] = L"software\\NORVA\\Lumen Flags IC_JP";
    // The copy goes under this user key, as its "IC_JP" subkey.
    BaseInfo().CurrentUserKey = kTarget;
    int nEnv = -1;
    // 255 when the driver's machine key is missing.
    EXPECT_EQ(CheckIniFlagIC_JP(L"Lumen Flags", &nEnv), 255) << "no machine key";
    {
        CRegKey hKey;
        // The machine key is written in the 32-bit registry view.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMachine, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                  nullptr, hKey.Put(), nullptr),
                  ERROR_SUCCESS);
        const DWORD dwOne = 1;
        RegSetValueExW(hKey.Get(), L"Initialize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
        RegSetValueExW(hKey.Get(), L"Disable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
    }
    // The first call copies the machine key's values to the user, returns 0, and reports 1 for the
    // environment check.
    EXPECT_EQ(CheckIniFlagIC_JP(L"Lumen Flags", &nEnv), 0);
    EXPECT_EQ(nEnv, 1);
    const CRefString strIc = CRefString(kTarget) + L"\\IC_JP";
    {
        CRegistryKey user(HKEY_CURRENT_USER, strIc, FALSE, KEY_READ);
        ASSERT_TRUE(user.IsOpen());
        EXPECT_EQ(user.QueryDWORD(L"Disable", 7), 1u);
        EXPECT_EQ(user.QueryDWORD(L"EnvCheck", 7), 1u);
        // The copy's "Initialize" is 0, although the machine key says 1.
        EXPECT_EQ(user.QueryDWORD(L"Initialize", 7), 0u) << "the initialisation is done once";
    }
    // Later calls only read the user's copy, whatever the machine key says.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kMachine, KEY_WOW64_32KEY, 0);
    {
        CRegistryKey user(HKEY_CURRENT_USER, strIc, TRUE);
        user.SetDWORD(L"EnvCheck", 0);
    }
    // After the machine key is deleted, the call still returns 1 and reads "EnvCheck" 0 from the
    // user's copy.
    EXPECT_EQ(CheckIniFlagIC_JP(L"Lumen Flags", &nEnv), 1);
    EXPECT_EQ(nEnv, 0);
    // Cleared so that later tests do not use this target.
    BaseInfo().CurrentUserKey.Clear();
}

// The machine key is read in the normal view, and in the 32-bit view only when
// the normal view lacks it. The views differ only in the prefix's own
// machine keys: the test writes there under names of its own and removes them.
class CMachineFlagKey {
public:
    // Creates a machine key in the given registry view with a "Disable" value; m_fOk is true only
    // when both steps succeed.
    CMachineFlagKey(const std::wstring& sPath, REGSAM samView, DWORD dwDisable) : m_sPath(sPath), m_sam(samView) {
        CRegKey hKey;
        m_fOk = RegCreateKeyExW(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | samView, nullptr,
                                hKey.Put(), nullptr) == ERROR_SUCCESS &&
                RegSetValueExW(hKey.Get(), L"Disable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwDisable), 4) ==
                    ERROR_SUCCESS;
    }
    // Deletes the key in the same view it was made in.
    ~CMachineFlagKey() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, m_sPath.c_str(), m_sam, 0); }
    bool IsOk() const { return m_fOk; }

private:
    std::wstring m_sPath;
    REGSAM m_sam;
    bool m_fOk = false;
};

TEST(CartridgeFlagsTest, NormalViewFirstThen32BitView) {
    // The process id keeps these key names apart from those of other test runs.
    const std::wstring sTag = std::to_wstring(GetCurrentProcessId());
    const std::wstring sBoth = L"Lumen Views Both " + sTag, sOnly32 = L"Lumen Views Only32 " + sTag;
    // Disable values 1, 2 and 3 tell which view each lookup read.
    CMachineFlagKey normal(L"software\\NORVA\\" + sBoth + L" IC_JP", KEY_WOW64_64KEY, 1);
    CMachineFlagKey wow(L"software\\NORVA\\" + sBoth + L" IC_JP", KEY_WOW64_32KEY, 2);
    CMachineFlagKey only32(L"software\\NORVA\\" + sOnly32 + L" IC_JP", KEY_WOW64_32KEY, 3);
    ASSERT_TRUE(normal.IsOk() && wow.IsOk() && only32.IsOk());
    // A 64-bit process's normal view is the 64-bit one; a 32-bit process's
    // normal view is the 32-bit view itself, so there both lookups meet it.
    constexpr bool kNormalIs64 = sizeof(void*) == 8;
    if (kNormalIs64) {
        // The two views must really differ here, or the test shows nothing.
        CRegistryKey k;
        // OpenHklm32 gives 1 when the key opens in the 32-bit view.
        ASSERT_EQ(k.OpenHklm32((L"software\\NORVA\\" + sOnly32 + L" IC_JP").c_str()), 1);
        CRegistryKey plain(HKEY_LOCAL_MACHINE, (L"software\\NORVA\\" + sOnly32 + L" IC_JP").c_str(), FALSE, KEY_READ);
        ASSERT_FALSE(plain.IsOpen()) << "OpenHklm32 reads the 32-bit view, not the normal one";
    }
    CRegSandbox sandbox(true, false);
    ASSERT_TRUE(sandbox.IsOk());
    const struct {
        const std::wstring* pDriver;
        DWORD dwDisable;
        const char* pszWhy;
    } kCases[] = {{&sBoth, kNormalIs64 ? 1u : 2u, "the normal view wins"}, {&sOnly32, 3, "the 32-bit view when the normal lacks the key"}};
    int i = 0;
    for (const auto& c : kCases) {
        // Each case uses a new user target, P...0 then P...1, so the first case's copy cannot
        // answer the second.
        const CRefString strTarget = CRefString(L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget\\P000000000000000") +
                                     std::to_wstring(i++).c_str();
        BaseInfo().CurrentUserKey = strTarget;
        int nEnv = -1;
        EXPECT_EQ(CheckIniFlagIC_JP(c.pDriver->c_str(), &nEnv), 0) << c.pszWhy;
        CRegistryKey user(HKEY_CURRENT_USER, strTarget + L"\\IC_JP", FALSE, KEY_READ);
        EXPECT_EQ(user.QueryDWORD(L"Disable", 7), c.dwDisable) << c.pszWhy;
    }
    // Cleared so that later tests do not use this target.
    BaseInfo().CurrentUserKey.Clear();
}

}  // namespace
