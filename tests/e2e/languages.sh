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

# The language of the boxes: from --lang or the locale (ru... is Russian),
# in UTF-8 on a UTF-8 locale: here the box that refuses a user name with an
# apostrophe.
refusal() {
  local variables=$1
  shift
  # shellcheck disable=SC2086
  env $variables "$KESTRIN_BIN" --yes --user="a'b" "$@" "$SCRATCH/payroll.sh" 2>&1 >/dev/null |
    sed -n 3p
}
english="The user name must not be empty or contain blanks or apostrophes"
expect_in "$(refusal "LC_ALL= LANG=C.UTF-8")" "$english" "English by default"
expect_in "$(refusal "LC_ALL= LANG=ru_RU.UTF-8" --lang=eng)" "$english" "English asked for"
russian_file="$(dirname "$KESTRIN_BIN")/kestrin_rus.lng"
if [ -f "$russian_file" ] && command -v iconv >/dev/null; then
  # Message 17 of the Russian file, in UTF-8.
  russian=$(grep '^"' "$russian_file" | sed -n '18s/^"\(.*\)"\r\{0,1\}$/\1/p' |
    iconv -f CP866 -t UTF-8)
  expect_in "$(refusal "LC_ALL= LC_CTYPE=C.UTF-8 LANG=ru_RU.UTF-8")" "| $russian |" \
    "Russian from the locale"
  expect_in "$(refusal "LC_ALL= LC_CTYPE=C.UTF-8 LANG=C" --lang=rus)" "| $russian |" \
    "Russian asked for"
  # A UTF-8 locale named but not installed is still UTF-8.
  expect_in "$(refusal "LC_ALL= LC_CTYPE= LANG=ru_RU.UTF-8")" "| $russian |" \
    "Russian from a locale that is not installed"
  # Elsewhere the bytes of the file stay as they are.
  expect_in "$(refusal "LC_ALL=C" --lang=rus | iconv -f CP866 -t UTF-8)" "| $russian |" \
    "Russian in another locale"
else
  fail "no Russian language file beside $KESTRIN_BIN"
fi

finish
