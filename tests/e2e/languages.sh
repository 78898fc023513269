#!/usr/bin/env bash
# The skip symbols and comment markers that --help gives for program source
# capture the statement from each language's strings: the plan is made, and
# the report's statement is the SQL alone.
. "$(dirname "$0")/lib.sh"

export KESTRIN_PASSWORD=tiger
common=(--yes --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1)
statement="SELECT e.ename, e.sal FROM emp e WHERE e.sal > 1000"

cat >"$SCRATCH/Payroll.java" <<'SOURCE'
class Payroll {
  static final String QUERY =
      "SELECT e.ename, e.sal " +  // who
      "  FROM emp e " +           // the demo's table
      " WHERE e.sal > 1000";      // leave out the trainees
}
SOURCE
cat >"$SCRATCH/payroll.py" <<'SOURCE'
# The payroll query.
QUERY = ("SELECT e.ename, e.sal "  # who
         "  FROM emp e "           # the demo's table
         " WHERE e.sal > 1000")    # leave out the trainees
SOURCE
cat >"$SCRATCH/payroll.sh" <<'SOURCE'
#!/bin/sh
query="SELECT e.ename, e.sal
         FROM emp e
        WHERE e.sal > 1000"  # leave out the trainees
SOURCE
cat >"$SCRATCH/payroll.cpp" <<'SOURCE'
const char* const kQuery =
    "SELECT e.ename, e.sal "  // who
    "  FROM emp e "           // the demo's table
    " WHERE e.sal > 1000;";   // leave out the trainees
SOURCE

# The stream block from the first double quote on line FIRST to the last one
# on line LAST of FILE.
quoted_block() {
  awk -v first="$2" -v last="$3" '
    NR == first { from = index($0, "\"") }
    NR == last  { to = length($0); while (substr($0, to, 1) != "\"") to-- }
    END { printf "%d:%d-%d:%d\n", first, from, last, to }' "$1"
}

# The statement as the report echoes it, its lines joined and its blanks
# collapsed.
echoed_statement() {
  sed '/^$/q' "$SCRATCH/out" | tr '\n' ' ' | tr -s ' ' | sed 's/^ //; s/ $//'
}

# Each case gives its own values, which serve that run only.
while IFS='|' read -r name file block skip comments; do
  [ -n "$block" ] || block=$(quoted_block "$SCRATCH/$file" 2 4)
  run_kestrin "${common[@]}" --skip-symbols="$skip" --comments="$comments" \
    "$SCRATCH/$file" "$block"
  expect_status 0 "$name"
  expect_in "$OUT" "SELECT STATEMENT" "$name"
  [ "$(echoed_statement)" = "$statement" ] ||
    fail "$name: the statement was captured as '$(echoed_statement)'"
done <<'CASES'
Java|Payroll.java|3-5|"\;+|//,--
C++|payroll.cpp|2-4|"\;|//,--
Python|payroll.py||"\;|#,--
shell|payroll.sh||"\;|#,--
CASES
expect_no_reports_left "languages"

finish
