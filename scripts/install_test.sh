#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there: both
# programs answer --version from the prefix, and man -l renders both manual
# pages without a warning, naming every option and exit code that the
# program's --help names.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
  echo "install_test: $*" >&2
  failed=1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log"
for program in floppy-install floppy-pak; do
  bin=$prefix/bin/$program
  page=$prefix/share/man/man1/$program.1
  [ -x "$bin" ] || fail "$bin was not installed"
  [ -f "$page" ] || fail "$page was not installed"
  [ $failed -eq 0 ] || continue
  version=$("$bin" --version) || fail "$program --version failed"
  [ "$version" = "$program 1.0" ] || fail "$program --version says '$version'"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/warnings") || fail "man -l $page failed"
  if [ -s "$prefix/warnings" ]; then
    fail "man -l $page warns:"
    cat "$prefix/warnings" >&2
  fi
  [ -n "$text" ] || fail "man -l $page rendered nothing"
  # The options of the help text: "  -d DIR", "  --key HEX", "  -h, --help".
  for option in $("$bin" --help | grep -oE '^  -[a-z]( |,|$)|^  (-[a-z], )?--[a-z][a-z-]*' | tr -d ' ,' |
    sed -E 's/^(-[a-z])(--)/\1 \2/'); do
    grep -qF -- "$option" <<<"$text" || fail "$program.1 does not name $option"
  done
  # The exit codes of the help text, each a tagged paragraph of EXIT STATUS.
  for code in $("$bin" --help | sed -n '/^Exit codes:/,$p' | grep -oE '^ +[0-9]+' | tr -d ' '); do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text" | grep -qE "^ +$code( |\$)" ||
      fail "$program.1 does not explain exit code $code"
  done
done
exit $failed
