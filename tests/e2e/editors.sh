#!/usr/bin/env bash
# The editor recipes of console/README.md: vim's (run headless on a visual
# selection) and VS Code's task command (run as VS Code runs it, with the
# selection and the file's extension in its environment) give the report.
. "$(dirname "$0")/lib.sh"

command -v vim >/dev/null || { echo "vim is not installed"; exit 77; }

export KESTRIN_PASSWORD=tiger
EDITORS="$KESTRIN_SOURCE/console/editors"
# The recipes run `kestrin` from the PATH.
mkdir "$SCRATCH/bin"
ln -s "$(cd "$(dirname "$KESTRIN_BIN")" && pwd)/$(basename "$KESTRIN_BIN")" "$SCRATCH/bin/kestrin"
export PATH="$SCRATCH/bin:$PATH"
options="--user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1"

# vim -es on the C example: lines 11 to 16 selected with V, then :Kestrin.
run_vim() {
  local file=$1 first=$2 last=$3 filetype=$4
  STATUS=0
  vim -es -N -u NONE -i NONE \
    -c "let g:kestrin_options = '$options'" \
    -c "source $EDITORS/kestrin.vim" \
    -c "set filetype=$filetype" \
    -c "exe \"normal! ${first}GV${last}G\\<Esc>\"" \
    -c "'<,'>Kestrin" -c "qa!" "$file" >"$SCRATCH/out" 2>"$SCRATCH/err" || STATUS=$?
  ERR=$(cat "$SCRATCH/err")
}
run_vim "$EXAMPLES/payroll.c" 11 16 c
expect_status 0 "vim on a C file"
expect_same "$EXPECTED/payroll.txt" "$SCRATCH/out" "vim on a C file"

# A Java file: the + between the string pieces is skipped too.
cat >"$SCRATCH/Payroll.java" <<'SOURCE'
class Payroll {
  static final String QUERY =
      "SELECT e.ename, e.sal " +  // who
      "  FROM emp e " +           // the demo's table
      " WHERE e.sal > 1000";      // leave out the trainees
}
SOURCE
run_vim "$SCRATCH/Payroll.java" 3 5 java
expect_status 0 "vim on a Java file"
expect_in "$(cat "$SCRATCH/out")" "SELECT STATEMENT" "vim on a Java file"
expect_not_in "$(sed '/^$/q' "$SCRATCH/out")" "+" "vim on a Java file's statement"

# VS Code's task: its command, with what VS Code puts into its environment.
if command -v python3 >/dev/null; then
  command=$(python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["tasks"][0]["command"])' "$EDITORS/vscode-tasks.json")
  STATUS=0
  KESTRIN_SELECTION=$(sed -n 3,5p "$SCRATCH/Payroll.java") KESTRIN_EXTENSION=.java \
    bash -c "$command" >"$SCRATCH/out" 2>"$SCRATCH/err" || STATUS=$?
  expect_status 0 "VS Code's task"
  expect_in "$(cat "$SCRATCH/out")" "SELECT STATEMENT" "VS Code's task"
  expect_not_in "$(sed '/^$/q' "$SCRATCH/out")" "+" "VS Code's task's statement"
else
  echo "python3 is not installed: VS Code's task is not checked"
fi
expect_no_reports_left "editors"

finish
