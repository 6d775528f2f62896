// Where arm7jtag finds lpt.ini and arm7sim.ini: --config DIR and
// ARM7JTAG_CONFIG_DIR, passed on to the library and its simulated board, and
// the old spellings of --lpt and of the adapter value. What the files say is
// seen on the target: lpt.ini moves the port the library opens (the board's
// adapter answers only at its own port), arm7sim.ini sizes the board's RAM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "process.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kServer = ARM7JTAG_GDBSERVER_EXE;
constexpr int kTimeoutMs = 60000;
// No file from the environment: the search alone decides.
const e2e::Env kNoFiles = {{"ARM7SIM_INI", ""}, {"ARM7JTAG_LPT_INI", ""}, {"ARM7JTAG_CONFIG_DIR", ""}};

std::string Folder(const std::string& name, const std::string& lptIni, const std::string& simIni) {
    const std::string dir = testing::TempDir() + "config_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!lptIni.empty()) std::ofstream(dir + "/lpt.ini") << lptIni;
    if (!simIni.empty()) std::ofstream(dir + "/arm7sim.ini") << simIni;
    return dir;
}

e2e::ProcessResult Cli(std::vector<std::string> args, e2e::Env env = kNoFiles) {
    args.insert(args.begin(), {kCli, "--sim", "--no-progress"});
    return e2e::RunProcess(args, env, kTimeoutMs);
}

struct Case {
    const char* name;
    std::vector<std::string> args;  // "DIR" is the case's folder
    bool throughVariable;           // the folder in ARM7JTAG_CONFIG_DIR instead of --config
    int exitCode;
    const char* message;  // in stderr, or "" for none expected
};

TEST(CliConfig, FilesFoundThroughTheOptionAndTheVariableReachTheLibrary) {
    // The port moved to 0x2BC: the board's adapter answers there only when
    // the board is moved too.
    const std::string moved = Folder("moved", "lpt1=2bc\n", "");
    // A board of 64 KiB RAM: memory above it is not there.
    const std::string small = Folder("small", "", "ram=0:0x10000\n");
    const Case cases[] = {
        {"lpt.ini from --config", {"--config", "DIR", "info"}, false, 1, "open lpt1:"},
        {"lpt.ini from --config, board moved too",
         {"--config", "DIR", "--sim-opt", "port=0x2bc", "attach"},
         false,
         0,
         ""},
        {"lpt.ini from the variable", {"info"}, true, 1, "open lpt1:"},
        {"lpt.ini from the variable, board moved too", {"--sim-opt", "port=0x2bc", "attach"}, true, 0, ""},
        {"arm7sim.ini from --config",
         {"--config", "DIR", "attach", "mem", "0x20000", "16"},
         false,
         1,
         "some errors occur  when reading bus"},
        {"arm7sim.ini from the variable",
         {"attach", "mem", "0x20000", "16"},
         true,
         1,
         "some errors occur  when reading bus"},
        {"arm7sim.ini within the RAM", {"--config", "DIR", "attach", "mem", "0x8000", "16"}, false, 0, ""},
        {"no such folder", {"--config", "/nonexistent/arm7jtag", "info"}, false, 2, "--config: no folder"},
        {"old spelling of --adapter-config", {"--config", "5", "info"}, false, 0, ""},
        {"adapter value out of range", {"--adapter-config", "200", "info"}, false, 2, "0 to 127"},
        {"old spelling of --lpt", {"--port", "LPT1", "info"}, false, 0, ""},
        {"--lpt checked", {"--lpt", "lpt4", "info"}, false, 2, "--lpt must be lpt1, lpt2 or lpt3"},
    };
    for (const Case& c : cases) {
        const bool lpt = std::string(c.name).find("lpt.ini") != std::string::npos;
        const std::string& dir = lpt ? moved : small;
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "DIR" ? dir : a);
        e2e::Env env = kNoFiles;
        if (c.throughVariable) env.push_back({"ARM7JTAG_CONFIG_DIR", dir});
        const e2e::ProcessResult r = Cli(args, env);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out << r.err;
        if (*c.message != '\0') {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        }
    }
}

// The user's own ARM7SIM_INI wins over the folder of the variable; --config
// wins over both.
TEST(CliConfig, TheOptionWinsOverTheVariablesAndANamedFileOverTheFolder) {
    const std::string small = Folder("small2", "", "ram=0:0x10000\n");
    const std::string large = Folder("large2", "", "ram=0:0x100000\n");
    const std::vector<std::string> read = {"attach", "mem", "0x20000", "16"};
    e2e::Env named = {{"ARM7SIM_INI", large + "/arm7sim.ini"}, {"ARM7JTAG_CONFIG_DIR", small}};
    EXPECT_EQ(Cli(read, named).exitCode, 0);
    std::vector<std::string> withOption = {"--config", small};
    withOption.insert(withOption.end(), read.begin(), read.end());
    EXPECT_EQ(Cli(withOption, named).exitCode, 1);
}

// The bridge searches the same way: the port its lpt.ini moves is where it
// opens, and nothing answers there, so it ends before it listens.
TEST(CliConfig, TheBridgeTakesTheSameFolder) {
    const std::string moved = Folder("bridge", "lpt1=2bc\n", "");
    const e2e::ProcessResult r =
        e2e::RunProcess({kServer, "--sim", "--port", "0", "--config", moved}, kNoFiles, kTimeoutMs);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("listening"), std::string::npos) << r.out;
    const e2e::ProcessResult bad =
        e2e::RunProcess({kServer, "--sim", "--port", "0", "--config", "/nonexistent/arm7jtag"}, kNoFiles, kTimeoutMs);
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_NE(bad.err.find("--config: no folder"), std::string::npos) << bad.err;
}

}  // namespace
