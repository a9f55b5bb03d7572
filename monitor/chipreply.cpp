/*
 * Parses the printer's cartridge-chip replies that start with the "@BDC PS\r\n" header, then turns
 * parsed values into 0/1 warning decisions. Both parsers check the length and header with
 * HeaderOk, then open a fresh CReplyReader placed just past the header. ParseIIReply reads the
 * "II:" version and then scans tagged hex fields until an end mark appears. ParseIRReply reads two
 * four-digit counts, or a no-data marker in place of either count. Any read past the received
 * bytes fails the reader, and the parser then returns -1.
 */
#include "monitor/chipreply.h"

#include "monitor/printerproto.h"
#include "monitor/replyreader.h"

namespace {

// sizeof counts the closing NUL as well, so the parsers seek to sizeof(kHeader) - 1 to land on the
// byte just after the 9 header bytes.
constexpr char kHeader[] = "@BDC PS\r\n";   // 9 bytes
// Even a reply with a correct header fails HeaderOk when it is shorter than this; the 11-byte
// "@BDC PS\r\nII" is one such reply.
constexpr size_t kMinReply = 12;

int HexDigit(uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// n hex digits as a number; false (and the reader failed) when one is
// missing or not a digit.
bool ReadHex(CReplyReader& rd, size_t n, uint32_t& v) noexcept {
    v = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = HexDigit(rd.ReadU8());
        // Ok is tested together with the digit, so a field that the end of the reply cuts off
        // fails here.
        if (!rd.Ok() || d < 0) {
            rd.Fail();
            return false;
        }
        // Digits are taken most significant first: "1A" gives 0x1, then 0x1A = 26. At most four
        // digits are read, so the value fits easily in 32 bits.
        v = v << 4 | uint32_t(d);
    }
    return true;
}

// A hex field's value and its ";".
bool ReadHexField(CReplyReader& rd, size_t n, uint32_t& v) noexcept {
    if (!ReadHex(rd, n, v)) return false;
    // The byte right after the digits must be ";": "PDM:05X" fails here.
    if (rd.ReadU8() != ';' || !rd.Ok()) {
        rd.Fail();
        return false;
    }
    return true;
}

bool HeaderOk(const uint8_t* pb, size_t cb) noexcept {
    CReplyReader rd(pb, cb);
    return cb >= kMinReply && rd.Match(kHeader);
}

}  // namespace

int ParseIIReply(const uint8_t* pb, size_t cb, VrexIIInfo& info, int /*nSlot*/) noexcept {
    // Resetting first means a tag that is absent keeps its 0xFF/0xFFFF reset value, and nothing
    // from an earlier record survives into this one.
    info.Reset();
    if (!pb || !HeaderOk(pb, cb)) return -1;
    CReplyReader rd(pb, cb);
    rd.Seek(sizeof(kHeader) - 1);
    if (!rd.Match("II:")) return -1;
    uint32_t v = 0;
    if (!ReadHexField(rd, 2, v)) return -1;
    info.byVersion = uint8_t(v);
    // Each pass either reads one tagged field or skips one byte. When a tag repeats, its later
    // value overwrites the earlier one.
    for (;;) {
        // Because of this, every cut-off prefix of a good reply returns -1.
        if (rd.AtEnd()) return -1;   // the end mark never came
        const uint8_t c = rd.PeekU8();
        // Both 0xFF and 0x0C end the record. They are tested before any tag, so an end mark is
        // never skipped.
        if (c == 0xFF || c == 0x0C) return 1;
        if (rd.Match("PDY:")) {
            if (!ReadHexField(rd, 2, v)) return -1;
            info.byYear = uint8_t(v);
        } else if (rd.Match("PDM:")) {
            if (!ReadHexField(rd, 2, v)) return -1;
            info.byMonth = uint8_t(v);
        } else if (rd.Match("IC1:")) {
            if (!ReadHexField(rd, 4, v)) return -1;
            info.wIC1 = uint16_t(v);
        } else if (rd.Match("IC2:")) {
            if (!ReadHexField(rd, 4, v)) return -1;
            info.wIC2 = uint16_t(v);
        } else if (rd.Match("IK1:")) {
            if (!ReadHexField(rd, 2, v)) return -1;
            info.byIK1 = uint8_t(v);
        } else if (rd.Match("IK2:")) {
            if (!ReadHexField(rd, 2, v)) return -1;
            info.byIK2 = uint8_t(v);
        } else if (rd.Match("LOG:")) {
            // The logo is stored only once its ";" has been found. "LOG:;" is accepted and gives
            // an empty logo.
            std::string logo;
            for (;;) {
                const uint8_t b = rd.ReadU8();
                if (!rd.Ok()) return -1;   // no ";" within the reply
                if (b == ';') break;
                logo.push_back(char(b));
            }
            info.strLogo = std::move(logo);
        } else {
            // In "ZZLOG:A;" the two "Z" bytes are skipped one at a time, and then "LOG:" matches.
            rd.Skip(1);   // no tag here: look one byte further
        }
    }
}

// Both counts are zeroed before anything else, so they stay 0 for every result other than 1.
int ParseIRReply(const uint8_t* pb, size_t cb, int& nCount1, int& nCount2) noexcept {
    nCount1 = 0;
    nCount2 = 0;
    if (!pb || !HeaderOk(pb, cb)) return -1;
    CReplyReader rd(pb, cb);
    rd.Seek(sizeof(kHeader) - 1);
    // A well-formed header followed by some other tag, such as "II:", gives 0 rather than -1.
    if (!rd.Match("IR:")) return 0;
    int counts[2] = {0, 0};
    bool fNoData = false;
    // The two counts follow each other with no separator: "00640032" reads as 0x64 = 100 and 0x32
    // = 50.
    for (int& n : counts) {
        // A marker stands in for one count, but the other count and the closing ";" are still
        // checked, so "NAVL0032;" gives 0.
        if (rd.Match("NAVL") || rd.Match("BUSY")) {
            fNoData = true;
            continue;
        }
        uint32_t v = 0;
        if (!ReadHex(rd, 4, v)) return -1;
        n = int(v);
    }
    if (rd.ReadU8() != ';' || !rd.Ok()) return -1;
    if (fNoData) return 0;
    nCount1 = counts[0];
    nCount2 = counts[1];
    return 1;
}

namespace {
// The logo's bytes against a brand text, one character per byte.
bool SameText(const std::string& s, const wchar_t* psz) noexcept {
    size_t i = 0;
    for (; psz[i]; ++i)
        if (i >= s.size() || static_cast<unsigned char>(s[i]) != static_cast<unsigned>(psz[i])) return false;
    return i == s.size();
}
}  // namespace

bool IsChipBrandText(const std::string& strLogo) noexcept {
    return SameText(strLogo, LUM_CHIP_BRAND_SHORT) || SameText(strLogo, LUM_CHIP_BRAND_LONG);
}

int ChipLogoError(const VrexIIInfo& info) noexcept {
    // Only a successful parse sets byVersion. A record with a nonzero version and no "LOG:" field
    // has an empty logo, so it gives 1.
    if (info.byVersion == 0) return 0;
    return IsChipBrandText(info.strLogo) ? 0 : 1;
}

int LogoFlagError(uint32_t dwLogo, uint32_t dwRcFlags) noexcept {
    // Only bit 0 of each word counts: (3, 1) gives 1, and (0xFFFFFFFE, 3) gives 0.
    return (dwLogo & 1u) && (dwRcFlags & 1u) ? 1 : 0;
}
