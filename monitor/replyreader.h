// Bounded reader over bytes that came from outside (printer replies). Every
// read checks what is left; the first short read sets a sticky failure flag
// and every later read returns 0, so a caller checks Ok() once at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class CReplyReader {
public:
    CReplyReader(const uint8_t* pb, size_t cb) noexcept : m_pb(pb), m_cb(pb ? cb : 0) {}

    bool Ok() const noexcept { return m_bOk; }
    void Fail() noexcept { m_bOk = false; }
    size_t Offset() const noexcept { return m_nOff; }
    size_t Size() const noexcept { return m_cb; }
    size_t Remaining() const noexcept { return m_bOk ? m_cb - m_nOff : 0; }
    bool AtEnd() const noexcept { return Remaining() == 0; }

    // Moves to an absolute offset; past the end fails.
    void Seek(size_t nOff) noexcept {
        if (!m_bOk || nOff > m_cb) { m_bOk = false; return; }
        m_nOff = nOff;
    }
    uint8_t PeekU8() const noexcept { return Remaining() >= 1 ? m_pb[m_nOff] : 0; }
    uint8_t ReadU8() noexcept {
        if (Remaining() < 1) { m_bOk = false; return 0; }   // never read past what arrived
        return m_pb[m_nOff++];
    }
    uint16_t ReadU16LE() noexcept {
        if (Remaining() < 2) { m_bOk = false; return 0; }
        const uint16_t v = uint16_t(m_pb[m_nOff] | m_pb[m_nOff + 1] << 8);
        m_nOff += 2;
        return v;
    }
    uint32_t ReadU32LE() noexcept {
        if (Remaining() < 4) { m_bOk = false; return 0; }
        const uint32_t v = uint32_t(m_pb[m_nOff]) | uint32_t(m_pb[m_nOff + 1]) << 8 |
                           uint32_t(m_pb[m_nOff + 2]) << 16 | uint32_t(m_pb[m_nOff + 3]) << 24;
        m_nOff += 4;
        return v;
    }
    // Big-endian value of n bytes; only the last four bytes survive in 32 bits.
    uint32_t ReadBE(size_t n) noexcept {
        if (Remaining() < n) { m_bOk = false; return 0; }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | m_pb[m_nOff + i];
        m_nOff += n;
        return v;
    }
    void Skip(size_t n) noexcept {
        if (Remaining() < n) { m_bOk = false; return; }
        m_nOff += n;
    }
    // Reads n bytes and keeps at most cbDst of them: a field of fixed width
    // never takes more than it holds, whatever length the reply claims.
    void ReadInto(uint8_t* pDst, size_t cbDst, size_t n) noexcept {
        if (Remaining() < n) { m_bOk = false; return; }
        std::memcpy(pDst, m_pb + m_nOff, n < cbDst ? n : cbDst);
        m_nOff += n;
    }
    // True (and consumed) when the next bytes are exactly the given text.
    bool Match(const char* psz) noexcept {
        const size_t n = std::strlen(psz);
        if (Remaining() < n || std::memcmp(m_pb + m_nOff, psz, n) != 0) return false;
        m_nOff += n;
        return true;
    }

private:
    const uint8_t* m_pb;
    size_t m_cb;
    size_t m_nOff = 0;
    bool m_bOk = true;
};
