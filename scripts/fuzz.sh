#!/usr/bin/env bash
# Builds the libFuzzer programs and runs each of them for a while on a copy
# of its seeds, then prints what they did. `make fuzz` calls this.
#
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_TARGETS  names to run, blank-separated (default: every fuzz_* built)
#   FUZZ_JOBS     targets run side by side (default 1)
#   FUZZ_BUILD    build folder (default build/fuzz, the fuzz preset)
#   FUZZ_FRESH=1  forget the corpora grown by earlier runs
#
# The repository is never written to: corpora and crash reproducers live in
# $FUZZ_BUILD/work/<target>/. Exit code 1 when any target crashed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-$root/build/fuzz}
fixtures=$root/../shared/fixtures/pkzip
work=$build/work

# The libraries get coverage instrumentation too (fuzzer-no-link): without it
# libFuzzer sees only the few lines of each target and mutates blind.
flags=(-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined)
if [ "$build" = "$root/build/fuzz" ]; then
  (cd "$root" && cmake --preset fuzz "${flags[@]}" >/dev/null)
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFI_FUZZ=ON -DFI_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
fi
# Only the fuzz programs and floppy-pak: a half-finished file elsewhere in
# the tree must not stop a fuzz run. Without floppy-pak the seeds are the
# committed ones and the reference archives.
programs=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  stem=${src##*/}
  programs+=("fuzz_${stem%_fuzz.cpp}")
done
cmake --build "$build" --target "${programs[@]}" container_seeds >/dev/null
have_pak=1
cmake --build "$build" --target floppy-pak >/dev/null 2>&1 || have_pak=0

[ "${FUZZ_FRESH:-0}" = 1 ] && rm -rf "$work"
mkdir -p "$work/seeds"

# Longest input per target: enough for the largest meaningful input (two
# whole snapshots, an archive of several members), small enough that the
# mutations stay quick. The round trips run an encoder and a decoder per
# input, so they get the shortest.
max_len() {
  case $1 in
    condition) echo 512 ;;
    keyscript) echo 2048 ;;
    diskline) echo 4096 ;;
    script) echo 8192 ;;
    snapshot) echo 32768 ;;
    pak_reader) echo 65536 ;;
    fat_image | imd | td0 | zip_set) echo 65536 ;;
    unshrink | unreduce | explode) echo 32768 ;;
    *_roundtrip) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
byte() { printf "\\$(printf '%03o' "$1")"; }

# Every member of a plain ZIP becomes a seed of the decoder target for its
# method, laid out as those targets read their input: an options byte (the
# reduction factor less one, or the implode flags), the member size in units
# of 16 bytes, then the compressed data.
member_seeds() {
  local zip=$1 tag=$2 off=0 n=0
  while [ "$(u32 "$zip" "$off")" = 67324752 ]; do  # PK\3\4
    local flags method csize usize nlen xlen data target options units
    flags=$(u16 "$zip" $((off + 6)))
    method=$(u16 "$zip" $((off + 8)))
    csize=$(u32 "$zip" $((off + 18)))
    usize=$(u32 "$zip" $((off + 22)))
    nlen=$(u16 "$zip" $((off + 26)))
    xlen=$(u16 "$zip" $((off + 28)))
    data=$((off + 30 + nlen + xlen))
    case $method in
      1) target=unshrink options=0 ;;
      2 | 3 | 4 | 5) target=unreduce options=$((method - 2)) ;;
      6) target=explode options=$((flags & 6)) ;;
      *) target="" ;;
    esac
    if [ -n "$target" ]; then
      units=$(((usize + 15) / 16))
      [ "$units" -gt 65535 ] && units=65535
      mkdir -p "$work/seeds/$target"
      {
        byte "$options"
        byte $((units & 255))
        byte $((units >> 8))
        dd if="$zip" iflag=skip_bytes,count_bytes skip="$data" count="$csize" bs=65536 status=none
      } >"$work/seeds/$target/$tag-$n"
    fi
    off=$((data + csize))
    n=$((n + 1))
  done
}

# Archives of every method from the demo's texts and a piece of a program
# (an input without the repetitions of text). They are built here and never
# kept in the repository.
pak=$build/src/tools/floppy-pak
rm -rf "$work/seeds" && mkdir -p "$work/seeds/pak_reader" "$work/seeds/input"
find "$root/examples/demo" -type f -name "*.*" ! -name "*.txt" -size -16k -exec cp {} "$work/seeds/input/" \;
head -c 12000 "$build/fuzz/${programs[0]}" >"$work/seeds/input/program.bin"
if [ "$have_pak" = 1 ]; then
  for m in store shrink reduce1 reduce2 reduce3 reduce4 implode implode-4k implode-8k implode-4k-lit \
    implode-8k-lit; do
    "$pak" create -q --plain -m "$m" "$work/seeds/pak_reader/$m.zip" "$work/seeds/input"/*
    member_seeds "$work/seeds/pak_reader/$m.zip" "$m"
  done
else
  echo "fuzz: floppy-pak did not build; no archives of our own as seeds" >&2
fi
if [ -d "$fixtures" ]; then
  for zip in "$fixtures"/*.zip; do
    cp "$zip" "$work/seeds/pak_reader/"
    member_seeds "$zip" "$(basename "$zip" .zip)"
  done
fi

# Disk images made by mkfs.fat and mtools: a small whole disk, and the front
# of a 1.44 MB and of a FAT16 disk (boot sector, FATs, directories and the
# first clusters; the reader takes the rest for sectors not found).
fat_seed() {  # name, kilobytes, mkfs.fat options
  local dir=$work/seeds/fat_image name=$1 kb=$2
  shift 2
  local img=$dir/$name.full
  rm -f "$img"
  "$mkfs" -C "$img" "$kb" "$@" >/dev/null
  head -c 700 "$root/README.md" >"$dir/a.txt"
  mlabel -i "$img" ::DISK1
  mcopy -i "$img" "$dir/a.txt" ::GONE.TXT
  mcopy -i "$img" "$dir/a.txt" ::README.TXT
  mmd -i "$img" ::DATEN ::DATEN/SUB
  head -c 3000 "$root/README.md" | mcopy -i "$img" - ::DATEN/LEVEL.DAT
  mcopy -i "$img" "$dir/a.txt" "::DATEN/SUB/Long File Name.txt"
  mdel -i "$img" ::GONE.TXT
  head -c 49152 "$img" >"$dir/$name.img"
  rm -f "$img" "$dir/a.txt"
}
mkfs=$(command -v mkfs.fat || echo /usr/sbin/mkfs.fat)
if [ -x "$mkfs" ] && command -v mcopy >/dev/null; then
  mkdir -p "$work/seeds/fat_image"
  export MTOOLS_SKIP_CHECK=1
  fat_seed tiny 64
  fat_seed fd 1440
  fat_seed hd 2100 -F 16 -s 1
  # A whole 160 KB disk as the recorded formats and as a ZIP of them.
  small=$work/seeds/fat_image/small.full
  rm -f "$small"
  "$mkfs" -C "$small" 160 -F 12 -s 1 -r 64 -M 0xFE -g 1/8 -a >/dev/null
  head -c 5000 "$root/README.md" | mcopy -i "$small" - ::README.TXT
  "$build/fuzz/container_seeds" "$small" "$work/seeds"
  if command -v zip >/dev/null; then
    mkdir -p "$work/seeds/zip_set"
    (cd "$work/seeds" && zip -q -9 zip_set/set.zip imd/fill.imd td0/advanced.td0)
  fi
  rm -f "$small"
else
  echo "fuzz: no mkfs.fat or mtools; no disk image seeds" >&2
fi

seeds_of() {  # the folders whose files seed a target
  local name=$1
  [ -d "$root/fuzz/corpus/$name" ] && echo "$root/fuzz/corpus/$name"
  [ -d "$work/seeds/$name" ] && echo "$work/seeds/$name"
  case $name in *_roundtrip) echo "$work/seeds/input" ;; esac
  return 0
}

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
else
  names=()
  for p in "${programs[@]}"; do names+=("${p#fuzz_}"); done
fi

run_one() {
  local name=$1 dir=$work/$1 start end
  mkdir -p "$dir/corpus"
  rm -rf "$dir/crashes" && mkdir -p "$dir/crashes"
  while read -r seeds; do cp -n "$seeds"/* "$dir/corpus/" 2>/dev/null || true; done < <(seeds_of "$name")
  start=$(date +%s)
  set +e
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/crashes/" "$dir/corpus" \
    >"$dir/log" 2>&1
  echo $? >"$dir/rc"
  set -e
  end=$(date +%s)
  echo $((end - start)) >"$dir/seconds"
}

running=0
for name in "${names[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$name" ]; then
    echo "fuzz: no program fuzz_$name" >&2
    exit 64
  fi
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-18s %8s %12s %8s %8s\n' target seconds executions corpus crashes
for name in "${names[@]}"; do
  dir=$work/$name
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  crashes=$(find "$dir/crashes" -type f | wc -l)
  # A program that failed without leaving an input behind (a bad option, a
  # crash before the first run) counts as well.
  rc=$(cat "$dir/rc")
  if [ "$crashes" -eq 0 ] && [ "$rc" -ne 0 ]; then crashes="rc=$rc"; fi
  printf '%-18s %8s %12s %8s %8s\n' "$name" "$(cat "$dir/seconds")" "${execs:-?}" \
    "$(find "$dir/corpus" -type f | wc -l)" "$crashes"
  if [ "$crashes" != 0 ]; then status=1; fi
done
for name in "${names[@]}"; do
  for f in "$work/$name/crashes"/*; do
    [ -e "$f" ] || continue
    echo "fuzz_$name: reproducer $f (log $work/$name/log)"
    echo "  rerun: $build/fuzz/fuzz_$name $f"
  done
done
exit $status
