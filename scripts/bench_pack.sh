#!/usr/bin/env bash
# Part of make bench: packing speed and memory. `floppy-pak create` with
# each method against `zip -9` on the same corpus, one run of each command in
# turn (interleaved), medians; peak resident memory with GNU time, also on
# one member of about 256 MB; the archive the same whatever the threads.
# The targets: shrink, reduce4, implode, best with the default threads and
# implode-8k-lit on one thread no slower than zip -9, every row under 32 MB. Called by scripts/bench.sh with its build
# folder, its work folder (which holds corpus/) and the number of runs;
# BENCH_QUICK=1 leaves out the large member.
#
#   scripts/bench_pack.sh BUILD WORK RUNS
set -euo pipefail
build=$1 work=$2 runs=$3
quick=${BENCH_QUICK:-0}
pak=$(cd "$build" && pwd)/src/tools/floppy-pak
corpus=$work/corpus
out=$work/pack
mkdir -p "$out"
corpus_bytes=$(cat "$corpus"/* | wc -c)
cores=$(nproc)

# name -> command line (run inside the corpus folder)
declare -A cmd
rows=(zip-9 shrink reduce4 implode best)
cmd[zip-9]="zip -q -9 -X $out/zip-9.zip *"
for m in shrink reduce4 implode best; do cmd[$m]="$pak create $out/$m.zip --plain -q -m $m *"; done
# The single codings on one thread, for the bound on best: it must take no
# longer than the slowest of them.
singles=(store shrink reduce1 reduce2 reduce3 reduce4 implode-4k implode-8k implode-4k-lit implode-8k-lit)
for m in "${singles[@]}"; do
  rows+=("$m/1")
  cmd[$m/1]="$pak create $out/$m-1.zip --plain -q -j 1 -m $m *"
done
rows+=("implode/j1" "best/j1")
for m in implode best; do cmd[$m/j1]="$pak create $out/$m-j1.zip --plain -q -j 1 -m $m *"; done

now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
one_run() {
  local start end
  rm -f "$out"/*.zip
  start=$(now_us)
  (cd "$corpus" && eval "$1") >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  end=$(now_us)
  echo $((end - start))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }
mbps() { local r=$((corpus_bytes * 10 / ($1 > 0 ? $1 : 1))); printf '%d.%01d' $((r / 10)) $((r % 10)); }
peak() { (cd "$corpus" && eval "/usr/bin/time -f %M -o $work/mem ${1}") >/dev/null 2>&1 || true; tail -1 "$work/mem"; }

declare -A times size mem sum
for r in "${rows[@]}"; do
  # One run to warm the page cache, one under GNU time for the memory, and
  # the sizes of what was written.
  one_run "${cmd[$r]}" >/dev/null
  size[$r]=$(cat "$out"/*.zip | wc -c)
  sum[$r]=$(cat "$out"/*.zip | cksum)
  mem[$r]=$(peak "${cmd[$r]}")
  times[$r]=""
done
for ((i = 0; i < runs; i++)); do
  for r in "${rows[@]}"; do times[$r]+=" $(one_run "${cmd[$r]}")"; done
done
declare -A med
# shellcheck disable=SC2086
for r in "${rows[@]}"; do med[$r]=$(median ${times[$r]}); done

slowest=0
slowest_name=""
for m in "${singles[@]}"; do
  if [ "${med[$m/1]}" -gt "$slowest" ]; then slowest=${med[$m/1]} slowest_name=$m; fi
done

echo "Packing: create --plain -q of the corpus ($corpus_bytes bytes, $(find "$corpus" -type f | wc -l) files),"
echo "medians of $runs interleaved runs; default -j is $cores threads here; peak memory from GNU time %M."
printf '%-24s %10s %10s %8s %9s  %s\n' command archive time MB/s "peak KB" target
printf '%-24s %10s %10s %8s %9s  %s\n' ------- ------- ---- ---- ------- ------
all_met=1
zip=${med[zip-9]}
for r in "${rows[@]}"; do
  t=${med[$r]}
  case $r in
    zip-9) label="zip -9" goal="(yardstick)" ;;
    shrink | reduce4 | implode | best | implode-8k-lit/1)
      label="-m ${r%/1}"
      [ "$r" = implode-8k-lit/1 ] && label="-m implode-8k-lit -j 1"
      if [ "$t" -le "$zip" ]; then goal="at most zip -9: met"; else goal="at most zip -9: MISSED" all_met=0; fi
      [ "$r" = best ] && goal="$goal; the slowest single on one thread: $slowest_name, $(ms "$slowest") ms" ;;
    */j1) label="-m ${r%/j1} -j 1" goal="(one thread: the work it does)" ;;
    */1) label="-m ${r%/1} -j 1" goal="" ;;
  esac
  if [ "${mem[$r]:-0}" -ge 32768 ]; then goal="$goal; memory under 32 MB: MISSED" all_met=0; fi
  printf '%-24s %7s KB %7s ms %8s %9s  %s\n' "$label" "$((size[$r] / 1024))" "$(ms "$t")" "$(mbps "$t")" "${mem[$r]}" "$goal"
done

# The archive does not depend on the threads: best and implode with the
# default threads against one thread, and best with a few other counts.
same=yes
[ "${sum[best]}" = "${sum[best/j1]}" ] && [ "${sum[implode]}" = "${sum[implode/j1]}" ] || same=no
for j in 2 3 7; do
  one_run "$pak create $out/best-j$j.zip --plain -q -j $j -m best *" >/dev/null
  [ "$(cat "$out"/*.zip | cksum)" = "${sum[best]}" ] || same=no
done
[ "$same" = yes ] || all_met=0
echo "archives of -m best with -j 1, 2, 3, 7 and $cores, and of -m implode with -j 1 and $cores: byte-identical: $same"

if [ "$quick" != 1 ]; then
  # One member of about 256 MB: the corpus over and over. Every coding
  # reads it through a window, so the memory must stay where it is above.
  big=$work/bigfile
  mkdir -p "$big"
  for ((i = 0; i < 10; i++)); do cat "$corpus"/*; done | head -c $((256 * 1048576)) >"$big/BIG.DAT"
  echo
  for m in implode best; do
    start=$(now_us)
    (cd "$big" && /usr/bin/time -f %M -o "$work/mem" "$pak" create "$out/big.zip" --plain -q -m "$m" BIG.DAT) >/dev/null 2>&1
    end=$(now_us)
    kb=$(tail -1 "$work/mem")
    [ "$kb" -lt 32768 ] || all_met=0
    printf 'one 256 MB member, -m %-8s peak %6s KB, %s ms, archive %s KB\n' "$m" "$kb" "$(ms $((end - start)))" \
      "$(($(wc -c <"$out/big.zip") / 1024))"
    rm -f "$out/big.zip"
  done
  rm -rf "$big"
fi
if [ "$all_met" = 1 ]; then echo "All packing targets met."; else echo "Some packing targets were missed."; fi
