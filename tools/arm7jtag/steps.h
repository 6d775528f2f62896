// The subcommands of one command line, parsed before anything touches the
// target: a bad argument, a missing file or an unknown symbol stops the tool
// with exit code 2 and the target untouched.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/arm7jtag/session.h"

namespace cli {

struct Step {
    std::string name;
    std::function<tools::Status(Session&)> run;
};

// Names that start a subcommand on the command line.
bool IsSubcommand(const std::string& word);
const char* SubcommandSummary();

class StepParser {
public:
    explicit StepParser(const tools::Image* symbols) : symbols_(symbols) {}

    // Parses one subcommand (words[0] is its name). Returns false with *error
    // set on bad arguments; *helpShown when --help printed its text.
    bool Parse(const std::vector<std::string>& words, Step* step, std::string* error, bool* helpShown);

private:
    // *thumb (when given) learns the instruction set of a symbol.
    bool Address(const std::string& text, const char* what, std::uint32_t* value, std::string* error,
                 std::optional<bool>* thumb = nullptr) const;

    const tools::Image* symbols_;
    tools::Image lastImage_;
    bool haveImage_ = false;
};

}  // namespace cli
