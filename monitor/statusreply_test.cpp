// The reply parsers on hand-built replies of every form: what each record or
// field fills, and every rule that makes a reply malformed.
#include "monitor/statusreply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "monitor/statustest_replies.h"

using namespace statustest;

namespace {

// Returns a buffer filled by InitStatusBuff, so each case starts from its fill values. Checks such
// as "byError stays 0xFF" or "byJobName[0] is 0" depend on those values rather than on anything a
// decoder wrote.
StatusBuff Fresh() {
    StatusBuff sb;
    InitStatusBuff(sb);
    return sb;
}

// Filling with 0x5A first shows that InitStatusBuff sets each checked field itself. The zero
// fields come from its first memset, and the 0xFF arrays (extended data, reserved 2 and 4) from
// their own later memsets.
TEST(StatusBuffTest, InitialValues) {
    StatusBuff sb;
    std::memset(&sb, 0x5A, sizeof sb);
    InitStatusBuff(sb);
    EXPECT_EQ(sb.byStatus, 0xFF);
    EXPECT_EQ(sb.byError, 0xFF);
    EXPECT_EQ(sb.byInkCount, 0);
    EXPECT_EQ(sb.wReserved1, 0xFFFF);
    EXPECT_EQ(sb.byRCCode, 0xFF);
    EXPECT_EQ(sb.nShutOffMode, 2);
    EXPECT_EQ(sb.dwLogo, 0xFFFFFFFFu);
    EXPECT_EQ(sb.dwRC, 0xFFFFFFFFu);
    EXPECT_EQ(sb.nExtDataCount, 0);
    EXPECT_EQ(sb.byExtData[19], 0xFF);
    EXPECT_EQ(sb.byReserved2[0], 0xFF);
    EXPECT_EQ(sb.byReserved3, 0);
    EXPECT_EQ(sb.byReserved4[9], 0xFF);
    EXPECT_EQ(sb.byReserved5[2], 0);
    EXPECT_EQ(sb.byJobName[0], 0);
}

// Channels 4, 0x10000005, 0x10010003 and 0x10000003 give the BDC kind (1), and 0x02000001 gives
// HBM (2). Any other value, even a neighbour such as 0x10000004, falls to the default kind 0.
TEST(ReplyKindTest, ByChannel) {
    EXPECT_EQ(GetReplyKind(4), 1);
    EXPECT_EQ(GetReplyKind(0x10000005), 1);
    EXPECT_EQ(GetReplyKind(0x10010003), 1);
    EXPECT_EQ(GetReplyKind(0x10000003), 1);
    EXPECT_EQ(GetReplyKind(0x02000001), 2);
    EXPECT_EQ(GetReplyKind(0), 0);
    EXPECT_EQ(GetReplyKind(0x10000004), 0);
}

// One table row. bOk is the result DecodeBdcStatus must return, and pszWhy is streamed with a
// failing assertion so the row can be found.
struct CReplyCase {
    const char* pszWhy;
    Bytes reply;
    bool bOk;
    std::function<void(const StatusBuff&)> check;   // run only for replies that decode
};

// Both suites share RunCase; separate fixtures give the binary and text tables their own
// instantiation names.
class CBinaryReplyTest : public ::testing::TestWithParam<CReplyCase> {};
class CTextReplyTest : public ::testing::TestWithParam<CReplyCase> {};

// Decoding goes through DecodeBdcStatus, so every case also exercises the header dispatch.
// ASSERT_EQ returns before check on a mismatch, because a failed decode leaves sb part-filled.
void RunCase(const CReplyCase& c) {
    StatusBuff sb = Fresh();
    const bool bOk = DecodeBdcStatus(c.reply.data(), c.reply.size(), sb);
    ASSERT_EQ(bOk, c.bOk) << c.pszWhy;
    if (bOk && c.check) c.check(sb);
}
TEST_P(CBinaryReplyTest, Decodes) { RunCase(GetParam()); }
TEST_P(CTextReplyTest, Decodes) { RunCase(GetParam()); }

// A status record (type 0x01) with the single value 4. Nearly every binary case includes it
// because DecodeBinaryStatus fails unless at least one status record was counted.
const Bytes kSt4 = Rec(0x01, {4});

// An ink record 0x0F with one unit-size byte, then n triples; triple i is code i+1, colour 0x40+i,
// level 10*i. Inks(4) therefore ends with code 4, colour 0x43 and level 30, and its length 1+3n
// always passes the (n-1)%3 test.
Bytes Inks(int n) {
    Bytes d{3};
    for (int i = 0; i < n; ++i) {
        d.push_back(uint8_t(i + 1));
        d.push_back(uint8_t(0x40 + i));
        d.push_back(uint8_t(10 * i));
    }
    return Rec(0x0F, d);
}
// Overwrites bytes 10 and 11, the little-endian record length read right after the 10-byte "@BDC
// ST2\r\n" header. This lets a case claim more or fewer record bytes than it carries.
Bytes WithLength(Bytes b, uint16_t wLen) {
    b[10] = uint8_t(wLen & 0xFF);
    b[11] = uint8_t(wLen >> 8);
    return b;
}

// Length cases, traced: Binary({kSt4}) is 15 bytes. Length 10 sets the end at 22, so the walk hits
// AtEnd at offset 15 and fails. Length 3 ends the walk at 15, before the error record, so byError
// keeps 0xFF. Eleven bytes fail the cb <= 11 check.
const CReplyCase kBinaryCases[] = {
    {"status and error records", Binary({kSt4, Rec(0x02, {5})}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byStatus, 4); EXPECT_EQ(sb.byError, 5); }},
    {"no status record fails", Binary({Rec(0x02, {5})}), false, nullptr},
    {"status record of two bytes fails", Binary({Rec(0x01, {4, 0})}), false, nullptr},
    {"error record of zero bytes fails", Binary({kSt4, Rec(0x02, {})}), false, nullptr},
    {"cancel record of two bytes fails", Binary({kSt4, Rec(0x13, {0x81, 0})}), false, nullptr},
    {"shut-off record of four bytes fails", Binary({kSt4, Rec(0x26, {1, 0, 2, 0})}), false, nullptr},
    {"warnings", Binary({kSt4, Rec(0x04, {0x10, 0x43})}), true,
     [](const StatusBuff& sb) {
         EXPECT_EQ(sb.byWarningCount, 2);
         EXPECT_EQ(sb.byWarning[0], 0x10);
         EXPECT_EQ(sb.byWarning[1], 0x43);
     }},
    {"fourteen warnings: count clamped to the twelve kept",
     Binary({kSt4, Rec(0x04, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), Rec(0x02, {6})}), true,
     [](const StatusBuff& sb) {
         // Fourteen warning bytes arrive, but only twelve are copied and the count is clamped to
         // LUM_STATUS_MAX_WARNINGS. The 0x02 record after it decodes only if the reader moved past
         // all fourteen bytes.
         EXPECT_EQ(sb.byWarningCount, 12);
         EXPECT_EQ(sb.byWarning[11], 12);
         EXPECT_EQ(sb.byError, 6) << "record after the long one is still read";
     }},
    {"RC and LOGO words big-endian", Binary({kSt4, Rec(0x0E, {0x01, 0x02}), Rec(0x24, {0, 0, 0, 3})}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.dwRC, 0x0102u); EXPECT_EQ(sb.dwLogo, 3u); }},
    {"four inks", Binary({kSt4, Inks(4)}), true,
     [](const StatusBuff& sb) {
         EXPECT_EQ(sb.byInkCount, 4);
         EXPECT_EQ(sb.byInkRecordCount, 4);
         EXPECT_EQ(sb.wInkCode[3], 4);
         EXPECT_EQ(sb.wInkColor[3], 0x43);
         EXPECT_EQ(sb.byInkLevel[3], 30);
     }},
    {"ink level codes", Binary({kSt4, Rec(0x0F, {3, 1, 1, 'i', 2, 2, 'n', 3, 3, 'r', 4, 4, 'w', 5, 5, 101, 6, 6, 100})}),
     true,
     [](const StatusBuff& sb) {
         // 'i', 'n', 'r' and 'w' go through MapBinaryInkLevel to the CI, NA and REMOVED codes,
         // which this test pins as 253, 255 and 254. 101 is neither a percentage nor a letter, so
         // it becomes 100, while 100 passes through unchanged.
         const uint8_t expect[] = {253, 255, 254, 254, 100, 100};
         ASSERT_EQ(sb.byInkCount, 6);
         for (int i = 0; i < 6; ++i) EXPECT_EQ(sb.byInkLevel[i], expect[i]) << i;
     }},
    {"ten inks over two records", Binary({kSt4, Inks(6), Inks(4)}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byInkCount, 10); EXPECT_EQ(sb.wInkCode[9], 4); }},
    {"eleven inks fail", Binary({kSt4, Inks(11)}), false, nullptr},
    {"eleventh ink in a second record fails", Binary({kSt4, Inks(10), Inks(1)}), false, nullptr},
    {"ink record without a triple fails", Binary({kSt4, Rec(0x0F, {3})}), false, nullptr},
    {"empty ink record fails", Binary({kSt4, Rec(0x0F, {})}), false, nullptr},
    {"ink record with a partial triple fails", Binary({kSt4, Rec(0x0F, {3, 1, 1, 50, 2, 2})}), false, nullptr},
    {"cancel 0x81", Binary({kSt4, Rec(0x13, {0x81})}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.nCancel, 1); }},
    {"cancel other", Binary({kSt4, Rec(0x13, {0x80})}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.nCancel, 0); }},
    {"job record", Binary({kSt4, Rec(0x19, {2, 0x78, 0x56, 0x34, 0x12, 'a', 'b'})}), true,
     [](const StatusBuff& sb) {
         // The id bytes 78 56 34 12, read as little-endian, give 0x12345678. The name "ab" is
         // copied after byJobName is zeroed, so byte 2 is the terminator.
         EXPECT_EQ(sb.dwJobId, 0x12345678u);
         EXPECT_EQ(std::memcmp(sb.byJobName, "ab\0", 3), 0);
     }},
    {"job record of another kind skipped", Binary({kSt4, Rec(0x19, {4, 1, 0, 0, 0, 'a'}), Rec(0x02, {6})}), true,
     [](const StatusBuff& sb) {
         // Kind 4 is above 3, so the remaining n-5 bytes are skipped and the job fields keep their
         // zeros from initialisation. The error record after it proves the skip ended exactly at
         // the next record.
         EXPECT_EQ(sb.dwJobId, 0u);
         EXPECT_EQ(sb.byJobName[0], 0);
         EXPECT_EQ(sb.byError, 6);
     }},
    {"job record too short for kind and id fails", Binary({kSt4, Rec(0x19, {1, 2, 3})}), false, nullptr},
    {"job name cut to its 33 bytes", Binary({kSt4, Rec(0x19, [] {
                                                        // Kind 0 and id 1, then 40 name bytes starting at
                                                        // 'A', more than byJobName holds.
                                                        Bytes d{0, 1, 0, 0, 0};
                                                        for (int i = 0; i < 40; ++i) d.push_back(uint8_t('A' + i));
                                                        return d;
                                                    }()),
                                               Rec(0x02, {6})}),
     true,
     [](const StatusBuff& sb) {
         // Byte 32 is the last one kept. The untouched wShutOffA and the error record that follows
         // show the copy stopped at the field while the reader still consumed all 40 bytes.
         EXPECT_EQ(sb.byJobName[32], 'A' + 32);
         EXPECT_EQ(sb.wShutOffA, 0) << "the name must not run into the next field";
         EXPECT_EQ(sb.byError, 6);
     }},
    {"extended data cut to 20", Binary({kSt4, Rec(0x1F, Bytes(25, 7))}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.nExtDataCount, 20); EXPECT_EQ(sb.byExtData[19], 7); }},
    {"short extended data", Binary({kSt4, Rec(0x1F, {1, 2})}), true,
     [](const StatusBuff& sb) {
         // Two bytes are copied and counted. The rest of byExtData keeps the 0xFF fill that the
         // record's own memset wrote.
         EXPECT_EQ(sb.nExtDataCount, 2);
         EXPECT_EQ(sb.byExtData[1], 2);
         EXPECT_EQ(sb.byExtData[2], 0xFF);
     }},
    {"shut-off record", Binary({kSt4, Rec(0x26, {0x34, 0x12, 0x02, 0x00, 1})}), true,
     [](const StatusBuff& sb) {
         // Bytes 34 12 read little-endian give 0x1234, and 02 00 give 2. Mode 1 is at most 2, so
         // it is kept, whereas the next case's mode 9 is stored as 2.
         EXPECT_EQ(sb.wShutOffA, 0x1234);
         EXPECT_EQ(sb.wShutOffB, 2);
         EXPECT_EQ(sb.nShutOffMode, 1);
     }},
    {"unknown shut-off mode stored as 2", Binary({kSt4, Rec(0x26, {0, 0, 0, 0, 9})}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.nShutOffMode, 2); }},
    {"unknown record skipped", Binary({Rec(0x77, {1, 2, 3}), kSt4}), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byStatus, 4); }},
    {"length zero rejected", WithLength(Binary({kSt4}), 0), false, nullptr},
    {"length past the received bytes fails", WithLength(Binary({kSt4}), 10), false, nullptr},
    {"length shorter than the records stops the walk", WithLength(Binary({kSt4, Rec(0x02, {5})}), 3), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byError, 0xFF); }},
    {"record past the received bytes fails", [] {
         // pop_back drops the error record's value byte. Length 6 covers both 3-byte records, so
         // the walk reaches the error record, sees byLen 1 but nothing remaining, and fails.
         Bytes b = Binary({kSt4, Rec(0x02, {5})});
         b.pop_back();
         return WithLength(b, 6);
     }(), false, nullptr},
    {"record header cut off fails", [] {
         // Length 4 covers the status record plus one more byte. After the type byte 0x02, reading
         // the length byte runs out, the reader fails and the decode returns false.
         Bytes b = Binary({kSt4});
         b.push_back(0x02);
         return WithLength(b, 4);
     }(), false, nullptr},
    {"eleven bytes rejected", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 3}, false, nullptr},
    {"header alone rejected", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'}, false, nullptr},
    {"unknown header", Bytes{'@', 'B', 'D', 'C', ' ', 'X', 'Y', '2', '\r', '\n', 3, 0, 1, 1, 4}, false, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Records, CBinaryReplyTest, ::testing::ValuesIn(kBinaryCases));

const CReplyCase kTextCases[] = {
    {"ST:04 alone", Text("ST:04;"), true,
     [](const StatusBuff& sb) {
         // Only ST: is present, so the error and warning fields keep their initial 0xFF and 0.
         EXPECT_EQ(sb.byStatus, 4);
         EXPECT_EQ(sb.byError, 0xFF);
         EXPECT_EQ(sb.byWarningCount, 0);
     }},
    {"end mark 0xFF", Text("ST:04;", 0xFF), true, nullptr},
    {"no ST: fails", Text("ER:05;"), false, nullptr},
    {"every field", Text("ST:00;ER:05;IQ:NA5FRECIWE00;WR:10,4a;RC:1f;INK:0102,a0b0;CA:81;"), true,
     [](const StatusBuff& sb) {
         // IQ:NA5FRECIWE00 splits into NA=255, 5F=95, RE=254, CI=253, WE=254 and 00=0. The comma
         // in WR:10,4a is skipped. INK items read two hex pairs each, giving 0x0102 and 0xA0B0.
         EXPECT_EQ(sb.byStatus, 0);
         EXPECT_EQ(sb.byError, 5);
         const uint8_t levels[] = {255, 95, 254, 253, 254, 0};
         ASSERT_EQ(sb.byInkCount, 6);
         for (int i = 0; i < 6; ++i) EXPECT_EQ(sb.byInkLevel[i], levels[i]) << i;
         EXPECT_EQ(sb.byWarningCount, 2);
         EXPECT_EQ(sb.byWarning[1], 0x4A);
         EXPECT_EQ(sb.byRCCode, 0x1F);
         EXPECT_EQ(sb.byInkRecordCount, 2);
         EXPECT_EQ(sb.wInkCode[0], 0x0102);
         EXPECT_EQ(sb.wInkCode[1], 0xA0B0);
         EXPECT_EQ(sb.nCancel, 1);
     }},
    {"IQ NA and 5F", Text("ST:04;IQ:NA5F;"), true,
     [](const StatusBuff& sb) {
         EXPECT_EQ(sb.byInkCount, 2);
         EXPECT_EQ(sb.byInkLevel[0], 255);
         EXPECT_EQ(sb.byInkLevel[1], 95);
     }},
    {"IQ FF is 100", Text("ST:04;IQ:FF;"), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byInkCount, 1); EXPECT_EQ(sb.byInkLevel[0], 100); }},
    {"ten IQ items", Text("ST:04;IQ:00010203040506070809;"), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byInkCount, 10); EXPECT_EQ(sb.byInkLevel[9], 9); }},
    {"eleventh IQ item fails", Text("ST:04;IQ:0001020304050607080910;"), false, nullptr},
    {"odd IQ item fails", Text("ST:04;IQ:505;"), false, nullptr},
    {"ten WR items", Text("ST:04;WR:01,02,03,04,05,06,07,08,09,0A;"), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byWarningCount, 10); EXPECT_EQ(sb.byWarning[9], 10); }},
    {"WR items without commas", Text("ST:04;WR:1020;"), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byWarningCount, 2); EXPECT_EQ(sb.byWarning[1], 0x20); }},
    {"eleventh WR item fails", Text("ST:04;WR:01,02,03,04,05,06,07,08,09,0A,0B;"), false, nullptr},
    {"ten INK items", Text("ST:04;INK:0001,0002,0003,0004,0005,0006,0007,0008,0009,000A;"), true,
     [](const StatusBuff& sb) {
         // Ten words fit in wInkCode, so wInkColor keeps the zero it was initialised with.
         EXPECT_EQ(sb.byInkRecordCount, 10);
         EXPECT_EQ(sb.wInkCode[9], 10);
         EXPECT_EQ(sb.wInkColor[0], 0) << "ten words stay in the codes";
     }},
    {"eleven INK words: the eleventh is the first colour",
     Text("ST:04;INK:0001,0002,0003,0004,0005,0006,0007,0008,0009,000A,000B;"), true,
     [](const StatusBuff& sb) {
         // The eleventh word has index 10, at LUM_STATUS_MAX_INKS, so the store lambda writes it
         // to wInkColor[10-10], which is wInkColor[0].
         EXPECT_EQ(sb.byInkRecordCount, 11);
         EXPECT_EQ(sb.wInkCode[9], 10);
         EXPECT_EQ(sb.wInkColor[0], 11);
         EXPECT_EQ(sb.wInkColor[1], 0);
     }},
    {"twenty INK words fill codes and colours",
     Text("ST:04;INK:0001,0002,0003,0004,0005,0006,0007,0008,0009,000A,000B,000C,000D,000E,000F,0010,0011,0012,0013,"
          "0014;"),
     true,
     [](const StatusBuff& sb) {
         // Word 20 lands in wInkColor[9]. The list stops at LUM_STATUS_MAX_INK_WORDS, so the next
         // case's 21st word fails instead of writing wInkEnd.
         EXPECT_EQ(sb.byInkRecordCount, 20);
         EXPECT_EQ(sb.wInkCode[0], 1);
         EXPECT_EQ(sb.wInkColor[9], 20);
         EXPECT_EQ(sb.wInkEnd, 0) << "the word after the colours is untouched";
     }},
    {"twenty-first INK word fails",
     Text("ST:04;INK:0001,0002,0003,0004,0005,0006,0007,0008,0009,000A,000B,000C,000D,000E,000F,0010,0011,0012,0013,"
          "0014,0015;"),
     false, nullptr},
    {"short INK item fails", Text("ST:04;INK:001;"), false, nullptr},
    {"CA other than 81", Text("ST:04;CA:80;"), true, [](const StatusBuff& sb) { EXPECT_EQ(sb.nCancel, 0); }},
    {"bad hex digit fails", Text("ST:0G;"), false, nullptr},
    {"missing semicolon fails", Text("ST:04ER:05;"), false, nullptr},
    {"value cut by the end mark fails", Text("ST:0"), false, nullptr},
    {"no end mark fails", TextNoEnd("ST:04;"), false, nullptr},
    {"bytes between fields skipped", Text("xyST:04;zzER:06;q"), true,
     [](const StatusBuff& sb) { EXPECT_EQ(sb.byStatus, 4); EXPECT_EQ(sb.byError, 6); }},
    {"end mark among skipped bytes ends", Text("ST:04;x", 0xFF), true, nullptr},
    {"later ST: wins", Text("ST:04;ST:02;"), true, [](const StatusBuff& sb) { EXPECT_EQ(sb.byStatus, 2); }},
    {"lower-case hex", Text("ST:0a;"), true, [](const StatusBuff& sb) { EXPECT_EQ(sb.byStatus, 10); }},
    {"header alone fails", TextNoEnd(""), false, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Fields, CTextReplyTest, ::testing::ValuesIn(kTextCases));

// nStatusNo is compared only for rows whose bOk is true.
struct CHbmCase {
    const char* pszWhy;
    Bytes reply;
    bool bOk;
    int nStatusNo;
};
class CHbmReplyTest : public ::testing::TestWithParam<CHbmCase> {};
TEST_P(CHbmReplyTest, Decodes) {
    const auto& c = GetParam();
    // Starting from -7 catches a decode that returns true without writing the number.
    int n = -7;
    ASSERT_EQ(DecodeHbmStatus(c.reply.data(), c.reply.size(), n), c.bOk) << c.pszWhy;
    if (c.bOk) {
        EXPECT_EQ(n, c.nStatusNo) << c.pszWhy;
    }
}
// "item past the end" sets b[4], the first item's length, to 40, more bytes than remain. "status
// after other items" takes only the first byte of a two-byte 0xFE item. "end before status" stops
// at the 0xFF type before the later status item is reached.
const CHbmCase kHbmCases[] = {
    {"status item", Hbm({Rec(0xFE, {22}), Bytes{0xFF}}), true, 22},
    {"status after other items", Hbm({Rec(0x01, {1, 2}), Rec(0xFE, {7, 8})}), true, 7},
    {"end before status", Hbm({Rec(0x01, {1}), Bytes{0xFF}, Rec(0xFE, {22})}), false, 0},
    {"no status item", Hbm({Rec(0x01, {1})}), false, 0},
    {"empty status value", Hbm({Rec(0xFE, {})}), false, 0},
    {"item past the end", [] { Bytes b = Hbm({Rec(0x01, {1, 2, 3}), Rec(0xFE, {22})}); b[4] = 40; return b; }(), false, 0},
    {"status value past the end", Bytes{'h', 'b', 'm', 0xFE, 2, 22}, false, 0},
    {"type without length", Bytes{'h', 'b', 'm', 0xFE}, false, 0},
    {"no hbm", Bytes{'h', 'b', 'x', 0xFE, 1, 22}, false, 0},
    {"too short", Bytes{'h', 'b'}, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Items, CHbmReplyTest, ::testing::ValuesIn(kHbmCases));

}  // namespace
