// Language choice of the model profile, with an injected user language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config_testutil.h"
#include "foundation/profile.h"

namespace {

// One parameter set for LangChoiceTest. An empty pszExpect means every API should report that no
// section was chosen.
struct CLangCase {
    const char* pszWhy;
    LANGID langUser;
    const wchar_t* pszLanguage;   // entries of the "Language" section, "\n"-separated; null: no section
    const wchar_t* pszPresent;    // sections whose ResDll file exists, ","-separated
    const wchar_t* pszExpect;     // chosen section, empty for none
};

// LANGIDs split into primary and sub parts by PRIMARYLANGID and SUBLANGID, so 0x0807 gives primary
// 7 and sub 2, and 0x0411 gives primary 0x11 and sub 1.
const CLangCase kLangCases[] = {
    {"same primary language wins", 0x0807, L"German=7,1\nEnglish=9,1", L"German,English", L"German"},
    {"without its library the 1033 entry is tried", 0x0807, L"German=7,1\nEnglish=9,1", L"English", L"English"},
    {"an English entry before a same-primary entry loses", 0x0C07, L"English=9,1\nGerman=7,1", L"English,German",
     L"German"},
    {"an exact match beats an earlier same-primary entry", 0x0407, L"Swiss=7,2\nGerman=7,1", L"Swiss,German",
     L"German"},
    {"English when nothing shares the primary language", 0x0411, L"French=C,1\nEnglish=9,1", L"French,English",
     L"English"},
    {"the first entry when neither matches nor English exists", 0x0411, L"French=c,1\nGerman=7,1", L"French,German",
     L"French"},
    {"the first section whose library exists, in entry order", 0x0411, L"French=C,1\nGerman=7,1\nItalian=10,1",
     L"Italian,German", L"German"},
    {"no library anywhere: no choice", 0x0409, L"English=9,1", L"", L""},
    {"no Language section: no choice", 0x0409, nullptr, L"English", L""},
    {"hexadecimal texts ignore other characters", 0x0411, L"German=0x07,0x01\nJapanese=0x11, 0x01, extra",
     L"German,Japanese", L"Japanese"},
};

// Pieces are split on sep. A trailing empty piece is dropped, and null or "" gives no pieces.
std::vector<std::wstring> Split(const wchar_t* psz, wchar_t sep) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (const wchar_t* p = psz; p && *p; ++p) {
        if (*p == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Writes a profile with one section per entry, each naming "<section>.dll".
std::wstring WriteProfile(const CScratchDir& dir, const wchar_t* pszLanguage, const wchar_t* pszPresent) {
    // The first section lies outside "Language" and is never offered as a choice.
    std::wstring s = L"[LUMTEST]\r\nPrnDll=p.dll\r\n";
    std::vector<std::wstring> names;
    if (pszLanguage) {
        s += L"[Language]\r\n";
        for (const std::wstring& e : Split(pszLanguage, L'\n')) {
            s += e + L"\r\n";
            names.push_back(e.substr(0, e.find(L'=')));
        }
    } else {
        // Without a Language section, the sections come from pszPresent, so libraries exist but
        // nothing lists them.
        names = Split(pszPresent, L',');
    }
    for (const std::wstring& n : names) s += L"[" + n + L"]\r\nResDll=" + n + L".dll\r\nHelpFile=" + n + L".chm\r\n";
    // A file only needs to exist beside the profile; its content is never read.
    for (const std::wstring& n : Split(pszPresent, L',')) dir.Write(n + L".dll", L"MZ");
    dir.Write(L"model.prf", s);
    return dir.File(L"model.prf");
}

class LangChoiceTest : public ::testing::TestWithParam<CLangCase> {
protected:
    // Resets the override so that a failing case cannot leak its language into the next test.
    void TearDown() override { LumSetUserLangOverride(0); }
};

TEST_P(LangChoiceTest, ChoosesTheSection) {
    const CLangCase& c = GetParam();
    CScratchDir dir(L"lang");
    const std::wstring sProfile = WriteProfile(dir, c.pszLanguage, c.pszPresent);
    LumSetUserLangOverride(c.langUser);
    wchar_t sz[64] = {};
    int cch = 64;
    // The output is cleared before the choice, so a failed choice leaves sz empty.
    const int r = SelectLangSection(sz, &cch, sProfile.c_str());
    EXPECT_STREQ(sz, c.pszExpect) << c.pszWhy;
    EXPECT_EQ(r, *c.pszExpect ? LANGSEL_OK : LANGSEL_FAILED) << c.pszWhy;
    wchar_t szDll[64] = {};
    // GetResDllName uses the same choice with fallback, so it must name exactly "<chosen>.dll".
    const int rDll = GetResDllName(szDll, sizeof(szDll), sProfile.c_str());
    if (*c.pszExpect) {
        EXPECT_EQ(rDll, 0);
        EXPECT_EQ(std::wstring(szDll), std::wstring(c.pszExpect) + L".dll");
    } else {
        EXPECT_EQ(rDll, -1);
        EXPECT_STREQ(szDll, L"");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LangChoiceTest, ::testing::ValuesIn(kLangCases));

TEST(LangChoice, ALongLanguageSectionIsReadWhole) {
    CScratchDir dir(L"langlong");
    std::wstring sEntries;
    // Thirty entries need over 900 units, so the read buffer must grow many times beyond its first
    // 130 units before reaching the last entry.
    for (int i = 0; i < 30; ++i) sEntries += L"Filler_Language_Number_" + std::to_wstring(i) + L"=C,1\n";
    sEntries += L"Japanese=11,1";
    const std::wstring sProfile = WriteProfile(dir, sEntries.c_str(), L"Japanese,Filler_Language_Number_0");
    LumSetUserLangOverride(0x0411);
    wchar_t sz[64] = {};
    int cch = 64;
    EXPECT_EQ(SelectLangSection(sz, &cch, sProfile.c_str()), LANGSEL_OK);
    EXPECT_STREQ(sz, L"Japanese");
    LumSetUserLangOverride(0);
}

TEST(LangChoice, TooSmallReportsTheNeededUnits) {
    CScratchDir dir(L"langsmall");
    const std::wstring sProfile = WriteProfile(dir, L"English=9,1", L"English");
    LumSetUserLangOverride(0x0409);
    wchar_t sz[4] = {};
    int cch = 4;
    EXPECT_EQ(SelectLangSection(sz, &cch, sProfile.c_str()), LANGSEL_TOO_SMALL);
    // "English" is 7 units plus the terminator.
    EXPECT_EQ(cch, 8);
    wchar_t szKey[16] = {};
    EXPECT_EQ(GetLangProfileString(L"HelpFile", szKey, sizeof(szKey), sProfile.c_str()), 0);
    EXPECT_STREQ(szKey, L"English.chm");
    // 8 bytes are 4 units, too few for "English.chm" (12 units), so the call fails instead of
    // cutting the text.
    EXPECT_EQ(GetLangProfileString(L"HelpFile", szKey, 8, sProfile.c_str()), -1);   // does not fit 4 units
    LumSetUserLangOverride(0);
}

TEST(LangChoice, FindLangSectionDoesNotFallBack) {
    CScratchDir dir(L"langfind");
    const std::wstring sProfile = WriteProfile(dir, L"German=7,1\nEnglish=9,1", L"English");
    wchar_t sz[64] = {};
    int cch = 64;
    EXPECT_EQ(FindLangSection(sz, &cch, sProfile.c_str(), 0x0409), LANGSEL_OK);
    EXPECT_STREQ(sz, L"English");
    cch = 64;
    // 0x0407 matches German exactly, but German.dll is missing and nothing else is tried.
    EXPECT_EQ(FindLangSection(sz, &cch, sProfile.c_str(), 0x0407), LANGSEL_FAILED);
}

TEST(LangChoice, HexToWord) {
    EXPECT_EQ(HexToWord(L"1A"), 0x1A);
    // The "x" is not a hex digit and is skipped, leaving digits 0, 0 and c.
    EXPECT_EQ(HexToWord(L"0x0c"), 0x0C);
    EXPECT_EQ(HexToWord(L" z9 "), 9);
    EXPECT_EQ(HexToWord(L""), 0);
    EXPECT_EQ(HexToWord(nullptr), 0);
}

TEST(LangChoice, ResDllBesideProfile) {
    CScratchDir dir(L"beside");
    dir.Write(L"r.dll", L"MZ");
    const std::wstring sProfile = dir.File(L"model.prf");
    EXPECT_EQ(IsResDllBesideProfile(L"r.dll", sProfile.c_str()), 1);
    EXPECT_EQ(IsResDllBesideProfile(L"q.dll", sProfile.c_str()), 0);
    // A profile path without a backslash has no directory and always gives 0.
    EXPECT_EQ(IsResDllBesideProfile(L"r.dll", L"noslash.prf"), 0);
}

}  // namespace
