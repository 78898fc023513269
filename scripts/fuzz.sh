#!/usr/bin/env bash
# Fuzzing by hand, for as long as one likes: builds the libFuzzer targets (the
# fuzz preset, clang; scripts/setup.sh installs it) and runs each for the time
# given, one after another. Each target starts from its seed corpus in the
# repository, fuzz/<area>/corpus/ (a handful of small inputs), copied into a
# scratch folder first so that the run never writes into the repository.
# Prints for each target the executions, the inputs it added to its copy of
# the corpus, and what it found: crashes, leaks, timeouts (an input running
# over two minutes), running out of memory. What was found is kept in
# build/fuzz/findings/<target>/; the exit status is 1 when any target found
# something, 2 on wrong usage. Slow inputs (over ten seconds) are kept and
# named too, but are no failure.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (600 when not given); TARGET names targets
# to run (fuzz_capture, fuzz_charsets, fuzz_report, fuzz_settings; all when none is named).
# KESTRIN_FUZZ_KEEP=1 keeps the scratch folder with the grown corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
if [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi

# The targets: one per folder under fuzz/, named fuzz_<what>.
declare -A area_of=()
for list in fuzz/*/CMakeLists.txt; do
  area=$(basename "$(dirname "$list")")
  while read -r target; do
    area_of[$target]=$area
  done < <(sed -n 's/^add_executable(\(fuzz_[a-z_]*\).*/\1/p' "$list")
done
if [ ${#area_of[@]} -eq 0 ]; then
  echo "no fuzz targets under fuzz/" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  targets=("$@")
  for target in "${targets[@]}"; do
    if [ -z "${area_of[$target]:-}" ]; then
      echo "unknown fuzz target $target; known: ${!area_of[*]}" >&2
      exit 2
    fi
  done
else
  mapfile -t targets < <(printf '%s\n' "${!area_of[@]}" | sort)
fi

echo "== building ${targets[*]}"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"${KESTRIN_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-fuzz.XXXXXX")
if [ "${KESTRIN_FUZZ_KEEP:-0}" = 1 ]; then
  echo "scratch folder kept: $scratch"
else
  trap 'rm -rf "$scratch"' EXIT
fi
findings_root=build/fuzz/findings

summary=()
found_any=0
for target in "${targets[@]}"; do
  area=${area_of[$target]}
  binary=build/fuzz/fuzz/$area/$target
  work=$scratch/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "fuzz/$area/corpus" ]; then
    cp -R "fuzz/$area/corpus/." "$work/corpus/"
  fi
  seeds=$(find "$work/corpus" -type f | wc -l)
  # What an earlier run found is not this run's finding.
  rm -rf "${findings_root:?}/$target"

  echo "== $target: ${seconds}s from $seeds seed input(s)"
  status=0
  # The fuzzer's own exit status says whether it stopped on a finding; every
  # kind of finding is also left as a file in the artifacts folder.
  "$binary" "$work/corpus" -max_total_time="$seconds" -timeout=120 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 || status=$?
  grep -E '^(Done |==[0-9]+==ERROR|SUMMARY)' "$work/log" | sed 's/^/   /' || true

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$work/log" | tail -n 1)
  mapfile -t artifacts < <(find "$work/artifacts" -type f | sort)
  failing=$(printf '%s\n' "${artifacts[@]}" | grep -cv '/slow-unit-' || true)
  [ ${#artifacts[@]} -gt 0 ] || failing=0
  verdict=none
  if [ ${#artifacts[@]} -gt 0 ] || [ "$status" -ne 0 ]; then
    kept=$findings_root/$target
    mkdir -p "$kept"
    cp "$work/log" "$kept/log"
    for artifact in "${artifacts[@]}"; do
      cp "$artifact" "$kept/"
    done
    if [ ${#artifacts[@]} -gt 0 ]; then
      # crash-<hash>, leak-<hash>, timeout-<hash>, oom-<hash>, slow-unit-<hash>
      verdict="$(printf '%s\n' "${artifacts[@]}" | xargs -n1 basename | sed 's/-[0-9a-f]*$//' |
        sort | uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep=", "}') in $kept"
    else
      verdict="stopped with status $status, see $kept/log"
    fi
    if [ "$failing" -gt 0 ] || [ "$status" -ne 0 ]; then
      found_any=1
    fi
  fi
  summary+=("$(printf '%-16s %12s %10s   %s' "$target" "${executions:-?}" "${added:-?}" "$verdict")")
done

echo
printf '%-16s %12s %10s   %s\n' target executions "new inputs" findings
printf '%s\n' "${summary[@]}"
if [ "$found_any" -ne 0 ]; then
  echo "fuzzing found something; reproduce with build/fuzz/fuzz/<area>/<target> <file>" >&2
  exit 1
fi
