#!/bin/bash
# The performance figures in one run, as one table: each figure of TELOX
# beside its peer or floor measured in the same run the same way (whole
# processes against whole processes, or the same function in both), and
# their ratio.
#
#   * load and sort of 32,766 entries (bench_sort_bench load) against
#     `LC_ALL=C sort -f` on the same names, paired runs; the memory per entry;
#   * the real tx66 under strace in tmux (tx66_trace.sh): the save of an
#     edited entry, and the start-up to the main menu as the user waits for
#     it, its designed waits and its work apart;
#   * the waiting screens of tx66 beside minicom and abook (idle_screens.sh);
#   * the call log beside awk (log.sh);
#   * txport sync against the C floors of the file system (sync_vs_floor.sh);
#   * txport's vCard import and export beside `abook --convert`
#     (txport_vs_abook.sh);
#   * the rows of the scripts of ROW_SCRIPTS below that are present (the
#     start-up and memory beside abook, the PDF printer beside enscript and
#     ps2pdf, the softphone).
#
# Needs tmux and strace (abook, minicom and GNU time for their rows).
# Usage: bench/run.sh [--readme] [BUILD_FOLDER] [RUNS] [IDLE_SECONDS]
#   --readme      no progress on standard error: only the dated table, in
#                 the README's form, to paste
#   BUILD_FOLDER  default build/default (built first with cmake --build)
#   RUNS          paired runs per figure and saves timed, default 9
#   IDLE_SECONDS  how long each waiting screen is watched, default 10
#   STARTS        (environment) start-ups timed per directory, default 3
#   SYNC_RUNS     (environment) paired runs of each sync, default 3
#   EXTRA_RUNS    (environment) runs of each script of ROW_SCRIPTS, default 3
set -eu

readme=0
if [ "${1:-}" = --readme ]; then readme=1; shift; fi
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
build=$(realpath "${1:-$top/build/default}")
runs=${2:-9}
idle_seconds=${3:-10}
starts=${STARTS:-3}
sync_runs=${SYNC_RUNS:-3}
# Scripts of other parts that add rows when present; each takes BUILD_FOLDER
# and RUNS (EXTRA_RUNS, default 3) and prints rows of this table or figures
# of the form "NAME VALUE", which the adapters below make rows (what none
# takes is printed after the table as a note).
ROW_SCRIPTS=(startup.sh pdf_memory.sh caller.sh softphone_dial.sh)
extra_runs=${EXTRA_RUNS:-3}

for tool in tmux strace; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 2; }
done
cmake --build "$build" --target bench_sort_bench tx66 modemsim txport bench_txport_bench bench_sync_floor \
  bench_log_bench bench_caller_bench telox-pdf >/dev/null
bench="$build/bench_sort_bench"
say() { [ "$readme" = 1 ] || echo "run.sh: $*" >&2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
rows="$folder/rows"
notes="$folder/notes"
: >"$rows"; : >"$notes"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1 /proc/loadavg)
"$bench" make "$folder"

# Table rows of a script's output go to the table; figures "NAME VALUE" are
# kept in `fig` for the adapters; the rest goes to the notes. It reads the
# script's output from a redirection, not a pipe, so `fig` stays set.
declare -A fig from used
collect() { # script-name
  local line name value
  while IFS= read -r line; do
    case "$line" in
      "| what |"* | "|---"*) ;;
      "| "*) echo "$line" >>"$rows" ;;
      *) read -r name value <<<"$line"
         if [[ "$name" =~ ^[a-z][a-z0-9_]*$ && "$value" =~ ^-?[0-9.]+$ ]]; then fig[$name]=$value; from[$name]=$1
         elif [ -n "$line" ]; then echo "${1:+$1: }$line" >>"$notes"; fi ;;
    esac
  done
}
mb_of() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# True when all the figures were printed; they count as shown.
has() {
  local n
  for n in "$@"; do [ -n "${fig[$n]:-}" ] || return 1; done
  for n in "$@"; do used[$n]=1; done
}
# The figures no row showed, as notes.
unused_figures() {
  local n
  for n in "${!fig[@]}"; do [ -n "${used[$n]:-}" ] || echo "${from[$n]}: $n ${fig[$n]}"; done | sort >>"$notes"
}
# "A x time, B x memory" of two pairs.
time_memory_ratio() { echo "$(ratio "$1" "$2") time, $(ratio "$3" "$4") memory"; }
# Rows of the PDF printer's figures (pdf_memory.sh), if it printed them.
pdf_rows() {
  local n
  for n in 32766 1000; do
    has "pdf_ms_$n" "pdf_kb_$n" "enscript_ms_$n" "enscript_kb_$n" || continue
    has "pdf_pages_$n" || true
    row "PDF of the long listing of $n entries (${fig[pdf_pages_$n]:-?} pages) by telox-pdf: time, peak memory (median of $extra_runs)" \
      "${fig[pdf_ms_$n]} ms, $(mb_of "${fig[pdf_kb_$n]}")" \
      "enscript piped to ps2pdf on the same printer bytes: ${fig[enscript_ms_$n]} ms, $(mb_of "${fig[enscript_kb_$n]}")" \
      "$(time_memory_ratio "${fig[pdf_ms_$n]}" "${fig[enscript_ms_$n]}" "${fig[pdf_kb_$n]}" "${fig[enscript_kb_$n]}")" >>"$rows"
  done
}
# Rows of the start-up's figures beside abook's (startup.sh), if it printed them.
startup_rows() {
  if has tx66_help_cpu_ms abook_help_cpu_ms tx66_help_peak_kb abook_help_peak_kb; then
    row "\`tx66 --help\` as a whole process: CPU time, peak memory (median of $extra_runs)" \
      "${fig[tx66_help_cpu_ms]} ms, $(mb_of "${fig[tx66_help_peak_kb]}")" \
      "\`abook -h\`: ${fig[abook_help_cpu_ms]} ms, $(mb_of "${fig[abook_help_peak_kb]}")" \
      "$(time_memory_ratio "${fig[tx66_help_cpu_ms]}" "${fig[abook_help_cpu_ms]}" "${fig[tx66_help_peak_kb]}" "${fig[abook_help_peak_kb]}")" >>"$rows"
  fi
  if has tx66_menu_cpu_ms abook_waiting_cpu_ms tx66_menu_vmhwm_kb abook_waiting_vmhwm_kb; then
    row "tx66 waiting at the main menu, empty directory: CPU time used to get there (designed waits use none), peak memory" \
      "${fig[tx66_menu_cpu_ms]} ms, $(mb_of "${fig[tx66_menu_vmhwm_kb]}")" \
      "abook waiting with an empty address book: ${fig[abook_waiting_cpu_ms]} ms, $(mb_of "${fig[abook_waiting_vmhwm_kb]}")" \
      "$(time_memory_ratio "${fig[tx66_menu_cpu_ms]}" "${fig[abook_waiting_cpu_ms]}" "${fig[tx66_menu_vmhwm_kb]}" "${fig[abook_waiting_vmhwm_kb]}")" >>"$rows"
  fi
  if has tx66_32766_vmhwm_kb; then
    row "tx66 waiting at the main menu, /SIZE:32766 with 32,766 entries: peak memory" "$(mb_of "${fig[tx66_32766_vmhwm_kb]}")" \
      "goal: under 15 MiB (15.0 MB here, in units of 1,024 KB)" "$(ratio "${fig[tx66_32766_vmhwm_kb]}" $((15 * 1024)))" >>"$rows"
  fi
}

# Rows of who is calling (caller.sh) and of a dial through a softphone
# (softphone_dial.sh), if they printed them.
phone_rows() {
  if has caller_hit_ms caller_none_ms; then
    row "who is calling: the caller's number looked up among 32,766 entries' expanded numbers (median of $((extra_runs * 67)))" \
      "${fig[caller_hit_ms]} ms (the last entry's), ${fig[caller_none_ms]} ms (no entry's)" "goal: 5 ms" \
      "$(ratio "${fig[caller_none_ms]}" 5)" >>"$rows"
  fi
  if has softphone_enter_ms softphone_direct_ms; then
    row "ENTER on DIAL SELECTED NUMBER to the far end's CALL_INCOMING, tx66 on a baresip softphone, both on 127.0.0.1 (median of $extra_runs)" \
      "${fig[softphone_enter_ms]} ms" "the two baresips calling each other directly: ${fig[softphone_direct_ms]} ms" \
      "$(ratio "${fig[softphone_enter_ms]}" "${fig[softphone_direct_ms]}")" >>"$rows"
  fi
}

say "load and sort, $runs paired runs"
: >"$folder/load.ms"; : >"$folder/sort.ms"
for _ in $(seq "$runs"); do
  timed_ms "$bench" load "$folder" BENCH >>"$folder/load.ms"
  timed_ms env LC_ALL=C sort -f "$folder/names.txt" >>"$folder/sort.ms"
done
ms_row "load and sort 32,766 entries by name, whole process (median of $runs; goal 1.2 x)" \
  "$(median <"$folder/load.ms")" "$(median <"$folder/sort.ms")" '`LC_ALL=C sort -f` of the same names' >>"$rows"

# Memory: the peak of a load of all entries less that of an empty directory
# at the default size; and an empty directory at the largest size.
full_kb=$("$bench" load "$folder" BENCH)
empty_kb=$("$bench" load "$folder" EMPTY)
empty_large_kb=$("$bench" load "$folder" EMPTY 32767)
per_entry=$(awk -v f="$full_kb" -v e="$empty_kb" 'BEGIN { printf "%.0f", (f - e) * 1024 / 32766 }')
row "memory per entry with 32,766 entries (peak of the load less an empty directory's)" "$per_entry bytes" \
  "goal: 300 bytes (the record alone is 194)" "$(ratio "$per_entry" 300)" >>"$rows"
row "an empty directory at /SIZE:32766, peak memory" "$empty_large_kb KB" "the same at the default size: $empty_kb KB" \
  "$(ratio "$empty_large_kb" "$empty_kb")" >>"$rows"
declare -A t
while read -r name value; do t[$name]=$value; done < <("$bench" time "$folder" "$runs")
row "a search that finds nothing, 32,766 entries, inside the program" "${t[search_miss]} ms" "goal: 3 ms" \
  "$(ratio "${t[search_miss]}" 3)" >>"$rows"

# The real program: start-up with the large directory, then RUNS saves; and
# start-ups with an empty directory at the default size (medians of STARTS).
say "tx66 under strace: $runs saves, $starts start-ups of each directory"
tx="$folder/tx"
mkdir -p "$tx"
cp "$folder/BENCH.DIR" "$folder/EMPTY.DIR" "$top/demo/TELOX.CFG" "$tx"/
declare -A large
while read -r name value; do large[$name]=$value; done < <("$top/bench/tx66_trace.sh" "$build/tx66" "$tx" BENCH 32766 "$runs")
echo "${large[startup_total]} ${large[startup_asleep]} ${large[startup_work]}" >"$folder/large.start"
: >"$folder/small.start"
for k in $(seq "$starts"); do
  if [ "$k" -gt 1 ]; then
    "$top/bench/tx66_trace.sh" "$build/tx66" "$tx" BENCH 32766 |
      awk '{ v[$1] = $2 } END { print v["startup_total"], v["startup_asleep"], v["startup_work"] }' >>"$folder/large.start"
  fi
  "$top/bench/tx66_trace.sh" "$build/tx66" "$tx" EMPTY |
    awk '{ v[$1] = $2 } END { print v["startup_total"], v["startup_asleep"], v["startup_work"] }' >>"$folder/small.start"
done
# The start-up whose work is the median, as "wait = asleep + work".
start_of() { sort -k3 -g "$1" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'; }
read -r l_total l_asleep l_work <<<"$(start_of "$folder/large.start")"
read -r s_total s_asleep s_work <<<"$(start_of "$folder/small.start")"
save=${large[save]:-0}
row "save of an edited entry in tx66, 32,766 entries: ENTER on SAVE to the record synced, list sorted, beyond the sort's tone of 18.75 ms (median of ${large[save_count]:-0})" \
  "$save ms" "goal: 10 ms (the record's fdatasync alone: ${large[save_sync]:-?} ms)" "$(ratio "$save" 10)" >>"$rows"
row "start-up of tx66 to the main menu, /SIZE:32766 with 32,766 entries (median of $starts): the user's wait = designed waits + work" \
  "$l_total ms = $l_asleep ms + $l_work ms of work" \
  "an empty directory at the default size: $s_total ms = $s_asleep ms + $s_work ms of work; the designed waits: the version screen 2 s, the modem's pause 0.5 s, the no-modem notice 2 s, the sort's tone 18.75 ms" \
  "$(ratio "$l_work" "$s_work") (work)" >>"$rows"

say "waiting screens, $idle_seconds s each"
collect idle_screens.sh < <("$top/bench/idle_screens.sh" "$build" "$idle_seconds")
say "call log, $runs paired runs"
collect log.sh < <("$top/bench/log.sh" "$build" "$runs")
say "sync against the floors, $sync_runs paired runs"
collect sync_vs_floor.sh < <("$top/bench/sync_vs_floor.sh" "$build" "$sync_runs")
say "txport and abook, $runs paired runs"
collect txport_vs_abook.sh < <("$top/bench/txport_vs_abook.sh" "$build" "$runs")
for script in "${ROW_SCRIPTS[@]}"; do
  [ -x "$top/bench/$script" ] || continue
  say "$script, $extra_runs runs"
  collect "$script" < <("$top/bench/$script" "$build" "$extra_runs")
done
pdf_rows
startup_rows
phone_rows
unused_figures

load_after=$(cut -d' ' -f1 /proc/loadavg)
say "done"
echo "One run of \`bench/run.sh\` on $started, $(nproc) cores, load average $load_before at the start and $load_after at the end:"
echo
table_header
cat "$rows"
if [ -s "$notes" ]; then
  echo
  sed 's/^/* /' "$notes"
fi
