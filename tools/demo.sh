#!/usr/bin/env bash
# The main job of arm7jtag on the simulated ARM7TDMI, from a terminal:
# open the cable, attach, download a program with verify, set a breakpoint
# on its end marker, run, wait for the stop, show the registers and the
# program's result in target memory, and release the target (system down).
# Then a newlib program says hello through semihosting: its printf, a file
# it writes and reads back, and its exit status, all served by the tool.
#
#   tools/demo.sh            (./run demo calls it)
#
# It builds what it needs in ${A7_BUILD_PREFIX:-build/}linux-i386: the
# command-line tool, the simulated library and the two firmware programs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
BUILD="${A7_BUILD_PREFIX:-build/}linux-i386"
PROGRAM=run_fib   # result[i] = Fibonacci(i) for i < 48, then their sum
HELLO=semihost_hello  # newlib (rdimon): printf, a file written and read back, exit status 7
RESULT=0xf0000
RESULT_BYTES=$(( (48 + 1) * 4 ))

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

if [ ! -f "$BUILD/build.ninja" ]; then
  say "configuring $BUILD"
  cmake --preset linux-i386 -B "$BUILD" >/dev/null
fi
say "building the tool, the simulated library and firmware/$PROGRAM"
if ! log=$(ninja -C "$BUILD" arm7jtag-cli arm7jtag-sim "firmware/$PROGRAM.elf" "firmware/$HELLO.elf" 2>&1); then
  printf '%s\n' "$log"
  exit 1
fi
printf '%s\n' "$log" | tail -n 1

CLI="$BUILD/arm7jtag"
ELF="$BUILD/firmware/$PROGRAM.elf"

# The simulated board: 1 MiB of RAM at 0, nothing else (no arm7sim.ini).
export ARM7SIM_INI=/dev/null

say "arm7jtag --sim info attach download $PROGRAM.elf --verify break done run wait regs mem sysdown"
status=0
"$CLI" --sim \
  info \
  attach \
  download "$ELF" --verify \
  break done \
  run \
  wait --timeout 30000 \
  regs \
  mem "$RESULT" "$RESULT_BYTES" \
  sysdown || status=$?

say "what the result should be"
a=0 b=1 sum=0
for ((i = 0; i < 48; i++)); do
  last=$a
  sum=$(( (sum + a) & 0xffffffff ))
  next=$(( (a + b) & 0xffffffff )); a=$b; b=$next
done
printf 'F(0..47) as little-endian words at %s; F(47) = 0x%08x, their sum = 0x%08x\n' "$RESULT" "$last" "$sum"

# The program's files go to a folder of their own.
FILES="$BUILD/demo-semihosting"
mkdir -p "$FILES"
say "arm7jtag --sim --semihosting --semihosting-root $FILES attach download $HELLO.elf run wait"
hello=0
"$CLI" --sim --no-progress --semihosting --semihosting-root "$FILES" \
  attach \
  download "$BUILD/firmware/$HELLO.elf" \
  run \
  wait --timeout 30000 || hello=$?
say "the program's exit status: $hello (it returns 7); the file it wrote:"
cat "$FILES/semihost_hello.txt"
[ "$hello" -eq 7 ] || status=1
exit $status
