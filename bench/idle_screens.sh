#!/bin/bash
# What each waiting screen of tx66 costs, beside two waiting terminal
# programs: starts tx66 in a detached tmux session (100 x 30) on a copy of the
# demo directory with the sound off and telox-modemsim as its modem (numbers
# ending in 4 get no answer, in 5 one RINGING, in 3 a computer), walks it
# through the screens that wait, and watches each for SECONDS: the CPU time the
# process used (share of one core) and its wake-ups per second (voluntary
# context switches). Then the same for abook waiting in its list of the demo's
# entries and for minicom waiting in its terminal on the same modem.
# Prints the rows of bench/run.sh's table (tx66's wake-ups against minicom's).
# Usage: bench/idle_screens.sh [BUILD_FOLDER] [SECONDS]   # default build/default 10
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
build=$(realpath "${1:-$top/build/default}")
seconds=${2:-10}
command -v tmux >/dev/null || { echo "idle_screens: tmux is not installed" >&2; exit 2; }
cmake --build "$build" --target tx66 modemsim txport >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/telox-screens-XXXXXX")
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

# start SESSION COMMAND: a program in its own tmux window; sets pid (the
# shell of the window becomes the program).
pid=
start() {
  T new-session -d -s "$1" -x 100 -y 30 "cd $work && exec env -i HOME=$work PATH=$PATH TERM=screen LC_ALL=C.UTF-8 $2"
  pid=$(T display -p -t "$1" '#{pane_pid}')
}
session=
wait_for() { # text
  for _ in $(seq 100); do
    T capture-pane -p -t "$session" | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "idle_screens: \"$1\" did not appear" >&2
  T capture-pane -p -t "$session" >&2
  exit 1
}
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }  # utime + stime
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
# measure: "CORE_PERCENT WAKEUPS_PER_SECOND" of the waiting program.
measure() {
  sleep 1  # drawing the screen is not what is measured
  local c0 w0 c1 w1
  c0=$(cpu_ticks); w0=$(wakeups)
  sleep "$seconds"
  c1=$(cpu_ticks); w1=$(wakeups)
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v w="$((w1 - w0))" -v s="$seconds" \
    'BEGIN { printf "%.2f %.1f\n", 100 * c / hz / s, w / s }'
}
declare -A idle
order=()
screen() { order+=("$1"); idle[$1]=$(measure); }

# The peers first, so that each tx66 row can stand beside them.
"$build/txport" export "$work/DEMO.DIR" -o "$work/demo.vcf" >/dev/null 2>&1
abook=-
if command -v abook >/dev/null; then
  abook --convert --informat vcard --infile "$work/demo.vcf" --outformat abook --outfile "$work/addressbook" \
    >/dev/null 2>&1 || true
  session=abook
  start abook "abook --datafile $work/addressbook"
  sleep 2
  abook=$(measure)
  T kill-session -t abook
fi
minicom=-
if command -v minicom >/dev/null; then
  session=minicom
  start minicom "minicom -o -D $work/modem"
  sleep 2
  minicom=$(measure)
  T kill-session -t minicom
fi

session=tx66
start tx66 "env TELOXCOM1=$work/modem TELOXSOUND=off $build/tx66 DEMO"
wait_for "Select a Function"
sleep 2.5  # the version screen and start-up are over
screen "main menu (clock)"

keys Enter                            # SELECT A NUMBER
wait_for "DIRECTORY ="
screen "directory list"
keys Escape
wait_for "Select a Function"

keys U Enter                          # UPDATE THE DIRECTORY
wait_for "DIRECTORY UPDATE"
keys A Enter                          # Add a new entry
wait_for "ENTER OR EDIT ENTRY"
screen "entry form (field editor)"
keys Escape
wait_for "SAVE CANCEL EDIT QUIT"
keys Q Enter                          # QUIT
wait_for "Select a Function"

keys N Enter
wait_for "Enter or edit number"
screen "number from keyboard (field editor, clock)"
keys Escape
T send-keys -t tx66 -l 5550104
keys Enter
wait_for "Modem msg: ATDT5550104"
screen "dialing window, waiting for the modem (clock)"

keys Escape
wait_for "TIMING CALL"
screen "call timer (clock, length)"
keys Escape
wait_for "BEEP DISPLAY_LOG"
keys C C Enter
wait_for "S  M  T  W  T  F  S"
screen "calendar (clock)"
keys Escape
wait_for "TIMING CALL"
keys Escape
wait_for "BEEP DISPLAY_LOG"
keys Q Enter
wait_for "Select a Function"
keys End Enter

# "W/s (C %)" of a peer's "C W" measure, or "-".
figure() { [ "$1" = - ] && echo - || awk '{ printf "%.1f/s (%.2f %%)", $2, $1 }' <<<"$1"; }
against="minicom in its terminal $(figure "$minicom"), abook in its list $(figure "$abook")"
m_wakes=$(awk '{ print $2 }' <<<"$minicom")
for what in "${order[@]}"; do
  read -r core wakes <<<"${idle[$what]}"
  row "waiting in tx66's $what, wake-ups a second ($seconds s; share of a core)" "$wakes/s ($core %)" "$against" \
    "$( [ "$minicom" != - ] && ratio "$wakes" "$m_wakes" || echo -)"
done
