// Install-script grammar, the parser alone (native and both Windows variants).
#include "foundation/datscript.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/datcases.h"

namespace {

// Fixed directories, so expected texts can name them through the <DRV> and <SYS> placeholders.
constexpr wchar_t kDrv[] = L"C:\\drv";
constexpr wchar_t kSys[] = L"C:\\windows\\system32";

std::wstring Expand(std::wstring s) {
    // Replaces only the first occurrence of each placeholder, which covers expectations that name
    // one path.
    for (auto [from, to] : {std::pair{L"<DRV>", kDrv}, std::pair{L"<SYS>", kSys}}) {
        const size_t at = s.find(from);
        if (at != std::wstring::npos) s.replace(at, wcslen(from), to);
    }
    return s;
}

std::wstring Lookup(const CDatTable& t, const CDatCase& c) {
    // Ints print as decimal, including the -1 FindInt leaves for a missing entry; a missing string
    // prints "<missing>" instead.
    if (c.bInt) {
        int32_t n = -1;
        t.FindInt(c.pszKey, c.pszName, n);
        return std::to_wstring(n);
    }
    std::wstring s;
    return t.FindString(c.pszKey, c.pszName, s) ? s : std::wstring(L"<missing>");
}

class CDatGrammarTest : public ::testing::TestWithParam<CDatCase> {};

TEST_P(CDatGrammarTest, BothCommentStyles) {
    const CDatCase& c = GetParam();
    CDatEnv env;   // NT 6.1
    for (CDatComment style : {CDatComment::Semicolon, CDatComment::DoubleSlash}) {
        // The tray expectation is used only for the double-slash style and only when a case gives
        // one; otherwise both styles share the monitor expectation.
        const wchar_t* pszExpect =
            style == CDatComment::DoubleSlash && c.pszExpectTray ? c.pszExpectTray : c.pszExpectMon;
        CDatTable t;
        t.Build(c.pszScript, env, kDrv, kSys, style);
        EXPECT_EQ(Lookup(t, c), Expand(pszExpect))
            << c.pszWhy << (style == CDatComment::Semicolon ? " (semicolon)" : " (double slash)");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CDatGrammarTest, ::testing::ValuesIn(kDatCases));

struct CCondCase {
    const wchar_t* pszCond;
    CDatEnv env;
    bool bHolds;
};

TEST(CDatGrammar, ConditionsFollowThePlatform) {
    const CDatEnv nt4{true, 4, 0, false}, w2k{true, 5, 0, false}, xp{true, 5, 1, true}, w9x{false, 4, 10, false},
        w7{true, 6, 1, true};
    const CCondCase cases[] = {
        {L"WINNT40", nt4, true},     {L"WINNT40", w2k, false},   {L"WIN2000", w2k, true},
        {L"WIN2000", nt4, false},    {L"WIN2KLATER", w2k, false}, {L"WIN2KLATER", xp, true},
        {L"WIN2KLATER", w7, true},   {L"WIN9X", w9x, true},      {L"WIN9X", w7, false},
        {L"WINNT", w9x, false},      {L"BUILD64", xp, true},     {L"BUILD64", w2k, false},
        {L"BUILD32", w2k, true},     {L"BUILD32", w7, false},    {L"build32", nt4, true},
    };
    for (const CCondCase& c : cases) {
        // Value 3 is unquoted and so a DWORD; FindInt then succeeds exactly when the condition
        // lets the line apply.
        const std::wstring s = std::wstring(L"[Install]\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=1,\"N\",3,") +
                               c.pszCond + L"\n";
        CDatTable t;
        t.Build(s, c.env, kDrv, kSys, CDatComment::Semicolon);
        int32_t n = -1;
        EXPECT_EQ(t.FindInt(L"K", L"N", n), c.bHolds) << std::string(c.pszCond, c.pszCond + wcslen(c.pszCond));
    }
}

TEST(CDatGrammar, NoDriverDirectoryReadsNoValueLines) {
    CDatTable t;
    EXPECT_FALSE(t.Build(L"[Install]\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=1,\"N\",3\n", CDatEnv(), L"", kSys,
                         CDatComment::Semicolon));
    // The paths are gone too, because Build clears a table that ends with no values.
    EXPECT_TRUE(t.Paths().empty());
}

TEST(CDatGrammar, FieldSplitting) {
    using datscript::Field;
    EXPECT_EQ(Field(L"a, b ,c", 1), L"b");
    EXPECT_EQ(Field(L"a, b ,c", 2), L"c");
    EXPECT_EQ(Field(L"a, b ,c", 3), L"");
    // The quotes stay in the field; only Unquote removes them.
    EXPECT_EQ(Field(L"\"x,y\",z", 0), L"\"x,y\"");
    EXPECT_EQ(Field(L"\"x,y\",z", 1), L"z");
    // An unclosed quote runs to the end of the value and takes the comma with it.
    EXPECT_EQ(Field(L"\"unclosed,z", 0), L"\"unclosed,z");
    EXPECT_EQ(datscript::Unquote(L"\"q\""), L"q");
    EXPECT_EQ(datscript::Unquote(L"q"), L"");
    EXPECT_EQ(datscript::Unquote(L"\""), L"");
}

}  // namespace
