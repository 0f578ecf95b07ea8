#!/bin/bash
# The real tx66 on the Linux machine, timed where a user feels it: it runs in
# a detached tmux session (80 x 25) under strace, which stamps every system
# call, and the figures are read from the stamps (whole: an update of the
# screen goes out in one write, so the main menu's title is found in it).
#
#   start-up  from the execve of tx66 to the write that draws the main menu's
#             title; the time asleep in its designed waits (the poll()s of the
#             version screen's 2 s and the modem's 0.5 s pause, the nanosleep
#             of the sort's tone) is counted apart from the work
#   save      SAVES edits of a directory entry, each from the read() that
#             takes the ENTER on SAVE to the return of the fdatasync() that
#             puts the record on the disk (the sort and the list lines come
#             before the write); the designed tone of the sort (the high
#             tone, 60 / 200 / 16 s = 18.75 ms) is subtracted by that length
#
# Usage: bench/tx66_trace.sh TX66 FOLDER NAME [SIZE] [SAVES]
#   FOLDER holds NAME.DIR and TELOX.CFG (sorted by name, sound on); SIZE is
#   the /SIZE: option (none when empty); SAVES the edits to time (default 0).
# Prints "startup_total MS", "startup_asleep MS", "startup_work MS" and, with
# saves, "save MS" (the median, tones subtracted), "save_count N", "save_tones
# N" and "save_sync MS" (the median time inside the record's fdatasync).
set -eu

if [ $# -lt 3 ]; then
  echo "usage: $0 TX66 FOLDER NAME [SIZE] [SAVES]" >&2
  exit 2
fi
tx66=$(realpath "$1")
folder=$2
name=$3
size=${4:-}
saves=${5:-0}
for tool in tmux strace; do
  command -v "$tool" >/dev/null || { echo "tx66_trace: $tool is not installed" >&2; exit 2; }
done

sock="telox-trace-$$"
T() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server >/dev/null 2>&1 || true' EXIT
trace="$folder/tx66.trace"
rm -f "$trace"
option=${size:+/SIZE:$size}

# No modem (the port does not exist) and no bell: the notes' silences stay,
# so the timing is that of a program with sound.
T new-session -d -s trace -x 80 -y 25 -c "$folder" \
  "env TELOXSOUND=off TELOXCOM1=/nonexistent LC_ALL=C.UTF-8 TERM=tmux-256color \
   strace -f --seccomp-bpf -tt -T -s 1048576 -o $(printf '%q' "$trace") -e trace=execve,read,write,poll,clock_nanosleep,fdatasync \
   $(printf '%q' "$tx66") $option $name; sleep 60"

screen() { T capture-pane -p -t trace; }
wait_for() { # text seconds
  local i
  for i in $(seq $(( $2 * 10 ))); do
    screen | grep -qF "$1" && return 0
    sleep 0.1
  done
  echo "tx66_trace: \"$1\" did not appear" >&2
  screen >&2
  exit 1
}
keys() { T send-keys -t trace "$@"; sleep 0.6; }

wait_for "Select a Function" 30
# Without a modem the main menu's notice stands for 2 seconds first.
sleep 2.5
for _ in $(seq "$saves"); do
  keys Enter                  # SELECT A NUMBER
  wait_for "DIRECTORY =" 10
  keys Enter                  # the highlighted entry is selected
  keys Escape                 # back to the main menu with it
  wait_for "Select a Function" 10
  keys U Enter                # UPDATE THE DIRECTORY
  wait_for "DIRECTORY UPDATE" 10
  keys E Enter                # Edit selected entry
  wait_for "ENTER OR EDIT ENTRY" 10
  T send-keys -t trace -l "X"
  keys Escape
  wait_for "SAVE CANCEL EDIT QUIT" 10
  keys Enter                  # SAVE: back to the main menu
  wait_for "Select a Function" 10
done
T send-keys -t trace Q Enter
sleep 0.5
T kill-server >/dev/null 2>&1 || true

awk -v saves="$saves" '
  function seconds(stamp,   f) { split(stamp, f, ":"); return f[1] * 3600 + f[2] * 60 + f[3] }
  function took(line,   m) { return match(line, /<[0-9.]+>$/) ? substr(line, RSTART + 1, RLENGTH - 2) + 0 : 0 }
  { t = seconds($2); d = took($0) }
  !started && /execve\(/ { start = t; started = 1; next }
  !started { next }
  !menu {
    if (/clock_nanosleep\(/) asleep += d
    if (/poll\(/ && match($0, /\], [0-9]+, [0-9]+\)/)) {
      n = split(substr($0, RSTART, RLENGTH), p, /[ ,)]+/)
      if (p[n - 1] + 0 > 0) asleep += d
    }
    if (/write\(1, .*Select a Function/) { menu = 1; total = t + d - start }
    next
  }
  /read\(0, "\\r"/ { enter = t; tones = 0; next }
  enter && /clock_nanosleep\(.*tv_nsec=18750000/ { ++tones; next }
  enter && /fdatasync\(/ {
    s[++count] = (t + d - enter) * 1000 - tones * 18.75
    f[count] = d * 1000
    alltones += tones
    enter = 0
  }
  END {
    printf "startup_total %.1f\nstartup_asleep %.1f\nstartup_work %.1f\n", total * 1000, asleep * 1000, (total - asleep) * 1000
    if (saves > 0 && count > 0) {
      for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) {
        if (s[j] < s[i]) { x = s[i]; s[i] = s[j]; s[j] = x }
        if (f[j] < f[i]) { x = f[i]; f[i] = f[j]; f[j] = x }
      }
      printf "save %.1f\nsave_count %d\nsave_tones %d\nsave_sync %.1f\n", s[int((count + 1) / 2)], count, alltones, f[int((count + 1) / 2)]
    }
  }' "$trace"
