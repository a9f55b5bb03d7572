// What the printers behind the communication library speak: reply headers,
// the command bytes the monitor sends, and the fixed parts of the SNMPv1
// GetRequest that carries a command to a print server. Shared by the command
// channel and the simulated printer so that both sides use the same bytes.
#pragma once
#include <cstdint>

// Status reply headers.
inline constexpr char LUM_ST2_HEADER[] = "@BDC ST2\r\n";   // binary record form (10 bytes)
inline constexpr char LUM_ST_HEADER[] = "@BDC ST\r\n";     // text field form (9 bytes)
inline constexpr char LUM_HBM_HEADER[] = "hbm";            // short form of shared printers
inline constexpr char LUM_PS_HEADER[] = "@BDC PS\r\n";     // chip and command replies (9 bytes)

// End marks of the text forms.
constexpr uint8_t LUM_END_FF = 0xFF;
constexpr uint8_t LUM_END_FF_PAGE = 0x0C;

// Command bytes (local form).
inline constexpr uint8_t LUM_CMD_ST[] = {0x73, 0x74, 0x01, 0x00, 0x01};
inline constexpr uint8_t LUM_CMD_EX[] = {0x65, 0x78, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00};
inline constexpr uint8_t LUM_CMD_II[] = {0x69, 0x69, 0x02, 0x00, 0x01, 0x00};
// "rj": 72 6A, n + 6, 00, 00, type, job id (32-bit LE), n data bytes.
constexpr uint8_t LUM_CMD_RJ0 = 0x72;
constexpr uint8_t LUM_CMD_RJ1 = 0x6A;

// SNMP: community and the maker's private enterprise number, written in the
// object identifier as two base-128 bytes (1455 = 0x0B * 128 + 0x2F).
inline constexpr char LUM_SNMP_COMMUNITY[] = "kestra";
constexpr uint8_t LUM_SNMP_ENTERPRISE_HI = 0x8B;
constexpr uint8_t LUM_SNMP_ENTERPRISE_LO = 0x2F;
// OID prefix 1.3.6.1.4.1.<enterprise>.1.2.2 before the command table number
// (44 for wrapped commands, 40 for the non-D4 job reset).
inline constexpr uint8_t LUM_SNMP_OID_PREFIX[] = {0x2B, 0x06, 0x01, 0x04, 0x01, LUM_SNMP_ENTERPRISE_HI,
                                                  LUM_SNMP_ENTERPRISE_LO, 0x01, 0x02, 0x02};
constexpr uint8_t LUM_SNMP_TABLE_CMD = 0x2C;      // ...44.1.1.2.1 <escaped command>
constexpr uint8_t LUM_SNMP_TABLE_RJ = 0x28;       // ...40.1.1.2 <n+13> 8 0 <n+10> <escaped rj>

// Fixed brand texts a genuine cartridge chip carries in its "LOG:" field.
inline constexpr wchar_t LUM_CHIP_BRAND_SHORT[] = L"NORVA";        // 5 characters
inline constexpr wchar_t LUM_CHIP_BRAND_LONG[] = L"NORVA INKS";    // 10 characters
static_assert(sizeof(LUM_CHIP_BRAND_SHORT) / sizeof(wchar_t) == 6 && sizeof(LUM_CHIP_BRAND_LONG) / sizeof(wchar_t) == 11);
