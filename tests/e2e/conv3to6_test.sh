#!/bin/bash
# End-to-end check of the converter: an old directory file converted through
# a pipe (with the configuration file and the rename), then opened in tx66 in
# a real terminal (tmux), where its entries stand in the directory list; and a
# second conversion typed at the terminal, whose Y/N answers are single keys
# that are not echoed (also after a stop and continue), and a third ended by Ctrl-C at a question, after which
# the terminal echoes again.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
# conv3to6 is built beside tx66.
set -u
. "$(dirname "$0")/lib.sh"
use_tmux
wait_seconds=8
conv=$(dirname "$tx66")/conv3to6
[ -x "$tx66" ] || abort "no tx66 at $tx66"
[ -x "$conv" ] || abort "no conv3to6 at $conv"

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }

folder="$work/phones"
mkdir "$folder"
# An old file as versions 3 to 5 wrote it: the settings, then name, number
# and note of each entry; one name holds a comma inside its quotes.
old=$'"TELOX3 PHONE DIRECTORY",2,1,1,"ATZ"\r\n"9,","","","","","","","","",""\r\n'
old+=$'"Quayle, Ann","555-0101","home"\r\n"Bob Old","555-0102",""\r\n"Zed Last","A555-0103","modem"\r\n\x1a'
printf '%s' "$old" >"$folder/home.dir"
printf '%s' "$old" >"$folder/second.dir"

# --- through a pipe, from the folder above, with a DOS path ---
out=$(cd "$work" && printf 'phones\\home.txt\ny\ny\n' | env -i PATH="$PATH" "$conv" 2>"$work/conv.err")
expect_eq "exit status of the piped run" "$?" 0
expect_eq "nothing on standard error" "$(cat "$work/conv.err")" ""
for line in "A config file 'PHONES\\TELOX.CFG' has been written." \
  "A phone directory 'PHONES\\NEW.DIR' has been written containing 3 records." \
  "PHONES\\HOME.DIR has been renamed PHONES\\HOME.BAK" "The new file has been named PHONES\\HOME.DIR"; do
  if grep -qxF -- "$line" <<<"$out"; then ok; else fail "\"$line\" not in the output: $out"; fi
done
expect_eq "the converted file in the old one's place" "$(stat -c %s "$folder/home.dir")" $((4 * 194))
if printf '%s' "$old" | cmp -s - "$folder/HOME.BAK"; then ok; else fail "HOME.BAK is not the old file"; fi
expect_eq "TELOX.CFG's settings" "$(head -1 "$folder/TELOX.CFG")" $'0,1,1,1,0,0,0,0,0,0\r'
if [ -e "$folder/NEW.DIR" ]; then fail "NEW.DIR left behind after the rename"; else ok; fi

# --- the demo's old file, as the README converts it ---
cp -r "$src/demo/old" "$work/old"
out=$(cd "$work" && printf 'old/home\nn\nn\n' | env -i PATH="$PATH" "$conv" 2>&1)
expect_eq "exit status of the demo's conversion" "$?" 0
for line in "A phone directory 'old/NEW.DIR' has been written containing 13 records." \
  "Entry 13 (Wilson, Harold): Note cut to 32 characters"; do
  if grep -qxF -- "$line" <<<"$out"; then ok; else fail "\"$line\" not in the output: $out"; fi
done
if cmp -s "$src/demo/old/HOME.DIR" "$work/old/HOME.DIR"; then ok; else fail "the demo's old file changed"; fi

# --- the result in tx66 ---
T new-session -d -s "$session" -x 80 -y 25 -c "$folder" \
  "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term $tx66 HOME; echo EXIT-STATUS \$?; sleep 30"
wait_for "Select a Function" || abort "tx66 did not reach the main menu"
# Without a modem the notice on the status line waits 2 seconds, swallowing keys.
if on_screen "No modem connected"; then sleep 2.5; fi
keys Enter  # SELECT A NUMBER
expect_screen "the directory list" "DIRECTORY = HOME"
for name in "Quayle, Ann" "Bob Old" "Zed Last"; do expect_screen "the entry $name" "$name"; done
keys Escape
wait_for "Select a Function" && on_screen "No modem connected" && sleep 2.5
keys Q Enter
expect_screen "tx66 quits" "EXIT-STATUS 0"
# The session stays until the end: killing the server's last session makes the
# server exit, and the next session could be started on the exiting server.

# --- typed at the terminal ---
session=typed
new_shell "$session"
text "cd '$folder'"
keys Enter
text "$conv"
keys Enter
expect_screen "the file question" "Enter file to convert:"
expect_eq "the screen cleared first" "$(row 1)" ""
text "second"
keys Enter
expect_screen "the config question" "in this file? (Y/N):"
# Stopped with Ctrl-Z and continued, it reads single keys again.
keys C-z
expect_screen "stopped" "Stopped"
text "fg"
keys Enter
keys x n  # x is not an answer
expect_screen "the summary" "has been written containing 3 records."
if screen | grep -qE '^[xn]$|\(Y/N\): [xn]'; then fail "an answer key was echoed"; else ok; fi
expect_screen "the rename question" "Want to rename NEW.DIR to SECOND.DIR? (Y/N):"
keys N
text "echo EXIT-STATUS \$?"  # the status of fg: the converter's
keys Enter
expect_screen "a normal end" "EXIT-STATUS 0"
expect_eq "NEW.DIR kept under its name" "$(stat -c %s "$folder/NEW.DIR")" $((4 * 194))
if printf '%s' "$old" | cmp -s - "$folder/second.dir"; then ok; else fail "second.dir changed"; fi
# Ctrl-C while a key is awaited gives the terminal its modes back. The shell
# would put them back itself, so a plain sh looks at them in its trap, once
# the converter has gone.
keys C-l
text "stty -g >$work/stty.before; sh -c \"trap 'stty -g >$work/stty.after; echo AFTER-CTRL-C' INT; $conv\""
keys Enter
expect_screen "the file question again" "Enter file to convert:"
text "second"
keys Enter
# NEW.DIR of the run before is there: the converter asks before it replaces it.
expect_screen "the replacement question" "NEW.DIR exists already. Replace it (the old one is kept as NEW.BAK)? (Y/N):"
keys C-c
expect_screen "the converter ended by Ctrl-C" "AFTER-CTRL-C"
expect_eq "the terminal's modes after Ctrl-C" "$(cat "$work/stty.after")" "$(cat "$work/stty.before")"

finish
