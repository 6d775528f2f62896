#!/usr/bin/env bash
# The README's C-client example, taken out of README.md itself: the host
# source, its pkg-config build lines and its CMakeLists.txt, built against
# an installed tree and run on the simulated library.
#   check_client_example.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
build=$1 work=$2 src=$3
scope=${ARM7JTAG_OBJECT_SCOPE:-client-example}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
stage=$work/stage
cmake --install "$build" --prefix "$stage" >"$work/install.log"

# shellcheck source=../../common/readme_block.sh
. "$src/tests/common/readme_block.sh"
block() { readme_block "$src/README.md" "$1"; }
for name in host.c pkg-config CMakeLists.txt; do
  [ -n "$(block "$name")" ] || fail "README.md has no example block $name"
done
block host.c >"$work/host.c"
block pkg-config >"$work/build.sh"
expected="stopped at 0x00000020: 0 1 1 2 3 5 8 13 21 34 55 89"
# The block runs as written from a folder that has the build where the
# README's paths expect it.
mkdir -p "$work/build"
ln -s "$build" "$work/build/linux-i386"

lib=$stage/lib/i386-linux-gnu
export PKG_CONFIG_PATH="$lib/pkgconfig" LD_LIBRARY_PATH="$lib" ARM7SIM_REALTIME=0
[ "$(pkg-config --modversion arm7jtag-client)" = "$(pkg-config --modversion arm7jtag)" ] || fail "client version"
got=$(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.pc" bash -e build.sh 2>"$work/pc.err") ||
  { cat "$work/pc.err"; fail "the pkg-config block"; }
[ "$got" = "$expected" ] || fail "pkg-config host printed: $got"
objdump -p "$work/host" | grep -q "NEEDED *libarm7jtag.so" || fail "the cable host does not need libarm7jtag"
grep -q "100%" "$work/pc.err" || fail "no progress shown: $(cat "$work/pc.err")"

# CMake, as a user's project.
mkdir -p "$work/cm"
cp "$work/host.c" "$work/cm/"
block CMakeLists.txt >"$work/cm/CMakeLists.txt"
cmake -S "$work/cm" -B "$work/cm/build" -DCMAKE_C_FLAGS=-m32 -DCMAKE_PREFIX_PATH="$stage" >"$work/cm.log" 2>&1 ||
  { cat "$work/cm.log"; fail "CMake configure"; }
cmake --build "$work/cm/build" >>"$work/cm.log" 2>&1 || { cat "$work/cm.log"; fail "CMake build"; }
got=$(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.cmake" ./cm/build/host-sim build/linux-i386/firmware/run_fib.bin 0x20 2>/dev/null) ||
  fail "CMake host: $got"
[ "$got" = "$expected" ] || fail "CMake host printed: $got"
# A bad argument is the host's own exit status 2, a refused command 1.
set +e
(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.noargs" ./host-sim) 2>/dev/null; [ $? -eq 2 ] || fail "host without arguments"
(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.bad" ./host-sim build/linux-i386/firmware/run_fib.bin 0x7) 2>"$work/bad.err"
rc=$?
set -e
[ $rc -eq 1 ] && grep -q "^break: " "$work/bad.err" || fail "a misaligned breakpoint: rc $rc $(cat "$work/bad.err")"
echo "client example (pkg-config, CMake): ok"
