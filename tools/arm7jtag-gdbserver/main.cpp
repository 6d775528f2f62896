// arm7jtag-gdbserver — GDB's remote protocol on 127.0.0.1 (or --bind),
// over the driver.
//
//   arm7jtag-gdbserver --sim --port 3333
//   gdb-multiarch -ex 'target remote 127.0.0.1:3333' fw.elf
//
// At start the interface is opened and the target attached (halted, PC 0),
// or with --attach-in-place halted where the running program is.
// "detach" removes the breakpoints and, by default, lets the target run;
// "kill" removes them and releases the target (system down). The server ends
// when GDB goes, unless --persist keeps it listening for the next one.
// SIGINT, SIGTERM and SIGHUP end it as a detach does (exit status 128 + the
// signal's number); a second signal ends it at once.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

#include "tools/arm7jtag-gdbserver/gdb_server.h"
#include "tools/common/board_description.h"
#include "tools/common/command_line.h"
#include "tools/common/config_files.h"
#include "tools/common/console.h"
#include "tools/common/library.h"
#include "tools/common/sim_options.h"
#include "tools/common/unit_client.h"
#include "tools/common/version.h"
#include "tools/common/work_area.h"

namespace {

using tools::kExitFailed;
using tools::kExitOk;
using tools::kExitUsage;
constexpr std::uint16_t kDefaultPort = 3333;
constexpr int kDoormanPollMs = 100;

}  // namespace

int main(int argc, char** argv) {
    if (tools::PrintVersionIfAsked(argc, argv, "arm7jtag-gdbserver")) return kExitOk;
    bool sim = false, bigEndian = false, persist = false, verbose = false, plainReads = false;
    unsigned port = kDefaultPort;
    std::string lpt = "lpt1", library, onDetach = "run", bind = tools::kLoopbackAddress;
    std::uint32_t config = 0;
    std::string configText;
    std::vector<std::string> simOptions;
    bool semihosting = false;
    std::string semihostingMemory, semihostingStack, dcc = "raw";
    std::string boardFile;

    CLI::App app("arm7jtag-gdbserver: the GDB remote protocol on 127.0.0.1 (or --bind) for an ARM7TDMI target",
                 "arm7jtag-gdbserver");
    app.add_flag("--sim", sim, "use the simulated target (the -sim library beside this program)");
    app.add_option("--port", port, "TCP port on 127.0.0.1 (default 3333; 0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", bind,
                   "listen on this IPv4 address (default 127.0.0.1; the protocol has no authentication)");
    app.add_option("--lpt", lpt, "parallel port: lpt1, lpt2 or lpt3 (default lpt1)");
    app.add_option("--adapter-config", config, "adapter configuration value, 0 to 127 (default 0)")
        ->check(CLI::Range(0, 127));
    app.add_option("--config", configText,
                   "DIR: the folder of lpt.ini and arm7sim.ini (a number here is the old spelling of "
                   "--adapter-config)")
        ->option_text("DIR");
    app.add_option("--library", library, "load this library file instead");
    app.add_option("--sim-opt", simOptions, "KEY=VALUE for the simulated target (as ARM7SIM_KEY); implies --sim");
    app.add_flag("--big-endian", bigEndian, "the target is big-endian");
    app.add_option("--board", boardFile, "board description: RAM, ROM, flash, work area, byte order (see README)");
    app.add_option("--on-detach", onDetach, "what detach leaves: run (default), halt or sysdown")
        ->check(CLI::IsMember({"run", "halt", "sysdown"}));
    app.add_flag("--persist", persist, "keep listening after GDB has gone");
    bool attachInPlace = false;
    app.add_flag("--attach-in-place", attachInPlace,
                 "halt the running program where it is (PC kept) instead of attaching at PC 0");
    app.add_flag("--verbose", verbose, "log every packet to stderr");
    app.add_flag("--plain-reads", plainReads, "read memory by the described read protocol, not the fast one");
    bool noVerify = false, verifyLoads = false;
    app.add_flag("--no-verify", noVerify, "do not check what GDB writes into memory");
    app.add_flag("--verify-loads", verifyLoads,
                 "check GDB's load too (runs of 4096 bytes and more), not only its smaller writes");
    app.set_version_flag("--version", tools::VersionLine("arm7jtag-gdbserver"), "print the version and exit");
    app.add_flag("--semihosting", semihosting,
                 "serve the program's semihosting calls; its console and files are GDB's (File-I/O)");
    app.add_option("--semihosting-memory", semihostingMemory,
                   "BASE:SIZE[,...] the program's memory (default: the simulated board's, else all)");
    app.add_option("--semihosting-stack", semihostingStack,
                   "SIZE of the stack SYS_HEAPINFO gives the program below the top of its RAM (default 64 KiB)");
    app.add_option("--dcc", dcc, "comms channel output to GDB's console: raw (default), debugmsgs or off")
        ->check(CLI::IsMember({"raw", "debugmsgs", "off"}));
    if (const int status = tools::ParseCommandLine(app, argc, argv); status >= 0) return status;
    for (char& c : lpt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lpt != "lpt1" && lpt != "lpt2" && lpt != "lpt3") {
        std::fprintf(stderr, "arm7jtag-gdbserver: --lpt must be lpt1, lpt2 or lpt3\n");
        return kExitUsage;
    }
    std::uint32_t stackBytes = tools::kDefaultStackBytes;
    if (!semihostingStack.empty()) {
        const auto size = tools::ParseStackSize(semihostingStack);
        if (!size) {
            std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", tools::StackSizeUsage().c_str());
            return kExitUsage;
        }
        stackBytes = *size;
    }
    std::string error;
    tools::ConfigOption configOption;
    if (!configText.empty() && !tools::ParseConfigOption(configText, &configOption, &error)) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
        return kExitUsage;
    }
    if (configOption.adapterValue) config = *configOption.adapterValue;
    if (config > 127) {
        std::fprintf(stderr, "arm7jtag-gdbserver: --adapter-config must be 0 to 127\n");
        return kExitUsage;
    }
    for (const std::string& o : simOptions) {
        if (!tools::PassSimOption(o, &error)) {
            std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
            return kExitUsage;
        }
        sim = true;
    }
    tools::BoardDescription board;
    if (tools::Status b = tools::LoadBoardDescription(boardFile, sim, &board); !b) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", b.message().c_str());
        return kExitUsage;
    }

    if (!tools::LocateConfigFiles(configOption.folder, tools::RunsInstalled(), &error)) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
        return kExitUsage;
    }
    tools::InstallInterruptHandler();
    tools::Library lib;
    std::string path = !library.empty() ? library : tools::DefaultLibraryPath(sim);
    if (!lib.Load(path, &error)) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
        return kExitFailed;
    }
    tools::JtagClient client(lib.exports());
    // No bar for the bridge's transfers; a signal stops one through the library.
    tools::ProgressBar signalBreak(stderr, false);
    client.set_observer(&signalBreak);
    tools::Status s = client.Open(lpt, config);
    if (s) client.SetReadProtocol(!plainReads);  // a library without the command reads its own way
    // The board description may say the target is big-endian.
    if (s) s = attachInPlace ? tools::HaltInPlace(client, bigEndian || board.big_endian(), nullptr)
                             : client.Attach(bigEndian || board.big_endian());
    if (!s) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", s.message().c_str());
        return kExitFailed;
    }

    tools::TcpListener listener;
    if (!listener.Listen(bind, static_cast<std::uint16_t>(port), &error)) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
        return kExitFailed;
    }
    tools::WarnIfReachable("arm7jtag-gdbserver", bind, "control the target");
    std::printf("listening on %s:%u\n", bind.c_str(), static_cast<unsigned>(listener.port()));
    std::fflush(stdout);

    gdb::GdbTarget target(client);
    target.set_verify_writes(!noVerify);
    target.set_verify_loads(verifyLoads && !noVerify);
    target.set_halt_in_place(attachInPlace);
    target.set_work_area(tools::ToolWorkArea(board, sim));
    gdb::ServerOptions options;
    options.verbose = verbose;
    options.onDetach = onDetach == "halt"      ? gdb::DetachAction::Halt
                       : onDetach == "sysdown" ? gdb::DetachAction::SysDown
                                               : gdb::DetachAction::Run;
    gdb::GdbServer server(target, options);
    gdb::OutputOptions outputOptions;
    outputOptions.semihosting = semihosting;
    outputOptions.memory = semihostingMemory;
    outputOptions.simulated = sim && library.empty();
    outputOptions.board = tools::BoardRanges(board);
    outputOptions.stackBytes = stackBytes;
    tools::DccFraming framing = tools::DccFraming::Raw;
    if (tools::ParseDccFraming(dcc, &framing))
        outputOptions.dcc = framing;
    else
        outputOptions.dcc.reset();
    gdb::GdbOutput output(
        client, outputOptions,
        [&server](const std::string& request, gdb::FileIoReply* reply) { return server.FileIoCall(request, reply); },
        [&target] { return target.hardware_break(); });
    if (tools::Status checked = output.Check(); !checked) {
        std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", checked.message().c_str());
        return kExitUsage;
    }
    target.add_saved_words(output.saved_words());
    output.add_saved_words(target.breakpoints());
    server.set_output(&output);
    gdb::GdbFlash flash(tools::FlashContext{client, board, &target.breaks()});
    server.set_flash(&flash);
    do {
        tools::TcpConnection tcp = listener.Accept(-1, &error);
        if (tools::Interrupted()) {  // no GDB: the target is left as a detach leaves it
            if (s = server.Detach(); !s) std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", s.message().c_str());
            break;
        }
        if (!tcp.open()) {
            std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", error.c_str());
            return kExitFailed;
        }
        // One GDB at a time: another that connects meanwhile is told at once
        // that the server is busy, and the first is served on.
        std::atomic<bool> serving{true};
        std::thread doorman([&] {
            while (serving) {
                tools::TcpConnection other = listener.Accept(kDoormanPollMs);
                if (!other.open()) continue;
                std::fprintf(stderr, "arm7jtag-gdbserver: another GDB connected; told it the server is busy\n");
                gdb::TurnAway(other);
            }
        });
        gdb::Connection connection(std::move(tcp), verbose);
        gdb::GdbServer::Outcome outcome = server.Serve(connection);
        serving = false;
        doorman.join();
        if (outcome == gdb::GdbServer::Outcome::Signalled) break;
        std::printf("%s\n", outcome == gdb::GdbServer::Outcome::Detached ? "GDB detached"
                            : outcome == gdb::GdbServer::Outcome::Killed ? "GDB killed the session"
                                                                         : "GDB disconnected");
        std::fflush(stdout);
    } while (persist);
    if (!tools::Interrupted()) return kExitOk;
    std::printf("%s: breakpoints removed, target left as on detach\n", tools::InterruptName());
    std::fflush(stdout);
    return tools::InterruptExitStatus();
}
