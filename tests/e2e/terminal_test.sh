#!/bin/bash
# End-to-end check of the Linux terminal layer in a real terminal (tmux):
# e2e_keyecho, a small program on the real machine, draws colours, CP437
# frames and control-byte glyphs and echoes the keys it decodes. The script
# reads the screen back, types keys (also on the keypad), sends mouse
# reports, stops and continues the program from outside, resizes the window,
# visits the shell and leaves by q and by signals, and checks each time that
# the terminal is handed back as it was (and taken again after a stop). In
# the C locale tx66's status line shows its marks in ASCII.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
# e2e_keyecho is looked for next to the test programs of the same build.
set -u
. "$(dirname "$0")/lib.sh"
use_tmux

bindir=$(dirname "$tx66")
keyecho=
for c in "$bindir/tests/e2e_keyecho" "$bindir/tests/e2e/e2e_keyecho" "$bindir/e2e_keyecho"; do
  if [ -x "$c" ]; then keyecho=$(realpath "$c"); break; fi
done
[ -n "$keyecho" ] || abort "e2e_keyecho was not built next to $tx66"

# The terminal is the shell's again: full-screen mode and keypad mode left,
# mouse reports off, cursor visible, and the line settings as before.
expect_restored() { # what
  expect_eq "$1: alternate screen left" "$(flag alternate_on)" 0
  expect_eq "$1: keypad mode left" "$(flag keypad_flag)" 0
  expect_eq "$1: mouse reports off" "$(flag mouse_any_flag)$(flag mouse_sgr_flag)" 00
  expect_eq "$1: cursor visible" "$(flag cursor_flag)" 1
  T send-keys -t e2e "stty -g >$work/stty.after" Enter
  sleep 0.3
  if cmp -s "$work/stty.before" "$work/stty.after"; then ok; else fail "$1: terminal settings changed"; fi
}
# keyecho runs under a small sh that reports its exit status (an interactive
# bash would drop the rest of the command line after a SIGINT).
printf '#!/bin/sh\n"$@"\necho "EXIT-STATUS $?"\n' >"$work/run.sh"
keyecho_pid() { pgrep -P "$(pane_child)" | head -1; }
start_keyecho() { # environment assignments for the run
  T send-keys -t e2e "clear; env $* sh $work/run.sh $keyecho one two" Enter
  if ! wait_for "KEYECHO"; then
    fail "e2e_keyecho did not start"
    show_screen
    finish
  fi
}

new_shell e2e
T send-keys -t e2e "stty -g >$work/stty.before" Enter
sleep 0.2

# --- the screen as the terminal shows it ---
start_keyecho SHELL=/bin/sh
expect_eq "row 1" "$(row 1)" "KEYECHO  RGBCYMKX"
expect_eq "double frame" "$(row 5)" " ╔$(printf '═%.0s' $(seq 27))╗"
expect_eq "single frame" "$(row 6)" " ║ ┌$(printf '─%.0s' $(seq 23))┐ ║"
expect_eq "CP437 glyphs" "$(row 7)" " ║ │ CP437 ☺☻♥ ░▒▓█ π£     │ ║"
expect_eq "control bytes as glyphs" "$(row 11)" " ESC[←] BEL[•] CR[♪] NUL[ ]"
expect_eq "command line, colours, mouse" "$(row 12)" " ARGS[one two] COLOUR yes MOUSE yes"
expect_eq "last cell of the screen" "$(row 25)" "$(printf '%77sEND' '')"
wide=0
while IFS= read -r line; do
  if [ "$(LC_ALL=C.UTF-8 bash -c 'echo ${#1}' _ "$line")" -gt 80 ]; then wide=$((wide + 1)); fi
done < <(screen)
expect_eq "nothing right of column 80" "$wide" 0
if screen | LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]'; then fail "a raw control byte reached the screen"; else ok; fi

colours=$(T capture-pane -p -e -t e2e | sed -n 1p)
if [ "$term" = tmux-256color ]; then
  for cell in $'\e[97m\e[41mR' $'\e[30m\e[42mG' $'\e[97m\e[44mB' $'\e[30m\e[46mC' \
              $'\e[93m\e[43mY' $'\e[95m\e[45mM' $'\e[90m\e[40mK' $'\e[5m\e[93mX' $'\e[30m\e[47mKEYECHO'; do
    case "$colours" in *"$cell"*) ok ;; *) fail "colour of ${cell##*m}: $(printf '%q' "$colours")" ;; esac
  done
else
  for cell in '41mR' '42mG' '44mB' '46mC' '43mY' '45mM' '5m'; do
    case "$colours" in *"$cell"*) ok ;; *) fail "colour $cell: $(printf '%q' "$colours")" ;; esac
  done
fi
expect_eq "full-screen mode" "$(flag alternate_on)" 1
expect_eq "any-motion mouse reports" "$(flag mouse_any_flag)" 1
expect_eq "cursor at row 2, column 7" "$(flag cursor_flag) $(flag cursor_x),$(flag cursor_y)" "1 6,1"

# --- keys ---
for k in Up F1 F10 Escape a; do
  T send-keys -t e2e "$k"
  sleep 0.15
done
expect_screen "Up F1 F10 Esc a" "KEYS: 0+72 0+59 0+68 27 97"
# Ctrl-C and Ctrl-Z are no keys: they stay the terminal's signal keys (see
# citizen_test.sh); Ctrl-S and Ctrl-Q are no flow control, Ctrl-\\ no quit.
for k in Home End PPage NPage IC DC BTab F11 F12 BSpace Tab Enter C-a C-s C-q 'C-\'; do
  T send-keys -t e2e "$k"
  sleep 0.05
done
T send-keys -t e2e -l 'é☺€'
expect_screen "more keys" "0+71 0+79 0+73 0+81 0+82 0+83 0+15 0+133 0+134 8 9 13 1 19 17 28 130 1"
expect_eq "keypad in application mode" "$(flag keypad_flag)" 1
T send-keys -t e2e KP7 KP0 KP5 KP* KP- KPEnter
expect_screen "keypad keys are digits" "55 48 53 42 45 13"

# --- mouse ---
T send-keys -t e2e -l $'\e[<0;10;5M'
expect_screen "left press" "MOUSE row 5 col 10 held 1 left 1 right 0"
T send-keys -t e2e -l $'\e[<0;12;5m\e[<35;40;20M'
expect_screen "release and motion" "MOUSE row 20 col 40 held 0 left 1 right 0"
T send-keys -t e2e -l $'\e[<2;80;25M\e[<2;80;25m'
expect_screen "right click" "MOUSE row 25 col 80 held 0 left 1 right 1"

# --- stopped and continued from outside ---
# A stop it sees (SIGTSTP) hands the terminal back for the while.
pid=$(keyecho_pid)
kill -TSTP "$pid"
wait_flag alternate_on 0
expect_eq "stopped: alternate screen left" "$(flag alternate_on)" 0
expect_eq "stopped: mouse reports off" "$(flag mouse_any_flag)$(flag mouse_sgr_flag)" 00
expect_eq "stopped: cursor visible" "$(flag cursor_flag)" 1
# A stop it cannot see (SIGSTOP), while something else changes the terminal.
for stop in TSTP STOP; do
  if [ "$stop" = STOP ]; then
    kill -STOP "$pid"
    sleep 0.2
    printf '\e[?1003l\e[?1002l\e[?1000l\e[?1006l\e[?1049l\e[2Jelsewhere' >"$(flag pane_tty)"
    stty sane <"$(flag pane_tty)"
    key=l code=108
  else
    key=k code=107
  fi
  kill -CONT "$pid"
  wait_flag alternate_on 1
  expect_eq "continued after SIG$stop: mouse reports" "$(flag mouse_any_flag)$(flag mouse_sgr_flag)" 11
  expect_eq "continued after SIG$stop: keypad mode" "$(flag keypad_flag)" 1
  expect_screen "continued after SIG$stop: redrawn" "KEYECHO  RGBCYMKX"
  expect_eq "continued after SIG$stop: frame" "$(row 5)" " ╔$(printf '═%.0s' $(seq 27))╗"
  T send-keys -t e2e "$key"
  expect_screen "continued after SIG$stop: keys" " $code"
done

# --- a terminal too small, and back ---
T resize-window -t e2e -x 60 -y 20
expect_screen "small terminal" "TELOX needs a terminal of 80 x 25"
T resize-window -t e2e -x 100 -y 30
expect_screen "resized back" "KEYECHO  RGBCYMKX"
expect_eq "resized back, frame" "$(row 5)" " ╔$(printf '═%.0s' $(seq 27))╗"

# --- the shell (a POSIX sh), left with EXIT ---
T send-keys -t e2e s
expect_screen "shell reminder" "Type EXIT to return to TELOX"
expect_eq "shell: alternate screen left" "$(flag alternate_on)" 0
expect_eq "shell: mouse reports off" "$(flag mouse_any_flag)" 0
expect_eq "shell: keypad mode left" "$(flag keypad_flag)" 0
T send-keys -t e2e 'echo inside-$((6*7))' Enter
expect_screen "shell runs commands" "inside-42"
T send-keys -t e2e EXIT Enter
expect_screen "back from the shell" "SHELL 0"
expect_eq "back from the shell: full-screen mode" "$(flag alternate_on)" 1
expect_eq "back from the shell: frame redrawn" "$(row 5)" " ╔$(printf '═%.0s' $(seq 27))╗"
expect_eq "back from the shell: mouse reports" "$(flag mouse_any_flag)" 1
expect_eq "back from the shell: keypad mode" "$(flag keypad_flag)" 1

# --- blanks in new colours ---
# A blank's background always reaches the terminal; a new foreground on the
# same background changes nothing to see, but under the cursor, which some
# terminals draw in its cell's foreground, it is sent too.
capture_row() { T capture-pane -p -e -t e2e | sed -n "${1}p"; }  # number
T send-keys -t e2e p
poll 20 eval '[ "$(cell_attrs "$(capture_row 15)" 3)" = 37/44 ]'
expect_eq "blanks on blue" "$(cell_attrs "$(capture_row 15)" 3)" 37/44
T send-keys -t e2e o
poll 20 eval '[ "$(cell_attrs "$(capture_row 15)" 3)" = 93/41 ]'
expect_eq "blanks on red" "$(cell_attrs "$(capture_row 15)" 3)" 93/41
expect_eq "blank on blue under the cursor" "$(cell_attrs "$(capture_row 14)" 5)" 93/44
expect_eq "blanks still on blue" "$(cell_attrs "$(capture_row 14)" 3 | cut -d/ -f2)" 44

# --- q leaves and hands the terminal back ---
T send-keys -t e2e q
expect_screen "q" "EXIT-STATUS 0"
expect_restored "after q"

# --- bash learns EXIT too; then the program is ended from outside ---
if [ -x /bin/bash ]; then
  start_keyecho SHELL=/bin/bash
  T send-keys -t e2e s
  expect_screen "bash reminder" "Type EXIT to return to TELOX"
  sleep 0.3
  T send-keys -t e2e EXIT Enter
  expect_screen "back from bash" "SHELL 0"
  pid=$(keyecho_pid)
  kill -TERM "$pid"
  expect_screen "SIGTERM" "EXIT-STATUS 143"
  expect_restored "after SIGTERM"
fi

for sig in INT HUP; do
  start_keyecho
  pid=$(keyecho_pid)
  kill "-$sig" "$pid"
  expect_screen "SIG$sig" "EXIT-STATUS $((128 + $(kill -l "$sig")))"
  expect_restored "after SIG$sig"
done

# --- a terminal that cannot show every character (the C locale) ---
# The status line's marks are drawn with the ASCII stand-ins of the screen.
cp "$src"/demo/DEMO.DIR "$src"/demo/TELOX.CFG "$work"/
T new-session -d -s plain -x 80 -y 25 -c "$work" \
  "env -i HOME=$work PATH=$PATH LC_ALL=C TERM=$term TELOXCOM1=/nonexistent $tx66 DEMO; sleep 30"
expect_screen "C locale: the status line" "No modem connected" plain
expect_eq "C locale: the status line's marks" "$(row 25 plain | sed 's/^ *//; s/ *$//')" \
  "*  No modem connected..Program can be used as a phone directory only  *"
T kill-session -t plain

finish
