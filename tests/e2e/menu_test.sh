#!/bin/bash
# End-to-end check of the main loop in a real terminal (tmux), with no modem:
# tx66 started without a directory file in a copy of the demo folder shows
# the picker, loads DEMO.DIR, lists it in name order, shows a chosen entry in
# the panel with its prefix letters expanded, and leaves the list with ESC;
# the same by mouse; searches and repeats the search up to the not-found
# report; creates a new directory file through the other options; meets the
# drive-not-ready dialog for A:\, restarts from it and quits there; and, in a
# second run, leaves by QUIT THIS PROGRAM. Both ends hand the terminal back.
# The copy of DEMO.DIR holds the entries in reverse order, so that the name
# order of the list and the file order of the search differ from the order
# the demo was written in.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters, not bytes

. "$(dirname "$0")/lib.sh"
use_tmux

wait_seconds=8
[ -x "$tx66" ] || abort "no tx66 at $tx66"

nomodem="No modem connected..Program can be used as a phone directory only"
items=("DIAL SELECTED NUMBER" "HANGUP" "SELECT A NUMBER" "SEARCH THE DIRECTORY"
       "REPEAT THE SEARCH" "UPDATE THE DIRECTORY" "NUMBER FROM KEYBOARD" "EDIT PREFIXES"
       "LOG THIS CALL" "GET NEW DIRECTORY" "PROGRAM SETUP AND INFO" "UTILITIES"
       "QUIT THIS PROGRAM")

keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }

# --- the directory file ---
# The names of the entries in whose fields a text occurs, ignoring case, in
# file order.
matches_of() { # file text
  local r
  for ((r = 1; r < $(records "$1"); r++)); do
    if dd if="$1" bs=194 skip="$r" count=1 status=none | cut -b 1-192 | grep -qiF -- "$2"; then
      field_of "$1" "$r" 1
    fi
  done
}
# A number with one prefix letter in front as the panel shows it: the letter
# replaced by its prefix from TELOX.CFG (lines 12 to 21 hold A to J).
expanded() { # phone cfg
  local letter=${1:0:1} k
  k=$(($(printf '%d' "'$letter") - 64))
  if [ "$k" -lt 1 ] || [ "$k" -gt 10 ]; then echo "$1"; return; fi
  echo "$(sed -n "$((11 + k))p" "$2" | tr -d '\r"')${1:1}"
}

# --- the screen ---
# Of the texts of a menu or list whose items start in a column, the ones
# drawn in other colours than most of them: the highlight bar. A text that is
# not on the screen is named as missing.
highlighted() { # column text...
  local col=$1 t r a cap out=
  local -a esc plain found=() attrs=()
  shift
  cap=$(T capture-pane -p -e -t "$session")
  mapfile -t esc <<<"$cap"
  mapfile -t plain < <(sed 's/\x1b\[[0-9;:]*m//g' <<<"$cap")
  for t in "$@"; do
    a="missing"
    for r in "${!plain[@]}"; do
      if [ "${plain[r]:col-1:${#t}}" = "$t" ]; then
        a=$(cell_attrs "${esc[r]}" "$col")
        break
      fi
    done
    found+=("$t")
    attrs+=("$a")
  done
  local usual
  usual=$(printf '%s\n' "${attrs[@]}" | grep -vx missing | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
  for r in "${!found[@]}"; do
    if [ "${attrs[r]}" = missing ]; then
      out+="${out:+, }missing ${found[r]}"
    elif [ "${attrs[r]}" != "$usual" ]; then
      out+="${out:+, }${found[r]}"
    fi
  done
  echo "$out"
}
menu_highlight() { highlighted 2 "${items[@]}"; }
status_is() { row 25 | grep -qF -- "$1"; }
# The main menu is up and takes keys: without a modem every way back to it
# shows the no-modem notice on the status line and waits 2 seconds (keys
# typed meanwhile are swallowed) before the menu is drawn on a cleared screen;
# the notice stays on the status line under the menu.
menu_up() { on_screen "Select a Function" && status_is "$nomodem"; }
menu_ready() { # what
  if poll $((wait_seconds * 10)) menu_up; then
    ok
  else
    fail "$1: the main menu with the no-modem notice did not come"
    show_screen
  fi
}
# Up to $wait_seconds for the status line to show a text.
expect_status() { # what, text
  if poll $((wait_seconds * 10)) status_is "$2"; then
    ok
  else
    fail "$1: \"$2\" not on the status line"
    show_screen
  fi
}
expect_highlight() { # what, expected, actual
  expect_eq "$1: highlighted" "$3" "$2"
}

# --- the folder: the demo with its entries in reverse file order ---
folder="$work/phones"
mkdir "$folder"
cp "$src/demo/TELOX.CFG" "$folder/"
demo="$src/demo/DEMO.DIR"
reversed_directory "$demo" "$folder/DEMO.DIR"
dir="$folder/DEMO.DIR"
cfg="$folder/TELOX.CFG"
expect_eq "the reversed copy" "$(stat -c %s "$dir")" "$(stat -c %s "$demo")"
mapfile -t by_name < <(for ((r = 1; r < $(records "$dir"); r++)); do field_of "$dir" "$r" 1; done | LC_ALL=C sort -f)
[ "${#by_name[@]}" -ge 12 ] || abort "the demo has too few entries"
# An entry's number, by name.
phone_of() {
  local r
  for ((r = 1; r < $(records "$dir"); r++)); do
    if [ "$(field_of "$dir" "$r" 1)" = "$1" ]; then field_of "$dir" "$r" 5; return; fi
  done
}

# tx66 runs in a pane of its own under a small sh that keeps the terminal
# settings from before and after it and reports its exit status; no DIAL, no
# TELOXDRIVES (only C: is mapped), and a serial port that does not exist.
cat >"$work/run.sh" <<EOF
#!/bin/sh
stty -g >"$work/stty.before"
env -i HOME="$work" PATH="\$PATH" LC_ALL=C.UTF-8 TERM="$term" TELOXCOM1="$work/no-such-port" "$tx66"
echo "EXIT-STATUS \$?"
stty -g >"$work/stty.after"
exec sleep 600
EOF
start_tx66() { # session
  session=$1
  rm -f "$work/stty.before" "$work/stty.after"
  T new-session -d -s "$session" -x 80 -y 25 -c "$folder" "sh $work/run.sh"
  if ! wait_for " DEMO.DIR"; then
    fail "tx66 did not show the file picker"
    show_screen
    finish
  fi
}
# tx66 has ended with status 0 and handed the terminal back as it was.
expect_ended() { # what
  expect_screen "$1" "EXIT-STATUS 0"
  expect_eq "$1: alternate screen left" "$(flag alternate_on)" 0
  expect_eq "$1: mouse reports off" "$(flag mouse_any_flag)$(flag mouse_sgr_flag)" 00
  expect_eq "$1: cursor visible" "$(flag cursor_flag)" 1
  poll 30 test -s "$work/stty.after"
  if cmp -s "$work/stty.before" "$work/stty.after"; then ok; else fail "$1: terminal settings changed"; fi
}

# --- 1. the picker, then DEMO.DIR loaded ---
start_tx66 menu
expect_status "picker" "Select a Directory..Press ESC for other options"
title_row=$(screen | grep -nF "*.DIR" | head -1 | cut -d: -f1)
file_row=$(screen | grep -nF " DEMO.DIR" | head -1 | cut -d: -f1)
if [ -n "$title_row" ] && [ "$file_row" -gt "$title_row" ]; then ok; else
  fail "DEMO.DIR is not listed under the title *.DIR"
  show_screen
fi
keys Enter
menu_ready "DEMO.DIR loaded"
expect_highlight "after loading" "SELECT A NUMBER" "$(menu_highlight)"

# --- 2. the list in name order; an entry chosen by keyboard ---
keys Enter
expect_screen "directory list" "DIRECTORY = DEMO"
expect_status "directory list" "Make selection.  ESC or right button for Main Menu"
first_page=("${by_name[@]:0:10}")
expect_eq "the first page in name order" "$(list_page)" "$(printf '%s\n' "${first_page[@]}")"
expect_highlight "list opened" "${first_page[0]}" "$(highlighted 2 "${first_page[@]}")"
pick=${by_name[2]}
phone=$(phone_of "$pick")
case "$phone" in [A-Ja-j]*) ok ;; *) fail "the third entry by name, $pick, has no prefix letter: $phone" ;; esac
keys Down Down Enter
expect_screen "the chosen entry in the panel" "Name:  $pick"
expect_screen "its number expanded" "Phone: $(expanded "$phone" "$cfg")"
expect_highlight "list shown again" "${by_name[3]}" "$(highlighted 2 "${first_page[@]}")"
expect_eq "the file keeps the letter" "$(phone_of "$pick")" "$phone"

# --- 3. ESC leaves the list ---
keys Escape
menu_ready "ESC in the list"
expect_screen "the panel stays" "Name:  $pick"
h=$(menu_highlight)
case ", $h," in *", DIAL SELECTED NUMBER,"*) fail "DIAL SELECTED NUMBER highlighted without a modem" ;; *) ok ;; esac
expect_highlight "back from the list without a modem" "SELECT A NUMBER" "$h"

# --- 4. the same by mouse ---
# Menu items from row 10, list items from row 11; both start in column 2.
click 0 5 12  # SELECT A NUMBER, the highlighted item: chosen
expect_screen "directory list by mouse" "DIRECTORY = DEMO"
mouse_pick=${by_name[4]}
mouse_phone=$(phone_of "$mouse_pick")
click 0 5 15  # the fifth entry: highlighted
expect_highlight "a click on an entry" "$mouse_pick" "$(highlighted 2 "${first_page[@]}")"
if on_screen "Name:  $mouse_pick"; then fail "a click on an entry that was not highlighted chose it"; else ok; fi
click 0 5 15  # the highlighted entry: chosen
expect_screen "the entry chosen by mouse" "Name:  $mouse_pick"
expect_screen "its number expanded" "Phone: $(expanded "$mouse_phone" "$cfg")"
expect_highlight "list shown again after the click" "${by_name[5]}" "$(highlighted 2 "${first_page[@]}")"
click 2 5 13  # right button: the list is left
menu_ready "right click in the list"
expect_highlight "back from the list by mouse" "SELECT A NUMBER" "$(menu_highlight)"

# --- 5. search and repeat, in file order ---
term_typed=sch
mapfile -t hits < <(matches_of "$dir" "$term_typed")
[ "${#hits[@]}" -ge 2 ] || abort "\"$term_typed\" matches fewer than two demo entries"
keys S Enter  # SEARCH THE DIRECTORY
expect_screen "search window" "Search for:"
text "$term_typed"
keys Enter
expect_screen "first match in file order" "Name:  ${hits[0]}"
menu_ready "after the search"
for ((n = 1; n < ${#hits[@]}; n++)); do
  keys R Enter  # REPEAT THE SEARCH
  expect_screen "match $((n + 1)) in file order" "Name:  ${hits[n]}"
  menu_ready "after repeat $n"
done
for again in "past the last match" "once more"; do
  keys R Enter
  expect_status "not found, $again" "\"$term_typed\" NOT FOUND"
  keys x  # ends the 4-second wait of the report
  menu_ready "after the report, $again"
  expect_screen "the last match stays selected" "Name:  ${hits[${#hits[@]} - 1]}"
done

# --- 6. a new directory file through the other options ---
keys G Enter  # GET NEW DIRECTORY
expect_screen "picker again" "OTHER OPTIONS"
expect_status "picker again" "Select a Directory..Press ESC for other options"
keys Escape
expect_screen "other options" "Enter a new directory name"
expect_screen "other options" "Specify drive/path for directory files"
keys Enter
expect_screen "name entry" "Directory file name:"
text NEWBOOK
keys Enter
expect_screen "the question" "New file?"
expect_screen "the question" "Yes - Create a new directory file"
keys Y Enter
menu_ready "NEWBOOK loaded"
new="$folder/NEWBOOK.DIR"
expect_eq "NEWBOOK.DIR created" "$(stat -c %s "$new" 2>/dev/null || echo missing)" 194
expect_eq "header name" "$(field_of "$new" 0 1)" "TELOX60 DIRECTORY"
expect_eq "header line 1" "$(field_of "$new" 0 2)" "For ID purposes only"
expect_eq "header line 2" "$(field_of "$new" 0 3)" "Do not change or delete"
expect_highlight "empty directory" "UPDATE THE DIRECTORY" "$(menu_highlight)"

# --- 7. an unmapped drive: the drive-not-ready dialog ---
# Through "Specify drive/path for directory files" to A:\, from the options.
drive_a() { # what
  keys Escape
  expect_screen "$1: other options" "Specify drive/path for directory files"
  keys S Enter
  expect_status "$1: path entry" "Edit path shown or press ENTER to accept"
  keys Escape
  text 'A:\'
  keys Enter
  expect_status "$1: drive not ready" 'Drive A:\ not ready'
  expect_screen "$1: dialog" "Try again"
}
keys G Enter
expect_screen "picker lists the new file" " NEWBOOK.DIR"
drive_a "first time"
keys Enter  # Try again
expect_screen "restarted: version screen" "TELOX Version 6.6a compiled May 19, 1991"
expect_screen "restarted: picker" " DEMO.DIR"
expect_status "restarted: picker" "Select a Directory..Press ESC for other options"
drive_a "after the restart"
keys Q Enter  # Quit
expect_ended "Quit in the dialog"

# --- QUIT THIS PROGRAM, in a second run ---
start_tx66 quit
keys Enter
menu_ready "second run"
keys Q Enter
expect_ended "QUIT THIS PROGRAM"

finish
