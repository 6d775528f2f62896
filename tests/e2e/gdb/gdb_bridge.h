// The GDB bridge on the simulated board as the end-to-end tests start it,
// and gdb-multiarch driven by a script of commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process.h"
#include "sim_env.h"

namespace e2egdb {

inline const std::string kServer = ARM7JTAG_GDBSERVER_EXE;
inline constexpr int kStartMs = 20000;
inline constexpr int kGdbMs = 120000;

// The lines every script starts with.
inline constexpr char kScriptStart[] =
    "set pagination off\n"
    "set confirm off\n"
    "set remotetimeout 60\n";

// Starts the bridge with `options` after "--sim --port 0"; the port it
// announces it listens on, or "" when it did not start or said nothing of
// the kind (*line, when given, is what it said).
inline std::string StartBridge(e2e::BackgroundProcess& server, std::vector<std::string> options,
                               std::string* line = nullptr, const e2e::Env& env = e2e::SimBoard()) {
    options.insert(options.begin(), {kServer, "--sim", "--port", "0"});
    if (!server.Start(options, env)) return "";
    const std::string said = server.ReadLine(kStartMs);
    if (line != nullptr) *line = said;
    std::smatch m;
    if (!std::regex_search(said, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) return "";
    return m[1].str();
}

// gdb-multiarch in batch mode over the script, debugging the ELF file.
inline e2e::ProcessResult RunGdb(const std::string& script, const std::string& elf) {
    return e2e::RunProcess({"gdb-multiarch", "-batch", "-nx", "-x", script, elf}, {}, kGdbMs);
}

// A GDB session's script and the file GDB debugs. The script holds the
// lines every script starts with, `setup`, the connection to the bridge,
// then `body`.
struct GdbScript {
    std::string path;        // where the script is written
    std::string setup = "";  // before the connection (GDB's working folder)
    std::string body;        // the session's commands
    std::string elf;         // the file GDB debugs
    int serverMs = 10000;    // how long the bridge may take to end after GDB
};

// One GDB session against the bridge and how the bridge ended after it.
struct GdbRun {
    e2e::ProcessResult gdb;
    std::string all;  // what GDB printed, then its errors
    int serverExit = -1;
    bool serverTimedOut = false;
};

// gdb-multiarch over the script against the bridge `server` (started with
// StartBridge, listening on `port`); then the bridge's end (GDB's detach or
// kill lets it go).
inline GdbRun RunGdbWith(e2e::BackgroundProcess& server, const std::string& port, const GdbScript& s) {
    std::ofstream(s.path) << kScriptStart << s.setup << "target remote 127.0.0.1:" << port << "\n" << s.body;
    GdbRun r;
    r.gdb = RunGdb(s.path, s.elf);
    r.serverExit = server.Wait(s.serverMs, &r.serverTimedOut);
    r.all = r.gdb.out + r.gdb.err;
    return r;
}

// The hexadecimal number that the first group of `pattern` matches in a
// GDB session's output (a failure, and 0xDEADDEAD, where nothing matches).
inline std::uint32_t Hex(const std::string& out, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(pattern))) {
        ADD_FAILURE() << "no match for " << pattern << " in:\n" << out;
        return 0xDEADDEAD;
    }
    return static_cast<std::uint32_t>(std::stoul(m[1].str(), nullptr, 16));
}

}  // namespace e2egdb
