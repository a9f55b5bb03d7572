// The engine DLL and the table DLL as a driver uses them: both loaded by path,
// the engine's exports found by name and ordinal, every table read through
// FindResource/LoadResource of type 4000, and whole jobs run through them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/kolt_api.h"
#include "engine/kolt_getvalue.h"
#include "foundation/handles.h"
#include "tests/ccall/ccall.h"
#include "tests/loadcycles.h"

namespace {

// The resource type under which the table DLL stores each table; the callbacks and the resource
// test both look tables up with it.
constexpr WORD kTableType = 4000;
// The tables the resource test compares, one generator file per id.
const uint32_t kTableIds[] = {256, 257, 100, 112, 113, 114, 115, 116, 117, 118, 208, 209, 210, 211};

// The running executable's directory plus pszName. With no separator in the path, npos + 1 wraps
// to 0 and the bare name is returned.
std::wstring BinPath(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring path(sz);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + pszName;
}

// The driver's side of the callbacks: heap, scanners, output, resources.
struct CDriver {
    HMODULE hTables = nullptr;
    // Every allocation not yet freed, with its size; TearDown and each job expect it empty, so a
    // leak shows here.
    std::map<void*, uint32_t> live;
    // gets must equal releases at the end of a test, since each table handed out is given back.
    int gets = 0, releases = 0, writes = 0;
    std::vector<uint8_t> output;
};
// The allocation callbacks take no context argument, so they reach the driver through this global,
// which SetUp sets and TearDown clears.
CDriver* g_pDriver = nullptr;

void* KOLT_CALL DrvAlloc(uint32_t n) {
    // A zero-size request gets one byte, so it still yields a distinct pointer that can be tracked
    // and freed.
    void* p = HeapAlloc(GetProcessHeap(), 0, n ? n : 1);
    if (p) g_pDriver->live[p] = n;
    return p;
}
void KOLT_CALL DrvReserved() {}
void KOLT_CALL DrvFree(void* p) {
    // Erasing a pointer the map does not hold is a no-op, so only the heap call sees a foreign
    // pointer.
    g_pDriver->live.erase(p);
    HeapFree(GetProcessHeap(), 0, p);
}
void KOLT_CALL DrvCopy(void* d, const void* s, uint32_t n) { std::memcpy(d, s, n); }
void KOLT_CALL DrvFill(void* p, int32_t v, uint32_t n) { std::memset(p, v, n); }
// Counts leading zero bytes: {0, 0, 5} gives 2, an all-zero block gives n, and n ≤ 0 gives 0.
int32_t KOLT_CALL DrvFirst(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && !b[i]) ++i;
    return i;
}
// Counts trailing zero bytes from the end: {5, 0, 0} gives 2.
int32_t KOLT_CALL DrvLast(const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i < n && !b[n - 1 - i]) ++i;
    return i;
}
// Appends every chunk to the output and reports success with 1; the last argument is ignored.
uint8_t KOLT_CALL DrvWrite(void* ctx, const uint8_t* b, uint32_t n, int32_t) {
    auto* d = static_cast<CDriver*>(ctx);
    ++d->writes;
    d->output.insert(d->output.end(), b, b + n);
    return 1;
}
HRSRC FindTable(HMODULE h, uint32_t id) {
    return FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kTableType));
}
// The pointer is into the loaded table DLL's image, and only tables actually found are counted.
const uint8_t* KOLT_CALL DrvGetTable(void* ctx, uint32_t id) {
    auto* d = static_cast<CDriver*>(ctx);
    HRSRC hRes = FindTable(d->hTables, id);
    HGLOBAL hData = hRes ? LoadResource(d->hTables, hRes) : nullptr;
    const void* p = hData ? LockResource(hData) : nullptr;
    if (p) ++d->gets;
    return static_cast<const uint8_t*>(p);
}
// Counting is all a release does; the resource memory belongs to the loaded module.
void KOLT_CALL DrvRelease(void* ctx, const uint8_t*) { ++static_cast<CDriver*>(ctx)->releases; }
// The engine never calls slot 13: a caller may leave anything there.
void KOLT_CALL DrvNeverCalled() { std::abort(); }

using PfnStartJob = decltype(&KOLT_StartJob);
using PfnEndJob = decltype(&KOLT_EndJob);
using PfnStartPage = decltype(&KOLT_StartPage);
using PfnEndPage = decltype(&KOLT_EndPage);
using PfnDrawData = decltype(&KOLT_DrawData);
using PfnGetMemorySize = decltype(&KOLT_GetMemorySize);
using PfnAbortJob = decltype(&KOLT_AbortJob);

// Each test loads both DLLs from beside the test executable and resolves the engine's exports by
// name, as a driver would.
class CKoltDll : public ::testing::Test {
protected:
    void SetUp() override {
        g_pDriver = &drv;
        // KOLT_BITS is pasted into the file name by literal concatenation, so the build's own
        // bitness of the DLL is loaded.
        engine.Reset(LoadLibraryW(BinPath(L"kolteng" KOLT_BITS L".dll").c_str()));
        ASSERT_TRUE(engine.IsValid());
        tables.Reset(LoadLibraryW(BinPath(L"kolttab" KOLT_BITS L".dll").c_str()));
        ASSERT_TRUE(tables.IsValid());
        // DrvGetTable reads from this handle, so it must be set before any job starts.
        drv.hTables = tables.Get();
        pStartJob = Proc<PfnStartJob>("KOLT_StartJob");
        pEndJob = Proc<PfnEndJob>("KOLT_EndJob");
        pStartPage = Proc<PfnStartPage>("KOLT_StartPage");
        pEndPage = Proc<PfnEndPage>("KOLT_EndPage");
        pDrawData = Proc<PfnDrawData>("KOLT_DrawData");
        pGetMemorySize = Proc<PfnGetMemorySize>("KOLT_GetMemorySize");
        pAbortJob = Proc<PfnAbortJob>("KOLT_AbortJob");
        // The members are positional. DrvNeverCalled in slot 13 aborts the whole test process if
        // the engine ever calls it.
        cb = {DrvAlloc, DrvReserved, DrvFree,    DrvCopy,     DrvReserved, DrvFill,   DrvFirst,
              DrvLast,  DrvWrite,    &drv,       DrvGetTable, &drv,        DrvRelease, DrvNeverCalled};
    }
    void TearDown() override {
        // Every heap allocation must be back and every table released once the test ends.
        EXPECT_TRUE(drv.live.empty());
        EXPECT_EQ(drv.gets, drv.releases);
        g_pDriver = nullptr;
    }
    template <class T>
    T Proc(const char* pszName) {
        // The detour through void* turns FARPROC into the typed pointer; a missing export gives
        // null.
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(engine.Get(), pszName)));
    }

    CDriver drv;
    CLibrary engine, tables;
    KOLT_Callbacks cb{};
    PfnStartJob pStartJob = nullptr;
    PfnEndJob pEndJob = nullptr;
    PfnStartPage pStartPage = nullptr;
    PfnEndPage pEndPage = nullptr;
    PfnDrawData pDrawData = nullptr;
    PfnGetMemorySize pGetMemorySize = nullptr;
    PfnAbortJob pAbortJob = nullptr;
};

TEST_F(CKoltDll, ExportsByNameAndOrdinal) {
    const char* names[] = {"KOLT_StartJob", "KOLT_EndJob", "KOLT_StartPage", "KOLT_EndPage",
                           "KOLT_DrawData", "KOLT_GetMemorySize", "KOLT_AbortJob"};
    // Ordinals 501 to 507 follow the names in order, and each pair must resolve to the same
    // address.
    for (int i = 0; i < 7; ++i) {
        FARPROC byName = GetProcAddress(engine.Get(), names[i]);
        FARPROC byOrdinal = GetProcAddress(engine.Get(), MAKEINTRESOURCEA(501 + i));
        ASSERT_NE(byName, nullptr) << names[i];
        EXPECT_EQ(byName, byOrdinal) << names[i];
    }
}

// A print processor may load and free the engine for every job. No fixture
// here: one that held the library would make every load a mere count.
TEST(KoltDllLoads, LoadedAndFreedMoreOftenThanThreadSlotsExist) {
    // -1 means every load of the kLoadCyclesPastSlotTable cycles succeeded; ThreadSlotLeft must
    // still hold after them.
    EXPECT_EQ(FirstFailedLoad(BinPath(L"kolteng" KOLT_BITS L".dll").c_str(), kLoadCyclesPastSlotTable), -1);
    EXPECT_TRUE(ThreadSlotLeft());
}

TEST_F(CKoltDll, EveryResourceEqualsTheGeneratorOutput) {
    for (uint32_t id : kTableIds) {
        // KOLT_TABLE_DIR holds the generator's output as <id>.bin.
        std::ifstream f(std::string(KOLT_TABLE_DIR) + "/" + std::to_string(id) + ".bin", std::ios::binary);
        ASSERT_TRUE(f) << id;
        const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        HRSRC hRes = FindTable(tables.Get(), id);
        ASSERT_NE(hRes, nullptr) << id;
        // The exact resource size, compared byte for byte. This cb hides the fixture's callback
        // table inside the loop.
        const DWORD cb = SizeofResource(tables.Get(), hRes);
        const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(tables.Get(), hRes)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(p, p + cb), expected) << "table " << id;
    }
}

// Whole jobs on every mode and variant through the two DLLs.
TEST_F(CKoltDll, JobsStartToEnd) {
    // Twelve keys × five variants × two flag values give 120 whole jobs.
    for (uint8_t key : {0x70, 0x71, 0x72, 0x73, 0xD0, 0x74, 0xD1, 0x75, 0xD2, 0x76, 0xD3, 0x64}) {
        for (int variant = 0; variant < 5; ++variant) {
            // Bits other than bit 0 of the page flags mean nothing to the engine.
            for (uintptr_t flags : {uintptr_t(0), ~uintptr_t(1)}) {
                const KOLT_Mode mode{key, variant};
                const KOLT_Page page{180, 400, 4};
                const int8_t planeAdjust[4] = {0, 1, -1, 16};
                const KOLT_Adjust adjust{10, planeAdjust, flags};
                KOLT_MemorySize size{};
                ASSERT_EQ(pGetMemorySize(&mode, &page, &adjust, &size, &cb), 0);
                // For every mode the output size must be a whole multiple of 65536.
                EXPECT_EQ(size.outputBytes % 65536, 0u);
                KOLT_Resolution res{};
                KOLT_Job* job = nullptr;
                ASSERT_EQ(pStartJob(&job, &mode, &page, &adjust, &res, &cb), 0) << int(key) << " " << variant;
                EXPECT_EQ(res.headOffsetA, 618);
                const char ids[4] = {1, 2, 3, 0};
                ASSERT_EQ(pStartPage(job, 37, ids), 0);
                // Two lines of 4 × 180 bytes each: ptrs[0] points at byte 0 and ptrs[1] at byte
                // 720.
                std::vector<uint8_t> lines(2 * 4 * 180);
                for (int y = 0; y < 400; y += 2) {
                    // Byte i is 0x5A where (y × 7 + i) % 5 is 0, otherwise 0. At y = 0 that is i =
                    // 0, 5, 10 and so on, and the pattern shifts with y.
                    for (size_t i = 0; i < lines.size(); ++i) lines[i] = uint8_t((y * 7 + i) % 5 ? 0 : 0x5A);
                    const uint8_t* ptrs[2] = {lines.data(), lines.data() + 4 * 180};
                    // Each record carries two lines from row y, so 200 calls stepping by 2 cover
                    // all 400 rows.
                    const KOLT_DrawRecord rec{ptrs, 180, 2, y};
                    ASSERT_EQ(pDrawData(job, &rec), 0) << y;
                }
                EXPECT_EQ(pEndPage(job), 0);
                // The second page passes 0 where the first passed 37 and draws nothing.
                ASSERT_EQ(pStartPage(job, 0, ids), 0);  // a second, empty page
                EXPECT_EQ(pEndPage(job), 0);
                pEndJob(job);
                // All allocations are back after each EndJob, not just at TearDown.
                EXPECT_TRUE(drv.live.empty());
            }
        }
    }
    // The counts cover all 120 jobs, and at least one table must have been read.
    EXPECT_EQ(drv.gets, drv.releases);
    EXPECT_GT(drv.gets, 0);
}

TEST_F(CKoltDll, AbortInTheMiddleOfAPage) {
    const KOLT_Mode mode{0x70, 2};
    const KOLT_Page page{64, 500, 4};
    const int8_t planeAdjust[4] = {};
    const KOLT_Adjust adjust{0, planeAdjust, 0};
    KOLT_Resolution res{};
    KOLT_Job* job = nullptr;
    ASSERT_EQ(pStartJob(&job, &mode, &page, &adjust, &res, &cb), 0);
    const char ids[4] = {1, 2, 3, 0};
    ASSERT_EQ(pStartPage(job, 0, ids), 0);
    // A null record is refused with 13, which leaves the page failed.
    EXPECT_EQ(pDrawData(job, nullptr), 13);
    // A failed page: the abort leaves the job to EndPage and EndJob.
    pAbortJob(job);
    // After an abort on a failed page, memory stays held until EndPage and EndJob.
    EXPECT_FALSE(drv.live.empty());
    EXPECT_EQ(pEndPage(job), 0);
    pEndJob(job);
    EXPECT_TRUE(drv.live.empty());
    // An open page: the abort ends the job.
    ASSERT_EQ(pStartJob(&job, &mode, &page, &adjust, &res, &cb), 0);
    ASSERT_EQ(pStartPage(job, 0, ids), 0);
    // With the page still open, the abort alone frees everything; neither EndPage nor EndJob
    // follows.
    pAbortJob(job);
    EXPECT_TRUE(drv.live.empty());
}

// The query export of the i386 DLL, found by its decorated name as the driver
// finds it and called from C with the callee removing its three arguments
// (stdcall); through the DLL it answers as the engine's own tests expect.
TEST_F(CKoltDll, GetValueByItsExportedName) {
    // The stdcall decoration: an underscore, the name, then @ and the argument bytes, 12 for three
    // 4-byte arguments.
    const FARPROC pfn = GetProcAddress(engine.Get(), "_KOLT_GetValue@12");
#if defined(__i386__)
    ASSERT_NE(pfn, nullptr);
    // Ordinal 508 must be the same function.
    EXPECT_EQ(pfn, GetProcAddress(engine.Get(), MAKEINTRESOURCEA(508)));
    const auto call = [&](KOLT_Job* pJob, int32_t selector, KOLT_ValueRecord* pOut) {
        const uintptr_t args[] = {reinterpret_cast<uintptr_t>(pJob), uintptr_t(selector),
                                  reinterpret_cast<uintptr_t>(pOut)};
        int cbPopped = -1;
        const int n = LumCCall(pfn, args, 3, &cbPopped);
        // A stdcall callee removes its own arguments: three of 4 bytes each.
        EXPECT_EQ(cbPopped, 12) << "selector " << selector;
        return n;
    };
    const KOLT_Mode mode{0x70, 0};
    const KOLT_Page page{64, 500, 4};
    const int8_t planeAdjust[4] = {};
    const KOLT_Adjust adjust{0, planeAdjust, 0};
    KOLT_Resolution res{};
    KOLT_Job* job = nullptr;
    ASSERT_EQ(pStartJob(&job, &mode, &page, &adjust, &res, &cb), 0);
    KOLT_ValueRecord out;
    // The record is filled with 0x5A so that any write by a refused query shows in the memcmp
    // after the page starts.
    std::memset(&out, 0x5A, sizeof out);
    const KOLT_ValueRecord before = out;
    // A null job, a null record and selector 2 are each refused with 22 before any state is looked
    // at.
    EXPECT_EQ(call(nullptr, 0, &out), 22);
    EXPECT_EQ(call(job, 0, nullptr), 22);
    EXPECT_EQ(call(job, 2, &out), 22);
    EXPECT_EQ(call(job, 1, &out), 54) << "no page open";
    EXPECT_EQ(call(job, 0, &out), 61) << "the shipped groups refuse queries";
    const char ids[4] = {1, 2, 3, 0};
    ASSERT_EQ(pStartPage(job, 0, ids), 0);
    EXPECT_EQ(call(job, 1, &out), 61);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "refusals leave the record alone";
    EXPECT_EQ(pEndPage(job), 0);
    pEndJob(job);
#else
    // Other builds export neither the decorated name nor ordinal 508.
    EXPECT_EQ(pfn, nullptr) << "exported by the i386 DLL only";
    EXPECT_EQ(GetProcAddress(engine.Get(), MAKEINTRESOURCEA(508)), nullptr);
#endif
}

}  // namespace
