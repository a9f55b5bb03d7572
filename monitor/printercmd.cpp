// Printer command bytes and their SNMP wrapping.
#include "monitor/printercmd.h"

#include <cstring>

namespace {

constexpr size_t kRjHeaderBytes = 10;   // 72 6A, L, 00, 00, type, job id (4)

// Builds a BER message from its innermost part outwards: each piece is put
// in front of what is already written, so every length is known when its
// header is written. Never writes outside its buffer; a piece that does not
// fit fails the whole build.
class CBackWriter {
public:
    bool Ok() const noexcept { return m_fOk; }
    size_t Size() const noexcept { return LUM_CMD_MAX_BYTES - m_nPos; }

    void Put(const uint8_t* pb, size_t cb) noexcept {
        if (!m_fOk || cb > m_nPos) { m_fOk = false; return; }
        m_nPos -= cb;
        if (cb) std::memcpy(m_ab + m_nPos, pb, cb);
    }
    void PutByte(uint8_t b) noexcept { Put(&b, 1); }
    void PutSubId(uint32_t dw) noexcept {
        uint8_t ab[5];
        const size_t n = SnmpEncodeSubId(dw, ab, sizeof(ab));
        Put(ab, n);
    }
    // Puts tag and definite length in front of everything written since nMark.
    void Wrap(uint8_t byTag, size_t nMark) noexcept {
        if (!m_fOk) return;
        const size_t n = Size() - nMark;
        if (n < 0x80) {
            PutByte(uint8_t(n));
        } else if (n <= 0xFF) {
            PutByte(uint8_t(n));
            PutByte(0x81);
        } else {
            PutByte(uint8_t(n));
            PutByte(uint8_t(n >> 8));
            PutByte(0x82);
        }
        PutByte(byTag);
    }
    int CopyTo(uint8_t (&out)[LUM_CMD_MAX_BYTES]) const noexcept {
        if (!m_fOk) return -1;
        std::memcpy(out, m_ab + m_nPos, Size());
        return int(Size());
    }

private:
    uint8_t m_ab[LUM_CMD_MAX_BYTES] = {};
    size_t m_nPos = LUM_CMD_MAX_BYTES;
    bool m_fOk = true;
};

// Version, community, GetRequest PDU with request id 1 around one binding of
// the object identifier (already in w, from mark nOid on) and a NULL value.
int WrapGetRequest(CBackWriter& w, const char* pszCommunity, uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    static const uint8_t s_pduHead[] = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
    static const uint8_t s_version[] = {0x02, 0x01, 0x00};
    const char* psz = pszCommunity ? pszCommunity : LUM_SNMP_COMMUNITY;
    const size_t cchCommunity = std::strlen(psz);
    w.Wrap(0x30, 0);   // variable binding
    w.Wrap(0x30, 0);   // variable-binding list
    w.Put(s_pduHead, sizeof(s_pduHead));
    w.Wrap(0xA0, 0);   // GetRequest
    const size_t nCommunity = w.Size();
    w.Put(reinterpret_cast<const uint8_t*>(psz), cchCommunity);
    w.Wrap(0x04, nCommunity);
    w.Put(s_version, sizeof(s_version));
    w.Wrap(0x30, 0);
    return w.CopyTo(out);
}

void PutNullValue(CBackWriter& w) noexcept {
    static const uint8_t s_null[] = {0x05, 0x00};
    w.Put(s_null, sizeof(s_null));
}

// The local "rj" bytes; 0 when they would not fit.
size_t LocalRj(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData, uint8_t* pOut,
               size_t cbOut) noexcept {
    if (cbData && !pData) return 0;
    // L is one byte and the whole command must fit its buffer.
    if (cbData + 6 > 0xFF || cbData + kRjHeaderBytes > cbOut) return 0;
    const uint8_t head[kRjHeaderBytes] = {LUM_CMD_RJ0,           LUM_CMD_RJ1,           uint8_t(cbData + 6),
                                          0x00,                  0x00,                  byType,
                                          uint8_t(dwJobId),      uint8_t(dwJobId >> 8), uint8_t(dwJobId >> 16),
                                          uint8_t(dwJobId >> 24)};
    std::memcpy(pOut, head, kRjHeaderBytes);
    if (cbData) std::memcpy(pOut + kRjHeaderBytes, pData, cbData);
    return kRjHeaderBytes + cbData;
}

}  // namespace

size_t SnmpEncodeSubId(uint32_t dwValue, uint8_t* pOut, size_t cbOut) noexcept {
    uint8_t ab[5];
    size_t n = 0;
    do {
        ab[n++] = uint8_t(dwValue & 0x7F);
        dwValue >>= 7;
    } while (dwValue);
    if (!pOut || n > cbOut) return 0;
    for (size_t i = 0; i < n; ++i) pOut[i] = uint8_t(ab[n - 1 - i] | (i + 1 < n ? 0x80 : 0x00));
    return n;
}
static_assert(0x9C / 128 == 1 && 0x9C % 128 == 0x1C, "0x9C is written 81 1C");

int SnmpEscapeCommand(const uint8_t* pb, size_t cb, uint8_t* pOut, size_t cbOut) noexcept {
    if (cb && !pb) return -1;
    size_t nOut = 0;
    for (size_t i = 0; i < cb; ++i) {
        const size_t n = SnmpEncodeSubId(pb[i], pOut + nOut, cbOut - nOut);
        if (n == 0) return -1;   // the escaped command does not fit
        nOut += n;
    }
    return int(nOut);
}

int BuildLocalRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                        uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    const size_t n = LocalRj(dwJobId, byType, pData, cbData, out, sizeof(out));
    return n ? int(n) : -1;
}

int MakeSnmpPacket(const uint8_t* pEscaped, size_t cbEscaped, const char* pszCommunity,
                   uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    static const uint8_t s_index[] = {0x01, 0x01, 0x02, 0x01};
    if (cbEscaped && !pEscaped) return -1;
    CBackWriter w;
    PutNullValue(w);
    const size_t nOid = w.Size();
    w.Put(pEscaped, cbEscaped);
    w.Put(s_index, sizeof(s_index));
    w.PutByte(LUM_SNMP_TABLE_CMD);
    w.Put(LUM_SNMP_OID_PREFIX, sizeof(LUM_SNMP_OID_PREFIX));
    w.Wrap(0x06, nOid);
    return WrapGetRequest(w, pszCommunity, out);
}

int BuildSnmpCommand(const uint8_t* pCmd, size_t cbCmd, const char* pszCommunity,
                     uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    uint8_t abEscaped[LUM_CMD_MAX_BYTES];
    const int n = SnmpEscapeCommand(pCmd, cbCmd, abEscaped, sizeof(abEscaped));
    if (n < 0) return -1;
    return MakeSnmpPacket(abEscaped, size_t(n), pszCommunity, out);
}

int BuildNetWkRJcommandMibD4(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                             const char* pszCommunity, uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    uint8_t abRj[LUM_CMD_MAX_BYTES];
    const size_t n = LocalRj(dwJobId, byType, pData, cbData, abRj, sizeof(abRj));
    if (n == 0) return -1;
    // Every byte goes through the escaping, the six header bytes too: below
    // 0x80 they come out as they are, and a header byte of 0x80 or more (a
    // long job host information, a high type) would otherwise break the
    // object identifier.
    return BuildSnmpCommand(abRj, n, pszCommunity, out);
}

int BuildNetWkRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                        const char* pszCommunity, uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept {
    static const uint8_t s_index[] = {0x01, 0x01, 0x02};
    uint8_t abRj[LUM_CMD_MAX_BYTES];
    const size_t n = LocalRj(dwJobId, byType, pData, cbData, abRj, sizeof(abRj));
    if (n == 0) return -1;
    uint8_t abEscaped[LUM_CMD_MAX_BYTES];
    const int cbEscaped = SnmpEscapeCommand(abRj, n, abEscaped, sizeof(abEscaped));
    if (cbEscaped < 0) return -1;
    CBackWriter w;
    PutNullValue(w);
    const size_t nOid = w.Size();
    w.Put(abEscaped, size_t(cbEscaped));
    w.PutSubId(uint32_t(cbData + 10));
    w.PutSubId(0x00);
    w.PutSubId(0x08);
    w.PutSubId(uint32_t(cbData + 13));
    w.Put(s_index, sizeof(s_index));
    w.PutByte(LUM_SNMP_TABLE_RJ);
    w.Put(LUM_SNMP_OID_PREFIX, sizeof(LUM_SNMP_OID_PREFIX));
    w.Wrap(0x06, nOid);
    return WrapGetRequest(w, pszCommunity, out);
}
