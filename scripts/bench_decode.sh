#!/usr/bin/env bash
# Part of make bench: decoding speed and memory. `floppy-pak test --plain`
# against `unzip -tqq` and `7zz t` on the very same archives, and for the
# reduced methods, which neither tool knows, against `gzip -dc` of the same
# data (made with `gzip -9`). Called by scripts/bench.sh with its build
# folder, its work folder (which holds corpus/) and the number of runs;
# BENCH_QUICK=1 leaves out the 500 MB archives.
#
#   scripts/bench_decode.sh BUILD WORK RUNS
#
# The archives: one per method made by `floppy-pak create` from the corpus
# (ours-*), the streams other encoders would make of it (bench-streams:
# greedy and lazy match finders, Shannon-Fano, flat and deep trees, shrinkers
# that clear at 12 bits or late, sparse and full follower sets; "long" packs
# level and save files of long repeats; "text" thousands of text files of 2
# to 20 KB, bench-corpus --text), and the reference archives of
# ../shared/fixtures, their members repeated 20,000 times (fixtures-*). Each
# row is timed with bench-interleave: one run of each command in turn, RUNS
# rounds after a warm-up, medians of the wall times, and MB/s of output.
# The targets: shrink and implode at least 2.5 times as fast as the faster of
# unzip and 7zz, reduce at least twice as fast as gzip -dc, stored at least
# twice as fast as 7zz, and floppy-pak's peak resident memory at most 8 MB,
# also on 500 MB archives.
set -euo pipefail
build=$1 work=$2 runs=$3
quick=${BENCH_QUICK:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
pak=$(cd "$build" && pwd)/src/tools/floppy-pak
cmake --build "$build" --target floppy-pak bench-corpus bench-streams bench-interleave >/dev/null
streams=$build/bench/bench-streams
interleave=$build/bench/bench-interleave
corpus=$work/corpus
out=$work/decode
mkdir -p "$out"
fixtures=$root/../shared/fixtures/pkzip

"$build/bench/bench-corpus" "$work/repeats" 25 --repeats
"$build/bench/bench-corpus" "$work/text" 25 --text
declare -A gz
gzip -9 -c "$corpus"/* >"$out/corpus.gz"
gzip -9 -c "$work/repeats"/* >"$out/repeats.gz"
(cd "$work/text" && cat -- * | gzip -9 -c) >"$out/text.gz"
gz[corpus]=$out/corpus.gz
gz[repeats]=$out/repeats.gz
gz[text]=$out/text.gz

archives=()
for m in store shrink reduce1 reduce2 reduce3 reduce4 implode-4k implode-8k implode-4k-lit implode-8k-lit; do
  (cd "$corpus" && "$pak" create "$out/ours-$m.zip" --plain -q -m "$m" *)
  archives+=("ours-$m")
  gz[ours-$m]=${gz[corpus]}
done
[ -d "$fixtures" ] || fixtures=""
while read -r archive source; do
  name=${archive%.zip}
  archives+=("$name")
  case $source in
    corpus | repeats | text) gz[$name]=${gz[$source]} ;;
    *)
      gzip -9 -c "$source" >"$out/$name.gz"
      rm -f "$source"
      gz[$name]=$out/$name.gz
      ;;
  esac
done < <("$streams" write "$out" "$corpus" "$work/repeats" "$work/text" ${fixtures:+"$fixtures"})

ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }
cell() { if [ "$2" = 0 ]; then ms "$1"; else echo "$3"; fi; }

echo "Decoding inputs: what each archive's streams hold."
printf '%-28s %9s %9s %7s  %s\n' archive unpacked packed members "literals and copies"
declare -A unpacked
for a in "${archives[@]}"; do
  IFS=$'\t' read -r _ packed members bytes mix < <("$streams" mix "$out/$a.zip")
  unpacked[$a]=$bytes
  printf '%-28s %6s KB %6s KB %7s  %s\n' "$a" "$((bytes / 1024))" "$((packed / 1024))" "$members" "$mix"
done

echo
echo "Decoding: medians of $runs interleaved runs (one of each command in turn), wall milliseconds;"
echo "gzip -dc decompresses the same data as the archive holds, made with gzip -9. The targets"
echo "go by the wall times; (cpu) is the same ratio of the processor times (user and system)."
printf '%-28s %10s %7s %10s %10s %10s %8s  %-22s %6s  %s\n' archive floppy-pak "MB/s" unzip 7zz "gzip -dc" "peak KB" ratio "(cpu)" target
all_met=1
for a in "${archives[@]}"; do
  z=$out/$a.zip
  cmd=("$pak" test --plain -q "$z" ::: unzip -tqq "$z" ::: 7zz t -bd -bso0 -bsp0 "$z")
  [[ $a == *reduce* ]] && cmd+=(::: gzip -dc "${gz[$a]}")
  mapfile -t lines < <("$interleave" "$runs" "${cmd[@]}")
  read -r fp_us fp_cpu fp_kb fp_rc <<<"${lines[0]}"
  read -r uz_us uz_cpu _ uz_rc <<<"${lines[1]}"
  read -r sz_us sz_cpu _ sz_rc <<<"${lines[2]}"
  gz_us=-1 gz_cpu=-1 gz_rc=1
  [ "${#lines[@]}" -gt 3 ] && read -r gz_us gz_cpu _ gz_rc <<<"${lines[3]}"
  case $a in
    *store*) base=$sz_us base_cpu=$sz_cpu base_rc=$sz_rc need=200 against=7zz goal="2x 7zz" ;;
    *reduce*) base=$gz_us base_cpu=$gz_cpu base_rc=$gz_rc need=200 against="gzip -dc" goal="2x gzip -dc" ;;
    *)
      # The faster of the two that manage.
      if [ "$uz_rc" = 0 ] && { [ "$sz_rc" != 0 ] || [ "$uz_us" -lt "$sz_us" ]; }; then
        base=$uz_us base_cpu=$uz_cpu base_rc=0 against=unzip
      else
        base=$sz_us base_cpu=$sz_cpu base_rc=$sz_rc against=7zz
      fi
      need=250 goal="2.5x the faster"
      ;;
  esac
  hundredths() { echo "$(($1 / 100)).$(printf '%02d' $(($1 % 100)))"; }
  cpu_ratio=-
  if [ "$fp_rc" != 0 ]; then
    ratio="floppy-pak failed" met=MISSED
  elif [ "$base_rc" != 0 ]; then
    ratio="no rival" met=MISSED
  else
    r=$((base * 100 / (fp_us > 0 ? fp_us : 1)))
    ratio="$(hundredths "$r")x vs $against"
    cpu_ratio="$(hundredths $((base_cpu * 100 / (fp_cpu > 0 ? fp_cpu : 1))))x"
    if [ "$r" -ge "$need" ]; then met=met; else met=MISSED; fi
  fi
  if [ "$fp_kb" -gt 8192 ]; then met="$met, memory MISSED"; fi
  [[ $met == met ]] || all_met=0
  unzip_cell=$(cell "$uz_us" "$uz_rc" "fails")
  sz_cell=$(cell "$sz_us" "$sz_rc" "fails")
  [[ $a == *reduce* ]] && unzip_cell=n/a sz_cell=n/a
  mbs=$((${unpacked[$a]} / (fp_us > 0 ? fp_us : 1)))
  printf '%-28s %10s %7s %10s %10s %10s %8s  %-22s %6s  %s\n' "$a" "$(ms "$fp_us")" "$mbs" "$unzip_cell" "$sz_cell" \
    "$([ "$gz_rc" = 0 ] && ms "$gz_us" || echo -)" "$fp_kb" "$ratio" "$cpu_ratio" "$goal: $met"
done

if [ "$quick" != 1 ]; then
  # About 500 MB: the members of a 25 MB archive over and over. The reader
  # goes strictly from the front and stops at the central directory
  # signature, so copies of the local headers and data, then the signature,
  # make a valid archive for it (not for the other tools, whose central
  # directory would have to be rewritten).
  echo
  for m in store implode-8k-lit; do
    a=$out/ours-$m.zip
    size=$(wc -c <"$a")
    cd_offset=$(od -An -tu4 -j $((size - 6)) -N4 "$a" | tr -d ' ')
    big=$out/big-$m.zip
    copies=$(((500 * 1048576 + cd_offset - 1) / cd_offset))
    for ((i = 0; i < copies; i++)); do head -c "$cd_offset" "$a"; done >"$big"
    printf 'PK\001\002' >>"$big"
    read -r us _ kb rc < <("$interleave" 1 "$pak" test --plain -q "$big")
    [ "$kb" -lt 8192 ] && [ "$rc" = 0 ] || all_met=0
    printf '%s, %s MB archive: peak %s KB, test %s ms, exit %s\n' "ours-$m" "$(($(wc -c <"$big") / 1048576))" \
      "$kb" "$(ms "$us")" "$rc"
    rm -f "$big"
  done
fi
if [ "$all_met" = 1 ]; then echo "All decoding targets met."; else echo "Some decoding targets were missed."; fi
