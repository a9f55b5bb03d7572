// The job-information block the driver and other processes hand to the
// monitor (also inside WM_COPYDATA). Little-endian, offsets from the start:
//   0 u32 total size   4 u32 item-table offset   8 u32 item-table size
//  12 u32 reserved    16 s32 item count         20 s32 flag-area size
// The item table holds 16-byte entries (u32 data offset, u32 data size,
// u32 identifier, u32 reserved); the flag area follows the item table.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t JOBINFO_HEADER_BYTES = 24;
constexpr uint32_t JOBINFO_ITEM_BYTES = 16;

struct JOBINFO_BLOCK {
    uint32_t cbTotal = 0;
    uint32_t dwItemOffset = 0;
    uint32_t cbItemTable = 0;
    uint32_t dwReserved = 0;
    int32_t nItems = 0;
    int32_t cbFlags = 0;
    uint8_t* pBlock = nullptr;   // heap copy of the whole block, freed by FreeJobInfoBlock
};

// Checks a received block against the byte count that arrived and copies it.
// 1 on success; 0 (target left empty) for a malformed block or no memory.
int CopyJobInfoBlock(JOBINFO_BLOCK* pTarget, const void* pRaw, size_t cbReceived) noexcept;
void FreeJobInfoBlock(JOBINFO_BLOCK* pBlock) noexcept;

// Data of the last item with the identifier (a later one replaces an earlier one).
bool GetJobInfoItem(const JOBINFO_BLOCK& block, uint32_t dwId, const uint8_t** ppData, uint32_t* pcbData) noexcept;
// The item's decimal UTF-16 number text as a number; nDefault when missing or no number.
long GetJobInfoItemNumber(const JOBINFO_BLOCK& block, uint32_t dwId, long nDefault) noexcept;
// The flag area of a copied block (null when empty).
const uint8_t* GetJobInfoFlags(const JOBINFO_BLOCK& block, uint32_t* pcbFlags) noexcept;
