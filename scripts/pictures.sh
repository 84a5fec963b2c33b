#!/usr/bin/env bash
# Renders the README's pictures of the main screens from snapshots of a
# headless demo installation (docs/screens/*.svg).
# usage: pictures.sh BUILD_DIR
set -euo pipefail
build=${1:-build/dev}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target demo_disks floppy-install snapshot-svg >/dev/null
build=$(cd "$build" && pwd)
disks="$build/examples/demo/disks"
work="$build/pictures"
rm -rf "$work"
mkdir -p "$work/C" "$root/docs/screens"
snap() {  # snap NAME KEYS: the screen the installer waits on once the keys are used up
  (cd "$disks/disk1" && COMSPEC=/bin/sh "$build/src/driver/floppy-install" --headless --keys "$2" \
      --snapshots "$work/$1.txt" --drive A=. --drive A=../disk2 --drive C="$work/C" >/dev/null 2>&1 || true)
  "$build/src/tools/snapshot-svg" "$work/$1.txt" 0 "$root/docs/screens/$1.svg"
  rm -rf "$work/C" && mkdir -p "$work/C"
}
snap menu ""
snap help "<F1>"
snap path "<Enter><Enter><Enter><Enter><Enter>"
snap summary "<Enter><Enter><Enter><Enter><Enter><Enter>"
snap install "<Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
snap cancel "<Esc>"
echo "pictures written to docs/screens/"
