#!/usr/bin/env bash
# Renders the README's pictures of the main screens from snapshots of a
# headless demo installation (docs/screens/*.svg), and, where Chromium is
# installed, a screenshot of each as a browser shows it (BUILD_DIR/pictures/
# *.png), to be looked at before the pictures are committed.
# usage: pictures.sh BUILD_DIR      (CHROMIUM=PATH picks the browser)
set -euo pipefail
build=${1:-build/dev}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target demo_disks floppy-install snapshot-svg >/dev/null
build=$(cd "$build" && pwd)
disks="$build/examples/demo/disks"
work="$build/pictures"
rm -rf "$work"
mkdir -p "$work/C" "$root/docs/screens"
names=()
snap() {  # snap NAME KEYS: the screen the installer waits on once the keys are used up
  (cd "$disks/disk1" && COMSPEC=/bin/sh "$build/src/driver/floppy-install" --headless --keys "$2" \
      --snapshots "$work/$1.txt" --drive A=. --drive A=../disk2 --drive C="$work/C" >/dev/null 2>&1 || true)
  "$build/src/tools/snapshot-svg" "$work/$1.txt" 0 "$root/docs/screens/$1.svg"
  rm -rf "$work/C" && mkdir -p "$work/C"
  names+=("$1")
}
snap menu ""
snap help "<F1>"
snap path "<Enter><Enter><Enter><Enter><Enter>"
snap summary "<Enter><Enter><Enter><Enter><Enter><Enter>"
# Return at the prompt for disk 2 too: the closing message over the panel.
snap install "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
snap cancel "<Esc>"
echo "pictures written to docs/screens/"

browser=${CHROMIUM:-}
if [ -z "$browser" ]; then
  for candidate in chromium chromium-browser google-chrome; do
    if command -v "$candidate" >/dev/null 2>&1; then browser=$(command -v "$candidate"); break; fi
  done
fi
if [ -z "$browser" ]; then
  echo "no Chromium found (apt-get install chromium, or set CHROMIUM): no browser screenshots taken"
  exit 0
fi
# A profile of its own each time, and no background traffic: the browser
# only has to draw a local file. Chromium will not start as root without
# --no-sandbox, which nobody else should need.
flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
  --disable-sync --disable-quic --hide-scrollbars --user-data-dir="$work/chromium-profile" --window-size=720,400)
if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi
for name in "${names[@]}"; do
  rm -f "$work/$name.png"
  "$browser" "${flags[@]}" --screenshot="$work/$name.png" "file://$root/docs/screens/$name.svg" \
    >>"$work/chromium.log" 2>&1 || true
  if [ ! -s "$work/$name.png" ]; then
    echo "Chromium drew no screenshot of $name.svg (see $work/chromium.log)"
    exit 1
  fi
done
rm -rf "$work/chromium-profile"
echo "browser screenshots in $work/*.png"
