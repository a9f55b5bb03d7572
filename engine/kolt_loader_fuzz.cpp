// libFuzzer target: mode-table bytes go to KOLT_StartJob with a tiny page; a job
// that starts runs one page. The first input byte chooses the variant, the x
// offset and the model: below 128 the tiny model's head and colour tables (key
// 0x01, mode table 1), from 128 on kolttab's own (key 0x70, mode table 112),
// whose head has dot masks for the mask-table paths.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/kolt_api.h"
#include "engine/kolt_tables.h"

namespace {

// The tiny model's head table (key 0x01 -> table 1) and colour table.
const uint8_t kHead[] = {1, 0, 0, 0, 'K', '7', 'Q', 'M', '2', '0', 'X', 0, 1, 0, 6, 0, 0xd0, 2, 0, 0, 0, 0,
                         1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0,
                         1, 1, 0, 0, 0};
const uint8_t kColor[] = {1, 0, 0, 0, 'K', '7', 'Q', 'M', '2', '0', 'X', 0, 1, 0, 6, 0, 1, 0, 0, 0};

std::vector<uint8_t> g_mode;
std::vector<uint8_t> g_shippedHead, g_shippedColor;
bool g_shipped = false;

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> v;
    if (FILE* f = std::fopen(path, "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return v;
}
int g_outstanding = 0;
// The fuzzed mode table's block: the loader's bound, zero beyond the table.
uint8_t* Pad() {
    static uint8_t* const s_pad = static_cast<uint8_t*>(std::calloc(kKoltMaxTableBytes, 1));
    return s_pad;
}

// A heap of limited size, as a driver's: tables may ask for rings and buffers
// far larger than any page needs, and the engine must fail those cleanly.
void* KOLT_CALL Alloc(uint32_t n) { return n > (1u << 20) ? nullptr : std::malloc(n ? n : 1); }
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
    if (id == 256 && g_shipped) { src = g_shippedHead.data(); n = g_shippedHead.size(); }
    else if (id == 257 && g_shipped) { src = g_shippedColor.data(); n = g_shippedColor.size(); }
    else if (id == 256) { src = kHead; n = sizeof(kHead); }
    else if (id == 257) { src = kColor; n = sizeof(kColor); }
    else if (id == (g_shipped ? 112u : 1u)) { src = g_mode.data(); n = g_mode.size(); }
    else return nullptr;
    // The fixed head and colour tables are exact-size copies: a read beyond them
    // is an AddressSanitizer error. The fuzzed mode table has no length the engine
    // knows, so it sits zero-padded in a block of the loader's bound: a read
    // beyond that bound is the error.
    // One block of the bound serves every run (a fresh megabyte per run would
    // slow the fuzzer down a hundredfold); only the previous table is cleared.
    if (src == g_mode.data()) {
        static size_t s_used = 0;
        uint8_t* pad = Pad();
        std::memset(pad, 0, s_used);
        s_used = std::min<size_t>(n, kKoltMaxTableBytes);
        if (s_used) std::memcpy(pad, src, s_used);
        ++g_outstanding;
        return pad;
    }
    auto* p = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(p, src, n);
    ++g_outstanding;
    return p;
}
void KOLT_CALL Release(void*, const uint8_t* p) {
    --g_outstanding;
    if (p != Pad()) std::free(const_cast<uint8_t*>(p));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_shippedHead = ReadFile(KOLT_TABLE_DIR "/256.bin");
    g_shippedColor = ReadFile(KOLT_TABLE_DIR "/257.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_mode.assign(data + 1, data + size);
    g_shipped = data[0] >= 128 && !g_shippedHead.empty();
    const KOLT_Callbacks cb{Alloc, Reserved, Free, Copy, Reserved, Fill, First, Last, Write,
                            nullptr, GetTable, nullptr, Release, nullptr};
    const int8_t adjust[4] = {0, 3, -3, 16};
    const KOLT_Mode mode{uint8_t(g_shipped ? 0x70 : 0x01), (data[0] & 0x7F) % 5};
    const KOLT_Page page{4, 6, int16_t(g_shipped ? 4 : 1)};
    const KOLT_Adjust adj{int16_t(g_shipped ? -100 : 0), adjust, ~uintptr_t(1)};
    KOLT_Resolution res{};
    KOLT_Job* job = nullptr;
    if (KOLT_StartJob(&job, &mode, &page, &adj, &res, &cb) == 0) {
        const char ids[4] = {0, 1, 2, 3};
        if (KOLT_StartPage(job, (data[0] & 0x7F) / 5, ids) == 0) {
            const uint8_t line[16] = {0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 7};
            const uint8_t* lines[2] = {line, line};
            for (int y = 0; y < 6; y += 2) {
                KOLT_DrawRecord rec{lines, 4, 2, y};
                if (KOLT_DrawData(job, &rec) != 0) break;
            }
            KOLT_EndPage(job);
        }
        KOLT_EndJob(job);  // the job is in state 1 or 4 here
    }
    if (g_outstanding != 0) std::abort();  // every GetTable has its ReleaseTable
    return 0;
}
