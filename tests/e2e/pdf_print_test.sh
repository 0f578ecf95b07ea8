#!/bin/bash
# End-to-end check of PDF printing with the real tx66 in a real terminal
# (tmux): TELOXPRN=pdf: with "%n" makes one PDF file a job, the demo's long
# listing as 2 A4 pages (its numbers expanded) and its mailing labels on 2 L7160 sheets; a printer
# setting that names nothing stops tx66 before it touches the screen.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8

. "$(dirname "$0")/lib.sh"
[ -x "$tx66" ] || abort "no tx66 at $tx66"
command -v pdfinfo >/dev/null 2>&1 || skip "poppler-utils (pdfinfo) is not installed"

# --- tx66 itself loads no drawing library: telox-pdf draws the pages ---
if ldd "$tx66" | grep -Eq 'cairo|pango|glib|gobject|harfbuzz|fontconfig|libX|xcb'; then
  fail "tx66 links a drawing library: $(ldd "$tx66" | grep -Eo 'lib(cairo|pango|glib|X|xcb)[^ ]*' | tr '\n' ' ')"
else ok; fi

# --- a setting that names nothing: a message, status 1, the screen untouched ---
out=$(TELOXPRN=cups TELOXENVELOPE=B4 "$tx66" </dev/null 2>"$work/err")
expect_eq "a bad envelope: status" "$?" 1
expect_eq "a bad envelope: message" "$(cat "$work/err")" "tx66: TELOXENVELOPE=B4: not DL, C5, 10, DL-window, C5-window or 10-window"
expect_eq "a bad envelope: nothing on standard output" "$out" ""

use_tmux
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
wait_seconds=8
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }
info() { pdfinfo "$1" 2>/dev/null | sed -n "s/^$2: *//p"; }  # file field

start_modemsim --link "$work/modem" --log "$work/modem.log" --keep
[ -e "$work/modem" ] || abort "modemsim did not make its terminal"
new_shell e2e
T send-keys -t e2e "clear; cd $work && env TELOXCOM1=$work/modem TELOXPRN='pdf:$work/print-%n.pdf' TELOXLABELS=L7160 $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu" "Select a Function"

keys End  # UTILITIES, then PRINT
keys Up
keys Enter
text P
keys Enter
expect_screen "printing menu" "CANCEL  LOG  DIRECTORY_LONG  DIRECTORY_SHORT  MAILING_LABELS"
text D  # DIRECTORY_LONG
keys Enter
poll 50 test -s "$work/print-1.pdf" || fail "the long listing made no print-1.pdf"
expect_screen "printing menu after the listing" "CANCEL  LOG  DIRECTORY_LONG"
text M  # MAILING_LABELS
keys Enter
poll 50 test -s "$work/print-2.pdf" || fail "the labels made no print-2.pdf"
expect_screen "printing menu after the labels" "CANCEL  LOG  DIRECTORY_LONG"
text C
keys Enter
expect_screen "back in the main menu" "Select a Function"
keys End
keys Enter
expect_screen "quit" "EXIT-STATUS 0"

for f in print-1 print-2; do
  expect_eq "$f: a PDF" "$(head -c 5 "$work/$f.pdf")" "%PDF-"
  expect_eq "$f: 2 pages" "$(info "$work/$f.pdf" Pages)" 2
  expect_eq "$f: A4" "$(info "$work/$f.pdf" "Page size")" "595.276 x 841.89 pts (A4)"
done
if pdftotext -layout "$work/print-1.pdf" - | grep -q "^Abbott, Helen  *9,555-0143  *Sister-in-law"; then ok
else fail "the listing has no line for Abbott, Helen"; fi
if [ -e "$work/print-3.pdf" ]; then fail "a third file for two jobs"; else ok; fi
finish
