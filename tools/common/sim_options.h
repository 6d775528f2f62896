// Options for the simulated target, passed as the ARM7SIM_... environment
// variables its library reads when it is loaded (see README.md, "The
// simulated target").
#pragma once

#include <string>

namespace tools {

// KEY=VALUE: sets ARM7SIM_KEY=VALUE. False, with *error set, for a
// malformed option or a key the simulated target does not know.
bool PassSimOption(const std::string& option, std::string* error);

}  // namespace tools
