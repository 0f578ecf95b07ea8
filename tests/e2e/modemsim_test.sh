#!/usr/bin/env bash
# The modem simulator on its pseudo-terminal: echo, OK, the dial outcomes by
# number, aborting a dial, "+++" with its guard times, the log of what it
# received, the flood mode, and its clean exits.
# Arguments: the tx66 program (unused here), the modemsim program, the source folder.
set -u
. "$(dirname "$0")/lib.sh"
command -v python3 >/dev/null || skip "python3 is not installed"
[ -x "$modemsim" ] || abort "no modemsim at $modemsim"

# Starts modemsim with the given options; $PID is the process, the first
# line of $work/modemsim.out its terminal's path.
start() {
  if ! start_modemsim "$@"; then
    if grep -q "pseudo-terminal" "$work/modemsim.err"; then skip "no pseudo-terminal"; fi
    abort "modemsim did not start: $(cat "$work/modemsim.err")"
  fi
  PID=$modemsim_pid
}

# Waits up to 3 s for the process to end; its exit status in $STATUS.
gone() { ! kill -0 "$1" 2>/dev/null; }
ended() {
  poll 30 gone "$1" || return 1
  wait "$1"
  STATUS=$?
}
# The process ends by itself (after what), with exit status 0.
expect_ended() { # what
  if ended "$PID"; then
    ok
    expect_eq "modemsim exit status $1" "$STATUS" 0
  else
    fail "modemsim still runs $1"
  fi
}

# Runs a checker that prints "ok" for each check passed and "FAIL: why" for
# each one failed, and counts them; a checker that stops on an error of its
# own counts as one failure more.
checks() { # what, command...
  local what=$1 out="$work/checks" status line
  shift
  "$@" >"$out" 2>&1
  status=$?
  while IFS= read -r line; do
    case "$line" in
      ok) ok ;;
      "FAIL: "*) fail "${line#FAIL: }" ;;
      *) echo "$line" ;;
    esac
  done <"$out"
  if [ "$status" -ne 0 ] && ! grep -q '^FAIL: ' "$out"; then
    fail "$what: the checker stopped with status $status"
  fi
}

start --link "$work/modem" --log "$work/log" --rule 7=NODIALTONE:1 --rule 44=SILENT
if [ "$(readlink "$work/modem")" = "$(head -1 "$work/modemsim.out")" ]; then ok; else fail "link not made"; fi

checks "the dialogue" python3 - "$work/modem" <<'PY'
import os, select, sys, termios, time, tty

fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
failures = []

def result(failure):
    print("FAIL: " + failure if failure else "ok")
    if failure:
        failures.append(failure)

def read_for(seconds, until=None):
    got, end = b"", time.time() + seconds
    while time.time() < end and not (until and until in got):
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            got += os.read(fd, 4096)
    return got

def check(name, sent, want, seconds, not_before=0.0):
    if sent:
        os.write(fd, sent)
    start = time.time()
    got = read_for(seconds, want)
    took = time.time() - start
    if want not in got or took < not_before:
        result("%s: sent %r, wanted %r after %.1f s, got %r after %.1f s"
               % (name, sent, want, not_before, got, took))
    else:
        result(None)

check("echo and OK", b"ATE1Q0V1X6\r", b"ATE1Q0V1X6\r\r\nOK\r\n", 2)
check("unknown command", b"AT$\r", b"\r\nERROR\r\n", 2)
check("busy", b"ATDT5551231\r", b"ATDT5551231\r\r\nBUSY\r\n", 4, not_before=1.5)
check("no dial tone", b"ATDP5557\r", b"\r\nNO DIALTONE\r\n", 3, not_before=0.5)
check("ringing", b"ATDT5552\r", b"\r\nRINGING\r\n", 4, not_before=1.5)
check("a byte aborts the dial", b"\r", b"\r\nNO CARRIER\r\n", 2)
check("silence", b"ATDT44\r", b"ATDT44\r", 1)
result("a silent number answered" if read_for(1.5).strip() else None)
os.write(fd, b"\r")
read_for(0.5)
check("echo off", b"ATE0\r", b"ATE0\r\r\nOK\r\n", 2)
check("no echo", b"AT\r", b"\r\nOK\r\n", 2)
check("connect", b"ATDT5553\r", b"\r\nCONNECT\r\n", 5, not_before=2.5)
time.sleep(1.2)
check("escape", b"+++", b"\r\nOK\r\n", 3, not_before=0.9)
check("hang up", b"ATH0\r", b"\r\nOK\r\n", 2)
os.close(fd)
sys.exit(1 if failures else 0)
PY

expect_ended "after the other side closed"
if [ -e "$work/modem" ]; then fail "link left behind"; else ok; fi
# The log: a line for each command, after the line that marks the start.
for want in 'ATE1Q0V1X6' 'ATDT5551231' 'ATDP5557' '+++ATH0'; do
  if grep -qxF -- "$want" "$work/log"; then ok; else fail "log lacks the line $want"; cat -v "$work/log"; fi
done
if grep -q $'\r' "$work/log"; then fail "the log has CR line ends"; cat -v "$work/log"; else ok; fi
expect_eq "the log's first line marks the start" "$(head -1 "$work/log" | cut -d' ' -f1-3)" "# modemsim started"
# A second run appends, after a start line of its own; control characters
# read as ^X.
start --log "$work/log"
checks "the second run" python3 - "$(head -1 "$work/modemsim.out")" <<'PY'
import os, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, b"AT\x1bZ\r")
time.sleep(0.3)
os.close(fd)
print("ok")
PY
expect_ended "after the second run"
expect_eq "the log after the second run: the starts" "$(grep -c '^# modemsim started ' "$work/log")" 2
expect_eq "the log after the second run: the first run's lines kept" "$(grep -cxF 'ATDP5557' "$work/log")" 1
expect_eq "the log's last line" "$(tail -1 "$work/log")" "AT^[Z"

# Flood mode: text without pause, while commands are still answered; SIGTERM
# ends it cleanly (--keep: it would end by itself when the other side closes).
start --flood --keep
checks "the flood" python3 - "$(head -1 "$work/modemsim.out")" <<'PY'
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, b"ATE0\r")
got, end = b"", time.time() + 0.5
while time.time() < end:
    if select.select([fd], [], [], 0.05)[0]:
        got += os.read(fd, 65536)
if len(got) < 20000 or b"FLOOD" not in got or b"\r\nOK\r\n" not in got:
    print("FAIL: flood gave %d bytes: %r" % (len(got), got[:200]))
    sys.exit(1)
print("ok")
PY
kill -TERM "$PID"
expect_ended "after SIGTERM"

# Every bad rule is refused at once, with status 2 and a message that names the
# program as it was run.
ln -s "$modemsim" "$work/my-modem"
for rule in 7=FOO =BUSY 7= x=BUSY 7=BUSY:-1 BUSY; do
  "$work/my-modem" --rule "$rule" >/dev/null 2>"$work/bad.err" </dev/null &
  bad=$!
  if ended "$bad"; then
    expect_eq "--rule $rule: exit status" "$STATUS" 2
    expect_eq "--rule $rule: message" "$(head -1 "$work/bad.err")" \
      "my-modem: bad rule '$rule': want SUFFIX=OUTCOME[:SECONDS]"
  else
    kill "$bad"
    fail "--rule $rule: the simulator started"
  fi
done

# Nobody has opened the terminal yet: modemsim waits without burning the CPU.
start
sleep 1
TICKS=$(cpu_ticks "$PID")
kill -INT "$PID"
expect_ended "after SIGINT"
if [ "$TICKS" -lt 20 ]; then ok; else fail "modemsim used $TICKS ticks of CPU while waiting"; fi

finish
