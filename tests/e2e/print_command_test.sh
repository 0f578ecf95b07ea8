#!/bin/bash
# End-to-end check of print commands that never end a job by themselves, in a
# real terminal (tmux): a command that reads the job slowly and one that reads
# nothing. ESC in the printing window cancels within a second ("Printing
# canceled") and ends the command with everything it started; a command still
# running when tx66 is ended by a signal or killed ends with it, also one
# that ignores the signals of an ending.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$tx66" ] || abort "no tx66 at $tx66"
wait_seconds=8
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }
runs() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
gone() { ! runs "$1"; }
# tx66 on the demo with a print command that starts a background helper
# first (SETUP before it) and notes the numbers of the shell and the helper in
# $work/pid; then UTILITIES -> PRINT -> DIRECTORY_SHORT.
print_with() { # reader [setup]
  rm -f "$work/pid"
  T send-keys -t e2e "clear; cd $work && env TELOXCOM1=/nonexistent TELOXSOUND=off TELOXPRN='|${2:-}sleep 60 & echo \$\$ \$! >$work/pid; $1' $tx66 DEMO; echo EXIT-STATUS \$?" Enter
  expect_screen "main menu" "Select a Function"
  keys End
  keys Up
  keys Enter
  expect_screen "utilities bar" "CALENDAR  PRINT  SHELL CANCEL"
  text P
  keys Enter
  text DD
  keys Enter
  expect_screen "the printing window" "press ESC or right button to abort"
  poll 50 test -s "$work/pid" || fail "the print command did not start"
}

new_shell e2e
for reader in 'while read -r l; do sleep 1; done' 'wait'; do
  print_with "$reader"
  sleep 1
  if on_screen "press ESC or right button to abort"; then ok; else fail "$reader: the job did not wait"; show_screen; fi
  helper=$(cut -d' ' -f2 "$work/pid")
  T send-keys -t e2e Escape
  if poll 10 on_screen "Printing canceled"; then ok; else fail "$reader: ESC did not cancel within a second"; show_screen; fi
  if poll 10 gone "$helper"; then ok; else fail "$reader: the print command's group outlived the cancel"; fi
  expect_screen "the printing menu after the cancel" "CANCEL  LOG  DIRECTORY_LONG"
  text C
  keys Enter
  expect_screen "main menu after the cancel" "Select a Function"
  keys End
  keys Enter
  expect_screen "quit" "EXIT-STATUS 0"
done

# tx66 ended by a signal while its print command runs: a command that ends
# on SIGTERM, and one that ignores every signal but SIGKILL, with its
# background helper; none of them outlives tx66, also killed outright.
all_gone() { local p; for p in "$@"; do gone "$p" || return 1; done; }
ignoring='trap "" TERM INT HUP; '
while read -r signal status setup; do
  print_with 'wait' "$setup"
  read -r -a started <"$work/pid"
  tx66_pid=$(pgrep -P "$(flag pane_pid e2e)" -x tx66 | head -1)
  [ -n "$tx66_pid" ] && kill -"$signal" "$tx66_pid"
  # bash ends the rest of a command line whose program died of SIGINT, so
  # that row has no status on the screen.
  if [ "$status" = - ]; then
    if poll 50 gone "$tx66_pid"; then ok; else fail "tx66 did not end by SIG$signal"; fi
  else
    expect_screen "tx66 ended by SIG$signal" "EXIT-STATUS $status"
  fi
  if poll 20 all_gone "${started[@]}"; then ok; else fail "the print command outlived tx66's SIG$signal"; fi
done <<ROWS
TERM 143
INT - $ignoring
KILL 137 $ignoring
ROWS
finish
