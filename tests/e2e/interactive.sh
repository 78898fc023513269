#!/usr/bin/env bash
# kestrin on a terminal: tmux runs it, keys are typed into the dialog and the
# boxes, and the screen is read back.
. "$(dirname "$0")/lib.sh"

command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
command -v less >/dev/null || { echo "less is not installed"; exit 77; }

socket="kestrin-e2e-$$"
tmx() { tmux -L "$socket" "$@"; }
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$SCRATCH"' EXIT

export PAGER=less

# Variables set for kestrin alone, as NAME=value.
run_env=()

# Starts kestrin with the arguments in a fresh 100x30 terminal; its exit
# status lands in $SCRATCH/status, the terminal's modes before and after it
# in $SCRATCH/modes-before and $SCRATCH/modes-after. The shell around it
# outlives a Ctrl+C, which kestrin gets as it would from a shell's prompt.
start() {
  rm -f "$SCRATCH/status" "$SCRATCH/modes-before" "$SCRATCH/modes-after"
  local command
  command=$(printf '%q ' env "${run_env[@]}" "$KESTRIN_BIN" "$@")
  tmx -f /dev/null new-session -d -x 100 -y 30 -s e2e \
    "trap : INT; stty -g >'$SCRATCH/modes-before'; $command; s=\$?; stty -g >'$SCRATCH/modes-after'; echo \$s >'$SCRATCH/status'"
  tmx set-option -t e2e remain-on-exit on >/dev/null
}

screen() { tmx capture-pane -p -t e2e 2>/dev/null || true; }
# The screen with the lines scrolled off it: once kestrin has ended, tmux may
# move what its pane showed into the history.
screen_and_history() { tmx capture-pane -p -S - -t e2e 2>/dev/null || true; }

# Waits until TEXT is on the screen (at most 20 s, checked every 0.1 s).
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    case "$(screen)" in *"$1"*) return 0 ;; esac
    sleep 0.1
  done
  fail "$2: '$1' never showed; the screen:
$(screen)"
  return 1
}

# Waits until TEXT has left the screen.
wait_gone() {
  local i
  for ((i = 0; i < 200; i++)); do
    case "$(screen)" in *"$1"*) ;; *) return 0 ;; esac
    sleep 0.1
  done
  fail "$2: '$1' stayed on the screen:
$(screen)"
  return 1
}

# Waits (at most 20 s) for kestrin to end.
wait_exit() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$SCRATCH/status" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits for kestrin to end and checks its exit status, and that the terminal
# has the modes it had before; the session goes.
expect_exit() {
  wait_exit || true
  local status
  status=$(cat "$SCRATCH/status" 2>/dev/null || echo "none")
  [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1"
  cmp -s "$SCRATCH/modes-before" "$SCRATCH/modes-after" ||
    fail "$2: the terminal's modes were not given back"
  tmx kill-session -t e2e 2>/dev/null || true
}

keys() { tmx send-keys -t e2e "$@"; }

# --- The dialog: drawn whole, a refused input, the dialog again, Esc -------
start --user=scott "$EXAMPLES/grades.sql"
if wait_for "{ Explain }" "dialog"; then
  shown=$(screen)
  for text in "= Kestrin =" "Alias" "scott              User" "Password" "Plan table" \
              "[x] Auto disconnect" "[x] Build plan table if it does not exist" \
              "[ ] Drop plan table after use" "Skip symbols" "End-of-line comments" \
              "Disconnect" "[ OK ]" "Kestrin 0.1.0" "examples/grades.sql  the whole file" \
              "Plugin: Kestrin"; do
    expect_in "$shown" "$text" "the dialog"
  done
  # The alias has the focus; the user's field comes next. Emptied, it is refused.
  keys Tab C-u Enter
  wait_for "The user name must not be empty or contain blanks or apostrophes" "refused user"
  keys Enter
  wait_gone "The user name must not be empty" "refused user box"
  wait_for "{ Explain }" "the dialog again"
  keys Tab
  keys -l "adams"
  wait_for "adams              User" "typing the user"
  keys Escape
  # Cancelled: back in the editor, where Esc leaves.
  wait_for "Enter Kestrin again" "dialog cancelled"
  keys Escape
  expect_exit 1 "dialog cancelled"
fi

# --- The whole command: password typed, report in the pager, the drop
# question on the second command, the disconnect button on the third -------
start --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=0 \
  "$EXAMPLES/payroll.c" 11-16
if wait_for "{ Explain }" "second run's dialog"; then
  keys Tab Tab
  keys -l "tiger"
  wait_for "*****              Password" "typing the password"
  expect_not_in "$(screen)" "tiger" "the password is masked"
  keys Enter
  if wait_for "SELECT STATEMENT" "the report in the pager"; then
    shown=$(screen)
    expect_in "$shown" "SELECT e.empno, e.ename, e.job, e.sal, d.dname" "the report's statement"
    expect_in "$shown" "Kestrin: $EXAMPLES/payroll.c  block 11-16 (END)" "the pager's heading"
    expect_in "$shown" "PK_DEPT" "the report's index lines"
    keys q
    wait_for "Enter Kestrin again" "back in the editor"
    # The second command: connected now, the explain button has the focus
    # and the disconnect button is a button. Drop after use: the plan table
    # was not made by this command, so the module asks.
    keys Enter
    wait_for "[ Disconnect ]" "connected dialog"
    keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Space
    wait_for "[x] Drop plan table after use" "drop checked"
    keys Enter
    if wait_for "Drop it anyway?" "the drop question"; then
      expect_in "$(screen)" "[ Keep ] [ Drop ]" "the drop question's buttons"
      keys d
      wait_for "SELECT STATEMENT" "the second report"
      keys q
      wait_for "Enter Kestrin again" "back in the editor again"
      # The third command: disconnect.
      keys Enter
      wait_for "[ Disconnect ]" "third dialog"
      keys M-d
      wait_for "Disconnected from Oracle" "disconnected"
      keys Enter
      wait_for "Enter Kestrin again" "after disconnecting"
    fi
  fi
  keys Escape
  expect_exit 0 "after reports"
  expect_no_reports_left "interactive"
fi

# --- What the user types into the dialog is kept; the command line's values
# serve the run only --------------------------------------------------------
rm -f "$KESTRIN_REGISTRY"
start --user=scott --comments='#,--' --build=1 --drop=0 "$EXAMPLES/grades.sql"
if wait_for "{ Explain }" "the dialog of a run's own values"; then
  keys Tab Tab
  keys -l "tiger"
  keys Tab Tab C-u
  keys -l "my_plan"
  wait_for "my_plan            Plan table" "typing the plan table"
  keys Enter
  wait_for "SELECT STATEMENT" "the report of a run's own values"
  keys q
  wait_for "Enter Kestrin again" "back after a run's own values"
  keys Escape
  expect_exit 0 "a run's own values"
  grep -qxF '"PlanTable"="my_plan"' "$KESTRIN_REGISTRY" 2>/dev/null ||
    fail "the plan table typed into the dialog was not saved"
  for name in User EndLineComments BuildIfNotExist DropAfterUse; do
    ! grep -q "^\"$name\"=" "$KESTRIN_REGISTRY" 2>/dev/null ||
      fail "$name from the command line was saved: $(cat "$KESTRIN_REGISTRY")"
  done
fi

# --- With --yes on a terminal the progress notes are one line each, gone
# before the pager starts: nothing of them is left after it ----------------
run_env=(KESTRIN_PASSWORD=tiger)
start --yes --user=scott --plan-table=plan_table --build=1 --drop=0 "$EXAMPLES/grades.sql"
if wait_for "SELECT STATEMENT" "the pager of a run with --yes"; then
  keys q
  wait_exit || true
  after=$(screen_and_history)
  for text in "Connecting to Oracle" "Explaining the statement" "+===="; do
    expect_not_in "$after" "$text" "the screen after the pager"
  done
  expect_exit 0 "a run with --yes on a terminal"
fi
run_env=()

# --- Oracle refuses the statement: what was sent shows below the error box,
# and on standard error once the screen is given back -----------------------
printf 'select ename\n  from no_such_table\n' >"$SCRATCH/unknown.sql"
run_env=(KESTRIN_PASSWORD=tiger)
start --user=scott --build=1 --drop=0 "$SCRATCH/unknown.sql"
if wait_for "{ Explain }" "the dialog before an Oracle error"; then
  keys Enter
  if wait_for "ORA-00942" "the Oracle error box"; then
    expect_in "$(screen)" "kestrin: the statement as sent: select ename  from no_such_table" \
      "what was sent, below the box"
    keys Enter
    wait_for "Enter Kestrin again" "back after the Oracle error"
  fi
fi
keys Escape
wait_exit || true
expect_in "$(screen_and_history)" "kestrin: the statement as sent: select ename  from no_such_table" \
  "what was sent, after the screen"
expect_exit 1 "an Oracle error on the terminal"
run_env=()

# --- On a UTF-8 terminal in a Russian locale: the Russian language file
# (code page 866) shows in Cyrillic, each letter one column, and the edited
# file's UTF-8 as characters ----------------------------------------------
printf -- '-- café au lait\nselect ename from emp\n' >"$SCRATCH/cafe.sql"
run_env=(LC_ALL= LC_CTYPE=C.UTF-8 LANG=ru_RU.UTF-8)
start --user=scott "$SCRATCH/cafe.sql" 2
if wait_for "{ Построить план }" "the Russian dialog"; then
  shown=$(screen)
  for text in "═ Kestrin ═" "scott              Пользователь" "Пароль" "Таблица планов" \
              "[x] Создавать таблицу планов, если её нет" "Комментарии до конца строки" \
              "-- café au lait"; do
    expect_in "$shown" "$text" "the Russian dialog"
  done
  # The frame's right side stands in one column on every row: the labels
  # are measured in characters.
  columns=$(LC_ALL=C.UTF-8 bash -c '
    while IFS= read -r row; do
      case "$row" in *"╗"*|*"║"*|*"╝"*) ;; *) continue ;; esac
      before=${row%[╗║╝]*}; echo "${#before}"
    done' <<<"$shown" | sort -u)
  [ -n "$columns" ] && [ "$(wc -l <<<"$columns")" -eq 1 ] ||
    fail "the Russian dialog's frame is not straight:
$shown"
  # A Cyrillic hot key: Alt+У checks "Удалять таблицу планов после использования".
  keys M-у
  wait_for "[x] Удалять таблицу планов после использования" "a Cyrillic hot key"
fi
keys Escape
wait_for "Enter" "the Russian dialog cancelled"
keys Escape
expect_exit 1 "the Russian dialog"
run_env=()

# --- A change of size: on a small terminal the dialog keeps its focused item
# in sight and takes keys; grown again, it is whole; the editor follows ------
start --user=scott "$EXAMPLES/grades.sql"
if wait_for "{ Explain }" "dialog before resizing"; then
  tmx resize-window -t e2e -x 50 -y 14
  # The alias has the focus: the dialog's top is on the screen, its buttons
  # are not.
  wait_gone "{ Explain }" "the dialog on a small terminal"
  expect_in "$(screen)" "scott              User" "the dialog on a small terminal"
  keys Tab C-u
  keys -l "adams"
  wait_for "adams              User" "typing on a small terminal"
  # From the user's field to the Explain button: the dialog moves up.
  keys Tab Tab Tab Tab Tab Tab Tab Tab
  wait_for "{ Explain }" "the buttons on a small terminal"
  wait_gone "= Kestrin =" "the buttons on a small terminal"
  tmx resize-window -t e2e -x 100 -y 30
  if wait_for "= Kestrin =" "the dialog on a grown terminal"; then
    shown=$(screen)
    for text in "Alias" "adams              User" "Password" "Drop plan table after use" \
                "End-of-line comments" "{ Explain }" "[ OK ]" "Kestrin 0.1.0" \
                "Plugin: Kestrin"; do
      expect_in "$shown" "$text" "the dialog on a grown terminal"
    done
    [ "$(grep -c -- '+=*+' <<<"$shown")" -eq 1 ] &&
      [ "$(grep -c -- '+=* Kestrin =*+' <<<"$shown")" -eq 1 ] ||
      fail "the dialog on a grown terminal lacks a side of its frame:
$shown"
  fi
  keys Escape
  wait_for "Enter Kestrin again" "cancelled after resizing"
  tmx resize-window -t e2e -x 60 -y 10
  wait_for "examples/grades.sql" "the editor on a small terminal"
  case "$(screen | sed -n 10p)" in
    *"Enter Kestrin again"*) ;;
    *) fail "the editor's key bar is not on the small terminal's last line:
$(screen)" ;;
  esac
  keys Escape
  expect_exit 1 "after resizing"
fi

# --- A signal while the pager shows the report: the pager goes, the report
# file is deleted and the terminal given back -------------------------------
run_env=(KESTRIN_PASSWORD=tiger)
for signal in TERM HUP INT; do
  start --yes --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1 \
    "$EXAMPLES/grades.sql"
  wait_for "SELECT STATEMENT" "the pager before SIG$signal" || continue
  shell=$(tmx display-message -p -t e2e '#{pane_pid}')
  kestrin=$(pgrep -P "$shell" -x kestrin || true)
  pager=$(pgrep -P "${kestrin:-0}" || true)
  if [ -z "$kestrin" ] || [ -z "$pager" ]; then
    fail "SIG$signal: kestrin (${kestrin:-none}) or its pager (${pager:-none}) not found"
    tmx kill-session -t e2e
    continue
  fi
  [ "$(find "$TMPDIR" -path '*VerUdor*' -type f | wc -l)" -eq 1 ] ||
    fail "SIG$signal: no report file to delete"
  kill -"$signal" "$kestrin"
  wait_exit || true
  if kill -0 "$pager" 2>/dev/null; then
    fail "SIG$signal: the pager outlived kestrin"
    kill -KILL "$pager"
  fi
  expect_not_in "$(screen)" "SELECT STATEMENT" "SIG$signal: the pager's screen"
  expect_exit $((128 + $(kill -l "$signal"))) "SIG$signal in the pager"
  expect_no_reports_left "SIG$signal in the pager"
done

# --- Ctrl+C at the password prompt gives the terminal its echo back ---------
run_env=()
start --yes --user=scott "$EXAMPLES/grades.sql"
if wait_for "Password for scott:" "the password prompt"; then
  keys C-c
  expect_exit 130 "Ctrl+C at the password prompt"
fi

# --- A pager that fails is reported, and the exit status says so -----------
run_env=(KESTRIN_PASSWORD=tiger PAGER=false)
start --yes --user=scott --plan-table=plan_table --build=1 --drop=0 --auto-disconnect=1 \
  "$EXAMPLES/grades.sql"
wait_exit || true
expect_in "$(screen_and_history)" "kestrin: the pager (false) failed with exit status 1" \
  "a failing pager"
expect_exit 1 "a failing pager"
expect_no_reports_left "a failing pager"
run_env=()

finish
