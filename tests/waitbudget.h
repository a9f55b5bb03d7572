// How long the tests and the demo wait, in one place (test programs and the
// demo only; nothing here ships in a deliverable).
//
// A wait returns as soon as what it waits for holds; its budget is only how
// long a failing run goes on before it gives up. So a budget is generous,
// named by what is waited for, and never written as a number where the wait
// is: a passing run pays nothing for it, and a busy machine gets the room it
// needs. One factor scales every budget: the environment variable
// LUM_TEST_TIME_SCALE (a number, 1 or more; the test command sets it for the
// emulated i386 run, and anyone can raise it on a slow machine).
//
// A time that the system itself defines (a timer's period, an end after n
// ticks, a pause between repeats) is no budget: a test keeps its lower bound
// exact and widens only its upper bound, by a scaled slack (WithSlack).
#pragma once
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

namespace lumtest {

using Ms = uint32_t;

// The factor from LUM_TEST_TIME_SCALE, read once per process; anything that
// is not a number of at least 1 counts as 1, so budgets never shrink.
inline double TimeScale() noexcept {
    static const double s_dScale = [] {
        const char* psz = std::getenv("LUM_TEST_TIME_SCALE");
        if (!psz || !*psz) return 1.0;
        char* pEnd = nullptr;
        const double d = std::strtod(psz, &pEnd);
        return pEnd && *pEnd == '\0' && d >= 1.0 && d <= 1000.0 ? d : 1.0;
    }();
    return s_dScale;
}

// A base time on an idle machine, scaled (at most about 49 days).
inline Ms Scaled(Ms nBaseMs) noexcept {
    const double d = double(nBaseMs) * TimeScale();
    return d >= 4.0e9 ? Ms(4000000000u) : Ms(d);
}

// ------------------------------------------------------------ budgets

// What follows at once from the test's own step: a posted message handled, a
// worker's answer, a file or key written, a program told to end ending.
inline Ms QuickMs() noexcept { return Scaled(5000); }
// A window or a program: a dialog opens or ends, a started program is up
// and ready, a status window takes in a new printer state (its status
// thread reads once a second), a script of a few steps on one window.
inline Ms WindowMs() noexcept { return Scaled(20000); }
// A walk through several printer states or windows in a row, or several
// programs started at once.
inline Ms WalkMs() noexcept { return Scaled(60000); }
// A soak: many rounds of a whole window or job run in one wait.
inline Ms SoakMs() noexcept { return Scaled(240000); }
// How long a test watches for something that must not happen. It is paid
// in full by every passing run, so it is short; it is scaled so that a slow
// machine gives a fault the same chance to show.
inline Ms QuietMs() noexcept { return Scaled(1500); }

// An upper bound of a time the system defines: the exact time and a slack
// that scales; the lower bound stays the exact time.
inline Ms WithSlack(Ms nExactMs, Ms nSlackBaseMs) noexcept { return nExactMs + Scaled(nSlackBaseMs); }

// ------------------------------------------------------------ pacing (no budgets)

// How often a poll looks again, and the period of a window script's timer.
constexpr Ms kPollMs = 20;
constexpr Ms kTickMs = 40;
// The demo's pictures only: a shown window's first paints and animation
// frames land before it is captured. Tests wait for conditions instead.
constexpr Ms kPictureSettleMs = 250;

inline void Pause(Ms nMs) {
#ifdef _WIN32
    Sleep(nMs);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
#endif
}

// Polls until the check holds (true) or the budget is spent (false); the
// check runs once more at the end, so a late truth still counts.
inline bool WaitUntil(const std::function<bool()>& fnCheck, Ms nBudgetMs) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nBudgetMs);
    for (;;) {
        if (fnCheck()) return true;
        if (std::chrono::steady_clock::now() >= tEnd) return fnCheck();
        Pause(kPollMs);
    }
}

}  // namespace lumtest
