// Switch tokens: the reading rules of command lines and argument files.
#include "foundation/cmdtoken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owning copies of one token's name and value, so results outlive the tokenizer and compare with
// EXPECT_EQ against plain u16string expectations.
struct CTok {
    std::u16string name;
    std::u16string value;
    bool fHasValue;
};

// Reads every token; the last element of the pair tells how the scan ended.
std::pair<std::vector<CTok>, ECmdScan> ReadAll(std::u16string_view text) {
    std::vector<CTok> out;
    CCmdTokenizer t(text);
    CCmdToken tok;
    for (;;) {
        const ECmdScan r = t.Next(tok);
        if (r != ECmdScan::Token) return {out, r};
        out.push_back({std::u16string(tok.name), std::u16string(tok.value), tok.fHasValue});
        // Returning while r is still Token makes such a case fail on its end state as well as on
        // its token count.
        if (out.size() > 1000) return {out, r};   // a scan that never ends is a fault of its own
    }
}

// One table row: the input, the tokens expected in order, how the scan must end, and a sentence
// streamed into every failure message.
struct CTokenCase {
    const char16_t* pszIn;
    std::vector<CTok> expected;
    ECmdScan end;
    const char* pszWhy;
};

class CTokenTest : public ::testing::TestWithParam<CTokenCase> {};

TEST_P(CTokenTest, Reads) {
    const auto& c = GetParam();
    // pszIn becomes a view that stops at its first NUL, so no case can put a NUL unit into the
    // input.
    const auto [toks, end] = ReadAll(c.pszIn);
    // ASSERT rather than EXPECT because the loop below indexes both vectors by the same i.
    ASSERT_EQ(toks.size(), c.expected.size()) << c.pszWhy;
    for (size_t i = 0; i < toks.size(); ++i) {
        EXPECT_EQ(toks[i].name, c.expected[i].name) << c.pszWhy << " token " << i;
        EXPECT_EQ(toks[i].value, c.expected[i].value) << c.pszWhy << " token " << i;
        EXPECT_EQ(toks[i].fHasValue, c.expected[i].fHasValue) << c.pszWhy << " token " << i;
    }
    EXPECT_EQ(end, c.end) << c.pszWhy;
}

// Trace of the stray-quote case: /P gives up at the line feed inside "ab and the next search
// resumes there, the quote after cd opens a quoted stretch so /O falls inside it, and the quote
// after x opens another, so only P is read. The length 2147483646 passes the overflow cap but is
// above kCmdValueMax (259), hence ValueTooLong.
const CTokenCase kTokenCases[] = {
    {u"/P12 \"ab/c\"d efgh\"", {{u"P", u"ab/c\"d efgh\"", true}}, ECmdScan::End,
     "a length takes exactly that many units, quotes and slashes included"},
    {u"/P \"a/b\" /O \"x\"", {{u"P", u"a/b", true}, {u"O", u"x", true}}, ECmdScan::End,
     "without a length a quoted value may hold a slash"},
    {u"/P word /O \"x\"", {{u"P", u"", false}, {u"O", u"x", true}}, ECmdScan::End,
     "an unquoted word is no value and the next switch is still read"},
    {u"/R\n/I\n", {{u"R", u"", false}, {u"I", u"", false}}, ECmdScan::End, "flags alone on their lines"},
    {u"/p3 \"abc\" /M \"m\"", {{u"p", u"abc", true}, {u"M", u"m", true}}, ECmdScan::End,
     "the closing quote after a length value does not hide the next switch"},
    {u"/P3 \"abc\"\"/O \"x\"", {{u"P", u"abc", true}, {u"O", u"x", true}}, ECmdScan::End,
     "quotes are not counted between a length value and the next token"},
    {u"x \"/notatoken\" /A", {{u"A", u"", false}}, ECmdScan::End, "a slash inside quotes starts no token"},
    {u"/P5 \"ab", {{u"P", u"", false}}, ECmdScan::End, "text ends inside a length value: no value"},
    {u"/P5 x /O", {}, ECmdScan::End, "a length without any later quote ends the sequence"},
    {u"/NVM2 \"ab\"", {{u"NVM", u"ab", true}}, ECmdScan::End, "a name stops at its first digit"},
    {u"/P2X \"ab\"", {{u"P", u"ab", true}}, ECmdScan::End, "other units between length digits are skipped"},
    {u"/P \"ab\n/O \"x\"", {{u"P", u"", false}, {u"O", u"x", true}}, ECmdScan::End,
     "a line feed inside an unterminated value gives up and the next line is read"},
    {u"/P \"ab\ncd\" /O \"x\"", {{u"P", u"", false}}, ECmdScan::End,
     "a stray quote outside tokens hides what follows it"},
    {u"/HWND \"-42\"", {{u"HWND", u"-42", true}}, ECmdScan::End, "a value may be a signed number"},
    {u"/P0 \"\"", {{u"P", u"", true}}, ECmdScan::End, "an explicit length 0 gives an empty value"},
    {u"/P2147483646 \"x\"", {}, ECmdScan::ValueTooLong, "the largest length is refused as a value that does not fit"},
    {u"/P99999999999999999999999 \"x\"", {}, ECmdScan::ValueTooLong, "a huge length cannot overflow"},
    {u"/FU \"Q_L1.tmp\" /EF \"HKCU\"", {{u"FU", u"Q_L1.tmp", true}, {u"EF", u"HKCU", true}}, ECmdScan::End,
     "the run-entry form"},
    {u"", {}, ECmdScan::End, "empty text"},
    {u"/", {{u"", u"", false}}, ECmdScan::End, "a lone slash is a nameless token"},
};
INSTANTIATE_TEST_SUITE_P(Syntax, CTokenTest, ::testing::ValuesIn(kTokenCases));

TEST(CmdToken, ValueLimitIs259Units) {
    // 258 and 259 fit under kCmdValueMax, 260 is the first length over it and 1000 is far over;
    // each is tried both plainly quoted and with an explicit length.
    for (size_t nLen : {size_t(258), size_t(259), size_t(260), size_t(1000)}) {
        const std::u16string v(nLen, u'v');
        const std::u16string plain = u"/P \"" + v + u"\" /O \"o\"";
        const std::string digits = std::to_string(nLen);
        // For 260 this gives /P260 followed by the quoted value and /O "o"; the ASCII digits widen
        // unit by unit into char16_t.
        const std::u16string counted = u"/P" + std::u16string(digits.begin(), digits.end()) + u" \"" + v + u"\" /O \"o\"";
        for (const auto& text : {plain, counted}) {
            const auto [toks, end] = ReadAll(text);
            if (nLen <= 259) {
                ASSERT_EQ(toks.size(), 2u) << nLen;
                EXPECT_EQ(toks[0].value, v);
                EXPECT_EQ(end, ECmdScan::End);
            } else {
                // The switches after an over-long value are not read.
                EXPECT_TRUE(toks.empty()) << nLen;
                // Both forms refuse the token itself: P is not returned and the scan ends with
                // ValueTooLong rather than End.
                EXPECT_EQ(end, ECmdScan::ValueTooLong) << nLen;
            }
        }
    }
}

TEST(CmdToken, OverLongNameMatchesNothing) {
    // 80 units is one over kCmdNameMax (79): the name comes back empty but its value "x" is still
    // read, while the 79-unit Q name is kept whole.
    const std::u16string name(80, u'P');
    const auto [toks, end] = ReadAll(u"/" + name + u" \"x\" /" + std::u16string(79, u'Q') + u" \"y\"");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_TRUE(toks[0].name.empty());
    EXPECT_EQ(toks[0].value, u"x");
    EXPECT_EQ(toks[1].name, std::u16string(79, u'Q'));
}

TEST(CmdToken, FindByIndexScansFromTheStart) {
    // Token 2, /M4, takes the four units mo"d after its opening quote; the final quote then
    // neither opens a quoted stretch nor starts a token, so there is no token 3.
    const std::u16string text = u"/P \"prn\" /R /M4 \"mo\"d\"";
    CCmdToken tok;
    EXPECT_EQ(FindCmdToken(text, 0, tok), 3);
    EXPECT_EQ(tok.name, u"P");
    // Token 1, /R, has no value, so the result is 0 rather than -1.
    EXPECT_EQ(FindCmdToken(text, 1, tok), 0);
    EXPECT_EQ(tok.name, u"R");
    EXPECT_EQ(FindCmdToken(text, 2, tok), 4);
    EXPECT_EQ(tok.value, u"mo\"d");
    EXPECT_EQ(FindCmdToken(text, 3, tok), -1);
    EXPECT_EQ(FindCmdToken(text, -1, tok), -1);
    // A value that does not fit hides every later token, too.
    const std::u16string tooLong = u"/A /P300 \"" + std::u16string(300, u'x') + u"\" /R";
    EXPECT_EQ(FindCmdToken(tooLong, 0, tok), 0);
    EXPECT_EQ(FindCmdToken(tooLong, 1, tok), -1);
    EXPECT_EQ(FindCmdToken(tooLong, 2, tok), -1);
}

TEST(CmdToken, NamesCompareWithoutCase) {
    EXPECT_TRUE(CmdNameEquals(u"ef", "EF"));
    EXPECT_TRUE(CmdNameEquals(u"Asmrt", "ASMRT"));
    EXPECT_FALSE(CmdNameEquals(u"EFX", "EF"));
    EXPECT_FALSE(CmdNameEquals(u"E", "EF"));
    // U+00C9 lies outside a to z, so it is not folded and stays unequal to E.
    EXPECT_FALSE(CmdNameEquals(u"\u00c9F", "EF"));
}

}  // namespace
