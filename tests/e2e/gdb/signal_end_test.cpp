// Both tools ended by a signal while the target runs with words of theirs
// in its memory (a software breakpoint, the semihosting pattern on the SWI
// vector): what the board holds once the tool has gone, as the simulated
// board writes it when the library lets it go (key "dump").
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "gdb_bridge.h"
#include "process.h"
#include "rsp_client.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;

// The program: it spins at 0; the words at the SWI vector and at the
// breakpoint's address are what the tools patch and must put back.
constexpr std::uint32_t kSpin = 0xEAFFFFFEu;           // b .
constexpr std::uint32_t kSwiVectorWord = 0xE1A00000u;  // mov r0, r0
constexpr std::uint32_t kBreakAddress = 0x40;
constexpr std::uint32_t kBreakWord = 0x11223344u;
constexpr std::size_t kImageWords = 32;
constexpr int kEndMs = 20000;

std::vector<std::uint8_t> Program() {
    std::vector<std::uint32_t> words(kImageWords, 0xE1A00000u);
    words[0] = kSpin;
    words[2] = kSwiVectorWord;
    words[kBreakAddress / 4] = kBreakWord;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

struct BoardState {
    std::string text;  // "tap ...", "core ...", "ram ..."
    std::vector<std::uint8_t> ram;
};

bool ReadDump(const std::string& path, BoardState* state) {
    std::ifstream text(path);
    std::ifstream ram(path + ".ram", std::ios::binary);
    if (!text || !ram) return false;
    std::stringstream t;
    t << text.rdbuf();
    state->text = t.str();
    state->ram.assign(std::istreambuf_iterator<char>(ram), {});
    return true;
}

e2e::Env Board(const std::string& dump) {
    e2e::Env env = e2e::SimBoard();
    env.push_back({"ARM7SIM_RAM", "0:0x10000"});
    env.push_back({"ARM7SIM_REALTIME", "1"});
    env.push_back({"ARM7SIM_DUMP", dump});
    return env;
}

struct Ending {
    int signal;
    const char* name;
};
const Ending kEndings[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

std::string DumpPath(const std::string& tool, const Ending& e) {
    return testing::TempDir() + "signal_end_" + tool + "_" + e.name + ".state";
}

// The words the program had are back, the TAP is parked, the core in the
// state the tool leaves it in.
void ExpectLeftClean(const std::string& dump, const char* core, const std::string& context) {
    BoardState state;
    ASSERT_TRUE(ReadDump(dump, &state)) << context << ": the board was never let go";
    EXPECT_NE(state.text.find("tap Test-Logic-Reset\n"), std::string::npos) << context << "\n" << state.text;
    EXPECT_NE(state.text.find(std::string("core ") + core + "\n"), std::string::npos) << context << "\n" << state.text;
    const std::vector<std::uint8_t> program = Program();
    ASSERT_GE(state.ram.size(), program.size()) << context;
    EXPECT_TRUE(std::equal(program.begin(), program.end(), state.ram.begin()))
        << context << ": a patched word stayed in target memory";
}

TEST(SignalEnd, TheCliPutsBackItsWordsAndLeavesARunningTargetRunning) {
    const std::string image = testing::TempDir() + "signal_end_program.bin";
    const std::vector<std::uint8_t> program = Program();
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    for (const Ending& e : kEndings) {
        const std::string dump = DumpPath("cli", e);
        std::remove(dump.c_str());
        e2e::BackgroundProcess cli;
        ASSERT_TRUE(cli.Start({kCli, "--sim", "--semihosting", "--no-progress", "attach", "download", image,
                               "--address", "0", "break", "0x40", "run", "wait"},
                              Board(dump)));
        std::string line;
        while ((line = cli.ReadLine(kEndMs)) != "running" && !line.empty()) {
        }
        ASSERT_EQ(line, "running") << e.name << ": " << cli.ErrorOutput();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cli.Signal(e.signal);
        EXPECT_TRUE(e2e::EndsWith(cli, 128 + e.signal, kEndMs)) << e.name;
        ExpectLeftClean(dump, "running", std::string("arm7jtag, ") + e.name);
    }
}

// A signal while a download runs: in the library's background worker (the
// download command) or streamed through the comms channel (the default
// where the board has a work area). The transfer is stopped, not finished,
// and the tool ends with the TAP parked.
TEST(SignalEnd, TheCliStopsARunningDownload) {
    constexpr std::uint32_t kAt = 0x100000;
    constexpr std::size_t kBytes = 8u << 20;  // seconds of work for the simulated board
    const struct {
        const char* name;
        const char* how;       // the download's option
        // Its progress line (on stderr), begun once the transfer is under way;
        // none for the stream, signalled a while after the attach instead
        // (the whole stream takes seconds).
        const char* progress;
    } ways[] = {{"library worker", "--no-stream", "download:"}, {"streamed", "--stream-pad=20", nullptr}};
    const std::string image = testing::TempDir() + "signal_end_download.bin";
    std::ofstream(image, std::ios::binary) << std::string(kBytes, 'Z');
    const std::string dump = testing::TempDir() + "signal_end_download.state";
    for (const auto& w : ways) {
        std::remove(dump.c_str());
        e2e::Env env = e2e::SimBoard();
        env.push_back({"ARM7SIM_RAM", "0:0x1000000"});
        env.push_back({"ARM7SIM_DUMP", dump});
        e2e::BackgroundProcess cli;
        ASSERT_TRUE(cli.Start({kCli, "--sim", "attach", "download", image, "--address", std::to_string(kAt), w.how}, env));
        if (w.progress != nullptr) {
            ASSERT_TRUE(cli.WaitForError(w.progress, kEndMs)) << w.name << ": " << cli.ErrorOutput();
        } else {
            std::string line;
            while ((line = cli.ReadLine(kEndMs)).rfind("attached", 0) != 0 && !line.empty()) {
            }
            ASSERT_EQ(line.rfind("attached", 0), 0u) << w.name << ": " << cli.ErrorOutput();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        cli.Signal(SIGTERM);
        EXPECT_TRUE(e2e::EndsWith(cli, 128 + SIGTERM, kEndMs)) << w.name;
        BoardState state;
        ASSERT_TRUE(ReadDump(dump, &state)) << w.name << ": the board was never let go";
        EXPECT_NE(state.text.find("tap Test-Logic-Reset\n"), std::string::npos) << w.name << ": " << state.text;
        ASSERT_GE(state.ram.size(), kAt + kBytes) << w.name;
        EXPECT_EQ(state.ram[kAt], 'Z') << w.name << ": the download had begun";
        EXPECT_EQ(state.ram[kAt + kBytes - 1], 0) << w.name << ": the download was stopped, not finished";
        std::remove((dump + ".ram").c_str());
    }
    std::remove(image.c_str());
}

// The bridge while GDB has the target running: as a detach, --on-detach
// saying what the core is left doing.
TEST(SignalEnd, TheBridgeEndsAsADetach) {
    const struct {
        const char* onDetach;
        const char* core;
    } detaches[] = {{"run", "running"}, {"halt", "debug"}};
    // The program written as GDB writes memory: M addr,length:hex (both in hex).
    const std::vector<std::uint8_t> program = Program();
    std::ostringstream write;
    write << std::hex << "M0," << program.size() << ":";
    for (std::uint8_t b : program) write << (b >> 4) << (b & 0xF);
    for (const auto& d : detaches)
        for (const Ending& e : kEndings) {
            const std::string context = std::string("bridge --on-detach ") + d.onDetach + ", " + e.name;
            const std::string dump = DumpPath(std::string("bridge_") + d.onDetach, e);
            std::remove(dump.c_str());
            e2e::BackgroundProcess server;
            const std::string port =
                e2egdb::StartBridge(server, {"--semihosting", "--on-detach", d.onDetach}, nullptr, Board(dump));
            ASSERT_FALSE(port.empty()) << context << ": " << server.ErrorOutput();
            e2egdb::RspClient gdb;
            ASSERT_TRUE(gdb.Connect(std::stoi(port))) << context;
            ASSERT_EQ(gdb.Request(write.str()), "OK") << context;
            ASSERT_EQ(gdb.Request("Z0,40,4"), "OK") << context;
            gdb.SendRaw(rsp::FramePacket("c"));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            server.Signal(e.signal);
            EXPECT_TRUE(e2e::EndsWith(server, 128 + e.signal, kEndMs)) << context;
            ExpectLeftClean(dump, d.core, context);
        }
}

}  // namespace
