#!/bin/bash
# txport beside the best-known terminal address book on the same 32,766 cards:
# vCard import (txport import into a new directory file through the safe
# rewrite, against `abook --convert` from vCard to abook's own file) and
# vCard export (txport export of the directory, against `abook --convert`
# from abook's file to vCard), as whole processes: medians of paired runs and
# the peak memory (maximum resident set size) of each. Prints the rows of
# bench/run.sh's table.
# Usage: bench/txport_vs_abook.sh [BUILD_FOLDER] [RUNS]
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
build=$(realpath "${1:-$top/build/default}")
runs=${2:-9}
cmake --build "$build" --target bench_txport_bench txport >/dev/null
txport="$build/txport"
if ! command -v abook >/dev/null; then
  echo "txport_vs_abook: abook is not installed (apt-get install abook): no side-by-side figures" >&2
  exit 0
fi
if [ ! -x /usr/bin/time ]; then
  echo "txport_vs_abook: GNU time is not installed (apt-get install time): no memory figures" >&2
  exit 0
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-txport-abook-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench_txport_bench" make "$folder"
"$txport" export "$folder/BENCH.DIR" -o "$folder/bench.vcf" 2>/dev/null
abook --convert --informat vcard --infile "$folder/bench.vcf" --outformat abook --outfile "$folder/bench.abook" || true

# measure NAME COMMAND...: appends "seconds kilobytes" of one run to NAME
# (the time from the clock, GNU time's own counting only in steps of 10 ms).
measure() {
  local name=$1 t0 t1
  shift
  t0=$(now_ns)
  /usr/bin/time -f '%M' -o "$folder/one" "$@" >/dev/null 2>&1 || true  # abook --convert ends with 1
  t1=$(now_ns)
  echo "$(( (t1 - t0) / 1000 ))e-6 $(cat "$folder/one")" >>"$folder/$name"
}
for i in $(seq "$runs"); do
  # abook will not write over a file that exists, nor txport add to a full directory.
  rm -f "$folder"/NEW*.DIR "$folder"/NEW*.BAK "$folder/in.abook" "$folder/out2.vcf"
  measure txport_import "$txport" import "$folder/bench.vcf" -d "$folder/NEW$i.DIR" --size 32766
  measure abook_import abook --convert --informat vcard --infile "$folder/bench.vcf" --outformat abook \
    --outfile "$folder/in.abook"
  measure txport_export "$txport" export "$folder/BENCH.DIR" -o "$folder/out.vcf"
  measure abook_export abook --convert --informat abook --infile "$folder/bench.abook" --outformat vcard \
    --outfile "$folder/out2.vcf"
done
cmp -s "$folder/NEW$runs.DIR" "$folder/BENCH.DIR" || echo "txport_vs_abook: the imported directory differs from the exported one" >&2
[ "$(grep -c '^\[[0-9]' "$folder/in.abook")" = 32766 ] || echo "txport_vs_abook: abook did not read every card" >&2
[ "$(grep -c '^BEGIN:VCARD' "$folder/out2.vcf")" = 32766 ] || echo "txport_vs_abook: abook did not write every card" >&2

ms() { awk '{ print $1 * 1000 }' <"$folder/$1" | median; }
mb() { awk '{ print $2 / 1024 }' <"$folder/$1" | median; }
for what in import export; do
  row "vCard $what of 32,766 cards, whole process (median of $runs): time, peak memory" \
    "$(printf '%.0f ms, %.1f MB' "$(ms txport_$what)" "$(mb txport_$what)")" \
    "$(printf '`abook --convert` of the same cards: %.0f ms, %.1f MB' "$(ms abook_$what)" "$(mb abook_$what)")" \
    "$(ratio "$(ms txport_$what)" "$(ms abook_$what)")"
done
