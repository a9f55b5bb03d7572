// What the dialog tests wait for before they look at a dialog a script
// drives (test programs only).
#pragma once
#include <windows.h>

#include "tests/winharness/winharness.h"

namespace dialogtest {

// The script's newest dialog is on screen and has painted itself: nothing
// of it is left to paint, so a probe or a capture reads what it drew.
inline bool ShownAndPainted(winharness::CUiScript& s) {
    const HWND h = s.Dialog();
    return h && IsWindowVisible(h) && !GetUpdateRect(h, nullptr, FALSE);
}

}  // namespace dialogtest
