#!/usr/bin/env bash
# The layering check over a small tree that breaks each kind of rule once:
# it must fail and name every break, and pass once they are mended.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layering.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{tools,actions,unpack,host,console}
echo 'fi_subsystem(tools DEPS fi_unpack)' >"$tree/tools/CMakeLists.txt"
echo 'fi_subsystem(actions DEPS fi_host fi_unpack TEST_DEPS fi_tools)' >"$tree/actions/CMakeLists.txt"
echo 'fi_subsystem(unpack DEPS ZLIB::ZLIB)' >"$tree/unpack/CMakeLists.txt"
echo 'fi_subsystem(host DEPS ${CURSES_LIBRARIES})' >"$tree/host/CMakeLists.txt"
printf '#include "tools/check.hpp"\n#include "unpack/reader.hpp"\n#include "actions/copy.hpp"\n' >"$tree/tools/check.cpp"
printf '#include "host/dos.hpp"\n' >"$tree/actions/copy.cpp"
printf '#include "tools/check.hpp"\n' >"$tree/actions/copy_test.cpp"
printf '#include <zlib.h>\n#include "host/cp437.hpp"\n' >"$tree/unpack/reader.cpp"
: >"$tree/host/dos.hpp"
echo 'fi_subsystem(console DEPS fi_host ${CURSES_LIBRARIES})' >"$tree/console/CMakeLists.txt"
printf '#include "host/dos.hpp"\n' >"$tree/console/screen.cpp"

expect() {
  if ! grep -qF "$1" "$tree/out"; then
    echo "missing from the report: $1"
    cat "$tree/out"
    exit 1
  fi
}
if "$check" "$tree" >"$tree/out"; then
  echo "a tree with layering faults passed"
  exit 1
fi
expect "tools/check.cpp:3: tools/ includes from actions/"
expect "unpack/reader.cpp:2: unpack/ includes from host/"
expect "actions/copy_test.cpp:1: actions/ includes from tools/"
expect "tools/CMakeLists.txt: included but not declared: actions"
expect "actions/CMakeLists.txt: declared but not included: unpack"
expect "unpack/CMakeLists.txt: included but not declared: host"
expect "console/screen.cpp:1: console/ includes from host/"
[ "$(wc -l <"$tree/out")" -eq 7 ] || { cat "$tree/out"; exit 1; }

sed -i '3d' "$tree/tools/check.cpp"
sed -i 's/ fi_unpack TEST/ TEST/' "$tree/actions/CMakeLists.txt"
: >"$tree/actions/copy_test.cpp"
sed -i '2d' "$tree/unpack/reader.cpp"
: >"$tree/console/screen.cpp"
sed -i 's/ fi_host//' "$tree/console/CMakeLists.txt"
"$check" "$tree"
