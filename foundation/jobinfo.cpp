/*
 * Accepts a job-information block only after checking every region it describes against the bytes
 * that arrived, then keeps a heap copy that the accessors read without further bounds checks.
 * Validate decodes the little-endian header and checks that the item table, the flag area after it
 * and each item's data lie within the total size. FreeJobInfoBlock deletes the copy and resets the
 * struct; CopyJobInfoBlock calls it first, so its target must be empty or hold an earlier copy.
 */
#include "foundation/jobinfo.h"

#include <cstring>
#include <new>

namespace {

uint32_t ReadU32(const uint8_t* p) noexcept {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every range is checked in 64 bits so that offset + size cannot wrap.
bool InRange(uint64_t nOffset, uint64_t cb, uint64_t cbTotal) noexcept { return nOffset + cb <= cbTotal; }

bool Validate(const uint8_t* p, size_t cbReceived, JOBINFO_BLOCK& h) noexcept {
    if (!p || cbReceived < JOBINFO_HEADER_BYTES) return false;
    h.cbTotal = ReadU32(p);
    h.dwItemOffset = ReadU32(p + 4);
    h.cbItemTable = ReadU32(p + 8);
    h.dwReserved = ReadU32(p + 12);
    h.nItems = static_cast<int32_t>(ReadU32(p + 16));
    h.cbFlags = static_cast<int32_t>(ReadU32(p + 20));
    // The block may claim no more than what arrived, and must hold its header.
    if (h.cbTotal < JOBINFO_HEADER_BYTES || h.cbTotal > cbReceived) return false;
    // Refused here, before the counts are used as unsigned sizes below.
    if (h.nItems < 0 || h.cbFlags < 0) return false;
    if (!InRange(h.dwItemOffset, h.cbItemTable, h.cbTotal)) return false;
    // Two items need 32 table bytes; the 64-bit product keeps a count like 0x10000001 from
    // wrapping to a small size.
    if (uint64_t(h.nItems) * JOBINFO_ITEM_BYTES > h.cbItemTable) return false;
    // The flag area starts right after the table: 24 + 32 = 56, and 4 flag bytes end at 60, within
    // a total of 84.
    if (!InRange(uint64_t(h.dwItemOffset) + h.cbItemTable, uint32_t(h.cbFlags), h.cbTotal)) return false;
    for (int32_t i = 0; i < h.nItems; ++i) {
        const uint8_t* e = p + h.dwItemOffset + uint64_t(i) * JOBINFO_ITEM_BYTES;
        if (!InRange(ReadU32(e), ReadU32(e + 4), h.cbTotal)) return false;
    }
    return true;
}

}  // namespace

int CopyJobInfoBlock(JOBINFO_BLOCK* pTarget, const void* pRaw, size_t cbReceived) noexcept {
    if (!pTarget) return 0;
    FreeJobInfoBlock(pTarget);
    JOBINFO_BLOCK h;
    if (!Validate(static_cast<const uint8_t*>(pRaw), cbReceived, h)) return 0;
    // Only cbTotal bytes are kept; anything received after them is dropped.
    h.pBlock = new (std::nothrow) uint8_t[h.cbTotal];
    if (!h.pBlock) return 0;
    std::memcpy(h.pBlock, pRaw, h.cbTotal);
    *pTarget = h;
    return 1;
}

void FreeJobInfoBlock(JOBINFO_BLOCK* pBlock) noexcept {
    if (!pBlock) return;
    delete[] pBlock->pBlock;
    *pBlock = JOBINFO_BLOCK();
}

// The loop does not stop at the first match, so the last one wins; outputs are cleared first so a
// miss leaves null and 0.
bool GetJobInfoItem(const JOBINFO_BLOCK& b, uint32_t dwId, const uint8_t** ppData, uint32_t* pcbData) noexcept {
    if (ppData) *ppData = nullptr;
    if (pcbData) *pcbData = 0;
    if (!b.pBlock) return false;
    bool bFound = false;
    // A later item with the same identifier replaces an earlier one.
    for (int32_t i = 0; i < b.nItems; ++i) {
        const uint8_t* e = b.pBlock + b.dwItemOffset + uint64_t(i) * JOBINFO_ITEM_BYTES;
        if (ReadU32(e + 8) != dwId) continue;
        if (ppData) *ppData = b.pBlock + ReadU32(e);
        if (pcbData) *pcbData = ReadU32(e + 4);
        bFound = true;
    }
    return bFound;
}

long GetJobInfoItemNumber(const JOBINFO_BLOCK& b, uint32_t dwId, long nDefault) noexcept {
    const uint8_t* p = nullptr;
    uint32_t cb = 0;
    if (!GetJobInfoItem(b, dwId, &p, &cb)) return nDefault;
    // UTF-16 text of at most the item's size; it need not be terminated.
    const uint32_t cch = cb / 2;
    auto unit = [p](uint32_t i) { return uint16_t(p[2 * i] | p[2 * i + 1] << 8); };
    uint32_t i = 0;
    while (i < cch && (unit(i) == ' ' || unit(i) == '\t')) ++i;
    bool bNeg = false;
    if (i < cch && (unit(i) == '-' || unit(i) == '+')) bNeg = unit(i++) == '-';
    if (i >= cch || unit(i) < '0' || unit(i) > '9') return nDefault;
    long long v = 0;
    for (; i < cch && unit(i) >= '0' && unit(i) <= '9'; ++i) {
        v = v * 10 + (unit(i) - '0');
        // Caps the magnitude at 2^31: "-2147483648" becomes -2147483648, while "9999999999" is
        // capped here and then cut to 0x7FFFFFFF below.
        if (v > 0x80000000LL) v = 0x80000000LL;   // clamp within 32 bits
    }
    if (bNeg) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    return static_cast<long>(v);
}

const uint8_t* GetJobInfoFlags(const JOBINFO_BLOCK& b, uint32_t* pcbFlags) noexcept {
    if (pcbFlags) *pcbFlags = 0;
    if (!b.pBlock || b.cbFlags <= 0) return nullptr;
    if (pcbFlags) *pcbFlags = static_cast<uint32_t>(b.cbFlags);
    // Validate placed the flag area directly after the item table and inside the total.
    return b.pBlock + b.dwItemOffset + b.cbItemTable;
}
