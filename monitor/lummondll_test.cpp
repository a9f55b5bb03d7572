// lummon as the driver sees it: the built library loaded by path from the
// driver package (the profile names it as the model's monitor library), its
// exports looked up by their plain names.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "monitor/lumexports.h"
#include "monitor/monfixture.h"
#include "standins/vuzid/lumsim.h"
#include "tests/ccall/ccall.h"
#include "tests/loadcycles.h"

namespace {

std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class DllEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 Monitor Dll";
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new DllEnvironment);

template <class TFn>
TFn Entry(HMODULE h, const char* pszName) {
    return reinterpret_cast<TFn>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

std::set<std::wstring> ValueNames(LPCWSTR pszKey) {
    std::set<std::wstring> names;
    CRegKey hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, pszKey, 0, KEY_READ, hKey.Put()) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t sz[256];
        DWORD cch = 256;
        if (RegEnumValueW(hKey.Get(), i, sz, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.insert(sz);
    }
    return names;
}

class LumMonDllTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsOk());
        m_hLib.Reset(LoadLibraryW(g_pPrinter->MonitorLibrary().c_str()));
        ASSERT_TRUE(m_hLib);
    }
    const wchar_t* Printer() const { return g_pPrinter->Printer().c_str(); }
    const wchar_t* Driver() const { return g_pPrinter->Driver().c_str(); }

    CKeysSandbox m_sandbox;
    CLibrary m_hLib;
};

// A driver host may load and free the library for each of its calls, in a
// process that runs for days.
TEST(LumMonDllLoads, LoadedAndFreedMoreOftenThanThreadSlotsExist) {
    ASSERT_TRUE(g_fInstalled);
    EXPECT_EQ(FirstFailedLoad(g_pPrinter->MonitorLibrary().c_str(), kLoadCyclesPastSlotTable), -1);
    EXPECT_TRUE(ThreadSlotLeft());
}

TEST_F(LumMonDllTest, DefaultsAreExactlyTheProfilesValues) {
    wchar_t szKey[kTargetPathUnits] = {};
    ASSERT_EQ(AddTargetPrnKey(Printer(), FALSE, szKey, kTargetPathUnits), 0);
    const std::set<std::wstring> before = ValueNames(szKey);
    // Called the way the target-key creation calls it: two extra arguments.
    const auto pfn = Entry<PFN_PrSetRegDefaultValueEx>(m_hLib.Get(), "PrSetRegDefaultValue");
    ASSERT_NE(pfn, nullptr);
    ASSERT_EQ(pfn(Printer(), Driver(), L"FILE:", kLumMonModel, nullptr, nullptr, 0), 0);

    std::set<std::wstring> added;
    for (const auto& s : ValueNames(szKey))
        if (!before.count(s)) added.insert(s);
    EXPECT_EQ(added, (std::set<std::wstring>{L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"}));
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    EXPECT_EQ(key.QueryDWORD(L"SoundNotifyEnable", 7), kLumMonSoundNotify);
    EXPECT_EQ(key.QueryDWORD(L"TrayIconEnable", 7), kLumMonTrayIconEnable);
    EXPECT_EQ(key.QueryDWORD(L"TrayIconSelected", 7), kLumMonTrayIconSelected);

    const CRefString strNotify = CRefString(szKey) + L"\\Notify";
    std::set<std::wstring> expected;
    for (const auto& item : kLumMonNotifyDefaults) expected.insert(item.pszName);
    EXPECT_EQ(ValueNames(strNotify), expected);
    CRegistryKey notify(HKEY_CURRENT_USER, strNotify, FALSE, KEY_READ);
    for (const auto& item : kLumMonNotifyDefaults) EXPECT_EQ(notify.QueryDWORD(item.pszName, 7), item.dwValue);
}

TEST_F(LumMonDllTest, TargetCreatedThroughTheLibraryItself) {
    // No target yet: the store creates it, and the model's monitor library
    // (this very module) writes the defaults from inside that call.
    const auto pfn = Entry<PFN_PrReleaseRegistry>(m_hLib.Get(), "PrReleaseRegistry");
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(Printer(), Driver(), L"FILE:", kLumMonModel), 0);
    wchar_t szKey[kTargetPathUnits] = {};
    ASSERT_EQ(GetTargetPrnKey(Printer(), FALSE, szKey, kTargetPathUnits), 0);
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    EXPECT_EQ(key.QueryDWORD(L"SoundNotifyEnable", 7), kLumMonSoundNotify);
    EXPECT_EQ(pfn(Printer(), Driver(), L"", kLumMonModel), 1);
}

TEST_F(LumMonDllTest, MonitoringRunThroughTheExports) {
    ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"inklow", L"local", L"LUMTEST", nullptr}));
    CLumSimCounters counters;
    const LONG nDetach = counters.Detach();
    const auto pfnStart = Entry<PFN_PrMonitoringStart>(m_hLib.Get(), "PrMonitoringStart");
    const auto pfnChannel = Entry<PFN_PrGetChannel>(m_hLib.Get(), "PrGetChannel");
    const auto pfnModel = Entry<PFN_PrCheckModelID>(m_hLib.Get(), "PrCheckModelID");
    const auto pfnTimer = Entry<PFN_PrGetTimerValue>(m_hLib.Get(), "PrGetTimerValue");
    const auto pfnStatus = Entry<PFN_PrGetStatus>(m_hLib.Get(), "PrGetStatus");
    const auto pfnEnd = Entry<PFN_PrMonitoringEnd>(m_hLib.Get(), "PrMonitoringEnd");
    ASSERT_TRUE(pfnStart && pfnChannel && pfnModel && pfnTimer && pfnStatus && pfnEnd);

    int a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_EQ(pfnStatus(1, &a, &b, &c, &d, &e), 1) << "no run yet";
    ASSERT_EQ(pfnStart(nullptr, Printer(), Driver(), L"FILE:", kLumMonModel, nullptr, nullptr, nullptr), 0);
    DWORD dwChannel = 0;
    ASSERT_EQ(pfnChannel(&dwChannel), 0);
    EXPECT_EQ(pfnModel(), 1);
    int nNetwork = -1;
    EXPECT_EQ(pfnTimer(dwChannel, &nNetwork), 5);
    EXPECT_EQ(nNetwork, 0);
    EXPECT_EQ(pfnStatus(1, &a, &b, &c, &d, &e), 1);
    EXPECT_EQ(d, 20) << "ink low";
    EXPECT_EQ(pfnEnd(), 0);
    EXPECT_EQ(counters.Detach(), nDetach + 1) << "the communication library is released at the end";
    LumSimClear(Printer());
}

// Every export called from C with the argument counts its callers use (the
// target-key store passes PrSetRegDefaultValue seven). On i386 the caller
// removes the arguments, so a caller that passes more than an export reads
// keeps its stack.
TEST_F(LumMonDllTest, ExportsCalledFromCWithTheirCallersArgumentCounts) {
    ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{L"inklow", L"local", L"LUMTEST", nullptr}));
    const auto call = [&](const char* pszName, std::initializer_list<uintptr_t> list) {
        const FARPROC pfn = GetProcAddress(m_hLib.Get(), pszName);
        EXPECT_NE(pfn, nullptr) << pszName;
        if (!pfn) return -1000;
        const std::vector<uintptr_t> args(list);
        int cbPopped = -1;
        const int n = LumCCall(pfn, args.data(), int(args.size()), &cbPopped);
        EXPECT_EQ(cbPopped, 0) << pszName << " with " << args.size() << " arguments";
        return n;
    };
    const auto W = [](const wchar_t* psz) { return reinterpret_cast<uintptr_t>(psz); };
    const auto P = [](void* p) { return reinterpret_cast<uintptr_t>(p); };

    EXPECT_EQ(call("PrReleaseRegistry", {W(Printer()), W(Driver()), W(L"FILE:"), W(kLumMonModel)}), 0);
    EXPECT_EQ(call("PrReleaseRegistry", {W(Printer()), W(Driver()), W(L""), W(kLumMonModel)}), 1);
    wchar_t szKey[kTargetPathUnits] = {};
    ASSERT_EQ(GetTargetPrnKey(Printer(), FALSE, szKey, kTargetPathUnits), 0);
    {
        CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.SetDWORD(L"SoundNotifyEnable", 7));
    }
    EXPECT_EQ(call("PrSetRegDefaultValue", {W(Printer()), W(Driver()), W(L"FILE:"), W(kLumMonModel), 0}), 0);
    EXPECT_EQ(CRegistryKey(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ).QueryDWORD(L"SoundNotifyEnable", 7),
              kLumMonSoundNotify);
    EXPECT_EQ(call("PrSetRegDefaultValue", {W(Printer()), W(Driver()), W(L"FILE:"), W(kLumMonModel), 0, 0, 0}), 0);
    EXPECT_EQ(call("PrSetRegDefaultValue", {W(L""), W(Driver()), W(L""), W(kLumMonModel), 0, 0, 0}), 1);

    DWORD dwChannel = 0;
    int nNetwork = -1, a = 0, b = 0, c = 0, d = 0, e = 0;
    ASSERT_EQ(call("PrMonitoringStart",
                   {0, W(Printer()), W(Driver()), W(L"FILE:"), W(kLumMonModel), 0, 0, 0}), 0);
    EXPECT_EQ(call("PrGetChannel", {P(&dwChannel)}), 0);
    EXPECT_EQ(call("PrCheckModelID", {}), 1);
    EXPECT_EQ(call("PrGetTimerValue", {dwChannel, P(&nNetwork)}), 5);
    EXPECT_EQ(nNetwork, 0);
    EXPECT_EQ(call("PrGetStatus", {1, P(&a), P(&b), P(&c), P(&d), P(&e)}), 1);
    EXPECT_EQ(d, 20) << "ink low";
    EXPECT_EQ(call("PrMonitoringEnd", {}), 0);
    LumSimClear(Printer());
}

}  // namespace
