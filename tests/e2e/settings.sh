#!/usr/bin/env bash
# Where the settings go: values given on the command line serve one run;
# with --save the file kestrin chooses gets the confirmed dialog's values,
# and a save that does not reach the file is said in one warning line (the
# module itself stays silent).
. "$(dirname "$0")/lib.sh"

export KESTRIN_PASSWORD=tiger
common=(--yes --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1)
warning="kestrin: warning: the settings could not be saved"

# The file chosen: KESTRIN_REGISTRY, else below XDG_CONFIG_HOME, else below
# the home folder, whose folders are made as needed.
while IFS='|' read -r variables file; do
  (
    unset KESTRIN_REGISTRY XDG_CONFIG_HOME
    export HOME="$SCRATCH/home"
    # shellcheck disable=SC2086
    [ -z "$variables" ] || export $variables
    run_kestrin "${common[@]}" --save "$EXAMPLES/grades.sql"
    expect_status 0 "settings with '$variables'"
    expect_not_in "$ERR" "$warning" "settings with '$variables'"
    grep -q '^"User"="scott"$' "$file" 2>/dev/null ||
      fail "settings with '$variables': $file does not hold the user"
    [ "$failures" -eq 0 ]
  ) || failures=$((failures + 1))
done <<CASES
KESTRIN_REGISTRY=$SCRATCH/chosen.reg|$SCRATCH/chosen.reg
XDG_CONFIG_HOME=$SCRATCH/xdg|$SCRATCH/xdg/kestrin/registry.reg
|$SCRATCH/home/.config/kestrin/registry.reg
CASES

# A damaged settings file is kept as a copy before it is replaced; with every
# copy's name taken, nothing can be saved. The command still runs.
printf 'not a registry file\n' >"$KESTRIN_REGISTRY"
for i in '' $(seq 1 99); do
  : >"$KESTRIN_REGISTRY.damaged${i:+.$i}"
done
run_kestrin "${common[@]}" --save "$EXAMPLES/grades.sql"
expect_status 0 "unsaved settings"
expect_in "$ERR" "$warning in $KESTRIN_REGISTRY" "unsaved settings"
[ "$(grep -c "$warning" "$SCRATCH/err")" -eq 1 ] || fail "unsaved settings: not one warning line"
[ "$(cat "$KESTRIN_REGISTRY")" = "not a registry file" ] || fail "the damaged file was changed"
expect_same "$EXPECTED/grades.txt" "$SCRATCH/out" "unsaved settings' report"

# Without --save the command line's values serve this run only: the file is
# not made, and values saved before stay as they were.
rm -f "$KESTRIN_REGISTRY"*
run_kestrin "${common[@]}" --comments='#,--' "$EXAMPLES/grades.sql"
expect_status 0 "a run's own values"
[ ! -e "$KESTRIN_REGISTRY" ] || fail "a run's own values were saved:
$(cat "$KESTRIN_REGISTRY")"
run_kestrin "${common[@]}" --save --user=scott "$EXAMPLES/grades.sql"
run_kestrin "${common[@]}" --user=adams --comments='#,--' --plan-table=mine "$EXAMPLES/grades.sql"
for value in '"User"="scott"' '"EndLineComments"="//,--"' '"PlanTable"="plan_table"'; do
  grep -qxF "$value" "$KESTRIN_REGISTRY" || fail "the saved $value was changed:
$(cat "$KESTRIN_REGISTRY")"
done
# The next run without options has the saved values again: the comments of
# C source are cut at //.
printf 'select ename -- who\n  from emp // the table\n' >"$SCRATCH/c.sql"
KESTRIN_PASSWORD=tiger run_kestrin --yes "$SCRATCH/c.sql"
expect_status 0 "the saved values again"
expect_in "$OUT" " from emp
" "the saved values again"
expect_not_in "$OUT" "the table" "the saved values again"
expect_no_reports_left "a run's own values"

# A dialog that is not confirmed saves nothing, and says nothing about it.
run_kestrin --yes --user="a b" "$EXAMPLES/grades.sql"
expect_status 1 "refused dialog"
expect_not_in "$ERR" "$warning" "refused dialog"

finish
