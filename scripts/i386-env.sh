#!/usr/bin/env bash
# Starts or stops what the i386 tests need on an x86-64 host whose kernel runs
# no 32-bit code: the prefix of scripts/wine-env.sh (a 64-bit one: its
# wineserver serves the emulated 32-bit programs too), Wine's i386 DLLs in its
# "syswow64" folder, and qemu-i386 registered with binfmt_misc so that a test
# program's own 32-bit child processes start as well.
#   eval "$(scripts/i386-env.sh start <prefix>)"   prints the exports to use
#   scripts/i386-env.sh stop <prefix>
# The registration is made under a name of its own for each start and taken
# back by stop, so that runs side by side neither meet nor remove each other's.
set -euo pipefail
cmd="$1"; prefix="$(realpath -m "$2")"
here="$(dirname "$(realpath "$0")")"
binfmt=/proc/sys/fs/binfmt_misc
entry_file="$prefix.binfmt"
qemu="$(command -v qemu-i386 || true)"

unregister() {
    [ -f "$entry_file" ] || return 0
    local name; name="$(cat "$entry_file")"
    [ -n "$name" ] && [ -e "$binfmt/$name" ] && { echo -1 > "$binfmt/$name"; } 2>/dev/null || true
    rm -f "$entry_file"
}

register() {
    [ -n "$qemu" ] || { echo "i386-env: qemu-i386 not found" >&2; return 0; }
    if [ ! -e "$binfmt/register" ]; then
        mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
    fi
    if [ ! -w "$binfmt/register" ]; then
        echo "i386-env: binfmt_misc not writable: tests that start 32-bit child processes will fail" >&2
        return 0
    fi
    # i386 ELF executables (the magic and mask qemu's own binfmt set-up uses);
    # F: the emulator is opened now, so it serves every mount namespace.
    local name="lum-i386-$$-$RANDOM"
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo "$name" > "$entry_file"
    if ! printf '%s' ":$name:M::$magic:$mask:$qemu:F" > "$binfmt/register" 2>/dev/null; then
        rm -f "$entry_file"
        echo "i386-env: binfmt_misc registration failed: tests that start 32-bit child processes will fail" >&2
    fi
}

case "$cmd" in
start)
    unregister   # one left behind by a run that was killed
    # Registered before the prefix boots: its first boot registers the i386
    # half of the system by starting i386 programs, and a prefix booted
    # without them stays half set up (no 32-bit COM classes, no image codecs).
    register
    "$here/wine-env.sh" start "$prefix"
    # wineboot of a 64-bit Wine cannot start the 32-bit half of the set-up;
    # the i386 programs find Wine's own i386 DLLs here instead. Copies, not
    # links: Wine writes into this folder. The prefix's spooler lanes get
    # theirs too.
    dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
    if [ -d "$dlls" ]; then
        for p in "$prefix" $("$here/wine-env.sh" lanes "$prefix"); do
            wow="$p/drive_c/windows/syswow64"
            mkdir -p "$wow"
            cp -r -u "$dlls/." "$wow/"
        done
    else
        echo "i386-env: $dlls missing (wine32:i386)" >&2
    fi
    ;;
stop)
    unregister
    "$here/wine-env.sh" stop "$prefix"
    ;;
*)
    echo "usage: $0 start|stop <prefix>" >&2; exit 2
    ;;
esac
