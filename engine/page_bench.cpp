// Whole pages through the exports: A4 at 1440 x 720 and 2880 x 720 dpi, four
// planes, full ink, 10 % halftone, text (mostly blank lines) and blank. Each
// reports input dot bytes per second and `ratio_to_memcpy`, its throughput over
// that of a memcpy of the same lines timed in the same run (those lines stay in
// cache), and `ratio_to_page_memcpy`, the same over a memcpy of a page-sized
// buffer from memory. "PageEighth" runs an eighth of a halftone page at each
// resolution: the stable figure under callgrind (instructions per input
// byte). "PageInJob" prints pages one after another in one job, as a driver
// prints a document: the job's blocks are allocated, and their memory first
// touched, once for all of its pages, where "Page" pays both on every page
// (see FixLargeBlockMapping). Each row counts the minor page faults per page
// (`faults_per_page`) and what first touching that many fresh pages costs on
// this machine (`first_touch_ms_per_page`). The page cycles 64 distinct
// lines, which stay in cache and whose rows the branch predictor partly
// learns: both flatter the engine against a page bitmap of a real document.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/kolt_api.h"
#include "engine/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

enum EPage { kFull = 0, kHalftone = 1, kText = 2, kBlank = 3 };

uint64_t g_written = 0;
const KoltTables* g_tables = nullptr;

void* KOLT_CALL BAlloc(uint32_t cb) { return std::malloc(cb ? cb : 1); }
void KOLT_CALL BReserved() {}
void KOLT_CALL BFree(void* p) { std::free(p); }
void KOLT_CALL BCopy(void* d, const void* s, uint32_t n) { std::memcpy(d, s, n); }
void KOLT_CALL BFill(void* p, int32_t v, uint32_t n) { std::memset(p, v, n); }
// Leading zero bytes, a word at a time (the driver's scanner does the same).
int32_t KOLT_CALL BFindFirst(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + i, 8);
        if (w) break;
    }
    while (i < n && b[i] == 0) ++i;
    return i;
}
int32_t KOLT_CALL BFindLast(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + n - i - 8, 8);
        if (w) break;
    }
    while (i < n && b[n - 1 - i] == 0) ++i;
    return i;
}
uint8_t KOLT_CALL BWrite(void*, const uint8_t*, uint32_t n, int32_t) {
    g_written += n;
    return 1;
}
const uint8_t* KOLT_CALL BGetTable(void*, uint32_t id) {
    const auto it = g_tables->find(id);
    return it == g_tables->end() ? nullptr : it->second.data();
}
void KOLT_CALL BRelease(void*, const uint8_t*) {}

KOLT_Callbacks Callbacks() {
    KOLT_Callbacks c{};
    c.Alloc = BAlloc;
    c.Reserved1 = BReserved;
    c.Free = BFree;
    c.Copy = BCopy;
    c.Reserved2 = BReserved;
    c.Fill = BFill;
    c.FindFirstData = BFindFirst;
    c.FindLastData = BFindLast;
    c.Write = BWrite;
    c.GetTable = BGetTable;
    c.ReleaseTable = BRelease;
    return c;
}

// 64 distinct lines (all planes of a line side by side), cycled down the page.
struct CLineSet {
    int bytesPerLine;
    std::vector<std::vector<uint8_t>> lines;
    std::vector<bool> blank;
};

CLineSet MakeLines(int kind, int bytesPerLine) {
    CLineSet s{bytesPerLine, {}, {}};
    std::mt19937 rng(7);
    for (int l = 0; l < 64; ++l) {
        std::vector<uint8_t> v(size_t(bytesPerLine) * 4, 0);
        bool inked = false;
        if (kind == kFull) {
            std::fill(v.begin(), v.end(), 0xFF);
            inked = true;
        } else if (kind == kHalftone) {
            for (auto& b : v)
                for (int d = 0; d < 4; ++d)
                    if (rng() % 10 == 0) b |= uint8_t((1 + rng() % 3) << (2 * d));
            inked = true;
        } else if (kind == kText && l % 8 < 2) {
            // A line of text: short words in the black plane, the rest blank.
            uint8_t* k = v.data() + 3 * size_t(bytesPerLine);
            for (int x = 40; x + 30 < bytesPerLine; x += 60)
                for (int b = 0; b < 24; ++b) k[x + b] = uint8_t(rng() | 0x41);
            inked = true;
        }
        s.lines.push_back(std::move(v));
        s.blank.push_back(!inked);
    }
    return s;
}

// memcpy of a whole page's planes from memory into a ring-sized buffer: what
// copying the page costs when the page does not sit in cache, as a driver's
// page bitmap does not. The fastest of five copies: the memory bandwidth of a
// shared machine swings by 1.7x from one copy to the next, and a single slow
// copy made the engine look up to that much better. The ring-sized buffer is
// kept and touched before the clock, so the copy pays no page faults.
double PageMemcpySecondsPerByte(size_t pageBytes) {
    static std::vector<uint8_t> src;
    static std::vector<uint8_t> dst(size_t(4) << 20, 0);
    if (src.size() < pageBytes) src.assign(pageBytes, 0x5A);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        for (size_t off = 0; off < pageBytes; off += dst.size()) {
            std::memcpy(dst.data(), src.data() + off, std::min(dst.size(), pageBytes - off));
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (round == 0 || seconds < best) best = seconds;
    }
    return best / double(pageBytes);
}

double MemcpySecondsPerByte(const CLineSet& s, int lines) {
    std::vector<uint8_t> dst(s.lines[0].size());
    const auto t0 = Clock::now();
    for (int y = 0; y < lines; ++y) {
        std::memcpy(dst.data(), s.lines[size_t(y) % 64].data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / (double(lines) * double(dst.size()));
}

// What this machine charges for first touching fresh memory: the fastest of
// three rounds that each map `pages` fresh pages and write one byte to each.
// A "Page" row's faults come from the job's rings, which the engine writes
// before it reads; this figure shows how much of the row is the machine's
// price for that memory (a virtual machine that shadows page tables charges
// tens of times what a physical one does) rather than the engine's work.
double FirstTouchSeconds(long pages) {
    if (pages <= 0) return 0;
    const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = size_t(pages) * pageBytes;
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return 0;
        auto* bytesOf = static_cast<volatile uint8_t*>(p);
        const auto t0 = Clock::now();
        for (size_t off = 0; off < bytes; off += pageBytes) bytesOf[off] = 1;
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        munmap(p, bytes);
        if (round == 0 || seconds < best) best = seconds;
    }
    return best;
}

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// An open job of the benchmark's mode and page size.
struct CBenchJob {
    KOLT_Callbacks cb = Callbacks();
    int8_t planeAdjust[4] = {};
    KOLT_Job* job = nullptr;

    int Start(uint8_t key, const CLineSet& s, int lines) {
        KOLT_Mode mode{key, 0};
        KOLT_Page page{s.bytesPerLine, lines, 4};
        KOLT_Adjust adjust{0, planeAdjust, 0};
        KOLT_Resolution res{};
        return KOLT_StartJob(&job, &mode, &page, &adjust, &res, &cb);
    }
    // One page, StartPage .. EndPage; returns 0 or the first failing code.
    int Page(const CLineSet& s, int lines) {
        const char ids[4] = {1, 2, 3, 0};
        int rc = KOLT_StartPage(job, 0, ids);
        for (int y = 0; y < lines && rc == 0; ++y) {
            const uint8_t* ptr[1] = {s.lines[size_t(y) % 64].data()};
            KOLT_DrawRecord rec{ptr, uint32_t(s.bytesPerLine), 1, y};
            rc = KOLT_DrawData(job, &rec);
        }
        const int end = KOLT_EndPage(job);
        return rc ? rc : end;
    }
    ~CBenchJob() {
        if (job) KOLT_EndJob(job);
    }
};

// One page through StartJob .. EndJob; returns 0 or the first failing code.
int RunPage(uint8_t key, const CLineSet& s, int lines) {
    CBenchJob j;
    if (const int rc = j.Start(key, s, lines)) return rc;
    return j.Page(s, lines);
}

// A job's rings are blocks of megabytes. glibc maps such blocks fresh or
// takes them from its heap depending on what the program freed before (its
// mapping threshold follows the largest block freed), so whether a "Page"
// row paid for fresh memory changed with unrelated code of the benchmark.
// A fixed threshold maps every block of a megabyte or more fresh, as a
// Windows heap does with large blocks: every job pays its first touch.
bool FixLargeBlockMapping() {
#if defined(__GLIBC__)
    return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
#else
    return true;
#endif
}

void BM_Page(benchmark::State& state) {
    static const bool mappingFixed = FixLargeBlockMapping();
    benchmark::DoNotOptimize(mappingFixed);
    static const KoltTables tables = ShippedTables();
    g_tables = &tables;
    const bool fine = state.range(0) == 2880;
    const int kind = int(state.range(1));
    const int eighth = int(state.range(2));
    const uint8_t key = fine ? 0xD0 : 0x70;
    const int bytesPerLine = fine ? 5952 : 2976;   // 8.27 in at 2 bits per dot
    const int lines = eighth ? 8417 / 8 : 8417;    // 11.69 in at 720 lines per inch
    const CLineSet s = MakeLines(kind, bytesPerLine);
    const double bytes = double(lines) * bytesPerLine * 4;
    const bool inJob = state.range(3) != 0;
    CBenchJob job;
    if (inJob) {
        // The job, and a first page that touches its memory, before the clock.
        if (job.Start(key, s, lines) != 0 || job.Page(s, lines) != 0) {
            state.SkipWithError("the job's first page failed");
            return;
        }
        g_written = 0;
    }
    double seconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const long f0 = MinorFaults();
        const auto t0 = Clock::now();
        if (const int rc = inJob ? job.Page(s, lines) : RunPage(key, s, lines)) {
            state.SkipWithError(("page failed with code " + std::to_string(rc)).c_str());
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        faults += MinorFaults() - f0;
    }
    const double faultsPerPage = double(faults) / double(state.iterations());
    state.counters["faults_per_page"] = faultsPerPage;
    state.counters["first_touch_ms_per_page"] = FirstTouchSeconds(std::lround(faultsPerPage)) * 1e3;
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    const double perByte = seconds / (bytes * double(state.iterations()));
    state.counters["ratio_to_memcpy"] = MemcpySecondsPerByte(s, lines) / perByte;
    state.counters["ratio_to_page_memcpy"] = PageMemcpySecondsPerByte(size_t(bytes)) / perByte;
    state.counters["output_bytes"] = double(g_written) / double(state.iterations());
    g_written = 0;
}

void PageArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"dpi", "page", "eighth", "injob"});
    for (int dpi : {1440, 2880})
        for (int kind = kFull; kind <= kBlank; ++kind) b->Args({dpi, kind, 0, 0});
    b->Unit(benchmark::kMillisecond);
}

void EighthArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"dpi", "page", "eighth", "injob"});
    b->Args({1440, kHalftone, 1, 0});
    b->Args({2880, kHalftone, 1, 0});   // the four-bank gather of the finer mode
    b->Unit(benchmark::kMillisecond);
}

void InJobArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"dpi", "page", "eighth", "injob"});
    for (int dpi : {1440, 2880})
        for (int kind = kFull; kind <= kBlank; ++kind) b->Args({dpi, kind, 0, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Page)->Name("Page")->Apply(PageArgs);
BENCHMARK(BM_Page)->Name("PageEighth")->Apply(EighthArgs);
BENCHMARK(BM_Page)->Name("PageInJob")->Apply(InJobArgs);

}  // namespace
