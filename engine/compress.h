#pragma once
// Run-length encoding of printer rows (the printer's "compression 1" form).
//
// A row is a sequence of groups, each starting with a signed header byte h:
//   h = 0 .. 127    literal: the next h + 1 bytes are copied
//   h = -1 .. -127  repeat:  the next byte stands for 1 - h equal bytes
// The threshold t (signed, from the mode table, never 0 here) is the run length
// from which a repeat group is used; its sign chooses how a literal group starts
// (t > 0: always at least |t| bytes, t < 0: exactly the short run in hand).
#include <cstdint>

namespace kolt {

// Largest encoding of n bytes: with |t| = 1 every byte may become a 2-byte group.
constexpr uint32_t RleBound(uint32_t cb) noexcept { return 2 * cb; }

// Encodes cb bytes of pSrc into pDst (which holds at least RleBound(cb) bytes)
// and returns the encoded length. A threshold of 0 is taken as -128.
uint32_t RleEncode(const uint8_t* pSrc, uint32_t cb, int nThreshold, uint8_t* pDst) noexcept;

// The length RleEncode would return, without writing anything.
uint32_t RleEstimate(const uint8_t* pSrc, uint32_t cb, int nThreshold) noexcept;

// Decodes cbSrc encoded bytes into at most cbCap bytes. Returns false for a
// malformed encoding (header 0x80, a group cut short) or one that would not
// fit; *pcbOut receives the decoded length on success.
bool RleExpand(const uint8_t* pSrc, uint32_t cbSrc, uint8_t* pDst, uint32_t cbCap,
               uint32_t* pcbOut) noexcept;

}  // namespace kolt
