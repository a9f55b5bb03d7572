// The troubleshooting guide and the double-sided notice of the window demo
// (waitdemo.cpp).
#pragma once
#include <windows.h>

// Runs the real guide on the resource library's guide pages and the real
// double-sided notice for a simulated waiting job, in both layouts, and
// captures each; the number of pictures missing.
int ShowWaitDialogs(HMODULE hRes);
