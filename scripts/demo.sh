#!/usr/bin/env bash
# The plugin from a terminal, against the demo database: installs the few
# packages the demo needs when they are missing (a C++ compiler, CMake, make,
# and less to page the report), builds the console host alone (a release
# build in build/demo, without the tests and their libraries) and explains
# the SQL statement in the C string of examples/payroll.c (lines 11 to 16).
# It says each step as it goes, and shows the build's own progress. The
# report shows in $PAGER (default less) on a terminal, and is printed
# otherwise.
#
#   scripts/demo.sh                 the dialog confirmed for you (user scott)
#   scripts/demo.sh --interactive   the dialog on the terminal: type the
#                                   password, tiger, and press Enter
# Any further arguments go to kestrin (see kestrin --help).
#
# The demo database is a simulation of an Oracle server, not Oracle.
set -euo pipefail
cd "$(dirname "$0")/.."

interactive=0
if [ "${1-}" = "--interactive" ] || [ "${1-}" = "-i" ]; then
  interactive=1
  shift
fi

# Each step in one line on standard error, so that a printed report stays
# alone on standard output.
say() { echo "demo: $*" >&2; }

example=examples/payroll.c
lines=11-16

say "checking for the packages the demo needs (cmake, g++, make, less)"
scripts/install-packages.sh cmake g++ make less >&2
say "configuring the build in build/demo (release, the console host only)"
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF >/dev/null
say "building the console host, the module and the demo database (a minute the first time)"
cmake --build build/demo -j"$(nproc)" --target kestrin >&2
say "built: build/demo/console/kestrin"

# The demo keeps its settings apart from the user's own.
export KESTRIN_REGISTRY="${KESTRIN_REGISTRY:-$PWD/build/demo/demo-registry.reg}"
kestrin=(build/demo/console/kestrin --user=scott --alias= --plan-table=plan_table
         --build=1 --drop=0 --auto-disconnect=1)

say "explaining the SQL in the C string of $example, lines $lines, against the demo"
say "database (a simulation of an Oracle server, not Oracle):"
sed -n "${lines/-/,}p" "$example" | sed 's/^/      /' >&2

if [ "$interactive" -eq 1 ]; then
  say "in the dialog, type the demo user's password, tiger, into the Password field"
  say "(Tab moves to it) and press Enter; q closes the report, Esc leaves kestrin."
  if [ -t 0 ]; then
    read -r -p "demo: press Enter to open the dialog " _
  fi
  exec "${kestrin[@]}" "$@" "$example" "$lines"
fi
export KESTRIN_PASSWORD="${KESTRIN_PASSWORD-tiger}"
exec "${kestrin[@]}" --yes "$@" "$example" "$lines"
