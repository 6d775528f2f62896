#!/usr/bin/env bash
# The README's semihosting example as written, taken out of README.md: the
# firmware's newlib program as hello.c, built with the README's lines and
# run by the tool of this build; it prints, writes its file into out/ and
# ends with its own status, which the example echoes.
#   check_readme_semihosting.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
build=$1 work=$2 src=$3
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=../../common/readme_block.sh
. "$src/tests/common/readme_block.sh"
readme_block "$src/README.md" semihosting >"$work/example.sh"
[ -s "$work/example.sh" ] || fail "README.md has no semihosting example"
cp "$src/firmware/progs/semihost_hello.c" "$work/hello.c"
got=$(cd "$work" && PATH="$build:$PATH" ARM7SIM_INI=/dev/null bash example.sh 2>"$work/err") ||
  { cat "$work/err"; fail "the example failed: $got"; }
echo "$got" | grep -q "^hello from the target, 20 + 22 = 42$" || fail "no greeting: $got"
echo "$got" | grep -q "^program exited with status 7$" || fail "no exit status: $got"
[ "$(echo "$got" | tail -1)" = 7 ] || fail "the echoed status: $got"
[ -s "$work/out/semihost_hello.txt" ] || fail "the program's file is not in out/"
echo "README semihosting example: ok"
