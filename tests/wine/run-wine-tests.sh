#!/usr/bin/env bash
# The Windows modules' end-to-end scenarios under Wine, twice, each against
# test hosts laid out as FAR 3 is on that architecture (the 1.x kestrin.dll
# under a host that is FAR 3 hosting a 1.x plugin, then the native
# kestrin3.dll under a host that is FAR 3 hosting a native one):
#   - the 64-bit kestrin.dll (64-bit FAR 3) under wine64, and
#   - the 32-bit kestrin.dll (FAR 1.7x, 32-bit FAR 3) and kestrin3.dll under
#     32-bit Wine, which this machine runs through qemu-i386;
# each proves calling conventions, export names and record offsets.
# Each pass copies the test hosts, kestrin.dll and its language file into one
# folder, kestrin3.dll and FAR 3's language files into its Kestrin\ subfolder
# (FAR 3 reads a plugin's .lng files from the DLL's folder), with the client
# libraries where the modules cannot find them: the
# simulated server built as OCIW32.dll in v7/, built as oci.dll in current/,
# and a library lacking a call as OCIW32-incomplete.dll. The host puts copies
# beside itself as each scenario needs, and plays every scenario once with
# each call set of the client (OCIW32.dll's version-7 calls, then oci.dll's
# current calls). The pass makes and boots a fresh WINEPREFIX in a step of
# its own, runs the host once in it (all scenarios in that one Wine process,
# since a Wine start is slow under the emulation), and removes the prefix
# afterwards.
#
# KESTRIN_WINE_PASSES ("64 32" by default) names the passes to run, for a
# quicker look at one of them by hand.
#
# A 32-bit pass that cannot run here (no wine32, no emulation, not root) is
# reported as skipped, never as passed; with KESTRIN_REQUIRE_WINE32=1 a skip
# is a failure. Once the emulation runs 32-bit programs, a Wine that cannot
# make its prefix or start the host fails the pass: that is how a broken
# 32-bit host or DLL shows. Exit status: non-zero when a pass failed.
set -euo pipefail
cd "$(dirname "$0")/../.."

export WINEDEBUG=-all
# No Mono or Gecko installer prompts while a prefix is made, and no desktop
# menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# The guest address space qemu-i386 gives each 32-bit Wine process: the 2 GiB
# a 32-bit Windows program has, plus 16 MiB above it for the stack qemu gives
# the guest. Wine tries to reserve every free 64 KiB block above
# 2 GiB for itself, and qemu 7.2 answers each try by searching its whole
# guest space; with the default 4 GiB that costs about a minute of CPU in
# every process start (making a prefix starts about a dozen), with this
# space a second or two. Native (64-bit) Wine processes ignore it.
export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0x81000000}

jobs=${KESTRIN_JOBS:-2}
passes=" ${KESTRIN_WINE_PASSES:-64 32} "
limit=${KESTRIN_WINE_TIMEOUT:-1200}
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-wine.XXXXXX")
current_prefix=""

# prefix_pids PREFIX: the processes started for PREFIX (Wine passes its Unix
# environment on to every Windows process, emulated ones included).
prefix_pids() {
  local prefix=$1 dir
  for dir in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$prefix" || continue
    echo "${dir#/proc/}"
  done
}

stop_wineserver() {
  [ -n "$current_prefix" ] || return 0
  WINEPREFIX=$current_prefix "$wineserver" -k >/dev/null 2>&1 || true
  WINEPREFIX=$current_prefix timeout 60 "$wineserver" -w >/dev/null 2>&1 || true
  # Anything the server did not take down (a process stuck in the emulator)
  # must not outlive the pass.
  local left
  left=$(prefix_pids "$current_prefix")
  [ -z "$left" ] || kill -9 $left 2>/dev/null || true
  current_prefix=""
}

cleanup() {
  stop_wineserver
  rm -rf "$work"
}
trap cleanup EXIT

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$jobs" --target kestrin-wine-host kestrin-far3-host >/dev/null
}

# make_prefix NAME PREFIX WINEARCH LOADER: makes a fresh prefix in a step of
# its own, so that the host starts in a finished one. Left to the host's own
# start, making the prefix would race the host: Wine stops waiting for it
# after five minutes, and a host started into a half-made prefix cannot even
# load kernel32.dll. Returns non-zero when no prefix was made in time.
make_prefix() {
  local name=$1 prefix=$2 arch=$3 loader=$4
  # Any program starts the boot that makes the prefix (wineboot.exe, in
  # processes of its own); a small one keeps the step cheap.
  WINEPREFIX=$prefix WINEARCH=$arch timeout --kill-after=30 "$limit" \
    "$loader" hostname.exe >"$work/$name-prefix.log" 2>&1 || true
  # The server ends once the boot's processes have, after saving the
  # registry into the prefix.
  WINEPREFIX=$prefix timeout "$limit" "$wineserver" -w || return 1
  [ -f "$prefix/system.reg" ] && [ -f "$prefix/user.reg" ] &&
    [ -e "$prefix/drive_c/windows/system32/kernel32.dll" ]
}

# run_host NAME PREFIX WINEARCH LOADER FOLDER HOST: runs one test host
# in the pass's prefix and prints its lines; returns 0 when it ran every
# scenario and all passed, otherwise non-zero after saying why.
run_host() {
  local name=$1 prefix=$2 arch=$3 loader=$4 folder=$5 host=$6
  local log=$work/$name-$host.log rc=0 start
  start=$(date +%s)
  # A Wine that hangs under the emulation must not hold up the run forever.
  # Into a file, not a pipe: the system processes the host's start brings
  # up inherit its output and would hold a pipe open after the host ended.
  WINEPREFIX=$prefix WINEARCH=$arch timeout --kill-after=30 "$limit" \
    "$loader" "$folder/$host.exe" >"$log" 2>&1 || rc=$?
  # Lines "qemu: uncaught target signal 11" in it come from Wine's system
  # processes, which can crash under the emulation while Wine shuts them
  # down; the host's own result is its exit status and closing line.
  cat "$log"
  echo "-- $name pass: $host ran in $(($(date +%s) - start)) s, exit status $rc"
  # No first line: Wine could not start the host. No closing line: a fault
  # or the time limit stopped it.
  if ! grep -q '^host: ' "$log"; then
    echo "-- $name pass: Wine could not start $host"
    rc=1
  elif ! grep -Eq '^[0-9]+ passed, [0-9]+ failed' "$log"; then
    echo "-- $name pass: $host stopped before its last scenario"
    [ "$rc" -ne 0 ] || rc=1
  fi
  return "$rc"
}

# run_pass NAME PRESET WINEARCH LOADER: prints the hosts' lines and the
# pass's times; returns 0 when both hosts ran every scenario and all passed,
# otherwise non-zero after saying why.
run_pass() {
  local name=$1 preset=$2 arch=$3 loader=$4
  local folder=$work/$name prefix=$work/$name-prefix
  mkdir -p "$folder/v7" "$folder/current" "$folder/Kestrin"
  cp "build/$preset/tests/wine/kestrin-wine-host.exe" "build/$preset/module/kestrin.dll" \
    "build/$preset/tests/wine/OCIW32-incomplete.dll" lang/kestrin_eng.lng "$folder/"
  cp "build/$preset/tests/wine/kestrin-far3-host.exe" "$folder/"
  cp "build/$preset/module/kestrin3.dll" lang/far3/*.lng "$folder/Kestrin/"
  cp "build/$preset/oracle-sim/OCIW32.dll" "$folder/v7/"
  cp "build/$preset/oracle-sim/oci.dll" "$folder/current/"

  current_prefix=$prefix
  local start made rc=0
  start=$(date +%s)
  if make_prefix "$name" "$prefix" "$arch" "$loader"; then
    made=$(date +%s)
    echo "-- $name pass: prefix made in $((made - start)) s"
    local host
    for host in kestrin-wine-host kestrin-far3-host; do
      run_host "$name" "$prefix" "$arch" "$loader" "$folder" "$host" || rc=1
    done
  else
    echo "-- $name pass: no usable prefix after $(($(date +%s) - start)) s; Wine said:"
    tail -n 5 "$work/$name-prefix.log"
    rc=1
  fi
  stop_wineserver
  rm -rf "$prefix"
  return "$rc"
}

# record_pass LABEL NAME PRESET WINEARCH LOADER: runs a pass and notes its
# outcome in the summary.
record_pass() {
  local label=$1
  shift
  if run_pass "$@"; then
    summary+=("$label pass: passed")
  else
    summary+=("$label pass: FAILED")
    failed=1
  fi
}

failed=0
summary=()

echo "-- building the Windows test host, module and simulated server (win64, win32)"
[[ $passes != *" 64 "* ]] || build win64
[[ $passes != *" 32 "* ]] || build win32

if [[ $passes == *" 64 "* ]]; then
  echo "== Wine, 64-bit pass (wine64)"
  if [ ! -x /usr/lib/wine/wine64 ]; then
    echo "wine64 is not installed: run scripts/setup.sh" >&2
    exit 1
  fi
  record_pass 64-bit wine64 win64 win64 /usr/lib/wine/wine64
fi

if [[ $passes == *" 32 "* ]]; then
  echo "== Wine, 32-bit pass (wine32 under qemu-i386)"
  if reason=$(tests/wine/i386-emulation.sh); then
    record_pass 32-bit wine32 win32 win32 /usr/lib/wine/wine
  else
    echo "32-bit pass SKIPPED, not run: $reason"
    summary+=("32-bit pass: SKIPPED (not run): $reason")
    if [ "${KESTRIN_REQUIRE_WINE32:-0}" = 1 ]; then
      failed=1
    fi
  fi
fi

echo "== Wine summary"
printf '   %s\n' "${summary[@]}"
exit "$failed"
