/*
 * Looks up a TAP state's printable name in the shared transition table.
 */
#include "sim/jtag/tap_state.h"

namespace sim {

const char* TapStateName(TapState state) { return kTapTransitions[static_cast<int>(state) & 0xF].name; }

}  // namespace sim
