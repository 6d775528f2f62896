// Wall time of a user's jobs on the simulated board, this driver's tools
// against OpenOCD 0.12 over arm7sim-bitbang, each a program of its own as a
// user runs it, median of 5 runs taken in turn:
//   - attach, download crc32.elf, break at its end, run, wait
//     (arm7jtag --sim) against load_image, bp, resume, wait_halt;
//   - GDB's continue to a hardware breakpoint (the session with it less
//     the same session without it), through arm7jtag-gdbserver --sim and
//     through OpenOCD's GDB server.
// Both boards run in real time at their clock. Wall times depend on the
// machine's load.
//
//   bench_user_jobs [openocd [gdb-multiarch]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/openocd_config.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
const std::string kFirmware = std::string(A7_FIRMWARE_DIR) + "/crc32.elf";
constexpr const char* kDone = "0x20";  // the firmware's end marker

std::string TempFile(const std::string& name) { return "/tmp/a7jobs-" + std::to_string(getpid()) + "-" + name; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A server started in the background; its port from its first line
// ("listening on 127.0.0.1:N"); it ends with its client.
struct Server {
    FILE* pipe = nullptr;
    int port = 0;
    bool Start(const std::string& cmd) {
        pipe = popen(cmd.c_str(), "r");
        char line[256] = {};
        if (pipe == nullptr || std::fgets(line, sizeof line, pipe) == nullptr) return false;
        const std::string l(line);
        const std::size_t colon = l.rfind(':');
        port = colon == std::string::npos ? 0 : std::atoi(l.c_str() + colon + 1);
        return port > 0;
    }
    ~Server() {
        if (pipe != nullptr) pclose(pipe);
    }
};

double Timed(const std::string& cmd) {
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (rc != 0) std::fprintf(stderr, "bench_user_jobs: exit %d: %s\n", rc, cmd.c_str());
    return ms;
}

// OpenOCD's configuration in a file of this run's; its path.
std::string OpenocdConfigFile(int bitbangPort, const std::string& gdbPort) {
    const std::string path = TempFile("target.cfg");
    std::ofstream(path) << openocd_config::OpenocdConfig(bitbangPort, gdbPort);
    return path;
}

std::string Quiet() { return " >" + TempFile("out.log") + " 2>&1"; }

double OurRunWait() {
    return Timed(std::string(A7_CLI) + " --sim --no-progress attach download " + kFirmware + " break " + kDone +
                 " run wait" + Quiet());
}

double TheirRunWait(const std::string& openocd) {
    Server bb;
    if (!bb.Start(std::string(A7_BITBANG) + " --port 0 --once")) return -1;
    const std::string cfg = OpenocdConfigFile(bb.port, "disabled");
    return Timed(openocd + " -f " + cfg + " -c init -c halt -c 'load_image " + kFirmware + "' -c 'bp " + kDone +
                 " 4 hw' -c resume -c 'wait_halt 10000' -c shutdown" + Quiet());
}

std::string GdbSession(const std::string& gdb, const std::string& port, bool withContinue, const std::string& last) {
    return gdb + " -nx -batch -ex 'set architecture armv4t' -ex 'target remote 127.0.0.1:" + port +
           "' -ex load -ex 'hbreak *" + kDone + "'" + (withContinue ? " -ex continue" : "") +
           (last.empty() ? "" : " -ex '" + last + "'") + " " + kFirmware + Quiet();
}

double OurGdb(const std::string& gdb, bool withContinue) {
    Server s;
    if (!s.Start(std::string(A7_GDBSERVER) + " --sim --port 0")) return -1;
    return Timed(GdbSession(gdb, std::to_string(s.port), withContinue, ""));
}

double TheirGdb(const std::string& openocd, const std::string& gdb, bool withContinue) {
    Server bb;
    if (!bb.Start(std::string(A7_BITBANG) + " --port 0 --once")) return -1;
    // OpenOCD's GDB port, apart from other runs' by the process id.
    const std::string gdbPort = std::to_string(20000 + getpid() % 20000);
    const std::string cfg = OpenocdConfigFile(bb.port, gdbPort);
    const std::string log = TempFile("openocd.log");
    std::remove(log.c_str());
    if (std::system((openocd + " -f " + cfg + " -c init -c halt >" + log + " 2>&1 &").c_str()) != 0) return -1;
    for (int i = 0; i < 500; ++i) {
        std::ifstream f(log);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (all.find("for gdb connections") != std::string::npos) break;
        usleep(10000);
    }
    // GDB calls the end of the connection that the shutdown brings an error.
    const double ms = Timed(GdbSession(gdb, gdbPort, withContinue, "monitor shutdown") + " || true");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string openocd = argc > 1 ? argv[1] : "openocd";
    const std::string gdb = argc > 2 ? argv[2] : "gdb-multiarch";
    const std::string scope = "bench_user_jobs_" + std::to_string(getpid());
    setenv("ARM7JTAG_OBJECT_SCOPE", scope.c_str(), 1);  // the tools load the library
    std::vector<double> ours, theirs, ourWith, ourWithout, theirWith, theirWithout;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(OurRunWait());
        theirs.push_back(TheirRunWait(openocd));
        ourWith.push_back(OurGdb(gdb, true));
        theirWith.push_back(TheirGdb(openocd, gdb, true));
        ourWithout.push_back(OurGdb(gdb, false));
        theirWithout.push_back(TheirGdb(openocd, gdb, false));
    }
    const double ourCont = Median(ourWith) - Median(ourWithout), theirCont = Median(theirWith) - Median(theirWithout);
    std::printf("median of %d runs in turn, wall ms\n", kRuns);
    std::printf("| job | ours | OpenOCD | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| attach, download crc32.elf, break, run, wait | %.0f | %.0f | %.2f |\n", Median(ours),
                Median(theirs), Median(ours) / Median(theirs));
    std::printf("| GDB continue to a hardware breakpoint | %.0f | %.0f | %.2f |\n", ourCont, theirCont,
                ourCont / theirCont);
    std::printf("| (GDB session without the continue) | %.0f | %.0f | %.2f |\n", Median(ourWithout),
                Median(theirWithout), Median(ourWithout) / Median(theirWithout));
    for (const char* name : {"target.cfg", "out.log", "openocd.log"}) std::remove(TempFile(name).c_str());
    return 0;
}
