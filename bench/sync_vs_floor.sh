#!/bin/bash
# txport sync of 32,766 entries with a folder of cards (no server) against
# the file system's floor for the same files (bench_sync_floor, C loops), each
# a whole process, paired runs, medians:
#   * the directory into an empty folder, against writing each card under a
#     hidden temporary name, renaming it and one syncfs;
#   * the full folder into an empty directory, against listing the folder
#     once, then open, one read of the size the listing gave, close per card;
#   * again with nothing changed, against listing the folder and a stat per
#     card.
# The sync lists, reads and writes a large folder's cards on up to 4 threads
# (the floor on one): the read's row names both CPU times as well.
# Prints the rows of bench/run.sh's table.
# Usage: bench/sync_vs_floor.sh [BUILD_FOLDER] [RUNS]   (default build/default, 3)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
build=$(realpath "${1:-$top/build/default}")
runs=${2:-3}
cmake --build "$build" --target bench_txport_bench bench_sync_floor txport >/dev/null
txport="$build/txport"
floor="$build/bench_sync_floor"

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-sync-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/bench_txport_bench" make "$folder"
cd "$folder"
sync_to() { "$txport" sync "$1" "$2" --size 32766 2>/dev/null; }

# The cards as txport writes them, for the floor's names and sizes.
cp BENCH.DIR REF.DIR
sync_to REF.DIR ref >/dev/null
"$floor" list ref >listing
[ "$(wc -l <listing)" = 32766 ] || { echo "sync_vs_floor: the sync did not write 32,766 cards" >&2; exit 1; }

for _ in $(seq "$runs"); do
  rm -rf floor cards FILL.DIR FILL.SYN SYNC.SYN
  mkdir floor
  cp BENCH.DIR SYNC.DIR
  timed_ms "$floor" write listing floor >>write.floor
  timed_ms sync_to SYNC.DIR cards >>write.ours
  timed_ms "$floor" read cards >>read.floor
  timed_ms sync_to FILL.DIR cards >>read.ours
  cmp -s FILL.DIR BENCH.DIR || echo "sync_vs_floor: the folder gave other entries than the directory" >&2
  # The last card was written over a second ago: its stamp holds.
  timed_ms "$floor" stat cards >>stat.floor
  timed_ms sync_to SYNC.DIR cards >>stat.ours
done

# The CPU time (user + system) of the read, ours against the floor's: the
# sync reads, parses and writes its cards on up to 4 threads, the floor on one.
cpu_ms() { /usr/bin/time -f '%U %S' -o cpu.time "$@" >/dev/null 2>&1; awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' cpu.time; }
for _ in $(seq "$runs"); do
  rm -f FILL.DIR FILL.SYN
  cpu_ms "$floor" read cards >>read.floor.cpu
  cpu_ms "$txport" sync FILL.DIR cards --size 32766 >>read.ours.cpu
done

m() { median <"$1"; }
ms_row "txport sync, directory of 32,766 entries into an empty folder (median of $runs)" \
  "$(m write.ours)" "$(m write.floor)" "C loop: create, write, rename each card, one syncfs"
ms_row "txport sync, the full folder into an empty directory (CPU: $(m read.ours.cpu) ms on up to 4 threads, the floor's $(m read.floor.cpu) ms)" \
  "$(m read.ours)" "$(m read.floor)" "C loop: list once, open, one read, close each card"
ms_row "txport sync, nothing changed" \
  "$(m stat.ours)" "$(m stat.floor)" "C loop: list once, stat each card"
