#!/bin/bash
# The performance figures of the README in one run, each beside its peer:
# builds a directory of 32,766 entries and times its load and sort as a whole
# process against `sort -f` on the same names (paired runs, medians), the
# memory it takes per entry, a search that finds nothing, the save of one
# entry, the start-up up to the version screen at /SIZE:32766 and at the
# default size, and what a waiting program costs with and without a clock.
# Usage: bench/run.sh [BUILD_FOLDER] [RUNS] [IDLE_SECONDS]
#   BUILD_FOLDER  default build/default (built first with cmake --build)
#   RUNS          paired runs per figure, default 9
#   IDLE_SECONDS  how long each waiting program is watched, default 10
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

# Memory: the peak of a load of all entries less that of an empty directory.
full_kb=$("$bench" load "$folder" BENCH)
empty_kb=$("$bench" load "$folder" EMPTY)

# The figures timed inside one process (medians of RUNS).
declare -A t
while read -r name value; do t[$name]=$value; done < <("$bench" time "$folder" "$runs")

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

printf '| what | figure | peer / goal |\n|---|---|---|\n'
awk -v l="$load" -v s="$sortf" 'BEGIN {
  printf "| load and sort 32,766 entries by name, as a whole process | %.0f ms | `sort -f` on the same names: %.0f ms (%.1f x) |\n", l, s, l / s }'
awk -v f="$full_kb" -v e="$empty_kb" 'BEGIN {
  printf "| memory per entry with 32,766 entries | %.0f bytes | the record is 194 bytes |\n", (f - e) * 1024 / 32766 }'
printf '| load and sort inside the program (tables made) | %.1f ms | |\n' "${t[load_sort]}"
printf '| a search that finds nothing, 32,766 entries | %.1f ms | under 3 ms |\n' "${t[search_miss]}"
printf '| save of one entry (record write and sync, key rebuild, sort) | %.1f ms | under 30 ms |\n' "${t[save]}"
awk -v a="${t[first_screen_32766]}" -v b="${t[first_screen_default]}" 'BEGIN {
  printf "| start-up to the version screen at /SIZE:32766 | %.2f ms | at the default size: %.2f ms |\n", a, b }'
printf '| waiting in the main menu (running clock) | %s %% of a core, %s wake-ups/s | a terminal dialer: 1 wake-up/s |\n' \
  "$(core "$clock")" "$(wakes "$clock")"
printf '| waiting with nothing due (`e2e_keyecho --no-clock`) | %s %% of a core, %s wake-ups/s | a terminal address book: 0 wake-ups/s |\n' \
  "$(core "$noclock")" "$(wakes "$noclock")"

# txport beside `abook --convert` on the same 32,766 cards (says so when abook is missing).
echo
"$top/bench/txport_vs_abook.sh" "$build" "$runs"
