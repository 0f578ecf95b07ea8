#!/bin/bash
# End-to-end check of one directory on two machines through a real CardDAV
# server: Radicale on 127.0.0.1 (storage in the scratch folder, no
# authentication) and, on each "machine" (a folder with its own HOME.DIR,
# folder of cards, vdirsyncer configuration and status), the round
# `vdirsyncer sync; txport sync HOME.DIR cards; vdirsyncer sync`, run on A and
# B in turn, with vdirsyncer configured as the README says (the address book
# made by its discover on the empty server). It shows: an entry added on A
# reaches B, an edit on B reaches A, a deletion on A reaches B, different
# entries edited on both are both carried, the same entry edited on both ends
# with both versions on both (also where vdirsyncer meets the conflict: a
# lost race, a laptop offline), nothing else changes on either side, and
# machines with other prefixes keep the numbers as stored.
# Arguments (from CTest): $1 the tx66 binary (txport is beside it), $2
# modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/carddav_lib.sh"

machine A
machine B
cp "$src/demo/DEMO.DIR" "$work/A/HOME.DIR"

# --- the first syncs: A's directory to the server, from there to B ---
original=$(entries A)
rounds A B
expect_eq "B's directory made from the server" "$(entries B)" "$original"
expect_eq "one card per entry on B" "$(ls "$work/B/.local/share/telox/phones" | wc -l)" 31

# An entry added on A reaches B.
add_entry "$work/A/HOME.DIR" "Zimmer, Ada" "555-0190" "added on A"
rounds A B
expect_entry "added on A" B "Zimmer, Ada||||555-0190|added on A"

# An edit on B reaches A.
edit_entry "$work/B/HOME.DIR" "Baker, Thomas" 5 "555-0198"
rounds B A
expect_entry "edited on B" A "Baker, Thomas|7 Orchard Lane||Riverton, WY 82501|555-0198|"

# A deletion on A reaches B.
delete_entry "$work/A/HOME.DIR" "Acme Plumbing"
rounds A B
expect_no_entry "deleted on A" B "Acme Plumbing|"

# Different entries edited on both between two syncs: both carried.
edit_entry "$work/A/HOME.DIR" "Abbott, Helen" 6 "edited on A"
edit_entry "$work/B/HOME.DIR" "Zimmer, Ada" 6 "edited on B"
rounds A B A
for m in A B; do
  expect_entry "A's edit on $m" "$m" "edited on A"
  expect_entry "B's edit on $m" "$m" "Zimmer, Ada||||555-0190|edited on B"
done

# The same entry edited on both: both versions end up on both machines.
edit_entry "$work/A/HOME.DIR" "Zimmer, Ada" 5 "555-0001"
edit_entry "$work/B/HOME.DIR" "Zimmer, Ada" 5 "555-0002"
rounds A B A
for m in A B; do
  expect_entry "B's version on $m" "$m" "Zimmer, Ada||||555-0002|edited on B"
  expect_entry "A's version on $m, as the conflict copy" "$m" "Zimmer, Ada||||555-0001|Conflict copy: edited on B"
done
if grep -q "conflict: \"Zimmer, Ada\"" "$work/B/txport.log"; then ok; else fail "B's report names no conflict"; fi

# Nothing else changed, and both machines hold the same.
expect_same "the machines at the end"
expected=$(printf '%s\n' "$original" |
  grep -v '^Acme Plumbing|' |
  sed -e 's/^\(Baker, Thomas|.*|\)[^|]*|\([^|]*\)$/\1555-0198|\2/' \
      -e 's/^\(Abbott, Helen|.*\)|[^|]*$/\1|edited on A/'
  printf '%s\n' "Zimmer, Ada||||555-0001|Conflict copy: edited on B" "Zimmer, Ada||||555-0002|edited on B")
expect_eq "every entry as expected" "$(entries A)" "$(printf '%s\n' "$expected" | sort)"
# A further round on each changes nothing.
before=$(entries A)
rounds A B
expect_eq "in step: A" "$(entries A)" "$before"
expect_eq "in step: B" "$(entries B)" "$before"
if tail -1 "$work/B/txport.log" | grep -q ": in step;"; then ok; else fail "B not in step: $(tail -1 "$work/B/txport.log")"; fi
expect_eq "cards on the server" "$(find "$work/storage/collection-root/telox/phones" -maxdepth 1 -name "*.vcf" | wc -l)" 32

# The wrapper on A: a round, the session, a round. The session is a stand-in
# for tx66 that notes whether B's latest edit had arrived and adds an entry
# as tx66 would.
edit_entry "$work/B/HOME.DIR" "Baker, Thomas" 6 "edited on B again"
round B
cat >"$work/session" <<EOF
#!/bin/bash
echo "\$DIAL \$*" >"$work/session.args"
if grep -q "edited on B again" "\$DIAL"; then echo pulled >"$work/session.out"; fi
$(declare -f field add_entry)
add_entry "\$DIAL" "Young, Yves" "555-0177" "added in the session"
EOF
chmod +x "$work/session"
HOME="$work/A" TX66="$work/session" TXPORT="$txport" VDIRSYNCER_CONFIG="$work/A/config" \
  "$src/tools/tx66-synced" --pair phones --size 1000 "$work/A/HOME.DIR" "$work/A/.local/share/telox/phones" /B 2>"$work/wrapper.err"
expect_eq "the wrapper's status" "$?" 0
expect_eq "the session started with B's edit" "$(cat "$work/session.out" 2>/dev/null)" pulled
expect_eq "tx66's directory (in DIAL) and arguments" "$(cat "$work/session.args")" "$work/A/HOME.DIR /SIZE:1000 /B"
# A directory grown past tx66's default room gets room for all of it.
head -c $((601 * 194)) /dev/zero >"$work/BIG.DIR"
VDIRSYNCER= TXPORT=true TX66="$work/session" "$src/tools/tx66-synced" "$work/BIG.DIR" "$work/big-cards" 2>/dev/null
expect_eq "tx66's room for a large directory" "$(cat "$work/session.args")" "$work/BIG.DIR /SIZE:1100"
"$src/tools/tx66-synced" --help >"$work/help.out"
if grep -q "^usage: tx66-synced" "$work/help.out"; then ok; else fail "tx66-synced --help: $(head -2 "$work/help.out")"; fi
round B
expect_entry "the session's entry on B" B "Young, Yves||||555-0177|added in the session"
expect_same "the machines after the wrapper"

# The same entry edited on both, where A's push loses the race with B's (or
# A is offline after its merge): vdirsyncer meets the conflict and resolves
# it with `txport resolve`; after two rounds both machines hold both
# versions: the server's (B's) as the entry, A's as the conflict copy.
stranded() { # what A-note B-note name
  edit_entry "$work/A/HOME.DIR" "$4" 6 "$2"
  edit_entry "$work/B/HOME.DIR" "$4" 6 "$3"
  server A; merge A  # A's push does not happen (lost, or offline)
  rounds B A B
  for m in A B; do
    expect_entry "$1: B's version on $m" "$m" "|$3"
    expect_entry "$1: A's version on $m" "$m" "|Conflict copy: $2"
  done
  if grep -q 'X-TELOX-CONFLICT' "$work"/{A,B}/.local/share/telox/phones/*.vcf; then fail "$1: a card still carries a conflict"; else ok; fi
  expect_same "$1: the machines after it"
}
stranded "the lost race" "race on A" "race on B" "Carter, Julia"
stranded "the offline laptop" "laptop A" "desk B" "Delgado, Ramon"

# Two machines with different prefix tables (A has the demo's, B none): the
# numbers as stored stay as they are after an edit on either.
cp "$src/demo/TELOX.CFG" "$work/A/TELOX.CFG"
edit_entry "$work/B/HOME.DIR" "Abbott, Helen" 6 "note from B"
edit_entry "$work/A/HOME.DIR" "Fischer, Karl" 6 "note from A"
rounds B A B
for m in A B; do
  expect_entry "the number of B's edit on $m" "$m" "|A555-0143|note from B"
  expect_entry "the number of A's edit on $m" "$m" "|A1-555-0161|note from A"
done
expect_same "the machines with other prefixes"

# A khard client (a third machine's vdir) edits a card in the same round as
# a TELOX machine edits its entry: the khard edit is kept on both machines.
if command -v khard >/dev/null 2>&1; then
  machine C
  khard_client C
  server C
  edit_entry "$work/A/HOME.DIR" "Ellis, Margaret" 6 "note from A"
  khard_note "Ellis\\\\, Margaret" "note from khard"
  server C
  rounds A B A B
  for m in A B; do
    expect_entry "A's edit on $m" "$m" "|note from A"
    expect_entry "khard's edit on $m" "$m" "note from khard"
  done
  expect_same "the machines after the khard edit"
else
  echo "khard is not installed: the khard client is not tried"
fi

finish
