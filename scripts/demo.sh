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
# Demos that show windows write each one as a PNG here (Wine sees / as Z:).
pictures="$out/x64/demo-pictures"
mkdir -p "$pictures"
export LUM_PICTURE_DIR="Z:$pictures"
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
echo "===== pictures of the windows shown: $pictures"
