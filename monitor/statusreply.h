// Byte-level decoders of the printer's status replies: the binary record form
// ("@BDC ST2"), the text form ("@BDC ST") and the short tag-length-value form
// ("hbm"). Windows-free, so unit tests, sanitizers and the fuzzer reach them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitor/statusbuff.h"

// Reply kinds, chosen by the channel a reply came through.
inline constexpr int LUM_REPLY_KIND_NONE = 0;   // not decoded; the kind-0 default row
inline constexpr int LUM_REPLY_KIND_BDC = 1;    // "@BDC ST2" or "@BDC ST"
inline constexpr int LUM_REPLY_KIND_HBM = 2;    // "hbm"

inline constexpr uint32_t LUM_CHANNEL_NETWORK = 4;
inline constexpr uint32_t LUM_CHANNEL_LOCAL = 0x10000005;
inline constexpr uint32_t LUM_CHANNEL_HBM = 0x02000001;

int GetReplyKind(uint32_t dwChannel) noexcept;

// Each fills sb (already initialised) from a whole reply, header included, and
// returns false when the reply is malformed; sb is then left part-filled and
// must not be used.
bool DecodeBinaryStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept;
bool DecodeTextStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept;
// Picks the binary or the text decoder by the reply's header; false for neither.
bool DecodeBdcStatus(const uint8_t* pb, size_t cb, StatusBuff& sb) noexcept;
// The status number of an "hbm" reply; false when there is none.
bool DecodeHbmStatus(const uint8_t* pb, size_t cb, int& nStatusNo) noexcept;
