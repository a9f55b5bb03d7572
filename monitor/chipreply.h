// Parsers of the printer's cartridge-chip replies ("@BDC PS" form): the chip
// information ("II:") and the remaining counts ("IR:"). Windows-free, so the
// tests and the fuzzer run them natively. Every field is read within what
// was received: a field cut off by the end of the reply is a malformed
// reply, never a read past it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the chip reports about one cartridge. Reset values: every 8-bit field
// 0xFF, every 16-bit field 0xFFFF, no logo text.
struct VrexIIInfo {
    uint8_t byVersion = 0xFF;      // "II:" format version
    uint16_t wReserved = 0xFFFF;
    uint8_t byYear = 0xFF;         // PDY
    uint8_t byMonth = 0xFF;        // PDM
    uint16_t wIC1 = 0xFFFF;
    uint16_t wIC2 = 0xFFFF;
    uint8_t byIK1 = 0xFF;
    uint8_t byIK2 = 0xFF;
    uint8_t byReserved[2] = {0xFF, 0xFF};
    std::string strLogo;           // LOG: one character per byte

    void Reset() noexcept { *this = VrexIIInfo{}; }
};

// 1 parsed (the record is complete: the end mark was reached), -1 malformed.
// The record is reset first; nSlot names the cartridge slot asked for.
int ParseIIReply(const uint8_t* pb, size_t cb, VrexIIInfo& info, int nSlot) noexcept;
// 1 parsed, 0 not an "IR:" reply or no data ("NAVL"/"BUSY"), -1 malformed.
int ParseIRReply(const uint8_t* pb, size_t cb, int& nCount1, int& nCount2) noexcept;

// True when the logo text is one of the brand texts (LUM_CHIP_BRAND_SHORT,
// LUM_CHIP_BRAND_LONG), compared whole and case-sensitive.
bool IsChipBrandText(const std::string& strLogo) noexcept;
// The genuine-cartridge decision on one parsed chip reply: 1 logo error, 0 none.
// A format version 0 chip carries no marking and is never an error.
int ChipLogoError(const VrexIIInfo& info) noexcept;
// Bit 0 set in both the status's LOGO word and the RC flags: 1, else 0.
int LogoFlagError(uint32_t dwLogo, uint32_t dwRcFlags) noexcept;
