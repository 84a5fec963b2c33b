#!/bin/sh
# Compressed sizes per method next to zip -9 (deflate) as a yardstick.
# Not a test: it takes a while and its figures are for people to read.
#
#   bench/sizes.sh [FLOPPY_PAK] [CORPUS_DIR]
#
# FLOPPY_PAK defaults to build/bench/src/tools/floppy-pak (built with the
# bench preset when missing). Without CORPUS_DIR a small reproducible corpus
# is generated in a temporary folder: text, a program image, a table, runs
# and random bytes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
pak=${1:-$root/build/bench/src/tools/floppy-pak}
if [ ! -x "$pak" ]; then
  cmake --preset bench -S "$root" >/dev/null
  cmake --build "$root/build/bench" --target floppy-pak >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if [ $# -ge 2 ]; then
  corpus=$2
else
  corpus=$work/corpus
  mkdir -p "$corpus"
  # awk's own generator with a fixed seed keeps the corpus the same on every run.
  awk 'BEGIN { srand(1994); split("der Drache schlaeft im Turm und die Diskette dreht sich Valdorin ruft nach Gold Bitte einlegen Laufwerk Programm", w, " ");
               for (i = 0; i < 12000; i++) { printf "%s%s", w[int(rand() * 20) + 1], (rand() < 0.1) ? ".\r\n" : " " } }' > "$corpus/TEXT.TXT"
  cat /usr/bin/awk /usr/bin/env /usr/bin/sort 2>/dev/null | head -c 150000 > "$corpus/PROGRAM.EXE"
  awk 'BEGIN { for (i = 0; i < 4000; i++) printf "%05d;%-12s;%8.2f;%d\r\n", i, "ITEM" (i % 97), i * 3.25, i % 7 }' > "$corpus/TABLE.DAT"
  awk 'BEGIN { for (i = 0; i < 60; i++) { c = sprintf("%c", 65 + i % 26); for (j = 0; j < 300 + i * 17; j++) printf "%s", c } }' > "$corpus/RUNS.BIN"
  LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 30000; i++) printf "%c", int(rand() * 256) }' > "$corpus/RANDOM.BIN"
fi

methods="store shrink reduce1 reduce2 reduce3 reduce4 implode-4k implode-8k implode-4k-lit implode-8k-lit implode best"
printf '%-14s' file
for m in $methods; do printf ' %9s' "$m"; done
printf ' %9s\n' "zip -9"

size() { wc -c < "$1" | tr -d ' '; }
# A member's compressed size: its archive minus the headers of one member
# (30 + 46 bytes and the name twice) and the end record (22).
member() { echo $(( $(size "$1") - 98 - 2 * $2 )); }

for f in "$corpus"/*; do
  name=$(basename "$f")
  printf '%-14s' "$name"
  for m in $methods; do
    "$pak" create "$work/out.zip" --plain -q -m "$m" "$f"
    printf ' %9s' "$(member "$work/out.zip" ${#name})"
    rm -f "$work/out.zip"
  done
  (cd "$(dirname "$f")" && zip -q -9 -X "$work/ref.zip" "$name")
  printf ' %9s\n' "$(member "$work/ref.zip" ${#name})"
  rm -f "$work/ref.zip"
done
