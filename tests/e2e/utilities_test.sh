#!/bin/bash
# End-to-end check of the utilities and the number from the keyboard in a
# real terminal (tmux), with tools/modemsim as the modem and TELOXPRN naming a
# file: UTILITIES -> PRINT -> DIRECTORY_SHORT prints the short listing into the
# file; the calendar opens and goes back to the bar; SHELL hands the terminal
# to the user's shell on a cleared screen with the reminder above its prompts
# (sh given a PS1 that carries it, bash's own PS1 kept with the reminder above
# it), and EXIT (and exit) come back to a redrawn main menu whose keys work; NUMBER FROM KEYBOARD
# asks for the number first, ESC empties it, and ENTER dials exactly the
# number typed; a print command that writes and fails gives PRINTER ERROR
# with its first error line as the reason, and leaves the screen as it was.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$tx66" ] || abort "no tx66 at $tx66"
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
wait_seconds=8
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/
prn="$work/listing.prn"

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }
received() { grep -v '^#' "$work/modem.log" | sed -z 's/\n/<CR>/g'; }  # the commands, a line each
received_is() { [ "$(received)" = "$1" ]; }
utilities() { # from the main menu: item 12
  keys End
  keys Up
  keys Enter
  expect_screen "utilities bar" "CALENDAR  PRINT  SHELL CANCEL"
}

# Numbers ending in 7 get no answer, so the dial waits until a key aborts it.
start_modemsim --link "$work/modem" --log "$work/modem.log" --rule 7=SILENT --keep
[ -e "$work/modem" ] || abort "modemsim did not make its terminal"

new_shell e2e
T send-keys -t e2e "clear; cd $work && echo OLD-SCREEN; env TELOXCOM1=$work/modem TELOXPRN=$prn SHELL=/bin/sh $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu" "Select a Function"

# --- PRINT -> DIRECTORY_SHORT into the TELOXPRN file ---
utilities
text P
keys Enter
expect_screen "printing menu" "CANCEL  LOG  DIRECTORY_LONG  DIRECTORY_SHORT  MAILING_LABELS"
text DD
keys Enter
poll 50 test -s "$prn" || fail "nothing printed into $prn"
sleep 0.5
text C
keys Enter
expect_screen "back in the main menu" "Select a Function"
entries=$(($(stat -c %s "$work/DEMO.DIR") / 194 - 1))
expect_eq "listing: starts with the reset" "$(head -c 2 "$prn" | od -An -tx1 | tr -d ' ')" "1b40"
expect_eq "listing: ends with form feed and reset" "$(tail -c 3 "$prn" | od -An -tx1 | tr -d ' ')" "0c1b40"
expect_eq "listing: the title line" "$(sed -n 2p "$prn" | tr -d '\r')" \
  "                        T E L O X    D I R E C T O R Y"
expect_eq "listing: a line per entry after the header" "$(grep -c $'\r$' "$prn")" "$((entries + 3))"
if grep -qa "^Abbott, Helen  *[0-9]" "$prn"; then ok; else fail "listing: no line for Abbott, Helen"; fi

# --- CALENDAR and back to the bar ---
utilities
keys Enter
expect_screen "the calendar" "ESC or right button to continue"
expect_screen "the calendar: this month" "$(LC_ALL=C date +%Y)"
sleep 1.5  # today's mark comes with a pause; keys typed in it are not kept
keys Escape
expect_screen "the bar again" "CALENDAR  PRINT  SHELL CANCEL"
text C
keys Enter
expect_screen "CANCEL: the main menu" "Select a Function"

# --- SHELL: the reminder on a line of its own, EXIT and exit return ---
for word in EXIT exit; do
  utilities
  text S
  keys Enter
  expect_screen "shell ($word)" "Type EXIT to return to TELOX"
  if on_screen "OLD-SCREEN"; then fail "shell: the screen was not cleared"; show_screen; else ok; fi
  reminder=$(screen | grep -n "^Type EXIT to return to TELOX$" | tail -1 | cut -d: -f1)
  if [ -n "$reminder" ]; then ok; else fail "shell: the reminder is not a line of its own"; show_screen; fi
  # The shell's own prompt (PS1 of the test's shell) on the line below it.
  poll 30 eval '[[ "$(row $((reminder + 1)))" == "PROMPT>"* ]]' || { fail "shell: no prompt below the reminder"; show_screen; }
  text "$word"
  keys Enter
  expect_screen "after $word: the main menu" "Select a Function"
  expect_screen "after $word: the menu redrawn" "QUIT THIS PROGRAM"
done

# --- NUMBER FROM KEYBOARD: asked for first, ESC empties, ENTER dials it ---
keys Home
for _ in 1 2 3 4 5 6; do keys Down; done
keys Enter
expect_screen "number window" "Enter or edit number.  Press ESC to erase present number."
expect_screen "number window: the field" "Number:"
expect_eq "nothing dialled while the number is asked for" "$(received)" "ATE1Q0V1X6<CR>"
text "555-0199"
keys Escape
text "555-0177"
keys Enter
poll 50 received_is "ATE1Q0V1X6<CR>ATDT555-0177<CR>"
expect_eq "the modem received exactly the typed number" "$(received)" "ATE1Q0V1X6<CR>ATDT555-0177<CR>"
expect_screen "dialing the number" "D I A L I N G - Try #1"
keys Space  # any key but ESC aborts the dial
expect_screen "after the dial" "Select a Function"
expect_screen "the panel shows the typed number" "Phone: 555-0177"

keys End
keys Enter
expect_screen "quit" "EXIT-STATUS 0"

# --- a print command that talks and fails: PRINTER ERROR, the screen intact ---
T send-keys -t e2e "clear; env TELOXCOM1=$work/modem TELOXPRN='|echo noise-out; echo noise-err >&2; false' $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu again" "Select a Function"
utilities
text P
keys Enter
text DD
keys Enter
expect_screen "a failing print command" "PRINTER ERROR"
# Its first line on standard error is the reason on the status line; its
# output never reaches the screen.
expect_screen "the reason of the printer error" "noise-err"
if on_screen "noise-out"; then fail "the print command's output reached the screen"; show_screen; else ok; fi
expect_screen "the printing menu after the error" "CANCEL  LOG  DIRECTORY_LONG"
keys Enter  # CANCEL, highlighted after a printer error
expect_screen "back in the main menu after the error" "Select a Function"
keys End
keys Enter
expect_screen "quit after the error" "EXIT-STATUS 0"
if on_screen "noise-"; then fail "the print command's output on the terminal after quit"; else ok; fi

# --- the reminder above every prompt: a PS1 for sh when the user has none, ---
# --- and bash's own PS1 (from its startup file) kept, the reminder above it ---
echo "PS1='MINE> '" > "$work/.bashrc"
for shell in sh bash; do
  case $shell in
    sh) start="env -u PS1 SHELL=/bin/sh" prompt="$work>" ;;
    bash) start="env SHELL=$(command -v bash)" prompt="MINE>" ;;
  esac
  T send-keys -t e2e "clear; $start $tx66 DEMO; echo EXIT-STATUS \$?" Enter
  expect_screen "$shell: main menu" "Select a Function"
  utilities
  text S
  keys Enter
  expect_screen "$shell: the prompt" "$prompt"
  text "echo second-prompt"
  keys Enter
  expect_screen "$shell: the command ran" "second-prompt"
  sleep 0.3
  # Each prompt, the first and the one after the command, has the reminder on
  # the row above it.
  pairs=$(screen | grep -A1 -x "Type EXIT to return to TELOX" | grep -cF -- "$prompt")
  expect_eq "$shell: the reminder above both prompts" "$pairs" "2"
  [ "$pairs" = 2 ] || show_screen
  text EXIT
  keys Enter
  expect_screen "$shell: back in the main menu" "Select a Function"
  keys End
  keys Enter
  expect_screen "$shell: quit" "EXIT-STATUS 0"
done
finish
