// The board's state written to a file when the library lets the board go
// (key "dump"): what a host left in the target, for tests that end the host
// in ways that leave no way to ask it afterwards (a signal, an exit).
//
//   PATH       text: "tap STATE" (the TAP controller's state by its
//              IEEE 1149.1 name), "core debug|running", "ram BASE SIZE"
//   PATH.ram   the RAM's bytes, SIZE of them from BASE
#pragma once

#include <string>

#include "sim/target/target.h"

namespace platform::simbind {

void DumpBoard(sim::Target& target, const std::string& path);

}  // namespace platform::simbind
