// Where the tools find lpt.ini (the library's port table) and arm7sim.ini
// (the simulated board), first match wins:
//
//   1. --config DIR                       DIR/lpt.ini, DIR/arm7sim.ini
//   2. ARM7JTAG_LPT_INI, ARM7SIM_INI       the file itself, as the user set it
//   3. ARM7JTAG_CONFIG_DIR                 the folder
//   4. beside the program                  the library's own search
//   5. installed tools only:               $XDG_CONFIG_HOME/arm7jtag/ (else
//                                          ~/.config/arm7jtag/), /etc/arm7jtag/
//
// The tool passes a file found in 1, 3 or 5 to the library through the
// variable of step 2 before it loads the library; the library then reads
// that file where it would have read the one beside the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tools {

inline constexpr char kConfigDirVariable[] = "ARM7JTAG_CONFIG_DIR";

// A value of --config: a folder, or, as the option's old spelling, a number
// (decimal or 0x hex) that is the adapter configuration value.
struct ConfigOption {
    std::string folder;
    std::optional<std::uint32_t> adapterValue;
};

// False, with *error set, for a folder that does not exist.
bool ParseConfigOption(const std::string& value, ConfigOption* option, std::string* error);

// Sets the variables of step 2 for the files found (see above). installed:
// the tool runs from an installed tree (its library is not beside it).
// False, with *error set, when a variable cannot be set.
bool LocateConfigFiles(const std::string& folder, bool installed, std::string* error);

// Where each file is taken from, for the user ("" for none found).
std::string ConfigFileInUse(const char* fileName);

}  // namespace tools
