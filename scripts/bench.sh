#!/usr/bin/env bash
# make bench: floppy-pak against the tools people would use instead, on the
# very same archives, in one run. Not a test: its figures are for people to
# read (README.md, "Performance").
#
#   scripts/bench.sh            everything (about ten minutes)
#   BENCH_RUNS=9 scripts/bench.sh
#   BENCH_QUICK=1 scripts/bench.sh   without the 500 MB archives, the large member and the scale part
#
# Steps: build the bench preset (Release, the shipped flags); generate the
# 25 MB corpus (bench-corpus, deterministic); then, each part with its own
# table and verdict: decoding against unzip, 7-Zip and gzip on archives of
# every method and many shapes (scripts/bench_decode.sh), packing against
# zip (scripts/bench_pack.sh), the headless installer against `floppy-pak
# extract` on a three-disk distribution (scripts/bench_install.sh), copying
# many small files (scripts/bench_copy.sh), how time and memory grow with
# ten times the input and with 65,535 members (scripts/bench_scale.sh), an
# E line run in DOSBox (scripts/bench_programs.sh); last the kernel
# benchmarks. Rivals are timed interleaved, BENCH_RUNS runs each
# (default 5), medians.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
runs=${BENCH_RUNS:-5}

(cd "$root" && cmake --preset bench >/dev/null)
cmake --build "$build" --target floppy-pak bench-corpus bench-kernels >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fi-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$build/bench/bench-corpus" "$work/corpus" 25
echo "Corpus: $(cat "$work/corpus"/* | wc -c) bytes in $(find "$work/corpus" -type f | wc -l) files."

echo
"$root/scripts/bench_decode.sh" "$build" "$work" "$runs"

echo
"$root/scripts/bench_pack.sh" "$build" "$work" "$runs"

if [ -x "$root/scripts/bench_install.sh" ]; then
  echo
  "$root/scripts/bench_install.sh" "$build" "$work" "$runs"
fi

echo
"$root/scripts/bench_copy.sh" "$build" "$work" "$runs"

if [ "${BENCH_QUICK:-0}" != 1 ]; then
  echo
  "$root/scripts/bench_scale.sh" "$build" "$work" "$runs"
fi

echo
"$root/scripts/bench_programs.sh" "$build" "$work" "$runs"

echo
echo "Kernels (Google Benchmark):"
"$build/bench/bench-kernels" --benchmark_min_time=0.2 2>/dev/null | sed -n '/^Benchmark/,$p'
