// Registry keys in a sandboxed HKCU/HKLM.
#include "foundation/registrykey.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/config_testutil.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\LumCfgTest";

class RegistryKeyTest : public ::testing::Test {
protected:
    CRegSandbox m_sandbox{true, true};
};

// A missing number reads as all bits set through CRegistryKey without a default, as the given
// default with one, and (outside the tray build) as 0 through CDrvAuxRegKey.
TEST_F(RegistryKeyTest, MissingNumbersReadAsMinusOneDefaultOrZero) {
    ASSERT_TRUE(m_sandbox.IsOk());
    // The third argument creates the key when it is missing; without it a missing key leaves the
    // object closed, as the Tree check further down shows.
    CRegistryKey user(HKEY_CURRENT_USER, kKey, TRUE);
    ASSERT_TRUE(user.IsOpen());
    EXPECT_EQ(user.QueryDWORD(L"Missing"), 0xFFFFFFFFu);
    EXPECT_EQ(user.QueryDWORD(L"Missing", 42), 42u);
    // SetDWORD reports success as 1.
    ASSERT_EQ(user.SetDWORD(L"Present", 7), 1);
    EXPECT_EQ(user.QueryDWORD(L"Present"), 7u);

    CRegistryKey machine(HKEY_LOCAL_MACHINE, kKey, TRUE);
    ASSERT_TRUE(machine.IsOpen());
    // CDrvAuxRegKey takes only the subkey path; outside the tray build it reads the values written
    // through the HKLM key opened just above.
    CDrvAuxRegKey aux(kKey);
    ASSERT_TRUE(aux.IsOpen());
    EXPECT_FALSE(aux.IsAuxRoute());
#if !LUM_BUILD_TRAY
    // Unlike CRegistryKey without a default, the auxiliary key answers 0 for a missing number.
    EXPECT_EQ(aux.QueryDWORD(L"Missing"), 0u);
    machine.SetDWORD(L"N", 9);
    machine.SetString(L"S", L"text");
    // Written through the HKLM object and read through the auxiliary one, so both reach the same
    // key.
    EXPECT_EQ(aux.QueryDWORD(L"N"), 9u);
    EXPECT_STREQ(aux.QueryString(L"S"), L"text");
    // A number asked for as text gives the default.
    EXPECT_STREQ(aux.QueryString(L"N", L"dflt"), L"dflt");
#endif
    // Nothing creates this subkey, so opening it fails.
    CDrvAuxRegKey absent(L"Software\\LumCfgTest\\Absent");
    EXPECT_FALSE(absent.IsOpen());
}

// Create returns 1 only when it made the key; opening one that already exists gives 0 yet still
// leaves the object open.
TEST_F(RegistryKeyTest, CreateReportsOnlyNewKeys) {
    ASSERT_TRUE(m_sandbox.IsOk());
    CRegistryKey a;
    EXPECT_EQ(a.Create(HKEY_CURRENT_USER, kKey), 1);
    EXPECT_TRUE(a.IsOpen());
    CRegistryKey b;
    EXPECT_EQ(b.Create(HKEY_CURRENT_USER, kKey), 0);
    EXPECT_TRUE(b.IsOpen());
    b.Close();
    EXPECT_FALSE(b.IsOpen());
    // Once closed, a write fails and reports 0.
    EXPECT_EQ(b.SetDWORD(L"X", 1), 0);
}

TEST_F(RegistryKeyTest, StringsWithAndWithoutAKnownSize) {
    ASSERT_TRUE(m_sandbox.IsOk());
    CRegistryKey k(HKEY_CURRENT_USER, kKey, TRUE);
    ASSERT_EQ(k.SetString(L"S", L"hello"), 1);
    k.SetDWORD(L"N", 3);
    EXPECT_STREQ(k.QueryString(L"S"), L"hello");
    // The third argument states the expected size, here 64, well above what "hello" with its zero
    // needs.
    EXPECT_STREQ(k.QueryString(L"S", L"", 64), L"hello");
    EXPECT_STREQ(k.QueryString(L"Missing", L"dflt"), L"dflt");
    EXPECT_STREQ(k.QueryString(L"N", L"dflt"), L"dflt");   // a number is not text
#if !LUM_BUILD_TRAY
    // Four is less than "hello" with its zero needs, so the read fails and the default comes back
    // instead of cut text.
    EXPECT_STREQ(k.QueryString(L"S", L"small", 4), L"small");   // does not fit the stated size
#endif
    // A default-constructed key is closed, so every read gives the default.
    CRegistryKey closed;
    EXPECT_STREQ(closed.QueryString(L"S", L"dflt"), L"dflt");
}

TEST_F(RegistryKeyTest, LongTextsReadWhole) {
    ASSERT_TRUE(m_sandbox.IsOk());
    CRegistryKey k(HKEY_CURRENT_USER, kKey, TRUE);
    // The tray program reads into buffers of 260 characters: every text that
    // fits them (with its zero) reads whole, in both variants.
    for (size_t cch : {size_t(1), size_t(129), size_t(130), size_t(200), size_t(259)}) {
        // The last length, 259, is the longest text that leaves room for the zero in 260
        // characters.
        const std::wstring sText(cch, L'v');
        ASSERT_EQ(k.SetString(L"Long", sText.c_str()), 1);
        EXPECT_EQ(std::wstring(k.QueryString(L"Long", L"dflt")), sText) << cch << " characters";
    }
#if LUM_BUILD_TRAY
    // 300 characters do not fit a 260-character buffer, so the tray build answers the default
    // rather than part of the text.
    ASSERT_EQ(k.SetString(L"Long", std::wstring(300, L'v').c_str()), 1);
    EXPECT_STREQ(k.QueryString(L"Long", L"dflt"), L"dflt") << "beyond the buffer";
#endif
}

TEST_F(RegistryKeyTest, DeleteKeyTreeRemovesTwoLevels) {
    ASSERT_TRUE(m_sandbox.IsOk());
    {
        // Subkeys two levels deep under Tree; the block closes both keys before the parent
        // enumerates and deletes the tree.
        CRegistryKey a(HKEY_CURRENT_USER, L"Software\\LumCfgTest\\Tree\\A\\A1", TRUE);
        CRegistryKey b(HKEY_CURRENT_USER, L"Software\\LumCfgTest\\Tree\\B", TRUE);
        a.SetDWORD(L"x", 1);
    }
    CRegistryKey parent(HKEY_CURRENT_USER, kKey, TRUE);
    // EnumKey gives the subkey name by index and an empty string past the last one.
    EXPECT_STREQ(parent.EnumKey(0), L"Tree");
    EXPECT_STREQ(parent.EnumKey(1), L"");
    EXPECT_EQ(parent.DeleteKeyTree(L"Tree"), 1);
    CRegistryKey gone(HKEY_CURRENT_USER, L"Software\\LumCfgTest\\Tree");
    EXPECT_FALSE(gone.IsOpen());
    // A second delete finds nothing and reports 0.
    EXPECT_EQ(parent.DeleteKeyTree(L"Tree"), 0);
}

TEST_F(RegistryKeyTest, EnumValue) {
    ASSERT_TRUE(m_sandbox.IsOk());
    CRegistryKey k(HKEY_CURRENT_USER, kKey, TRUE);
    k.SetString(L"First", L"one");
#if LUM_BUILD_TRAY
    // In the tray build EnumValue returns the value's text and fills its name through the
    // argument; past the last value both are empty.
    CRefString name;
    EXPECT_STREQ(k.EnumValue(0, name), L"one");
    EXPECT_STREQ(name, L"First");
    EXPECT_STREQ(k.EnumValue(1, name), L"");
    EXPECT_STREQ(name, L"");
#else
    // Other builds return only the value's name.
    EXPECT_STREQ(k.EnumValue(0), L"First");
    EXPECT_STREQ(k.EnumValue(1), L"");
#endif
}

TEST_F(RegistryKeyTest, StatusValue) {
    ASSERT_TRUE(m_sandbox.IsOk());
    CRegistryKey k(HKEY_CURRENT_USER, kKey, TRUE);
    // Without a Status value the size is 0 and ReadStatus gives null.
    EXPECT_EQ(k.GetStatusSize(), 0u);
    EXPECT_EQ(k.ReadStatus(), nullptr);
    const BYTE bytes[] = {1, 2, 3, 0xFF};
    ASSERT_EQ(RegSetValueExW(k.GetHandle(), L"Status", 0, REG_BINARY, bytes, sizeof(bytes)), ERROR_SUCCESS);
    EXPECT_EQ(k.GetStatusSize(), 4u);
    DWORD cb = 0;
    // ReadStatus hands back the bytes through an object whose get() gives them, and their count
    // through the optional argument.
    auto p = k.ReadStatus(&cb);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cb, 4u);
    EXPECT_EQ(memcmp(p.get(), bytes, 4), 0);
    // A value of zero bytes counts as no status: ReadStatus gives null again.
    RegSetValueExW(k.GetHandle(), L"Status", 0, REG_BINARY, bytes, 0);
    EXPECT_EQ(k.ReadStatus(), nullptr);
}

TEST_F(RegistryKeyTest, OpenVariants) {
    ASSERT_TRUE(m_sandbox.IsOk());
    { CRegistryKey make(HKEY_LOCAL_MACHINE, kKey, TRUE); }
    CRegistryKey k;
#if LUM_BUILD_TRAY
    EXPECT_EQ(k.Open(HKEY_LOCAL_MACHINE, kKey, KEY_READ), 1);
    EXPECT_EQ(k.Open(HKEY_LOCAL_MACHINE, L"Software\\LumCfgTest\\No", KEY_READ), 0);
#else
    EXPECT_EQ(k.OpenHklm32(kKey), 1);
    EXPECT_EQ(k.OpenHklm32(L"Software\\LumCfgTest\\No"), 0);
#endif
    // The failed second open leaves the object closed, even though the first open succeeded.
    EXPECT_FALSE(k.IsOpen());
}

#if !LUM_BUILD_TRAY
TEST(RegistryKeyViews, OpenHklm32ReadsThe32BitView) {
    // The views differ only in the prefix's own machine keys (a sandbox has
    // no 32-bit view): a key of this test's own, removed at the end.
    const std::wstring sKey = L"Software\\LumCfgTestView" + std::to_wstring(GetCurrentProcessId());
    {
        CRegKey h32;
        // KEY_WOW64_32KEY creates the key in the 32-bit view only; Put lets the call store the new
        // handle in h32, closed at the end of the block.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                  nullptr, h32.Put(), nullptr),
                  ERROR_SUCCESS);
        const DWORD dw = 32;
        // The value 32 lets the read below show which view answered.
        RegSetValueExW(h32.Get(), L"View", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
    }
    CRegistryKey k;
    EXPECT_EQ(k.OpenHklm32(sKey.c_str()), 1);
    EXPECT_EQ(k.QueryDWORD(L"View", 0), 32u);
    // The 64-bit view by name: a 32-bit process's plain view is the 32-bit one.
    CRegistryKey plain(HKEY_LOCAL_MACHINE, sKey.c_str(), FALSE, KEY_READ | KEY_WOW64_64KEY);
    EXPECT_FALSE(plain.IsOpen()) << "the key exists in the 32-bit view only";
    // The key is removed from the view it was made in.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sKey.c_str(), KEY_WOW64_32KEY, 0);
}
#endif

}  // namespace
