#!/usr/bin/env bash
# The Windows zip: made by cpack from the win32 build, its contents, the
# tool run under Wine from the unzipped folder, and hosts linked against
# each import library: the MinGW one (libarm7jtag-sim.dll.a) with mingw's
# gcc, the MSVC-style one (arm7jtag-sim.lib) with lld-link.
#   check_zip.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
build=$1 work=$2 src=$3
scope=${ARM7JTAG_OBJECT_SCOPE:-zip}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
export WINEDEBUG=-all

version=$(sed -n 's/^#define ARM7JTAG_VERSION "\(.*\)"$/\1/p' "$build/generated/arm7jtag_version.h")
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
zip=$work/pkg/arm7jtag-$version-win32.zip
[ -f "$zip" ] || fail "no $zip: $(ls "$work/pkg")"
(cd "$work" && unzip -q "$zip")
top=$work/arm7jtag-$version-win32
for f in bin/arm7jtag.dll bin/arm7jtag-sim.dll bin/arm7jtag.exe bin/arm7jtag-gdbserver.exe bin/arm7sim-bitbang.exe \
         lib/arm7jtag.def lib/libarm7jtag.dll.a lib/libarm7jtag-sim.dll.a lib/arm7jtag.lib lib/arm7jtag-sim.lib \
         lib/libarm7jtag-client.a include/arm7jtag/arm7jtag.h include/arm7jtag/client.h README.md LICENSE; do
  [ -e "$top/$f" ] || fail "zip lacks $f"
done

got=$(cd "$top/bin" && ARM7JTAG_OBJECT_SCOPE="$scope.tool" wine arm7jtag.exe --sim info | tr -d '\r') ||
  fail "arm7jtag.exe --sim info: $got"
echo "$got" | grep -q "^processor *Arm7tdmi$" || fail "arm7jtag.exe --sim info printed: $got"
echo "$got" | grep -q "^library .*arm7jtag-sim.dll$" || fail "arm7jtag.exe --sim info printed: $got"
[ "$(cd "$top/bin" && wine arm7jtag.exe --version | tr -d '\r')" = "arm7jtag $version" ] || fail "--version"

# The MSVC-style import library names the DLL and its six undecorated exports
# under the decorated symbols a cdecl caller of the x86 ABI refers to.
syms=$(i686-w64-mingw32-nm "$top/lib/arm7jtag-sim.lib")
for e in Dll_Jtag_Entry getDbgStatus getJtagProcess setJtagProcessBreak jtagGetLastError jtagClearLastError; do
  echo "$syms" | grep -q " __imp__$e$" || fail "arm7jtag-sim.lib lacks __imp__$e"
  echo "$syms" | grep -q " _$e$" || fail "arm7jtag-sim.lib lacks _$e"
done

expected="name Arm7tdmi
version V1.2
open 0
attach 0
dbgack 1 session 0x300"
i686-w64-mingw32-gcc -O1 -o "$top/bin/host-mingw.exe" "$src/tests/e2e/install/host/host.c" -I"$top/include" \
  -L"$top/lib" -larm7jtag-sim -static-libgcc || fail "mingw link against libarm7jtag-sim.dll.a"
got=$(cd "$top/bin" && ARM7JTAG_OBJECT_SCOPE="$scope.mingw" wine host-mingw.exe | tr -d '\r') ||
  fail "mingw host: $got"
[ "$got" = "$expected" ] || fail "mingw host printed: $got"

# The README's MinGW line, as written, from the folder the zip was unzipped
# in: the exe lands beside its DLL, so Windows finds the DLL (the name
# command answers without a port).
# shellcheck source=../../common/readme_block.sh
. "$src/tests/common/readme_block.sh"
mingw_line=$(grep "^i686-w64-mingw32-gcc host.c " "$src/README.md") || fail "README.md has no MinGW line"
cp "$src/tests/e2e/install/host/host.c" "$work/host.c"
(cd "$work" && bash -c "$mingw_line") || fail "the README's MinGW line: $mingw_line"
got=$(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.readme" wine "$top/bin/host.exe" | tr -d '\r' | head -1) || true
[ "$got" = "name Arm7tdmi" ] || fail "the README's MinGW host did not run beside its DLL: $got"

# The README's C-client host on the MinGW client archive and the simulated
# DLL, on the firmware's run_fib.
readme_block "$src/README.md" host.c >"$work/client_host.c"
i686-w64-mingw32-gcc -o "$top/bin/client-host.exe" "$work/client_host.c" -I"$top/include" -L"$top/lib" \
  -larm7jtag-client -larm7jtag-sim || fail "mingw link of the client host"
got=$(cd "$top/bin" && ARM7JTAG_OBJECT_SCOPE="$scope.client" ARM7SIM_REALTIME=0 \
      wine client-host.exe "$(winepath -w "$build/firmware/run_fib.bin" 2>/dev/null)" 0x20 2>/dev/null | tr -d '\r') ||
  fail "client host: $got"
[ "$got" = "stopped at 0x00000020: 0 1 1 2 3 5 8 13 21 34 55 89" ] || fail "client host printed: $got"

# Every member of the .lib is marked safe for /SAFESEH (lld-link, like
# MSVC's linker on x86, refuses unmarked objects by default).
i686-w64-mingw32-objdump -t "$top/lib/arm7jtag-sim.lib" | grep -c "@feat.00" >"$work/feat"
members=$(i686-w64-mingw32-ar t "$top/lib/arm7jtag-sim.lib" | wc -l)
[ "$(cat "$work/feat")" -eq "$members" ] || fail "$(cat "$work/feat") of $members members marked for /SAFESEH"

if command -v lld-link >/dev/null && command -v clang >/dev/null; then
  # kernel32's ExitProcess from an import library made and marked the same
  # way (mingw's libkernel32.a is not marked).
  printf 'LIBRARY kernel32.dll\nEXPORTS\nExitProcess@4\n' >"$work/kernel32.def"
  kernel32=$work/kernel32.lib
  i686-w64-mingw32-dlltool -m i386 -k -d "$work/kernel32.def" -l "$work/kernel32.unmarked"
  i686-w64-mingw32-objcopy --add-symbol @feat.00=0x1,local "$work/kernel32.unmarked" "$kernel32"
  clang --target=i686-pc-windows-msvc -O1 -ffreestanding -fno-builtin -fno-stack-protector -I"$top/include" \
    -c "$src/tests/e2e/install/host/host_nocrt.c" -o "$work/host_nocrt.obj" || fail "clang (msvc target)"
  lld-link /nologo /nodefaultlib /entry:start /subsystem:console /out:"$top/bin/host-msvc.exe" \
    "$work/host_nocrt.obj" "$top/lib/arm7jtag-sim.lib" "$kernel32" || fail "lld-link against arm7jtag-sim.lib"
  rc=0
  (cd "$top/bin" && ARM7JTAG_OBJECT_SCOPE="$scope.msvc" wine host-msvc.exe) || rc=$?
  [ "$rc" -eq 0 ] || fail "host linked with lld-link exited $rc"
  echo "lld-link host: ok"
else
  echo "no lld-link/clang here: the MSVC-style link is not tried"
fi
echo "zip $(basename "$zip"): ok"
