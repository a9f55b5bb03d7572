#!/usr/bin/env bash
# Everything from a fresh Debian machine to a full test run:
# installs what is missing, builds native, x64 and x86, runs the native tests,
# the x64 tests under Wine (with Xvfb for the window tests), then the x86 tests
# (i386 programs under Wine's 32-bit loader, emulated: scripts/i386-env.sh) and
# the host-side checks of the x86 build (exports, imports). Ends with one
# summary line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUM_BUILD_ROOT:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" native x64 x86
jobs="$(nproc)"
status=0 passed=0 failed=0
# Test waits end when their condition holds; their budgets (tests/waitbudget.h)
# scale with LUM_TEST_TIME_SCALE, which a slow machine may raise. The emulated
# i386 programs start and compute several times slower: their run takes three
# times the factor.
scale="${LUM_TEST_TIME_SCALE:-1}"
if ! awk -v s="$scale" 'BEGIN { exit !(s + 0 >= 1) }'; then
    echo "LUM_TEST_TIME_SCALE must be a number of 1 or more (is \"$scale\")" >&2
    exit 2
fi
scale_x86="$(awk -v s="$scale" 'BEGIN { print s * 3 }')"
# ctest's own limit per test grows with the factor too.
timeout="$(awk -v s="$scale" 'BEGIN { printf "%d", 900 * s }')"
# The i386 programs get a prefix of their own and the emulator registered for
# their child processes only while they run; both go when the script ends.
start_i386_env() {
    trap '"$root/scripts/i386-env.sh" stop "$out/x86/wineprefix"; "$root/scripts/wine-env.sh" stop "$out/x64/wineprefix"' EXIT
    eval "$("$root/scripts/i386-env.sh" start "$out/x86/wineprefix")"
}
run_ctest() {   # run_ctest <build kind> [ctest args]
    local kind="$1"; shift
    [ "$kind" != x86 ] || start_i386_env
    local log="$out/$kind/ctest-summary.log"
    # ctest shares out what its configure wrote in test-resources.json by
    # itself: the spooler lanes, and the slots of the emulated build's
    # longest entries.
    ctest --test-dir "$out/$kind" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" || status=1
    # A server that went away leaves its programs waiting: say so plainly.
    [ "$kind" = native ] || "$root/scripts/wine-env.sh" check "$out/$kind/wineprefix" || status=1
    local line total nfail
    line="$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)"
    if [ -n "$line" ]; then
        nfail="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")"
        total="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")"
        passed=$((passed + total - nfail)); failed=$((failed + nfail))
        ((nfail == 0)) || status=1
    fi
}
run_ctest native
eval "$("$root/scripts/wine-env.sh" start "$out/x64/wineprefix")"
trap '"$root/scripts/wine-env.sh" stop "$out/x64/wineprefix"' EXIT
LUM_TEST_TIME_SCALE="$scale" run_ctest x64 --timeout "$timeout"
LUM_TEST_TIME_SCALE="$scale_x86" run_ctest x86 --timeout "$timeout"
echo "summary: $passed passed, $failed failed"
exit $status
