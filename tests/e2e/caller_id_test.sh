#!/bin/bash
# End-to-end check of who is calling and of a mobile-network modem, with the
# modem simulator: a call coming in with caller ID (RING, NMBR, NAME every
# 5 s) shows the caller's entry on the status line and selects it; with
# --gsm, a voice call is dialled with ";", the OK that follows is the modem's
# message, a busy line is redialled and a reported answer starts the timer.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
wait_seconds=10
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
received() { grep -v '^#' "$work/modem.log" | sed -z 's/\n/<CR>/g'; }
run_tx66() { T send-keys -t e2e "clear; cd $work && env TELOXCOM1=$1 TELOXCOM2=/nonexistent $tx66 DEMO; echo EXIT-STATUS \$?" Enter; }
quit_tx66() {
  keys End
  keys Enter
  expect_screen "quit" "EXIT-STATUS 0"
}

# --- a call from Abbott, Helen (A555-0143: 9,555-0143) ---
start_modemsim --link "$work/modem" --ring-from 5550143 --name "ABBOTT HELEN" --keep ||
  abort "modemsim did not start: $(cat "$work/modemsim.err")"
new_shell e2e
run_tx66 "$work/modem"
expect_screen "who is calling" "Call from Abbott, Helen 9,555-0143"
# The next ring shows it on another screen too, and the entry is selected.
keys Enter  # SELECT A NUMBER
expect_screen "the directory list" "Make selection."
expect_screen "who is calling, over the list" "Call from Abbott, Helen 9,555-0143"
keys Escape
expect_screen "the caller is the selected entry" "Name:  Abbott, Helen"
expect_screen "its number expanded" "Phone: 9,555-0143"
quit_tx66
kill "$modemsim_pid"
wait "$modemsim_pid" 2>/dev/null

# --- a mobile-network modem: Acme Plumbing (9,555-0101) busy, Abbott answers ---
start_modemsim --link "$work/modem" --log "$work/modem.log" --gsm --rule 1=BUSY:1 --rule 3=ANSWER:1 --keep ||
  abort "modemsim did not start: $(cat "$work/modemsim.err")"
run_tx66 "gsm:$work/modem"
expect_screen "main menu on the mobile modem" "Select a Function"
keys Enter  # SELECT A NUMBER
expect_screen "directory list" "Abbott, Helen"
keys Down
keys Enter
expect_screen "selected" "Name:  Acme Plumbing"
keys Escape
keys Enter  # DIAL SELECTED NUMBER
expect_screen "the voice dial's OK" "OK"
expect_screen "busy" "Line is busy or modem timed out"
expect_screen "the redial" "D I A L I N G - Try #2"
expect_screen "busy again" "Line is busy or modem timed out"
expect_screen "the second countdown" "Delay until re-dial:"
keys Escape  # no more redials
expect_screen "back in the main menu" "Select a Function"
keys Home
keys Down
keys Down
keys Enter  # SELECT A NUMBER
expect_screen "directory list again" "Abbott, Helen"
keys Enter
keys Escape
keys Enter  # DIAL SELECTED NUMBER
expect_screen "the answer starts the timer" "TIMING CALL  ESC or MOUSE BUTTON to STOP"
case "$(received)" in
  *"ATDT9,555-0101;<CR>"*"ATDT9,555-0143;<CR>"*) ok ;;
  *) fail "the modem received: $(received)" ;;
esac
keys Escape
keys Q
keys Enter
expect_screen "back after the timer" "Select a Function"
quit_tx66
finish
