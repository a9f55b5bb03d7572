// The track bar's per-window block, its pixel mapping and its paint. Only
// the track bar's own files and its tests read it.
#pragma once
#include <windows.h>

struct CTrackBarData {
    int nThumbX = 0;         // client pixel of the thumb's centre
    int nTrackY = 0;         // client pixel of the channel
    int nSpan = 1;           // units, maximum - base
    int nMinimum = 0;        // always 0 after a range change
    int nPage = 1;           // units of a page key or a click beside the thumb
    int nTicksOn = 0;
    int nFocused = 0;
    int nDragging = 0;
    int nMark = 0;           // relative units; -1 none
    int nTickFreq = 1;       // units
    int nBase = 0;           // absolute value of relative position 0
    int nKeyHeld = 0;
    HHOOK hHook = nullptr;   // the thread's filter hook this bar is registered with
    RECT rcClient{};
    int nTrackWidth = 0;     // pixels
    int nPerUnit = 1;        // pixels per unit, or units per pixel when compressed
    int nMetricA = 0, nMetricB = 0, nMetricC = 0, nMetricD = 14, nMetricE = 10, nMetricF = 12;
    int nPos = 0;            // relative units
    int nPrevPos = 0;
    int nSpacing[3] = {};    // one extra pixel after every s-th unit; 0 adds none
    int nChannelLeftover = 0;
    int nEnabled = 1;
    int nKeyState = 0;       // 0 idle, 1 pressed, 2 repeating, 3 repeating with another key down
    int nCurrentKey = 0;
    int nLastKey = 0;
    int nCompressed = 0;
    int nNotifyPosition = 0;
    HWND hWnd = nullptr;
};

// Metrics and defaults for a client rectangle (at creation).
void InitTrackBarMetrics(CTrackBarData& d, const RECT& rcClient) noexcept;
// Recomputes pixels per unit and the spacing values for the current span.
void ComputeTrackBarMapping(CTrackBarData& d) noexcept;
// Client x of relative position i.
int TrackBarPositionX(const CTrackBarData& d, int i) noexcept;
// The relative position whose x is nearest to x.
int TrackBarNearestPosition(const CTrackBarData& d, int x) noexcept;
void PaintTrackBar(HDC hDC, const CTrackBarData& d) noexcept;
