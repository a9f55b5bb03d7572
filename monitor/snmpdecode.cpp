// BER element tree and SNMPv1 message decode for print-server replies.
#include "monitor/snmpdecode.h"

#include <new>

#include "monitor/replyreader.h"

namespace {

// Only the tags the decoder tests for by value.
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;

// True for any tag with both the 0x80 and 0x20 bits set, such as A0 or A2; 0x82 has no 0x20 bit
// and is treated as primitive.
bool IsContextConstructed(uint8_t byTag) noexcept { return (byTag & 0xA0) == 0xA0; }

// Recursive: fills out with the tag, length and raw view, then either the value view (primitive)
// or one child per element found in the contents. Root depth is 1.
bool ParseElement(const uint8_t* pb, size_t cb, CSnmpNode& out, int nDepth) {
    if (nDepth > LUM_SNMP_MAX_DEPTH) return false;   // a crafted reply could nest as deep as its length
    if (!pb || cb < 2) return false;
    // Reset so that no children or views remain from an earlier use of the node.
    out = CSnmpNode();
    out.byTag = pb[0];
    if (!BerReadLength(pb + 1, cb - 1, out.length)) return false;
    // One tag byte plus the length header, e.g. 82 01 00 makes a four-byte header.
    const size_t cbHeader = 1 + size_t(out.length.cLengthBytes);
    // Header and contents must lie inside the element (subtraction keeps it overflow-free).
    if (cbHeader > cb || out.length.dwLength > cb - cbHeader) return false;
    out.pRaw = pb;
    // The raw view ends where the element's length says, so bytes after it in pb are left out.
    out.cbRaw = cbHeader + out.length.dwLength;
    const uint8_t* pContents = pb + cbHeader;
    const size_t cbContents = out.length.dwLength;
    if (!out.IsConstructed()) {
        out.pValue = pContents;
        out.cbValue = cbContents;
        return true;
    }
    // Each child's extent is checked against what is left of the parent before recursing, so the
    // recursive call gets exactly the child's bytes and the loop ends exactly at cbContents.
    size_t nOff = 0;
    while (nOff < cbContents) {
        const size_t cbLeft = cbContents - nOff;
        CBerLength child;
        // A child needs at least a tag and a first length byte.
        if (cbLeft < 2 || !BerReadLength(pContents + nOff + 1, cbLeft - 1, child)) return false;
        const size_t cbChildHeader = 1 + size_t(child.cLengthBytes);
        if (cbChildHeader > cbLeft || child.dwLength > cbLeft - cbChildHeader) return false;   // runs past its parent
        const size_t cbChild = cbChildHeader + child.dwLength;
        // The child is added first and parsed in place, which avoids copying its subtree
        // afterwards.
        out.children.emplace_back();
        if (!ParseElement(pContents + nOff, cbChild, out.children.back(), nDepth + 1)) return false;
        nOff += cbChild;
    }
    return true;
}

// Version, request id and the two error fields are read as single bytes, so only one-byte INTEGERs
// are accepted.
bool IsInteger1(const CSnmpNode& n) noexcept { return n.byTag == kTagInteger && n.cbValue == 1; }

}  // namespace

// Below 0x80 the first byte is the length; otherwise its low seven bits count the big-endian
// length bytes that follow, one to four, so 82 01 00 gives three length bytes and 256.
bool BerReadLength(const uint8_t* pb, size_t cb, CBerLength& out) noexcept {
    // Zeroed first, so every failure leaves cLengthBytes 0.
    out = CBerLength();
    CReplyReader r(pb, cb);
    const uint8_t byFirst = r.ReadU8();
    if (!r.Ok()) return false;
    if (byFirst < 0x80) {
        out = {1, byFirst, byFirst};
        return true;
    }
    // 0x84 is the widest accepted, which keeps the length within 32 bits.
    if (byFirst == 0x80 || byFirst > 0x84) return false;   // indefinite or wider than 32 bits
    const size_t cBytes = byFirst & 0x7F;
    const uint32_t dw = r.ReadBE(cBytes);
    if (!r.Ok()) return false;
    out = {uint8_t(1 + cBytes), byFirst, dw};
    return true;
}

bool CSnmpNode::IsConstructed() const noexcept { return byTag == kTagSequence || IsContextConstructed(byTag); }

// Growing a child list can throw bad_alloc; catching it here keeps the noexcept promise.
bool SnmpParseElement(const uint8_t* pb, size_t cb, CSnmpNode& out) noexcept {
    try {
        return ParseElement(pb, cb, out, 1);
    } catch (const std::bad_alloc&) {
        out = CSnmpNode();
        return false;
    }
}

void CSnmpMessage::Clear() noexcept {
    m_fDecoded = false;
    m_byVersion = m_byPduType = m_byRequestId = m_byErrorStatus = m_byErrorIndex = 0;
    m_strCommunity.clear();
    m_bindings = CSnmpNode();
    m_bytes.clear();
}

// The reply is copied and the copy parsed, so every view points into m_bytes. Only the fixed
// positions are checked; elements beyond them are allowed. Every failure path clears, leaving no
// partial result.
bool CSnmpMessage::Decode(const uint8_t* pb, size_t cb) noexcept {
    Clear();
    if (!pb || cb < 2) return false;
    try {
        m_bytes.assign(pb, pb + cb);
        CSnmpNode root;
        if (!ParseElement(m_bytes.data(), m_bytes.size(), root, 1) || root.byTag != kTagSequence) {
            Clear();
            return false;
        }
        const auto& top = root.children;
        if (top.size() < 3 || !IsInteger1(top[0]) || top[1].byTag != kTagOctetString ||
            !IsContextConstructed(top[2].byTag)) {
            Clear();
            return false;
        }
        const auto& pdu = top[2].children;
        if (pdu.size() < 4 || !IsInteger1(pdu[0]) || !IsInteger1(pdu[1]) || !IsInteger1(pdu[2]) ||
            pdu[3].byTag != kTagSequence) {
            Clear();
            return false;
        }
        m_byVersion = top[0].pValue[0];
        // Each community byte becomes one UTF-16 unit, without any character decoding.
        m_strCommunity.assign(top[1].pValue, top[1].pValue + top[1].cbValue);
        // The PDU's tag is kept as the message type, e.g. A2.
        m_byPduType = top[2].byTag;
        m_byRequestId = pdu[0].pValue[0];
        m_byErrorStatus = pdu[1].pValue[0];
        m_byErrorIndex = pdu[2].pValue[0];
        // The binding list is moved out of the tree; its views stay valid
        // because m_bytes keeps the one copy they point into.
        m_bindings = std::move(root.children[2].children[3]);
        m_fDecoded = true;
        return true;
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
}
