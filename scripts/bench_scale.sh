#!/usr/bin/env bash
# Part of make bench: how time and memory grow. Packing and decoding of the
# corpus at 25 MB and at ten times that, and of archives of 6,553 and of
# 65,535 small files (the most an archive holds): the time should grow ten
# times, the memory not at all. Called by scripts/bench.sh with its build
# folder, its work folder (which holds corpus/) and the number of runs; the
# large inputs are timed in min(RUNS, 3) interleaved rounds, medians.
#
#   scripts/bench_scale.sh BUILD WORK RUNS
#   BENCH_SCALE_MB=50 BENCH_SCALE_FILES=6553 ...   smaller, for trying it out
set -euo pipefail
build=$1 work=$2 runs=$3
[ "$runs" -gt 3 ] && runs=3
big_mb=${BENCH_SCALE_MB:-250}
many=${BENCH_SCALE_FILES:-65535}
few=$((many / 10))
pak=$(cd "$build" && pwd)/src/tools/floppy-pak
interleave=$build/bench/bench-interleave
out=$work/scale
mkdir -p "$out"

# Inputs: the corpus of 25 MB and one of 250 MB; 6,553 and 65,535 files of
# 1 to 50 bytes of text.
"$build/bench/bench-corpus" "$out/corpus250" "$big_mb"
for n in $few $many; do
  mkdir -p "$out/files$n"
  (cd "$out/files$n" && for ((i = 0; i < n; i++)); do
     printf 'Eintrag %05d: %.*s\r\n' "$i" $((i % 40)) "Diskette Laufwerk Drache Turm Gold Nebel" >"F$(printf %05d "$i").DAT"
   done)
done

ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }
declare -A wall cpu kb
# time LABEL COMMAND...: one row of bench-interleave per label, kept.
measure() {
  local labels=() cmds=() line i=0
  while [ $# -gt 0 ]; do
    labels+=("$1")
    cmds+=(sh -c "$2")
    shift 2
    [ $# -gt 0 ] && cmds+=(:::)
  done
  while read -r w c k rc; do
    [ "$rc" = 0 ] || { echo "failed: ${labels[$i]}" >&2; w=-1; }
    wall[${labels[$i]}]=$w cpu[${labels[$i]}]=$c kb[${labels[$i]}]=$k
    i=$((i + 1))
  done < <("$interleave" "$runs" "${cmds[@]}")
}

for c in corpus:"$work/corpus" corpus250:"$out/corpus250"; do
  name=${c%%:*} dir=${c#*:}
  (cd "$dir" && "$pak" create "$out/$name-lit.zip" --plain -q -m implode-8k-lit -j 1 -- *)
  measure "$name/best" "cd $dir && exec $pak create $out/$name-best.zip --plain -q -m best -- *" \
    "$name/lit" "cd $dir && exec $pak create $out/$name-lit2.zip --plain -q -m implode-8k-lit -j 1 -- *" \
    "$name/zip" "cd $dir && rm -f $out/$name.zip && exec zip -q -9 -X $out/$name.zip *" \
    "$name/test" "exec $pak test --plain -q $out/$name-lit.zip" \
    "$name/unzip" "exec unzip -tqq $out/$name-lit.zip"
done
for n in $few $many; do
  dir=$out/files$n
  (cd "$dir" && "$pak" create "$out/files$n.zip" --plain -q -m best -- *)
  measure "files$n/best" "cd $dir && exec $pak create $out/files$n-b.zip --plain -q -m best -- *" \
    "files$n/store" "cd $dir && exec $pak create $out/files$n-s.zip --plain -q -m store -- *" \
    "files$n/test" "exec $pak test --plain -q $out/files$n.zip" \
    "files$n/extract" "rm -rf $out/x && exec $pak extract --plain -q $out/files$n.zip -d $out/x"
done

echo "Scale: medians of $runs interleaved rounds, wall milliseconds; growth is the 10x input's time over"
echo "the 1x input's (10.0 is linear); peak KB from the kernel's accounting of each run."
printf '%-34s %12s %12s %8s %10s %10s\n' command 1x 10x growth "peak KB 1x" "peak KB 10x"
all_met=1
row() {  # LABEL SMALL LARGE [grows]: "grows" for the memory of packing many members
  local s=${wall[$2]} l=${wall[$3]} g
  g=$((l * 10 / (s > 0 ? s : 1)))
  printf '%-34s %12s %12s %8s %10s %10s\n' "$1" "$(ms "$s")" "$(ms "$l")" "$((g / 10)).$((g % 10))" "${kb[$2]}" "${kb[$3]}"
  # Linear within a third; the memory within a quarter (the central
  # directory of many members, about 200 bytes each, is what may grow).
  [ "$g" -le 133 ] || all_met=0
  [ "${4:-}" = grows ] || [ $((kb[$3] * 4)) -le $((kb[$2] * 5)) ] || all_met=0
}
row "create -m best (25 / 250 MB)" corpus/best corpus250/best
row "create -m implode-8k-lit -j 1" corpus/lit corpus250/lit
row "zip -9" corpus/zip corpus250/zip
row "test (implode-8k-lit)" corpus/test corpus250/test
row "unzip -tqq (implode-8k-lit)" corpus/unzip corpus250/unzip
row "create -m best ($few / $many files)" files$few/best files$many/best grows
row "create -m store" files$few/store files$many/store grows
row "test" files$few/test files$many/test
row "extract" files$few/extract files$many/extract
[ "${kb[files$many/best]}" -lt 32768 ] && [ "${kb[corpus250/test]}" -le 8192 ] || all_met=0
echo "peak with $many members, -m best: ${kb[files$many/best]} KB (target under 32,768)"
if [ "$all_met" = 1 ]; then echo "Time linear and memory flat: met."; else echo "Time linear and memory flat: MISSED."; fi
rm -rf "$out"
