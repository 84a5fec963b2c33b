#!/usr/bin/env bash
# Shows that a reshape kept behaviour: builds two revisions from `git archive`
# (nothing of the working tree), runs the same headless installations and
# floppy-pak commands with each, and compares every output with cmp.
#
#   scripts/same_behaviour.sh OLD NEW     e.g. HEAD~1 HEAD
#
# Runs: the demo with the default choices, with NEIN and changed choices, F1
# help, Escape, path edits, low memory, fault injections and a read-only
# source; --list-options; floppy-pak list/test/extract of the demo's
# archives and check-script of the demo and of broken variants. Each run's
# snapshots, exit code, stderr and installed files (listing with contents)
# must be the same byte for byte. Prints one line per run and exits 1 on any
# difference.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OLD NEW" >&2; exit 64; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fi-same.XXXXXX")
# FI_SAME_KEEP=1 keeps the outputs to look at.
[ "${FI_SAME_KEEP:-0}" = 1 ] && echo "outputs in $work/out" >&2 || trap 'rm -rf "$work"' EXIT

build() {  # REV DIR
  mkdir -p "$2/src"
  git -C "$root" archive "$1" | tar -x -C "$2/src"
  cmake -S "$2/src" -B "$2/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFI_TESTS=OFF >/dev/null
  cmake --build "$2/build" --target floppy-install floppy-pak demo_disks >/dev/null
}
for side in old new; do
  rev=$1; [ $side = new ] && rev=$2
  build "$rev" "$work/$side" &
done
wait

listing() {  # DIR: every file with its bytes' checksum, every folder
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do
     if [ -f "$f" ]; then echo "$f $(cksum <"$f")"; else echo "$f/"; fi
   done)
}

# run NAME CMD...: runs CMD with $B standing for the build tree of each side,
# in a fresh C: ($C) and a copy of the demo disks ($D), keeps what it made.
run() {
  local name=$1; shift
  for side in old new; do
    # Both sides run at the same paths, so messages that name them agree.
    local out="$work/out/$side/$name" B="$work/run/build" C="$work/run/C" D="$work/run/disks"
    rm -rf "$work/run"
    mkdir -p "$out" "$C" "$D"
    ln -s "$work/$side/build" "$B"
    # One set of disks for both: their archives carry the times they were made.
    cp -r "$work/old/build/examples/demo/disks/." "$D/"
    set +e
    (cd "$D/disk1" && COMSPEC=/bin/sh B=$B C=$C D=$D eval "$*") >"$out/stdout" 2>"$out/stderr"
    echo $? >"$out/rc"
    set -e
    if [ -f "$D/disk1/snapshots" ]; then mv "$D/disk1/snapshots" "$out/snapshots"; fi
    # The manifest records when it was written; the rest of it must agree.
    find "$C" -name .floppy-install -type f -exec sed -i -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9:]+/TIME/g' {} +
    listing "$C" >"$out/listing"
  done
  local differ=""
  for f in "$work/out/old/$name"/*; do
    cmp -s "$f" "$work/out/new/$name/$(basename "$f")" || differ="$differ $(basename "$f")"
  done
  if [ -z "$differ" ]; then echo "same      $name"; else echo "DIFFERENT $name:$differ"; failed=1; fi
}
failed=0
fi='$B/src/driver/floppy-install --headless --snapshots snapshots --drive A=. --drive A=../disk2 --drive C=$C'
pak='$B/src/tools/floppy-pak'
run defaults "$fi --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>'"
run nein "$fi --keys '<Down><Enter><Enter><Down><Enter><Enter><Enter><Enter><Enter><Right><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>'"
run help "$fi --keys '<F1><Esc><Down><F1><Esc><Esc><Enter>'"
run cancel "$fi --keys '<Esc><Right><Enter><Esc><Enter>'"
run path "$fi --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Tab><Tab><Bksp><Bksp><Bksp>XYZ<Enter><Enter><Enter><Enter>'"
run lowmem "$fi --psp-segment 0x9000 --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>'"
run fault_read "$fi --fault 11:GRAFIK.PAK:2 --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>'"
run fault_end "$fi --fault 2:MUSIK.PAK:9 --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Right><Enter>'"
run full "$fi --fault full:KAPITEL2.TXT --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>'"
run params "$fi --keys '<Enter><Esc><Enter>' /X /Y"
run listopts "\$B/src/driver/floppy-install --list-options --drive A=. --drive C=\$C; \$B/src/driver/floppy-install --list-options --format json --drive A=. --drive C=\$C"
run pak_list "for a in ../disk1/DATEN.PAK ../disk2/GRAFIK.PAK ../disk2/MUSIK.PAK; do $pak list \$a; $pak list -v \$a; done"
run pak_test "for a in ../disk1/DATEN.PAK ../disk2/GRAFIK.PAK ../disk2/MUSIK.PAK; do $pak test \$a; done"
run pak_extract "for a in ../disk1/DATEN.PAK ../disk2/GRAFIK.PAK ../disk2/MUSIK.PAK; do $pak extract \$a -d \$C; done"
run pak_damaged "head -c 300 ../disk2/GRAFIK.PAK >\$C/CUT.PAK; $pak test \$C/CUT.PAK; $pak list \$C/CUT.PAK; rm \$C/CUT.PAK"
run check_demo "$pak check-script . --disk ../disk2; $pak check-script --strict ."
run check_broken "sed -i 's/^BATCH:/BACTH:/; s/DATEN/DATN/' INSTALL.CFG; $pak check-script . --disk ../disk2"
run uninstall "$fi --keys '<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>' >/dev/null 2>&1; \$B/src/driver/floppy-install --uninstall 'C:\\VALDORIN\\NEBEL' --drive C=\$C --dry-run; \$B/src/driver/floppy-install --uninstall 'C:\\VALDORIN\\NEBEL' --drive C=\$C"
exit $failed
