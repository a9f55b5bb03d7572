/*
 * Implements the host callbacks the engine is given for tests: allocation, copy, fill, zero-byte
 * scans, output writes and table lending. Each callback counts its calls on the one host the
 * constructor registers in a global, because the callbacks take no host argument. Allocated blocks
 * are kept in a map from pointer to size, and lent tables in a set, so frees or releases of
 * unknown pointers are counted as bad and the destructor frees whatever is left. A later host
 * replaces the global, and its destructor clears it. Table sets are read from per-id binary files
 * in a directory or from a hex text fixture.
 */
#include "engine/test_host.h"

#include "engine/kolt_job.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Set by the constructor and cleared by the destructor; every callback dereferences it, so
// callbacks must only run while a host exists.
CTestHost* g_pHost = nullptr;

void* KOLT_CALL HostAlloc(uint32_t size) {
    CTestHost* h = g_pHost;
    ++h->callbackCalls;
    ++h->allocCalls;
    // failAllocAt counts from 1 over all Alloc calls, and 0 turns it off; for example failAllocAt
    // = allocCalls + 1 fails exactly the next call, which still counts.
    if (h->failAllocAt != 0 && h->allocCalls == h->failAllocAt) return nullptr;
    // A zero-size request gets one byte so the block has its own pointer to track.
    void* p = std::malloc(size ? size : 1);
    // Fresh blocks hold a pattern, never zero by luck: the engine must not read
    // what it did not write or zero (its rings are not zeroed when allocated).
    if (p) std::memset(p, 0xA5, size);
    h->live[p] = size;
    h->liveBytes += size;
    if (h->liveBytes > h->peakLiveBytes) h->peakLiveBytes = h->liveBytes;
    return p;
}
void KOLT_CALL HostReserved() { std::abort(); }  // never called by the engine
void KOLT_CALL HostFree(void* p) {
    CTestHost* h = g_pHost;
    ++h->callbackCalls;
    const auto it = h->live.find(p);
    if (it == h->live.end()) {
        ++h->badFrees;
        return;
    }
    // Subtracting the recorded size keeps liveBytes equal to the sum of the live map, and
    // peakLiveBytes its high-water mark.
    h->liveBytes -= it->second;
    h->live.erase(it);
    std::free(p);
}
void KOLT_CALL HostCopy(void* d, const void* s, uint32_t n) {
    ++g_pHost->callbackCalls;
    std::memcpy(d, s, n);
}
void KOLT_CALL HostFill(void* p, int32_t v, uint32_t n) {
    ++g_pHost->callbackCalls;
    std::memset(p, v, n);
}
int32_t KOLT_CALL HostFindFirst(const uint8_t* b, int32_t n) {
    ++g_pHost->callbackCalls;
    // -999 means no override; any other value is returned as the extent, whatever the bytes hold.
    if (g_pHost->findFirstOverride != -999) return g_pHost->findFirstOverride;
    int32_t i = 0;
    while (i < n && b[i] == 0) ++i;
    return i;
}
int32_t KOLT_CALL HostFindLast(const uint8_t* b, int32_t n) {
    ++g_pHost->callbackCalls;
    if (g_pHost->findLastOverride != -999) return g_pHost->findLastOverride;
    int32_t i = 0;
    while (i < n && b[n - 1 - i] == 0) ++i;
    return i;
}
uint8_t KOLT_CALL HostWrite(void*, const uint8_t* b, uint32_t n, int32_t) {
    ++g_pHost->callbackCalls;
    // A return of 0 tells the engine the write was refused, and refused bytes are not added to
    // output.
    if (g_pHost->refuseWrites) return 0;
    g_pHost->output.insert(g_pHost->output.end(), b, b + n);
    return 1;
}
const uint8_t* KOLT_CALL HostGetTable(void*, uint32_t id) {
    CTestHost* h = g_pHost;
    ++h->callbackCalls;
    ++h->getTableCalls;
    auto it = h->tables.find(id);
    if (it == h->tables.end()) return nullptr;
    // A private copy of exactly the table's size, so a read past its end is caught.
    auto* p = static_cast<uint8_t*>(std::malloc(it->second.size() ? it->second.size() : 1));
    std::memcpy(p, it->second.data(), it->second.size());
    // Only pointers in this set may be released, so double or foreign releases are counted in
    // badReleases instead of freed.
    h->outstanding.insert(p);
    return p;
}
void KOLT_CALL HostReleaseTable(void*, const uint8_t* p) {
    CTestHost* h = g_pHost;
    ++h->callbackCalls;
    ++h->releaseCalls;
    auto it = h->outstanding.find(p);
    if (it == h->outstanding.end()) {
        ++h->badReleases;
        return;
    }
    h->outstanding.erase(it);
    std::free(const_cast<uint8_t*>(p));
}

}  // namespace

CTestHost::CTestHost() {
    g_pHost = this;
    callbacks.Alloc = HostAlloc;
    callbacks.Reserved1 = HostReserved;
    callbacks.Free = HostFree;
    callbacks.Copy = HostCopy;
    callbacks.Reserved2 = HostReserved;
    callbacks.Fill = HostFill;
    callbacks.FindFirstData = HostFindFirst;
    callbacks.FindLastData = HostFindLast;
    callbacks.Write = HostWrite;
    callbacks.GetTable = HostGetTable;
    callbacks.ReleaseTable = HostReleaseTable;
    callbacks.Reserved3 = HostReserved;
}

uint32_t CTestHost::TableBytes(uint32_t id) {
    auto it = g_pHost->tables.find(id);
    return it == g_pHost->tables.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

void KoltTestCloseJob(KOLT_Job*& job) {
    if (!job) return;
    // A failed page is ended the way a caller must: EndPage (state 3 -> 4), then EndJob.
    if (job->state == KOLT_STATE_PAGE_INPUT) KOLT_EndPage(job);
    if (job->state == KOLT_STATE_PAGE_FAILED) KOLT_EndJob(job);
    else KOLT_AbortJob(job);
    job = nullptr;
}

CTestHost::~CTestHost() {
    for (auto& [p, n] : live) std::free(p);
    for (const uint8_t* p : outstanding) std::free(const_cast<uint8_t*>(p));
    g_pHost = nullptr;
}

CTestHost* CTestHost::Current() { return g_pHost; }

KoltTables LoadTableDir(const std::string& dir, const std::vector<uint32_t>& ids) {
    KoltTables t;
    for (uint32_t id : ids) {
        std::ifstream f(dir + "/" + std::to_string(id) + ".bin", std::ios::binary);
        if (!f) throw std::runtime_error("missing table " + std::to_string(id) + " in " + dir);
        t[id].assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return t;
}

KoltTables ShippedTables() { return LoadTableDir(KOLT_TABLE_DIR, {256, 257, 100, 112, 113, 114, 115, 116, 117, 118, 208, 209, 210, 211}); }
KoltTables TinyTables() { return LoadTableDir(std::string(KOLT_TABLE_DIR) + "/tiny", {256, 257, 1}); }

KoltTables ReadHexFixture(const std::string& path) {
    std::ifstream f(path);
    if (!f) throw std::runtime_error("missing fixture " + path);
    KoltTables t;
    std::vector<uint8_t>* cur = nullptr;
    std::string line;
    while (std::getline(f, line)) {
        // Text from '#' to the end of the line is a comment.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string tok;
        while (in >> tok) {
            // The token "=" followed by an id starts that table; each later hex token appends one
            // byte to it.
            if (tok == "=") {
                uint32_t id = 0;
                in >> id;
                cur = &t[id];
                continue;
            }
            cur->push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
        }
    }
    return t;
}
