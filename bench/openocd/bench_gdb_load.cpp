// GDB's load of a 64 KiB image: gdb-multiarch through this driver's bridge
// (arm7jtag-gdbserver's packet handling and the library in this process,
// on the in-process simulated board) against gdb-multiarch through
// OpenOCD's own GDB server on the same simulated board served over
// remote-bitbang, in one run.
//
// Port accesses as in bench_openocd: the board's port reads and writes for
// this driver, the bitbang characters for OpenOCD. A GDB session that
// connects and leaves without loading is the baseline taken off each side.
//
//   bench_gdb_load [openocd-executable [gdb-executable]]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/in_process_exports.h"
#include "tests/common/openocd_config.h"
#include "bench/openocd/counting_server.h"
#include "bench/openocd/inproc_session.h"
#include "tools/arm7jtag-gdbserver/gdb_server.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/common/jtag_client.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBytes = 64 * 1024;
constexpr std::uint32_t kAt = 0x10000;
constexpr int kOpenocdStartSeconds = 30;

std::string TempFile(const std::string& name) { return "/tmp/a7bench-" + std::to_string(getpid()) + "-" + name; }

// The image as GDB loads it: one loadable section of kBytes at kAt, made
// from the raw bytes by objcopy.
std::string WriteImage() {
    std::vector<std::uint8_t> bytes(kBytes);
    std::uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    const std::string bin = TempFile("image.bin");
    {
        std::ofstream f(bin, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string elf = TempFile("image.elf");
    char at[16];
    std::snprintf(at, sizeof at, "0x%x", kAt);
    const std::string cmd = std::string(A7_OBJCOPY) + " -I binary -O elf32-littlearm -B arm --rename-section .data=.text," +
                            "alloc,load,contents --change-section-address .text=" + at + " " + bin + " " + elf;
    return std::system(cmd.c_str()) == 0 ? elf : std::string();
}

// gdb-multiarch in batch mode: connect, the commands, then `last`.
int RunGdb(const std::string& gdb, const std::string& elf, std::uint16_t port, const std::string& commands,
           const std::string& last) {
    std::ostringstream cmd;
    cmd << "timeout 600 " << gdb << " -nx -batch -ex 'set architecture armv4t' -ex 'target remote 127.0.0.1:" << port
        << "' " << commands << " -ex '" << last << "' " << elf << " >" << TempFile("gdb.log") << " 2>&1";
    return std::system(cmd.str().c_str());
}

struct Figure {
    double accesses = 0;  // whole session
    double ms = 0;
    bool ok = false;
};

// One GDB session through this driver's bridge on a fresh board.
Figure Ours(const std::string& gdb, const std::string& elf, const std::string& commands) {
    Figure f;
    if (!benchsession::OpenAndAttach()) return f;
    tools::JtagClient client(testsupport::InProcessExports());
    client.SetReadProtocol(true);  // as arm7jtag-gdbserver does
    if (!client.Open("lpt1", 0) || !client.Attach(false)) return f;
    gdb::GdbTarget target(client);
    gdb::GdbServer server(target, gdb::ServerOptions{gdb::DetachAction::Halt, false});
    tools::TcpListener listener;
    std::string error;
    if (!listener.Listen(0, &error)) return f;
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    const auto t0 = Clock::now();
    std::thread peer([&] { f.ok = RunGdb(gdb, elf, listener.port(), commands, "detach") == 0; });
    tools::TcpConnection tcp = listener.Accept(60000, &error);
    if (tcp.open()) {
        gdb::Connection connection(std::move(tcp), false);
        (void)server.Serve(connection);
    }
    peer.join();
    f.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    f.accesses = static_cast<double>(platform::simbind::SimPortAccesses() - a0);
    return f;
}

std::uint16_t FreePort() {
    tools::TcpListener l;
    std::string error;
    return l.Listen(0, &error) ? l.port() : 0;
}

bool WaitForLine(const std::string& path, const std::string& text) {
    const auto until = Clock::now() + std::chrono::seconds(kOpenocdStartSeconds);
    while (Clock::now() < until) {
        std::ifstream f(path);
        std::stringstream all;
        all << f.rdbuf();
        if (all.str().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One GDB session through OpenOCD's GDB server; it ends OpenOCD.
Figure Theirs(const std::string& openocd, const std::string& gdb, benchocd::CountingServer& server,
              const std::string& elf, const std::string& commands) {
    Figure f;
    const std::uint16_t gdbPort = FreePort();
    const std::string cfg = TempFile("target.cfg");
    {
        std::ofstream c(cfg);
        c << openocd_config::OpenocdConfig(server.Port(), std::to_string(gdbPort));
    }
    const std::string log = TempFile("openocd.log");
    std::remove(log.c_str());
    server.ExpectSession();
    const std::string cmd = "timeout 600 " + openocd + " -f " + cfg + " -c init -c halt >" + log + " 2>&1 &";
    if (std::system(cmd.c_str()) != 0 || !WaitForLine(log, "for gdb connections")) {
        std::fprintf(stderr, "bench_gdb_load: openocd did not start; see %s\n", log.c_str());
        return f;
    }
    const auto t0 = Clock::now();
    // GDB calls the end of the connection that the shutdown brings an error.
    (void)RunGdb(gdb, elf, gdbPort, commands, "monitor shutdown");
    const benchocd::Counts c = server.WaitSession();
    f.ok = c.Total() != 0;
    f.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    f.accesses = static_cast<double>(c.Total());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchsession::RunWithOwnScope(argv, "bench_gdb_load")) return 1;
    const std::string openocd = argc > 1 ? argv[1] : "openocd";
    const std::string gdb = argc > 2 ? argv[2] : "gdb-multiarch";
    const std::string elf = WriteImage();
    if (elf.empty()) {
        std::fprintf(stderr, "bench_gdb_load: cannot make the image with %s\n", A7_OBJCOPY);
        return 1;
    }
    const std::string load = "-ex load";

    const Figure ourBase = Ours(gdb, elf, "");
    const Figure ourLoad = Ours(gdb, elf, load);
    benchocd::CountingServer server;
    if (!server.Start()) return 1;
    const Figure theirBase = Theirs(openocd, gdb, server, elf, "");
    const Figure theirLoad = Theirs(openocd, gdb, server, elf, load);
    if (!ourBase.ok || !ourLoad.ok || !theirBase.ok || !theirLoad.ok) {
        std::fprintf(stderr, "bench_gdb_load: a session failed (ours %d %d, OpenOCD %d %d); see %s\n", ourBase.ok,
                     ourLoad.ok, theirBase.ok, theirLoad.ok, TempFile("gdb.log").c_str());
        return 1;
    }
    constexpr double kKiB = kBytes / 1024.0;
    const double ours = (ourLoad.accesses - ourBase.accesses) / kKiB;
    const double theirs = (theirLoad.accesses - theirBase.accesses) / kKiB;
    std::printf("gdb load of 64 KiB at 0x%x; baselines (connect, leave): ours %.0f, OpenOCD %.0f accesses\n", kAt,
                ourBase.accesses, theirBase.accesses);
    std::printf("| operation | ours accesses/KiB | OpenOCD accesses/KiB | ratio | ours wall ms | OpenOCD wall ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    std::printf("| gdb load | %.0f | %.0f | %.3f | %.0f | %.0f |\n", ours, theirs, ours / theirs,
                ourLoad.ms - ourBase.ms, theirLoad.ms - theirBase.ms);
    for (const char* name : {"target.cfg", "openocd.log", "image.elf", "image.bin", "gdb.log"}) std::remove(TempFile(name).c_str());
    return 0;
}
