#!/usr/bin/env bash
# cmake --install into a staging folder: the layout, the SONAMEs, then a C
# host built against it with find_package and with pkg-config, run on the
# simulated library, and the installed tool finding its library.
#   check_install.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
build=$1 work=$2 src=$3
scope=${ARM7JTAG_OBJECT_SCOPE:-install}
rm -rf "$work" && mkdir -p "$work"
stage=$work/stage
cmake --install "$build" --prefix "$stage" >"$work/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }
lib=lib/i386-linux-gnu
for f in $lib/libarm7jtag.so $lib/libarm7jtag-sim.so include/arm7jtag/arm7jtag.h \
         $lib/libarm7jtag-client.a include/arm7jtag/client.h $lib/pkgconfig/arm7jtag-client.pc \
         $lib/cmake/arm7jtag/arm7jtagConfig.cmake $lib/cmake/arm7jtag/arm7jtagConfigVersion.cmake \
         $lib/cmake/arm7jtag/arm7jtagTargets.cmake $lib/pkgconfig/arm7jtag.pc \
         bin/arm7jtag bin/arm7jtag-gdbserver bin/arm7sim-bitbang \
         share/doc/arm7jtag/README.md share/doc/arm7jtag/LICENSE \
         share/man/man1/arm7jtag.1.gz share/man/man1/arm7jtag-gdbserver.1.gz share/man/man1/arm7sim-bitbang.1.gz \
         share/bash-completion/completions/arm7jtag share/doc/arm7jtag/changelog.gz; do
  [ -e "$stage/$f" ] || fail "missing $f"
done
version=$("$stage/bin/arm7jtag" --version | awk '{print $2}')
major=${version%%.*}
for so in libarm7jtag libarm7jtag-sim; do
  [ "$(readlink "$stage/$lib/$so.so")" = "$so.so.$major" ] || fail "$so.so is not a link to $so.so.$major"
  [ "$(readlink "$stage/$lib/$so.so.$major")" = "$so.so.$version" ] || fail "$so.so.$major is not a link to $so.so.$version"
  soname=$(objdump -p "$stage/$lib/$so.so.$version" | awk '$1 == "SONAME" {print $2}')
  [ "$soname" = "$so.so.$major" ] || fail "$so SONAME is '$soname'"
done
grep -q "MIT License" "$stage/share/doc/arm7jtag/LICENSE" || fail "LICENSE is not the MIT licence"
# The pages are the tools' own help: every option of the tool is in its page.
page=$(gzip -dc "$stage/share/man/man1/arm7jtag.1.gz" | sed 's/\\-/-/g')
for opt in sim lpt config adapter-config library sim-opt symbols no-progress version; do
  echo "$page" | grep -q -- "--$opt" || fail "arm7jtag.1 lacks --$opt"
done
echo "$page" | grep -q "arm7jtag $version" || fail "arm7jtag.1 has not version $version"
# Every page has the sections a reader looks for, and man can show it.
for tool in arm7jtag arm7jtag-gdbserver arm7sim-bitbang; do
  text=$(gzip -dc "$stage/share/man/man1/$tool.1.gz")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    echo "$text" | grep -q "^\.SH \"\?$section\"\?$" || fail "$tool.1 has no $section section"
  done
  MANWIDTH=80 man -l "$stage/share/man/man1/$tool.1.gz" >/dev/null 2>"$work/man.err" && [ ! -s "$work/man.err" ] ||
    fail "man $tool: $(cat "$work/man.err")"
done
# The synopsis shows the chain of subcommands.
echo "$page" | sed -n '/^\.SH SYNOPSIS/,/^\.SH/p' | grep -q "SUBCOMMAND" || fail "arm7jtag.1 synopsis hides the subcommands"


expected="name Arm7tdmi
version V1.2
open 0
attach 0
dbgack 1 session 0x300"

# find_package, built for i386 as the library is.
cmake -S "$src/tests/e2e/install/host" -B "$work/fp" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-linux-i386.cmake" \
  -DCMAKE_PREFIX_PATH="$stage" >"$work/fp.log" 2>&1 || { cat "$work/fp.log"; fail "find_package configure"; }
cmake --build "$work/fp" >>"$work/fp.log" 2>&1 || { cat "$work/fp.log"; fail "find_package build"; }
got=$(ARM7JTAG_OBJECT_SCOPE="$scope.fp" "$work/fp/host") || fail "find_package host: $got"
[ "$got" = "$expected" ] || fail "find_package host printed: $got"

# pkg-config, the sim variant through its variable.
export PKG_CONFIG_PATH="$stage/$lib/pkgconfig"
[ "$(pkg-config --modversion arm7jtag)" = "$version" ] || fail "pkg-config version"
# shellcheck disable=SC2046
gcc -m32 -o "$work/pc-host" "$src/tests/e2e/install/host/host.c" $(pkg-config --cflags arm7jtag) \
  $(pkg-config --variable=sim_libs arm7jtag) -Wl,-rpath,"$stage/$lib" || fail "pkg-config build"
got=$(ARM7JTAG_OBJECT_SCOPE="$scope.pc" "$work/pc-host") || fail "pkg-config host: $got"
[ "$got" = "$expected" ] || fail "pkg-config host printed: $got"
# The real-port library links the same way.
# shellcheck disable=SC2046
gcc -m32 -o "$work/pc-host-port" "$src/tests/e2e/install/host/host.c" $(pkg-config --cflags --libs arm7jtag) ||
  fail "pkg-config build against libarm7jtag"
objdump -p "$work/pc-host-port" | grep -q "NEEDED *libarm7jtag.so.$major" || fail "host does not need libarm7jtag.so.$major"

# The installed tool finds the simulated library in ../lib.
got=$(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.tool" "$stage/bin/arm7jtag" --sim info) || fail "installed tool: $got"
echo "$got" | grep -q "^library *$stage/bin/../$lib/libarm7jtag-sim.so.$major$" || fail "installed tool loaded: $got"
echo "$got" | grep -q "^processor *Arm7tdmi$" || fail "installed tool: $got"
# Installed, the tool finds lpt.ini in $XDG_CONFIG_HOME/arm7jtag/: a port
# moved to 0x2BC is opened there, where only a board moved too answers.
mkdir -p "$work/xdg/arm7jtag"
echo "lpt1=2bc" >"$work/xdg/arm7jtag/lpt.ini"
xdg() { (cd "$work" && env -u ARM7JTAG_LPT_INI -u ARM7JTAG_CONFIG_DIR XDG_CONFIG_HOME="$work/xdg" \
         ARM7JTAG_OBJECT_SCOPE="$scope.xdg" "$stage/bin/arm7jtag" --sim "$@"); }
if xdg info >/dev/null 2>&1; then fail "installed tool did not read \$XDG_CONFIG_HOME/arm7jtag/lpt.ini"; fi
xdg --sim-opt port=0x2bc attach >/dev/null || fail "installed tool with the board at the port of its lpt.ini"

# The installed completion completes subcommands, their options and the
# values of options, from the tool's own tables.
complete_words() {  # the words offered after the given command line (the last word is being typed)
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _arm7jtag; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$stage/share/bash-completion/completions/arm7jtag" "$@"
}
[ "$(complete_words arm7jtag --sim at)" = attach ] || fail "completion of a subcommand: $(complete_words arm7jtag --sim at)"
complete_words arm7jtag attach download fw.elf --v | grep -qx -- --verify || fail "completion of a subcommand's option"
[ "$(complete_words arm7jtag --lpt lpt)" = "$(printf 'lpt1\nlpt2\nlpt3')" ] || fail "completion of --lpt's values"
complete_words arm7jtag --sem | grep -qx -- --semihosting-root || fail "completion of a global option"
echo "install, find_package, pkg-config, XDG folder, completion: ok"
