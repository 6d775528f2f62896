// The flash subcommand: flash info | erase ADDR LEN | erase --all |
// write FILE [--address A] [--no-verify].
#pragma once

#include "tools/arm7jtag/steps.h"

namespace cli {

inline constexpr const char* kFlashCommand = "flash";

StepBuilder DeclareFlash(CLI::App& app);

}  // namespace cli
