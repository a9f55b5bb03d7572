// Model-table loader: copies what the engine needs out of the head, colour and
// mode tables into engine-owned records and releases each table at once.
//
// Tables come from the caller without a length, so every read goes through CKoltCursor and every count is checked
// against the bytes left before anything is allocated from it: a corrupt or
// hostile table yields KOLT_E_TABLE_DATA, never a read or an allocation beyond
// the table.
#include "engine/kolt_tables.h"

#include "engine/kolt_cursor.h"
#include "engine/kolt_mem.h"

namespace {

// Upper bound on readable bytes for any table; a size callback can only narrow it.
constexpr uint32_t kMaxTableBytes = kKoltMaxTableBytes;
constexpr int kMaxGroups = 64;
constexpr int kMaxNozzles = 4096;        // end nozzle of a pass range
constexpr int kMaxExtraWords = 256;
constexpr int kMaxDotMaskWords = 2048;   // W (even)
constexpr int kMaxDotMaskRows = 64;      // H
constexpr int kMaxMaskIndices = 256;     // K1, K2
constexpr int kMaxSplitMasks = 16;       // X
constexpr int kMaxCycles = 64;           // C
constexpr int kMaxColorMap = 256;        // colour table N (ids are bytes)
// Length of the mode table's fixed-layout part, header included; ReadFixed ends by seeking here so
// the variable part always starts at this offset.
constexpr uint32_t kModeFixedBytes = 548;
// Stride of the per-variant record at offset 64: six flag bytes and two 32-bit values.
constexpr int kVariantRecordBytes = 14;

// Holds one table obtained from GetTable and releases it exactly once.
class CTableHold {
public:
    // Keeps a reference to the callbacks, so they must outlive the hold.
    CTableHold(const KOLT_Callbacks& cb, KoltTableBytesFn tableBytes) noexcept : m_cb(cb), m_tableBytes(tableBytes) {}
    CTableHold(const CTableHold&) = delete;
    CTableHold& operator=(const CTableHold&) = delete;
    // Releasing in the destructor hands the table back on every early error return of the loader.
    ~CTableHold() { Release(); }

    // False when GetTable delivered nothing.
    bool Fetch(uint32_t id) noexcept {
        // A hold that already holds a table gives it back before fetching the next one.
        Release();
        m_pb = m_cb.GetTable(m_cb.TableContext, id);
        if (!m_pb) return false;
        // With no size callback a table is assumed to be kMaxTableBytes long.
        m_cbLimit = kMaxTableBytes;
        if (m_tableBytes) {
            // A known size only narrows the bound; 0 leaves nothing readable.
            const uint32_t cb = m_tableBytes(id);
            if (cb < m_cbLimit) m_cbLimit = cb;
        }
        return true;
    }
    // Clears the pointer after releasing, so a later Release or the destructor does not release
    // twice.
    void Release() noexcept {
        if (m_pb) m_cb.ReleaseTable(m_cb.TableContext, m_pb);
        m_pb = nullptr;
    }
    const uint8_t* Bytes() const noexcept { return m_pb; }
    uint32_t Limit() const noexcept { return m_cbLimit; }

private:
    const KOLT_Callbacks& m_cb;
    KoltTableBytesFn m_tableBytes;
    const uint8_t* m_pb = nullptr;
    uint32_t m_cbLimit = 0;
};

// Version 1, second word 0; the model code and the two trailing words are not read.
bool HeaderOk(CKoltCursor& cur) noexcept {
    // Reads the version and the second word, then jumps past the whole header; Ok is false when
    // any of this ran past the limit.
    const int16_t version = cur.I16();
    const int16_t zero = cur.I16();
    cur.Seek(kKoltTableHeaderBytes);
    return cur.Ok() && version == 1 && zero == 0;
}

// Reads count 16-bit values into a new list; 172 when the table is too short,
// allocCode when the list cannot be allocated.
template <class T>
int ReadList16(const KOLT_Callbacks& cb, CKoltCursor& cur, T*& out, int64_t count, int allocCode) noexcept {
    // Checking the bytes left before allocating keeps a huge count from causing a huge allocation.
    static_assert(sizeof(T) == 2);
    if (count < 0 || !cur.Has(uint64_t(count) * 2)) return KOLT_E_TABLE_DATA;  // count beyond the table
    if (!KoltAllocArray(cb, out, uint64_t(count))) return allocCode;
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<T>(cur.U16());
    return KOLT_OK;
}

// Byte-list twin of ReadList16, with the same check before allocating and the same return codes.
int ReadBytes(const KOLT_Callbacks& cb, CKoltCursor& cur, uint8_t*& out, int64_t count, int allocCode) noexcept {
    if (count < 0 || !cur.Has(uint64_t(count))) return KOLT_E_TABLE_DATA;
    if (!KoltAllocArray(cb, out, uint64_t(count))) return allocCode;
    for (int64_t i = 0; i < count; ++i) out[i] = cur.U8();
    return KOLT_OK;
}

class CLoader {
public:
    CLoader(const KOLT_Callbacks& cb, uint8_t modeKey, int32_t variant, KoltTableBytesFn tableBytes) noexcept
        : m_cb(cb), m_modeKey(modeKey), m_variant(variant), m_tableBytes(tableBytes) {}

    // The variant is checked before anything is allocated; on any failure the partly filled set is
    // released and out stays null.
    int Load(KoltTableSet** out) noexcept {
        *out = nullptr;
        if (m_variant < 0 || m_variant >= kKoltMaxVariants) return KOLT_E_RANGE;
        // A zeroed set lets KoltReleaseTables tell which parts exist by their null pointers.
        m_set = static_cast<KoltTableSet*>(KoltAllocZero(m_cb, sizeof(KoltTableSet)));
        if (!m_set) return KOLT_E_ALLOC_TABLESET;
        int rc = LoadAll();
        if (rc != KOLT_OK) {
            KoltReleaseTables(m_cb, m_set);
            return rc;
        }
        *out = m_set;
        return KOLT_OK;
    }

private:
    // The head table yields the ids of the colour and mode tables, so it must be read first.
    int LoadAll() noexcept {
        KoltTableSet& set = *m_set;
        set.mode = static_cast<KoltModeRecord*>(KoltAllocZero(m_cb, sizeof(KoltModeRecord)));
        if (!set.mode) return KOLT_E_ALLOC_RECORD;
        set.phases = static_cast<KoltPhaseSet*>(KoltAllocZero(m_cb, sizeof(KoltPhaseSet)));
        if (!set.phases) return KOLT_E_ALLOC_RECORD;
        set.writer = static_cast<KoltWriterParams*>(KoltAllocZero(m_cb, sizeof(KoltWriterParams)));
        if (!set.writer) return KOLT_E_ALLOC_RECORD;
        // -1 marks a plan kind that names no group until ReadGroups renumbers the kinds.
        for (int16_t& k : set.phases->planKind) k = -1;

        uint32_t colorTableId = 0, modeTableId = 0;
        int rc = LoadHead(colorTableId, modeTableId);
        if (rc != KOLT_OK) return rc;
        rc = LoadColor(colorTableId);
        if (rc != KOLT_OK) return rc;
        return LoadMode(modeTableId);
    }

    int LoadHead(uint32_t& colorTableId, uint32_t& modeTableId) noexcept {
        CTableHold table(m_cb, m_tableBytes);
        if (!table.Fetch(kKoltHeadTableId)) return KOLT_E_HEAD_MISSING;
        CKoltCursor cur(table.Bytes(), table.Limit());
        if (!HeaderOk(cur)) return cur.Ok() ? KOLT_E_HEAD_HEADER : KOLT_E_TABLE_DATA;
        KoltPhaseSet& ph = *m_set->phases;
        KoltModeRecord& mode = *m_set->mode;
        KoltWriterParams& wr = *m_set->writer;
        ph.baseResolution = cur.I16();
        ph.headBottomOffset = cur.I32();
        ph.headRowCount = cur.I16();
        ph.headValue24 = cur.I16();
        ph.headValue26 = cur.I16();
        ph.headOffsetA = cur.I16();
        ph.headOffsetB = cur.I16();
        // One byte between the head offsets and the list counts is not read.
        cur.Skip(1);
        const int16_t extra = cur.I16();
        const int16_t words = cur.I16();
        const int16_t order = cur.I16();
        const int16_t rows = cur.I16();
        const uint16_t selectors = cur.U16();
        colorTableId = cur.U32();
        // Cursor reads past the limit only clear Ok, so a single check after the block of reads
        // covers all of them.
        if (!cur.Ok()) return KOLT_E_TABLE_DATA;
        // The base resolution divides the head offsets; the row count indexes 16-entry plane tables.
        if (ph.baseResolution < 1 || ph.headRowCount < 0 || ph.headRowCount > kKoltMaxPlanes ||
            extra < 0 || extra > kMaxExtraWords || words < 0 || words > kMaxDotMaskWords || (words & 1) ||
            order < 0 || order > 255 || rows < 0 || rows > kMaxDotMaskRows)
            return KOLT_E_TABLE_DATA;

        int rc = ReadList16(m_cb, cur, ph.headRowPositions, ph.headRowCount, KOLT_E_ALLOC_ROWPOS);
        if (rc != KOLT_OK) return rc;
        wr.extraWordCount = extra;
        if ((rc = ReadList16(m_cb, cur, wr.extraWords1, extra, KOLT_E_ALLOC_EXTRA)) != KOLT_OK) return rc;
        if ((rc = ReadList16(m_cb, cur, wr.extraWords2, extra, KOLT_E_ALLOC_EXTRA)) != KOLT_OK) return rc;
        // The dot mask is kept only when words, order and rows are all nonzero; otherwise its
        // pointers stay null and mode-table mask indices are rejected later.
        if (words != 0 && order != 0 && rows != 0) {
            // The whole dot mask, 4-byte words then the order and row-shift bytes, is checked to
            // fit before the word array is allocated.
            if (!cur.Has(uint64_t(words) * 4 + order + rows)) return KOLT_E_TABLE_DATA;
            if (!KoltAllocArray(m_cb, mode.dotMaskWords, uint64_t(words))) return KOLT_E_ALLOC_DOTMASK;
            for (int i = 0; i < words; ++i) mode.dotMaskWords[i] = cur.U32();
            if ((rc = ReadBytes(m_cb, cur, mode.dotMaskOrder, order, KOLT_E_ALLOC_DOTMASK)) != KOLT_OK) return rc;
            if ((rc = ReadBytes(m_cb, cur, mode.dotMaskRowShifts, rows, KOLT_E_ALLOC_DOTMASK)) != KOLT_OK) return rc;
            mode.dotMaskWordCount = words;
            mode.dotMaskOrderCount = order;
            mode.dotMaskRowCount = rows;
        }
        // Bit 15 marks a head table without usable selectors.
        bool bFound = false;
        if (!(selectors & 0x8000u)) {
            // Each selector is a key byte and a 32-bit table id; the first key equal to the mode
            // key wins and ends the loop.
            for (unsigned i = 0; i < selectors && !bFound; ++i) {
                const uint8_t key = cur.U8();
                const uint32_t id = cur.U32();
                if (!cur.Ok()) return KOLT_E_TABLE_DATA;
                if (key == m_modeKey) {
                    modeTableId = id;
                    bFound = true;
                }
            }
        }
        // A head table with bit 15 set, zero selectors, or no matching key yields
        // KOLT_E_NO_SELECTOR.
        table.Release();
        return bFound ? KOLT_OK : KOLT_E_NO_SELECTOR;
    }

    // The colour table holds a count and then two parallel byte lists of that many entries: caller
    // ids, then head codes.
    int LoadColor(uint32_t id) noexcept {
        CTableHold table(m_cb, m_tableBytes);
        if (!table.Fetch(id)) return KOLT_E_COLOR_MISSING;
        CKoltCursor cur(table.Bytes(), table.Limit());
        if (!HeaderOk(cur)) return cur.Ok() ? KOLT_E_COLOR_HEADER : KOLT_E_TABLE_DATA;
        KoltModeRecord& mode = *m_set->mode;
        const int16_t count = cur.I16();
        if (!cur.Ok() || count < 0 || count > kMaxColorMap) return KOLT_E_TABLE_DATA;
        int rc = ReadBytes(m_cb, cur, mode.callerIds, count, KOLT_E_ALLOC_COLORMAP);
        if (rc == KOLT_OK) rc = ReadBytes(m_cb, cur, mode.headCodes, count, KOLT_E_ALLOC_COLORMAP);
        if (rc != KOLT_OK) return rc;
        // The count is set only after both lists are read.
        mode.colorMapCount = count;
        return KOLT_OK;
    }

    int LoadMode(uint32_t id) noexcept {
        CTableHold table(m_cb, m_tableBytes);
        if (!table.Fetch(id)) return KOLT_E_MODE_MISSING;
        CKoltCursor cur(table.Bytes(), table.Limit());
        if (!HeaderOk(cur)) return cur.Ok() ? KOLT_E_MODE_HEADER : KOLT_E_TABLE_DATA;
        // The fixed part must fit whole before any of it is read, so ReadFixed's seeks stay inside
        // the table.
        if (!cur.Has(kModeFixedBytes - kKoltTableHeaderBytes)) return KOLT_E_TABLE_DATA;
        m_set->mode->tableId = id;
        int rc = ReadFixed(cur);
        if (rc != KOLT_OK) return rc;
        rc = ReadVariable(cur);
        if (rc != KOLT_OK) return rc;
        // The variable part and the groups follow the fixed part in this order; the groups get the
        // table base to build cursors of their own.
        return ReadGroups(cur, table.Bytes());
    }

    // Per-variant fields sit at base + stride x variant: for variant 2, topSkip is read at 32,
    // bottomSkip at 52 and the variant record at 92.
    int ReadFixed(CKoltCursor& cur) noexcept {
        KoltModeRecord& m = *m_set->mode;
        KoltPhaseSet& ph = *m_set->phases;
        KoltWriterParams& wr = *m_set->writer;
        const int v = m_variant;
        m.hres = cur.I16();
        m.vres = cur.I16();
        m.bitsPerDot = cur.U8();
        m.bitsHigh = cur.U8();
        m.passPeriod = cur.I16();
        cur.Seek(24 + 4 * v);
        m.topSkip = cur.I32();
        cur.Seek(44 + 4 * v);
        m.bottomSkip = cur.I32();
        cur.Seek(64 + kVariantRecordBytes * v);
        m.blankSkipFlag = cur.U8();
        m.planeMaskFlag = cur.U8();
        m.variantKept = cur.U8();
        m.bottomPhaseFlag = cur.U8();
        m.feedStartFlag = cur.U8();
        m.rowBytesPresent = cur.U8();
        m.ringLines = cur.I32();
        m.bottomDistance = cur.I32();
        // Seek moves to an absolute offset, so fields after the per-variant blocks are read from
        // fixed places whatever the variant.
        cur.Seek(134);
        m.blankSkipStart = cur.I32();
        m.blankSkipReach = cur.I32();
        m.modeValue142 = cur.I32();
        m.gapLength = cur.I32();
        for (int16_t& e : m.exclusion) e = cur.I16();
        m.modeValue182 = cur.I32();
        m.headAdjustFlag = cur.U8();
        m.pairingFlag = cur.U8();
        for (auto& pair : m.colorPairs) {
            pair[0] = cur.U8();
            pair[1] = cur.U8();
        }
        m.mask1Used = cur.U8();
        m.mask1Count = cur.I16();
        m.mask2Used = cur.U8();
        m.mask2Count = cur.I16();
        m.interleaveWidth = cur.I16();
        m.converterBytes = cur.I32();
        m.dotStateFlag = cur.I16();
        m.splitMaskCount = cur.I16();
        m.interleaveUsed = cur.U8();
        m.interleaveScale = cur.I16();
        m.cycleCount = cur.I16();
        wr.dotSize = cur.U8();
        wr.methodByte = cur.U8();
        wr.threshold = cur.I8();
        wr.colorFunctionLength = cur.I16();
        for (uint8_t& b : wr.colorFunction) b = cur.U8();
        wr.unitBase = cur.I16();
        wr.unitHres = cur.I16();
        wr.unitVres = cur.I16();
        // The substitution flag only decides whether ReadVariable reads substitution lists.
        const uint8_t substitution = cur.U8();
        m.colorCount = cur.I16();
        cur.Seek(486 + 8 * v);
        for (int16_t& k : m.planKindGroup) k = cur.I16();
        cur.Seek(526);
        m_groupCount = cur.I16();
        cur.Seek(528 + 4 * v);
        m.headStartOffset = cur.I32();
        // Leaves the cursor at the start of the variable part regardless of where the last read
        // ended.
        cur.Seek(kModeFixedBytes);
        if (!cur.Ok()) return KOLT_E_TABLE_DATA;
        m_substitution = substitution != 0;
        // Copies of mode values are placed in the writer and phase records so each holds what it
        // needs.
        wr.bitsByte = m.bitsPerDot;
        ph.headStartOffset = m.headStartOffset;
        ph.bottomDistance = m.bottomDistance;
        return CheckFixed();
    }

    // Values that later divide, index or size something.
    int CheckFixed() noexcept {
        KoltModeRecord& m = *m_set->mode;
        const KoltPhaseSet& ph = *m_set->phases;
        const KoltWriterParams& wr = *m_set->writer;
        if (m.hres < 1 || m.vres < 1 || m.passPeriod < 1) return KOLT_E_TABLE_DATA;
        if (m.bitsPerDot != 1 && m.bitsPerDot != 2 && m.bitsPerDot != 4 && m.bitsPerDot != 8)
            return KOLT_E_TABLE_DATA;  // 8 / bits per dot and the margin arithmetic need a power of two
        if (m.topSkip < 0 || m.bottomSkip < 0 || m.ringLines < 1) return KOLT_E_TABLE_DATA;
        if (wr.unitBase < 1 || wr.unitHres < 1 || wr.unitVres < 1) return KOLT_E_TABLE_DATA;
        if (wr.colorFunctionLength < 0 || wr.colorFunctionLength > kKoltMaxColorFunction)
            return KOLT_E_TABLE_DATA;
        // The gather ratio picks a converter family; only 1, 2, 4, 8 and 16 exist.
        if (m.hres % wr.unitHres != 0) return KOLT_E_TABLE_DATA;
        // For example hres 720 over unitHres 180 gives gather 4, while 360 over 240 leaves a
        // remainder and fails.
        const int gather = m.hres / wr.unitHres;
        if (gather != 1 && gather != 2 && gather != 4 && gather != 8 && gather != 16) return KOLT_E_TABLE_DATA;
        m.gather = static_cast<uint16_t>(gather);
        if (m.colorCount < 1 || m.colorCount > kKoltMaxPlanes) return KOLT_E_TABLE_DATA;
        if (m.interleaveWidth < 0 || m.interleaveWidth > kKoltMaxGather) return KOLT_E_TABLE_DATA;
        // Each converter bank holds gather sub-tables of 256 16-bit entries.
        const int banks = m.interleaveWidth < 1 ? 1 : m.interleaveWidth;
        // With 2 banks and gather 4 the converter needs at least 2 x 4 x 512 = 4096 bytes; it must
        // be even because it is read as 16-bit entries.
        if (m.converterBytes < banks * gather * 512 || m.converterBytes > kKoltMaxGather * kKoltMaxGather * 512 ||
            (m.converterBytes & 1))
            return KOLT_E_TABLE_DATA;
        // Split tables are chosen by (group mod X).
        if (m.splitMaskCount < 1 || m.splitMaskCount > kMaxSplitMasks) return KOLT_E_TABLE_DATA;
        // Interleaving needs at least one bank and a cycle count within range, since both size the
        // interleave lists.
        if (m.interleaveUsed && (m.interleaveWidth < 1 || m.cycleCount < 1 || m.cycleCount > kMaxCycles))
            return KOLT_E_TABLE_DATA;
        if ((m.mask1Used && (m.mask1Count < 0 || m.mask1Count > kMaxMaskIndices)) ||
            (m.mask2Used && (m.mask2Count < 0 || m.mask2Count > kMaxMaskIndices)))
            return KOLT_E_TABLE_DATA;
        if (m_groupCount < 0 || m_groupCount > kMaxGroups) return KOLT_E_TABLE_DATA;
        // Each plan-kind group is -1 or a valid group index.
        for (int16_t k : m.planKindGroup)
            if (k < -1 || k >= m_groupCount) return KOLT_E_TABLE_DATA;
        // The head-offset formula indexes the row positions by colour and divides by the largest.
        if (m.headAdjustFlag) {
            // Row positions must exist for every colour and the largest must be positive.
            if (ph.headRowCount < m.colorCount) return KOLT_E_TABLE_DATA;
            int maxPos = 0;
            for (int i = 0; i < ph.headRowCount; ++i)
                if (ph.headRowPositions[i] > maxPos) maxPos = ph.headRowPositions[i];
            if (maxPos < 1) return KOLT_E_TABLE_DATA;
        }
        return KOLT_OK;
    }

    // Mode-table mask indices refer to the head table's dot mask, so they fail with missingCode
    // when the head supplied none.
    int ReadMaskIndices(CKoltCursor& cur, int16_t*& out, int16_t count, int missingCode, int allocCode) noexcept {
        const KoltModeRecord& m = *m_set->mode;
        if (!m.dotMaskWords) return missingCode;
        int rc = ReadList16(m_cb, cur, out, count, allocCode);
        if (rc != KOLT_OK) return rc;
        for (int i = 0; i < count; ++i)
            if (out[i] < 0 || out[i] >= m.dotMaskWordCount / 2) return KOLT_E_TABLE_DATA;  // mask pair index
        return KOLT_OK;
    }

    // Reads the variable part in table order: row bytes, both mask index lists, converter, split
    // masks, interleave lists, substitution lists, colour codes and row offsets.
    int ReadVariable(CKoltCursor& cur) noexcept {
        KoltModeRecord& m = *m_set->mode;
        KoltPhaseSet& ph = *m_set->phases;
        KoltWriterParams& wr = *m_set->writer;
        int rc = KOLT_OK;
        if (m.rowBytesPresent &&
            (rc = ReadBytes(m_cb, cur, m.rowBytes, ph.headRowCount, KOLT_E_ALLOC_ROWBYTES)) != KOLT_OK)
            return rc;
        if (m.mask1Used &&
            (rc = ReadMaskIndices(cur, m.mask1Indices, m.mask1Count, KOLT_E_NO_DOTMASK1, KOLT_E_ALLOC_MASK1)) != KOLT_OK)
            return rc;
        if (m.mask2Used &&
            (rc = ReadMaskIndices(cur, m.mask2Indices, m.mask2Count, KOLT_E_NO_DOTMASK2, KOLT_E_ALLOC_MASK2)) != KOLT_OK)
            return rc;
        // converterBytes was checked to be even, so halving it counts the 16-bit entries exactly.
        if ((rc = ReadList16(m_cb, cur, m.converterTable, m.converterBytes / 2, KOLT_E_ALLOC_CONVERTER)) != KOLT_OK)
            return rc;
        if ((rc = ReadList16(m_cb, cur, m.splitMasks, m.splitMaskCount, KOLT_E_ALLOC_SPLIT)) != KOLT_OK) return rc;
        if (m.interleaveUsed) {
            if ((rc = ReadList16(m_cb, cur, m.cycleLengths, m.cycleCount, KOLT_E_ALLOC_INTERLEAVE)) != KOLT_OK)
                return rc;
            for (int i = 0; i < m.cycleCount; ++i)
                if (m.cycleLengths[i] < 1) return KOLT_E_TABLE_DATA;  // a cycle must end
            // The interleave order holds one entry per bank per cycle, width x cycles in all.
            if ((rc = ReadList16(m_cb, cur, m.interleaveOrder, int64_t(m.interleaveWidth) * m.cycleCount,
                                 KOLT_E_ALLOC_INTERLEAVE)) != KOLT_OK)
                return rc;
        }
        if (m_substitution) {
            const int16_t count = cur.I16();
            if (!cur.Ok() || count < 0 || count > 255) return KOLT_E_TABLE_DATA;
            if ((rc = ReadBytes(m_cb, cur, wr.substituteFrom, count, KOLT_E_ALLOC_SUBST)) != KOLT_OK) return rc;
            if ((rc = ReadBytes(m_cb, cur, wr.substituteTo, count, KOLT_E_ALLOC_SUBST)) != KOLT_OK) return rc;
            wr.substitutionCount = count;
        }
        ph.colorCount = m.colorCount;
        const uint32_t colorsAt = cur.Offset();
        if ((rc = ReadBytes(m_cb, cur, ph.colorCodes, m.colorCount, KOLT_E_ALLOC_COLORCODES)) != KOLT_OK) return rc;
        // Seeking back fills colorCodes2 from the same bytes as colorCodes, so both start as
        // identical copies.
        cur.Seek(colorsAt);
        if ((rc = ReadBytes(m_cb, cur, ph.colorCodes2, m.colorCount, KOLT_E_ALLOC_COLORCODES)) != KOLT_OK) return rc;
        // Row offsets start after the single run of colour code bytes.
        if ((rc = ReadList16(m_cb, cur, ph.rowOffsets, m.colorCount, KOLT_E_ALLOC_ROWOFFSETS)) != KOLT_OK) return rc;
        return KOLT_OK;
    }

    // Reads one 32-bit size per group, then parses only the groups the variant's plan kinds name,
    // each inside a cursor bounded by its size.
    int ReadGroups(CKoltCursor& cur, const uint8_t* pbTable) noexcept {
        KoltModeRecord& m = *m_set->mode;
        KoltPhaseSet& ph = *m_set->phases;
        uint32_t* sizes = nullptr;
        if (!cur.Has(uint64_t(m_groupCount) * 4)) return KOLT_E_TABLE_DATA;
        if (!KoltAllocArray(m_cb, sizes, uint64_t(m_groupCount))) return KOLT_E_ALLOC_GROUPSIZES;
        // The destructor frees the size list on every return path.
        struct CSizes {  // the size list lives only while the groups are walked
            const KOLT_Callbacks& cb;
            uint32_t*& p;
            ~CSizes() { KoltFree(cb, p); }
        } holdSizes{m_cb, sizes};
        for (int g = 0; g < m_groupCount; ++g) sizes[g] = cur.U32();

        // The distinct groups the variant names, ascending; plan kinds renumbered to them.
        int named[kKoltPlanKinds];
        int namedCount = 0;
        for (int g = 0; g < m_groupCount; ++g) {
            bool bNamed = false;
            for (int16_t k : m.planKindGroup) bNamed = bNamed || k == g;
            if (bNamed) named[namedCount++] = g;
        }
        // For plan-kind groups 3, -1, 1, 3, named is {1, 3}, so kinds naming 3 become 1, the kind
        // naming 1 becomes 0 and -1 stays -1.
        for (int kind = 0; kind < kKoltPlanKinds; ++kind) {
            ph.planKind[kind] = -1;
            for (int i = 0; i < namedCount; ++i)
                if (named[i] == m.planKindGroup[kind]) ph.planKind[kind] = static_cast<int16_t>(i);
        }
        if (!KoltAllocArray(m_cb, ph.groups, uint64_t(namedCount))) return KOLT_E_ALLOC_GROUPS;
        // The count is set before the groups are parsed, so a failure part way still leaves every
        // allocated group reachable for release.
        ph.groupCount = namedCount;

        int next = 0;
        // Every group is skipped by its size; because named is ascending, next always points at
        // the next group to parse.
        for (int g = 0; g < m_groupCount; ++g) {
            const uint32_t size = sizes[g];
            if (!cur.Has(size)) return KOLT_E_TABLE_DATA;  // a group reaching past the table
            if (next < namedCount && named[next] == g) {
                // The group cursor starts at the group's first byte, so its offsets and limit are
                // relative to the group.
                CKoltCursor groupCur(pbTable + cur.Offset(), size);
                const int rc = ReadGroup(groupCur, ph.groups[next]);
                if (rc != KOLT_OK) return rc;
                // A group must fill its declared size exactly, or its lists are misread.
                if (groupCur.Offset() != size) return KOLT_E_TABLE_DATA;
                ++next;
            }
            cur.Skip(size);
        }
        return KOLT_OK;
    }

    // Reads an 18-byte group header, the pass tables, then one block of row-offset and alignment
    // lists.
    int ReadGroup(CKoltCursor& cur, KoltPhaseGroup& grp) noexcept {
        const KoltModeRecord& m = *m_set->mode;
        grp.pitch = cur.I16();
        grp.yOffset = cur.U16();
        grp.passTableCount = cur.I32();
        grp.rowOffsetCount = cur.I16();
        grp.endGapFlag = cur.U8();
        grp.queryFlag = cur.U8();
        grp.queryOptions = cur.I16();
        grp.endAlignCount = cur.I16();
        grp.bottomAlignCount = cur.I16();
        if (!cur.Ok() || grp.pitch < 1 || grp.rowOffsetCount < 0 || grp.endAlignCount < 0 ||
            grp.bottomAlignCount < 0)
            return KOLT_E_TABLE_DATA;
        // The smallest pass table has 32 bytes: no more tables than the group can hold.
        const int32_t tables = grp.passTableCount;
        // Sizes the pass-table array only after the group is known to hold that many tables.
        if (tables < 0 || !cur.Has(uint64_t(tables) * 32)) return KOLT_E_TABLE_DATA;
        if (!KoltAllocArray(m_cb, grp.passTables, uint64_t(tables))) return KOLT_E_ALLOC_PASSTABLES;
        const int selectorMax = m.interleaveWidth < 1 ? 1 : m.interleaveWidth;
        bool bEnd = false, bBottom = false;
        for (int32_t t = 0; t < tables; ++t) {
            KoltPassTable& pt = grp.passTables[t];
            pt.type = cur.I16();
            pt.firstY = cur.I32();
            pt.lastY = cur.I32();
            pt.feedCount = cur.I16();
            pt.selectorCount = cur.I16();
            pt.subPassCount = cur.I16();
            for (int16_t& l : pt.layout) l = cur.I16();
            if (!cur.Ok() || pt.type < 0 || pt.type > 8 || pt.feedCount < 1 || pt.selectorCount < 1 ||
                pt.subPassCount < 1)
                return KOLT_E_TABLE_DATA;  // n, m and k are divisors of the pass arithmetic
            // Feeds (n), first/end range pairs (2n), selectors and sub-passes share one block:
            // with n 2, 1 selector and 3 sub-passes it has 10 entries, feeds at 0 to 1, ranges 2
            // to 5, selector 6, sub-passes 7 to 9.
            const int64_t n = pt.feedCount, entries = 3 * n + pt.selectorCount + pt.subPassCount;
            if (!cur.Has(uint64_t(entries) * 2)) return KOLT_E_TABLE_DATA;
            int16_t* block = nullptr;
            if (!KoltAllocArray(m_cb, block, uint64_t(entries))) return KOLT_E_ALLOC_PASSLISTS;
            for (int64_t i = 0; i < entries; ++i) block[i] = cur.I16();
            // The block is owned through feeds, which is what ReleaseGroup frees.
            pt.feeds = block;
            pt.ranges = block + n;
            pt.selectors = block + 3 * n;
            pt.subPasses = pt.selectors + pt.selectorCount;
            // Feeds 3 and 5 give a cycle feed of 8; the sum of at most 32767 16-bit values fits in
            // 32 bits.
            int32_t cycle = 0;
            for (int i = 0; i < n; ++i) {
                if (pt.feeds[i] < 0) return KOLT_E_TABLE_DATA;  // feeds only move forward
                cycle += pt.feeds[i];
                const int first = pt.ranges[2 * i], end = pt.ranges[2 * i + 1];
                if (first < 0 || end < first || end > kMaxNozzles) return KOLT_E_TABLE_DATA;
                if (end > grp.maxEndNozzle) grp.maxEndNozzle = end;
            }
            if (cycle < 1) return KOLT_E_TABLE_DATA;  // the cycle feed divides the pass counts
            pt.cycleFeed = cycle;
            for (int i = 0; i < pt.selectorCount; ++i)
                if (pt.selectors[i] < 1 || pt.selectors[i] > selectorMax)
                    return KOLT_E_TABLE_DATA;  // the selector picks a converter bank and interleave entry
            // Type 2 tables depend on the end alignment lists and type 6 on the bottom ones,
            // checked once all tables are read.
            bEnd = bEnd || pt.type == 2;
            bBottom = bBottom || pt.type == 6;
        }
        // With rowOffsetCount 2, one end entry and two bottom entries the block has 2 + 4 + 6 = 12
        // entries: row offsets 0 to 1, end periods, flags, shifts and starts 2 to 5, bottom
        // periods 6 to 7, shifts 8 to 9, starts 10 to 11.
        const int64_t lists = grp.rowOffsetCount + 4 * int64_t(grp.endAlignCount) + 3 * int64_t(grp.bottomAlignCount);
        int16_t* block = nullptr;
        int rc = ReadList16(m_cb, cur, block, lists, KOLT_E_ALLOC_GROUPLISTS);
        if (rc != KOLT_OK) return rc;
        const int b = grp.endAlignCount, c = grp.bottomAlignCount;
        int16_t* p = block;
        // rowOffsets heads the block and owns it; ReleaseGroup frees only this pointer.
        grp.rowOffsets = p;
        p += grp.rowOffsetCount;
        grp.endPeriods = p;
        grp.endFlags = p + b;
        grp.endShifts = p + 2 * b;
        grp.endStarts = p + 3 * b;
        p += 4 * b;
        grp.bottomPeriods = p;
        grp.bottomShifts = p + c;
        grp.bottomStarts = p + 2 * c;
        // Without a block every list pointer is null rather than an offset from null.
        if (!block) grp.rowOffsets = grp.endPeriods = grp.endFlags = grp.endShifts = grp.endStarts =
                        grp.bottomPeriods = grp.bottomShifts = grp.bottomStarts = nullptr;
        // The end and bottom alignment take their residues modulo the period sums and
        // their start indexes modulo feed counts.
        int32_t sumB = 0, sumC = 0;
        // Sums of 16-bit periods cannot overflow 32 bits; a negative period or start would break
        // the modulo use.
        for (int i = 0; i < b; ++i) {
            if (grp.endPeriods[i] < 0 || grp.endStarts[i] < 0) return KOLT_E_TABLE_DATA;
            sumB += grp.endPeriods[i];
        }
        for (int i = 0; i < c; ++i) {
            if (grp.bottomPeriods[i] < 0 || grp.bottomStarts[i] < 0) return KOLT_E_TABLE_DATA;
            sumC += grp.bottomPeriods[i];
        }
        if ((bEnd && sumB < 1) || (bBottom && sumC < 1)) return KOLT_E_TABLE_DATA;
        return KOLT_OK;
    }

    const KOLT_Callbacks& m_cb;
    uint8_t m_modeKey;
    int32_t m_variant;
    KoltTableBytesFn m_tableBytes;
    KoltTableSet* m_set = nullptr;
    int16_t m_groupCount = 0;
    bool m_substitution = false;
};

// Each pass table's lists and the group's lists were each allocated as one block, so freeing the
// block heads frees them all.
void ReleaseGroup(const KOLT_Callbacks& cb, KoltPhaseGroup& grp) noexcept {
    if (grp.passTables) {
        for (int32_t t = 0; t < grp.passTableCount; ++t) KoltFree(cb, grp.passTables[t].feeds);
        KoltFree(cb, grp.passTables);
    }
    KoltFree(cb, grp.rowOffsets);
}

}  // namespace

// No size callback, so each table is bounded by kMaxTableBytes alone.
int KoltLoadTables(const KOLT_Callbacks& callbacks, uint8_t modeKey, int32_t variant, KoltTableSet** out) noexcept {
    CLoader loader(callbacks, modeKey, variant, nullptr);
    return loader.Load(out);
}

// Same load, but each table's readable length is narrowed to what tableBytes reports for its id.
int KoltLoadTablesBoundedForTest(const KOLT_Callbacks& callbacks, uint8_t modeKey, int32_t variant,
                                 KoltTableBytesFn tableBytes, KoltTableSet** out) noexcept {
    CLoader loader(callbacks, modeKey, variant, tableBytes);
    return loader.Load(out);
}

// Accepts null and a partly built set: each record is checked before its lists are freed, and
// KoltFree is given pointers that may still be null.
void KoltReleaseTables(const KOLT_Callbacks& cb, KoltTableSet* set) noexcept {
    if (!set) return;
    if (KoltModeRecord* m = set->mode) {
        KoltFree(cb, m->rowBytes);
        KoltFree(cb, m->mask1Indices);
        KoltFree(cb, m->mask2Indices);
        KoltFree(cb, m->converterTable);
        KoltFree(cb, m->splitMasks);
        KoltFree(cb, m->cycleLengths);
        KoltFree(cb, m->interleaveOrder);
        KoltFree(cb, m->callerIds);
        KoltFree(cb, m->headCodes);
        KoltFree(cb, m->dotMaskWords);
        KoltFree(cb, m->dotMaskOrder);
        KoltFree(cb, m->dotMaskRowShifts);
        KoltFree(cb, set->mode);
    }
    if (KoltPhaseSet* ph = set->phases) {
        KoltFree(cb, ph->colorCodes);
        KoltFree(cb, ph->colorCodes2);
        KoltFree(cb, ph->rowOffsets);
        KoltFree(cb, ph->headRowPositions);
        if (ph->groups) {
            // A partly parsed group array is zero-filled beyond what was read.
            for (int32_t g = 0; g < ph->groupCount; ++g) ReleaseGroup(cb, ph->groups[g]);
            KoltFree(cb, ph->groups);
        }
        KoltFree(cb, set->phases);
    }
    if (KoltWriterParams* wr = set->writer) {
        KoltFree(cb, wr->extraWords1);
        KoltFree(cb, wr->extraWords2);
        KoltFree(cb, wr->substituteFrom);
        KoltFree(cb, wr->substituteTo);
        KoltFree(cb, set->writer);
    }
    // The set record is freed last, after everything it points to.
    cb.Free(set);
}

// Dereferences mode, phases and writer without checks, so it needs a set whose three records all
// exist.
uint64_t KoltTablesSize(const KoltTableSet* set) noexcept {
    if (!set) return 0;
    uint64_t cb = sizeof(KoltTableSet) + sizeof(KoltModeRecord) + sizeof(KoltPhaseSet) + sizeof(KoltWriterParams);
    const KoltModeRecord& m = *set->mode;
    const KoltPhaseSet& ph = *set->phases;
    const KoltWriterParams& wr = *set->writer;
    if (m.rowBytes) cb += uint64_t(ph.headRowCount);
    if (m.mask1Indices) cb += 2ull * m.mask1Count;
    if (m.mask2Indices) cb += 2ull * m.mask2Count;
    // The converter and split masks are counted unconditionally, since a loaded set always has
    // them.
    cb += uint64_t(m.converterBytes / 2) * 2 + 2ull * m.splitMaskCount;
    if (m.cycleLengths) cb += 2ull * m.cycleCount;
    if (m.interleaveOrder) cb += 2ull * m.interleaveWidth * m.cycleCount;
    // Caller ids and head codes are one byte each per colour-map entry.
    cb += 2ull * m.colorMapCount;
    if (m.dotMaskWords) cb += 4ull * m.dotMaskWordCount + m.dotMaskOrderCount + m.dotMaskRowCount;
    // colorCodes and colorCodes2 add one byte per colour each, row offsets two, and head row
    // positions two per row.
    cb += 2ull * ph.colorCount + 2ull * ph.colorCount + 2ull * ph.headRowCount;
    cb += uint64_t(ph.groupCount) * sizeof(KoltPhaseGroup);
    for (int32_t g = 0; g < ph.groupCount; ++g) {
        const KoltPhaseGroup& grp = ph.groups[g];
        cb += uint64_t(grp.passTableCount) * sizeof(KoltPassTable);
        for (int32_t t = 0; t < grp.passTableCount; ++t) {
            const KoltPassTable& pt = grp.passTables[t];
            // One 16-bit entry per feed, per range bound, per selector and per sub-pass, as laid
            // out by ReadGroup.
            cb += 2ull * (3ull * pt.feedCount + pt.selectorCount + pt.subPassCount);
        }
        cb += 2ull * (grp.rowOffsetCount + 4ull * grp.endAlignCount + 3ull * grp.bottomAlignCount);
    }
    // Both extra-word lists are 16-bit, four bytes per extra word; the two substitution lists are
    // one byte per entry each.
    cb += 4ull * wr.extraWordCount + 2ull * wr.substitutionCount;
    return cb;
}
