#!/usr/bin/env bash
# The Debian package: made by cpack from the build, its control fields and
# declared dependencies, then unpacked into a throwaway root (dpkg -x) and
# the tool run from there.
#   check_deb.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
scope=${ARM7JTAG_OBJECT_SCOPE:-deb}
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$("$build/arm7jtag" --version | awk '{print $2}')
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/pkg/arm7jtag_${version}_i386.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/pkg")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = arm7jtag ] || fail "Package $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version)"
[ "$(field Architecture)" = i386 ] || fail "Architecture $(field Architecture)"
depends=$(field Depends)

root=$work/root
dpkg -x "$deb" "$root"
[ "$("$root/usr/bin/arm7jtag" --version)" = "arm7jtag $version" ] || fail "arm7jtag --version from the package"
got=$(cd "$work" && ARM7JTAG_OBJECT_SCOPE="$scope.tool" "$root/usr/bin/arm7jtag" --sim info) || fail "packaged tool: $got"
echo "$got" | grep -q "^processor *Arm7tdmi$" || fail "packaged tool: $got"
grep -q "^SPDX-License-Identifier: MIT$" "$root/usr/share/doc/arm7jtag/copyright" || fail "no SPDX line"
lib=usr/lib/i386-linux-gnu
for f in $lib/libarm7jtag.so.1 $lib/libarm7jtag-sim.so.1 usr/include/arm7jtag/arm7jtag.h \
         $lib/cmake/arm7jtag/arm7jtagConfig.cmake $lib/pkgconfig/arm7jtag.pc $lib/libarm7jtag-client.a \
         usr/share/man/man1/arm7jtag.1.gz usr/share/doc/arm7jtag/LICENSE usr/share/doc/arm7jtag/changelog.gz \
         usr/share/bash-completion/completions/arm7jtag; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done

# Every library a packaged program or library needs is a declared
# dependency, at least at the version of the newest symbol it uses.
declare -A package=([libc.so.6]=libc6 [libstdc++.so.6]=libstdc++6 [libgcc_s.so.1]=libgcc-s1)
newest() {  # newest version of symbol set $1 (GLIBC, GLIBCXX) used by the packaged files
  find "$root" -type f -name '*' -exec sh -c 'file -b "$1" | grep -q ELF && objdump -T "$1"' _ {} \; |
    grep -o "$1_[0-9.]*" | sed "s/$1_//" | sort -uV | tail -1
}
while read -r lib; do
  [ -n "$lib" ] || continue
  case "$lib" in libarm7jtag*) continue ;; esac
  p=${package[$lib]:-}
  [ -n "$p" ] || fail "$lib is needed but no package is known for it"
  echo "$depends" | grep -q "\\b$p\\b" || fail "$lib ($p) is needed but not in Depends: $depends"
done < <(find "$root" -type f -exec sh -c 'file -b "$1" | grep -q ELF && objdump -p "$1"' _ {} \; |
         awk '$1 == "NEEDED" {print $2}' | sort -u)
declared() { echo "$depends" | sed -n "s/.*\\b$1 (>= \\([0-9.]*\\)).*/\\1/p"; }
glibc=$(newest GLIBC)
[ "$(printf '%s\n%s\n' "$glibc" "$(declared libc6)" | sort -V | tail -1)" = "$(declared libc6)" ] ||
  fail "GLIBC_$glibc is used but libc6 (>= $(declared libc6)) declared"
# GLIBCXX_3.4.30 came with GCC 12's libstdc++.
glibcxx=$(newest GLIBCXX)
[ "$(printf '%s\n%s\n' "$glibcxx" 3.4.30 | sort -V | tail -1)" = 3.4.30 ] && [ "$(declared libstdc++6)" = 12 ] ||
  fail "GLIBCXX_$glibcxx is used but libstdc++6 (>= $(declared libstdc++6)) declared"
# Where this machine can take i386 packages, apt itself judges the
# dependencies (a simulation: nothing is installed).
if command -v apt-get >/dev/null && { [ "$(dpkg --print-architecture)" = i386 ] ||
                                      dpkg --print-foreign-architectures | grep -qx i386; }; then
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt would not install $deb"; }
  grep -q "^Inst arm7jtag" "$work/apt.log" || { cat "$work/apt.log"; fail "apt did not plan the install"; }
else
  echo "this machine takes no i386 packages: apt's own check not tried"
fi
# The packaged tool loads the library by its SONAME, the file a runtime
# package holds (it finds it in the multiarch folder beside its bin/).
echo "$got" | grep -q "^library .*/lib/i386-linux-gnu/libarm7jtag-sim.so.1$" || fail "packaged tool loaded: $got"
# lintian judges the package as Debian's archive would: no error may remain.
command -v lintian >/dev/null || fail "lintian is not installed (./run setup installs it)"
rc=0
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || rc=$?
if grep -q "^E: " "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "lintian reports errors"
fi
[ "$rc" -eq 0 ] || { cat "$work/lintian.log"; fail "lintian failed (status $rc)"; }
grep "^W: " "$work/lintian.log" || true
echo "deb $(basename "$deb"): ok (Depends: $depends)"
