#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, when missing.
set -euo pipefail
pkgs=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-x86-64
      binutils-mingw-w64-i686 wine wine64 xvfb x11-utils cmake ninja-build googletest libbenchmark-dev
      clang libclang-rt-14-dev valgrind python3
      # the i386 tests: Wine's 32-bit loader and DLLs, a 32-bit host C library (scripts/i386-env.sh)
      wine32:i386 gcc-multilib)
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
update=0
# Wine's 32-bit half comes from the i386 architecture; the emulator that runs
# it from backports (Debian 12's own qemu-user 7.2 cannot run it).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386; update=1
fi
. /etc/os-release
backports="${VERSION_CODENAME:-bookworm}-backports"
if ! grep -rqs -- "$backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $backports" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        $SUDO tee "/etc/apt/sources.list.d/$backports.sources" >/dev/null
    update=1
fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
qemu_ok=0
if dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q "install ok installed" &&
   dpkg --compare-versions "$(dpkg-query -W -f='${Version}' qemu-user)" ge 1:10; then
    qemu_ok=1
fi
if ((${#missing[@]})) || ((!qemu_ok)); then
    update=1
fi
((update)) && $SUDO apt-get update -qq
apt_install() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt_install "${missing[@]}"
fi
if ((!qemu_ok)); then
    # Without its recommended binfmt package: the tests register the emulator
    # only while they run (scripts/i386-env.sh).
    echo "installing: qemu-user from $backports"
    apt_install -t "$backports" qemu-user
fi
