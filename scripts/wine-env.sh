#!/usr/bin/env bash
# Starts or stops what the Windows tests need: a persistent wineserver with a
# booted private prefix, and Xvfb on a free display.
#   eval "$(scripts/wine-env.sh start <prefix>)"   prints the exports to use
#   scripts/wine-env.sh stop <prefix>
set -euo pipefail
cmd="$1"; prefix="$(realpath -m "$2")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mshtml=;mscoree="
state="$prefix.state"
case "$cmd" in
start)
    mkdir -p "$prefix"
    disp=""
    if command -v Xvfb >/dev/null; then
        for n in $(seq 90 140); do
            [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
            pid=$!
            for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
            if kill -0 "$pid" 2>/dev/null; then disp=":$n"; echo "$pid" > "$state"; break; fi
        done
    fi
    [ -n "$disp" ] && export DISPLAY="$disp"
    # Wine's service processes must not inherit our pipes, or the caller waits
    # forever; a server that already runs for this prefix is reused.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
    # No window manager runs on Xvfb: unmanaged windows get Wine's own frames
    # and captions (pictures show them), and hiding a window does not wait
    # two seconds for a window manager that never answers.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
    echo "export WINEPREFIX='$prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mshtml=;mscoree='"
    [ -n "$disp" ] && echo "export DISPLAY='$disp'"
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    if [ -f "$state" ]; then kill "$(cat "$state")" 2>/dev/null || true; rm -f "$state"; fi
    ;;
esac
