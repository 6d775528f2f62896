// Bash completion for arm7jtag, written from the tool's own tables: the
// global options as main declares them, and every subcommand with the
// options its declaration adds (steps.cpp), so the script cannot drift from
// the program. `arm7jtag --bash-completion` prints it; the build installs it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace cli {

inline constexpr char kBashCompletionFlag[] = "--bash-completion";

std::string BashCompletion(const CLI::App& globals);

}  // namespace cli
