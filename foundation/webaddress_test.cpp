// Only http and https addresses reach the shell, and fields put into an
// address come out percent-encoded UTF-8.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "foundation/uicalls.h"
#include "foundation/webaddress.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// One address, whether it must reach the shell, and the reason printed when a check fails.
struct CAddressCase {
    const wchar_t* pszAddress;
    bool bOpened;
    const char* pszWhy;
};

class CWebAddressTest : public ::testing::TestWithParam<CAddressCase> {};

const CAddressCase kAddressCases[] = {
    {L"http://shop.example.invalid/ink", true, "plain http"},
    {L"https://shop.example.invalid/ink?a=1&b=2", true, "plain https with a query"},
    {L"HTTPS://SHOP.EXAMPLE.INVALID/", true, "the scheme in capitals"},
    {L"hTtP://shop.example.invalid", true, "the scheme in mixed case"},
    {L"http://shop.example.invalid/a%20b", true, "an encoded blank"},
    {L"file:///C:/windows/system32/calc.exe", false, "a local file"},
    {L"FILE://server/share/x.exe", false, "a file share"},
    {L"javascript:alert(1)", false, "a script"},
    {L"  http://shop.example.invalid", false, "leading blanks before the scheme"},
    {L"\thttps://shop.example.invalid", false, "a leading tab"},
    {L"http:shop.example.invalid", false, "no slashes after the scheme"},
    {L"http:\\\\shop.example.invalid", false, "backslashes after the scheme"},
    {L"http://", false, "nothing after the scheme"},
    {L"https://", false, "nothing after the secure scheme"},
    {L"httpx://shop.example.invalid", false, "a longer scheme"},
    {L"ftp://files.example.invalid", false, "ftp"},
    {L"mailto:ink@example.invalid", false, "mail"},
    {L"C:\\windows\\system32\\cmd.exe", false, "a program path"},
    {L"cmd.exe", false, "a program name"},
    {L"shop.example.invalid", false, "no scheme"},
    {L"", false, "empty"},
    {L"http://shop.example.invalid/\" --new-window file:///C:/", false, "a quote that would end the argument"},
    {L"http://shop.example.invalid/\r\nx", false, "a line break"},
    {L"http://shop.example.invalid/\x7f", false, "a delete character"},
    {L"http\x0130://shop.example.invalid", false, "a letter that only a locale folds to i"},
    {L"\xFEFFhttp://shop.example.invalid", false, "a byte-order mark in front"},
};

TEST_P(CWebAddressTest, ShellSeesOnlyWebAddresses) {
    const auto& c = GetParam();
    // Shell calls made while rec lives are read back from it. A refused address must leave none,
    // an accepted one exactly one.
    CUiCallRecorder rec;
    EXPECT_EQ(OpenWebAddress(nullptr, c.pszAddress), c.bOpened) << c.pszWhy;
    // IsWebAddress is held to the same expectation, so the test and the open call cannot disagree.
    EXPECT_EQ(IsWebAddress(c.pszAddress), c.bOpened) << c.pszWhy;
    const auto calls = rec.CallsOf(L"ShellExecute");
    if (!c.bOpened) {
        EXPECT_TRUE(calls.empty()) << c.pszWhy;
        return;
    }
    ASSERT_EQ(calls.size(), 1u) << c.pszWhy;
    EXPECT_EQ(calls[0].sText1, L"open");
    EXPECT_EQ(calls[0].sText2, c.pszAddress);
    // OpenWebAddress passes null parameters, and they come back here as an empty text.
    EXPECT_EQ(calls[0].sText3, L"");
    EXPECT_EQ(calls[0].nValue1, static_cast<uintptr_t>(SW_SHOWNORMAL));
}

INSTANTIATE_TEST_SUITE_P(Addresses, CWebAddressTest, ::testing::ValuesIn(kAddressCases));

TEST(WebAddress, NullIsRefusedWithoutAShellCall) {
    CUiCallRecorder rec;
    EXPECT_FALSE(OpenWebAddress(nullptr, nullptr));
    EXPECT_FALSE(IsWebAddress(nullptr));
    EXPECT_TRUE(rec.Calls().empty());
}

// SE_ERR_NOASSOC is not above 32, so OpenWebAddress must report failure although the shell call
// was made.
HINSTANCE FailingShell(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) noexcept {
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
}

TEST(WebAddress, ShellFailureIsReportedAsFailure) {
    // The table is saved and put back before the check, so a failing check cannot leave this entry
    // for later tests.
    CUiCalls saved = UiCalls();
    UiCalls().pfnShellExecute = FailingShell;
    const bool bOpened = OpenWebAddress(nullptr, L"https://shop.example.invalid/");
    UiCalls() = saved;
    EXPECT_FALSE(bOpened);
}

TEST(WebAddress, OwnerWindowReachesTheShell) {
    CUiCallRecorder rec;
    // An arbitrary handle value; it is only passed through and never used as a window.
    const HWND hOwner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    EXPECT_TRUE(OpenWebAddress(hOwner, L"https://shop.example.invalid/"));
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].hWnd, hOwner);
}

struct CEncodeCase {
    const wchar_t* pszIn;
    const wchar_t* pszOut;
    const char* pszWhy;
};

class CEncodeTest : public ::testing::TestWithParam<CEncodeCase> {};

// U+00E9 gives C3 A9. The pair D83D DDA8 combines to U+1F5A8, which gives F0 9F 96 A8. A surrogate
// with no partner, including a high one followed by the terminator, becomes U+FFFD, which gives EF
// BF BD.
const CEncodeCase kEncodeCases[] = {
    {L"", L"", "empty"},
    {L"AZaz09-._~", L"AZaz09-._~", "unreserved characters stay"},
    {L"a b", L"a%20b", "a blank"},
    {L"&=?#/%+", L"%26%3D%3F%23%2F%25%2B", "separators of an address"},
    {L"\"<>'\\", L"%22%3C%3E%27%5C", "quotes and brackets"},
    {L"\r\n\t", L"%0D%0A%09", "control characters"},
    {L"\x00E9", L"%C3%A9", "two-byte UTF-8"},
    {L"\x30A4\x30F3\x30AF", L"%E3%82%A4%E3%83%B3%E3%82%AF", "three-byte UTF-8"},
    {L"\xD83D\xDDA8", L"%F0%9F%96%A8", "a surrogate pair as four bytes"},
    {L"a\xD800z", L"a%EF%BF%BDz", "a lone high surrogate"},
    {L"\xDC00", L"%EF%BF%BD", "a lone low surrogate"},
    {L"x\xD83D", L"x%EF%BF%BD", "a high surrogate at the end"},
    {L"NORVA Lumen 3 (Copy 1)", L"NORVA%20Lumen%203%20%28Copy%201%29", "a printer name"},
};

TEST_P(CEncodeTest, Encodes) {
    const auto& c = GetParam();
    EXPECT_STREQ(static_cast<LPCWSTR>(EncodeAddressField(c.pszIn)), c.pszOut) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Fields, CEncodeTest, ::testing::ValuesIn(kEncodeCases));

TEST(WebAddress, EncodingNullGivesEmpty) { EXPECT_TRUE(EncodeAddressField(nullptr).IsEmpty()); }

TEST(WebAddress, EveryAsciiCharacterOutsideTheUnreservedSetIsEncoded) {
    // The loop starts at 1 because a 0 would end the text. In the default C locale, iswalnum keeps
    // exactly A-Z, a-z and 0-9.
    for (wchar_t c = 1; c < 0x80; ++c) {
        const wchar_t sz[2] = {c, 0};
        const CRefString str = EncodeAddressField(sz);
        const bool bKeep = iswalnum(c) || c == L'-' || c == L'.' || c == L'_' || c == L'~';
        EXPECT_EQ(str.GetLength(), bKeep ? 1 : 3) << static_cast<int>(c);
        if (!bKeep) {
            wchar_t szWant[4];
            // Upper-case hex digits, the same ones AppendEncoded writes.
            _snwprintf(szWant, 4, L"%%%02X", static_cast<unsigned>(c));
            EXPECT_STREQ(static_cast<LPCWSTR>(str), szWant);
        }
    }
}

}  // namespace
