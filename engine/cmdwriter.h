#pragma once
// Printer command writer: every byte the engine sends goes through here, to the
// caller's write callback. Commands and their refusal codes:
//   unit 331, print method 332, colour function 333 (header) / 334 (table),
//   vertical move 335, horizontal position 336, raster header 337, row 338,
//   band end 339, dot size 341, feed start 342;
//   317 position out of range, 318 band too wide or too tall (both checked
//   before anything of the command is written).
#include <cstdint>

#include "engine/kolt_api.h"

struct KoltWriterParams;

namespace kolt {

// The caller's services the writer uses (taken from the job's callback table).
struct WriterHost {
    KOLT_PFN_ALLOC pfnAlloc;
    KOLT_PFN_FREE pfnFree;
    // nonzero = accepted; endOfBand 1 for the band end and the feed start
    KOLT_PFN_WRITE pfnWrite;
    void* pvWriteContext;
};

// Writer parameters read from the mode table; the lists stay owned by the
// loaded tables, which outlive the writer.
struct WriterParams {
    uint8_t bDotSize;                // byte of the dot-size command
    uint8_t bMethod;                 // byte of the print-method command
    const uint8_t* pbColourFunction; // colour-function table, cbColourFunction bytes
    uint16_t cbColourFunction;       // 0 = no colour-function command
    uint16_t nBaseUnit;              // base unit of the unit command (1/inch)
    uint16_t nHorzUnitRes;           // horizontal unit resolution (dpi)
    uint16_t nVertUnitRes;           // vertical unit resolution (dpi)
    int nThreshold;                  // compression threshold, 0 = never compress
    uint8_t bBits;                   // bits per dot, the raster header's bits byte
    const uint8_t* pbSubstFrom;      // colour codes that are substituted...
    const uint8_t* pbSubstTo;        // ...by these codes, cSubst entries each
    uint16_t cSubst;
};

// The writer's codes beyond those of the public header (301, 302, 317, 318):
// one per command that Write can refuse.
enum : int {
    KOLT_E_WRITE_UNIT = 331,
    KOLT_E_WRITE_METHOD = 332,
    KOLT_E_WRITE_COLOURFN = 333,
    KOLT_E_WRITE_COLOURFN_TABLE = 334,
    KOLT_E_WRITE_MOVEY = 335,
    KOLT_E_WRITE_MOVEX = 336,
    KOLT_E_WRITE_RASTER = 337,
    KOLT_E_WRITE_ROW = 338,
    KOLT_E_WRITE_BANDEND = 339,
    KOLT_E_WRITE_DOTSIZE = 341,
    KOLT_E_WRITE_FEEDSTART = 342,
};

// The printer's horizontal position of a plane's band, in 64 bits so that no
// table value or page offset can wrap it:
//   base = pageX + startByte x 8 / bitsPerDot
//   with the interleave table: orderEntry + base x scale / horzRes
//   else:                      base + selector - 1  (selector 0 = no term)
// A zero bits-per-dot or resolution yields -1, which MoveX refuses with 317.
int64_t BandPositionX(int64_t nPageX, int64_t nStartByte, int nBitsPerDot, bool fInterleave,
                      int64_t nOrderEntry, int64_t nScale, int64_t nHorzRes, int nSelector) noexcept;

// Bytes the row buffer and the writer must hold for the widest row of a band.
// Gathered rows: roundedLineBytes / gather + 2, rounded down to even (the
// converted width plus the straddle byte and the dot shift's byte, made even).
// The paired writer's rows are not gathered: its combiners write width + 1 bytes
// and it sends width + 1, made even, so it needs roundedLineBytes + 2.
uint32_t RowCapacity(uint32_t cbRoundedLine, int nGather, bool fPairing) noexcept;

// The writer's view of the loaded writer parameters (which outlive the writer).
WriterParams MakeWriterParams(const KoltWriterParams& tables) noexcept;

class CCmdWriter {
public:
    // Allocates the writer and its two buffers (compressed row, compressed
    // blank row) for rows of up to cbMaxRow bytes: 301 / 302 on failure.
    // cbMaxRow is the widest row any caller will send (the converted line
    // width, or the wider paired rows); wider raster headers are refused.
    static int Create(const WriterHost& host, const WriterParams& params, uint32_t cbMaxRow,
                      CCmdWriter** ppWriter) noexcept;
    static void Release(CCmdWriter* pWriter) noexcept;
    // Bytes Create allocates for a writer of rows up to cbMaxRow bytes.
    static uint32_t Size(uint32_t cbMaxRow) noexcept;

    void SetY(int32_t y) noexcept { m_nCurrentY = y; }
    int32_t CurrentY() const noexcept { return m_nCurrentY; }

    int PageHeader(int64_t y, bool fFeedStartNow) noexcept;
    int MoveY(int64_t y) noexcept;
    int MoveX(int64_t x) noexcept;
    int FeedStart(int64_t y) noexcept;
    // 317 / 318 for a plane that cannot be written, before anything is sent.
    int CheckPlane(int64_t x, int64_t cbRow, int64_t cRows) const noexcept;
    int RasterHeader(uint8_t bColour, int64_t cbRow, int64_t cRows, bool fCompress) noexcept;
    // CheckPlane, MoveX and RasterHeader: one plane's start, all or nothing refused up front.
    int BeginPlane(int64_t x, uint8_t bColour, int64_t cbRow, int64_t cRows, bool fCompress) noexcept;
    // One row of the current plane: RowBytes() bytes at pb, or the blank row when pb is null.
    int Row(const uint8_t* pb) noexcept;
    int EndBand() noexcept;
    // After a failure that was not a refused write (a plane refused with 317 /
    // 318 before any of its bytes, a pass that could not be assigned): ends the
    // band that earlier planes opened, so that the stream stops at a band's end.
    int CloseOpenBand() noexcept { return m_fBandOpen ? EndBand() : 0; }

    // Encoded length of a row; the largest int when compression is off (threshold 0).
    int32_t Estimate(const uint8_t* pb, uint32_t cb) const noexcept;
    // Whether a plane band pays to compress: rows[k] is nozzle k's source line at
    // the band's start byte, or null when the nozzle is idle or its line blank
    // (estimated as a blank line, once). Compressed only when the running sum of
    // estimates never exceeds cRows x cbWidth.
    bool CompressionPays(const uint8_t* const* ppRows, uint32_t cRows, uint32_t cbWidth) const noexcept;

    bool Compressing() const noexcept { return m_fCompress; }
    uint32_t RowBytes() const noexcept { return m_cbRow; }
    uint32_t MaxRowBytes() const noexcept { return m_cbMaxRow; }

private:
    CCmdWriter() = default;
    bool Send(const uint8_t* pb, uint32_t cb, int fEndOfBand) noexcept {
        return m_host.pfnWrite(m_host.pvWriteContext, pb, cb, fEndOfBand) != 0;
    }

    WriterHost m_host{};
    WriterParams m_params{};
    int32_t m_nCurrentY = 0;       // printer's vertical position as last moved (lines)
    uint32_t m_cbRow = 0;          // bytes of each row of the current plane
    uint32_t m_cbMaxRow = 0;       // widest row the buffers hold
    bool m_fCompress = false;      // current plane is compressed
    bool m_fBandOpen = false;      // a plane was begun since the last band end
    uint8_t* m_pbPack = nullptr;   // 2 x m_cbMaxRow: the row being compressed
    uint8_t* m_pbBlank = nullptr;  // 2 x m_cbMaxRow: compressed blank row, or zeros
    uint32_t m_cbBlankPacked = 0;  // compressed blank row length of the current plane
    uint32_t m_cbBlankDirty = 0;   // leading bytes of m_pbBlank that are not zero
};

}  // namespace kolt
