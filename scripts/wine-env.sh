#!/usr/bin/env bash
# Starts or stops what the Windows tests need: a persistent wineserver with a
# booted private prefix, and Xvfb on a free display.
#   eval "$(scripts/wine-env.sh start <prefix>)"   prints the exports to use
#   scripts/wine-env.sh check <prefix>   fails, saying so, if the server of
#                                        that start has ended
#   scripts/wine-env.sh stop <prefix>
#   scripts/wine-env.sh lanes <prefix>   prints the prefix's spooler lanes
# A build's prefix comes with the spooler lanes its configure wrote down in
# <prefix>.lanes (a number n: lanes 1 to n-1 are the prefixes
# <prefix>-lane<k>, lane 0 is the prefix itself; tests/run-in-lane.sh): start,
# check and stop take them along. Each lane has a display of its own: windows
# of two wineservers on one display take the X focus from each other (a menu
# of one closes when the other shows a window).
set -euo pipefail
cmd="$1"; prefix="$(realpath -m "$2")"
self="$(realpath "$0")"
lanes() {
    local n=1 k
    [ -f "$prefix.lanes" ] && read -r n < "$prefix.lanes" || true
    [[ "$n" =~ ^[0-9]+$ ]] || n=1
    for ((k = 1; k < n; k++)); do echo "$prefix-lane$k"; done
}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mshtml=;mscoree="
state="$prefix.state"
server_log="$prefix.server.log" server_pid_file="$prefix.server"
# The wineserver serving this prefix: the one whose environment names it.
server_pid() {
    local p
    for p in $(pgrep -x wineserver64 2>/dev/null; pgrep -x wineserver 2>/dev/null); do
        if { tr '\0' '\n' < "/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
            echo "$p"; return 0
        fi
    done
    return 0
}
# A new Xvfb on a free display, written to the state file given ("pid :n").
new_display() {
    local n lock pid
    command -v Xvfb >/dev/null || return 1
    for n in $(seq 90 190); do
        lock="/tmp/.X$n-lock"
        # A server that was killed leaves its lock and socket behind:
        # a lock whose process is gone frees the slot.
        if [ -f "$lock" ] && ! kill -0 "$(tr -d ' ' < "$lock" 2>/dev/null)" 2>/dev/null; then
            rm -f "$lock" "/tmp/.X11-unix/X$n" 2>/dev/null || true
        fi
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "$lock" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then echo "$pid :$n" > "$1"; return 0; fi
    done
    return 1
}
# Reads the live display of a state file into disp; false when it has none.
live_display() {
    local pid="" d=""
    [ -f "$1" ] && read -r pid d < "$1" || true
    [ -n "$pid" ] && [ -n "$d" ] && kill -0 "$pid" 2>/dev/null && disp="$d"
}
case "$cmd" in
start)
    mkdir -p "$prefix"
    disp=""
    # A second start for the prefix reuses its display: a new one would leave
    # the first Xvfb running unowned and the desktop on the old display.
    live_display "$state" || { new_display "$state" && live_display "$state"; } || true
    if [ -n "$disp" ]; then export DISPLAY="$disp"; else echo "wine-env: no display for Xvfb: window tests will fail" >&2; fi
    # The lanes boot beside the prefix itself, each on its own display, which
    # is found here, one after the other, so that no two starts race for one.
    lane_pids=()
    for lane in $(lanes); do
        ( disp=""; live_display "$lane.state" || new_display "$lane.state" ) || true
        bash "$self" start "$lane" >/dev/null &
        lane_pids+=($!)
    done
    # Wine's service processes must not inherit our pipes, or the caller waits
    # forever; a server that already runs for this prefix is reused. What the
    # server says before it ends (a failed check of its own) is kept: every
    # program it serves hangs or ends when it goes.
    wineserver -p </dev/null >/dev/null 2>>"$server_log" || true
    # The first process of a server boots the prefix itself (creating it when
    # new); a second, explicit "wineboot -i" beside it starts a second service
    # manager, which then disagrees about what runs and starts rpcss twice.
    /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
    server_pid > "$server_pid_file"
    # No window manager runs on Xvfb: unmanaged windows get Wine's own frames
    # and captions (pictures show them), and hiding a window does not wait
    # two seconds for a window manager that never answers.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
    # Wine starts its desktop (explorer.exe) and RPC service (rpcss.exe) on
    # demand and ends the desktop soon after its last user: every test would
    # meet that start (seconds on a busy machine). A small holder starts both
    # now and stays a desktop user until the server is stopped.
    hold_src="$(dirname "$(realpath "$0")")/wine-hold.c"
    hold_exe="$prefix.hold.exe" ready="$prefix.hold.ready"
    if [ ! -f "$hold_exe" ] || [ "$hold_src" -nt "$hold_exe" ]; then
        x86_64-w64-mingw32-gcc -O1 -municode -o "$hold_exe" "$hold_src" -ladvapi32
    fi
    if ! { [ -f "$prefix.hold" ] && kill -0 "$(cat "$prefix.hold")" 2>/dev/null; }; then
        rm -f "$ready"
        /usr/lib/wine/wine64 "$hold_exe" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
        echo $! > "$prefix.hold"
        for _ in $(seq 600); do [ -s "$ready" ] && break; sleep 0.1; done
        [ -s "$ready" ] || echo "wine-env: desktop and RPC service did not come up in 60 s" >&2
    fi
    for p in "${lane_pids[@]}"; do wait "$p" || true; done
    echo "export WINEPREFIX='$prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mshtml=;mscoree='"
    [ -n "$disp" ] && echo "export DISPLAY='$disp'"
    ;;
check)
    ok=0
    for lane in $(lanes); do bash "$self" check "$lane" || ok=1; done
    pid="$(cat "$server_pid_file" 2>/dev/null || true)"
    if [ -n "$pid" ] && [ "$(server_pid)" != "$pid" ]; then
        echo "wine-env: the wineserver of $prefix (pid $pid) ended while its programs ran; what it wrote:" >&2
        tail -n 20 "$server_log" >&2 2>/dev/null || true
        ok=1
    fi
    exit $ok
    ;;
lanes)
    lanes
    ;;
stop)
    for lane in $(lanes); do bash "$self" stop "$lane" || true; done
    wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -f "$prefix.hold" "$prefix.hold.ready" "$server_pid_file"
    if [ -f "$state" ]; then
        read -r pid _ < "$state" || true
        [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
        rm -f "$state"
    fi
    ;;
esac
