#!/usr/bin/env bash
# The failures a user meets first: a wrong password, a table that does not
# exist. Each shows Oracle's error in one box, and no report follows.
. "$(dirname "$0")/lib.sh"

common=(--yes --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1)

KESTRIN_PASSWORD=lion run_kestrin "${common[@]}" "$EXAMPLES/grades.sql"
expect_status 1 "wrong password"
expect_in "$ERR" "| Oracle error while connecting as scott" "wrong password"
expect_in "$ERR" "ORA-01017" "wrong password"
expect_not_in "$ERR" "Explaining the statement..." "wrong password"
[ -z "$OUT" ] || fail "wrong password printed a report"

printf 'select ename\n  from no_such_table\n where empno = 7839\n' >"$SCRATCH/unknown.sql"
KESTRIN_PASSWORD=tiger run_kestrin "${common[@]}" "$SCRATCH/unknown.sql"
expect_status 1 "unknown table"
expect_in "$ERR" "| Oracle error" "unknown table"
expect_in "$ERR" "ORA-00942" "unknown table"
# What was sent follows the box, as the module captured it.
expect_in "$ERR" "-> OK
kestrin: the statement as sent: select ename  from no_such_table  where empno = 7839" \
  "unknown table"
[ -z "$OUT" ] || fail "unknown table printed a report"
expect_no_reports_left "unknown table"

# A statement Oracle cannot parse: the comment marker left in the SQL's own
# quotes cut the line, and what was sent shows it.
printf "select ename\n  from emp where ename = 'a--b'\n" >"$SCRATCH/cut.sql"
KESTRIN_PASSWORD=tiger run_kestrin "${common[@]}" "$SCRATCH/cut.sql"
expect_status 1 "cut statement"
expect_in "$ERR" "kestrin: the statement as sent: select ename  from emp where ename = 'a" \
  "cut statement"

# Without a password, on a run without a terminal, the logon box is followed
# by how to give one.
run_kestrin "${common[@]}" "$EXAMPLES/grades.sql"
expect_status 1 "no password"
expect_in "$ERR" "-> OK
kestrin: no password was given: set KESTRIN_PASSWORD" "no password"

# No client library: where kestrin looked, what to set, and the default.
while IFS='|' read -r what args variables places; do
  # shellcheck disable=SC2086
  env $variables KESTRIN_PASSWORD=tiger "$KESTRIN_BIN" "${common[@]}" $args "$EXAMPLES/grades.sql" \
    >"$SCRATCH/out" 2>"$SCRATCH/err" && STATUS=0 || STATUS=$?
  ERR=$(cat "$SCRATCH/err")
  expect_status 1 "$what"
  line=$(grep '^kestrin: no usable Oracle client library' "$SCRATCH/err" || true)
  expect_in "$line" "($places)" "$what"
  expect_in "$line" "--oci-library=PATH" "$what"
  expect_in "$line" "LD_LIBRARY_PATH" "$what"
  expect_in "$line" "ORACLE_HOME" "$what"
  expect_in "$line" "kestrin uses the demo database" "$what"
done <<CASES
a library named|--oci-library=$SCRATCH/none.so||tried $SCRATCH/none.so
the installed one|--oci-library=installed|LD_LIBRARY_PATH=$SCRATCH ORACLE_HOME=$SCRATCH/oh|tried libclntsh.so and its versioned names on LD_LIBRARY_PATH ($SCRATCH) and the system's library path, then $SCRATCH/oh/lib
CASES

# Too long: the module's box, then the length and the limit.
{ printf 'select '; head -c 40000 /dev/zero | tr '\0' 'a'; printf '\nfrom dual\n'; } >"$SCRATCH/long.sql"
{ for _ in $(seq 1 40); do head -c 1000 /dev/zero | tr '\0' 'b'; echo; done; } >"$SCRATCH/lines.sql"
KESTRIN_PASSWORD=tiger run_kestrin "${common[@]}" "$SCRATCH/lines.sql"
expect_status 1 "too long"
expect_in "$ERR" "The statement is too long" "too long"
expect_in "$ERR" "-> OK
kestrin: the captured statement is 40039 characters long; Kestrin explains at most 31998" \
  "too long"
KESTRIN_PASSWORD=tiger run_kestrin "${common[@]}" "$SCRATCH/long.sql"
expect_in "$ERR" "kestrin: the captured statement is longer than 31998 characters" "a line too long"

# A call set named wrongly in the environment is refused at once, as the
# option is.
KESTRIN_OCI_API=bogus KESTRIN_PASSWORD=tiger run_kestrin "${common[@]}" "$EXAMPLES/grades.sql"
expect_status 2 "KESTRIN_OCI_API=bogus"
[ "$ERR" = "kestrin: KESTRIN_OCI_API takes v7, current or auto, not 'bogus'" ] ||
  fail "KESTRIN_OCI_API=bogus: $ERR"

# The dialog refusing its input comes back; with --yes it is cancelled.
KESTRIN_PASSWORD=tiger run_kestrin --yes --user="a b" "$EXAMPLES/grades.sql"
expect_status 1 "refused user"
expect_in "$ERR" "The user name must not be empty or contain blanks or apostrophes" "refused user"
expect_in "$ERR" "the dialog came back after its input was refused" "refused user"
expect_not_in "$ERR" "Connecting to Oracle..." "refused user"

finish
