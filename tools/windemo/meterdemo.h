// The ink meters and the track bar of the window demo (meterdemo.cpp).
#pragma once
#include <windows.h>

// Shows the meter's drawing families at several levels and colours and a
// track bar, each row captured to a picture; the number of pictures missing.
int ShowInkMeters(HMODULE hRes);
