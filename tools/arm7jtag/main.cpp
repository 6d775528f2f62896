// arm7jtag — the driver library from a terminal.
//
//   arm7jtag --sim attach download fw.elf --verify break main run wait regs mem 0x8000 64 sysdown
//
// Global options come first, then subcommands that run in order in one
// session. Exit status: 0 success, 1 a command failed (the library's message
// is printed), 2 bad arguments, 128 + the signal's number when a signal
// ended it (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP) after the clean end; after
// a program's semihosting exit, its status (see tools/common/exit_status.h).
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/arm7jtag/completion.h"
#include "tools/arm7jtag/steps.h"
#include "tools/arm7jtag/target_output.h"
#include "tools/common/board_description.h"
#include "tools/common/command_line.h"
#include "tools/common/config_files.h"
#include "tools/common/console.h"
#include "tools/common/exit_status.h"
#include "tools/common/library.h"
#include "tools/common/sim_options.h"
#include "tools/common/version.h"
#include "tools/common/stream_pad.h"
#include "tools/common/work_area.h"

namespace {

using tools::kExitFailed;
using tools::kExitOk;
using tools::kExitUsage;
constexpr std::uint32_t kConfigMax = 0x7F;  // the adapter uses the low 7 bits

struct Globals {
    bool sim = false;
    std::string port = "lpt1";
    std::uint32_t config = 0;
    std::string configFolder;  // --config: a folder (or the adapter value's old spelling)
    std::string library;
    std::vector<std::string> simOptions;
    std::string symbols;
    std::string board;
    bool noProgress = false;
    bool plainReads = false;
    cli::TargetOutputOptions output;
    std::string stackSize;  // --semihosting-stack
};

bool TakesValue(const std::string& option) {
    if (option == "--lpt" || option == "--adapter-config") return true;
    return option == "--port" || option == "--config" || option == "--library" || option == "--sim-opt" ||
           option == "--symbols" || option == "--board" || option == "--semihosting-root" ||
           option == "--semihosting-memory" || option == "--semihosting-cmdline" || option == "--semihosting-stack";
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "arm7jtag: %s\n(try arm7jtag --help)\n", message.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::PrintVersionIfAsked(argc, argv, "arm7jtag")) return kExitOk;
    std::vector<std::string> words(argv + 1, argv + argc);
    std::size_t first = 0;
    while (first < words.size() && !cli::IsSubcommand(words[first])) first += TakesValue(words[first]) ? 2 : 1;
    if (first > words.size()) first = words.size();

    Globals g;
    CLI::App app("arm7jtag: ARM7TDMI JTAG debugging on the parallel-port cable, or on the simulated target",
                 "arm7jtag");
    app.add_flag("--sim", g.sim, "use the simulated target (the -sim library beside this program)");
    app.add_option("--lpt", g.port, "parallel port: lpt1, lpt2 or lpt3 (default lpt1)");
    app.add_option("--port", g.port, "the old spelling of --lpt (accepted)");
    app.add_option("--adapter-config", g.config, "adapter configuration value, 0 to 127 (default 0)");
    app.add_option("--config", g.configFolder,
                   "DIR: the folder of lpt.ini and arm7sim.ini (a number here is the old spelling of "
                   "--adapter-config)")
        ->option_text("DIR");
    app.add_option("--library", g.library, "load this library file instead");
    app.add_option("--sim-opt", g.simOptions, "KEY=VALUE for the simulated target (as ARM7SIM_KEY); implies --sim");
    app.add_option("--board", g.board, "board description: RAM, ROM, flash, work area, byte order (see README)");
    app.add_option("--symbols", g.symbols, "ELF file whose symbols break and clear may name");
    app.add_flag("--no-progress", g.noProgress, "no progress bar for transfers");
    app.add_flag("--plain-reads", g.plainReads, "read memory by the described read protocol, not the fast one");
    app.set_version_flag("--version", tools::VersionLine("arm7jtag"), "print the version and exit");
    app.add_flag("--semihosting", g.output.semihosting,
                 "serve the program's semihosting calls (console, files, exit status) while it runs");
    app.add_option("--semihosting-root", g.output.root, "the folder the program's files are in (default .)");
    app.add_option("--semihosting-memory", g.output.memory,
                   "BASE:SIZE[,...] the program's memory (default: the simulated board's, else all)");
    app.add_option("--semihosting-cmdline", g.output.commandLine, "the command line the program asks for");
    app.add_option("--semihosting-stack", g.stackSize,
                   "SIZE of the stack SYS_HEAPINFO gives the program below the top of its RAM (default 64 KiB)");
    const std::string subcommandHelp = cli::SubcommandSummary();
    app.footer(subcommandHelp);
    if (words.size() == 1 && words[0] == cli::kBashCompletionFlag) {
        std::fputs(cli::BashCompletion(app).c_str(), stdout);
        return kExitOk;
    }
    std::vector<std::string> globalArgs(words.rbegin() + static_cast<std::ptrdiff_t>(words.size() - first),
                                        words.rend());
    try {
        app.parse(globalArgs);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }

    std::string lowered = g.port;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered != "lpt1" && lowered != "lpt2" && lowered != "lpt3") return Usage("--lpt must be lpt1, lpt2 or lpt3");
    tools::ConfigOption configOption;
    if (!g.configFolder.empty()) {
        std::string why;
        if (!tools::ParseConfigOption(g.configFolder, &configOption, &why)) return Usage(why);
        if (configOption.adapterValue) g.config = *configOption.adapterValue;
    }
    if (g.config > kConfigMax) return Usage("--adapter-config must be 0 to 127");
    if (first == words.size()) return Usage("no subcommand given");
    if (!g.stackSize.empty()) {
        const auto size = tools::ParseStackSize(g.stackSize);
        if (!size) return Usage(tools::StackSizeUsage());
        g.output.stackBytes = *size;
    }

    tools::Image symbolImage;
    if (!g.symbols.empty()) {
        tools::Status s = tools::LoadImageFile(g.symbols, 0, &symbolImage);
        if (!s) return Usage(s.message());
        if (!symbolImage.elf) return Usage(g.symbols + " is not an ELF file");
    }

    // Parse every subcommand before touching the target.
    cli::StepParser parser(g.symbols.empty() ? nullptr : &symbolImage);
    std::vector<cli::Step> steps;
    for (std::size_t i = first; i < words.size();) {
        const std::size_t end = cli::SubcommandEnd(words, i);
        std::vector<std::string> segment(words.begin() + static_cast<std::ptrdiff_t>(i),
                                         words.begin() + static_cast<std::ptrdiff_t>(end));
        cli::Step step;
        std::string error;
        bool help = false;
        if (!parser.Parse(segment, &step, &error, &help)) return help ? kExitOk : Usage(error);
        steps.push_back(std::move(step));
        i = end;
    }

    std::string error;
    for (const std::string& o : g.simOptions)
        if (!tools::PassSimOption(o, &error)) return Usage(error);
    if (!g.simOptions.empty()) g.sim = true;
    if (!tools::LocateConfigFiles(configOption.folder, tools::RunsInstalled(), &error)) return Usage(error);
    tools::BoardDescription board;
    if (tools::Status b = tools::LoadBoardDescription(g.board, g.sim, &board); !b) return Usage(b.message());

    tools::Library library;
    std::string path = !g.library.empty() ? g.library : tools::DefaultLibraryPath(g.sim);
    if (!library.Load(path, &error)) {
        std::fprintf(stderr, "arm7jtag: %s\n", error.c_str());
        return kExitFailed;
    }
    tools::InstallInterruptHandler();
    tools::JtagClient client(library.exports());
    cli::Session session(client, stdout, !g.noProgress);
    g.output.simulated = g.sim && g.library.empty();
    g.output.board = tools::BoardRanges(board);
    cli::TargetOutput output(client, g.output, stdout, [&session] { return session.hardware_break(); });
    if (tools::Status checked = output.Check(); !checked) return Usage(checked.message());
    if (g.output.semihosting) session.set_output(&output);
    session.set_board(&board);
    session.set_work_area(tools::ToolWorkArea(board, g.sim));
    session.set_stream(true, tools::BoardStreamPad(g.sim));

    int rc = kExitOk;
    tools::Status s = client.Open(lowered, g.config);
    if (!s) {
        std::fprintf(stderr, "arm7jtag: open %s: %s\n", lowered.c_str(), s.message().c_str());
        return kExitFailed;
    }
    client.SetReadProtocol(!g.plainReads);  // a library without the command reads its own way
    for (cli::Step& step : steps) {
        s = step.run ? step.run(session) : session.Info(library.path());
        std::fflush(stdout);
        if (!s) {
            std::fprintf(stderr, "arm7jtag: %s\n", s.message().c_str());
            rc = tools::Interrupted() ? tools::InterruptExitStatus() : kExitFailed;
            break;
        }
        if (tools::Interrupted()) {
            rc = tools::InterruptExitStatus();
            break;
        }
    }
    // The program's own status, in the 8 bits an exit status keeps.
    if (rc == kExitOk && output.exit_status()) rc = tools::EightBitExitStatus(*output.exit_status());
    // A signal ends the session as its end does: a running transfer was
    // stopped, the patched words go back and the target is left as found.
    if (tools::Interrupted()) std::fprintf(stderr, "arm7jtag: %s: ending the session\n", tools::InterruptName());
    tools::ClearInterrupt();
    s = session.Finish();
    if (!s) {
        std::fprintf(stderr, "arm7jtag: %s\n", s.message().c_str());
        if (rc == kExitOk) rc = kExitFailed;
    }
    return rc;
}
