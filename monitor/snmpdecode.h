// Decoder of the SNMPv1 GetResponse messages that print servers send back for
// the wrapped printer commands (basic encoding rules, definite lengths only,
// no more of BER than these replies use).
//
// The message keeps one copy of the reply; every node of the tree is a view
// into that copy, so no level of the reply is copied again.
// Windows-free: built natively for the tests and the fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Nesting deeper than this fails the decode: a reply needs five levels, and a
// crafted one must not drive the recursion as deep as its length allows.
inline constexpr int LUM_SNMP_MAX_DEPTH = 16;

// Length header of one element, read at the byte after the tag.
struct CBerLength {
    uint8_t cLengthBytes = 0;   // length bytes including the first; 0 = invalid form
    uint8_t byFirst = 0;        // the first length byte as it arrived
    uint32_t dwLength = 0;      // decoded content length in bytes
};

// Reads the length header from pb (cb bytes available after the tag); false
// for 0x80 (indefinite), above 0x84, or length bytes missing.
bool BerReadLength(const uint8_t* pb, size_t cb, CBerLength& out) noexcept;

struct CSnmpNode {
    uint8_t byTag = 0;
    CBerLength length;
    const uint8_t* pValue = nullptr;   // primitive elements only; into the message's copy
    size_t cbValue = 0;
    const uint8_t* pRaw = nullptr;     // tag, length bytes and contents
    size_t cbRaw = 0;
    std::vector<CSnmpNode> children;   // constructed elements only

    bool IsConstructed() const noexcept;
};

// Parses one element whose whole encoding is pb/cb (at least 2 bytes). The
// node's views point into pb. False on any malformed element inside.
bool SnmpParseElement(const uint8_t* pb, size_t cb, CSnmpNode& out) noexcept;

class CSnmpMessage {
public:
    CSnmpMessage() = default;
    CSnmpMessage(const CSnmpMessage&) = delete;
    CSnmpMessage& operator=(const CSnmpMessage&) = delete;

    // Decodes a whole reply; false (and IsDecoded false) when anything in the
    // fixed positions is missing or malformed. No partial result is kept.
    bool Decode(const uint8_t* pb, size_t cb) noexcept;

    bool IsDecoded() const noexcept { return m_fDecoded; }
    uint8_t Version() const noexcept { return m_byVersion; }
    const std::u16string& Community() const noexcept { return m_strCommunity; }
    uint8_t PduType() const noexcept { return m_byPduType; }
    uint8_t RequestId() const noexcept { return m_byRequestId; }
    uint8_t ErrorStatus() const noexcept { return m_byErrorStatus; }
    uint8_t ErrorIndex() const noexcept { return m_byErrorIndex; }
    // The variable-binding list (a SEQUENCE of bindings).
    const CSnmpNode& Bindings() const noexcept { return m_bindings; }

private:
    void Clear() noexcept;

    bool m_fDecoded = false;
    uint8_t m_byVersion = 0;
    std::u16string m_strCommunity;   // as the bytes arrived, one unit per byte
    uint8_t m_byPduType = 0;
    uint8_t m_byRequestId = 0;
    uint8_t m_byErrorStatus = 0;
    uint8_t m_byErrorIndex = 0;
    std::vector<uint8_t> m_bytes;   // the one copy of the reply the nodes point into
    CSnmpNode m_bindings;
};
