#!/usr/bin/env bash
# Everything from a fresh Debian machine to a full test run:
# installs what is missing, builds native, x64 and x86, runs the native tests,
# the x64 tests under Wine (with Xvfb for the window tests) and the host-side
# checks of the x86 build (exports, imports).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUM_BUILD_ROOT:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" native x64 x86
jobs="$(nproc)"
status=0
ctest --test-dir "$out/native" --output-on-failure -j "$jobs" || status=1
eval "$("$root/scripts/wine-env.sh" start "$out/x64/wineprefix")"
trap '"$root/scripts/wine-env.sh" stop "$out/x64/wineprefix"' EXIT
ctest --test-dir "$out/x64" --output-on-failure -j "$jobs" --timeout 600 || status=1
ctest --test-dir "$out/x86" --output-on-failure -j "$jobs" || status=1
exit $status
