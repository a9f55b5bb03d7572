// Throughput of the engine's hot path: the dot converters, the combiners and
// the row compressor over random, 10 % halftone and blank rows. Every benchmark
// reports bytes per second of source processed and `ratio_to_memcpy`: its
// throughput over that of a memcpy of the same bytes timed in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/compress.h"
#include "engine/convert.h"

namespace {

using namespace kolt;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLineBytes = 5952;  // one plane line of a 2880-dpi A4 page at 2 bits per dot

enum RowKind { kRandom = 0, kHalftone = 1, kBlank = 2 };
const char* const kKindNames[] = {"random", "halftone10", "blank"};

std::vector<uint8_t> MakeRow(int nKind, uint32_t cb) {
    std::vector<uint8_t> row(cb, 0);
    std::mt19937 rng(42);
    if (nKind == kRandom) {
        for (auto& b : row)
            b = uint8_t(rng());
    } else if (nKind == kHalftone) {
        // Each 2-bit dot is inked with probability 0.1, at a random size.
        for (auto& b : row)
            for (int d = 0; d < 4; ++d)
                if (rng() % 10 == 0)
                    b |= uint8_t((1 + rng() % 3) << (2 * d));
    }
    return row;
}

// Seconds per byte of a memcpy of cb bytes (L1/L2 resident like the kernels' data).
double MemcpySecondsPerByte(const uint8_t* pSrc, uint32_t cb) {
    std::vector<uint8_t> dst(cb);
    const int cReps = int(200000000 / (cb + 1)) + 1;
    const auto t0 = Clock::now();
    for (int i = 0; i < cReps; ++i) {
        std::memcpy(dst.data(), pSrc, cb);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / (double(cReps) * cb);
}

template <class F>
void Measure(benchmark::State& state, const uint8_t* pSrc, uint32_t cb, F&& fn) {
    int64_t cIter = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        fn();
        ++cIter;
    }
    const double sPerByte = std::chrono::duration<double>(Clock::now() - t0).count() / (double(cIter) * cb);
    state.SetBytesProcessed(cIter * int64_t(cb));
    state.counters["ratio_to_memcpy"] = MemcpySecondsPerByte(pSrc, cb) / sPerByte;
    state.SetLabel(kKindNames[state.range(0)]);
}

// A gather table like a real one: bank b keeps the dot columns c = b (mod g)
// of each g-byte group and packs them into the entry's high byte.
std::vector<uint16_t> GatherTable(int g) {
    std::vector<uint16_t> t(size_t(g) * g * 256);
    for (int b = 0; b < g; ++b)
        for (int s = 0; s < g; ++s)
            for (int x = 0; x < 256; ++x) {
                uint32_t v = 0;
                for (int p = 0; p < 4; ++p) {
                    const int col = s * 4 + p;
                    if (col % g == b)
                        v |= uint32_t((x >> (6 - 2 * p)) & 3) << (14 - 2 * (col / g));
                }
                t[(size_t(b) * g + s) * 256 + x] = uint16_t(v);
            }
    return t;
}

const uint32_t kMaskWords[4] = {0xAAAA5555u, 0x33CC33CCu, 0x0F0F0F0Fu, 0xF0F0F0F0u};
const uint8_t kOrder[3] = {2, 1, 3};
const uint8_t kRowShift[2] = {1, 0};
const int16_t kMaskIndex[2] = {0, 1};
const uint16_t kSplit[1] = {0x33};

void* KOLT_CALL BenchAlloc(uint32_t cb) { return std::malloc(cb); }
void KOLT_CALL BenchFree(void* pv) { std::free(pv); }

void BM_Convert(benchmark::State& state) {
    const int nKind = int(state.range(0));
    const int g = int(state.range(1));
    const int nSlot = int(state.range(2));
    const std::vector<uint16_t> table = GatherTable(g);
    ConvertSetup s{};
    s.nGather = g;
    s.nBanks = g;
    s.nBitsPerDot = 2;
    s.pwTable = table.data();
    s.cbTable = uint32_t(table.size() * 2);
    s.pwSplitMasks = kSplit;
    s.cSplit = 1;
    s.pdwMaskWords = kMaskWords;
    s.cMaskWords = 4;
    s.pbOrder = kOrder;
    s.cOrder = 3;
    s.pbRowShift = kRowShift;
    s.cMaskRows = 2;
    s.fMask1 = true;
    s.pnMask1 = kMaskIndex;
    s.cMask1 = 2;
    CDotConverter* pConv = nullptr;
    if (CDotConverter::Create({&BenchAlloc, &BenchFree}, s, &pConv) != 0) {
        state.SkipWithError("converter set-up failed");
        return;
    }
    pConv->StartPage(1);
    const std::vector<uint8_t> line = MakeRow(nKind, kLineBytes);
    std::vector<uint8_t> dst(pConv->OutputBytes(kLineBytes));
    const ConvRow row{g - 1, line.data(), kLineBytes, 0, kLineBytes, 1, 1};
    Measure(state, line.data(), kLineBytes, [&] {
        benchmark::DoNotOptimize(pConv->Convert(nSlot, row, dst.data(), uint32_t(dst.size())));
        benchmark::ClobberMemory();
    });
    CDotConverter::Release(pConv);
}

void BM_Combine3(benchmark::State& state) {
    const std::vector<uint16_t> table = GatherTable(2);
    ConvertSetup s{};
    s.nGather = 2;
    s.nBanks = 2;
    s.nBitsPerDot = 2;
    s.pwTable = table.data();
    s.cbTable = uint32_t(table.size() * 2);
    CDotConverter* pConv = nullptr;
    if (CDotConverter::Create({&BenchAlloc, &BenchFree}, s, &pConv) != 0) {
        state.SkipWithError("converter set-up failed");
        return;
    }
    const std::vector<uint8_t> line = MakeRow(int(state.range(0)), kLineBytes);
    const uint8_t* rows[3] = {line.data(), line.data(), line.data()};
    std::vector<uint8_t> dst(kLineBytes + 1);
    Measure(state, line.data(), kLineBytes, [&] {
        benchmark::DoNotOptimize(pConv->Combine(rows, 3, 0, kLineBytes, dst.data(), uint32_t(dst.size())));
        benchmark::ClobberMemory();
    });
    CDotConverter::Release(pConv);
}

void BM_Compress(benchmark::State& state) {
    const int t = int(state.range(1));
    const std::vector<uint8_t> row = MakeRow(int(state.range(0)), kLineBytes);
    std::vector<uint8_t> dst(RleBound(kLineBytes));
    Measure(state, row.data(), kLineBytes, [&] {
        benchmark::DoNotOptimize(RleEncode(row.data(), kLineBytes, t, dst.data()));
        benchmark::ClobberMemory();
    });
}

void BM_Estimate(benchmark::State& state) {
    const std::vector<uint8_t> row = MakeRow(int(state.range(0)), kLineBytes);
    Measure(state, row.data(), kLineBytes, [&] {
        benchmark::DoNotOptimize(RleEstimate(row.data(), kLineBytes, int(state.range(1))));
    });
}

// The compressor alone on rows as the page writer hands them over: 1488
// bytes (a converted plane row of an A4 band at either resolution) of
// halftone, solid ink, and text (short words in blank space). 64 different
// rows are cycled, as on a page: one row encoded over and over would let the
// branch predictor learn its groups by heart.
enum CompressRowKind { kRowHalftone = 0, kRowSolid = 1, kRowText = 2 };
const char* const kCompressRowNames[] = {"halftone10", "solid", "text"};
constexpr uint32_t kConvertedRowBytes = 1488;
constexpr uint32_t kCompressRows = 64;

// One converted row of a kind. Text words start at 20 + nPhase % 7; with
// fJitter their start and spacing also move by a few bytes at random.
void FillRow(uint8_t* row, int nKind, std::mt19937& rng, uint32_t nPhase, bool fJitter) {
    if (nKind == kRowSolid) {
        std::fill(row, row + kConvertedRowBytes, uint8_t(0xFF));
    } else if (nKind == kRowText) {
        for (uint32_t x = 20 + nPhase % 7 + (fJitter ? uint32_t(rng() % 5) : 0u); x + 15 < kConvertedRowBytes;
             x += fJitter ? 28 + uint32_t(rng() % 5) : 30u)
            for (uint32_t b = 0; b < 12; ++b)
                row[x + b] = uint8_t(rng() | 0x41);
    } else {
        for (uint32_t i = 0; i < kConvertedRowBytes; ++i)
            for (int d = 0; d < 4; ++d)
                if (rng() % 10 == 0)
                    row[i] |= uint8_t((1 + rng() % 3) << (2 * d));
    }
}

std::vector<uint8_t> MakeCompressRows(int nKind) {
    std::vector<uint8_t> rows(size_t(kCompressRows) * kConvertedRowBytes, 0);
    std::mt19937 rng(7);
    for (uint32_t r = 0; r < kCompressRows; ++r)
        FillRow(rows.data() + size_t(r) * kConvertedRowBytes, nKind, rng, r, false);
    return rows;
}

void BM_CompressRow(benchmark::State& state) {
    const int nKind = int(state.range(0));
    const int t = int(state.range(1));
    const std::vector<uint8_t> rows = MakeCompressRows(nKind);
    std::vector<uint8_t> dst(RleBound(kConvertedRowBytes));
    int64_t cIter = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const uint8_t* row = rows.data() + size_t(cIter % kCompressRows) * kConvertedRowBytes;
        benchmark::DoNotOptimize(RleEncode(row, kConvertedRowBytes, t, dst.data()));
        benchmark::ClobberMemory();
        ++cIter;
    }
    const double sPerByte =
        std::chrono::duration<double>(Clock::now() - t0).count() / (double(cIter) * kConvertedRowBytes);
    state.SetBytesProcessed(cIter * int64_t(kConvertedRowBytes));
    state.counters["ratio_to_memcpy"] = MemcpySecondsPerByte(rows.data(), kConvertedRowBytes) / sPerByte;
    state.SetLabel(kCompressRowNames[nKind]);
}

// The same rows, but 2048 of them: more than the branch predictor can learn,
// so each row's groups end where it cannot guess, as on a printed image,
// whose converted rows (1488 bytes at both resolutions) differ from band to
// band. The 64-row cycle above lets the predictor learn much of its rows'
// group ends, and the halftone rows there run about 1.7 times as fast.
// kWrite false is the estimate, which walks the same groups.
constexpr uint32_t kManyRows = 2048;

std::vector<uint8_t> MakeManyRows(int nKind) {
    std::vector<uint8_t> rows(size_t(kManyRows) * kConvertedRowBytes, 0);
    for (uint32_t r = 0; r < kManyRows; r += kCompressRows) {
        // Each block of 64 is made like MakeCompressRows's, from its own seed.
        std::mt19937 rng(1000 + r);
        for (uint32_t k = 0; k < kCompressRows; ++k)
            FillRow(rows.data() + size_t(r + k) * kConvertedRowBytes, nKind, rng, r + k, true);
    }
    return rows;
}

template <bool kWrite>
void BM_CompressManyRows(benchmark::State& state) {
    const int nKind = int(state.range(0));
    const int t = int(state.range(1));
    const std::vector<uint8_t> rows = MakeManyRows(nKind);
    std::vector<uint8_t> dst(RleBound(kConvertedRowBytes));
    int64_t cIter = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const uint8_t* row = rows.data() + size_t(cIter % kManyRows) * kConvertedRowBytes;
        if constexpr (kWrite)
            benchmark::DoNotOptimize(RleEncode(row, kConvertedRowBytes, t, dst.data()));
        else
            benchmark::DoNotOptimize(RleEstimate(row, kConvertedRowBytes, t));
        benchmark::ClobberMemory();
        ++cIter;
    }
    const double sPerByte =
        std::chrono::duration<double>(Clock::now() - t0).count() / (double(cIter) * kConvertedRowBytes);
    state.SetBytesProcessed(cIter * int64_t(kConvertedRowBytes));
    state.counters["ns_per_row"] = sPerByte * kConvertedRowBytes * 1e9;
    state.SetLabel(kCompressRowNames[nKind]);
}
void BM_CompressRowMany(benchmark::State& state) { BM_CompressManyRows<true>(state); }
void BM_EstimateRowMany(benchmark::State& state) { BM_CompressManyRows<false>(state); }

// Row kind x gather x slot (0 plain, 1 split A, 3 masked 1).
BENCHMARK(BM_Convert)
    ->ArgNames({"row", "gather", "slot"})
    ->ArgsProduct({{kRandom, kHalftone, kBlank}, {1, 2, 4, 8, 16}, {CONV_PLAIN}})
    ->ArgsProduct({{kRandom, kHalftone, kBlank}, {2, 4}, {CONV_SPLIT_A, CONV_MASK1}});
BENCHMARK(BM_Combine3)->ArgName("row")->DenseRange(kRandom, kBlank);
BENCHMARK(BM_Compress)->ArgNames({"row", "threshold"})->ArgsProduct({{kRandom, kHalftone, kBlank}, {-3, 3}});
BENCHMARK(BM_CompressRow)
    ->ArgNames({"row", "threshold"})
    ->ArgsProduct({{kRowHalftone, kRowSolid, kRowText}, {-3, 3}});
BENCHMARK(BM_CompressRowMany)
    ->ArgNames({"row", "threshold"})
    ->ArgsProduct({{kRowHalftone, kRowSolid, kRowText}, {-3, 3}});
BENCHMARK(BM_EstimateRowMany)->ArgNames({"row", "threshold"})->ArgsProduct({{kRowHalftone, kRowText}, {-3}});
BENCHMARK(BM_Estimate)->ArgNames({"row", "threshold"})->ArgsProduct({{kRandom, kHalftone, kBlank}, {-3}});

}  // namespace

BENCHMARK_MAIN();
