// The track bar's mapping between relative positions and client pixels: a
// whole number of pixels per unit (or units per pixel when the track is
// shorter than the range) with the pixels that do not divide evenly spread
// by up to three spacing values.
#include "dialogs/trackbardata.h"

void InitTrackBarMetrics(CTrackBarData& d, const RECT& rcClient) noexcept {
    d.rcClient = rcClient;
    const bool fLarge = rcClient.bottom - rcClient.top > 22;
    d.nMetricA = fLarge ? 0 : 2;
    d.nMetricB = fLarge ? 0 : 3;
    d.nMetricC = fLarge ? 0 : 4;
    d.nMetricD = fLarge ? 14 : 8;
    d.nMetricE = fLarge ? 10 : 6;
    d.nMetricF = fLarge ? 12 : 7;
    d.nTrackY = 10 - d.nMetricB;
    ComputeTrackBarMapping(d);
    d.nThumbX = TrackBarPositionX(d, d.nPos);
}

void ComputeTrackBarMapping(CTrackBarData& d) noexcept {
    const int N = d.nSpan < 1 ? 1 : d.nSpan;   // a span below one would divide by zero
    int W = (d.rcClient.right - d.rcClient.left) - d.nMetricD - d.nMetricE;
    d.nTrackWidth = W;
    if (W < 1) W = 1;   // a control narrower than its margins still maps every unit
    int nLeftover;
    if (W < N) {
        d.nCompressed = 1;
        d.nPerUnit = N / (W + 1) + 1;   // the smallest k with N / k not above W
        nLeftover = W - N / d.nPerUnit;
    } else {
        d.nCompressed = 0;
        d.nPerUnit = W / N;
        nLeftover = W % N;
    }
    d.nSpacing[0] = d.nSpacing[1] = d.nSpacing[2] = 0;
    d.nChannelLeftover = 0;
    for (int& s : d.nSpacing) {
        if (nLeftover <= 0) break;
        if (nLeftover == 1) {
            d.nChannelLeftover = 1;   // one pixel shortens the channel instead
            break;
        }
        s = N / nLeftover;
        if (s < 1) s = 1;
        while (N / s > nLeftover) ++s;
        nLeftover -= N / s;
    }
}

int TrackBarPositionX(const CTrackBarData& d, int i) noexcept {
    const int k = d.nPerUnit < 1 ? 1 : d.nPerUnit;
    int x = d.nCompressed ? (i - i % k) / k : i * k;
    x += d.nMetricF + d.rcClient.left;
    for (int s : d.nSpacing)
        if (s > 0) x += i / s;
    return x;
}

int TrackBarNearestPosition(const CTrackBarData& d, int x) noexcept {
    const int N = d.nSpan < 1 ? 1 : d.nSpan;
    if (x <= TrackBarPositionX(d, 0)) return 0;
    if (x >= TrackBarPositionX(d, N)) return N;
    int lo = 0, hi = N;   // x(lo) < x <= ... x(hi) > x: find the last position at or left of x
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (TrackBarPositionX(d, mid) <= x) lo = mid;
        else hi = mid;
    }
    const int nLeft = x - TrackBarPositionX(d, lo), nRight = TrackBarPositionX(d, hi) - x;
    return nLeft < nRight ? lo : hi;   // a tie goes to the higher position
}
