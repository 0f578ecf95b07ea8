#!/bin/bash
# End-to-end check of tx66, txport and conv3to6 taking turns on one directory
# file: two imports started together, again and again, each either adds all
# its entries or is refused naming the other; an import while tx66 has the
# file open is refused naming tx66; a tx66 that read the file only while
# another held it takes the lock once it is free, sees the import and reads
# the file again; conv3to6 refuses a NEW.DIR that tx66 has open. Then links,
# FIFOs and read-only files through txport and conv3to6 (read-only ones as
# the user nobody when the test runs as root) and a FIFO named to tx66.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
wait_seconds=8
bin=$(dirname "$tx66")
txport=$bin/txport
conv=$bin/conv3to6
for p in "$tx66" "$txport" "$conv"; do [ -x "$p" ] || abort "no program at $p"; done

folder="$work/phones"
mkdir "$folder"
cp "$src/demo/DEMO.DIR" "$src/demo/TELOX.CFG" "$folder/"
demo=$(records "$folder/DEMO.DIR")

# COUNT vCards named "NAME n".
cards() { # count name
  local i
  for ((i = 1; i <= $1; i++)); do
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s %d\r\nTEL:555-%04d\r\nEND:VCARD\r\n' "$2" "$i" "$i"
  done
}
cards 300 Alpha >"$work/a.vcf"
cards 300 Beta >"$work/b.vcf"
cards 5 Gamma >"$work/c.vcf"
import() { "$txport" import "$1" -d "$2" --size 32766 --keep-duplicates; }  # file directory

# --- two imports at once ---
# Each run either says that it added its 300 entries, and they are in the
# file, or is refused with status 75 naming the other txport.
expected=$demo
refused=0
for ((round = 1; round <= 15; round++)); do
  import "$work/a.vcf" "$folder/DEMO.DIR" >/dev/null 2>"$work/a.err" &
  pa=$!
  import "$work/b.vcf" "$folder/DEMO.DIR" >/dev/null 2>"$work/b.err" &
  pb=$!
  wait "$pa"
  sa=$?
  wait "$pb"
  sb=$?
  for run in "a $sa" "b $sb"; do
    set -- $run
    if [ "$2" = 0 ] && grep -q "300 entries added" "$work/$1.err"; then
      expected=$((expected + 300))
    elif [ "$2" = 75 ] && grep -q "DEMO.DIR is in use by txport (process [0-9]*); nothing was written" "$work/$1.err"; then
      refused=$((refused + 1))
    else
      fail "round $round, import $1: status $2: $(cat "$work/$1.err")"
    fi
  done
done
set -- "$tx66"
expect_eq "every import that said so is in the file" "$(records "$folder/DEMO.DIR")" "$expected"
expect_eq "no temporary file left" "$(ls -A "$folder" | sort | tr '\n' ' ')" "DEMO.BAK DEMO.DIR TELOX.CFG "
echo "two imports at once: $refused of 30 refused"
cp "$src/demo/DEMO.DIR" "$folder/DEMO.DIR"
rm -f "$folder/DEMO.BAK"

# --- tx66 and txport ---
use_tmux
keys() { T send-keys -t "$session" "$@"; sleep 0.3; }
text() { T send-keys -t "$session" -l "$1"; sleep 0.2; }

start_tx66 first
menu_ready "the first tx66"
first=$(pane_child first)
import "$work/c.vcf" "$folder/DEMO.DIR" >/dev/null 2>"$work/c.err"
expect_eq "the import while tx66 has the file" "$?" 75
if grep -q "DEMO.DIR is in use by tx66 (process $first); nothing was written" "$work/c.err"; then ok; else
  fail "the refusal does not name tx66: $(cat "$work/c.err")"
fi
expect_eq "nothing imported" "$(records "$folder/DEMO.DIR")" "$demo"

start_tx66 second
menu_ready "the second tx66"
expect_screen "the second reads only" "Directory in use by another TELOX - read only"
session=first
keys Q Enter
expect_screen "the first quits" "EXIT-STATUS 0"
import "$work/c.vcf" "$folder/DEMO.DIR" >/dev/null 2>"$work/c.err"
expect_eq "the import once the first has quit" "$?" 0
expect_eq "the import is in the file" "$(records "$folder/DEMO.DIR")" "$((demo + 5))"

# The second takes the lock when asked to add, finds the file replaced by
# the import, reads it again, and then adds to it.
session=second
keys U Enter
expect_screen "update menu" "DIRECTORY UPDATE"
keys Enter
expect_screen "the second is told" "Directory file changed by another program - it is read again"
menu_ready "the second read the file again"
if on_screen "Directory in use by another TELOX"; then fail "the second still reads only"; else ok; fi
add_entry "Bb Second Program"
menu_ready "back in the second's main menu"
expect_eq "the import and the entry in the file" "$(records "$folder/DEMO.DIR")" "$((demo + 6))"
if grep -aq "Gamma 5" "$folder/DEMO.DIR" && grep -aq "Bb Second Program" "$folder/DEMO.DIR"; then ok; else
  fail "an entry is missing from DEMO.DIR"
fi
keys Q Enter
expect_screen "the second quits" "EXIT-STATUS 0"

# --- tx66 and conv3to6 ---
old='"TELOX3 PHONE DIRECTORY",0,1,0,"ATZ"\r\n"","","","","","","","","",""\r\n"Ann","555-0101",""\r\n'
printf "$old" >"$folder/old.dir"
cp "$folder/DEMO.DIR" "$folder/NEW.DIR"
start_tx66 third NEW
menu_ready "tx66 on NEW.DIR"
third=$(pane_child third)
(cd "$folder" && printf 'old\ny\nn\nn\n' | "$conv" >/dev/null 2>"$work/conv.err")
expect_eq "the converter while tx66 has NEW.DIR" "$?" 75
if grep -q "NEW.DIR is in use by tx66 (process $third); nothing has been written" "$work/conv.err"; then ok; else
  fail "the converter's refusal does not name tx66: $(cat "$work/conv.err")"
fi
if cmp -s "$folder/DEMO.DIR" "$folder/NEW.DIR"; then ok; else fail "NEW.DIR changed"; fi
keys Q Enter
expect_screen "tx66 on NEW.DIR quits" "EXIT-STATUS 0"

# --- links, FIFOs and read-only files ---
rm -f "$folder"/*
mkdir "$work/real"
cp "$src/demo/DEMO.DIR" "$work/real/home.dir"
ln -s ../real/home.dir "$folder/LINK.DIR"
import "$work/c.vcf" "$folder/LINK.DIR" >/dev/null 2>"$work/c.err"
expect_eq "an import through a link" "$?" 0
if [ -L "$folder/LINK.DIR" ]; then ok; else fail "the link became a file"; fi
expect_eq "the linked file has the import" "$(records "$work/real/home.dir")" "$((demo + 5))"
if [ -f "$work/real/home.BAK" ] && [ ! -L "$work/real/home.BAK" ] && cmp -s "$work/real/home.BAK" "$src/demo/DEMO.DIR"; then
  ok
else
  fail "the backup is not the old file beside the linked one"
fi
ln -s nowhere.dir "$folder/DANGLING.DIR"
mkfifo "$folder/PIPE.DIR" "$work/in.vcf"
for target in PIPE DANGLING; do
  timeout 10 "$txport" import "$work/c.vcf" -d "$folder/$target.DIR" >/dev/null 2>"$work/c.err"
  expect_eq "an import into $target.DIR" "$?" 1
done
if [ -L "$folder/DANGLING.DIR" ] && [ ! -e "$folder/nowhere.dir" ]; then ok; else fail "the dangling link was followed"; fi
for input in "$work/in.vcf" /dev/zero; do
  timeout 10 "$txport" import "$input" -d "$folder/NEW.DIR" >/dev/null 2>"$work/c.err"
  expect_eq "an import from $input" "$?" 1
  if grep -q "not a regular file" "$work/c.err"; then ok; else fail "$input: $(cat "$work/c.err")"; fi
done

# conv3to6 asks before it replaces a linked NEW.DIR, writes the file it
# names, and refuses a FIFO without waiting for it.
printf "$old" >"$folder/old.dir"
cp "$src/demo/DEMO.DIR" "$work/real/new.dir"
ln -s ../real/new.dir "$folder/NEW.DIR"
(cd "$folder" && printf 'old\ny\nn\nn\n' | timeout 10 "$conv" >"$work/conv.out" 2>"$work/conv.err")
expect_eq "the converter on a linked NEW.DIR" "$?" 0
if grep -q "NEW.DIR exists already. Replace it" "$work/conv.out"; then ok; else fail "no question before the replacement"; fi
if [ -L "$folder/NEW.DIR" ] && [ "$(head -c 16 "$work/real/new.dir")" = "TELOX6 DIRECTORY" ]; then ok; else
  fail "the converter did not write through the link"
fi
if cmp -s "$work/real/new.BAK" "$src/demo/DEMO.DIR"; then ok; else fail "the replaced NEW.DIR is not kept"; fi
rm "$folder/NEW.DIR"
mkfifo "$folder/NEW.DIR"
(cd "$folder" && printf 'old\ny\nn\nn\n' | timeout 10 "$conv" >/dev/null 2>"$work/conv.err")
expect_eq "the converter on a FIFO NEW.DIR" "$?" 1
if [ -p "$folder/NEW.DIR" ]; then ok; else fail "the FIFO was replaced"; fi

# Read-only files, as a user whom their permissions bind.
rm "$folder/NEW.DIR"
cp "$src/demo/DEMO.DIR" "$folder/RO.DIR"
cp "$src/demo/DEMO.DIR" "$folder/NEW.DIR"
chmod 0444 "$folder/RO.DIR" "$folder/NEW.DIR"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chmod 0755 "$work"
  chown -R nobody "$folder"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
"${as_user[@]}" "$txport" import "$work/c.vcf" -d "$folder/RO.DIR" >/dev/null 2>"$work/c.err"
expect_eq "an import into a read-only file" "$?" 1
if grep -q "RO.DIR: the file is read-only; nothing was written" "$work/c.err"; then ok; else fail "$(cat "$work/c.err")"; fi
(cd "$folder" && printf 'old\ny\nn\nn\n' | "${as_user[@]}" "$conv" >/dev/null 2>"$work/conv.err")
expect_eq "the converter on a read-only NEW.DIR" "$?" 1
if grep -q "Permission denied writing NEW.DIR" "$work/conv.err"; then ok; else fail "$(cat "$work/conv.err")"; fi
for f in RO NEW; do
  if cmp -s "$folder/$f.DIR" "$src/demo/DEMO.DIR"; then ok; else fail "$f.DIR was written"; fi
done
expect_eq "nothing left beside them" "$(ls -A "$folder" | sort | tr '\n' ' ')" "DANGLING.DIR LINK.DIR NEW.DIR PIPE.DIR RO.DIR old.dir "

# tx66 named a FIFO does not wait for a writer.
start_tx66 fourth PIPE
expect_screen "tx66 on a FIFO" "Requested directory file not found"

finish
