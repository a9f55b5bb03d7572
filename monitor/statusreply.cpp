#include "monitor/statusreply.h"

#include <cstring>
#include <iterator>

#include "monitor/replyreader.h"

void InitStatusBuff(StatusBuff& sb) noexcept {
    std::memset(&sb, 0, sizeof sb);
    sb.byStatus = 0xFF;
    sb.byError = 0xFF;
    sb.wReserved1 = 0xFFFF;
    sb.byRCCode = 0xFF;
    sb.nShutOffMode = 2;
    sb.dwLogo = 0xFFFFFFFF;
    sb.dwRC = 0xFFFFFFFF;
    std::memset(sb.byExtData, 0xFF, sizeof sb.byExtData);
    std::memset(sb.byReserved2, 0xFF, sizeof sb.byReserved2);
    std::memset(sb.byReserved4, 0xFF, sizeof sb.byReserved4);
}

int GetReplyKind(uint32_t dwChannel) noexcept {
    switch (dwChannel) {
    case LUM_CHANNEL_NETWORK:
    case LUM_CHANNEL_LOCAL:
    case 0x10010003:
    case 0x10000003:
        return LUM_REPLY_KIND_BDC;
    case LUM_CHANNEL_HBM:
        return LUM_REPLY_KIND_HBM;
    default:
        return LUM_REPLY_KIND_NONE;
    }
}

namespace {

constexpr char kBinaryHeader[] = "@BDC ST2\r\n";   // 10 bytes, then the length L
constexpr char kTextHeader[] = "@BDC ST\r\n";      // 9 bytes, then the fields
constexpr size_t kBinaryRecordsAt = 12;

bool StartsWith(const uint8_t* pb, size_t cb, const char* psz) noexcept {
    const size_t n = std::strlen(psz);
    return pb && cb >= n && std::memcmp(pb, psz, n) == 0;
}

// Binary ink levels: percentages as they are, letter codes to the level codes.
uint8_t MapBinaryInkLevel(uint8_t b) noexcept {
    if (b <= 100) return b;
    switch (b) {
    case 'i': return LUM_INK_LEVEL_CI;
    case 'n': return LUM_INK_LEVEL_NA;
    case 'r':
    case 'w': return LUM_INK_LEVEL_REMOVED;
    default: return 100;
    }
}

// One record of the binary form; false when it is malformed.
bool DecodeBinaryRecord(uint8_t byType, CReplyReader& rd, size_t n, StatusBuff& sb, int& nStatusRecords) {
    switch (byType) {
    case 0x01:   // status code
        if (n != 1) return false;
        sb.byStatus = rd.ReadU8();
        ++nStatusRecords;
        return true;
    case 0x02:   // error code
        if (n != 1) return false;
        sb.byError = rd.ReadU8();
        return true;
    case 0x04: {   // warning codes; the count never claims more than the field keeps
        std::memset(sb.byWarning, 0, sizeof sb.byWarning);
        rd.ReadInto(sb.byWarning, sizeof sb.byWarning, n);
        sb.byWarningCount = uint8_t(n < LUM_STATUS_MAX_WARNINGS ? n : LUM_STATUS_MAX_WARNINGS);
        return true;
    }
    case 0x0E:
        sb.dwRC = rd.ReadBE(n);
        return true;
    case 0x0F: {
        // unit size, then whole (code, colour, level) triples: a record without
        // a triple or with a broken one would shift every later field
        if (n < 4 || (n - 1) % 3 != 0) return false;
        rd.Skip(1);
        for (size_t i = 0; i < (n - 1) / 3; ++i) {
            if (sb.byInkCount >= LUM_STATUS_MAX_INKS || sb.byInkRecordCount >= LUM_STATUS_MAX_INKS)
                return false;   // an eleventh ink has no place in the record
            const uint8_t byCode = rd.ReadU8();
            const uint8_t byColor = rd.ReadU8();
            const uint8_t byLevel = rd.ReadU8();
            sb.wInkCode[sb.byInkRecordCount] = byCode;
            sb.wInkColor[sb.byInkRecordCount] = byColor;
            ++sb.byInkRecordCount;
            sb.byInkLevel[sb.byInkCount] = MapBinaryInkLevel(byLevel);
            ++sb.byInkCount;
        }
        return true;
    }
    case 0x13:   // cancel
        if (n != 1) return false;
        sb.nCancel = rd.ReadU8() == 0x81 ? 1 : 0;
        return true;
    case 0x19: {   // job: kind, id, name
        if (n < 5) return false;   // too short for its own kind and id
        const uint8_t byKind = rd.ReadU8();
        const uint32_t dwId = rd.ReadU32LE();
        if (byKind > 3) { rd.Skip(n - 5); return true; }
        sb.dwJobId = dwId;
        std::memset(sb.byJobName, 0, sizeof sb.byJobName);
        rd.ReadInto(sb.byJobName, sizeof sb.byJobName, n - 5);
        return true;
    }
    case 0x1F:   // extended data; the count says what the field holds
        std::memset(sb.byExtData, 0xFF, sizeof sb.byExtData);
        rd.ReadInto(sb.byExtData, sizeof sb.byExtData, n);
        sb.nExtDataCount = int32_t(n < LUM_STATUS_EXTDATA_BYTES ? n : LUM_STATUS_EXTDATA_BYTES);
        return true;
    case 0x24:
        sb.dwLogo = rd.ReadBE(n);
        return true;
    case 0x26: {   // shut-off timer
        if (n != 5) return false;
        sb.wShutOffA = rd.ReadU16LE();
        sb.wShutOffB = rd.ReadU16LE();
        const uint8_t byMode = rd.ReadU8();
        sb.nShutOffMode = byMode <= 2 ? byMode : 2;
        return true;
    }
    default:
        rd.Skip(n);
        return true;
    }
}

bool IsHexDigit(uint8_t b) noexcept {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}
uint8_t HexValue(uint8_t b) noexcept {
    if (b <= '9') return uint8_t(b - '0');
    if (b >= 'a') return uint8_t(b - 'a' + 10);
    return uint8_t(b - 'A' + 10);
}
// Two hex digits; a missing or bad digit fails the reader.
uint8_t ReadHexByte(CReplyReader& rd) noexcept {
    const uint8_t hi = rd.ReadU8();
    const uint8_t lo = rd.ReadU8();
    if (!rd.Ok() || !IsHexDigit(hi) || !IsHexDigit(lo)) { rd.Fail(); return 0; }
    return uint8_t(HexValue(hi) << 4 | HexValue(lo));
}
bool IsTextEnd(uint8_t b) noexcept { return b == 0xFF || b == 0x0C; }

// "IQ:" items, back to back, up to ";".
bool ReadInkLevels(CReplyReader& rd, StatusBuff& sb) {
    int n = 0;
    while (rd.Ok() && rd.Remaining() > 0 && rd.PeekU8() != ';') {
        if (n >= LUM_STATUS_MAX_INKS) return false;   // an eleventh level has no place
        uint8_t byLevel;
        if (rd.Match("NA")) byLevel = LUM_INK_LEVEL_NA;
        else if (rd.Match("RE") || rd.Match("WE")) byLevel = LUM_INK_LEVEL_REMOVED;
        else if (rd.Match("CI")) byLevel = LUM_INK_LEVEL_CI;
        else {
            const uint8_t v = ReadHexByte(rd);
            byLevel = v > 100 ? 100 : v;
        }
        if (!rd.Ok()) return false;
        sb.byInkLevel[n++] = byLevel;
    }
    sb.byInkCount = uint8_t(n);
    return true;
}

// "WR:" and "INK:" items: hex values, each optionally followed by ",".
template <class TStore>
bool ReadHexList(CReplyReader& rd, int nMax, int nDigitPairs, TStore store, int& nCount) {
    int n = 0;
    while (rd.Ok() && rd.Remaining() > 0 && rd.PeekU8() != ';') {
        if (n >= nMax) return false;   // more items than the record keeps
        uint32_t v = 0;
        for (int i = 0; i < nDigitPairs; ++i) v = v << 8 | ReadHexByte(rd);
        if (!rd.Ok()) return false;
        store(n++, v);
        if (rd.PeekU8() == ',') rd.Skip(1);
    }
    nCount = n;
    return true;
}

// One field after its tag, up to and including ";".
bool ReadTextField(int nTag, CReplyReader& rd, StatusBuff& sb, int& nStatusRecords) {
    int n = 0;
    switch (nTag) {
    case 0: sb.byStatus = ReadHexByte(rd); ++nStatusRecords; break;
    case 1: sb.byError = ReadHexByte(rd); break;
    case 2: if (!ReadInkLevels(rd, sb)) return false; break;
    case 3:
        std::memset(sb.byWarning, 0, sizeof sb.byWarning);
        if (!ReadHexList(rd, 10, 1, [&](int i, uint32_t v) { sb.byWarning[i] = uint8_t(v); }, n)) return false;
        sb.byWarningCount = uint8_t(n);
        break;
    case 4: sb.byRCCode = ReadHexByte(rd); break;
    case 5:
        // The record's layout lets the words run on from the ten codes into the
        // ten colours; each is written to its own array, never past the record.
        if (!ReadHexList(
                rd, LUM_STATUS_MAX_INK_WORDS, 2,
                [&](int i, uint32_t v) {
                    if (i < LUM_STATUS_MAX_INKS) sb.wInkCode[i] = uint16_t(v);
                    else sb.wInkColor[i - LUM_STATUS_MAX_INKS] = uint16_t(v);
                },
                n))
            return false;
        sb.byInkRecordCount = uint8_t(n);
        break;
    case 6: sb.nCancel = ReadHexByte(rd) == 0x81 ? 1 : 0; break;
    default: return false;
    }
    return rd.Ok() && rd.ReadU8() == ';' && rd.Ok();
}

}  // namespace

bool DecodeBinaryStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept {
    if (!StartsWith(pb, cb, kBinaryHeader) || cb <= 11) return false;
    CReplyReader rd(pb, cb);
    rd.Seek(10);
    const size_t cbRecords = rd.ReadU16LE();
    if (cbRecords == 0) return false;
    const size_t nEnd = kBinaryRecordsAt + cbRecords;
    int nStatusRecords = 0;
    while (rd.Ok() && rd.Offset() < nEnd) {
        if (rd.AtEnd()) return false;   // the length promised more than arrived
        const uint8_t byType = rd.ReadU8();
        const uint8_t byLen = rd.ReadU8();
        if (!rd.Ok() || rd.Remaining() < byLen) return false;   // record past the received bytes
        if (!DecodeBinaryRecord(byType, rd, byLen, sb, nStatusRecords)) return false;
    }
    return rd.Ok() && nStatusRecords > 0;
}

bool DecodeTextStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept {
    static constexpr const char* kTags[] = {"ST:", "ER:", "IQ:", "WR:", "RC:", "INK:", "CA:"};
    if (!StartsWith(pb, cb, kTextHeader)) return false;
    CReplyReader rd(pb, cb);
    rd.Seek(std::strlen(kTextHeader));
    int nStatusRecords = 0;
    while (rd.Ok()) {
        if (rd.AtEnd()) return false;   // ran out before the end mark
        if (IsTextEnd(rd.PeekU8())) return nStatusRecords > 0;
        int nTag = -1;
        for (int i = 0; i < int(std::size(kTags)); ++i) {
            if (rd.Match(kTags[i])) { nTag = i; break; }
        }
        if (nTag < 0) { rd.Skip(1); continue; }   // unknown byte: look further for a tag or the end
        if (!ReadTextField(nTag, rd, sb, nStatusRecords)) return false;
    }
    return false;
}

bool DecodeBdcStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept {
    if (StartsWith(pb, cb, kBinaryHeader)) return DecodeBinaryStatus(pb, cb, sb);
    if (StartsWith(pb, cb, kTextHeader)) return DecodeTextStatus(pb, cb, sb);
    return false;
}

bool DecodeHbmStatus(const uint8_t* pb, size_t cb, int& nStatusNo) noexcept {
    if (!StartsWith(pb, cb, "hbm")) return false;
    CReplyReader rd(pb, cb);
    rd.Seek(3);
    while (rd.Ok() && !rd.AtEnd()) {
        const uint8_t byType = rd.ReadU8();
        if (byType == 0xFF) return false;   // list ended without a status item
        const uint8_t byLen = rd.ReadU8();
        if (!rd.Ok() || rd.Remaining() < byLen) return false;   // item runs past the reply
        if (byType == 0xFE) {
            // an empty status item carries no number: nothing to show
            if (byLen == 0) return false;
            nStatusNo = rd.ReadU8();
            return true;
        }
        rd.Skip(byLen);
    }
    return false;
}
