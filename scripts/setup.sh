#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and
# this machine lacks. Safe to run again: it installs only what is missing.
# (The demo needs much less: scripts/demo.sh installs its own few.)
#
# The 32-bit Wine pass needs wine32, an i386 package (so the i386
# architecture is added to dpkg first), and qemu-user-static, through which
# the kernel runs 32-bit programs when it cannot itself; the emulator's
# binfmt_misc registration is made (as root) by tests/wine/i386-emulation.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev clang
          libclang-rt-14-dev clang-format mingw-w64 wine64 qemu-user-static unzip tmux less vim)
i386_packages=(wine32:i386)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

scripts/install-packages.sh "${packages[@]}"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (for wine32)"
  if ! "${sudo_cmd[@]}" dpkg --add-architecture i386; then
    echo "setup: cannot add the i386 architecture; the 32-bit Wine pass will be skipped" >&2
  fi
fi
if dpkg --print-foreign-architectures | grep -qx i386; then
  scripts/install-packages.sh "${i386_packages[@]}"
fi

if [ "$(id -u)" -eq 0 ]; then
  if ! reason=$(tests/wine/i386-emulation.sh); then
    echo "setup: 32-bit programs cannot run here ($reason); the 32-bit Wine pass will be skipped" >&2
  fi
fi
