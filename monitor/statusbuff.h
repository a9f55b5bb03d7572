// The fixed status record filled by the reply decoders and read by the status
// panes, the ink gauge, the chip checks and the one-shot status exports.
// Windows-free: the reply parser builds natively too.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int LUM_STATUS_MAX_INKS = 10;      // ink levels, codes and colours kept
inline constexpr int LUM_STATUS_MAX_INK_WORDS = 20; // text "INK:" words: ten codes, then ten colours
inline constexpr int LUM_STATUS_MAX_WARNINGS = 12;  // warning codes kept
inline constexpr int LUM_STATUS_JOBNAME_BYTES = 33;
inline constexpr int LUM_STATUS_EXTDATA_BYTES = 20;

// Ink level codes beside the percentages 0-100.
inline constexpr uint8_t LUM_INK_LEVEL_NONE = 252;      // no such cartridge (ink-status address only)
inline constexpr uint8_t LUM_INK_LEVEL_CI = 253;        // cartridge not recognised
inline constexpr uint8_t LUM_INK_LEVEL_REMOVED = 254;   // removed or wrong cartridge
inline constexpr uint8_t LUM_INK_LEVEL_NA = 255;        // level not available

// Natural alignment on purpose: callers outside the decoder address the record
// by byte offset (the job name at byte 84), and the one-shot exports hand the
// record across the library boundary as it stands.
struct StatusBuff {
    uint8_t byStatus;                                  // printer status code
    uint8_t byError;                                   // error code, 0xFF = no error
    uint8_t byInkCount;                                // number of ink levels below
    uint8_t byInkLevel[LUM_STATUS_MAX_INKS];           // percent 0-100, or 253/254/255
    uint8_t byInkRecordCount;                          // ink codes below; up to 20 text "INK:" words,
                                                       // the eleventh on written into wInkColor
    uint16_t wInkCode[LUM_STATUS_MAX_INKS];
    uint16_t wInkColor[LUM_STATUS_MAX_INKS];
    uint16_t wInkEnd;                                  // 0, 10 or 20, set by the decoder
    uint8_t byWarningCount;                            // never above LUM_STATUS_MAX_WARNINGS
    uint8_t byWarning[LUM_STATUS_MAX_WARNINGS];
    uint16_t wReserved1;
    uint8_t byRCCode;                                  // text form "RC:"
    int32_t nCancel;                                   // 1 = cancel value 0x81 seen
    uint32_t dwJobId;
    uint8_t byJobName[LUM_STATUS_JOBNAME_BYTES];       // not terminated when all 33 are used
    uint16_t wShutOffA;
    uint16_t wShutOffB;
    int32_t nShutOffMode;                              // 0, 1 or 2
    uint32_t dwLogo;                                   // chip LOGO word, 0xFFFFFFFF = none
    uint32_t dwRC;                                     // chip RC word, 0xFFFFFFFF = none
    int32_t nExtDataCount;                             // bytes in byExtData, never above 20
    uint8_t byExtData[LUM_STATUS_EXTDATA_BYTES];
    uint8_t byReserved2[10];
    uint8_t byReserved3;
    uint8_t byReserved4[10];
    uint8_t byReserved5[3];
};
static_assert(offsetof(StatusBuff, byJobName) == 84, "job name is read at byte 84 by the job reset");
static_assert(offsetof(StatusBuff, dwLogo) == 128);
static_assert(sizeof(StatusBuff) == 184);

// Puts every field to the value it keeps when a reply does not carry it.
void InitStatusBuff(StatusBuff& sb) noexcept;
