# baresip for the softphone tests and benchmarks, sourced after lib.sh: two
# instances on 127.0.0.1 ("near", the one tx66 uses, and "far", the far end),
# SIP over UDP on free ports without a registrar (near has far as its
# outbound proxy), audio from the ausine and aufile modules so that no sound
# device is needed, each with ctrl_tcp on a free loopback port.
#   baresip_missing          prints what this machine lacks for them (nothing: all there)
#   start_baresip_pair FAR NEAR
#                            starts both; FAR and NEAR are their account lines,
#                            with %s where the SIP port goes ($sipB, $sipA);
#                            sets $sipA $ctlA (near), $sipB $ctlB (far)
#   far_control              connects to far's ctrl_tcp: `far COMMAND [PARAMS]`
#                            sends a command, its events collect in
#                            $work/far.events, `events TYPE` counts them
#   near_control             the same for near: `near`, $work/near.events, `near_events`

baresip_modules() {
  local dir
  dir=$(dirname "$(readlink -f "$(command -v baresip)")")/../lib/baresip/modules
  [ -d "$dir" ] || dir=/usr/lib/baresip/modules
  echo "$dir"
}
baresip_missing() {
  local m
  command -v baresip >/dev/null 2>&1 || { echo "baresip is not installed (Debian package baresip-core)"; return; }
  for m in ctrl_tcp menu account ausine aufile l16; do
    [ -e "$(baresip_modules)/$m.so" ] || { echo "baresip's module $m is not installed"; return; }
  done
}

# A port number that nothing listens on over TCP now (UDP is found out when
# baresip binds it: a failed start is tried again on other ports).
free_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 30000))
    (exec 9<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

# A baresip in $work/NAME with the account line, SIP on port SIP (and SIP+1
# for its TLS), ctrl_tcp on CTRL; true when its ctrl_tcp answers.
start_baresip() { # name sip ctrl account
  local dir="$work/$1" pid
  mkdir -p "$dir"
  cat >"$dir/config" <<CONF
sip_listen 127.0.0.1:$2
net_interface 127.0.0.1
module_path $(baresip_modules)
module l16.so
module ausine.so
module aufile.so
module account.so
module menu.so
module ctrl_tcp.so
ctrl_tcp_listen 127.0.0.1:$3
audio_player aufile,/dev/null
audio_alert aufile,/dev/null
audio_source ausine,440
CONF
  echo "$4" >"$dir/accounts"
  : >"$dir/contacts"
  baresip -f "$dir" </dev/null >"$dir/log" 2>&1 &
  pid=$!
  e2e_pids+=("$pid")
  poll 50 port_open "$3" && kill -0 "$pid" 2>/dev/null
}
port_open() { (exec 9<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_baresip_pair() { # far-account near-account
  local p far near
  for _ in 1 2 3 4 5; do
    sipA=$(free_port) sipB=$(free_port) ctlA=$(free_port) ctlB=$(free_port)
    [ $((sipA - sipB)) -ge -2 ] && [ $((sipA - sipB)) -le 2 ] && continue
    # shellcheck disable=SC2059
    far=$(printf "$1" "$sipB") near=$(printf "$2" "$sipA")
    if start_baresip far "$sipB" "$ctlB" "$far" &&
      start_baresip near "$sipA" "$ctlA" "$near;outbound=\"sip:127.0.0.1:$sipB\""; then
      return 0
    fi
    for p in "${e2e_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    e2e_pids=()
  done
  abort "baresip did not start: $(tail -3 "$work/far/log" "$work/near/log")"
}

# A netstring of a JSON command on a descriptor.
ctrl_send() { # fd command params
  local json
  token=$((${token:-0} + 1))
  json="{\"command\":\"$2\",\"params\":\"$3\",\"token\":\"t$token\"}"
  printf '%d:%s,' "${#json}" "$json" >&"$1"
}
far_control() {
  exec 3<>"/dev/tcp/127.0.0.1/$ctlB"
  cat <&3 >"$work/far.events" &
  e2e_pids+=($!)
}
far() { ctrl_send 3 "$1" "${2:-}"; }  # command [params]
events() { grep -o "\"type\":\"$1\"" "$work/far.events" | wc -l; }  # how many of a type at far
near_control() {
  exec 4<>"/dev/tcp/127.0.0.1/$ctlA"
  cat <&4 >"$work/near.events" &
  e2e_pids+=($!)
}
near() { ctrl_send 4 "$1" "${2:-}"; }
near_events() { grep -o "\"type\":\"$1\"" "$work/near.events" | wc -l; }
