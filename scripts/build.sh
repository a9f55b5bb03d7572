#!/usr/bin/env bash
# Configures and builds the three builds under build/ (or $LUM_BUILD_ROOT).
# Usage: scripts/build.sh [x64|x86|native ...] [-- ninja targets]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUM_BUILD_ROOT:-$root/build}"
kinds=(); targets=()
while (($#)); do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    kinds+=("$1"); shift
done
((${#kinds[@]})) || kinds=(native x64 x86)
werror=OFF; [ "${CI:-}" = "true" ] && werror=ON
for k in "${kinds[@]}"; do
    if [ ! -f "$out/$k/build.ninja" ]; then
        cmake -S "$root" -B "$out/$k" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$k.cmake" -DLUM_WERROR=$werror >/dev/null
    fi
    ninja -C "$out/$k" "${targets[@]}"
done
