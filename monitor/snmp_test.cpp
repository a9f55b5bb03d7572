// The printer command builders and the SNMP reply decoder, natively: the
// documented byte layouts, escaping, long lengths, refusals at the buffer's
// end, and the decoder's acceptance and rejection of crafted replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "monitor/printercmd.h"
#include "monitor/snmpdecode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends each part's bytes in the order given, so an expected encoding can be written as its
// fields one after another.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The string's bytes without the terminating zero, e.g. "kestra" gives six bytes.
Bytes Text(const char* psz) { return Bytes(psz, psz + std::strlen(psz)); }

// Builds tag, definite length and contents with the shortest length form: under 128 bytes one
// length byte, up to 255 the form 81 n, above that 82 hi lo, so 256 contents bytes get 82 01 00.
Bytes Tlv(uint8_t tag, const Bytes& contents) {
    Bytes out = {tag};
    const size_t n = contents.size();
    if (n < 0x80) out.push_back(uint8_t(n));
    else if (n <= 0xFF) out.insert(out.end(), {0x81, uint8_t(n)});
    else out.insert(out.end(), {0x82, uint8_t(n >> 8), uint8_t(n)});
    return Cat({out, contents});
}

// Fixed leading bytes of every binding's object identifier, shared by the expected command
// encodings and the crafted replies; the wrapped command follows after five more bytes.
const Bytes kOidPrefix = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x8B, 0x2F, 0x01, 0x02, 0x02};

// A negative builder result is a refusal and becomes an empty vector, so a refused command never
// equals any expected form.
Bytes Built(int n, const uint8_t (&ab)[LUM_CMD_MAX_BYTES]) { return n < 0 ? Bytes() : Bytes(ab, ab + n); }

// ------------------------------------------------------------- builders

struct CCommandCase {
    // Printed beside a failing comparison to name the case.
    const char* pszWhy;
    Bytes got;
    Bytes expected;
};

// One scratch buffer serves every builder call; each result is copied by Built before the next
// call reuses the buffer.
std::vector<CCommandCase> CommandCases() {
    uint8_t ab[LUM_CMD_MAX_BYTES];
    std::vector<CCommandCase> cases;
    const Bytes kSt = {0x73, 0x74, 0x01, 0x00, 0x01};
    const Bytes kData = {0x41, 0x42};
    // Expected local job reset for the case below: after the two command bytes comes a
    // little-endian L counting what follows (6 fixed bytes plus data), then 00, the type 05, the
    // job id low byte first (04 03 02 01) and the two data bytes.
    const Bytes kRj = {0x72, 0x6A, 0x08, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0x41, 0x42};
    // Message header as the decoder reads it: a one-byte INTEGER 0 for the version and a six-byte
    // OCTET STRING community.
    const Bytes kHead = Cat({{0x02, 0x01, 0x00, 0x04, 0x06}, Text("kestra")});
    // PDU integers in the decoder's order: request id 1, error status 0, error index 0.
    const Bytes kPdu = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};

    cases.push_back({"st: 73 74 01 00 01", Bytes(LUM_CMD_ST, LUM_CMD_ST + sizeof(LUM_CMD_ST)), kSt});
    cases.push_back({"ex: ten bytes", Bytes(LUM_CMD_EX, LUM_CMD_EX + sizeof(LUM_CMD_EX)),
                     {0x65, 0x78, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00}});
    cases.push_back({"ii: six bytes", Bytes(LUM_CMD_II, LUM_CMD_II + sizeof(LUM_CMD_II)),
                     {0x69, 0x69, 0x02, 0x00, 0x01, 0x00}});
    cases.push_back({"rj: 2 data bytes, job 01020304, type 5",
                     Built(BuildLocalRJcommand(0x01020304, 5, kData.data(), kData.size(), ab), ab), kRj});
    cases.push_back({"rj without data is ten bytes, L = 6",
                     Built(BuildLocalRJcommand(7, 1, nullptr, 0, ab), ab),
                     {0x72, 0x6A, 0x06, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00}});
    // Wrapped "st": n = 5, total n + 47.
    cases.push_back({"st wrapped by MakeSnmpPacket",
                     Built(BuildSnmpCommand(kSt.data(), kSt.size(), "kestra", ab), ab),
                     Cat({{0x30, 5 + 45}, kHead, {0xA0, 5 + 32}, kPdu, {0x30, 5 + 21, 0x30, 5 + 19, 0x06, 5 + 15},
                          kOidPrefix, {0x2C, 0x01, 0x01, 0x02, 0x01}, kSt, {0x05, 0x00}})});
    // A command byte 0x9C is written 81 1C in the identifier.
    const Bytes kRj9C = {0x72, 0x6A, 0x06, 0x00, 0x00, 0x00, 0x9C, 0x00, 0x00, 0x00};
    // Only the 9C byte grows to two bytes; the others are below 0x80 and stay as they are, so
    // every length in the wrapper uses 11.
    const Bytes kRj9CEscaped = {0x72, 0x6A, 0x06, 0x00, 0x00, 0x00, 0x81, 0x1C, 0x00, 0x00, 0x00};
    // Lengths nest inward: 45 = 11 header bytes + 2 PDU header bytes + 32, and the identifier
    // holds 15 fixed bytes plus the 11 escaped ones.
    cases.push_back({"D4 rj escapes the job id byte 9C as 81 1C",
                     Built(BuildNetWkRJcommandMibD4(0x9C, 0, nullptr, 0, "kestra", ab), ab),
                     Cat({{0x30, 11 + 45}, kHead, {0xA0, 11 + 32}, kPdu, {0x30, 11 + 21, 0x30, 11 + 19, 0x06, 11 + 15},
                          kOidPrefix, {0x2C, 0x01, 0x01, 0x02, 0x01}, kRj9CEscaped, {0x05, 0x00}})});
    (void)kRj9C;
    // Non-D4 job reset: i = 12, n = 2, total i + 50.
    cases.push_back({"non-D4 rj form",
                     Built(BuildNetWkRJcommand(0x01020304, 5, kData.data(), kData.size(), "kestra", ab), ab),
                     Cat({{0x30, 12 + 48}, kHead, {0xA0, 12 + 35}, kPdu, {0x30, 12 + 24, 0x30, 12 + 22, 0x06, 12 + 18},
                          kOidPrefix, {0x28, 0x01, 0x01, 0x02, 2 + 13, 0x08, 0x00, 2 + 10}, kRj, {0x05, 0x00}})});
    // The community is a setting: another one changes only its own field.
    const Bytes kPublic = Text("public-net");
    // The ten-byte community is four bytes longer than "kestra", so only the outer length (+4) and
    // the community's own field change; everything from the PDU on is byte for byte the same.
    cases.push_back({"another community",
                     Built(BuildSnmpCommand(kSt.data(), kSt.size(), "public-net", ab), ab),
                     Cat({{0x30, 5 + 45 + 4, 0x02, 0x01, 0x00, 0x04, 10}, kPublic, {0xA0, 5 + 32}, kPdu,
                          {0x30, 5 + 21, 0x30, 5 + 19, 0x06, 5 + 15}, kOidPrefix, {0x2C, 0x01, 0x01, 0x02, 0x01}, kSt,
                          {0x05, 0x00}})});
    return cases;
}

// Every case is compared, each failure naming its case.
TEST(PrinterCommand, BytesEqualTheDocumentedForms) {
    for (const CCommandCase& c : CommandCases()) EXPECT_EQ(c.got, c.expected) << c.pszWhy;
}

// Seven bits per byte, high bit set on all but the last: 0x9C = 1*128 + 28 gives 81 1C, 0x4000 =
// 1*16384 gives 81 80 00, and 0xFFFFFFFF needs five bytes led by 8F for its top four bits.
TEST(PrinterCommand, SubIdentifiersUseBase128) {
    struct { uint32_t v; Bytes expected; } cases[] = {
        {0x00, {0x00}}, {0x7F, {0x7F}}, {0x80, {0x81, 0x00}}, {0x9C, {0x81, 0x1C}}, {0xFF, {0x81, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}}, {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& c : cases) {
        // Zeroed so that only the n bytes reported are compared.
        uint8_t ab[5] = {};
        const size_t n = SnmpEncodeSubId(c.v, ab, sizeof(ab));
        EXPECT_EQ(Bytes(ab, ab + n), c.expected) << c.v;
    }
    // A sub-identifier that does not fit the space given yields 0 rather than a partial encoding.
    uint8_t one[1];
    EXPECT_EQ(SnmpEncodeSubId(0x80, one, 1), 0u) << "two bytes never go into one";
}

// The local "rj" fills its 256 bytes at 246 data bytes and refuses one more.
TEST(PrinterCommand, LocalRjRefusesWhatDoesNotFit) {
    // Longer than any form that fits, so both 247 and 300 bytes reach the refusal.
    std::vector<uint8_t> data(300, 0x5A);
    // Eight guard bytes of 0xEE follow the 256-byte window the builder is given, to catch any
    // write past it.
    uint8_t ab[LUM_CMD_MAX_BYTES + 8];
    std::memset(ab, 0xEE, sizeof(ab));
    auto& buf = reinterpret_cast<uint8_t(&)[LUM_CMD_MAX_BYTES]>(ab);
    // 246 data bytes give L = 6 + 246 = 252, and 2 command bytes + 2 length bytes + 252 = 256
    // exactly.
    EXPECT_EQ(BuildLocalRJcommand(1, 0, data.data(), 246, buf), 256);
    EXPECT_EQ(ab[2], 252);
    EXPECT_EQ(BuildLocalRJcommand(1, 0, data.data(), 247, buf), -1);
    EXPECT_EQ(BuildLocalRJcommand(1, 0, data.data(), 300, buf), -1);
    for (size_t i = LUM_CMD_MAX_BYTES; i < sizeof(ab); ++i) EXPECT_EQ(ab[i], 0xEE) << "nothing written past 256";
    // A non-zero data length with a null data pointer is refused.
    EXPECT_EQ(BuildLocalRJcommand(1, 0, nullptr, 4, buf), -1) << "data length without data";
}

// Every size of wrapped command either decodes back to exactly the bytes
// given, with each length right (long forms above 127), or is refused; the
// buffer's end is never passed.
TEST(PrinterCommand, WrappedSizesEncodeCorrectlyOrAreRefused) {
    // The longer community costs more header bytes, moving the largest command that still fits.
    const char* const communities[] = {"kestra", "a-much-longer-community-name"};
    for (const char* pszCommunity : communities) {
        int nLastOk = -1;
        // Every escaped length from 0 up to the whole buffer is tried.
        for (size_t n = 0; n <= LUM_CMD_MAX_BYTES; ++n) {
            std::vector<uint8_t> escaped(n, 0x33);
            uint8_t ab[LUM_CMD_MAX_BYTES];
            const int cb = MakeSnmpPacket(escaped.data(), n, pszCommunity, ab);
            if (cb < 0) continue;
            ASSERT_LE(cb, int(LUM_CMD_MAX_BYTES));
            // nLastOk starts at -1, so the first size that fits must be 0 and every later one must
            // follow its predecessor with no refused size between.
            EXPECT_EQ(nLastOk, int(n) - 1) << "a smaller command was refused before a bigger one fitted";
            nLastOk = int(n);
            CSnmpMessage m;
            ASSERT_TRUE(m.Decode(ab, size_t(cb))) << n;
            EXPECT_EQ(m.PduType(), 0xA0);
            EXPECT_EQ(m.Community(), std::u16string(pszCommunity, pszCommunity + std::strlen(pszCommunity)));
            ASSERT_EQ(m.Bindings().children.size(), 1u);
            const CSnmpNode& bind = m.Bindings().children[0];
            ASSERT_EQ(bind.children.size(), 2u);
            const CSnmpNode& oid = bind.children[0];
            ASSERT_EQ(oid.byTag, 0x06);
            // The identifier's contents are the 15 fixed bytes followed by the escaped command.
            ASSERT_EQ(oid.cbValue, 15 + n);
            EXPECT_EQ(Bytes(oid.pValue + 15, oid.pValue + oid.cbValue), escaped);
            EXPECT_EQ(bind.children[1].byTag, 0x05);
        }
        // A limit above 127 proves the 81 n long length form was written and decoded, not refused.
        EXPECT_GT(nLastOk, 127) << "lengths above 127 are encoded, not refused";
        // Past 127 the long forms add header bytes, so the limit falls below the 47 bytes of
        // overhead that short forms alone would need.
        EXPECT_LT(nLastOk, int(LUM_CMD_MAX_BYTES) - 47);
    }
}

TEST(PrinterCommand, NetworkRjFormsDecodeOrAreRefused) {
    // 0xC3 is above 0x7F, so each data byte escapes to two bytes.
    std::vector<uint8_t> data(250, 0xC3);   // every data byte needs escaping
    for (size_t n = 0; n <= data.size(); ++n) {
        uint8_t ab[LUM_CMD_MAX_BYTES];
        for (int nForm = 0; nForm < 2; ++nForm) {
            // The job id 0xFFFFFFFF and type 0x90 escape as well, making both forms as long as
            // their data allows.
            const int cb = nForm ? BuildNetWkRJcommand(0xFFFFFFFF, 0x90, data.data(), n, "kestra", ab)
                                 : BuildNetWkRJcommandMibD4(0xFFFFFFFF, 0x90, data.data(), n, "kestra", ab);
            if (cb < 0) continue;
            CSnmpMessage m;
            ASSERT_TRUE(m.Decode(ab, size_t(cb))) << "form " << nForm << ", n " << n;
            // Any size the builders accept must stay at or below 100 data bytes.
            EXPECT_LE(n, 100u) << "escaped, this much data cannot fit 256 bytes";
        }
    }
}

// ------------------------------------------------------------- decoder

Bytes Response(const Bytes& pduInts, const Bytes& bindings, uint8_t pduTag = 0xA2) {
    // Reply shape: SEQUENCE of version 0, community "kestra" and a PDU (tag A2 unless given)
    // holding the integers and the binding list.
    return Tlv(0x30, Cat({{0x02, 0x01, 0x00}, Tlv(0x04, Text("kestra")), Tlv(pduTag, Cat({pduInts, bindings}))}));
}
Bytes Binding(const Bytes& value) {
    // One binding: a SEQUENCE of an object identifier and an OCTET STRING value.
    return Tlv(0x30, Cat({Tlv(0x06, Cat({kOidPrefix, {0x2C, 0x01}})), Tlv(0x04, value)}));
}
// Request id 1, error status 0, error index 0, each a one-byte INTEGER.
const Bytes kInts = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};

struct CDecodeCase {
    const char* pszWhy;
    Bytes reply;
    bool fDecodes;
    // Bindings expected in the list when the decode succeeds.
    size_t cBindings;
};

std::vector<CDecodeCase> DecodeCases() {
    std::vector<CDecodeCase> cases;
    // A binding list holding exactly one binding.
    const Bytes one = Tlv(0x30, Binding(Text("@BDC PS")));
    cases.push_back({"a plain GetResponse", Response(kInts, one), true, 1});
    // Decode does not count bindings; two decode and both are kept.
    cases.push_back({"two bindings decode (the channel rejects them later)",
                     Response(kInts, Tlv(0x30, Cat({Binding({0x00, 0x41}), Binding({0x00, 0x42})}))), true, 2});
    // The decoder takes only one-byte integers, so a two-byte request id fails the decode.
    cases.push_back({"request id in two bytes fails",
                     Response({0x02, 0x02, 0x00, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00}, one), false, 0});
    cases.push_back({"error status in two bytes fails",
                     Response({0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0x05, 0x02, 0x01, 0x00}, one), false, 0});
    // 256 value bytes force 82 01 00 on the value and long forms on every enclosing element.
    cases.push_back({"a long-form value 82 01 00 (256 bytes) is accepted",
                     Response(kInts, Tlv(0x30, Binding(Bytes(256, 0x61)))), true, 1});
    Bytes bad85 = Response(kInts, one);
    // Byte 1 is the outer length; 0x85 would announce five length bytes, one more than a 32-bit
    // length allows.
    bad85[1] = 0x85;
    cases.push_back({"length byte 85 fails", bad85, false, 0});
    Bytes indefinite = Response(kInts, one);
    indefinite[1] = 0x80;
    cases.push_back({"indefinite length fails", indefinite, false, 0});
    // The declared length is compared with the bytes left rather than added to a pointer, so
    // 0xFFFFFFFF cannot wrap round into a small value.
    cases.push_back({"a 32-bit length far past the reply fails without wrapping",
                     Cat({{0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(16, 0)}), false, 0});
    // The child claims nearly 4 GiB inside an eleven-byte parent and must be refused before its
    // parent's bounds are passed.
    cases.push_back({"a child 84 FF FF FF FF inside a short parent fails",
                     Tlv(0x30, Cat({{0x02, 0x01, 0x00, 0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xF0}})), false, 0});
    Bytes cut = Response(kInts, one);
    cut.pop_back();
    // Dropping the last byte leaves the outer length promising one byte more than is there.
    cases.push_back({"a reply cut short fails", cut, false, 0});
    Bytes longer = Response(kInts, one);
    longer.push_back(0x00);
    // Only the root element's own length is parsed, so a trailing byte is not an error.
    cases.push_back({"bytes after the message are ignored", longer, true, 1});
    Bytes set = Response(kInts, one);
    set[0] = 0x31;
    // 0x31 is not the SEQUENCE tag 0x30.
    cases.push_back({"root is not a SEQUENCE", set, false, 0});
    cases.push_back({"community is not an OCTET STRING",
                     Tlv(0x30, Cat({{0x02, 0x01, 0x00}, Tlv(0x02, {0x01}), Tlv(0xA2, Cat({kInts, one}))})), false, 0});
    cases.push_back({"PDU missing", Tlv(0x30, Cat({{0x02, 0x01, 0x00}, Tlv(0x04, Text("kestra"))})), false, 0});
    // 0x82 lacks the 0x20 constructed bit, so it fails the context-constructed test and has no
    // children.
    cases.push_back({"PDU of a primitive tag", Response(kInts, one, 0x82), false, 0});
    cases.push_back({"binding list missing", Response(kInts, {}), false, 0});
    cases.push_back({"binding list is no SEQUENCE", Response(kInts, Tlv(0x04, {0x01})), false, 0});
    // Both empty input and a lone tag byte fail the two-byte minimum before any parsing.
    cases.push_back({"empty input", {}, false, 0});
    cases.push_back({"one byte", {0x30}, false, 0});
    return cases;
}

TEST(SnmpDecoder, CaseTable) {
    for (const CDecodeCase& c : DecodeCases()) {
        CSnmpMessage m;
        EXPECT_EQ(m.Decode(c.reply.data(), c.reply.size()), c.fDecodes) << c.pszWhy;
        EXPECT_EQ(m.IsDecoded(), c.fDecodes) << c.pszWhy;
        if (c.fDecodes) {
            EXPECT_EQ(m.Bindings().children.size(), c.cBindings) << c.pszWhy;
        } else {
            // On failure the message is cleared, so no binding from a partly parsed reply remains.
            EXPECT_TRUE(m.Bindings().children.empty()) << "no partial result: " << c.pszWhy;
        }
    }
}

TEST(SnmpDecoder, FieldsOfAnErrorReply) {
    // Request id 7, error status 5 and error index 1 must come back through their own accessors.
    const Bytes reply = Response({0x02, 0x01, 0x07, 0x02, 0x01, 0x05, 0x02, 0x01, 0x01},
                                 Tlv(0x30, Binding({0x00, 0x41, 0x42})));
    CSnmpMessage m;
    ASSERT_TRUE(m.Decode(reply.data(), reply.size()));
    EXPECT_EQ(m.Version(), 0);
    EXPECT_EQ(m.Community(), u"kestra");
    EXPECT_EQ(m.PduType(), 0xA2);
    EXPECT_EQ(m.RequestId(), 7);
    EXPECT_EQ(m.ErrorStatus(), 5);
    EXPECT_EQ(m.ErrorIndex(), 1);
    const CSnmpNode& value = m.Bindings().children[0].children.back();
    EXPECT_EQ(value.byTag, 0x04);
    EXPECT_EQ(Bytes(value.pValue, value.pValue + value.cbValue), (Bytes{0x00, 0x41, 0x42}));
    // Tag, one length byte and three value bytes: 1 + 1 + 3 = 5.
    EXPECT_EQ(value.cbRaw, 5u);
}

// The message keeps its own copy: the caller's buffer may go at once.
TEST(SnmpDecoder, BindingsOutliveTheCallersBuffer) {
    CSnmpMessage m;
    {
        Bytes reply = Response(kInts, Tlv(0x30, Binding({0x00, 0x41})));
        ASSERT_TRUE(m.Decode(reply.data(), reply.size()));
        // Overwriting the caller's buffer shows the nodes point into the message's own copy, not
        // into this one.
        std::fill(reply.begin(), reply.end(), 0xEE);
    }
    const CSnmpNode& value = m.Bindings().children[0].children.back();
    EXPECT_EQ(Bytes(value.pValue, value.pValue + value.cbValue), (Bytes{0x00, 0x41}));
}

TEST(SnmpDecoder, NestingDepthIsCapped) {
    // Wraps a NULL element (05 00) in nLevels SEQUENCEs; the NULL itself is one level more, so
    // nLevels + 1 levels in all.
    auto nested = [](int nLevels) {
        Bytes b = {0x05, 0x00};
        for (int i = 0; i < nLevels; ++i) b = Tlv(0x30, b);
        return b;
    };
    CSnmpNode node;
    // 15 SEQUENCEs put the NULL at depth 16, the deepest allowed; 16 put it at 17 and fail.
    const Bytes ok = nested(LUM_SNMP_MAX_DEPTH - 1);
    EXPECT_TRUE(SnmpParseElement(ok.data(), ok.size(), node));
    const Bytes deep = nested(LUM_SNMP_MAX_DEPTH);
    EXPECT_FALSE(SnmpParseElement(deep.data(), deep.size(), node));
    // 5000 levels are refused by the depth cap long before the recursion gets that deep.
    const Bytes veryDeep = nested(5000);
    EXPECT_FALSE(SnmpParseElement(veryDeep.data(), veryDeep.size(), node));
    CSnmpMessage m;
    EXPECT_FALSE(m.Decode(veryDeep.data(), veryDeep.size()));
}

TEST(SnmpDecoder, LengthHeaderForms) {
    // cBytes counts the first length byte too, e.g. 82 01 00 is three bytes for a length of 256;
    // every failure leaves both fields zero.
    struct { Bytes in; bool fOk; uint8_t cBytes; uint32_t dwLength; } cases[] = {
        {{0x00}, true, 1, 0},          {{0x7F}, true, 1, 127},        {{0x81, 0x80}, true, 2, 128},
        {{0x82, 0x01, 0x00}, true, 3, 256}, {{0x84, 0xFF, 0xFF, 0xFF, 0xFF}, true, 5, 0xFFFFFFFF},
        {{0x80}, false, 0, 0},         {{0x85, 1, 1, 1, 1, 1}, false, 0, 0}, {{0x82, 0x01}, false, 0, 0},
        {{}, false, 0, 0}};
    for (const auto& c : cases) {
        CBerLength len;
        EXPECT_EQ(BerReadLength(c.in.data(), c.in.size(), len), c.fOk);
        EXPECT_EQ(len.cLengthBytes, c.cBytes);
        EXPECT_EQ(len.dwLength, c.dwLength);
    }
}

}  // namespace
