#!/bin/bash
# What a program costs while it waits for a key: starts it in a detached tmux
# session (100 x 30), lets it wait, and reports the CPU time it used and how
# often it woke up (voluntary context switches) per second.
# Usage: [IDLE_SETTLE=5] bench/idle_cpu.sh PROGRAM [SECONDS] [ARGUMENTS...]
#   PROGRAM  e.g. build/tests/e2e_keyecho or build/tx66
#   SECONDS  how long to watch, default 10
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [SECONDS] [ARGUMENTS...]" >&2
  exit 2
fi
program=$(realpath "$1")
seconds=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))
command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 2; }

sock="telox-idle-$$"
T() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server >/dev/null 2>&1' EXIT

T new-session -d -s idle -x 100 -y 30 "$(printf '%q ' "$program" "$@")"
# Start-up (its designed waits end about 4.5 s in, without a modem) is not
# what is measured: the watch begins SETTLE seconds after the start.
sleep "${IDLE_SETTLE:-5}"
pid=$(T display -p -t idle '#{pane_pid}')
[ -r "/proc/$pid/stat" ] || { echo "idle_cpu: the program is not running" >&2; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }  # utime + stime
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }

cpu0=$(cpu_ticks)
wake0=$(wakeups)
sleep "$seconds"
cpu1=$(cpu_ticks)
wake1=$(wakeups)

awk -v c="$((cpu1 - cpu0))" -v hz="$ticks_per_second" -v w="$((wake1 - wake0))" -v s="$seconds" \
  'BEGIN {
     printf "idle for %d s: CPU time %.3f s (%.2f %% of one core), %.1f wake-ups per second\n",
            s, c / hz, 100 * c / hz / s, w / s
   }'
