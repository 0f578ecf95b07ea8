#!/bin/bash
# What each waiting screen of tx66 costs: starts tx66 in a detached tmux
# session (100 x 30) on a copy of the demo directory with the sound off, its
# modem the simulator, walks it through the screens that wait (the main menu
# before and after a call, the number field, the dialing window waiting for
# the modem, the ringing wait, the data-connection wait, the call timer's
# display and menu, the calendar, the utilities menu) and prints, for each,
# the process's wake-ups per second: its voluntary context switches over the
# time watched.
# Usage: bench/idle_screens.sh [BUILD_FOLDER] [SECONDS]   # default build/default 10
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build/default}")
seconds=${2:-10}
command -v tmux >/dev/null || { echo "idle_screens: tmux is not installed" >&2; exit 2; }
[ -x "$build/tx66" ] && [ -x "$build/modemsim" ] || { echo "idle_screens: build tx66 and modemsim first" >&2; exit 2; }

work=$(mktemp -d)
sock="telox-screens-$$"
T() { tmux -u -L "$sock" -f /dev/null "$@"; }
sim=
trap 'T kill-server >/dev/null 2>&1; [ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT

cp "$top/demo/DEMO.DIR" "$work/"
# The demo's settings with the sound off (the third setting).
sed '1s/^\([^,]*,[^,]*\),[^,]*,/\1,0,/' "$top/demo/TELOX.CFG" >"$work/TELOX.CFG"
# Numbers ending in 4 get no answer, in 5 one RINGING (not said again), in 3
# a computer after a second.
"$build/modemsim" --link "$work/modem" --rule 4=SILENT --rule '5="RINGING NOW":1' --rule 3=CONNECT:1 \
  >/dev/null 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$work/modem" ] && break; sleep 0.1; done

T new-session -d -s idle -x 100 -y 30 \
  "cd $work && env -i HOME=$work PATH=$PATH TERM=screen LC_ALL=C.UTF-8 TELOXCOM1=$work/modem TELOXSOUND=off $build/tx66 DEMO"
wait_for() { # text
  for _ in $(seq 100); do
    T capture-pane -p -t idle | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "idle_screens: \"$1\" did not appear" >&2
  T capture-pane -p -t idle >&2
  exit 1
}
keys() { T send-keys -t idle "$@"; sleep 0.3; }
pid=$(pgrep -P "$(T display -p -t idle '#{pane_pid}')" | head -1 || true)
[ -n "$pid" ] || pid=$(T display -p -t idle '#{pane_pid}')
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
measure() { # what
  sleep 1  # drawing the screen is not what is measured
  local w0 w1
  w0=$(wakeups)
  sleep "$seconds"
  w1=$(wakeups)
  awk -v w="$((w1 - w0))" -v s="$seconds" -v what="$1" 'BEGIN { printf "| %s | %.1f |\n", what, w / s }'
}

printf '| screen (%s s each) | wake-ups per second |\n|---|---|\n' "$seconds"
wait_for "Select a Function"
sleep 2.5  # the version screen and start-up are over
measure "main menu (clock), before any call"

keys N Enter
wait_for "Enter or edit number"
measure "number from keyboard (field editor, clock)"
keys Escape
T send-keys -t idle -l 5550104
keys Enter
wait_for "Modem msg: ATDT5550104"
measure "dialing window, waiting for the modem (clock)"

keys Escape
wait_for "TIMING CALL"
measure "call timer's display (clock, length)"
keys Escape
wait_for "BEEP DISPLAY_LOG"
measure "call timer's menu (clock)"
keys C C Enter
wait_for "S  M  T  W  T  F  S"
measure "calendar (clock)"
keys Escape
wait_for "TIMING CALL"
keys Escape
wait_for "BEEP DISPLAY_LOG"
keys Q Enter
wait_for "Select a Function"
measure "main menu (clock), after a call"

keys N Enter
wait_for "Enter or edit number"
keys Escape
T send-keys -t idle -l 5550105
keys Enter
wait_for "RINGING! Pick up phone"
measure "ringing wait, sound off (clock)"
keys x
wait_for "Select a Function"

keys N Enter
wait_for "Enter or edit number"
keys Escape
T send-keys -t idle -l 5550103
keys Enter
wait_for "Connected to a computer. Press a key."
measure "\"Connected to a computer. Press a key.\", sound off (clock)"
keys x
wait_for "Select a Function"
sleep 5  # the hang-up

keys End Up Enter
wait_for "Display a calendar"
measure "utilities menu (no clock)"
keys Escape Enter
wait_for "Select a Function"
keys End Enter
