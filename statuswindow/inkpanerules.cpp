/*
 * Reads a status record into the gauge's level array and display state. No record, an ink count
 * that differs from the model's, or shut-off mode 2 all leave the defaults: no status and
 * GAUGE_NOSTATUS. Otherwise an error byte of 253 or more makes the levels unusable. The ink-end
 * word then picks the state.
 */
#include "statuswindow/inkpanerules.h"

#include <algorithm>

CGaugeStatus GaugeStatusFrom(const StatusBuff* pSb, int nInkColors) noexcept {
    CGaugeStatus r;
    if (!pSb || pSb->byInkCount != nInkColors || pSb->nShutOffMode == 2) return r;
    r.fNoStatus = false;
    // The loop bound is held to both the record's level capacity and the array slots from element
    // 2 on. A claimed count of 200 therefore reads only what fits.
    const int nInks = std::clamp(nInkColors, 0,
                                 std::min<int>(LUM_STATUS_MAX_INKS, static_cast<int>(kInkLevelArraySize) - 2));
    for (int i = 0; i < nInks; ++i) {
        // The first error byte wins. For example, {40, 254, 253, 50} gives 254.
        if (pSb->byInkLevel[i] >= 253) {
            r.nCode = pSb->byInkLevel[i];
            break;
        }
    }
    if (r.nCode == 0) {
        r.fLevelsUsable = true;
        r.levels[0] = nInks + 1;
        for (int i = 0; i < nInks; ++i) {
            const int v = pSb->byInkLevel[i];
            // An empty cartridge still shows a sliver, so it reads as a level.
            r.levels[i + 2] = v > 100 ? 100 : (v == 0 ? 1 : v);
        }
    }
    // Bits 0x14 mean out and bits 0x0A mean low. For example, 20 gives out and 10 gives low, while
    // other bits such as 1 leave the gauge ready. Without usable levels, 253 gives the error
    // without an icon and other codes give the plain error. A zero word gives ready even when an
    // error code was found.
    const unsigned w = pSb->wInkEnd;
    if (w == 0) r.nState = GAUGE_READY;
    else if (r.fLevelsUsable) r.nState = (w & 0x14) ? GAUGE_OUT : (w & 0x0A) ? GAUGE_LOW : GAUGE_READY;
    else r.nState = r.nCode == 253 ? GAUGE_ERROR_NOICON : GAUGE_ERROR;
    return r;
}
