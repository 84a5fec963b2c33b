#!/usr/bin/env bash
# Builds the two disks of the demo distribution from examples/demo, as an
# author builds a distribution: floppy-pak encode-script turns the texts into
# code page 437 with CR LF line ends, as DOS keeps them, nasm assembles the
# DOS programs (NAME.EXE.asm becomes NAME.EXE), floppy-pak create packs the
# archives from their sources, and check-script checks the result.
# usage: make_demo_disks.sh SOURCE_DIR OUTPUT_DIR FLOPPY_PAK NASM
set -euo pipefail
src=$1 out=$2 pak=$3 nasm=$4
rm -rf "$out.tmp"
mkdir -p "$out.tmp/disk1" "$out.tmp/disk2" "$out.tmp/archives"

dos_text() {  # UTF-8 with LF in, code page 437 with CR LF out
  "$pak" encode-script "$1" "$2"
}

dos_text "$src/INSTALL.CFG.txt" "$out.tmp/disk1/INSTALL.CFG"
for disk in disk1 disk2; do
  for f in "$src/$disk"/*; do
    case $f in
      *.asm) "$nasm" -f bin -o "$out.tmp/$disk/$(basename "$f" .asm)" "$f" ;;
      *) dos_text "$f" "$out.tmp/$disk/$(basename "$f")" ;;
    esac
  done
done
for a in daten grafik musik; do
  mkdir -p "$out.tmp/archives/$a"
  for f in "$src/archives/$a"/*; do dos_text "$f" "$out.tmp/archives/$a/$(basename "$f")"; done
done
# Several methods, so that an installation exercises each decoder.
"$pak" create -q "$out.tmp/disk1/DATEN.PAK" -m implode "$out.tmp/archives/daten"/*
"$pak" create -q "$out.tmp/disk2/GRAFIK.PAK" -m shrink "$out.tmp/archives/grafik"/*
"$pak" create -q "$out.tmp/disk2/MUSIK.PAK" -m reduce3 "$out.tmp/archives/musik"/*
rm -rf "$out.tmp/archives"
"$pak" check-script -q --strict "$out.tmp/disk1" --disk "$out.tmp/disk2"
rm -rf "$out"
mv "$out.tmp" "$out"
