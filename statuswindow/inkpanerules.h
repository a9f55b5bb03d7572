// What the gauge form of the ink pane makes of a status record: the level
// array and the gauge's display state.
#pragma once
#include "monitor/statusbuff.h"
#include "statuswindow/inkgauge.h"

struct CGaugeStatus {
    bool fNoStatus = true;      // no record, a different ink count, or shut-off mode 2
    bool fLevelsUsable = false;
    int nCode = 0;              // the first level byte of 253 or more
    InkLevelArray levels{};
    int nState = GAUGE_NOSTATUS;
};

// nInkColors is the model's ink colour count; only that many levels are
// read, and never more than the record or the level array holds.
CGaugeStatus GaugeStatusFrom(const StatusBuff* pSb, int nInkColors) noexcept;
