// The gauge form's reading of a status record, as a table.
#include <gtest/gtest.h>

#include <vector>

#include "statuswindow/inkpanerules.h"

namespace {

// The ink count is taken from the vector's size, and each level is truncated to a byte. This lets
// the tests mismatch the count against the model's colour count.
StatusBuff Record(std::vector<int> levels, int inkEnd, int shutOff = 0) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.byInkCount = static_cast<uint8_t>(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) sb.byInkLevel[i] = static_cast<uint8_t>(levels[i]);
    sb.wInkEnd = static_cast<uint16_t>(inkEnd);
    sb.nShutOffMode = shutOff;
    return sb;
}

}  // namespace

// The minimum column runs through InkLevelMinimum. When no levels are usable, the array stays all
// zero and the minimum reads the start value of 100.
TEST(GaugeStatus, FromTheRecord) {
    struct Case {
        const char* name;
        std::vector<int> levels;
        int inkEnd, shutOff, inkColors;
        bool noStatus, usable;
        int code, state, minimum;
    };
    // "over 100" shows that 180, 252 and 101 are capped at 100. "empty shows 1" shows that a 0
    // byte reads as 1. The ink-end values 10 and 20 carry the low and out bits.
    const Case cases[] = {
        {"ready", {35, 8, 60, 90}, 0, 0, 4, false, true, 0, GAUGE_READY, 8},
        {"empty shows 1", {0, 50, 50, 50}, 10, 0, 4, false, true, 0, GAUGE_LOW, 1},
        {"out", {30, 0, 50, 50}, 20, 0, 4, false, true, 0, GAUGE_OUT, 1},
        {"over 100", {180, 252, 101, 100}, 0, 0, 4, false, true, 0, GAUGE_READY, 100},
        {"unreadable", {40, 253, 50, 50}, 20, 0, 4, false, false, 253, GAUGE_ERROR_NOICON, 100},
        {"other error", {40, 254, 253, 50}, 20, 0, 4, false, false, 254, GAUGE_ERROR, 100},
        {"error, no ink end", {40, 255, 50, 50}, 0, 0, 4, false, false, 255, GAUGE_READY, 100},
        {"three inks for four", {40, 50, 60}, 0, 0, 4, true, false, 0, GAUGE_NOSTATUS, 100},
        {"shut-off mode 2", {40, 50, 60, 70}, 0, 2, 4, true, false, 0, GAUGE_NOSTATUS, 100},
        {"unknown ink-end bits", {40, 50, 60, 70}, 1, 0, 4, false, true, 0, GAUGE_READY, 40},
    };
    for (const Case& c : cases) {
        const StatusBuff sb = Record(c.levels, c.inkEnd, c.shutOff);
        const CGaugeStatus g = GaugeStatusFrom(&sb, c.inkColors);
        EXPECT_EQ(g.fNoStatus, c.noStatus) << c.name;
        EXPECT_EQ(g.fLevelsUsable, c.usable) << c.name;
        EXPECT_EQ(g.nCode, c.code) << c.name;
        EXPECT_EQ(g.nState, c.state) << c.name;
        EXPECT_EQ(InkLevelMinimum(g.levels), c.minimum) << c.name;
    }
    const CGaugeStatus none = GaugeStatusFrom(nullptr, 4);
    EXPECT_TRUE(none.fNoStatus);
    EXPECT_EQ(none.nState, GAUGE_NOSTATUS);
}

// The record and the model both claim 200 inks, far past the array. The count stored in element 0
// must stay within the array, so the minimum of 70 comes only from slots that exist.
TEST(GaugeStatus, InkCountBeyondTheArrayReadsOnlyWhatFits) {
    StatusBuff sb;
    InitStatusBuff(sb);
    sb.nShutOffMode = 0;
    sb.byInkCount = 200;   // as the record claims, matched by a broken profile
    for (auto& v : sb.byInkLevel) v = 70;
    const CGaugeStatus g = GaugeStatusFrom(&sb, 200);
    EXPECT_TRUE(g.fLevelsUsable);
    EXPECT_LE(g.levels[0], static_cast<int>(kInkLevelArraySize) - 1);
    EXPECT_EQ(InkLevelMinimum(g.levels), 70);
}
