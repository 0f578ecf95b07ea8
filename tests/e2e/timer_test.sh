#!/bin/bash
# End-to-end check of timing and logging a call on the real machine: tx66 in a
# real terminal (tmux) with its serial port on tools/modemsim, on a copy of the
# demo directory. Dials a demo entry, ESC while it is dialled starts the call
# timer, which runs past a minute; a note is typed, the calendar pages by keys
# and by clicks on its arrow marks, and LOG writes TELOX.LOG: its header and the
# entry with the number as dialled (prefix letters expanded) and the note.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
months=(January February March April May June July August September October November December)
# The calendar's title row (interior row 10, columns 28 to 49), blanks squeezed.
calendar_title() {
  local line
  line=$(row 10)
  echo "${line:27:22}" | tr -s ' ' | sed 's/^ //; s/ $//'
}
# The title of the month `by` months after the one shown (the year unchanged).
month_after() { # title by
  local name=${1% *} year=${1##* } i
  for i in "${!months[@]}"; do [ "${months[$i]}" = "$name" ] && break; done
  echo "${months[$(((i + $2 + 12) % 12))]} $year"
}
expect_title() { # what, title
  poll 20 title_is "$2"
  expect_eq "$1" "$(calendar_title)" "$2"
}
title_is() { [ "$(calendar_title)" = "$1" ]; }

# The modem: Abbott, Helen (9,555-0143) does not answer, so the dial waits.
start_modemsim --link "$work/modem" --log "$work/modem.log" --rule 3=SILENT --keep
[ -e "$work/modem" ] || abort "modemsim did not make its terminal"
new_shell e2e
T send-keys -t e2e "clear; cd $work && env TELOXCOM1=$work/modem $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu" "Select a Function"

# --- dial Abbott, Helen and press ESC while it is dialled ---
keys Enter  # SELECT A NUMBER
expect_screen "directory list" "Abbott, Helen"
keys Enter
expect_screen "selected" "Phone: 9,555-0143"
keys Escape
expect_screen "back in the main menu" "Select a Function"
keys Enter  # DIAL SELECTED NUMBER
expect_screen "dialing" "D I A L I N G - Try #1"
keys Escape
expect_screen "the call timer" "TIMING CALL  ESC or MOUSE BUTTON to STOP"
expect_screen "the panel under the timer" "Phone: 9,555-0143"
started=$(row 22 | sed 's/.*Start time: *//; s/ *║.*//')

# --- past a minute ---
wait_seconds=80
expect_screen "the timer past a minute" "Elapsed:          00:01:0"
wait_seconds=5

# --- NOTE ---
keys Escape
expect_screen "the timer menu" "BEEP DISPLAY_LOG CONTINUE CALENDAR NOTE STOP-TIMING LOG QUIT"
expect_screen "the timer runs" " Timer is ON"
keys Enter  # NOTE, highlighted at first
expect_screen "the note editor" "NOTE TO BE ENTERED INTO LOG FILE"
T send-keys -t e2e -l "Called about the quote"
sleep 0.3
keys Escape
expect_screen "the timing display again" "TIMING CALL  ESC or MOUSE BUTTON to STOP"

# --- the calendar, by keys and by clicks on its marks ---
keys Escape
expect_screen "the timer menu again" "STOP-TIMING LOG QUIT"
keys C
keys C
expect_screen "CALENDAR highlighted" "Display a calendar"
keys Enter
expect_screen "the calendar" "S  M  T  W  T  F  S"
expect_screen "its marks" "═ ←  →  ↑  ↓ ═"
shown=$(calendar_title)
expect_eq "the calendar opens at this month" "$shown" "$(LC_ALL=C date +'%B %Y')"
keys Right
expect_title "Right: the next month" "$(month_after "$shown" 1)"
click 0 34 20 0  # the left arrow mark
expect_title "a click on the left arrow" "$shown"
click 0 40 20 0  # the up arrow mark
expect_title "a click on the up arrow" "${shown% *} $((${shown##* } + 1))"
click 0 43 20 0  # the down arrow mark
expect_title "a click on the down arrow" "$shown"
click 0 30 5 0  # far from the marks: nothing moves
sleep 0.3
expect_eq "a click beside the marks" "$(calendar_title)" "$shown"
click 2 30 5 0  # the right button ends the calendar
expect_screen "the timer back" "TIMING CALL  ESC or MOUSE BUTTON to STOP"

# --- LOG ---
keys Escape
expect_screen "the timer menu for LOG" "STOP-TIMING LOG QUIT"
keys L
keys Enter
expect_screen "back in the main menu after LOG" "Select a Function"

log="$work/TELOX.LOG"
if [ -f "$log" ]; then ok; else abort "TELOX.LOG was not written"; fi
rule() { printf "%${2}s" "" | tr ' ' "$1"; }
header="$(rule = 80)"$'\r\n'"$(printf '%35s' '')TELOX LOG"$'\r\n'"$(rule = 80)"$'\r\n'"DATE       TIME     LENGTH    CALLED"$'\r\n'"$(rule - 80)"$'\r\n'
expect_eq "the log's header" "$(head -c ${#header} "$log" | od -c)" "$(printf '%s' "$header" | od -c)"
entry=$(sed -n 6p "$log")
pattern="^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} 00:0[12]:[0-9]{2}  Abbott, Helen   9,555-0143"$'\r'"$"
if [[ $entry =~ $pattern ]]; then ok; else fail "the entry line: \"$entry\""; fi
# The screen's 12-hour time in 24 hours: "pm" adds 12 but to 12; the first
# hour of the day is "00 am" (which date(1) cannot read).
hour=$((10#${started:0:2}))
[ "${started:9:2}" = pm ] && [ "$hour" -ne 12 ] && hour=$((hour + 12))
expect_eq "the entry's start time" "${entry:11:8}" "$(printf '%02d' "$hour")${started:2:6}"
expect_eq "the note line" "$(sed -n 7p "$log")" "     Called about the quote"$'\r'
expect_eq "nothing more" "$(wc -l <"$log")" 7

keys End
keys Enter
expect_screen "quit" "EXIT-STATUS 0"
finish
