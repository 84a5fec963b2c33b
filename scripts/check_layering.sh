#!/usr/bin/env bash
# Reads the #include lines of src/ and checks the rooms' layering: the rooms
# a room may not reach into, and that every room's CMakeLists.txt declares
# exactly the rooms its library sources include (tests and mains aside).
# usage: check_layering.sh [SRC_DIR]
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
failed=0

# The project includes of the given files, one "FILE:LINE:room" per include.
includes() {
  grep -Hn '^#include "[a-z_]*/' "$@" 2>/dev/null | sed -E 's|^([^:]*):([0-9]+):#include "([a-z_]*)/.*|\1:\2:\3|' || true
}

# forbid ROOM OTHER...: no file of ROOM, tests included, includes from OTHER.
forbid() {
  local room=$1
  shift
  local found
  for other in "$@"; do
    found=$(includes "$src/$room"/*.cpp "$src/$room"/*.hpp | awk -F: -v o="$other" '$3 == o')
    if [ -n "$found" ]; then
      echo "$found" | sed "s|^$src/||; s|:$other\$|: $room/ includes from $other/|"
      failed=1
    fi
  done
}

# The two programs' rooms stay apart: floppy-pak's commands (tools) know
# nothing of the installer's screens and steps, and nothing but tools
# includes tools. The script checker (check) serves both.
installer="dialogs actions ui driver unattended"
forbid tools $installer
forbid check $installer tools
forbid driver tools
forbid dialogs actions driver tools unattended check
forbid actions dialogs driver tools unattended check
forbid unpack console host ui script dialogs actions driver tools unattended check
forbid pack console host ui script dialogs actions driver tools unattended check
forbid dos cli console host fat ui script dialogs actions driver tools unpack pack unattended check
forbid fat cli console host ui script dialogs actions driver tools unpack pack unattended check
# The console (screen and keyboard, ncursesw only there) and the DOS host
# (drives, media, programs) are two rooms that know nothing of each other.
forbid console host fat ui script dialogs actions driver tools unpack pack unattended check
forbid host console ui script dialogs actions driver tools pack unattended check
forbid script console ui dialogs actions driver tools unpack pack unattended check
forbid ui host script dialogs actions driver tools unpack pack unattended check
# The unattended ways (answers, listing, manifest, uninstall) sit beside
# the actions, above the dialogs: nothing below them knows them.
forbid unattended actions driver tools
forbid cli console host fat ui script dialogs actions driver tools unpack pack unattended check

# The rooms a CMakeLists.txt names after DEPS of fi_subsystem (up to
# TEST_DEPS or the closing parenthesis), without the fi_ prefix.
declared() {
  tr '\n' ' ' <"$1" | sed -nE 's/.*fi_subsystem\([a-z_]+ +DEPS +([^)]*)\).*/\1/p' | sed 's/TEST_DEPS.*//' |
    tr ' ' '\n' | sed -n 's/^fi_//p' | sort -u
}

for dir in "$src"/*/; do
  room=$(basename "$dir")
  [ -f "$dir/CMakeLists.txt" ] || continue
  library=()
  for f in "$dir"*.cpp "$dir"*.hpp; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      *_test.cpp | *_main.cpp | test_support.hpp) ;;
      *) library+=("$f") ;;
    esac
  done
  [ ${#library[@]} -gt 0 ] || continue
  used=$(includes "${library[@]}" | cut -d: -f3 | grep -vx "$room" | sort -u || true)
  wanted=$(declared "$dir/CMakeLists.txt")
  missing=$(comm -23 <(echo "$used" | sed '/^$/d') <(echo "$wanted" | sed '/^$/d'))
  extra=$(comm -13 <(echo "$used" | sed '/^$/d') <(echo "$wanted" | sed '/^$/d'))
  if [ -n "$missing" ]; then
    echo "$room/CMakeLists.txt: included but not declared: $(echo $missing)"
    failed=1
  fi
  if [ -n "$extra" ]; then
    echo "$room/CMakeLists.txt: declared but not included: $(echo $extra)"
    failed=1
  fi
done

exit $failed
