#!/bin/bash
# End-to-end check of the program setup in a real terminal (tmux): on a copy
# of the demo directory in reverse file order, shown unsorted, the user
# changes the sort order to NAME in PROGRAM SETUP AND INFO and saves; the
# directory list is in name order at once, TELOX.CFG holds the new first
# line, and after a restart the list is still in name order.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
[ -x "$tx66" ] || abort "no tx66 at $tx66"
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes
use_tmux
wait_seconds=8

press() { T send-keys -t "$session" "$@"; sleep 0.3; }
# The main menu takes keys: without a modem it shows its notice for 2
# seconds first, swallowing what is typed.
main_menu() { # what
  expect_screen "$1" "Select a Function"
  if on_screen "No modem connected"; then sleep 2.5; fi
}
# The first page of the directory list, opened from the main menu and left.
first_page() {
  press Enter  # SELECT A NUMBER
  wait_for "DIRECTORY = DEMO" || { show_screen; return; }
  list_page
  press Escape
}

folder="$work/phones"
mkdir "$folder"
reversed_directory "$src/demo/DEMO.DIR" "$folder/DEMO.DIR"
cfg="$folder/TELOX.CFG"
# The demo's settings, unsorted.
sed '1s/^\([^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*\),[^,]*,/\1,0,/' "$src/demo/TELOX.CFG" >"$cfg"
line1=$(head -1 "$cfg" | tr -d '\r')
sorted_line1=$(echo "$line1" | sed 's/^\(\([^,]*,\)\{6\}\)0,/\11,/')
expect_eq "the unsorted settings" "$(echo "$line1" | cut -d, -f7)" 0
mapfile -t file_order < <(for ((r = 1; r < $(records "$folder/DEMO.DIR"); r++)); do field_of "$folder/DEMO.DIR" "$r" 1; done)
mapfile -t by_name < <(printf '%s\n' "${file_order[@]}" | LC_ALL=C sort -f)
[ "${#by_name[@]}" -ge 10 ] || abort "the demo has too few entries"

start() { # session
  session=$1
  T new-session -d -s "$session" -x 80 -y 25 -c "$folder" \
    "env -i HOME=$work PATH=$PATH LC_ALL=C.UTF-8 TERM=$term TELOXCOM1=$work/no-such-port TELOXCOM2=$work/no-such-port $tx66 DEMO; echo EXIT-STATUS \$?; sleep 30"
  main_menu "$session: start-up"
}

start setup1
expect_eq "unsorted: the list in file order" "$(first_page)" "$(printf '%s\n' "${file_order[@]:0:10}")"
main_menu "back from the list"

# --- SORT TYPE, NAME, SAVE AND EXIT ---
press P Enter  # PROGRAM SETUP AND INFO
expect_screen "the setup window" "PROGRAM SETUP"
expect_screen "the sort order shown" "Dialing directory not sorted"
press Down Down Down Down Down Down Down Enter  # SORT TYPE
expect_screen "the sort choice" "SELECT SORTING OPTION"
expect_screen "the present order checked" "NO SORTING √"
press Down Enter  # NAME
expect_screen "the new order shown" "Sort by name"
press Down Enter  # SAVE AND EXIT
main_menu "saved"
expect_eq "at once: the list in name order" "$(first_page)" "$(printf '%s\n' "${by_name[@]:0:10}")"
expect_eq "TELOX.CFG line 1" "$(head -1 "$cfg" | tr -d '\r')" "$sorted_line1"
expect_eq "TELOX.CFG keeps its 21 lines" "$(wc -l <"$cfg")" 21
main_menu "back from the list"
press Q Enter  # QUIT THIS PROGRAM
expect_screen "the first run ended" "EXIT-STATUS 0"

# --- a restart reads the order from the file ---
start setup2
expect_eq "after a restart: the list in name order" "$(first_page)" "$(printf '%s\n' "${by_name[@]:0:10}")"
main_menu "back from the list"
press Q Enter
expect_screen "the second run ended" "EXIT-STATUS 0"

finish
