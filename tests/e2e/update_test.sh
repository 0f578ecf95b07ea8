#!/bin/bash
# End-to-end check of the directory update in a real terminal (tmux): in a copy
# of the demo folder the user adds an entry, finds it in the directory list,
# deletes it again, and finds DEMO.DIR rewritten one record shorter than the
# DEMO.BAK the deletion kept.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
use_tmux
session=upd
wait_seconds=8
[ -x "$tx66" ] || abort "no tx66 at $tx66"

size() { stat -c %s "$1" 2>/dev/null || echo missing; }
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }
# The main menu is up and takes keys: without a modem its notice on the
# status line waits 2 seconds first, swallowing what is typed.

folder="$work/phones"
mkdir "$folder"
cp "$src/demo/DEMO.DIR" "$src/demo/TELOX.CFG" "$folder/"
original=$(size "$folder/DEMO.DIR")
modem=
if [ -x "$modemsim" ]; then
  start_modemsim --link "$work/modem" --log "$work/modemsim.log"
  [ -e "$work/modem" ] && modem="TELOXCOM1=$work/modem"
fi

T new-session -d -s "$session" -x 80 -y 25 -c "$folder" \
  "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term $modem $tx66 DEMO; echo EXIT-STATUS \$?; sleep 30"
if ! wait_for "Select a Function"; then
  fail "tx66 did not reach the main menu"
  show_screen
  finish
fi
menu_ready "start-up"

# --- add an entry ---
keys U Enter  # UPDATE THE DIRECTORY
expect_screen "update menu" "DIRECTORY UPDATE"
keys Enter    # Add a new entry
expect_screen "entry form" "ENTER OR EDIT ENTRY - PRESS ESC"
text "Zz Endtoend Tester"
keys Enter
text "1 Test Road"
keys Enter Enter Enter
text "555-0199"
keys Escape
expect_screen "choice bar" "SAVE CANCEL EDIT QUIT"
keys Enter    # SAVE
sleep 0.5
expect_eq "the entry appended at once" "$(size "$folder/DEMO.DIR")" "$((original + 194))"
keys Escape   # the next, empty form
keys Q Enter  # QUIT
menu_ready "back in the main menu"

# --- find it in the list ---
keys Enter    # SELECT A NUMBER
expect_screen "directory list" "DIRECTORY = DEMO"
keys Z
keys Enter
expect_screen "the entry selected" "Name:  Zz Endtoend Tester"
expect_screen "its number" "Phone: 555-0199"
keys Escape
menu_ready "back from the list"

# --- delete it ---
keys U Enter
expect_screen "update menu again" "DIRECTORY UPDATE"
keys D Enter  # Delete selected entry
expect_screen "delete confirmation" "DELETE  CANCEL"
expect_screen "the entry to delete" "Name:  Zz Endtoend Tester"
keys Enter    # DELETE
menu_ready "reloaded after the deletion"

expect_eq "DEMO.DIR one record shorter" "$(size "$folder/DEMO.DIR")" "$original"
expect_eq "DEMO.BAK the previous file" "$(size "$folder/DEMO.BAK")" "$((original + 194))"
if cmp -s "$folder/DEMO.DIR" "$src/demo/DEMO.DIR"; then ok; else fail "DEMO.DIR is not the demo file again"; fi
if head -c "$original" "$folder/DEMO.BAK" | cmp -s - "$src/demo/DEMO.DIR"; then ok; else fail "DEMO.BAK does not begin with the demo file"; fi
if tail -c 194 "$folder/DEMO.BAK" | grep -q "Zz Endtoend Tester"; then ok; else fail "DEMO.BAK lacks the entry"; fi
if [ -e "$folder/DEMO.\$\$\$" ]; then fail "DEMO.\$\$\$ left behind"; else ok; fi

# --- the list no longer holds it; then quit ---
keys Enter
expect_screen "directory list after the deletion" "DIRECTORY = DEMO"
keys End      # the end of the list, where the entry stood
if on_screen "Zz Endtoend Tester"; then fail "the deleted entry is still listed"; else ok; fi
keys Escape
menu_ready "main menu before quitting"
keys Q Enter
expect_screen "quit" "EXIT-STATUS 0"

finish
