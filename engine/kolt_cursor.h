// Bounded little-endian reader over a model table. Tables arrive without a
// length, so the limit is either the size the caller reported or the format's
// largest possible table; every read past it fails and the failure sticks, so
// the loader checks once per item instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>

class CKoltCursor {
public:
    CKoltCursor(const uint8_t* pb, uint32_t cbLimit) noexcept : m_pb(pb), m_cb(cbLimit) {}

    bool Ok() const noexcept { return m_bOk; }
    void Fail() noexcept { m_bOk = false; }
    uint32_t Offset() const noexcept { return m_nOff; }

    bool Has(uint64_t cb) const noexcept { return m_bOk && cb <= uint64_t(m_cb - m_nOff); }

    uint8_t U8() noexcept {
        if (!Has(1)) { m_bOk = false; return 0; }  // never read past the table
        return m_pb[m_nOff++];
    }
    int8_t I8() noexcept { return static_cast<int8_t>(U8()); }
    uint16_t U16() noexcept {
        if (!Has(2)) { m_bOk = false; return 0; }
        const uint16_t v = uint16_t(m_pb[m_nOff] | (m_pb[m_nOff + 1] << 8));
        m_nOff += 2;
        return v;
    }
    int16_t I16() noexcept { return static_cast<int16_t>(U16()); }
    uint32_t U32() noexcept {
        if (!Has(4)) { m_bOk = false; return 0; }
        const uint32_t v = uint32_t(m_pb[m_nOff]) | uint32_t(m_pb[m_nOff + 1]) << 8 |
                           uint32_t(m_pb[m_nOff + 2]) << 16 | uint32_t(m_pb[m_nOff + 3]) << 24;
        m_nOff += 4;
        return v;
    }
    int32_t I32() noexcept { return static_cast<int32_t>(U32()); }
    void Skip(uint64_t cb) noexcept {
        if (!Has(cb)) { m_bOk = false; return; }
        m_nOff += static_cast<uint32_t>(cb);
    }
    // Moves to an absolute offset (fixed fields of the mode table).
    void Seek(uint32_t off) noexcept {
        if (!m_bOk || off > m_cb) { m_bOk = false; return; }
        m_nOff = off;
    }

private:
    const uint8_t* m_pb;
    uint32_t m_cb;
    uint32_t m_nOff = 0;
    bool m_bOk = true;
};
