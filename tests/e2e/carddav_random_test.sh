#!/bin/bash
# End-to-end check with three clients of one CardDAV address book doing
# random work: two TELOX machines (A, B: a directory file, `txport sync` and
# vdirsyncer) and a khard client (C: vdirsyncer and khard on its folder of
# cards). For ten rounds each in a random order adds, edits, renames and
# deletes a few entries (C: edits with khard, adds and deletes cards as a
# phone would) and then does its round; then two quiet rounds. At the end the
# two directories and the server hold the same entries, no edit is lost (the
# last edit of every entry is there, as the entry or as a conflict copy), no
# entry that nobody deleted is missing, and an entry is there twice only as a
# conflict copy. TELOX_SEED repeats a run; the seed is printed.
# Arguments (from CTest): $1 the tx66 binary (txport is beside it), $2
# modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/carddav_lib.sh"
command -v khard >/dev/null 2>&1 || skip "khard is not installed"

seed=${TELOX_SEED:-$(((RANDOM << 15) | RANDOM))}
RANDOM=$seed
echo "seed $seed (TELOX_SEED=$seed repeats this run)"
rounds_of_work=10
events="$work/events"  # one a line: ROUND CLIENT OP ID [NOTE]
: >"$events"

# Entries are known by an id, the first word of their name ("P07 Person").
dirop() { # file op args...
  "$python" - "$@" <<'EOF'
import sys
path, op, args = sys.argv[1], sys.argv[2], sys.argv[3:]
d = bytearray(open(path, "rb").read())
R = 194
def field(at, f): return d[at + f * 32:at + f * 32 + 32].decode("cp437").rstrip(" ")
def fld(t): return t.encode("cp437")[:32].ljust(32, b" ")
places = [at for at in range(R, len(d) - R + 1, R) if not field(at, 5).startswith("Conflict copy:")]
def place_of(id):
    for at in places:
        if field(at, 0).split(" ")[0] == id: return at
    sys.exit(1)
if op == "ids":
    print("\n".join(field(at, 0).split(" ")[0] for at in places))
    sys.exit(0)
if op == "add":
    name, phone, note = args
    d += fld(name) + fld("") * 3 + fld(phone) + fld(note) + b"\0\0"
elif op == "note":
    at = place_of(args[0]); d[at + 160:at + 192] = fld(args[1])
elif op == "rename":
    at = place_of(args[0]); d[at:at + 32] = fld(args[1])
elif op == "delete":
    at = place_of(args[0]); del d[at:at + R]
open(path, "r+b").write(d) if op != "delete" else open(path, "wb").write(d)
EOF
}

# A random id of the entries of a machine (C: of its cards); `pick` is a
# random number of the caller's (a command substitution's $RANDOM is not
# the seeded one).
some_id() { # client pick
  local ids
  if [ "$1" = C ]; then
    ids=$(sed -n 's/^FN:\([^ ]*\) .*/\1/p' "$khard_folder"/*.vcf | tr -d '\r' | sort -u)
  else
    ids=$(dirop "$work/$1/HOME.DIR" ids | sort -u)
  fi
  [ -n "$ids" ] || return 1
  sed -n "$(($2 % $(wc -l <<<"$ids") + 1))p" <<<"$ids"
}
card_of() { grep -l "^FN:$1 " "$khard_folder"/*.vcf | head -1; } # id

# One random piece of work of a client in round $r, the i-th.
work_on() { # client i
  local c=$1 i=$2 id note op=$((RANDOM % 6)) count pick=$RANDOM phone=$((1000 + RANDOM % 9000))
  note="$c$r.$i"
  if [ "$c" = C ]; then
    count=$(ls "$khard_folder" | wc -l)
    case $op in
      0)
        id="K$r$i"
        # N holds the whole name as its family, so that the entry's name is
        # FN as it stands (family and given names would make it "Phone, K91").
        printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-%s\r\nFN:%s Phone\r\nN:%s Phone;;;;\r\nTEL;TYPE=cell:555-%04d\r\nNOTE:%s\r\nEND:VCARD\r\n' \
          "$id" "$id" "$id" "$phone" "$note" >"$khard_folder/phone-$id.vcf"
        echo "$r C add $id $note" >>"$events" ;;
      5)
        [ "$count" -gt 8 ] || return 0
        id=$(some_id C "$pick") || return 0
        rm -f "$(card_of "$id")"
        echo "$r C delete $id" >>"$events" ;;
      *)
        id=$(some_id C "$pick") || return 0
        khard_note "$id " "$note" && echo "$r C note $id $note" >>"$events" ;;
    esac
    return 0
  fi
  local dir="$work/$c/HOME.DIR"
  count=$(dirop "$dir" ids | wc -l)
  case $op in
    0)
      id="N$r$c$i"
      dirop "$dir" add "$id Added" "555-$phone" "$note"
      echo "$r $c add $id $note" >>"$events" ;;
    4)
      id=$(some_id "$c" "$pick") || return 0
      dirop "$dir" rename "$id" "$id Renamed$r$c" && echo "$r $c rename $id" >>"$events" ;;
    5)
      [ "$count" -gt 8 ] || return 0
      id=$(some_id "$c" "$pick") || return 0
      dirop "$dir" delete "$id" && echo "$r $c delete $id" >>"$events" ;;
    *)
      id=$(some_id "$c" "$pick") || return 0
      dirop "$dir" note "$id" "$note" && echo "$r $c note $id $note" >>"$events" ;;
  esac
}

turn() { if [ "$1" = C ]; then server C; else round "$1"; fi; } # client

# --- the start: A's directory to the server, from there to B and C ---
machine A
machine B
machine C
khard_client C
{
  echo "Name,Phone,Note"
  for n in $(seq -w 1 12); do echo "P$n Person,555-01$n,start"; done
} >"$work/start.csv"
"$txport" import "$work/start.csv" -d "$work/A/HOME.DIR" 2>/dev/null || abort "cannot make A's directory"
for n in $(seq -w 1 12); do echo "0 A add P$n start" >>"$events"; done
rounds A B
server C

for ((r = 1; r <= rounds_of_work; r++)); do
  for c in $(printf '%s\n' A B C | shuf --random-source=<(yes "$seed$r")); do
    pieces=$((RANDOM % 3))
    for ((i = 1; i <= pieces; i++)); do work_on "$c" "$i"; done
    turn "$c"
  done
done
for quiet in 1 2; do for c in A B C; do turn "$c"; done; done

# --- the end ---
expect_same "the two directories"
server_cards="$work/storage/collection-root/telox/phones"
"$python" - "$work/A/HOME.DIR" "$server_cards" "$khard_folder" "$events" >"$work/check.out" <<'EOF'
import glob, sys
path, server, cfolder, events = sys.argv[1:5]
d = open(path, "rb").read()
R = 194
def field(at, f): return d[at + f * 32:at + f * 32 + 32].decode("cp437").rstrip(" ")
entries = [(field(at, 0), field(at, 5)) for at in range(R, len(d) - R + 1, R)]
def unescape(v):
    out, i = "", 0
    while i < len(v):
        if v[i] == "\\" and i + 1 < len(v):
            out += "\n" if v[i + 1] in "nN" else v[i + 1]; i += 2
        else:
            out += v[i]; i += 1
    return out
def card(file):
    lines = []
    for l in open(file, encoding="utf-8").read().replace("\r\n", "\n").split("\n"):
        if l.startswith((" ", "\t")) and lines: lines[-1] += l[1:]
        else: lines.append(l)
    props = {}
    for l in lines:
        name = l.split(":", 1)[0].split(";")[0].upper()
        if ":" in l and name not in props: props[name] = unescape(l.split(":", 1)[1])
    return props.get("FN", ""), props.get("NOTE", "")
problems = []
on_server = sorted(card(f) for f in glob.glob(server + "/*.vcf"))
if on_server != sorted(entries):
    problems.append("the server's cards differ from the directory: %s" %
                    sorted(set(on_server) ^ set(entries)))
if len(glob.glob(cfolder + "/*.vcf")) != len(on_server):
    problems.append("khard's folder holds %d cards, the server %d" % (len(glob.glob(cfolder + "/*.vcf")), len(on_server)))
ids = [n.split(" ")[0] for n, note in entries if not note.startswith("Conflict copy:")]
for i in set(ids):
    if ids.count(i) > 1: problems.append("%s is there %d times, not as a conflict copy" % (i, ids.count(i)))
# The last edit of an entry (no edit or deletion of it after it by the same
# client, nor by any in a later round) is there as the entry's note or a
# conflict copy's; an entry nobody deleted is there.
history = {}
for line in open(events):
    parts = line.split()
    history.setdefault(parts[3], []).append((int(parts[0]), parts[1], parts[2], parts[4] if len(parts) > 4 else None))
notes = {note for n, note in entries}
for i, h in history.items():
    if not any(op == "delete" for _, _, op, _ in h) and i not in ids:
        problems.append("%s is missing (nobody deleted it)" % i)
    for k, (r, client, op, note) in enumerate(h):
        later = [e for e in h[k + 1:] if e[2] in ("note", "delete") and (e[0] > r or e[1] == client)]
        if op in ("note", "add") and note and not later:
            if note not in notes and ("Conflict copy: " + note)[:32] not in notes:
                problems.append("%s: the edit %s of round %d is lost" % (i, note, r))
if problems: print("\n".join(problems))
EOF
if [ -s "$work/check.out" ]; then
  while read -r line; do fail "$line"; done <"$work/check.out"
else
  ok
fi
[ "$failed" -eq 0 ] || echo "seed $seed: run again with TELOX_SEED=$seed"
finish
