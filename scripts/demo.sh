#!/usr/bin/env bash
# Everything from a fresh Debian machine to the demo: installs what is missing,
# builds the x64 deliverables and runs the demo host under Wine, which shows
# what the system does today (see README).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUM_BUILD_ROOT:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" x64 >/dev/null
eval "$("$root/scripts/wine-env.sh" start "$out/x64/wineprefix")"
trap '"$root/scripts/wine-env.sh" stop "$out/x64/wineprefix"' EXIT
cd "$out/x64/bin"
shopt -s nullglob
demos=(*demo*.exe)
if ((${#demos[@]} == 0)); then
    echo "no demo programs built yet"
    exit 1
fi
for d in "${demos[@]}"; do
    echo "===== $d"
    /usr/lib/wine/wine64 "./$d" "$@" </dev/null
done
