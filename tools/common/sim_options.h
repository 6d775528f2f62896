// Options for the simulated target, passed as the ARM7SIM_... environment
// variables its library reads when it is loaded (see README.md, "The
// simulated target").
#pragma once

#include <string>

namespace tools {

// KEY=VALUE: sets ARM7SIM_KEY=VALUE. False, with *error set, for a
// malformed option or a key the simulated target does not know.
bool PassSimOption(const std::string& option, std::string* error);

// A key of the simulated board's configuration as the board reads it: the
// environment (ARM7SIM_KEY) wins over the ini file (ARM7SIM_INI, else
// arm7sim.ini beside the program); "" when neither sets it.
std::string SimBoardSetting(const std::string& key);

// Sets an environment variable of this process (for the library it loads).
bool SetEnvironment(const std::string& name, const std::string& value);

}  // namespace tools
