#!/bin/bash
# The caller look-up at 32,766 entries (bench_caller_bench) as figures of one
# a line, NAME VALUE (milliseconds), as bench/run.sh takes them: the last
# entry's number, and a number no entry has.
# Usage: bench/caller.sh [BUILD_FOLDER] [RUNS]   (RUNS default 3; 67 look-ups a run)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -m "${1:-$here/../build/default}")
runs=${2:-3}
"$build/bench_caller_bench" $((runs * 67)) | awk '
  /the last entry/ { for (i = 1; i <= NF; i++) if ($i == "ms") print "caller_hit_ms", $(i - 1) }
  /no entry has/   { for (i = 1; i <= NF; i++) if ($i == "ms") print "caller_none_ms", $(i - 1) }'
