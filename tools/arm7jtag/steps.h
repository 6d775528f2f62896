// The subcommands of one command line, parsed before anything touches the
// target: a bad argument, a missing file or an unknown symbol stops the tool
// with exit code 2 and the target untouched.
//
// Every subcommand is one row of the table in steps.cpp: its name, the
// synopsis and summary that --help shows, and a declaration of its options
// that hands back the builder of its step. Help, the recognition of
// subcommand names on the command line and the parsing all come from there.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/arm7jtag/session.h"

namespace CLI {
class App;
}

namespace cli {

struct Step {
    std::string name;
    std::function<tools::Status(Session&)> run;  // null for info, which the caller runs
};

// What a step builder may consult: the symbols of --symbols, or of the last
// ELF downloaded earlier on the same command line.
class StepContext {
public:
    explicit StepContext(const tools::Image* symbols) : symbols_(symbols) {}

    // An address or a symbol's value. *thumb (when given) learns the
    // instruction set of a function symbol.
    bool Address(const std::string& text, const char* what, std::uint32_t* value, std::string* error,
                 std::optional<bool>* thumb = nullptr) const;
    // The program whose symbols and mapping symbols apply (null if none).
    const tools::Image* Program() const { return haveImage_ ? &lastImage_ : symbols_; }
    void RememberProgram(const tools::Image& image);

private:
    const tools::Image* symbols_;
    tools::Image lastImage_;
    bool haveImage_ = false;
};

// Turns the parsed values of one subcommand into its step; false with
// *error set when a value is bad.
using StepBuilder = std::function<bool(StepContext& context, Step* step, std::string* error)>;

struct Subcommand {
    const char* name;
    const char* synopsis;  // as --help shows it
    const char* summary;
    // Declares the options and arguments on app; the builder reads them
    // once app has parsed the words.
    StepBuilder (*declare)(CLI::App& app);
};

std::span<const Subcommand> Subcommands();

// Names that start a subcommand on the command line.
bool IsSubcommand(const std::string& word);
// One past the last word of the subcommand that starts at words[i].
std::size_t SubcommandEnd(const std::vector<std::string>& words, std::size_t i);
// The subcommand part of --help.
std::string SubcommandSummary();

class StepParser {
public:
    explicit StepParser(const tools::Image* symbols) : context_(symbols) {}

    // Parses one subcommand (words[0] is its name). Returns false with *error
    // set on bad arguments; *helpShown when --help printed its text.
    bool Parse(const std::vector<std::string>& words, Step* step, std::string* error, bool* helpShown);

private:
    StepContext context_;
};

}  // namespace cli
