// Builders of the printer commands the command channel sends: the local forms
// ("st", "ex", "ii", "rj") and the network forms that wrap a command in an
// SNMPv1 GetRequest to the print server.
//
// Every builder writes into a buffer of LUM_CMD_MAX_BYTES and answers the
// length, or -1 when the command would not fit (nothing past the buffer is
// ever written). BER lengths above 127 use the long form and object
// identifier sub-identifiers above 127 their base-128 form, so no length or
// value is cut down into a neighbouring field.
// Windows-free: built natively for the tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitor/printerproto.h"

inline constexpr size_t LUM_CMD_MAX_BYTES = 256;

// The job host information a job reset carries: 34 bytes (length, type, then
// the data), so at most 32 data bytes.
inline constexpr size_t LUM_JOBHOST_INFO_BYTES = 34;
inline constexpr size_t LUM_JOBHOST_DATA_MAX = LUM_JOBHOST_INFO_BYTES - 2;

// Writes the sub-identifier in base-128 (a byte of 0x80 or more becomes
// 0x81, byte - 0x80); answers the bytes written, 0 when cbOut is too small.
size_t SnmpEncodeSubId(uint32_t dwValue, uint8_t* pOut, size_t cbOut) noexcept;

// Escapes every command byte into the object identifier form. -1 when the
// result would pass cbOut.
int SnmpEscapeCommand(const uint8_t* pb, size_t cb, uint8_t* pOut, size_t cbOut) noexcept;

// Local "rj": 72 6A, n + 6, 00, 00, type, job id (LE), n data bytes.
int BuildLocalRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                        uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept;

// GetRequest for ...44.1.1.2.1 followed by the already escaped command bytes.
int MakeSnmpPacket(const uint8_t* pEscaped, size_t cbEscaped, const char* pszCommunity,
                   uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept;

// The local command escaped and wrapped by MakeSnmpPacket.
int BuildSnmpCommand(const uint8_t* pCmd, size_t cbCmd, const char* pszCommunity,
                     uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept;

// "rj" for a print server that speaks the wrapped commands (D4).
int BuildNetWkRJcommandMibD4(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                             const char* pszCommunity, uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept;

// "rj" for a print server without D4: GetRequest for
// ...40.1.1.2.<n + 13>.8.0.<n + 10> followed by the escaped "rj".
int BuildNetWkRJcommand(uint32_t dwJobId, uint8_t byType, const uint8_t* pData, size_t cbData,
                        const char* pszCommunity, uint8_t (&out)[LUM_CMD_MAX_BYTES]) noexcept;
