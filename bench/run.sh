#!/bin/bash
# The performance figures of the README in one run, each beside what it is
# measured against: builds a directory of 32,766 entries and times its load
# and sort as a whole process against `sort -f` on the same names (paired
# runs, medians), the memory it takes per entry and what an empty directory
# at /SIZE:32766 costs over the default size, the load and a search inside
# one process, the real tx66 on the Linux machine (start-up to the main menu,
# and the save of an edited entry from its key to the record on the disk,
# with the designed waits and tones counted apart; tx66_trace.sh), and what a
# waiting program costs from 5 s after its start.
# Needs tmux and strace.
# Usage: bench/run.sh [BUILD_FOLDER] [RUNS] [IDLE_SECONDS]
#   BUILD_FOLDER  default build/default (built first with cmake --build)
#   RUNS          paired runs per figure and saves timed, default 9
#   IDLE_SECONDS  how long each waiting program is watched, default 10
#   STARTS        (environment) start-ups timed per directory, default 3
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build/default}")
runs=${2:-9}
idle_seconds=${3:-10}
cmake --build "$build" --target bench_sort_bench tx66 e2e_keyecho >/dev/null
bench="$build/bench_sort_bench"

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$bench" make "$folder"

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Load and sort as a whole process, paired with sort -f on the same names.
: >"$folder/load.ms"
: >"$folder/sort.ms"
for _ in $(seq "$runs"); do
  t0=$(now_ns); "$bench" load "$folder" BENCH >/dev/null; t1=$(now_ns)
  LC_ALL=C sort -f "$folder/names.txt" >/dev/null; t2=$(now_ns)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e6 }' >>"$folder/load.ms"
  awk -v a="$t1" -v b="$t2" 'BEGIN { print (b - a) / 1e6 }' >>"$folder/sort.ms"
done
load=$(median <"$folder/load.ms")
sortf=$(median <"$folder/sort.ms")

# Memory: the peak of a load of all entries less that of an empty directory
# at the default size; and an empty directory at the largest size.
full_kb=$("$bench" load "$folder" BENCH)
empty_kb=$("$bench" load "$folder" EMPTY)
empty_large_kb=$("$bench" load "$folder" EMPTY 32767)

# The figures timed inside one process (medians of RUNS).
declare -A t
while read -r name value; do t[$name]=$value; done < <("$bench" time "$folder" "$runs")

# The real program: start-up with the large directory, then RUNS saves; and
# start-up with an empty directory at the default size.
tx="$folder/tx"
mkdir -p "$tx"
cp "$folder/BENCH.DIR" "$folder/EMPTY.DIR" "$top/demo/TELOX.CFG" "$tx"/
# The start-ups vary by tens of ms from run to run (the loader and the
# terminal's set-up under strace): the median of STARTS (default 3) is taken.
declare -A large small
while read -r name value; do large[$name]=$value; done < <("$top/bench/tx66_trace.sh" "$build/tx66" "$tx" BENCH 32766 "$runs")
starts=${STARTS:-3}
: >"$folder/large.ms"
: >"$folder/small.ms"
echo "${large[startup_work]}" >>"$folder/large.ms"
for k in $(seq "$starts"); do
  [ "$k" -gt 1 ] && "$top/bench/tx66_trace.sh" "$build/tx66" "$tx" BENCH 32766 | awk '/startup_work/ { print $2 }' >>"$folder/large.ms"
  "$top/bench/tx66_trace.sh" "$build/tx66" "$tx" EMPTY | awk '/startup_work/ { print $2 }' >>"$folder/small.ms"
done
large[startup_work]=$(median <"$folder/large.ms")
small[startup_work]=$(median <"$folder/small.ms")

# A waiting program: the main menu with its running clock, and a program
# that waits for keys with nothing due.
demo="$folder/demo"
mkdir -p "$demo"
cp "$top"/demo/*.DIR "$top"/demo/TELOX.CFG "$demo"/
clock=$(cd "$demo" && TELOXSOUND=off TELOXCOM1=/nonexistent \
        "$top/bench/idle_cpu.sh" "$build/tx66" "$idle_seconds" DEMO)
noclock=$("$top/bench/idle_cpu.sh" "$build/tests/e2e_keyecho" "$idle_seconds" --no-clock)
wakes() { sed -E 's/.*, ([0-9.]+) wake-ups per second/\1/' <<<"$1"; }
core() { sed -E 's/.*\(([0-9.]+) % of one core\).*/\1/' <<<"$1"; }

printf '| what | figure | measured against |\n|---|---|---|\n'
awk -v l="$load" -v s="$sortf" 'BEGIN {
  printf "| load and sort 32,766 entries by name, as a whole process | %.0f ms | `LC_ALL=C sort -f` on the same names: %.0f ms (%.2f x; goal 1.2 x) |\n", l, s, l / s }'
awk -v f="$full_kb" -v e="$empty_kb" 'BEGIN {
  printf "| memory per entry with 32,766 entries | %.0f bytes | goal: under 300 bytes (the record alone is 194) |\n", (f - e) * 1024 / 32766 }'
awk -v l="$empty_large_kb" -v e="$empty_kb" 'BEGIN {
  printf "| an empty directory at /SIZE:32766 | %+.0f KB | the same at the default size (goal: under 1024 KB more) |\n", l - e }'
printf '| load and sort inside the program (tables made) | %.1f ms | the whole process above |\n' "${t[load_sort]}"
printf '| a search that finds nothing, 32,766 entries | %.1f ms | goal: under 3 ms |\n' "${t[search_miss]}"
printf '| save of an edited entry in tx66, 32,766 entries: ENTER on SAVE to the record synced, list sorted (median of %s) | %s ms | goal: within 10 ms; the sort'"'"'s designed tone (18.75 ms) subtracted |\n' \
  "${large[save_count]:-0}" "${large[save]:-?}"
printf '| start-up of tx66 to the main menu, /SIZE:32766 with 32,766 entries (median of %s) | %s ms of work | an empty directory at the default size: %s ms; apart: %s ms asleep in the designed waits (version screen 2 s, modem pause 0.5 s, no-modem notice 2 s, sort tone 18.75 ms) |\n' \
  "$starts" "${large[startup_work]}" "${small[startup_work]}" "${large[startup_asleep]}"
printf '| waiting in the main menu (running clock), from 5 s after start | %s %% of a core, %s wake-ups/s | a terminal dialer: 1 wake-up/s |\n' \
  "$(core "$clock")" "$(wakes "$clock")"
printf '| waiting with nothing due (`e2e_keyecho --no-clock`), from 5 s after start | %s %% of a core, %s wake-ups/s | a terminal address book: 0 wake-ups/s |\n' \
  "$(core "$noclock")" "$(wakes "$noclock")"

# txport beside `abook --convert` on the same 32,766 cards (says so when abook is missing).
echo
"$top/bench/txport_vs_abook.sh" "$build" "$runs"
