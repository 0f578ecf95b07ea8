# The CardDAV end-to-end tests' common part (sourced after lib.sh): Radicale
# on 127.0.0.1 with its storage in the scratch folder and no authentication,
# machines that are each a HOME of their own with vdirsyncer configured as
# the README says, the rounds of a machine, tx66's edits of a directory file,
# and a khard client on a machine's folder of cards.
txport="$(dirname "$tx66")/txport"
[ -x "$txport" ] || abort "no txport at $txport"
command -v radicale >/dev/null 2>&1 || skip "radicale (the CardDAV server) is not installed"
command -v vdirsyncer >/dev/null 2>&1 || skip "vdirsyncer is not installed"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

export HOME="$work"  # neither program reads the user's own settings
export LC_ALL=C.UTF-8
# The configuration names txport as the README does: found on the PATH.
export PATH="$(dirname "$txport"):$PATH"

# --- the server ---
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
radicale --config "" --server-hosts "127.0.0.1:$port" --storage-filesystem-folder "$work/storage" \
  --auth-type none --logging-level warning >"$work/radicale.log" 2>&1 &
radicale_pid=$!
e2e_pids+=("$radicale_pid")
listening() { (: >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
poll 100 listening || { cat "$work/radicale.log"; abort "Radicale did not start on port $port"; }
url="http://127.0.0.1:$port/telox/"

# --- the machines ---
# vdirsyncer's configuration as the README gives it, for this server; each
# machine is a HOME of its own, so "~" in it is the machine's folder.
readme_config() {
  "$python" - "$src/README.md" "$url" <<'EOF'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
start = lines.index("    [general]")
config = []
for line in lines[start:]:
    if line and not line.startswith("    "):
        break
    config.append(line[4:])
text = "\n".join(config).strip() + "\n"
for old, new in (('url = "https://dav.example.org/ann/"', 'url = "%s"' % sys.argv[2]),
                 ('username = "ann"', 'username = "telox"'),
                 ('password.fetch = ["command", "pass", "dav/ann"]', 'password = "telox"')):
    if old not in text:
        sys.exit("the README's configuration has no " + old)
    text = text.replace(old, new)
print(text, end="")
EOF
}
machine() {
  local m="$work/$1"
  mkdir -p "$m"
  readme_config >"$m/config" || abort "no vdirsyncer configuration in the README"
  # The README's "Once": the address book is made on the empty server.
  yes | HOME="$m" vdirsyncer -c "$m/config" discover phones >"$m/discover.log" 2>&1 ||
    { cat "$m/discover.log"; abort "vdirsyncer discover on $1"; }
}

# vdirsyncer on a machine; it must succeed (a card changed on both sides is
# resolved by `txport resolve`).
server() { # machine
  local m="$work/$1"
  HOME="$m" vdirsyncer -c "$m/config" sync >>"$m/vdirsyncer.log" 2>&1 ||
    fail "vdirsyncer sync on $1: $(tail -3 "$m/vdirsyncer.log")"
}
# The directory and the folder merged on a machine.
merge() { # machine
  local m="$work/$1" status
  "$txport" sync "$m/HOME.DIR" "$m/.local/share/telox/phones" 2>>"$m/txport.log"
  status=$?
  [ "$status" -eq 0 ] || fail "txport sync on $1 ended with $status: $(tail -3 "$m/txport.log")"
}
# One round on a machine: pull, merge both ways, push.
round() { server "$1"; merge "$1"; server "$1"; }
rounds() { local m; for m in "$@"; do round "$m"; done; }

# --- editing a directory as tx66 does ---
# A field of 32 bytes, padded with blanks.
field() { printf '%-32.32s' "$1"; }
# Appends an entry (name, phone, note).
add_entry() { # file name phone note
  { field "$2"; field ""; field ""; field ""; field "$3"; field "$4"; printf '\0\0'; } >>"$1"
}
# The record number (1 the first entry) of the entry of that name.
record_of() { # file name
  local r
  for ((r = 1; r < $(records "$1"); r++)); do
    if [ "$(field_of "$1" "$r" 1)" = "$2" ]; then echo "$r"; return; fi
  done
  echo 0
}
# Changes field F (1 Name .. 6 Note) of the entry of that name where it stands.
edit_entry() { # file name field text
  local r
  r=$(record_of "$1" "$2")
  [ "$r" -gt 0 ] || abort "no entry \"$2\" in $1"
  field "$4" | dd of="$1" bs=1 seek=$((r * 194 + ($3 - 1) * 32)) conv=notrunc status=none
}
# Deletes the entry of that name and closes the gap.
delete_entry() { # file name
  local r
  r=$(record_of "$1" "$2")
  [ "$r" -gt 0 ] || abort "no entry \"$2\" in $1"
  { head -c $((r * 194)) "$1"; tail -c +$(((r + 1) * 194 + 1)) "$1"; } >"$1.new" && mv "$1.new" "$1"
}
# The entries of a machine's directory, one a line, the six fields apart by
# "|", sorted: the same on both machines whatever the order of their files.
entries() { # machine
  "$python" -c '
import sys
d = open(sys.argv[1], "rb").read()
for r in range(194, len(d) - 193, 194):
    print("|".join(d[r + f * 32:r + f * 32 + 32].decode("cp437").rstrip(" ") for f in range(6)))
' "$work/$1/HOME.DIR" | sort
}
has_entry() { entries "$1" | grep -qF -- "$2"; } # machine text
expect_entry() { # what machine text
  if has_entry "$2" "$3"; then ok; else fail "$1: no \"$3\" on $2"; fi
}
expect_no_entry() {
  if has_entry "$2" "$3"; then fail "$1: \"$3\" still on $2"; else ok; fi
}
expect_same() { # what
  if [ "$(entries A)" = "$(entries B)" ]; then ok; else fail "$1: A and B differ"; diff <(entries A) <(entries B) | head; fi
}


# --- a khard client ---
# khard on the machine's folder of cards.
khard_client() { # machine
  khard_conf="$work/$1/khard.conf"
  khard_folder="$work/$1/.local/share/telox/phones"
  printf '[addressbooks]\n[[phones]]\npath = %s/\n[general]\neditor = /bin/true\nmerge_editor = /bin/true\n' \
    "$khard_folder" >"$khard_conf"
}
# Changes the note of the first card whose FN starts with that text (not a
# conflict copy), as a user of khard does.
khard_note() { # FN-start note
  local card uid
  card=$(grep -l "^FN:$1" "$khard_folder"/*.vcf | xargs grep -L "^NOTE:Conflict copy" | head -1)
  [ -n "$card" ] || { fail "khard: no card FN:$1"; return 1; }
  uid=$(sed -n 's/^UID:\(.*\)$/\1/p' "$card" | tr -d '\r')
  khard -c "$khard_conf" show --format yaml "uid:$uid" >"$khard_folder/../edit.yaml" 2>>"$khard_folder/../khard.log"
  sed -i "s/^Note *:.*/Note: $2/" "$khard_folder/../edit.yaml"
  echo y | khard -c "$khard_conf" edit -i "$khard_folder/../edit.yaml" "uid:$uid" >"$khard_folder/../khard.log" 2>&1 ||
    { fail "khard edit of $uid: $(grep -i error "$khard_folder/../khard.log" | head -1)"; return 1; }
}
