#!/bin/bash
# End-to-end check of tx66 as a terminal program among others, in a real
# terminal (tmux) with its modem on tools/modemsim: the cursor shows on the
# first field of the entry form under tmux, screen and xterm descriptions;
# Ctrl-C ends the program with status 130 (also on the notice of a terminal
# too small, which drops every other key); Ctrl-Z suspends and fg brings the
# screen back, and nothing of the program stays on the shell's screen;
# SIGTERM and SIGHUP end it; every way out sends the modem ATH0 and hands the
# terminal back; the wheel moves the main menu's highlight; a terminal that
# cannot address the cursor and unknown options are refused.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes

. "$(dirname "$0")/lib.sh"
use_tmux
[ -x "$tx66" ] || abort "no tx66 at $tx66"
[ -x "$modemsim" ] || skip "the modem simulator $modemsim was not built"
wait_seconds=8
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/

# --- refusals, before any screen ---
out=$("$tx66" --foo DEMO 2>&1)
expect_eq "unknown option: status" "$?" 2
expect_eq "unknown option: message" "$out" "tx66: unknown option --foo; see tx66 --help"
out=$("$tx66" DEMO -x 2>&1)
expect_eq "unknown short option" "$?:$out" "2:tx66: unknown option -x; see tx66 --help"
expect_eq "--version anywhere wins" "$("$tx66" /B --bad --version 2>&1; echo "status $?")" "tx66 6.6a
status 0"
case "$("$tx66" DEMO -h)" in "Usage: tx66 "*) ok ;; *) fail "-h shows the usage" ;; esac

start_modemsim --link "$work/modem" --log "$work/modem.log" --keep
[ -e "$work/modem" ] || abort "modemsim did not make its terminal"
hangups() { grep -o 'ATH0' "$work/modem.log" | wc -l; }
hangups_are() { [ "$(hangups)" -eq "$1" ]; }
expect_hangups() { # what, count
  poll 30 hangups_are "$2"
  expect_eq "$1: the modem was told ATH0" "$(hangups)" "$2"
}

keys() { T send-keys -t e2e "$@"; sleep 0.3; }
tx66_pid() { pgrep -P "$(flag pane_pid)" -x tx66 | head -1; }
# Starts tx66 on the demo directory in the pane's shell, with a TERM of its own.
start_tx66() { # TERM
  T send-keys -t e2e "clear; cd $work && env TERM=$1 TELOXCOM1=$work/modem $tx66 DEMO" Enter
  if ! wait_for "Select a Function"; then
    fail "tx66 ($1) did not reach the main menu"
    show_screen
    finish
  fi
  sleep 0.5
}
# tx66 has ended with this status and the terminal is the shell's again.
expect_ended() { # what, status
  sleep 0.3
  T send-keys -t e2e 'echo "EXIT-STATUS $?"' Enter
  expect_screen "$1: status" "EXIT-STATUS $2"
  expect_eq "$1: alternate screen left" "$(flag alternate_on)" 0
  expect_eq "$1: mouse reports off" "$(flag mouse_any_flag)$(flag mouse_sgr_flag)" 00
  expect_eq "$1: cursor visible" "$(flag cursor_flag)" 1
  T send-keys -t e2e "stty -g >$work/stty.after" Enter
  poll 30 test -s "$work/stty.after"
  if cmp -s "$work/stty.before" "$work/stty.after"; then ok; else fail "$1: terminal settings changed"; fi
  rm -f "$work/stty.after"
}

new_shell e2e
T send-keys -t e2e "stty -g >$work/stty.before" Enter
sleep 0.2

# --- TERM=dumb is refused before the screen is touched ---
T send-keys -t e2e "clear; env TERM=dumb $tx66 DEMO" Enter
expect_screen "TERM=dumb" "tx66: this terminal (TERM=dumb) cannot show the TELOX screen"
expect_ended "TERM=dumb" 1

# --- the cursor on the entry form's first field; Ctrl-C there ---
runs=0
for t in tmux-256color screen xterm-256color; do
  infocmp "$t" >/dev/null 2>&1 || continue
  start_tx66 "$t"
  runs=$((runs + 1))
  keys U Enter  # UPDATE THE DIRECTORY
  expect_screen "$t: update menu" "DIRECTORY UPDATE"
  keys Enter    # Add a new entry
  expect_screen "$t: entry form" "ENTER OR EDIT ENTRY - PRESS ESC"
  wait_flag cursor_flag 1
  expect_eq "$t: cursor visible on the first field" "$(flag cursor_flag)" 1
  keys C-c
  expect_ended "$t: Ctrl-C" 130
  expect_hangups "$t: Ctrl-C" "$runs"
done

# --- the wheel moves the main menu's highlight ---
start_tx66 "$term"
runs=$((runs + 1))
# The highlight starts on SELECT A NUMBER, the third item: four notches down
# and one up make it the sixth.
T send-keys -t e2e -l $'\e[<65;10;12M'
sleep 0.2
T send-keys -t e2e -l $'\e[<65;10;12M\e[<65;10;12M\e[<64;10;12M\e[<65;10;12M'
sleep 0.3
keys Enter
expect_screen "wheel: UPDATE THE DIRECTORY chosen" "DIRECTORY UPDATE"
keys Q Enter  # back to the main menu
expect_screen "wheel: back in the main menu" "Select a Function"

# --- a terminal too small takes no keys but Ctrl-C ---
T resize-window -t e2e -x 60 -y 20
expect_screen "small terminal" "TELOX needs a terminal of 80 x 25"
keys End Enter  # QUIT THIS PROGRAM, were the keys taken
T resize-window -t e2e -x 100 -y 30
expect_screen "resized back: still running" "Select a Function"
T resize-window -t e2e -x 60 -y 20
expect_screen "small again" "TELOX needs a terminal of 80 x 25"
keys C-c
T resize-window -t e2e -x 100 -y 30
expect_ended "Ctrl-C on the notice" 130
expect_hangups "Ctrl-C on the notice" "$runs"

# --- Ctrl-Z and fg; nothing is left on the shell's screen ---
T send-keys -t e2e "clear; echo before-1; echo before-2" Enter
sleep 0.2
T send-keys -t e2e "env TERM=$term TELOXCOM1=$work/modem $tx66 DEMO" Enter
expect_screen "started again" "Select a Function"
runs=$((runs + 1))
sleep 0.5
keys C-z
expect_screen "Ctrl-Z: stopped" "Stopped"
expect_eq "Ctrl-Z: alternate screen left" "$(flag alternate_on)" 0
expect_eq "Ctrl-Z: mouse reports off" "$(flag mouse_any_flag)" 0
expect_eq "Ctrl-Z: cursor visible" "$(flag cursor_flag)" 1
sleep 1.2  # the clock moves on while stopped
if screen | grep -qE '[0-9]{2}:[0-9]{2}:[0-9]{2}|Select a Function'; then
  fail "Ctrl-Z: the program's screen shows on the shell's"
  show_screen
else
  ok
fi
T send-keys -t e2e fg Enter
wait_flag alternate_on 1
expect_screen "fg: redrawn" "Select a Function"
expect_eq "fg: mouse reports" "$(flag mouse_any_flag)" 1
sleep 1.2  # a clock tick is drawn on the program's screen only
keys End Enter  # QUIT THIS PROGRAM
wait_flag alternate_on 0
expect_ended "quit after fg" 0
shell_screen=$(screen | sed '/^$/d')
expected=$(printf '%s\n' before-1 before-2)
case "$shell_screen" in
  "$expected"$'\n'"PROMPT> env TERM="*$'\n'"[1]+  Stopped "*$'\n'"PROMPT> fg"$'\n'*) ok ;;
  *) fail "the shell's screen after fg and quit"; show_screen ;;
esac
if grep -qE '[0-9]{2}:[0-9]{2}:[0-9]{2}| am$| pm$' <<<"$shell_screen"; then
  fail "a piece of the program's clock is on the shell's screen"
else
  ok
fi
expect_hangups "quit" "$runs"

# --- SIGTERM and SIGHUP hang up too ---
for sig in TERM HUP; do
  start_tx66 "$term"
  runs=$((runs + 1))
  kill "-$sig" "$(tx66_pid)"
  expect_ended "SIG$sig" "$((128 + $(kill -l "$sig")))"
  expect_hangups "SIG$sig" "$runs"
done

finish
