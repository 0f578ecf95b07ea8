#!/usr/bin/env bash
# The modem simulator on its pseudo-terminal: echo, OK, the dial outcomes by
# number, aborting a dial, "+++" with its guard times, the log of what it
# received, the flood mode, and its clean exits.
# Arguments: the tx66 program (unused here), the modemsim program, the source folder.
set -u
MODEMSIM=$2
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 0; }
[ -x "$MODEMSIM" ] || { echo "FAIL: no modemsim at $MODEMSIM"; exit 1; }
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts modemsim with the given options; its terminal's path goes to $WORK/path.
start() {
  "$MODEMSIM" "$@" >"$WORK/path" 2>"$WORK/stderr" &
  PID=$!
  PIDS+=("$PID")
  for _ in $(seq 50); do [ -s "$WORK/path" ] && break; sleep 0.1; done
  if ! [ -s "$WORK/path" ]; then
    if grep -q "pseudo-terminal" "$WORK/stderr"; then echo "SKIP: no pseudo-terminal"; exit 0; fi
    echo "FAIL: modemsim did not start: $(cat "$WORK/stderr")"; exit 1
  fi
}

# Waits up to 3 s for the process to end; its exit status in $STATUS.
ended() {
  for _ in $(seq 30); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; STATUS=$?; return 0; fi
    sleep 0.1
  done
  return 1
}

start --link "$WORK/modem" --log "$WORK/log" --rule 7=NODIALTONE:1 --rule 44=SILENT
[ "$(readlink "$WORK/modem")" = "$(head -1 "$WORK/path")" ] || { echo "FAIL: link not made"; exit 1; }

python3 - "$WORK/modem" <<'PY' || exit 1
import os, select, sys, termios, time, tty

fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
failures = []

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
        failures.append("%s: sent %r, wanted %r after %.1f s, got %r after %.1f s"
                        % (name, sent, want, not_before, got, took))

check("echo and OK", b"ATE1Q0V1X6\r", b"ATE1Q0V1X6\r\r\nOK\r\n", 2)
check("unknown command", b"AT$\r", b"\r\nERROR\r\n", 2)
check("busy", b"ATDT5551231\r", b"ATDT5551231\r\r\nBUSY\r\n", 4, not_before=1.5)
check("no dial tone", b"ATDP5557\r", b"\r\nNO DIALTONE\r\n", 3, not_before=0.5)
check("ringing", b"ATDT5552\r", b"\r\nRINGING\r\n", 4, not_before=1.5)
check("a byte aborts the dial", b"\r", b"\r\nNO CARRIER\r\n", 2)
check("silence", b"ATDT44\r", b"ATDT44\r", 1)
if read_for(1.5).strip():
    failures.append("a silent number answered")
os.write(fd, b"\r")
read_for(0.5)
check("echo off", b"ATE0\r", b"ATE0\r\r\nOK\r\n", 2)
check("no echo", b"AT\r", b"\r\nOK\r\n", 2)
check("connect", b"ATDT5553\r", b"\r\nCONNECT\r\n", 5, not_before=2.5)
time.sleep(1.2)
check("escape", b"+++", b"\r\nOK\r\n", 3, not_before=0.9)
check("hang up", b"ATH0\r", b"\r\nOK\r\n", 2)
os.close(fd)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
PY

ended "$PID" || { echo "FAIL: modemsim still runs after the other side closed"; exit 1; }
[ "$STATUS" = 0 ] || { echo "FAIL: modemsim exit status $STATUS"; exit 1; }
[ -e "$WORK/modem" ] && { echo "FAIL: link left behind"; exit 1; }
for want in 'ATE1Q0V1X6\r' 'ATDT5551231\r' 'ATDP5557\r' '+++ATH0\r'; do
  grep -qF "$(printf "$want")" "$WORK/log" || { echo "FAIL: log lacks $want"; cat -v "$WORK/log"; exit 1; }
done

# Flood mode: text without pause, while commands are still answered; SIGTERM
# ends it cleanly.
start --flood
python3 - "$(head -1 "$WORK/path")" <<'PY' || exit 1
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
PY
kill -TERM "$PID"
ended "$PID" || { echo "FAIL: modemsim ignores SIGTERM"; exit 1; }
[ "$STATUS" = 0 ] || { echo "FAIL: modemsim exit status $STATUS after SIGTERM"; exit 1; }

# Nobody has opened the terminal yet: modemsim waits without burning the CPU.
start
sleep 1
TICKS=$(awk '{print $14 + $15}' "/proc/$PID/stat")
kill -INT "$PID"
ended "$PID" || { echo "FAIL: modemsim ignores SIGINT"; exit 1; }
[ "$TICKS" -lt 20 ] || { echo "FAIL: modemsim used $TICKS ticks of CPU while waiting"; exit 1; }

echo "modemsim: all checks passed"
