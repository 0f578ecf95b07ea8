#!/bin/bash
# End-to-end check that writers killed outright leave nothing behind for good:
# each writer of the table is killed with kill -9 at random moments of its
# run, again and again for a few seconds; then it runs once to its end, and
# no temporary (".NAME.tmpPID-N") is left anywhere and its target is whole.
# Arguments (from CTest): $1 the tx66 binary (txport is beside it), $2
# modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
txport="$(dirname "$tx66")/txport"
[ -x "$txport" ] || abort "no txport at $txport"
cd "$work" || abort "no scratch folder"

# Seconds of kills per writer.
kill_seconds=3
entries=10000

# A directory large enough that a write takes a moment.
awk -v n="$entries" 'BEGIN { print "Name,Phone"; for (i = 1; i <= n; i++) printf "Name %05d,555-%05d\n", i, i }' >big.csv
"$txport" import big.csv -d BIG.DIR --size 32766 2>/dev/null || abort "cannot make the directory"
cp BIG.DIR WORK.DIR
printf 'Name,Phone\nAdded,555-0000\n' >add.csv
"$txport" export BIG.DIR >ref.vcf || abort "cannot export"
"$txport" export BIG.DIR -f vdir -o ref.cards 2>/dev/null || abort "cannot export the cards"

# One writer a row: a name | what makes its next run write (run before each
# run, empty for nothing) | its command (run in $work) | a check, run after
# its last run, that its target is whole.
writers=(
  "export||$txport export BIG.DIR -o out.vcf|cmp -s out.vcf ref.vcf"
  "export of cards|rm -f cards/*.vcf|$txport export BIG.DIR -f vdir -o cards|diff -r -q cards ref.cards"
  "rewrite of a directory||$txport import add.csv -d WORK.DIR --keep-duplicates --size 32766|$txport export WORK.DIR -f csv"
)

now_ms() { echo $(($(date +%s%N) / 1000000)); }
temporaries() { find "$work" -name '.*.tmp*' | wc -l; }

for row in "${writers[@]}"; do
  IFS='|' read -r name before command check <<<"$row"
  # How long one run takes, for the moments of the kills.
  $before
  start=$(now_ms)
  $command >/dev/null 2>&1
  run_ms=$(($(now_ms) - start + 1))
  kills=0
  left=0
  until_ms=$(($(now_ms) + kill_seconds * 1000))
  while [ "$(now_ms)" -lt "$until_ms" ]; do
    $before
    $command >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v ms="$((RANDOM % run_ms))" 'BEGIN { printf "%.3f", ms / 1000 }')"
    if kill -9 "$pid" 2>/dev/null; then kills=$((kills + 1)); fi
    wait "$pid" 2>/dev/null
    n=$(temporaries)
    [ "$n" -gt "$left" ] && left=$n
  done
  [ "$left" -gt 0 ] || echo "$e2e_name: $name: no kill left a temporary ($kills kills of runs of ${run_ms} ms)"
  $before
  if $command >/dev/null 2>&1; then ok; else fail "$name: the run after the kills failed"; fi
  expect_eq "$name: temporaries left" "$(temporaries)" 0
  if $check >/dev/null 2>&1; then ok; else fail "$name: the target is not whole"; fi
done
finish
