#!/bin/bash
# End-to-end check of the directory update in a real terminal (tmux): in a copy
# of the demo folder the user adds an entry, finds it in the directory list,
# deletes it again, and finds DEMO.DIR rewritten one record shorter than the
# DEMO.BAK the deletion kept.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u

if ! command -v tmux >/dev/null 2>&1; then
  echo "update_test: tmux is not installed, skipped"
  exit 0
fi
TX66=$(readlink -f "$1")
MODEMSIM=$(readlink -f "$2")
SRC=$(readlink -f "$3")
[ -x "$TX66" ] || { echo "update_test: no tx66 at $TX66"; exit 1; }

work=$(mktemp -d)
sock="telox-update-$$"
sim=
if infocmp tmux-256color >/dev/null 2>&1; then term=tmux-256color; else term=screen; fi
printf 'set -g default-terminal %s\nset -g history-limit 0\n' "$term" >"$work/tmux.conf"
T() { tmux -u -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
ok() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}
screen() { T capture-pane -p -t upd 2>/dev/null; }

# Waits up to 8 s for a text to appear on the screen.
wait_for() {
  local i
  for i in $(seq 80); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
expect_screen() { # what, text
  if wait_for "$2"; then ok; else fail "$1: \"$2\" not on the screen"; screen | sed 's/^/  | /'; fi
}
expect_eq() { # what, actual, expected
  if [ "$2" = "$3" ]; then ok; else fail "$1: got \"$2\", expected \"$3\""; fi
}
size() { stat -c %s "$1" 2>/dev/null || echo missing; }
keys() { T send-keys -t upd "$@"; sleep 0.3; }
text() { T send-keys -t upd -l "$1"; sleep 0.2; }
# The main menu is up and takes keys: without a modem its notice on the
# status line waits 2 seconds first, swallowing what is typed.
menu_ready() { # what
  expect_screen "$1" "Select a Function"
  if screen | grep -qF "No modem connected"; then sleep 2.5; fi
}

folder="$work/phones"
mkdir "$folder"
cp "$SRC/demo/DEMO.DIR" "$SRC/demo/TELOX.CFG" "$folder/"
original=$(size "$folder/DEMO.DIR")
modem=
if [ -x "$MODEMSIM" ]; then
  "$MODEMSIM" --link "$work/modem" --log "$work/modemsim.log" >/dev/null 2>&1 &
  sim=$!
  for _ in $(seq 50); do [ -e "$work/modem" ] && break; sleep 0.1; done
  [ -e "$work/modem" ] && modem="TELOXCOM1=$work/modem"
fi

T new-session -d -s upd -x 80 -y 25 -c "$folder" \
  "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term $modem $TX66 DEMO; echo EXIT-STATUS \$?; sleep 30"
if ! wait_for "Select a Function"; then
  echo "update_test: tx66 did not reach the main menu"
  screen | sed 's/^/  | /'
  exit 1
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
if cmp -s "$folder/DEMO.DIR" "$SRC/demo/DEMO.DIR"; then ok; else fail "DEMO.DIR is not the demo file again"; fi
if head -c "$original" "$folder/DEMO.BAK" | cmp -s - "$SRC/demo/DEMO.DIR"; then ok; else fail "DEMO.BAK does not begin with the demo file"; fi
if tail -c 194 "$folder/DEMO.BAK" | grep -q "Zz Endtoend Tester"; then ok; else fail "DEMO.BAK lacks the entry"; fi
if [ -e "$folder/DEMO.\$\$\$" ]; then fail "DEMO.\$\$\$ left behind"; else ok; fi

# --- the list no longer holds it; then quit ---
keys Enter
expect_screen "directory list after the deletion" "DIRECTORY = DEMO"
keys End      # the end of the list, where the entry stood
if screen | grep -qF "Zz Endtoend Tester"; then fail "the deleted entry is still listed"; else ok; fi
keys Escape
menu_ready "main menu before quitting"
keys Q Enter
expect_screen "quit" "EXIT-STATUS 0"

echo "update_test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
