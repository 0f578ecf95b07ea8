#!/bin/bash
# tx66's start-up beside abook's, and what each shared library costs at start.
#   * `tx66 --help` beside `abook -h`: CPU time (user + system, from wait4) and
#     peak resident memory (GNU time's maximum RSS), medians of RUNS;
#   * waiting at the main menu with an empty directory beside abook waiting
#     with an empty address book, both in a detached tmux session of 80 x 25:
#     the CPU time the process has used when it waits (/proc/PID/schedstat;
#     a wait uses none, so the designed waits of tx66's start count nothing)
#     and its VmHWM; and tx66 with 32,766 entries at /SIZE:32766;
#   * each shared library tx66 maps at the main menu: its resident and its
#     private (dirty) memory from /proc/PID/smaps, and the dynamic loader's
#     time for the whole start (LD_DEBUG=statistics).
# Prints one figure a line, "NAME VALUE".
# Usage: bench/startup.sh [BUILD_FOLDER] [RUNS]   # default build/default 21
#   STARTS (environment): the waiting programs' runs, medians taken; default 5
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build/default}")
runs=${2:-21}
starts=${STARTS:-5}
for tool in abook tmux python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "startup: $tool is not installed" >&2; exit 2; }
done
cmake --build "$build" --target tx66 bench_sort_bench >/dev/null
tx66="$build/tx66"

folder=$(mktemp -d "${TMPDIR:-/tmp}/telox-start-XXXXXX")
sock="telox-start-$$"
T() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server >/dev/null 2>&1 || true; rm -rf "$folder"' EXIT
"$build/bench_sort_bench" make "$folder"
cp "$top/demo/TELOX.CFG" "$folder"/
mkdir -p "$folder/home"
: >"$folder/addressbook"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# CPU milliseconds of RUNS runs of a command, one a line.
cpu_ms() {
  python3 - "$runs" "$@" <<'PY'
import os, sys
runs, cmd = int(sys.argv[1]), sys.argv[2:]
for _ in range(runs):
    pid = os.fork()
    if pid == 0:
        null = os.open("/dev/null", os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.execvp(cmd[0], cmd)
    _, _, usage = os.wait4(pid, 0)
    print("%.3f" % ((usage.ru_utime + usage.ru_stime) * 1000))
PY
}
# Peak KB of RUNS runs, one a line.
peak_kb() {
  local i
  for i in $(seq "$runs"); do
    /usr/bin/time -f '%M' -o "$folder/kb" "$@" </dev/null >/dev/null 2>&1 || true
    cat "$folder/kb"
  done
}

echo "tx66_help_cpu_ms $(cpu_ms "$tx66" --help | median)"
echo "abook_help_cpu_ms $(cpu_ms abook -h | median)"
echo "tx66_help_peak_kb $(peak_kb "$tx66" --help | median)"
echo "abook_help_peak_kb $(peak_kb abook -h | median)"

# A program in tmux until its screen shows TEXT: "CPU_MS VMHWM_KB" once it waits.
waiting() { # name program text command...
  local name=$1 program=$2 text=$3 pid i
  shift 3
  T new-session -d -s "$name" -x 80 -y 25 -c "$folder" "$*; sleep 60"
  for i in $(seq 300); do
    T capture-pane -p -t "$name" | grep -qF "$text" && break
    sleep 0.1
  done
  # Past tx66's no-modem notice, so that it waits at the menu.
  sleep 3
  pid=$(pgrep -x -P "$(T list-panes -t "$name" -F '#{pane_pid}')" "$program")
  awk '{ printf "%.2f ", $1 / 1e6 }' "/proc/$pid/schedstat"
  awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
  [ "$name" = menu ] && cp "/proc/$pid/smaps" "$folder/smaps"
  T kill-session -t "$name"
}
env_tx66="env TELOXSOUND=off TELOXCOM1=/nonexistent LC_ALL=C.UTF-8 TERM=tmux-256color"
# The medians of STARTS runs of `waiting`, as NAME_cpu_ms and NAME_vmhwm_kb.
waiting_medians() { # figure name program text command...
  local figure=$1 i
  shift
  : >"$folder/w"
  for i in $(seq "$starts"); do waiting "$@" >>"$folder/w"; done
  echo "${figure}_cpu_ms $(cut -d' ' -f1 "$folder/w" | median)"
  echo "${figure}_vmhwm_kb $(cut -d' ' -f2 "$folder/w" | median)"
}
waiting_medians tx66_menu menu tx66 "Select a Function" "$env_tx66 $tx66 EMPTY"
waiting_medians abook_waiting abook abook "abook" \
  "env HOME=$folder/home LC_ALL=C.UTF-8 TERM=tmux-256color abook --datafile $folder/addressbook"
waiting_medians tx66_32766 large tx66 "Select a Function" "$env_tx66 $tx66 /SIZE:32766 BENCH"

# Each library's resident and private memory at the main menu.
awk '
  /^[0-9a-f]+-[0-9a-f]+ / { lib = ($6 ~ /\.so/) ? $6 : ""; n = split(lib, p, "/"); lib = p[n]; next }
  lib != "" && /^Rss:/ { rss[lib] += $2 }
  lib != "" && /^Private_Dirty:/ { dirty[lib] += $2 }
  END { for (l in rss) printf "lib_kb %s %d resident %d private\n", l, rss[l], dirty[l] }' "$folder/smaps" | sort -k3 -n -r
LD_DEBUG=statistics "$tx66" --version 2>&1 >/dev/null |
  awk '/total startup time in dynamic loader/ { print "loader_cycles " $(NF - 1) } /number of relocations:/ { print "loader_relocations " $NF }' | head -2
