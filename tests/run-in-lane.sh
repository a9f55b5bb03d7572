#!/usr/bin/env bash
# Starts a Windows test program (the rest of the command line) for ctest.
# A test that adds or deletes printers (LUM_SPOOLER_TEST=1, set by
# lum_spooler_tests) runs in the prefix of the spooler lane ctest gave it:
# lane 0 is the build's prefix ($WINEPREFIX), lane k "$WINEPREFIX-lane<k>"
# with a display of its own, each started by scripts/wine-env.sh. ctest names the lane in
# CTEST_RESOURCE_GROUP_<i>_SPOOLER ("id:<k>,slots:1"). Test programs only.
set -euo pipefail
if [ "${LUM_SPOOLER_TEST:-}" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then
    lane=0
    for ((i = 0; i < ${CTEST_RESOURCE_GROUP_COUNT:-0}; i++)); do
        var="CTEST_RESOURCE_GROUP_${i}_SPOOLER"
        if [ -n "${!var:-}" ]; then
            lane="${!var#id:}"
            lane="${lane%%,*}"
        fi
    done
    if ! [[ "$lane" =~ ^[0-9]+$ ]]; then
        echo "run-in-lane: ctest named no spooler lane (\"$lane\")" >&2
        exit 2
    fi
    if [ "$lane" != 0 ]; then
        export WINEPREFIX="$WINEPREFIX-lane$lane"
        # A lane whose server is not running would be booted by the test's
        # own first Wine process, without the set-up the test command gives.
        if [ ! -f "$WINEPREFIX.hold" ]; then
            echo "run-in-lane: spooler lane $lane ($WINEPREFIX) was not started: start the build's prefix with scripts/wine-env.sh (or i386-env.sh)" >&2
            exit 2
        fi
        # Its own display, which scripts/wine-env.sh wrote down ("pid :n").
        disp=""
        [ -f "$WINEPREFIX.state" ] && read -r _ disp < "$WINEPREFIX.state" || true
        [ -z "$disp" ] || export DISPLAY="$disp"
    fi
fi
exec "$@"
