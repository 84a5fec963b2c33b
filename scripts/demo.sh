#!/usr/bin/env bash
# Installs the demo game from its two disks into a scratch C: drive of the
# build tree, in this terminal. Nothing outside the build tree changes.
set -euo pipefail
build=${1:-build/dev}
# FI_DEMO_BUILT=1: the caller has built everything (the tests do, and must not
# rebuild programs that other tests are running).
if [ "${FI_DEMO_BUILT:-0}" != 1 ]; then
  cmake --build "$build" --target demo_disks floppy-install >/dev/null
fi
build=$(cd "$build" && pwd)
disks="$build/examples/demo/disks"
scratch="$build/demo/C"
rm -rf "$scratch"
mkdir -p "$scratch"
installer="$build/src/driver/floppy-install"
cd "$disks/disk1"
# The E line's batch file and the game's set-up program are DOS programs:
# they run in DOSBox (in its window where there is a display).
status=0
"$installer" --drive A=. --drive A=../disk2 --drive C="$scratch" || status=$?
echo "floppy-install ended with exit code $status; installed files are in $scratch"
exit $status
