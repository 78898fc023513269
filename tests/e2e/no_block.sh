#!/usr/bin/env bash
# Nothing to explain: an empty file, empty standard input, or a block of
# blank lines is said in one line by kestrin itself, before the module runs
# (so before any dialog asks for a password), and no report follows.
. "$(dirname "$0")/lib.sh"

: >"$SCRATCH/empty.sql"
printf 'select 1\n\n   \t\nfrom dual\n' >"$SCRATCH/gap.sql"

while IFS='|' read -r what args line; do
  # shellcheck disable=SC2086
  run_kestrin --yes $args
  expect_status 1 "$what"
  [ "$ERR" = "$line" ] || fail "$what: standard error is not the one line:
$ERR"
  [ -z "$OUT" ] || fail "$what printed a report"
done <<CASES
an empty file|$SCRATCH/empty.sql|kestrin: $SCRATCH/empty.sql is empty: there is no statement to explain
a blank block|$SCRATCH/gap.sql 2-3|kestrin: the block 2-3 of $SCRATCH/gap.sql holds only blanks: there is no statement to explain
a blank column block|--column $SCRATCH/gap.sql 1:10-4:12|kestrin: the block 1:10-4:12 of $SCRATCH/gap.sql holds only blanks: there is no statement to explain
CASES

# The same from standard input, which is not a terminal: no --yes needed.
STATUS=0
printf '' | "$KESTRIN_BIN" - >"$SCRATCH/out" 2>"$SCRATCH/err" || STATUS=$?
ERR=$(cat "$SCRATCH/err")
expect_status 1 "empty standard input"
[ "$ERR" = "kestrin: standard input is empty: there is no statement to explain" ] ||
  fail "empty standard input: $ERR"

finish
