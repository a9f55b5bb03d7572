// libFuzzer target: mode-table bytes (after one byte choosing the variant and
// the table-size reporting) go to KOLT_StartJob with the tiny model's head and
// colour tables and a tiny page; a job that starts runs one page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/kolt_api.h"

namespace {

// The tiny model's head table (key 0x01 -> table 1) and colour table.
const uint8_t kHead[] = {1, 0, 0, 0, 'K', '7', 'Q', 'M', '2', '0', 'X', 0, 1, 0, 6, 0, 0xd0, 2, 0, 0, 0, 0,
                         1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0,
                         1, 1, 0, 0, 0};
const uint8_t kColor[] = {1, 0, 0, 0, 'K', '7', 'Q', 'M', '2', '0', 'X', 0, 1, 0, 6, 0, 1, 0, 0, 0};

std::vector<uint8_t> g_mode;
int g_outstanding = 0;

void* KOLT_CALL Alloc(uint32_t n) { return std::malloc(n ? n : 1); }
void KOLT_CALL Reserved() {}
void KOLT_CALL Free(void* p) { std::free(p); }
void KOLT_CALL Copy(void* d, const void* s, uint32_t n) { std::memcpy(d, s, n); }
void KOLT_CALL Fill(void* p, int32_t v, uint32_t n) { std::memset(p, v, n); }
int32_t KOLT_CALL First(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && !b[i]) ++i;
    return i;
}
int32_t KOLT_CALL Last(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && !b[n - 1 - i]) ++i;
    return i;
}
uint8_t KOLT_CALL Write(void*, const uint8_t*, uint32_t, int32_t) { return 1; }
const uint8_t* KOLT_CALL GetTable(void*, uint32_t id) {
    const uint8_t* src = nullptr;
    size_t n = 0;
    if (id == 256) { src = kHead; n = sizeof(kHead); }
    else if (id == 257) { src = kColor; n = sizeof(kColor); }
    else if (id == 1) { src = g_mode.data(); n = g_mode.size(); }
    else return nullptr;
    // An exact-size copy: any read beyond the table is an AddressSanitizer error.
    auto* p = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(p, src, n);
    ++g_outstanding;
    return p;
}
void KOLT_CALL Release(void*, const uint8_t* p) {
    --g_outstanding;
    std::free(const_cast<uint8_t*>(p));
}
uint32_t KOLT_CALL Size(void*, uint32_t id) {
    return id == 256 ? sizeof(kHead) : id == 257 ? sizeof(kColor) : static_cast<uint32_t>(g_mode.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_mode.assign(data + 1, data + size);
    const KOLT_Callbacks cb{Alloc, Reserved, Free, Copy, Reserved, Fill, First, Last, Write,
                            nullptr, GetTable, nullptr, Release, Size};
    const int8_t adjust[1] = {0};
    const KOLT_Mode mode{0x01, data[0] % 5};
    const KOLT_Page page{4, 6, 1};
    const KOLT_Adjust adj{0, adjust, KOLT_PAGE_TABLE_SIZES};
    KOLT_Resolution res{};
    KOLT_Job* job = nullptr;
    if (KOLT_StartJob(&job, &mode, &page, &adj, &res, &cb) == 0) {
        const char ids[1] = {0};
        if (KOLT_StartPage(job, data[0] / 5, ids) == 0) {
            const uint8_t line[4] = {0x80, 0, 0, 1};
            const uint8_t* lines[2] = {line, line};
            for (int y = 0; y < 6; y += 2) {
                KOLT_DrawRecord rec{lines, 4, 2, y};
                if (KOLT_DrawData(job, &rec) != 0) break;
            }
            KOLT_EndPage(job);
        }
        KOLT_AbortJob(job);
    }
    if (g_outstanding != 0) std::abort();  // every GetTable has its ReleaseTable
    return 0;
}
