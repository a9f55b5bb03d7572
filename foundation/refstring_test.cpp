// Sharing, copy-on-write, sizing and the text operations of CRefString,
// observed through the block header and the buffer addresses.
#include "foundation/refstring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/coretest_util.h"

namespace {

// The static empty block is marked by a count of -1, which copies and releases leave untouched.
// Every way of making an empty string is expected to point at that one block: copy, assignment,
// empty wide or narrow text, or a null pointer.
TEST(CRefStringLifetime, EmptyStringsShareTheStaticBlock) {
    CRefString a;
    const CRefStringHeader* pEmpty = HeaderOf(a);
    EXPECT_EQ(pEmpty->nRefs, -1);
    EXPECT_EQ(pEmpty->nLength, 0);
    EXPECT_EQ(pEmpty->nCapacity, 0);
    {
        CRefString b(a);
        CRefString c;
        c = a;
        CRefString d(L"");
        CRefString e(static_cast<LPCWSTR>(nullptr));
        CRefString f("");
        for (const CRefString* p : {&b, &c, &d, &e, &f}) EXPECT_EQ(p->GetString(), a.GetString());
    }
    // Copies came and went without touching the count.
    EXPECT_EQ(pEmpty->nRefs, -1);
    EXPECT_STREQ(a.GetString(), L"");
}

// A fresh block is sized with no slack: "hello" gives length 5 and capacity 5, with the terminator
// at index 5, beyond the counted units.
TEST(CRefStringLifetime, NewBlockIsSizedExactly) {
    CRefString s(L"hello");
    const CRefStringHeader* pHdr = HeaderOf(s);
    EXPECT_EQ(pHdr->nRefs, 1);
    EXPECT_EQ(pHdr->nLength, 5);
    EXPECT_EQ(pHdr->nCapacity, 5);
    EXPECT_EQ(s.GetString()[5], L'\0');
    // The block lies on the process heap and starts with the header.
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, pHdr));
}

// Opening a buffer on a shared block must split it off before any write. b gets its own 10-unit
// block holding a copy of the text, a's count falls from 2 to 1, and CloseBuffer measures the new
// length of 6.
TEST(CRefStringLifetime, CopySharesAndOpenBufferSeparates) {
    CRefString a(L"shared");
    CRefString b(a);
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(HeaderOf(a)->nRefs, 2);

    LPWSTR pszB = b.OpenBuffer(10);
    ASSERT_NE(pszB, nullptr);
    EXPECT_NE(pszB, a.GetString());
    EXPECT_EQ(HeaderOf(a)->nRefs, 1);
    EXPECT_EQ(HeaderOf(b)->nCapacity, 10);
    EXPECT_STREQ(pszB, L"shared");   // the buffer holds the current text
    pszB[0] = L'S';
    b.CloseBuffer();
    EXPECT_STREQ(a.GetString(), L"shared");
    EXPECT_STREQ(b.GetString(), L"Shared");
    EXPECT_EQ(b.GetLength(), 6);
}

TEST(CRefStringLifetime, AssignSharesAndMoveLeavesSourceEmpty) {
    CRefString a(L"one");
    CRefString b(L"two");
    const LPCWSTR pszA = a.GetString();
    // Copy assignment shares the block and raises the count; assigning the same block again must
    // not count it twice.
    b = a;
    EXPECT_EQ(b.GetString(), pszA);
    EXPECT_EQ(HeaderOf(a)->nRefs, 2);
    b = a;   // same block: nothing changes
    EXPECT_EQ(HeaderOf(a)->nRefs, 2);

    // A move hands the reference over without counting it, so the count stays 2 until c drops it.
    CRefString c(std::move(b));
    EXPECT_EQ(c.GetString(), pszA);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(HeaderOf(a)->nRefs, 2);
    c = CRefString();
    EXPECT_EQ(HeaderOf(a)->nRefs, 1);
}

// A sole owner assigned an empty string keeps its block and sets only the length to 0, so capacity
// 3 remains for later text. A shared holder may not write, so it switches to the static empty
// block.
TEST(CRefStringLifetime, AssigningEmptyToSoleOwnerEmptiesInPlace) {
    CRefString s(L"abc");
    const LPCWSTR psz = s.GetString();
    const CRefString empty;
    s = empty;
    EXPECT_EQ(s.GetString(), psz);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(HeaderOf(s)->nCapacity, 3);
    s = L"xy";
    s = CRefString();   // a temporary empty string too
    EXPECT_EQ(s.GetString(), psz);
    EXPECT_EQ(s.GetLength(), 0);

    // A shared holder cannot write: it falls back to the shared empty string.
    CRefString a(L"abc");
    CRefString b(a);
    b = CRefString();
    EXPECT_EQ(b.GetString(), CRefString().GetString());
    EXPECT_STREQ(a.GetString(), L"abc");
}

// Text that fits a sole owner's capacity is copied in place, as "xyz" into 6. Longer text, or any
// text on a shared holder, gets a new block sized to that text: 11 for "longer text", 5 for
// "other".
TEST(CRefStringAssign, TextReusesOwnBlockOnlyWhenItFits) {
    CRefString s(L"abcdef");
    const LPCWSTR psz = s.GetString();
    s = L"xyz";
    EXPECT_EQ(s.GetString(), psz);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(HeaderOf(s)->nCapacity, 6);
    s = L"longer text";
    EXPECT_NE(s.GetString(), psz);
    EXPECT_EQ(HeaderOf(s)->nCapacity, 11);

    CRefString t(s);
    t = L"other";   // shared: a new block of exactly the new length
    EXPECT_STREQ(s.GetString(), L"longer text");
    EXPECT_EQ(HeaderOf(t)->nCapacity, 5);
    EXPECT_EQ(HeaderOf(s)->nRefs, 1);
}

TEST(CRefStringAssign, TextFromInsideOwnBlock) {
    CRefString s(L"prefix-tail");
    // The source lies seven units inside the block being assigned. The expected "tail" requires
    // the assignment to read it before that block is overwritten or freed.
    s = s.GetString() + 7;
    EXPECT_STREQ(s.GetString(), L"tail");
}

// Narrow text is widened on the way in, and block reuse follows the same fit rule: "port" (4) fits
// the 9-unit block. A null narrow pointer empties the string.
TEST(CRefStringAssign, AnsiText) {
    CRefString s("printer 1");
    EXPECT_STREQ(s.GetString(), L"printer 1");
    EXPECT_EQ(s.GetLength(), 9);
    const LPCWSTR psz = s.GetString();
    s = "port";
    EXPECT_EQ(s.GetString(), psz);   // fits the block: reused
    EXPECT_STREQ(s.GetString(), L"port");
    s = static_cast<LPCSTR>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

// Concatenation allocates exactly the combined length, 3 + 2 = 5. An empty operand yields the
// other operand's text; two empties, or empty plus null, give the static empty block rather than a
// new allocation.
TEST(CRefStringConcat, PlusBuildsExactBlocks) {
    const CRefString a(L"abc");
    const CRefString b(L"de");
    const CRefString ab = a + b;
    EXPECT_STREQ(ab.GetString(), L"abcde");
    EXPECT_EQ(HeaderOf(ab)->nCapacity, 5);
    EXPECT_STREQ((a + L"xy").GetString(), L"abcxy");
    EXPECT_STREQ((L"xy" + a).GetString(), L"xyabc");
    EXPECT_STREQ((a + CRefString()).GetString(), L"abc");
    EXPECT_EQ((CRefString() + CRefString()).GetString(), CRefString().GetString());
    EXPECT_EQ((CRefString() + static_cast<LPCWSTR>(nullptr)).GetString(), CRefString().GetString());
}

// Appending writes in place only when the holder owns the block and the total fits. "ab" + "cd" =
// 4 fits in 6 and stays put, while 4 + 3 = 7 exceeds 6 and moves to a block of exactly 7. A shared
// holder t gets its own copy, so s is unchanged.
TEST(CRefStringConcat, AppendInPlaceOnlyWhenOwnedAndRoomy) {
    CRefString s(L"abcdef");
    s = L"ab";   // capacity 6 stays
    const LPCWSTR psz = s.GetString();
    s += L"cd";
    EXPECT_EQ(s.GetString(), psz);
    EXPECT_STREQ(s.GetString(), L"abcd");
    s += L"";
    EXPECT_EQ(s.GetString(), psz);
    s += L"efg";   // 7 > 6: a new block of exactly 7
    EXPECT_NE(s.GetString(), psz);
    EXPECT_EQ(HeaderOf(s)->nCapacity, 7);
    EXPECT_STREQ(s.GetString(), L"abcdefg");

    CRefString t(s);
    t += L"!";
    EXPECT_STREQ(s.GetString(), L"abcdefg");
    EXPECT_STREQ(t.GetString(), L"abcdefg!");

    // The source is the block that may be reallocated, so it must stay readable until it has been
    // copied; the result is 7 + 7 = 14 units.
    s += s;   // appending itself
    EXPECT_STREQ(s.GetString(), L"abcdefgabcdefg");
}

// OpenBuffer never shrinks below the current length: asking for 2 on a 6-unit own block returns
// that same block. CloseBuffer measures up to the first null, so a null written at index 3 gives
// length 3.
TEST(CRefStringBuffer, OpenKeepsAtLeastTheLengthAndCloseMeasures) {
    CRefString s(L"abcdef");
    LPWSTR psz = s.OpenBuffer(2);   // own and large enough: same block
    EXPECT_EQ(psz, s.GetString());
    psz[3] = 0;
    s.CloseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s.GetString(), L"abc");

    CRefString e;
    psz = e.OpenBuffer(4);
    ASSERT_NE(psz, nullptr);
    EXPECT_NE(psz, CRefString().GetString());   // never the shared empty block
    wcscpy(psz, L"wxyz");
    e.CloseBuffer();
    EXPECT_STREQ(e.GetString(), L"wxyz");
    EXPECT_EQ(HeaderOf(e)->nLength, 4);

    // A writer that fills every unit, terminator slot included, is cut at the capacity.
    CRefString f;
    psz = f.OpenBuffer(3);
    for (int i = 0; i < 4; ++i) psz[i] = L'q';
    f.CloseBuffer();
    EXPECT_STREQ(f.GetString(), L"qqq");
}

// Clear releases this holder's reference and moves it to the static empty block, so the other
// holder's count falls from 2 to 1.
TEST(CRefStringBuffer, ClearDropsTheReference) {
    CRefString a(L"abc");
    CRefString b(a);
    b.Clear();
    EXPECT_EQ(b.GetString(), CRefString().GetString());
    EXPECT_EQ(HeaderOf(a)->nRefs, 1);
}

struct CSubCase {
    const wchar_t* pszText;
    int nFirst;
    int nCount;   // -1: Sub(first) without a count
    const wchar_t* pszExpected;
};

class CRefStringSubTest : public ::testing::TestWithParam<CSubCase> {};

// Sub clamps instead of failing. A start at or past the length (3 or 5 on "abc") gives empty, and
// a count past the end stops at the end, so (1, 100) gives "bc". A negative start counts from 0
// with the count kept, so (-2, 2) gives "ab".
TEST_P(CRefStringSubTest, Extracts) {
    const CSubCase& c = GetParam();
    const CRefString s(c.pszText);
    const CRefString r = c.nCount < 0 ? s.Sub(c.nFirst) : s.Sub(c.nFirst, c.nCount);
    EXPECT_STREQ(r.GetString(), c.pszExpected);
    EXPECT_EQ(r.GetLength(), static_cast<int>(wcslen(c.pszExpected)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CRefStringSubTest,
                         ::testing::Values(CSubCase{L"abc", 5, -1, L""}, CSubCase{L"abc", 3, -1, L""},
                                           CSubCase{L"abc", 1, -1, L"bc"}, CSubCase{L"abc", 1, 100, L"bc"},
                                           CSubCase{L"abc", 0, 2, L"ab"}, CSubCase{L"abc", 1, 0, L""},
                                           CSubCase{L"abc", -2, 2, L"ab"}, CSubCase{L"", 0, 5, L""}));

// Head caps at the length, and Tail gives the last unit or empty. In these cases FindLast returns
// the index of the last backslash: 4 in "C:\a\b.dll", 0 for a lone backslash and -1 when there is
// none.
TEST(CRefStringExtract, HeadTailFindLast) {
    const CRefString s(L"abc");
    EXPECT_STREQ(s.Head(10).GetString(), L"abc");
    EXPECT_STREQ(s.Head(2).GetString(), L"ab");
    EXPECT_STREQ(s.Head(0).GetString(), L"");
    EXPECT_STREQ(s.Tail().GetString(), L"c");
    EXPECT_STREQ(CRefString().Tail().GetString(), L"");
    EXPECT_EQ(CRefString(L"C:\\a\\b.dll").FindLast(), 4);
    EXPECT_EQ(CRefString(L"name").FindLast(), -1);
    EXPECT_EQ(CRefString(L"\\").FindLast(), 0);
}

// Trimming a shared copy must split it first so that a keeps its text. The whitespace set here
// includes tab, CR, LF, vertical tab, form feed and U+3000. A string of only spaces trims to
// length 0, and an empty string stays on the static block.
TEST(CRefStringExtract, TrimWritesOnlyItsOwnCopy) {
    CRefString a(L" \t\r\n\x3000 text \v\f\x3000\n");
    CRefString b(a);
    b.TrimEnd();
    EXPECT_STREQ(b.GetString(), L" \t\r\n\x3000 text");
    b.TrimStart();
    EXPECT_STREQ(b.GetString(), L"text");
    EXPECT_EQ(b.GetLength(), 4);
    EXPECT_STREQ(a.GetString(), L" \t\r\n\x3000 text \v\f\x3000\n");

    CRefString blank(L"   ");
    blank.TrimStart();
    EXPECT_EQ(blank.GetLength(), 0);
    CRefString none;
    none.TrimEnd();
    EXPECT_EQ(none.GetString(), CRefString().GetString());
}

// Equality compares text, not blocks: two separately built "Lumen" strings have different buffers
// yet are equal, and an empty string equals a null pointer. Compare is negative because 'n' sorts
// before 'o'.
TEST(CRefStringCompare, ByContent) {
    const CRefString a(L"Lumen");
    const CRefString b(L"Lumen");
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == L"Lumen");
    EXPECT_FALSE(a == L"Lume");
    EXPECT_TRUE(CRefString() == static_cast<LPCWSTR>(nullptr));
    EXPECT_EQ(a.CompareNoCase(L"LUMEN"), 0);
    EXPECT_LT(a.Compare(L"Lumeo"), 0);
}

// Copies and drops of one string from many threads at once must leave its
// count exact, and a thread that writes to its copy must never disturb the
// others.
TEST(CRefStringThreads, ManyThreadsCopyOneString) {
    // The original holds one reference, and each iteration briefly adds two more. The count can
    // return to exactly 1 after the joins only if those increments and decrements are atomic.
    const CRefString shared(L"a text shared by every thread");
    const LPCWSTR psz = shared.GetString();
    std::atomic<int> nFaults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared, psz, &nFaults] {
            for (int i = 0; i < 20000; ++i) {
                CRefString copy(shared);
                CRefString other;
                other = copy;
                // Both copies must share the original block; any other address counts as a fault.
                if (copy.GetString() != psz || other.GetString() != psz) ++nFaults;
                if (i % 64 == 0) {
                    // On every 64th iteration, other still shares the block, so the append must
                    // copy first. Checking the original text afterwards catches any write into the
                    // shared block.
                    other += L"!";
                    if (other.GetString() == psz || wcscmp(psz, L"a text shared by every thread") != 0) ++nFaults;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(nFaults.load(), 0);
    EXPECT_EQ(HeaderOf(shared)->nRefs, 1);
    EXPECT_STREQ(shared.GetString(), L"a text shared by every thread");
}

}  // namespace
