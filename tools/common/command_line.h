// Parsing a tool's command line with CLI11, the same way in every tool:
// --help prints the help text (--version the version line) on stdout and
// ends with status 0; a bad
// argument prints "TOOL: what is wrong" on stderr and ends with status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

namespace tools {

// The tools' exit status.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;         // a command or the connection failed
constexpr int kExitUsage = 2;          // bad arguments: nothing reached the target
constexpr int kExitInterrupted = 130;  // Ctrl-C (128 + SIGINT)

// -1 when the tool goes on, else the status to exit with.
inline int ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), e.what());
        return kExitUsage;
    }
    return -1;
}

}  // namespace tools
