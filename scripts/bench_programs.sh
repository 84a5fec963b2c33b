#!/usr/bin/env bash
# Part of make bench: what an E line that runs a DOS program costs, DOSBox
# start to end. The same headless installation with no E line and with
# four, interleaved, medians; the difference over four is the time of one
# line: DOSBox started with its configuration, the drives mounted (the disk
# in A: copied for it), the program run, the return code read back, the
# target listed before and after. Once with a disk that holds the program
# alone, once with a full 1.44 MB disk, whose files are copied each time.
# Called by scripts/bench.sh with its build folder, its work folder and the
# number of runs.
#
#   scripts/bench_programs.sh BUILD WORK RUNS
set -euo pipefail
build=$(cd "$1" && pwd) work=$2 runs=$3
pak=$build/src/tools/floppy-pak
installer=$build/src/driver/floppy-install
cmake --build "$build" --target floppy-install >/dev/null 2>&1 || true
if ! command -v dosbox >/dev/null || ! command -v nasm >/dev/null; then
  echo "E lines in DOSBox: dosbox or nasm is not installed (scripts/setup.sh); skipped."
  exit 0
fi

dist=$work/programs
rm -rf "$dist"
mkdir -p "$dist"
printf 'org 0x100\nmov ax, 0x4C00\nint 0x21\n' >"$dist/null.asm"

make_disk() {  # NAME E-LINES FILLER-BYTES
  local disk=$dist/$1
  mkdir -p "$disk"
  nasm -f bin -o "$disk/NICHTS.COM" "$dist/null.asm"
  if [ "$3" -gt 0 ]; then head -c "$3" /dev/urandom >"$disk/FUELL.DAT"; fi
  {
    printf '%s\n' "Benchmark" "BENCH"
    for menu in GR SND KEY JOY MOUSE XMEM; do
      printf '%s\n' "$menu:" "Auswahl $menu" "Standard" "Die einzige Wahl." "~" "°"
    done
    printf '%s\n' "DFREE:" "A 0" "°" "MFREE:" "A 0" "°" "DISK:" "%M A DATEN"
    for ((i = 0; i < $2; i++)); do printf '%s\n' "%E A A:\\NICHTS.COM"; done
    printf '%s\n' "°"
  } >"$dist/$1.txt"
  "$pak" encode-script "$dist/$1.txt" "$disk/INSTALL.CFG"
}
make_disk none 0 0
make_disk four 4 0
make_disk none-full 0 1400000
make_disk four-full 4 1400000

keys=""
for ((i = 0; i < 20; i++)); do keys+="<Enter>"; done
now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }

install_once() {  # DISK
  local target=$work/programs-C
  rm -rf "$target"
  mkdir -p "$target"
  (cd "$dist/$1" && env -u DISPLAY -u WAYLAND_DISPLAY "$installer" --headless --keys "$keys" --drive A=. \
    --drive C="$target") >"$work/programs.log" 2>&1 || true
}

for disk in none four none-full four-full; do install_once "$disk"; done  # warm-up, and a check
if ! grep -q 'installed' "$work/programs.log"; then
  echo "E lines in DOSBox: the installation failed:"
  cat "$work/programs.log"
  exit 1
fi
declare -A took
for ((i = 0; i < runs; i++)); do
  for disk in none four none-full four-full; do
    s=$(now_us)
    install_once "$disk"
    e=$(now_us)
    took[$disk]+="$((e - s)) "
  done
done
line() {  # LABEL WITHOUT WITH
  # shellcheck disable=SC2086
  local without with
  without=$(median ${took[$2]})
  with=$(median ${took[$3]})
  printf '  %-44s %8s ms  (installation %s ms without, %s ms with four)\n' "$1" \
    "$(ms $(((with - without) / 4)))" "$(ms "$without")" "$(ms "$with")"
}
echo "E lines in DOSBox (dosbox $(dosbox -version 2>/dev/null | sed -n 's/^DOSBox version \([^,]*\).*/\1/p'), headless), medians of $runs runs:"
line "one E line, A: holding the program alone" none four
line "one E line, A: a full 1.44 MB disk" none-full four-full
