// A caller of the engine for tests: heap, scanners, output and tables through
// the callback table, with counters and injected failures. The callbacks carry
// no context, so the host in use is process-wide (tests run one at a time).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/kolt_api.h"

using KoltTables = std::map<uint32_t, std::vector<uint8_t>>;

// The generated tables (kolttab's set, or the tiny model's).
KoltTables LoadTableDir(const std::string& dir, const std::vector<uint32_t>& ids);
KoltTables ShippedTables();
KoltTables TinyTables();
// "= id" sections of hex bytes with "#" comments.
KoltTables ReadHexFixture(const std::string& path);

class CTestHost {
public:
    CTestHost();
    ~CTestHost();
    CTestHost(const CTestHost&) = delete;
    CTestHost& operator=(const CTestHost&) = delete;

    KOLT_Callbacks callbacks{};
    KoltTables tables;
    int failAllocAt = 0;       // the n-th Alloc (1-based) returns null; 0 = never
    int allocCalls = 0;
    std::map<void*, uint32_t> live;
    uint64_t liveBytes = 0;        // bytes of the live blocks
    uint64_t peakLiveBytes = 0;    // the most liveBytes has been
    int badFrees = 0;
    int getTableCalls = 0;
    int releaseCalls = 0;
    std::multiset<const uint8_t*> outstanding;
    int badReleases = 0;
    std::vector<uint8_t> output;
    bool refuseWrites = false;
    int findFirstOverride = -999;  // when not -999 FindFirstData returns it
    int findLastOverride = -999;
    int callbackCalls = 0;         // every callback call

    static CTestHost* Current();
    // The current host's size of table id (0 when it has none), for the loader's bounded seam.
    static uint32_t TableBytes(uint32_t id);
};

// Ends a job from any state as its caller must (a failed page through EndPage
// and EndJob, an open job or page through AbortJob) and clears the handle.
void KoltTestCloseJob(KOLT_Job*& job);

// A mode, page and adjust record valid for the shipped tables.
struct CJobArgs {
    KOLT_Mode mode{0x70, 0};
    KOLT_Page page{64, 200, 4};
    int8_t planeAdjust[16] = {};
    KOLT_Adjust adjust{0, planeAdjust, 0};
    KOLT_Resolution resolution{};
};
