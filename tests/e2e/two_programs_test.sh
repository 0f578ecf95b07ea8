#!/bin/bash
# End-to-end check of two programs on one directory file, in two tmux windows:
# the first to load DEMO.DIR holds it; the second reads it only, says so on
# the status line and refuses to add an entry, while the first adds one; once
# the first has quit, the second loads the file again and adds its own, so the
# file holds both entries.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
use_tmux
wait_seconds=8
[ -x "$tx66" ] || abort "no tx66 at $tx66"

size() { stat -c %s "$1" 2>/dev/null || echo missing; }
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }

folder="$work/phones"
mkdir "$folder"
cp "$src/demo/DEMO.DIR" "$src/demo/TELOX.CFG" "$folder/"
original=$(size "$folder/DEMO.DIR")

start_tx66 first
wait_for "Select a Function" || abort "the first tx66 did not reach the main menu"
menu_ready "the first program"
start_tx66 second
wait_for "Select a Function" || abort "the second tx66 did not reach the main menu"
menu_ready "the second program"
expect_screen "the second says it reads only" "Directory in use by another TELOX - read only"

# The second program's change is refused, and nothing is written.
keys U Enter
expect_screen "update menu" "DIRECTORY UPDATE"
keys Enter
expect_screen "the refusal" "Directory in use by another TELOX - read only"
keys Escape
menu_ready "back in the second's main menu"
expect_eq "nothing written by the second" "$(size "$folder/DEMO.DIR")" "$original"

# The first adds an entry.
session=first
add_entry "Aa First Program"
menu_ready "back in the first's main menu"
expect_eq "the first's entry appended" "$(size "$folder/DEMO.DIR")" "$((original + 194))"
keys Q Enter
expect_screen "the first quits" "EXIT-STATUS 0"

# The second loads the file again, gets it, and adds its own entry.
session=second
keys G Enter  # GET NEW DIRECTORY
expect_screen "the picker" "Select a Directory"
keys Enter
menu_ready "the second loaded the file again"
if on_screen "Directory in use by another TELOX"; then fail "the second still reads only"; else ok; fi
add_entry "Bb Second Program"
menu_ready "back in the second's main menu"
expect_eq "both entries in the file" "$(size "$folder/DEMO.DIR")" "$((original + 388))"
if grep -q "Aa First Program" "$folder/DEMO.DIR" && grep -q "Bb Second Program" "$folder/DEMO.DIR"; then
  ok
else
  fail "an entry is missing from DEMO.DIR"
fi
keys Q Enter
expect_screen "the second quits" "EXIT-STATUS 0"

finish
