#!/bin/bash
# Installing like a Linux program: `cmake --install` of the build into a
# temporary DESTDIR puts the programs (and the demo's modem, telox-modemsim)
# in bin, a man page for each in share/man/man1, and the README and the demo
# directories in share/doc/telox; the installed tx66 and modem run, and man
# reads every page without a warning.
# Arguments (from CTest): $1 the tx66 binary, $2 modemsim, $3 the source dir.
set -u
. "$(dirname "$0")/lib.sh"
[ -x "$tx66" ] || abort "no tx66 at $tx66"
build=$(dirname "$tx66")
dest="$work/dest"

if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >"$work/install.out" 2>&1; then
  cat "$work/install.out"
  abort "cmake --install failed"
fi
root="$dest/usr/local"
for f in bin/tx66 bin/conv3to6 bin/telox-modemsim; do
  if [ -x "$root/$f" ]; then ok; else fail "$f is not installed"; fi
done
for f in share/man/man1/tx66.1 share/man/man1/conv3to6.1 share/man/man1/telox-modemsim.1 \
         share/doc/telox/README.md share/doc/telox/demo/DEMO.DIR share/doc/telox/demo/TELOX.CFG \
         share/doc/telox/demo/old/HOME.DIR; do
  if [ -f "$root/$f" ]; then ok; else fail "$f is not installed"; fi
done
if cmp -s "$src/demo/DEMO.DIR" "$root/share/doc/telox/demo/DEMO.DIR"; then ok; else fail "DEMO.DIR differs"; fi
expect_eq "installed tx66 --version" "$("$root/bin/tx66" --version)" "tx66 6.6a"
# The demo's modem as installed: it starts, makes its terminal and logs.
"$root/bin/telox-modemsim" --link "$work/modem" --log "$work/modem.log" >/dev/null 2>&1 &
e2e_pids+=($!)
poll 50 test -e "$work/modem"
if [ -e "$work/modem" ]; then ok; else fail "the installed telox-modemsim made no terminal"; fi
expect_eq "the installed modem's log marks its start" "$(cut -d' ' -f1-3 "$work/modem.log")" "# modemsim started"
# txport where the build has it.
if [ -x "$build/txport" ]; then
  if [ -x "$root/bin/txport" ]; then ok; else fail "bin/txport is not installed"; fi
  if [ -f "$root/share/man/man1/txport.1" ]; then ok; else fail "txport.1 is not installed"; fi
fi
# telox-pdf where the build has it: installed beside tx66, which finds it there.
if [ -x "$build/telox-pdf" ]; then
  if [ -x "$root/bin/telox-pdf" ]; then ok; else fail "bin/telox-pdf is not installed"; fi
  if [ -f "$root/share/man/man1/telox-pdf.1" ]; then ok; else fail "telox-pdf.1 is not installed"; fi
  printf 'Ann\r\n' | "$root/bin/telox-pdf" >"$work/installed.pdf"
  expect_eq "the installed telox-pdf writes a PDF" "$(head -c 5 "$work/installed.pdf")" "%PDF-"
fi

if ! command -v man >/dev/null 2>&1; then
  skip "man is not installed, the pages are not read"
fi
for page in "$root"/share/man/man1/*.1; do
  name=$(basename "$page" .1)
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err")
  expect_eq "man -l $name.1: status" "$?" 0
  expect_eq "man -l $name.1: warnings" "$(cat "$work/man.err")" ""
  sections=(NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES)
  case $name in
    tx66) sections+=(OPTIONS ENVIRONMENT KEYS) ;;
    conv3to6) sections+=(OPTIONS) ;;
  esac
  for section in "${sections[@]}"; do
    if grep -q "^$section" <<<"$text"; then ok; else fail "$name.1 has no $section section"; fi
  done
done
finish
