# The helpers of the bench scripts (sourced): clocks, medians and the rows of
# the one table bench/run.sh prints.
#
# Every row has four columns: what is measured, TELOX's figure, what it is
# measured against (its peer or floor, in the same run, the same way), and
# the ratio of the two ("-" where the figure has a goal and no peer).

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Milliseconds since a now_ns stamp.
ms_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 }'; }
# Runs a command as a whole process and prints its wall-clock milliseconds.
timed_ms() {
  local t0
  t0=$(now_ns)
  "$@" >/dev/null
  ms_since "$t0"
}
# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else print "-" }'; }
table_header() { printf '| what | TELOX | measured against | ratio |\n|---|---|---|---|\n'; }
# row WHAT FIGURE AGAINST RATIO
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }
# ms_row WHAT OURS_MS PEER_MS PEER_NAME: a row of two times and their ratio.
ms_row() {
  row "$1" "$(printf '%.1f ms' "$2")" "$(printf '%s: %.1f ms' "$4" "$3")" "$(ratio "$2" "$3")"
}
