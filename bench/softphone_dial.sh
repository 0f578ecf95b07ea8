#!/bin/bash
# How long a dial through a softphone takes to reach the far end: from the
# ENTER on DIAL SELECTED NUMBER in the real tx66 (in tmux, on baresip "near")
# to the far end's CALL_INCOMING, beside the same two baresips calling each
# other directly (the dial command sent to near's ctrl_tcp, to the far end's
# CALL_INCOMING). Both are timed the same way, by a shell that polls the far
# end's events every 5 ms; medians of RUNS (default 9), printed as
# "softphone_enter_ms" and "softphone_direct_ms" lines.
# Usage: bench/softphone_dial.sh [BUILD_FOLDER] [RUNS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -m "${1:-$here/../build/default}")
runs=${2:-9}
. "$here/../tests/e2e/lib.sh" "$build/tx66" "" "$here/.."
. "$here/../tests/e2e/baresip.sh"
missing=$(baresip_missing)
[ -z "$missing" ] || { echo "softphone_dial: $missing" >&2; exit 2; }
use_tmux
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/

start_baresip_pair "<sip:95550101@127.0.0.1:%s>;regint=0" "<sip:tx66@127.0.0.1:%s>;regint=0"
far_control
now_us() { echo $(($(date +%s%N) / 1000)); }
# Waits for the far end's CALL_INCOMING number N; prints the microseconds since T0.
reached() { # n t0
  while [ "$(events CALL_INCOMING)" -lt "$1" ]; do sleep 0.005; done
  echo $(($(now_us) - $2))
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
keys() { T send-keys -t e2e "$@"; sleep 0.3; }

# tx66 on near, Acme Plumbing (9,555-0101, the far end's number) selected.
T new-session -d -s e2e -x 80 -y 25 -c "$work" \
  "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term TELOXCOM1=baresip:127.0.0.1:$ctlA $tx66 DEMO"
session=e2e
wait_seconds=10
wait_for "Select a Function" || { echo "softphone_dial: tx66 did not start" >&2; exit 1; }
keys Enter
keys Down
keys Enter
keys Escape
n=0
for ((r = 0; r < runs; r++)); do
  n=$((n + 1))
  t0=$(now_us)
  T send-keys -t e2e Enter  # DIAL SELECTED NUMBER
  reached "$n" "$t0" >>"$work/tx66.us"
  far hangup 486
  wait_for "Delay until re-dial:"
  keys Escape  # no redial
  wait_for "Select a Function"
  sleep 0.3
done
T kill-server

near_control
for ((r = 0; r < runs; r++)); do
  n=$((n + 1))
  t0=$(now_us)
  near dial 95550101
  reached "$n" "$t0" >>"$work/direct.us"
  far hangup 486
  sleep 0.5
done
tx=$(median <"$work/tx66.us")
direct=$(median <"$work/direct.us")
# One figure a line, NAME VALUE (milliseconds), as bench/run.sh takes them.
awk -v t="$tx" -v d="$direct" 'BEGIN {
  printf "softphone_enter_ms %.1f\nsoftphone_direct_ms %.1f\n", t / 1000, d / 1000 }'
