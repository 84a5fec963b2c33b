#!/usr/bin/env bash
# Part of make bench: the headless installer installing the corpus from a
# three-disk distribution, against `floppy-pak extract` of the same three
# archives. Called by scripts/bench.sh with its build folder, its work folder
# (which holds corpus/) and the number of runs.
#
#   scripts/bench_install.sh BUILD WORK RUNS
set -euo pipefail
build=$1 work=$2 runs=$3
pak=$build/src/tools/floppy-pak
installer=$build/src/driver/floppy-install
cmake --build "$build" --target floppy-install >/dev/null 2>&1 || true
if [ ! -x "$installer" ]; then
  echo "Installation: floppy-install is not built yet; skipped."
  exit 0
fi

dist=$work/dist
rm -rf "$dist"
mkdir -p "$dist/disk1" "$dist/disk2" "$dist/disk3"
corpus=$work/corpus
# A third of the corpus on each disk, imploded with the literal tree and the
# 8 KB window, scrambled with the build's key as the installer reads them.
(cd "$corpus" && "$pak" create -q "$dist/disk1/TEIL1.PAK" -m implode-8k-lit TEXT1.TXT TEXT2.TXT GAME.EXE)
(cd "$corpus" && "$pak" create -q "$dist/disk2/TEIL2.PAK" -m implode-8k-lit OVERLAY.OVL ITEMS.DAT)
(cd "$corpus" && "$pak" create -q "$dist/disk3/TEIL3.PAK" -m implode-8k-lit PICS1.PIC PICS2.PIC MUSIC.CMP)

# The smallest script that installs: six menus of one entry, no space or
# memory needs, one archive per disk, turned into code page 437 with CR LF
# lines by encode-script.
{
  printf '%s\n' "Benchmark" "BENCH"
  for menu in GR SND KEY JOY MOUSE XMEM; do
    printf '%s\n' "$menu:" "Auswahl $menu" "Standard" "Die einzige Wahl." "~" "°"
  done
  printf '%s\n' "DFREE:" "A 0" "°" "MFREE:" "A 0" "°"
  printf '%s\n' "DISK:" "%P A 1 TEIL1" "%P A 2 TEIL2" "%P A 3 TEIL3" "°"
} >"$dist/INSTALL.txt"
"$pak" encode-script "$dist/INSTALL.txt" "$dist/disk1/INSTALL.CFG"

keys=""
for ((i = 0; i < 40; i++)); do keys+="<Enter>"; done

now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }

install_once() {
  local target=$work/install-C
  rm -rf "$target"
  mkdir -p "$target"
  (cd "$dist/disk1" && "$installer" --headless --keys "$keys" --drive A=. --drive A=../disk2 --drive A=../disk3 \
    --drive C="$target") >"$work/install.log" 2>&1
}
extract_once() {
  local target=$work/extract
  rm -rf "$target"
  mkdir -p "$target"
  "$pak" extract -q "$dist/disk1/TEIL1.PAK" -d "$target" &&
    "$pak" extract -q "$dist/disk2/TEIL2.PAK" -d "$target" &&
    "$pak" extract -q "$dist/disk3/TEIL3.PAK" -d "$target"
}

rc=0
install_once || rc=$?
installed=$(find "$work/install-C" -type f | wc -l)
extract_once
inst=() extr=()
for ((i = 0; i < runs; i++)); do
  s=$(now_us)
  install_once || true
  e=$(now_us)
  inst+=($((e - s)))
  s=$(now_us)
  extract_once
  e=$(now_us)
  extr+=($((e - s)))
done
inst_us=$(median "${inst[@]}")
extr_us=$(median "${extr[@]}")
same=yes
for f in "$corpus"/*; do
  found=$(find "$work/install-C" -name "$(basename "$f")" | head -1)
  if [ -z "$found" ] || ! cmp -s "$f" "$found"; then same=no; fi
done
r=$((inst_us * 100 / (extr_us > 0 ? extr_us : 1)))
echo "Installation of the corpus from three disks (implode-8k-lit), medians of $runs runs:"
printf '  %-44s %8s ms  (exit %s, %s files, same bytes as the corpus: %s)\n' \
  "floppy-install --headless" "$(ms "$inst_us")" "$rc" "$installed" "$same"
printf '  %-44s %8s ms\n' "floppy-pak extract of the three archives" "$(ms "$extr_us")"
if [ "$r" -le 125 ]; then met=met; else met=MISSED; fi
printf '  installer / extract = %d.%02d (target at most 1.25: %s)\n' $((r / 100)) $((r % 100)) "$met"
rm -rf "$work/install-C" && mkdir -p "$work/install-C"
(cd "$dist/disk1" && /usr/bin/time -f %M -o "$work/mem" "$installer" --headless --keys "$keys" --drive A=. \
  --drive A=../disk2 --drive A=../disk3 --drive C="$work/install-C") >/dev/null 2>&1 || true
inst_kb=$(tail -1 "$work/mem")
/usr/bin/time -f %M -o "$work/mem" "$pak" extract -q -o "$dist/disk1/TEIL1.PAK" -d "$work/extract" >/dev/null 2>&1 || true
echo "  peak resident memory, KB: installer $inst_kb, floppy-pak extract $(tail -1 "$work/mem")"
