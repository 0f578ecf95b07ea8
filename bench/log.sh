#!/bin/bash
# The call log's figures beside their peers, on a log of 100,000 calls:
#  * the listing's first page on the screen (bench_log_bench: the log menu,
#    the range dialog and the page drawn on the simulated machine over the
#    real file) as a whole process, against `awk ... | head -n 19` printing
#    the same first 19 lines as a whole pipeline, for a range at the start of
#    the log (the page is read at once) and one at its end (the whole log is
#    scanned for the FROM date: awk tests the date of every call line);
#  * `txport log --totals` as a whole process against an awk that sums the
#    same lengths per name and number, and its peak memory for this log and
#    for one four times as long.
# Prints the rows of bench/run.sh's table.
# Usage: bench/log.sh [BUILD_FOLDER] [RUNS]   (default build/default, 9)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
build=$(realpath "${1:-$top/build/default}")
runs=${2:-9}
cmake --build "$build" --target bench_log_bench txport >/dev/null
bench="$build/bench_log_bench"

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-log-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$bench" make "$folder" 100000
log="$folder/TELOX.LOG"

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# The first 19 log lines from the first call on or after a FROM date
# (yyyymmdd), as the listing chooses them: only call lines (a date first)
# are tested, so a range at the end reads the log to its end.
awk_page() {
  awk -v from="$1" 'NR > 5 && !on && /^[0-9]/ { if (substr($0, 7, 4) substr($0, 1, 2) substr($0, 4, 2) >= from) on = 1 } on' \
    "$log" | head -n 19
}
# The calls, seconds and average per name and number.
awk_totals() {
  awk 'NR > 5 && /^[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9] / {
         split(substr($0, 21, 8), t, ":"); k = substr($0, 31)
         if (!(k in c)) o[++n] = k
         c[k]++; s[k] += t[1] * 3600 + t[2] * 60 + t[3] }
       END { for (i = 1; i <= n; i++) print o[i] "," c[o[i]] "," s[o[i]] "," int(s[o[i]] / c[o[i]] + 0.5) }' "$log"
}

# Each run of ours paired with one of its peer, so that both meet the same
# load of the machine; both are timed as whole processes.
paired() { # ours-file peer-file ours-command... -- peer-command...
  local ours=$1 peer=$2 i a=()
  shift 2
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  : >"$ours"; : >"$peer"
  for ((i = 0; i < runs; i++)); do
    timed_ms "${a[@]}" >>"$ours"
    timed_ms "$@" >>"$peer"
  done
}
paired "$folder/a" "$folder/b" "$bench" first "$folder" 01011991 - 1 -- awk_page 19910101
start_ours=$(median <"$folder/a"); start_awk=$(median <"$folder/b")
paired "$folder/a" "$folder/b" "$bench" first "$folder" 07011993 - 1 -- awk_page 19930701
end_ours=$(median <"$folder/a"); end_awk=$(median <"$folder/b")
paired "$folder/a" "$folder/b" "$build/txport" log --totals "$log" -- awk_totals
totals_ours=$(median <"$folder/a"); totals_awk=$(median <"$folder/b")
# Bounded memory: the peak of the totals of this log and of one four times
# as long (the same names and numbers).
mkdir "$folder/long"
"$bench" make "$folder/long" 400000
totals_kb=$(peak_kb "$build/txport" log --totals "$log")
totals_long_kb=$(peak_kb "$build/txport" log --totals "$folder/long/TELOX.LOG")

mb=$(awk -v b="$(stat -c %s "$log")" 'BEGIN { printf "%.1f", b / 1e6 }')
ms_row "call log of 100,000 calls ($mb MB): first page, range at the start" "$start_ours" "$start_awk" "awk, then head: the same 19 lines"
ms_row "call log: first page, range at the end (the whole log scanned)" "$end_ours" "$end_awk" "awk, then head: the same 19 lines"
ms_row "call log: \`txport log --totals\`" "$totals_ours" "$totals_awk" "awk summing the same lengths"
row "call log: peak memory of \`txport log --totals\`, 100,000 calls" "$totals_kb KB" "the same for 400,000 calls: $totals_long_kb KB" \
  "$(ratio "$totals_kb" "$totals_long_kb")"
