// The guide's page reader as a table of well-formed and malformed page
// resources; each is read from a buffer of exactly its size, so that the
// sanitizers of the native build see any read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "statuswindow/guidepages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first. For example, 5000 (0x1388) becomes 0x88, 0x13.
void PutWord(Bytes& b, uint16_t w) {
    b.push_back(static_cast<uint8_t>(w & 0xFF));
    b.push_back(static_cast<uint8_t>(w >> 8));
}

// The count is written apart from the records, so a case can claim more pages than it holds. The
// tail is appended as is, with no terminator added, so a caption's zero must be part of strTail.
Bytes Resource(uint16_t nCount, const std::vector<CGuidePage>& pages, const std::string& strTail) {
    Bytes b;
    PutWord(b, nCount);
    for (const CGuidePage& p : pages) {
        PutWord(b, p.wTextId);
        PutWord(b, p.wPictures);
        PutWord(b, p.wFirstBitmap);
        PutWord(b, p.wFlags);
    }
    b.insert(b.end(), strTail.begin(), strTail.end());
    return b;
}

// Two pages: the first has Next and three bitmaps from id 700, the second has Back and Last with
// no bitmaps.
const std::vector<CGuidePage> kTwoPages = {{5000, 3, 700, GUIDE_PAGE_NEXT},
                                           {5001, 0, 0, GUIDE_PAGE_BACK | GUIDE_PAGE_LAST}};

// One table row: pszWhy labels the failures, and nPages and pszCaption are checked only when
// eExpected is Ok.
struct CPagesCase {
    const char* pszWhy;
    Bytes bytes;
    EGuideRead eExpected;
    size_t nPages;            // when read
    const char* pszCaption;   // when read
};

// Strings are built with an explicit length so their embedded zero bytes are kept. In the mid-way
// case, {1,0,0x88,0x13,1,0} claims one page but has only 4 of its 8 record bytes. In the far-past
// case, 0xFFFF records need 524280 bytes, and only 20 follow the count.
std::vector<CPagesCase> Cases() {
    using std::string;
    return {
        {"two pages and a caption", Resource(2, kTwoPages, string("Paper jam\0", 10)), EGuideRead::Ok, 2, "Paper jam"},
        {"an empty caption", Resource(2, kTwoPages, string("\0", 1)), EGuideRead::Ok, 2, ""},
        {"bytes after the caption's zero are left alone", Resource(2, kTwoPages, string("Jam\0junk", 8)),
         EGuideRead::Ok, 2, "Jam"},
        {"a caption with 8-bit characters", Resource(1, {kTwoPages[1]}, string("Caf\xE9\0", 5)), EGuideRead::Ok, 1,
         "Caf\xE9"},
        {"no bytes", Bytes{}, EGuideRead::NoData, 0, nullptr},
        {"one byte of the count", Bytes{2}, EGuideRead::Short, 0, nullptr},
        {"a count of zero", Resource(0, {}, string("Caption\0", 8)), EGuideRead::NoPages, 0, nullptr},
        {"one record of two", Resource(2, {kTwoPages[0]}, string("Cap\0", 4)), EGuideRead::PagesPastEnd, 0, nullptr},
        {"a count far past the end", Resource(0xFFFF, kTwoPages, string("Cap\0", 4)), EGuideRead::PagesPastEnd, 0,
         nullptr},
        {"the records end mid-way", Bytes{1, 0, 0x88, 0x13, 1, 0}, EGuideRead::PagesPastEnd, 0, nullptr},
        {"no caption at all", Resource(2, kTwoPages, string()), EGuideRead::NoCaptionEnd, 0, nullptr},
        {"a caption without its zero", Resource(2, kTwoPages, string("Paper jam")), EGuideRead::NoCaptionEnd, 0,
         nullptr},
    };
}

class GuidePagesTest : public ::testing::TestWithParam<CPagesCase> {};

TEST_P(GuidePagesTest, ReadsWithinTheResource) {
    const CPagesCase& c = GetParam();
    // A heap block of exactly the resource's size: one byte more read is a fault.
    std::unique_ptr<uint8_t[]> p(c.bytes.empty() ? nullptr : new uint8_t[c.bytes.size()]);
    if (p) std::memcpy(p.get(), c.bytes.data(), c.bytes.size());
    CGuidePages pages;
    // A marker value: any write by a refused read would change it.
    pages.strCaption = "untouched";
    EXPECT_EQ(ReadGuidePages(p.get(), c.bytes.size(), pages), c.eExpected) << c.pszWhy;
    if (c.eExpected != EGuideRead::Ok) {
        // A refused resource leaves nothing half-read behind.
        EXPECT_TRUE(pages.pages.empty()) << c.pszWhy;
        EXPECT_EQ(pages.strCaption, "untouched") << c.pszWhy;
        return;
    }
    // ASSERT stops the case here, so the caption check never runs on a page count that is already
    // wrong.
    ASSERT_EQ(pages.pages.size(), c.nPages) << c.pszWhy;
    EXPECT_EQ(pages.strCaption, c.pszCaption) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Table, GuidePagesTest, ::testing::ValuesIn(Cases()));

TEST(GuidePages, FieldsOfEachPage) {
    // The records are read back in their written order: text id, picture count, first bitmap,
    // flags.
    const Bytes b = Resource(2, kTwoPages, std::string("Guide\0", 6));
    CGuidePages pages;
    ASSERT_EQ(ReadGuidePages(b.data(), b.size(), pages), EGuideRead::Ok);
    ASSERT_EQ(pages.pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pages.pages[i].wTextId, kTwoPages[i].wTextId);
        EXPECT_EQ(pages.pages[i].wPictures, kTwoPages[i].wPictures);
        EXPECT_EQ(pages.pages[i].wFirstBitmap, kTwoPages[i].wFirstBitmap);
        EXPECT_EQ(pages.pages[i].wFlags, kTwoPages[i].wFlags);
    }
}

// Every cut of a well-formed resource is refused, and only the whole one is read.
TEST(GuidePages, EveryShorterCutIsRefused) {
    // The whole resource is 2 + 2×8 + 10 = 28 bytes, so the cuts run from 0 to 27 bytes.
    const Bytes whole = Resource(2, kTwoPages, std::string("Paper jam\0", 10));
    for (size_t cb = 0; cb <= whole.size(); ++cb) {
        // At least one byte is allocated so that new[0] is never used. The 0-byte cut passes
        // nullptr instead.
        std::unique_ptr<uint8_t[]> p(new uint8_t[cb ? cb : 1]);
        if (cb) std::memcpy(p.get(), whole.data(), cb);
        CGuidePages pages;
        const EGuideRead e = ReadGuidePages(cb ? p.get() : nullptr, cb, pages);
        if (cb == whole.size()) {
            EXPECT_EQ(e, EGuideRead::Ok);
        } else {
            EXPECT_NE(e, EGuideRead::Ok) << cb << " bytes";
        }
    }
}

}  // namespace
