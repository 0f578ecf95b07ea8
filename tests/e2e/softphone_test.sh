#!/bin/bash
# End-to-end check of dialing through a softphone: two real baresip
# instances on 127.0.0.1 (SIP over UDP on free ports, no registrar: the
# caller's account has the callee as its outbound proxy; audio from the
# ausine and aufile modules, so no sound device; ctrl_tcp on free loopback
# ports), tx66 on the first (TELOXCOM1=baresip:127.0.0.1:PORT), and the
# second driven as the far end through its own ctrl_tcp. The far end rejects
# twice with 486 (busy, the countdown, two redials), then answers (the call
# timer, LOG into TELOX.LOG); HANGUP in the main menu ends the call at the far
# end; then the far end rings without answering (RINGING!); then the far end
# calls tx66's softphone (Call from ... with the entry's name); quitting
# leaves an answered call up, and SIGTERM ends one still being dialled. First
# of all, no softphone at the address is no modem.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
export LC_ALL=C.UTF-8

. "$(dirname "$0")/lib.sh"
use_tmux
. "$(dirname "$0")/baresip.sh"
missing=$(baresip_missing)
[ -z "$missing" ] || skip "$missing"
wait_seconds=10
cp "$src"/demo/*.DIR "$src"/demo/TELOX.CFG "$work"/
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }

# The far end's SIP user is the number tx66 dials for Acme Plumbing
# (A555-0101, prefix A "9,"), so that its calls reach it; tx66's softphone
# sends every call to the far end (outbound), and the far end calls it back
# directly.
start_baresip_pair "<sip:95550101@127.0.0.1:%s>;regint=0" "<sip:tx66@127.0.0.1:%s>;regint=0"

far_control
has_events() { [ "$(events "$1")" -ge "$2" ]; }
expect_events() { # what, type, count
  if poll 100 has_events "$2" "$3"; then ok; else fail "$1: the far end saw $(events "$2") $2, expected $3"; fi
}

# --- no softphone at the address: a directory only ---
new_shell e2e
T send-keys -t e2e "clear; cd $work && env TELOXCOM1=baresip:127.0.0.1:$(free_port) TELOXCOM2=/nonexistent $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "no softphone" "No modem connected..Program can be used as a phone directory only"
sleep 2.5
keys End
keys Enter
expect_screen "quit" "EXIT-STATUS 0"

# --- tx66 on the softphone ---
T send-keys -t e2e "clear; env TELOXCOM1=baresip:127.0.0.1:$ctlA $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu" "Select a Function"
keys Enter  # SELECT A NUMBER
expect_screen "directory list" "Abbott, Helen"
keys Down
keys Enter
expect_screen "selected" "Name:  Acme Plumbing"
keys Escape
keys Enter  # DIAL SELECTED NUMBER
expect_screen "dialing" "D I A L I N G - Try #1"

# Busy twice: the far end rejects, the countdown runs, the number is dialled again.
for try in 1 2; do
  expect_events "try $try reaches the far end" CALL_INCOMING "$try"
  far hangup 486
  expect_screen "try $try: busy" "Line is busy or modem timed out"
  expect_screen "try $try: the countdown" "Delay until re-dial:"
  expect_screen "the redial" "D I A L I N G - Try #$((try + 1))"
done

# Answered: the call is the user's; the timer runs and LOG logs it.
expect_events "try 3 reaches the far end" CALL_INCOMING 3
far accept
expect_screen "the answer starts the timer" "TIMING CALL  ESC or MOUSE BUTTON to STOP"
expect_screen "the timer's panel" "Phone: 9,555-0101"
expect_events "the far end has the call" CALL_ESTABLISHED 1
sleep 1.5
keys Escape
expect_screen "the timer menu" "STOP-TIMING LOG QUIT"
keys L
keys Enter
expect_screen "back in the main menu" "Select a Function"
if grep -q "Acme Plumbing" "$work/TELOX.LOG" && grep -q "9,555-0101" "$work/TELOX.LOG"; then
  ok
else
  fail "TELOX.LOG does not hold the call: $(cat "$work/TELOX.LOG" 2>/dev/null)"
fi
expect_eq "the call is still up" "$(events CALL_CLOSED)" 2

# HANGUP in the main menu ends the call at the far end.
keys Home
keys Down
keys Enter  # HANGUP
expect_events "HANGUP ends the call" CALL_CLOSED 3

# The far end rings without answering.
keys Home
keys Enter  # DIAL SELECTED NUMBER
expect_events "the fourth call reaches the far end" CALL_INCOMING 4
expect_screen "ringing" "RINGING! Pick up phone & press a key"
keys x
expect_screen "a key: back to the main menu" "Select a Function"
expect_eq "the key leaves the call to the phone" "$(events CALL_CLOSED)" 3
keys Home
keys Down
keys Enter  # HANGUP
expect_events "HANGUP ends the ringing call" CALL_CLOSED 4

# The far end calls tx66's softphone: the caller's entry on the status line.
far dial "sip:tx66@127.0.0.1:$sipA"
expect_screen "who is calling" "Call from Acme Plumbing 9,555-0101"
far hangup
expect_events "the far end's call ends" CALL_CLOSED 5

# Quitting leaves an answered call on the softphone.
keys Home
keys Enter  # DIAL SELECTED NUMBER
expect_events "the fifth call reaches the far end" CALL_INCOMING 5
far accept
expect_screen "answered again" "TIMING CALL  ESC or MOUSE BUTTON to STOP"
keys Escape
keys Q
keys Enter  # QUIT the timer
expect_screen "back without logging" "Select a Function"
keys End
keys Enter
expect_screen "quit" "EXIT-STATUS 0"
sleep 1
expect_eq "quitting leaves the answered call up" "$(events CALL_CLOSED)" 5
far hangup
expect_events "the far end ends it" CALL_CLOSED 6

# A signal while it dials ends the call being dialled.
T send-keys -t e2e "clear; env TELOXCOM1=baresip:127.0.0.1:$ctlA $tx66 DEMO; echo EXIT-STATUS \$?" Enter
expect_screen "main menu again" "Select a Function"
keys Enter  # SELECT A NUMBER
keys Down
keys Enter
keys Escape
keys Enter  # DIAL SELECTED NUMBER
expect_events "the sixth call reaches the far end" CALL_INCOMING 6
expect_screen "ringing again" "RINGING! Pick up phone & press a key"
kill -TERM "$(pane_child e2e)"
expect_screen "SIGTERM" "EXIT-STATUS 143"
expect_events "SIGTERM ends the call being dialled" CALL_CLOSED 7
exec 3>&-
finish
