#!/bin/bash
# The long listing of a directory of 32,766 entries and of one of 1,000 as
# PDF: telox-pdf beside `enscript | ps2pdf` on the same printer bytes, the
# peak memory and the time of each (medians of RUNS). The peak of the pipeline
# is its two programs' peaks added, as both run at once.
# Prints one figure a line, "NAME VALUE":
#   pdf_pages_32766 N            pages of the 32,766-entry listing
#   pdf_ms_32766 MS              telox-pdf's time
#   pdf_kb_32766 KB              telox-pdf's peak resident memory
#   enscript_ms_32766 MS         enscript | ps2pdf's time
#   enscript_kb_32766 KB         their peak resident memory
#   (the same five for 1000)
# Usage: bench/pdf_memory.sh [BUILD_FOLDER] [RUNS]
#   BUILD_FOLDER  default build/default (built first with cmake --build)
#   RUNS          runs per figure, default 3
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build/default}")
runs=${2:-3}
for tool in enscript ps2pdf pdfinfo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "pdf_memory: $tool is not installed" >&2; exit 2; }
done
cmake --build "$build" --target bench_sort_bench bench_print_bench telox-pdf >/dev/null

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-pdf-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench_sort_bench" make "$folder"
# 1,000 entries: the header and the first 1,000 records (194 bytes each).
head -c $((194 * 1001)) "$folder/BENCH.DIR" >"$folder/SMALL.DIR"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for size in 32766 1000; do
  name=BENCH
  [ "$size" = 1000 ] && name=SMALL
  job="$folder/$name.prn"
  "$build/bench_print_bench" job "$folder" "$name" "$job"
  # enscript takes text: the reset and the condensed code dropped.
  sed 's/\x1b@//g; s/\x0f//g' "$job" >"$folder/$name.txt"
  : >"$folder/ours"
  : >"$folder/theirs"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$folder/time.out" "$build/telox-pdf" <"$job" >"$folder/ours.pdf"
    awk '{ print $1 * 1000, $2 }' "$folder/time.out" >>"$folder/ours"
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$folder/e.kb" enscript -q -B -X 88591 -p - "$folder/$name.txt" |
      /usr/bin/time -f '%M' -o "$folder/p.kb" ps2pdf - "$folder/theirs.pdf"
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000000 )) $(( $(cat "$folder/e.kb") + $(cat "$folder/p.kb") ))" >>"$folder/theirs"
  done
  echo "pdf_pages_$size $(pdfinfo "$folder/ours.pdf" | awk '/^Pages:/ { print $2 }')"
  echo "pdf_ms_$size $(cut -d' ' -f1 "$folder/ours" | median)"
  echo "pdf_kb_$size $(cut -d' ' -f2 "$folder/ours" | median)"
  echo "enscript_ms_$size $(cut -d' ' -f1 "$folder/theirs" | median)"
  echo "enscript_kb_$size $(cut -d' ' -f2 "$folder/theirs" | median)"
done
