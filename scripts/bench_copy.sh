#!/usr/bin/env bash
# Part of make bench: what one file costs in a wildcard copy, for 1,000 and
# 4,000 one-byte files (`%C A 1 *.*`), installed by the headless installer.
# The host folder's listing is read once per directory and kept, so the cost
# per file must not grow with the number of files: 4,000 may cost at most
# 1.5 times as much per file as 1,000. Called by scripts/bench.sh with its
# build folder, its work folder and the number of runs.
#
#   scripts/bench_copy.sh BUILD WORK RUNS
set -euo pipefail
build=$(cd "$1" && pwd) work=$2 runs=$3
installer=$build/src/driver/floppy-install
pak=$build/src/tools/floppy-pak
cmake --build "$build" --target floppy-install floppy-pak >/dev/null 2>&1 || true
if [ ! -x "$installer" ]; then
  echo "Copying: floppy-install is not built yet; skipped."
  exit 0
fi

now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }

counts=(1000 4000)
keys=""
for ((i = 0; i < 12; i++)); do keys+="<Enter>"; done
for n in "${counts[@]}"; do
  disk=$work/copy-$n/disk1
  rm -rf "$work/copy-$n"
  mkdir -p "$disk"
  (cd "$disk" && for ((i = 0; i < n; i++)); do printf '%d' $((i % 10)) >"$(printf 'F%07d.DAT' "$i")"; done)
  {
    printf '%s\n' "Kopiertest" "KOPIE"
    for menu in GR SND KEY JOY MOUSE XMEM; do
      printf '%s\n' "$menu:" "Auswahl $menu" "Standard" "Die einzige Wahl." "~" "°"
    done
    printf '%s\n' "DFREE:" "A 0" "°" "MFREE:" "A 0" "°" "DISK:" "%C A 1 *.*" "°"
  } >"$work/copy-$n/INSTALL.txt"
  "$pak" encode-script "$work/copy-$n/INSTALL.txt" "$disk/INSTALL.CFG"
done

copy_once() {
  local n=$1 target=$work/copy-$1/C
  rm -rf "$target"
  mkdir -p "$target"
  (cd "$work/copy-$n/disk1" && "$installer" --headless --keys "$keys" --drive A=. --drive C="$target") \
    >/dev/null 2>&1
}

declare -A times=() copied=() status=()
for n in "${counts[@]}"; do
  rc=0
  copy_once "$n" || rc=$?
  status[$n]=$rc
  copied[$n]=$(find "$work/copy-$n/C" -name 'F*.DAT' -type f | wc -l)
  times[$n]=""
done
# Interleaved: one run of each size in turn.
for ((i = 0; i < runs; i++)); do
  for n in "${counts[@]}"; do
    s=$(now_us)
    copy_once "$n" || true
    e=$(now_us)
    times[$n]+=" $((e - s))"
  done
done

echo "Copying one-byte files with one wildcard line, headless, medians of $runs runs:"
declare -A per_file_ns=()
for n in "${counts[@]}"; do
  # shellcheck disable=SC2086
  us=$(median ${times[$n]})
  per_file_ns[$n]=$((us * 1000 / n))
  printf '  %5d files %9d.%01d ms   %6d us per file   (exit %s, %s copied)\n' "$n" $((us / 1000)) \
    $(((us % 1000) / 100)) $((per_file_ns[$n] / 1000)) "${status[$n]}" "${copied[$n]}"
done
r=$((per_file_ns[4000] * 100 / (per_file_ns[1000] > 0 ? per_file_ns[1000] : 1)))
ok=1
for n in "${counts[@]}"; do
  if [ "${status[$n]}" != 0 ] || [ "${copied[$n]}" != "$n" ]; then ok=0; fi
done
if [ "$ok" = 0 ]; then met="MISSED: not every file was copied"; elif [ "$r" -le 150 ]; then met=met; else met=MISSED; fi
printf '  per file, 4,000 / 1,000 = %d.%02d (target at most 1.5: %s)\n' $((r / 100)) $((r % 100)) "$met"
rm -rf "$work"/copy-*
