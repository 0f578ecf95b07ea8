# Helpers shared by the end-to-end scripts; each script sources it first:
#   . "$(dirname "$0")/lib.sh"
# It reads the script's arguments as CTest gives them ($tx66, $modemsim and
# $src: the tx66 program, the modem simulator, the source folder, made
# absolute), makes the scratch folder $work (removed at exit), counts the
# checks, drives tmux on a socket and with a configuration of the script's
# own, and prints the closing count.
#
# Where a script differs from the defaults it sets, after sourcing:
#   session       the tmux session the screen helpers look at (e2e)
#   wait_seconds  how long wait_for, wait_flag and expect_screen wait (5)
# A script may define on_cleanup, which runs at exit before $work goes.

e2e_name=$(basename "$0" .sh)
absolute() { if [ -n "$1" ]; then readlink -m -- "$1"; fi; }
tx66=$(absolute "${1:-}")
modemsim=$(absolute "${2:-}")
src=$(absolute "${3:-}")

session=e2e
wait_seconds=5
passed=0
failed=0
sock=
term=
e2e_pids=()
work=$(mktemp -d)

cleanup() {
  local p
  if [ -n "$sock" ]; then
    T kill-server >/dev/null 2>&1
    # tmux does not always take its socket away with it.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  fi
  for p in "${e2e_pids[@]}"; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  if declare -F on_cleanup >/dev/null; then on_cleanup; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- counting the checks ---
ok() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}
# Prints the closing count and ends the script: its status is non-zero when
# a check failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
# A check failed that the rest cannot go on without: counted, and the end.
abort() {
  fail "$*"
  finish
}
# Something the test needs is missing on this machine: nothing more is checked.
skip() {
  echo "$e2e_name: $*, skipped"
  finish
}
expect_eq() { # what, actual, expected
  if [ "$2" = "$3" ]; then ok; else fail "$1: got \"$2\", expected \"$3\""; fi
}

# Runs a command every tenth of a second until it succeeds, at most TENTHS
# times; fails when it never did.
poll() { # tenths command...
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system time of a process

# --- tmux ---
# The script's own tmux server: a private socket and a configuration of its
# own, so that neither the user's tmux nor their settings play a part.
# Without tmux the test is skipped.
use_tmux() {
  command -v tmux >/dev/null 2>&1 || skip "tmux is not installed"
  sock="telox-${e2e_name%_test}-$$"
  if infocmp tmux-256color >/dev/null 2>&1; then term=tmux-256color; else term=screen; fi
  printf 'set -g default-terminal %s\nset -g history-limit 0\n' "$term" >"$work/tmux.conf"
}
T() { tmux -u -L "$sock" -f "$work/tmux.conf" "$@"; }

# A session of 100 x 30 running a bare bash (prompt "PROMPT> ") in an
# emptied environment, with $work as its home.
new_shell() { # name
  T new-session -d -s "$1" -x 100 -y 30 \
    "env -i HOME=$work PATH=$PATH TERM=$term LC_ALL=C.UTF-8 PS1='PROMPT> ' bash --norc --noprofile"
  wait_for "PROMPT>" "$1" || abort "the shell in tmux did not start"
}

# The session argument of these is optional: $session where it is left out.
screen() { T capture-pane -p -t "${1:-$session}"; }
show_screen() { screen "${1:-$session}" | sed 's/^/  | /'; }
row() { screen "${2:-$session}" | sed -n "${1}p"; }  # number [session]
flag() { T display -p -t "${2:-$session}" "#{$1}"; }  # name [session]
pane_child() { pgrep -P "$(flag pane_pid "${1:-$session}")" | head -1; }  # what the pane's shell runs

# The colours and attributes of the cell at a column (from 1) of a line of
# `capture-pane -e`, as "foreground/background;flags".
cell_attrs() { # line column
  local s=$1 want=$2 col=0 fg=- bg=- fl= params p v i
  local -a ps
  while [ -n "$s" ]; do
    if [ "${s:0:2}" = $'\e[' ]; then
      params=${s%%m*}
      params=${params:2}
      s=${s#*m}
      IFS=';:' read -ra ps <<<"$params"
      [ ${#ps[@]} -gt 0 ] || ps=(0)
      for ((i = 0; i < ${#ps[@]}; i++)); do
        p=${ps[i]:-0}
        case $p in
          0) fg=- bg=- fl= ;;
          38 | 48)
            if [ "${ps[i + 1]:-}" = 5 ]; then
              v=5:${ps[i + 2]:-}
              i=$((i + 2))
            else
              v=2:${ps[i + 2]:-}:${ps[i + 3]:-}:${ps[i + 4]:-}
              i=$((i + 4))
            fi
            if [ "$p" = 38 ]; then fg=$v; else bg=$v; fi ;;
          39) fg=- ;;
          49) bg=- ;;
          3[0-7] | 9[0-7]) fg=$p ;;
          4[0-7] | 10[0-7]) bg=$p ;;
          22) fl=${fl//;1/}; fl=${fl//;2/} ;;
          2[3-9]) fl=${fl//;${p#2}/} ;;
          *) fl+=";$p" ;;
        esac
      done
    else
      col=$((col + 1))
      [ "$col" -eq "$want" ] && break
      s=${s:1}
    fi
  done
  echo "$fg/$bg$fl"
}
on_screen() { screen "${2:-$session}" | grep -qF -- "$1"; }
flag_is() { [ "$(flag "$1" "${3:-$session}")" = "$2" ]; }
# Waits up to $wait_seconds for a text to appear on the screen.
wait_for() { poll $((wait_seconds * 10)) on_screen "$1" "${2:-$session}"; }  # text [session]
# Waits up to $wait_seconds for a flag of the pane to have a value.
wait_flag() { poll $((wait_seconds * 10)) flag_is "$1" "$2" "${3:-$session}"; }  # name value [session]
expect_screen() { # what, text [session]
  if wait_for "$2" "${3:-$session}"; then
    ok
  else
    fail "$1: \"$2\" not on the screen"
    show_screen "${3:-$session}"
  fi
}

# A session running tx66 on a directory of $folder (DEMO when left out), with
# no modem, in an emptied environment; it becomes $session. The pane shows the
# program's exit status when it ends.
start_tx66() { # session [directory]
  T new-session -d -s "$1" -x 80 -y 25 -c "$folder" \
    "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term TELOXCOM1=/nonexistent $tx66 ${2:-DEMO}; echo EXIT-STATUS \$?; sleep 30"
  session=$1
}
# The main menu is up and takes keys (the no-modem notice waits 2 seconds).
menu_ready() { # what
  expect_screen "$1" "Select a Function"
  if on_screen "No modem connected"; then sleep 2.5; fi
}
# Adds an entry of that name through the update menu, with the script's own
# keys and text.
add_entry() { # name
  keys U Enter
  expect_screen "update menu" "DIRECTORY UPDATE"
  keys Enter
  expect_screen "entry form" "ENTER OR EDIT ENTRY - PRESS ESC"
  text "$1"
  keys Escape
  expect_screen "choice bar" "SAVE CANCEL EDIT QUIT"
  keys Enter
  sleep 0.5
  keys Escape
  keys Q Enter
}

# A press and a release of a mouse button (0 left, 2 right) at a cell, as SGR
# mouse reports, the button held for HOLD seconds (0.15 when left out).
click() { # button column row [hold]
  T send-keys -t "$session" -l $'\e[<'"$1;$2;$3M"
  sleep "${4:-0.15}"
  T send-keys -t "$session" -l $'\e[<'"$1;$2;$3m"
  sleep 0.3
}

# The directory list's frame starts on row 8: its ten visible items are rows
# 11 to 20, columns 2 to 32.
list_page() { screen | sed -n 11,20p | while IFS= read -r line; do echo "${line:1:31}" | sed 's/ *$//'; done; }

# --- directory files ---
# Field F (1 Name .. 6 Note) of record R (0 = the header) of a directory
# file, without its trailing blanks.
field_of() { # file record field
  dd if="$1" bs=194 skip="$2" count=1 status=none | cut -b "$(($3 * 32 - 31))-$(($3 * 32))" | sed 's/ *$//'
}
records() { echo $(($(stat -c %s "$1") / 194)); }  # the header included
# A copy of a directory file with its entries in reverse file order, so that
# the file order and the name order of a directory in name order differ.
reversed_directory() { # from to
  local r
  {
    dd if="$1" bs=194 count=1 status=none
    for ((r = $(records "$1") - 1; r >= 1; r--)); do dd if="$1" bs=194 skip="$r" count=1 status=none; done
  } >"$2"
}

# --- the modem simulator ---
# Starts $modemsim in the background with the given options and waits up to
# 5 s for the terminal it makes (it prints the terminal's path when the
# terminal and its link are there). $modemsim_pid is the process, ended at
# exit; $work/modemsim.out holds what it printed, $work/modemsim.err its
# errors. Fails when no terminal came.
start_modemsim() { # options...
  # Gone first: the new process empties the file only once it runs, and
  # until then the output of an earlier one would pass for its own.
  rm -f "$work/modemsim.out"
  "$modemsim" "$@" >"$work/modemsim.out" 2>"$work/modemsim.err" &
  modemsim_pid=$!
  e2e_pids+=("$modemsim_pid")
  poll 50 test -s "$work/modemsim.out"
}
