// What the program on the target prints, at the command line: semihosting
// (--semihosting: the SWI catch, the tool's console and files) and the comms
// channel console (the console subcommand).
//
// The session hands every stop of a running core here first: a semihosting
// call is performed and the program resumed, and the session only sees the
// stops that are the user's (a breakpoint, the program's end).
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/common/dcc_console.h"
#include "tools/common/heap_info.h"
#include "tools/common/host_files.h"
#include "tools/common/image.h"
#include "tools/common/semihosting.h"
#include "tools/common/swi_catch.h"

namespace cli {

struct TargetOutputOptions {
    bool semihosting = false;
    std::string root = ".";   // --semihosting-root
    std::string memory;       // --semihosting-memory; empty: the board's, see SimBoardRanges
    std::string commandLine;  // --semihosting-cmdline
    std::uint32_t stackBytes = tools::kDefaultStackBytes;  // --semihosting-stack
    tools::TargetRanges board;  // the board description's memory (BoardRanges); wins over the simulated board's
    bool simulated = false;   // the simulated board's library
};

class TargetOutput {
public:
    TargetOutput(tools::JtagClient& client, const TargetOutputOptions& options, std::FILE* out,
                 std::function<std::optional<std::uint32_t>()> userHardwareBreak);

    // Checks the options before the target is touched.
    tools::Status Check();

    bool semihosting() const { return options_.semihosting; }
    bool holds_hardware_unit() const { return catch_.holds_hardware_unit(); }

    // Before the core runs (the session halted).
    tools::Status BeforeRun();
    // After a stop (the session halted): *resumed when it was a semihosting
    // call or the program's own SWI, and the core runs again.
    tools::Status AtStop(bool* resumed);
    std::optional<int> exit_status() const { return exit_; }
    // The user's breakpoints, whose saved bytes the program's reads show.
    void add_saved_words(const tools::SavedWords* source) { memory_.add_saved_words(source); }
    // A download: the program whose heap and stack SYS_HEAPINFO places.
    void NoteDownload(const tools::Image& image);
    // Puts the SWI vector back (the core halted).
    tools::Status Disarm();
    // The end of the user's wait: a call waiting for console input gives up
    // then, as it does at Ctrl-C.
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) { deadline_ = deadline; }

private:
    tools::JtagClient& client_;
    TargetOutputOptions options_;
    std::FILE* out_;
    tools::TargetRanges ranges_;
    tools::ProgramMemory program_{ranges_};
    tools::ClientMemory memory_;
    tools::HostFiles files_;
    tools::Semihost semihost_;
    tools::SwiCatch catch_;
    std::optional<int> exit_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace cli
