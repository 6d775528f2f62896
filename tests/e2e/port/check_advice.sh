#!/usr/bin/env bash
# The real-port library refused port access, as a user without rights meets
# it: both tools fail the open with the library's message and, on a line of
# its own, what to do about it. Run as an unprivileged user (nobody) so that
# no port of this machine is ever touched.
#   check_advice.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
scope=${ARM7JTAG_OBJECT_SCOPE:-advice}
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" && chmod 755 "$work"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "root without setpriv: cannot drop the port rights, not tried"; exit 0; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# What the library says, by what this machine has at 0x378: no device and
# no rights for ioperm, or a device this user may not open or claim.
advice='^(no parallel-port device for the port at 0x378 \(load ppdev: modprobe ppdev\), and direct port access needs root|/dev/parport[0-9]+: (permission denied; add yourself to the lp group|the port is in use by another program).*)$'

for tool in arm7jtag arm7jtag-gdbserver; do
  args=(info)
  [ "$tool" = arm7jtag-gdbserver ] && args=(--port 0)
  rc=0
  (cd "$work" && env ARM7JTAG_OBJECT_SCOPE="$scope.$tool" timeout 20 "${as_user[@]}" "$build/$tool" "${args[@]}") \
    >"$work/$tool.out" 2>"$work/$tool.err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$tool exited $rc: $(cat "$work/$tool.err")"
  grep -q "LPT driver initialization failed$" "$work/$tool.err" || fail "$tool: $(cat "$work/$tool.err")"
  grep -Eq "$advice" "$work/$tool.err" || fail "$tool gave no advice line: $(cat "$work/$tool.err")"
  echo "$tool: $(tail -1 "$work/$tool.err")"
done
