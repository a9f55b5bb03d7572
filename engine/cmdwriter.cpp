#include "engine/cmdwriter.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/compress.h"
#include "engine/kolt_tables.h"

namespace kolt {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr int64_t kMaxBandSide = 32767;  // row bytes and rows travel as 16-bit fields

inline void PutU16(uint8_t* p, uint32_t v) noexcept {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) noexcept {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline bool FitsI32(int64_t v) noexcept { return v >= INT32_MIN && v <= INT32_MAX; }

// base / resolution as the unit command's byte; a zero resolution from a bad
// table must not divide by zero.
inline uint8_t UnitRatio(uint16_t nBase, uint16_t nRes) noexcept {
    return nRes ? uint8_t(nBase / nRes) : 0;
}

}  // namespace

int64_t BandPositionX(int64_t nPageX, int64_t nStartByte, int nBitsPerDot, bool fInterleave,
                      int64_t nOrderEntry, int64_t nScale, int64_t nHorzRes, int nSelector) noexcept {
    if (nBitsPerDot <= 0 || (fInterleave && nHorzRes <= 0))
        return -1;  // a table without these values cannot place a band
    // Operands come from 32-bit fields and 16-bit table values, so these
    // products stay far inside 64 bits.
    int64_t x = nPageX;
    if (nStartByte > 0)
        x += nStartByte * 8 / nBitsPerDot;
    if (fInterleave)
        return nOrderEntry + x * nScale / nHorzRes;
    return nSelector > 0 ? x + nSelector - 1 : x;
}

uint32_t RowCapacity(uint32_t cbRoundedLine, int nGather, bool fPairing) noexcept {
    if (fPairing)
        return (cbRoundedLine + 2 + 1) & ~1u;
    const uint32_t g = nGather > 1 ? uint32_t(nGather) : 1;
    return (cbRoundedLine / g + 2) & ~1u;
}

WriterParams MakeWriterParams(const KoltWriterParams& t) noexcept {
    WriterParams p{};
    p.bDotSize = t.dotSize;
    p.bMethod = t.methodByte;
    p.pbColourFunction = t.colorFunction;
    p.cbColourFunction = uint16_t(t.colorFunctionLength > 0 ? t.colorFunctionLength : 0);
    p.nBaseUnit = uint16_t(t.unitBase);
    p.nHorzUnitRes = uint16_t(t.unitHres);
    p.nVertUnitRes = uint16_t(t.unitVres);
    p.nThreshold = t.threshold;
    p.bBits = t.bitsByte;
    p.pbSubstFrom = t.substituteFrom;
    p.pbSubstTo = t.substituteTo;
    p.cSubst = uint16_t(t.substitutionCount > 0 && t.substituteFrom && t.substituteTo ? t.substitutionCount : 0);
    return p;
}

uint32_t CCmdWriter::Size(uint32_t cbMaxRow) noexcept {
    return uint32_t(sizeof(CCmdWriter)) + 2 * RleBound(cbMaxRow);
}

int CCmdWriter::Create(const WriterHost& host, const WriterParams& params, uint32_t cbMaxRow,
                       CCmdWriter** ppWriter) noexcept {
    *ppWriter = nullptr;
    if (cbMaxRow > uint32_t(kMaxBandSide) + 1)
        cbMaxRow = uint32_t(kMaxBandSide) + 1;  // no raster header may announce more
    void* pv = host.pfnAlloc(uint32_t(sizeof(CCmdWriter)));
    if (!pv)
        return KOLT_E_WRITER_ALLOC;
    CCmdWriter* p = new (pv) CCmdWriter();
    p->m_host = host;
    p->m_params = params;
    p->m_cbMaxRow = cbMaxRow;
    const uint32_t cbBuf = RleBound(cbMaxRow) ? RleBound(cbMaxRow) : 2;
    p->m_pbPack = static_cast<uint8_t*>(host.pfnAlloc(cbBuf));
    p->m_pbBlank = static_cast<uint8_t*>(host.pfnAlloc(cbBuf));
    if (!p->m_pbPack || !p->m_pbBlank) {
        Release(p);
        return KOLT_E_WRITER_ALLOC_BUF;
    }
    // Kept zero outside the compressed blank row: a raw band's blank rows come from here.
    std::memset(p->m_pbBlank, 0, cbBuf);
    *ppWriter = p;
    return 0;
}

void CCmdWriter::Release(CCmdWriter* p) noexcept {
    if (!p)
        return;
    const WriterHost host = p->m_host;
    if (p->m_pbPack)
        host.pfnFree(p->m_pbPack);
    if (p->m_pbBlank)
        host.pfnFree(p->m_pbBlank);
    p->~CCmdWriter();
    host.pfnFree(p);
}

int CCmdWriter::PageHeader(int64_t y, bool fFeedStartNow) noexcept {
    m_fBandOpen = false;
    const WriterParams& w = m_params;
    uint8_t abUnit[9] = {ESC, 0x28, 0x44, 0x04, 0x00, 0, 0, 0, 0};
    PutU16(abUnit + 5, w.nBaseUnit);
    abUnit[7] = UnitRatio(w.nBaseUnit, w.nVertUnitRes);
    abUnit[8] = UnitRatio(w.nBaseUnit, w.nHorzUnitRes);
    if (!Send(abUnit, sizeof abUnit, 0))
        return KOLT_E_WRITE_UNIT;

    const uint8_t abMethod[6] = {ESC, 0x28, 0x6D, 0x01, 0x00, w.bMethod};
    if (!Send(abMethod, sizeof abMethod, 0))
        return KOLT_E_WRITE_METHOD;

    if (w.cbColourFunction > 0) {
        uint8_t abFn[6] = {ESC, 0x28, 0x66, 0, 0, 0x01};
        PutU16(abFn + 3, uint32_t(w.cbColourFunction) + 1);
        if (!Send(abFn, sizeof abFn, 0))
            return KOLT_E_WRITE_COLOURFN;
        if (!Send(w.pbColourFunction, w.cbColourFunction, 0))
            return KOLT_E_WRITE_COLOURFN_TABLE;
    }

    const uint8_t abDot[7] = {ESC, 0x28, 0x65, 0x02, 0x00, 0x00, w.bDotSize};
    if (!Send(abDot, sizeof abDot, 0))
        return KOLT_E_WRITE_DOTSIZE;

    return fFeedStartNow ? FeedStart(y) : 0;
}

int CCmdWriter::MoveY(int64_t y) noexcept {
    const int64_t nDistance = y - m_nCurrentY;
    // The printer takes a signed 32-bit distance; a line beyond that is refused
    // rather than sent wrapped.
    if (!FitsI32(y) || !FitsI32(nDistance))
        return KOLT_E_WRITER_NEG_X;
    if (nDistance == 0)
        return 0;
    uint8_t ab[9] = {ESC, 0x28, 0x76, 0x04, 0x00, 0, 0, 0, 0};
    PutU32(ab + 5, uint32_t(int32_t(nDistance)));
    if (!Send(ab, sizeof ab, 0))
        return KOLT_E_WRITE_MOVEY;
    m_nCurrentY = int32_t(y);  // only once the printer has the move
    return 0;
}

int CCmdWriter::MoveX(int64_t x) noexcept {
    if (x < 0 || x > INT32_MAX)
        return KOLT_E_WRITER_NEG_X;
    if (x == 0)
        return 0;
    uint8_t ab[9] = {ESC, 0x28, 0x24, 0x04, 0x00, 0, 0, 0, 0};
    PutU32(ab + 5, uint32_t(x));
    return Send(ab, sizeof ab, 0) ? 0 : KOLT_E_WRITE_MOVEX;
}

int CCmdWriter::FeedStart(int64_t y) noexcept {
    if (const int rc = MoveY(y); rc != 0)
        return rc;
    static const uint8_t ab[6] = {ESC, 0x28, 0x64, 0x01, 0x00, 0x00};
    return Send(ab, sizeof ab, 1) ? 0 : KOLT_E_WRITE_FEEDSTART;
}

int CCmdWriter::CheckPlane(int64_t x, int64_t cbRow, int64_t cRows) const noexcept {
    if (x < 0 || x > INT32_MAX)
        return KOLT_E_WRITER_NEG_X;
    // Beyond 16 bits the header cannot say it; beyond the buffers the rows
    // cannot be packed (a paired row wider than the writer was made for).
    if (cbRow < 0 || cRows < 0 || cbRow > kMaxBandSide || cRows > kMaxBandSide ||
        cbRow > int64_t(m_cbMaxRow))
        return KOLT_E_WRITER_BAND;
    return 0;
}

int CCmdWriter::RasterHeader(uint8_t bColour, int64_t cbRow, int64_t cRows, bool fCompress) noexcept {
    if (const int rc = CheckPlane(0, cbRow, cRows); rc != 0)
        return rc;
    const WriterParams& w = m_params;
    uint8_t bBits = w.bBits;
    // The last matching entry wins: a later entry overrides an earlier one.
    for (uint16_t i = w.cSubst; i-- > 0;) {
        if (w.pbSubstFrom[i] == bColour) {
            bColour = w.pbSubstTo[i];
            bBits = 3;
            break;
        }
    }
    const bool fPack = fCompress && w.nThreshold != 0;
    uint8_t ab[9] = {ESC, 0x69, bColour, uint8_t(fPack ? 1 : 0), bBits, 0, 0, 0, 0};
    PutU16(ab + 5, uint32_t(cbRow));
    PutU16(ab + 7, uint32_t(cRows));
    if (!Send(ab, sizeof ab, 0))
        return KOLT_E_WRITE_RASTER;

    m_cbRow = uint32_t(cbRow);
    m_fCompress = fPack;
    // Return the blank buffer to zeros, then pack the blank row once per plane.
    std::memset(m_pbBlank, 0, m_cbBlankDirty);
    m_cbBlankDirty = 0;
    m_cbBlankPacked = 0;
    if (fPack) {
        // Zeros encode the same in 128-byte pieces as whole (every piece is one
        // repeat group, the last possibly a literal), so a small zero source will do.
        static const uint8_t abZero[128] = {};
        uint32_t cb = 0;
        for (uint32_t n = m_cbRow; n > 0;) {
            const uint32_t c = n < 128 ? n : 128;
            cb += RleEncode(abZero, c, w.nThreshold, m_pbPack + cb);
            n -= c;
        }
        std::memcpy(m_pbBlank, m_pbPack, cb);
        m_cbBlankPacked = cb;
        m_cbBlankDirty = cb;
    }
    return 0;
}

int CCmdWriter::BeginPlane(int64_t x, uint8_t bColour, int64_t cbRow, int64_t cRows,
                           bool fCompress) noexcept {
    if (const int rc = CheckPlane(x, cbRow, cRows); rc != 0)
        return rc;
    if (const int rc = MoveX(x); rc != 0)
        return rc;
    m_fBandOpen = true;
    return RasterHeader(bColour, cbRow, cRows, fCompress);
}

int CCmdWriter::Row(const uint8_t* pb) noexcept {
    bool fOk;
    if (!m_fCompress)
        fOk = Send(pb ? pb : m_pbBlank, m_cbRow, 0);
    else if (!pb)
        fOk = Send(m_pbBlank, m_cbBlankPacked, 0);
    else
        fOk = Send(m_pbPack, RleEncode(pb, m_cbRow, m_params.nThreshold, m_pbPack), 0);
    return fOk ? 0 : KOLT_E_WRITE_ROW;
}

int CCmdWriter::EndBand() noexcept {
    static const uint8_t b = 0x0D;
    if (!Send(&b, 1, 1))
        return KOLT_E_WRITE_BANDEND;
    m_fBandOpen = false;
    return 0;
}

int32_t CCmdWriter::Estimate(const uint8_t* pb, uint32_t cb) const noexcept {
    if (m_params.nThreshold == 0)
        return INT32_MAX;
    return int32_t(RleEstimate(pb, cb, m_params.nThreshold));
}

bool CCmdWriter::CompressionPays(const uint8_t* const* ppRows, uint32_t cRows,
                                 uint32_t cbWidth) const noexcept {
    if (m_params.nThreshold == 0)
        return false;
    const int64_t nLimit = int64_t(cRows) * cbWidth;
    int64_t nSum = 0;
    int64_t nBlank = -1;  // estimate of a blank line over the width, once
    for (uint32_t k = 0; k < cRows; ++k) {
        if (ppRows[k]) {
            nSum += RleEstimate(ppRows[k], cbWidth, m_params.nThreshold);
        } else {
            if (nBlank < 0) {
                static const uint8_t abZero[128] = {};
                nBlank = 0;
                for (uint32_t n = cbWidth; n > 0;) {
                    const uint32_t c = n < 128 ? n : 128;
                    nBlank += RleEstimate(abZero, c, m_params.nThreshold);
                    n -= c;
                }
            }
            nSum += nBlank;
        }
        if (nSum > nLimit)
            return false;
    }
    return true;
}

}  // namespace kolt
