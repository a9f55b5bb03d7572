// Lock and small platform helpers.
#include "foundation/lumhelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/config_testutil.h"
#include "foundation/critlock.h"
#include "foundation/registrykey.h"
#include "tests/waitbudget.h"

namespace {

TEST(CritLock, ScopeLockSerialisesThreads) {
    CCritLock lock;
    ASSERT_EQ(lock.Init(), 1);
    long nCount = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CCritLockScope scope(lock);
                nCount = nCount + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(nCount, 80000);
    EXPECT_FALSE(lock.IsLocked());
}

// Before Init and after Delete, Enter is ignored and IsLocked stays false; between the two, the
// flag follows Enter and Leave.
TEST(CritLock, FlagsFollowEnterLeaveDelete) {
    CCritLock lock;
    lock.Enter();   // never initialised: ignored
    EXPECT_FALSE(lock.IsLocked());
    lock.Leave();
    lock.Delete();
    ASSERT_EQ(lock.Init(), 1);
    lock.Enter();
    EXPECT_TRUE(lock.IsLocked());
    lock.Leave();
    EXPECT_FALSE(lock.IsLocked());
    lock.Delete();
    EXPECT_FALSE(lock.IsInitialized());
    lock.Enter();
    EXPECT_FALSE(lock.IsLocked());
}

// The last dot in the whole path decides: "C:\x.y\h.Chm" matches, while in "C:\x.chm\h.txt" the
// last dot starts ".txt".
TEST(IsChmFile, Table) {
    const struct {
        const wchar_t* psz;
        int n;
    } cases[] = {{L"help.chm", 1},   {L"HELP.CHM", 1},    {L"a.chmx", 1},     {L"a.chm.txt", 0},
                 {L"a.ch", 0},       {L"chm", 0},         {L"", 0},           {nullptr, 0},
                 {L"C:\\x.y\\h.Chm", 1}, {L"C:\\x.chm\\h.txt", 0}};
    for (const auto& c : cases) EXPECT_EQ(IsChmFile(c.psz), c.n) << (c.psz ? Narrow(c.psz) : "null");
}

// "Hello" and "help" agree over 3 units and differ at the fourth, where 'l' sorts before 'p'; a
// count of 0 always gives 0.
TEST(CompareAnsiNoCase, Table) {
    EXPECT_EQ(CompareAnsiNoCase("Hello", "hELLO", 5), 0);
    EXPECT_EQ(CompareAnsiNoCase("Hello", "help", 3), 0);
    EXPECT_LT(CompareAnsiNoCase("Hello", "help", 4), 0);
    EXPECT_GT(CompareAnsiNoCase("b", "A", 1), 0);
    EXPECT_EQ(CompareAnsiNoCase("abc", "abc", 0), 0);
}

// One right-to-left letter in either the text or the caption adds MB_RTLREADING and MB_RIGHT; in
// the tray build the caller's type is first replaced with MB_OK.
TEST(RightToLeft, TextsAndBoxType) {
    EXPECT_EQ(IsRtlText(L"plain text"), 0);
    EXPECT_EQ(IsRtlText(L"mixed \x05D0\x05D1"), 1);
    EXPECT_EQ(IsRtlText(L"\x0627\x0644"), 1);
    EXPECT_EQ(IsRtlText(nullptr), 0);
#if LUM_BUILD_TRAY
    EXPECT_EQ(MessageBoxRtlType(L"a", L"b", MB_YESNO | MB_ICONSTOP), static_cast<UINT>(MB_OK));
    EXPECT_EQ(MessageBoxRtlType(L"\x05D0", L"b", MB_YESNO), static_cast<UINT>(MB_OK | MB_RTLREADING | MB_RIGHT));
#else
    EXPECT_EQ(MessageBoxRtlType(L"a", L"b", MB_YESNO), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(MessageBoxRtlType(L"a", L"\x05D0", MB_YESNO), static_cast<UINT>(MB_YESNO | MB_RTLREADING | MB_RIGHT));
#endif
}

// A path with blanks is quoted up to the ".exe" that ends it, a quoted line and a line with no
// blank in its program part stay as they are, and ".exec" does not end the program part.
TEST(StartProgram, QuotesTheProgramPath) {
    const struct {
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    } cases[] = {
        {L"C:\\Program Files\\Norva\\lumtray.exe /P x", L"\"C:\\Program Files\\Norva\\lumtray.exe\" /P x"},
        {L"C:\\Program Files\\Norva\\lumtray.EXE", L"\"C:\\Program Files\\Norva\\lumtray.EXE\""},
        {L"\"C:\\Program Files\\a.exe\" /x", L"\"C:\\Program Files\\a.exe\" /x"},
        {L"C:\\nospace\\a.exe /x y", L"C:\\nospace\\a.exe /x y"},
        {L"C:\\My Tools\\app.exec.exe x", L"\"C:\\My Tools\\app.exec.exe\" x"},
    };
    for (const auto& c : cases) {
        wchar_t sz[300] = {};
        ASSERT_TRUE(BuildQuotedCommandLine(c.pszIn, sz, 300));
        EXPECT_STREQ(sz, c.pszOut);
    }
    // Four units cannot hold "C:\a.exe" and its terminator, so the build is refused.
    wchar_t small[4] = {};
    EXPECT_FALSE(BuildQuotedCommandLine(L"C:\\a.exe", small, 4));
}

// Waits for the child program to start and create its marker file.
bool MarkerAppears(const std::wstring& sPath) {
    // Polls until the marker file exists or the wait budget runs out; false means the child did
    // not create it in time.
    return lumtest::WaitUntil([&] { return GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES; },
                              lumtest::WindowMs());
}

// Both the folder and the program name hold blanks, so unquoted the command line would be split at
// the first blank.
TEST(StartProgram, StartsAProgramWhosePathHoldsBlanks) {
    CScratchDir dir(L"start prog");   // the folder name holds a blank
    const std::wstring sChild = dir.File(L"child prog.exe");
    ASSERT_TRUE(CopyFileW(BuiltFile(L"lumcfg_child.exe").c_str(), sChild.c_str(), FALSE));
    const std::wstring sMarker1 = dir.File(L"one.txt");
    // The marker path is passed in quotes as the argument; StartProgram quotes the program part
    // itself.
    EXPECT_EQ(StartProgram((sChild + L" \"" + sMarker1 + L"\"").c_str()), 1);
    EXPECT_TRUE(MarkerAppears(sMarker1));
    const std::wstring sMarker2 = dir.File(L"two.txt");
    EXPECT_EQ(StartProgram(sChild.c_str(), (L"\"" + sMarker2 + L"\"").c_str()), 1);
    EXPECT_TRUE(MarkerAppears(sMarker2));
    // A program that does not exist fails at CreateProcessW and gives 0; an empty line, or a
    // program path holding a quote, is refused before any process is started.
    EXPECT_EQ(StartProgram(L"C:\\no such dir\\none.exe"), 0);
    EXPECT_EQ(StartProgram(L""), 0);
    EXPECT_EQ(StartProgram(L"C:\\a\"b.exe", nullptr), 0);
    // The folder goes once the children have ended and let go of their program (see CScratchDir).
}

// After "C:\dir\file" (11 units), 250 more would need 262 units and are refused with the buffer
// unchanged; 248 more fill it to 259, the most that fits with the terminator, after which a single
// unit more is refused.
TEST(AppendBounded, OnlyWhenItFits) {
    wchar_t sz[260] = L"C:\\dir";
    EXPECT_TRUE(AppendBounded(sz, L"\\file"));
    EXPECT_STREQ(sz, L"C:\\dir\\file");
    std::wstring sLong(250, L'x');
    EXPECT_FALSE(AppendBounded(sz, sLong.c_str()));
    EXPECT_STREQ(sz, L"C:\\dir\\file");
    std::wstring sExact(259 - wcslen(sz), L'y');
    EXPECT_TRUE(AppendBounded(sz, sExact.c_str()));
    EXPECT_EQ(wcslen(sz), 259u);
    EXPECT_FALSE(AppendBounded(sz, L"z"));
}

TEST(SetNotifyDefaults, WritesNewValuesAndKeepsTheUsers) {
    CScratchDir dir(L"notify");
    // ITEMNUM=3 lets three entries count: ITEM001, XITEM002 (a prefix before ITEM is allowed) and
    // ITEM003, while ITEMS=9 does not match and ITEM004 is beyond the count. LUMZERO has no
    // ITEMNUM.
    ASSERT_TRUE(dir.Write(L"model.prf",
                          L"[LUMTEST]\r\nPrnDll=x.dll\r\nITEMNUM=3\r\nITEM001=1\r\nXITEM002=0\r\nITEMS=9\r\n"
                          L"ITEM003=12\r\nITEM004=5\r\n[LUMZERO]\r\nITEM001=1\r\n"));
    CRegSandbox sandbox(true, false);
    ASSERT_TRUE(sandbox.IsOk());
    const std::wstring sProfile = dir.File(L"model.prf");
    ASSERT_EQ(SetNotifyDefaults(L"Software\\LumCfgTest\\Target", L"LUMTEST", sProfile.c_str()), 1);
    CRegistryKey k(HKEY_CURRENT_USER, L"Software\\LumCfgTest\\Target\\Notify");
    ASSERT_TRUE(k.IsOpen());
    EXPECT_EQ(k.QueryDWORD(L"001"), 1u);
    EXPECT_EQ(k.QueryDWORD(L"002"), 0u);
    EXPECT_EQ(k.QueryDWORD(L"003"), 12u);
    EXPECT_EQ(k.QueryDWORD(L"004"), 0xFFFFFFFFu);   // beyond ITEMNUM
    CRegistryKey w(HKEY_CURRENT_USER, L"Software\\LumCfgTest\\Target\\Notify", TRUE);
    // The stored 002 is changed to 5 and 003 is deleted before the second run, which must keep the
    // first and restore the second.
    w.SetDWORD(L"002", 5);
    w.DeleteKeyTree(L"none");
    RegDeleteValueW(w.GetHandle(), L"003");
    ASSERT_EQ(SetNotifyDefaults(L"Software\\LumCfgTest\\Target", L"LUMTEST", sProfile.c_str()), 1);
    EXPECT_EQ(k.QueryDWORD(L"002"), 5u);    // the user's change stays
    EXPECT_EQ(k.QueryDWORD(L"003"), 12u);   // a missing one is written again
    // LUMZERO has no ITEMNUM, so the count is 0 and nothing is processed.
    EXPECT_EQ(SetNotifyDefaults(L"Software\\LumCfgTest\\Target", L"LUMZERO", sProfile.c_str()), 0);
}

}  // namespace
