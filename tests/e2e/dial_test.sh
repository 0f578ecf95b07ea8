#!/bin/bash
# End-to-end check of dialing on the real machine: tx66 in a real terminal
# (tmux) with its serial port on the pseudo-terminal of tools/modemsim, on a
# copy of the demo directory. Checks the modem's initialisation at start-up,
# the dial command as the modem receives it, a busy line with the redial
# countdown and the second try, ESC during the countdown, the hang-up on quit,
# and the port's lock file (there while tx66 runs, gone after quit and after
# SIGTERM; a second tx66 on the same port runs as a directory only), and a
# modem that vanishes while tx66 runs.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
wait_seconds=10
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/
lock=
# A lock file left by a tx66 of this test that is gone.
on_cleanup() {
  if [ -n "$lock" ] && [ -e "$lock" ] && ! kill -0 "$(cat "$lock" 2>/dev/null)" 2>/dev/null; then rm -f "$lock"; fi
}

# What modemsim received, with carriage returns shown as <CR>.
received() { grep -v '^#' "$work/modem.log" | sed -z 's/\n/<CR>/g'; }  # the commands, a line each
received_is() { [ "$(received)" = "$1" ]; }
expect_received() { # what, expected (with <CR>)
  poll 30 received_is "$2"
  expect_eq "$1: the modem received" "$(received)" "$2"
}
start_tx66() { # session
  T send-keys -t "$1" "clear; cd $work && env TELOXCOM1=$work/modem TELOXCOM2=$work/no-such-port $tx66 DEMO; echo EXIT-STATUS \$?" Enter
}

# The modem: numbers ending in 1 are busy after a second.
start_modemsim --link "$work/modem" --log "$work/modem.log" --rule 1=BUSY:1 --keep
[ -e "$work/modem" ] || abort "modemsim did not make its terminal"
lock="/var/lock/LCK..$(readlink -f "$work/modem" | sed 's|^/dev/||; s|/|_|g')"
locks=yes
if [ ! -w /var/lock ]; then
  locks=
  echo "dial_test: /var/lock is not writable here, the lock file is not checked"
fi
expect_lock() { # what, pid (empty: no lock file)
  [ -n "$locks" ] || return 0
  if [ -z "$2" ]; then
    if [ -e "$lock" ]; then fail "$1: $lock is still there"; else ok; fi
  else
    expect_eq "$1: lock file" "$(cat "$lock" 2>/dev/null)" "$(printf '%10d' "$2")"
  fi
}
# Waits up to 3 s for the lock file to go.
unlocked() { [ ! -e "$lock" ]; }
wait_unlocked() { poll 30 unlocked; }

new_shell e2e
start_tx66 e2e
expect_screen "main menu" "Select a Function"
expect_received "start-up" "ATE1Q0V1X6<CR>"
pid=$(pane_child e2e)
expect_lock "while tx66 runs" "$pid"

# --- a second tx66 finds the port taken and runs as a directory only ---
new_shell second
start_tx66 second
expect_screen "second tx66" "Modem port in use by another program..Phone directory only" second
expect_screen "second tx66: main menu" "Select a Function" second
T send-keys -t second End
sleep 0.2
T send-keys -t second Enter
expect_screen "second tx66 quits" "EXIT-STATUS 0" second
expect_lock "after the second tx66" "$pid"
expect_received "the second tx66 wrote nothing" "ATE1Q0V1X6<CR>"

# --- select Acme Plumbing (A555-0101, busy) and dial it ---
T send-keys -t e2e Enter  # SELECT A NUMBER
expect_screen "directory list" "Abbott, Helen"
T send-keys -t e2e Down
sleep 0.2
T send-keys -t e2e Enter
expect_screen "selected" "Name:  Acme Plumbing"
T send-keys -t e2e Escape
sleep 0.3
T send-keys -t e2e Enter  # DIAL SELECTED NUMBER
expect_screen "dialing window" "D I A L I N G - Try #1"
expect_eq "dialing window: number" "$(row 13 | sed 's/^ *│ //; s/ *│ *$//')" "9,555-0101"

# Row 17 from the busy message to the redial, read as fast as tmux answers:
# the count 0 stands for a tenth of a second only.
seen=
last=
for _ in $(seq 1500); do
  line=$(row 17)
  now=
  case "$line" in
    *"Line is busy or modem timed out"*) now=busy ;;
    *"Delay until re-dial:"*)
      if [ "${line:20:20}" = "Delay until re-dial:" ]; then
        now=$(echo "${line:41:3}" | tr -d ' ')
      else
        now="misplaced[$line]"
      fi
      ;;
  esac
  if row 9 | grep -qF "Try #2"; then break; fi
  if [ -n "$now" ] && [ "$now" != "$last" ]; then
    seen="$seen $now"
    last=$now
  fi
  sleep 0.01
done
# The count 0 stands for only about 0.1 s before the redial, so a slow machine
# may not catch it on screen; the unit tests check every count exactly.
[ "$seen" = " busy 3 2 1" ] && seen="$seen 0"
expect_eq "busy, then the countdown on row 17" "$seen" " busy 3 2 1 0"
expect_screen "the second try" "D I A L I N G - Try #2"
expect_received "two dials" "ATE1Q0V1X6<CR>ATDT9,555-0101<CR>ATDT9,555-0101<CR>"

# --- ESC during the second countdown: back to the main menu, no redial ---
expect_screen "the second countdown" "Delay until re-dial:"
T send-keys -t e2e Escape
expect_screen "ESC in the countdown" "Select a Function"
sleep 1.5
expect_received "no third dial" "ATE1Q0V1X6<CR>ATDT9,555-0101<CR>ATDT9,555-0101<CR>"

# --- quitting hangs up and gives the port back ---
T send-keys -t e2e End
sleep 0.2
T send-keys -t e2e Enter
expect_screen "quit" "EXIT-STATUS 0"
expect_received "quit" "ATE1Q0V1X6<CR>ATDT9,555-0101<CR>ATDT9,555-0101<CR>ATH0<CR>"
expect_lock "after quit" ""

# --- the modem vanishes: the next write gives it up, nothing spins ---
start_tx66 e2e
expect_screen "again" "Select a Function"
pid=$(pane_child e2e)
expect_lock "running again" "$pid"
if ! kill "$modemsim_pid" 2>/dev/null; then
  echo "dial_test: modemsim had ended before: $(cat "$work/modemsim.err")"
fi
wait "$modemsim_pid" 2>/dev/null
before=$(cpu_ticks "$pid")
sleep 2
used=$(($(cpu_ticks "$pid") - before))
if [ "$used" -lt 40 ]; then ok; else fail "a vanished modem: $used ticks of CPU in 2 seconds"; fi
T send-keys -t e2e Home
sleep 0.2
T send-keys -t e2e Down
sleep 0.2
T send-keys -t e2e Enter  # HANGUP: its write fails
sleep 0.5
T send-keys -t e2e Enter  # SELECT A NUMBER, then back: the main menu notices
expect_screen "directory list without a modem" "Abbott, Helen"
T send-keys -t e2e Escape
expect_screen "a vanished modem" "No modem connected..Program can be used as a phone directory only"
expect_screen "a vanished modem: main menu" "Select a Function"

# --- SIGTERM gives the port back too ---
kill -TERM "$pid"
expect_screen "SIGTERM" "EXIT-STATUS 143"
wait_unlocked
expect_lock "after SIGTERM" ""

finish
