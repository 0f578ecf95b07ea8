#!/bin/bash
# End-to-end check of txport sync taking turns with tx66: while a tx66 has the
# directory open for writing the sync changes nothing and ends with status 75,
# naming tx66; a second tx66, which reads the file only, does not hold the
# sync up once the first has quit, and goes on running.
# Arguments (from CTest): $1 the tx66 binary (txport is beside it), $2
# modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
use_tmux
wait_seconds=8
txport="$(dirname "$tx66")/txport"
[ -x "$tx66" ] || abort "no tx66 at $tx66"
[ -x "$txport" ] || abort "no txport at $txport"

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
sync_status() { "$txport" sync "$folder/DEMO.DIR" "$folder/cards" 2>"$work/sync.err"; echo $?; }

folder="$work/phones"
mkdir "$folder"
cp "$src/demo/DEMO.DIR" "$src/demo/TELOX.CFG" "$folder/"
expect_eq "the first sync" "$(sync_status)" 0
# An entry added for the next sync to carry.
{ printf '%-32s' "Young, Yves" "" "" "" "555-0177" ""; printf '\0\0'; } >>"$folder/DEMO.DIR"
cards=$(cat "$folder"/cards/*.vcf | md5sum)
state=$(md5sum <"$folder/DEMO.SYN")

start_tx66 first
menu_ready "the first program"
expect_eq "the sync while tx66 writes the file" "$(sync_status)" 75
if grep -q "is in use by tx66" "$work/sync.err"; then ok; else fail "the refusal does not name tx66: $(cat "$work/sync.err")"; fi
expect_eq "the folder unchanged" "$(cat "$folder"/cards/*.vcf | md5sum)" "$cards"
expect_eq "the state unchanged" "$(md5sum <"$folder/DEMO.SYN")" "$state"

start_tx66 second
menu_ready "the second program"
expect_screen "the second reads only" "Directory in use by another TELOX - read only"
session=first
keys Q Enter
expect_screen "the first quits" "EXIT-STATUS 0"

# Only the reading instance is left: the sync goes ahead, and it runs on.
expect_eq "the sync beside the reading tx66" "$(sync_status)" 0
session=second
if on_screen "Select a Function"; then ok; else fail "the second tx66 left its main menu"; show_screen; fi
keys Q Enter
expect_screen "the second quits" "EXIT-STATUS 0"

finish
