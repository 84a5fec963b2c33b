#!/usr/bin/env bash
# make bench: floppy-pak against the tools people would use instead, on the
# very same archives, in one run. Not a test: its figures are for people to
# read (README.md, "Performance").
#
#   scripts/bench.sh            everything (about five minutes)
#   BENCH_RUNS=9 scripts/bench.sh
#   BENCH_QUICK=1 scripts/bench.sh   without the 500 MB archives
#
# Steps: build the bench preset (Release, the shipped flags); generate the
# 25 MB corpus (bench-corpus, deterministic); make one plain archive per
# method; time `floppy-pak test --plain`, `unzip -tqq` and `7zz t` on each
# (where the tool knows the method) and `gzip -dc` of the corpus as a
# yardstick, BENCH_RUNS runs each, interleaved, medians; peak resident memory
# with GNU time, also on 500 MB archives; the headless installer against
# `floppy-pak extract` on a three-disk distribution; the kernel benchmarks.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
runs=${BENCH_RUNS:-5}
quick=${BENCH_QUICK:-0}

(cd "$root" && cmake --preset bench >/dev/null)
cmake --build "$build" --target floppy-pak bench-corpus bench-kernels >/dev/null
pak=$build/src/tools/floppy-pak

work=$(mktemp -d "${TMPDIR:-/tmp}/fi-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

corpus=$work/corpus
"$build/bench/bench-corpus" "$corpus" 25
corpus_bytes=$(cat "$corpus"/* | wc -c)

methods=(store shrink reduce1 reduce2 reduce3 reduce4 implode-4k implode-8k implode-4k-lit implode-8k-lit)
for m in "${methods[@]}"; do
  (cd "$corpus" && "$pak" create "$work/$m.zip" --plain -q -m "$m" *)
done
gzip -9 -c "$corpus"/* >"$work/corpus.gz"

# Milliseconds of one run, with 3 decimals; the status goes to $status_file.
now_us() { local t; t=$(date +%s%N); echo $((t / 1000)); }
one_run() {
  local start end rc=0
  start=$(now_us)
  "$@" >/dev/null 2>&1 || rc=$?
  end=$(now_us)
  echo "$rc" >"$work/rc"
  echo $((end - start))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
ms() { printf '%d.%01d' $(($1 / 1000)) $((($1 % 1000) / 100)); }

# tool name -> command on archive $1
run_tool() {
  local tool=$1 archive=$2
  case $tool in
    floppy-pak) "$pak" test --plain -q "$archive" ;;
    unzip) unzip -tqq "$archive" ;;
    7zz) 7zz t -bd -bso0 -bsp0 "$archive" ;;
  esac
}

tools=(floppy-pak unzip 7zz)
declare -A median_us ok
for m in "${methods[@]}"; do
  archive=$work/$m.zip
  declare -A times=()
  for tool in "${tools[@]}"; do
    # One run to warm the page cache and to see whether the tool manages.
    one_run run_tool "$tool" "$archive" >/dev/null
    ok[$m,$tool]=$(cat "$work/rc")
    times[$tool]=""
  done
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do
      [ "${ok[$m,$tool]}" = 0 ] || continue
      times[$tool]+=" $(one_run run_tool "$tool" "$archive")"
    done
  done
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2086
    [ "${ok[$m,$tool]}" = 0 ] && median_us[$m,$tool]=$(median ${times[$tool]})
  done
  unset times
done
gz=()
one_run gzip -dc "$work/corpus.gz" >/dev/null
for ((i = 0; i < runs; i++)); do gz+=("$(one_run gzip -dc "$work/corpus.gz")"); done
gzip_us=$(median "${gz[@]}")

echo
echo "Corpus: $corpus_bytes bytes in $(find "$corpus" -type f | wc -l) files; medians of $runs runs, milliseconds."
echo "gzip -dc of the same corpus (gzip -9): $(ms "$gzip_us") ms"
echo
printf '%-15s %10s %10s %10s %10s  %-34s %s\n' method archive floppy-pak "unzip" "7zz" "ratio" "target"
printf '%-15s %10s %10s %10s %10s  %-34s %s\n' ------ ------- ---------- ----- --- ----- ------
all_met=1
for m in "${methods[@]}"; do
  fp=${median_us[$m,floppy-pak]:-}
  cells=()
  best=""
  for tool in unzip 7zz; do
    if [ "${ok[$m,$tool]}" = 0 ]; then
      cells+=("$(ms "${median_us[$m,$tool]}")")
      if [ -z "$best" ] || [ "${median_us[$m,$tool]}" -lt "$best" ]; then best=${median_us[$m,$tool]}; fi
    elif [[ $m == reduce* ]]; then
      cells+=("n/a")
    else
      cells+=("fails")
    fi
  done
  case $m in
    store) goal="at most 7zz"; base=${median_us[$m,7zz]:-0}; need=100 ;;
    reduce*) goal="at most gzip -dc"; base=$gzip_us; need=100 ;;
    *) goal="2x faster than unzip and 7zz"; base=${best:-0}; need=200 ;;
  esac
  if [ -z "$fp" ]; then
    ratio="floppy-pak failed"
    met=no
  else
    # ratio = other / floppy-pak, in hundredths
    r=$((base * 100 / (fp > 0 ? fp : 1)))
    case $m in
      store) against=7zz ;;
      reduce*) against="gzip -dc" ;;
      *) against="the faster" ;;
    esac
    ratio="$((r / 100)).$(printf '%02d' $((r % 100)))x vs $against"
    if [ "$r" -ge "$need" ]; then met=met; else met=MISSED; all_met=0; fi
  fi
  printf '%-15s %10s %10s %10s %10s  %-34s %s\n' "$m" "$(($(wc -c <"$work/$m.zip") / 1024)) KB" \
    "$( [ -n "$fp" ] && ms "$fp")" "${cells[0]}" "${cells[1]}" "$ratio" "$goal: $met"
done

# Peak resident memory in KB (GNU time's %M).
peak() { /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>&1 || true; cat "$work/mem" | tail -1; }
echo
echo "Peak resident memory, KB:"
printf '%-22s %10s %10s %10s\n' archive floppy-pak unzip 7zz
for m in store shrink implode-8k-lit; do
  printf '%-22s %10s %10s %10s\n' "$m (25 MB)" "$(peak "$pak" test --plain -q "$work/$m.zip")" \
    "$(peak unzip -tqq "$work/$m.zip")" "$(peak 7zz t -bd "$work/$m.zip")"
done

if [ "$quick" != 1 ]; then
  # About 500 MB: the members of a 25 MB archive over and over. The reader
  # goes strictly from the front and stops at the central directory
  # signature, so copies of the local headers and data, then the signature,
  # make a valid archive for it (not for the other tools, whose central
  # directory would have to be rewritten).
  for m in store implode-8k-lit; do
    a=$work/$m.zip
    size=$(wc -c <"$a")
    cd_offset=$(od -An -tu4 -j $((size - 6)) -N4 "$a" | tr -d ' ')
    big=$work/big-$m.zip
    copies=$(((500 * 1048576 + cd_offset - 1) / cd_offset))
    for ((i = 0; i < copies; i++)); do head -c "$cd_offset" "$a"; done >"$big"
    printf 'PK\001\002' >>"$big"
    rc=0
    start=$(now_us)
    /usr/bin/time -f %M -o "$work/mem" "$pak" test --plain -q "$big" >/dev/null 2>&1 || rc=$?
    end=$(now_us)
    mem=$(tail -1 "$work/mem")
    printf '%-22s %10s   (%s MB archive, %s MB of members, test %s ms, exit %s)\n' "$m (500 MB)" "$mem" \
      "$(($(wc -c <"$big") / 1048576))" "$((copies * corpus_bytes / 1048576))" "$(ms $((end - start)))" "$rc"
    rm -f "$big"
  done
fi

echo
"$root/scripts/bench_pack.sh" "$build" "$work" "$runs"

if [ -x "$root/scripts/bench_install.sh" ]; then
  echo
  "$root/scripts/bench_install.sh" "$build" "$work" "$runs"
fi

echo
"$root/scripts/bench_copy.sh" "$build" "$work" "$runs"

echo
echo "Kernels (Google Benchmark):"
"$build/bench/bench-kernels" --benchmark_min_time=0.2 2>/dev/null | sed -n '/^Benchmark/,$p'

echo
if [ "$all_met" = 1 ]; then echo "All speed targets met."; else echo "Some speed targets were missed."; fi
