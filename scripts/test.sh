#!/usr/bin/env bash
# The whole test run, from a fresh machine: installs what is missing, builds
# the native module and tests (debug, under AddressSanitizer and
# UndefinedBehaviorSanitizer), runs them, builds the native release preset
# (as the README's Build section has it), builds both Windows DLLs and checks
# them, packages each module for each architecture and checks every zip, runs
# the Windows modules' scenarios under Wine (64-bit, and 32-bit where the
# emulation can be set up), and gives each fuzz target a short run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== native debug build and tests"
cmake --preset debug >/dev/null
cmake --build build/debug -j"$jobs"
ctest --test-dir build/debug --output-on-failure -j"$jobs"

echo "== native release build"
cmake --preset release >/dev/null
cmake --build build/release -j"$jobs"

echo "== Windows builds"
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$jobs"
done
tests/wine/check-dll.sh build/win32/module/kestrin.dll i686
tests/wine/check-dll.sh build/win64/module/kestrin.dll x86_64
tests/wine/check-dll.sh build/win32/module/kestrin3.dll i686 native
tests/wine/check-dll.sh build/win64/module/kestrin3.dll x86_64 native

echo "== packages (FAR 1.7x x86, FAR 3 x86 and x64, FAR 3 x64 1.x)"
cmake --build build/win32 --target package
cmake --build build/win64 --target package
tests/wine/check-package.sh build/win32 build/win64

if [ -x tests/wine/run-wine-tests.sh ]; then
  echo "== Wine tests"
  tests/wine/run-wine-tests.sh
fi

if ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  echo "== fuzz targets, short runs"
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j"$jobs"
  # From each target's seed corpus, in a scratch copy; longer runs by hand
  # with scripts/fuzz.sh SECONDS.
  KESTRIN_BUILD_JOBS=$jobs scripts/fuzz.sh 20
fi

echo "== all tests passed"
