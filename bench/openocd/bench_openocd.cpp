// Port accesses and wall time of a 64 KiB read, write and image download:
// this driver on the in-process simulated board against OpenOCD's arm7tdmi
// target on the same simulated board served over remote-bitbang on
// loopback, in one run.
//
// For OpenOCD the accesses are what the bitbang server receives: pin
// writes ('0'..'7') and TDO reads ('R'). Each OpenOCD operation runs in a
// session of its own (init, halt, the operation, shutdown); a session with
// no operation is the baseline taken off each figure. For this driver they
// are the port reads and writes the board sees during the job, and the
// pauses it asked for (simulated time beyond one cycle per access). The
// modelled time prices an access at 1 us and a pause at what it asks for.
//
// The program loads the library in-process: without ARM7JTAG_OBJECT_SCOPE
// it runs itself again with a scope of its own, so that it never meets
// another process's instance guard.
//
//   bench_openocd [openocd-executable]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/openocd/bench_files.h"
#include "bench/openocd/counting_server.h"
#include "bench/openocd/inproc_session.h"
#include "tests/common/in_process_exports.h"
#include "tests/common/openocd_config.h"
#include "tools/common/streamed_write.h"
#include "tools/common/target_crc.h"

namespace {

using benchocd::Counts;
using benchocd::CountingServer;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBytes = 64 * 1024;
constexpr std::uint32_t kAt = 0x10000;
// The work area both drivers borrow for their routines.
constexpr tools::WorkArea kWorkArea{0x80000, 0x800};
constexpr std::uint32_t kFastClock = 20;   // core cycles per port access of the fast board

struct Figure {
    double accesses = 0;  // per KiB
    double ms = 0;
    double pauseMs = 0;  // the whole operation's pauses (this driver only)
    bool ok = false;
    // 1 us per access plus the pauses, per KiB.
    double ModelMsPerKiB() const { return accesses / 1000.0 + pauseMs / (kBytes / 1024); }
};

std::vector<std::uint8_t> Image() { return benchocd::PatternImage(kBytes); }

using benchocd::TempFile;

// The session's log shows the shutdown command carried out.
bool ReachedShutdown(const std::string& log) {
    std::ifstream f(log);
    std::stringstream all;
    all << f.rdbuf();
    return all.str().find("shutdown command invoked") != std::string::npos;
}

// One OpenOCD session with the operation; its counts and wall time.
bool RunOpenocd(const std::string& openocd, benchocd::CountingServer& server, const std::string& opScript, benchocd::Counts* c,
                double* ms) {
    const std::string cfg = TempFile("target.cfg");
    {
        std::ofstream f(cfg);
        f << openocd_config::OpenocdConfig(server.Port(), "disabled");
    }
    const std::string op = TempFile("op.tcl");
    {
        std::ofstream f(op);
        f << opScript << "\n";
    }
    const std::string log = TempFile("openocd.log");
    const std::string cmd =
        "timeout 600 " + openocd + " -f " + cfg + " -c init -c halt -f " + op + " -c shutdown >" + log + " 2>&1";
    server.ExpectSession();
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    *c = server.WaitSession();
    if (rc != 0 && ReachedShutdown(log)) {
        // OpenOCD 0.12 crashes as it exits after a comms-channel download;
        // the job itself and its counts are complete.
        std::fprintf(stderr, "bench_openocd: openocd ended with %d after its shutdown; counted\n", rc);
        return true;
    }
    if (rc != 0) {
        std::fprintf(stderr, "bench_openocd: openocd failed (%d); see %s\n", rc, log.c_str());
        return false;
    }
    return true;
}

Figure OpenocdFigure(const std::string& openocd, benchocd::CountingServer& server, const std::string& opScript,
                     const benchocd::Counts& base, double baseMs) {
    Figure f;
    benchocd::Counts c;
    double ms = 0;
    if (!RunOpenocd(openocd, server, opScript, &c, &ms)) return f;
    f.accesses = static_cast<double>(c.Total() - base.Total()) / (kBytes / 1024);
    f.ms = ms - baseMs;
    f.ok = true;
    return f;
}

// One job of this driver on a fresh session, by the read protocol given
// (0 the described one, 1 the fast one; command 99).
template <typename Start>
Figure OurFigure(Start start, std::uint32_t readProtocol = 0) {
    Figure f;
    if (!benchsession::OpenAndAttach()) return f;
    if (benchsession::Command(JTAG_CMD_READ_PROTOCOL).Put(JTAG_READ_PROTOCOL_MODE, readProtocol).Send().status != 0)
        return f;
    jtagClearLastError();
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    const std::uint64_t c0 = platform::simbind::SimTarget().SystemCycles();
    const auto t0 = Clock::now();
    if (start() != 0) return f;
    const int e = benchsession::WaitForJob();
    f.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const std::uint64_t accesses = platform::simbind::SimPortAccesses() - a0;
    const std::uint64_t cycles = platform::simbind::SimTarget().SystemCycles() - c0;
    f.accesses = static_cast<double>(accesses) / (kBytes / 1024);
    f.pauseMs = static_cast<double>(cycles - accesses * platform::simbind::SimTarget().CyclesPerAccess()) /
                static_cast<double>(platform::simbind::SimTarget().CyclesPerMs());
    f.ok = e == JTAG_JOB_OK;
    return f;
}

// One job of the tools' command API (the streamed download, the on-target
// checksum) on a fresh session of the board, with the fast read protocol
// as the tools ask for it; the job answers whether it did all it should.
template <typename Job>
Figure OurToolFigure(const sim::TargetConfig& board, Job job, std::uint32_t bytes = kBytes) {
    Figure f;
    if (!benchsession::OpenAndAttach(board)) return f;
    tools::JtagClient client(testsupport::InProcessExports());
    if (!client.SetReadProtocol(true)) return f;
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    const std::uint64_t c0 = platform::simbind::SimTarget().SystemCycles();
    const auto t0 = Clock::now();
    f.ok = job(client);
    f.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const std::uint64_t accesses = platform::simbind::SimPortAccesses() - a0;
    const std::uint64_t cycles = platform::simbind::SimTarget().SystemCycles() - c0;
    f.accesses = static_cast<double>(accesses) / (bytes / 1024);
    f.pauseMs = static_cast<double>(cycles - accesses * platform::simbind::SimTarget().CyclesPerAccess()) /
                static_cast<double>(platform::simbind::SimTarget().CyclesPerMs()) * kBytes / bytes;
    return f;
}

// The tools' streamed download of the image at kAt: true when every word
// went through the loader.
bool Streamed(tools::JtagClient& client, const std::vector<std::uint8_t>& image, int pad) {
    tools::StreamOptions options;
    options.pad = pad;
    tools::StreamOutcome outcome;
    const std::uint32_t n = static_cast<std::uint32_t>(image.size());
    const tools::Status s = tools::StreamedWrite(client, kWorkArea, nullptr, kAt, image.data(), n, options, &outcome);
    if (!s || outcome.streamed != n)
        std::fprintf(stderr, "bench_openocd: streamed %u of %u bytes: %s %s\n", outcome.streamed, n,
                     s.message().c_str(), outcome.fallback.c_str());
    return s && outcome.streamed == n;
}

void Row(const char* what, const Figure& ours, const Figure& theirs) {
    if (!ours.ok || !theirs.ok) {
        std::printf("| %-20s | %s |\n", what, !ours.ok ? "this driver failed" : "OpenOCD failed");
        return;
    }
    std::printf("| %-20s | %10.0f | %10.0f | %6.3f | %6.0f | %8.2f | %8.2f | %6.3f | %7.0f | %7.0f |\n", what,
                ours.accesses, theirs.accesses, ours.accesses / theirs.accesses, ours.pauseMs, ours.ModelMsPerKiB(),
                theirs.ModelMsPerKiB(), ours.ModelMsPerKiB() / theirs.ModelMsPerKiB(), ours.ms, theirs.ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchsession::RunWithOwnScope(argv, "bench_openocd")) return 1;
    const std::string openocd = argc > 1 ? argv[1] : "openocd";
    const std::vector<std::uint8_t> image = Image();
    std::vector<std::uint8_t> dest(kBytes);

    const Figure ourRead = OurFigure([&] { return benchsession::StartRead(kAt, dest.data(), kBytes); });
    const Figure ourWrite = OurFigure([&] { return benchsession::StartWrite(kAt, image.data(), kBytes); });
    const Figure ourDownload = OurFigure([&] { return benchsession::StartDownload(kAt, image.data(), kBytes); });
    const Figure ourVerified = OurFigure([&] { return benchsession::StartDownload(kAt, image.data(), kBytes, 1); });
    const Figure ourFastRead = OurFigure([&] { return benchsession::StartRead(kAt, dest.data(), kBytes); }, 1);
    const Figure ourFastVerified =
        OurFigure([&] { return benchsession::StartDownload(kAt, image.data(), kBytes, 1); }, 1);

    sim::TargetConfig fastBoard;
    fastBoard.cycles_per_access = kFastClock;
    const Figure ourStreamed =
        OurToolFigure(sim::TargetConfig{}, [&](tools::JtagClient& c) {
            return Streamed(c, image, tools::StreamPadForClock(sim::Target::kCyclesPerAccess));  // the tools' pick
        });
    const Figure ourStreamedFast = OurToolFigure(fastBoard, [&](tools::JtagClient& c) { return Streamed(c, image, 0); });
    // A longer image shows the stream's cost a word apart from the loader's
    // placing and the core's resume and stop.
    std::vector<std::uint8_t> longImage(4 * kBytes);
    for (std::size_t i = 0; i < longImage.size(); ++i) longImage[i] = image[i % image.size()] ^ static_cast<std::uint8_t>(i >> 16);
    const Figure ourStreamedLong = OurToolFigure(
        fastBoard, [&](tools::JtagClient& c) { return Streamed(c, longImage, 0); },
        static_cast<std::uint32_t>(longImage.size()));
    // The verify of a fast-written image: the CRC routine on the target. A
    // streamed image needs none: the loader answered for the memory it read
    // back (the streamed rows).
    const Figure ourCrcVerified = OurToolFigure(fastBoard, [&](tools::JtagClient& c) {
        return c.Download(kAt, kAt, image.data(), kBytes, false).ok() &&
               tools::VerifyOnTarget(c, kWorkArea, nullptr, kAt, image.data(), kBytes).ok();
    });

    benchocd::CountingServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_openocd: cannot listen on loopback\n");
        return 1;
    }
    const std::string bin = TempFile("image.bin");
    {
        std::ofstream f(bin, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::string words = "write_memory 0x10000 32 {";
    for (std::size_t i = 0; i < image.size(); i += 4) {
        char w[16];
        std::snprintf(w, sizeof w, " 0x%02x%02x%02x%02x", image[i + 3], image[i + 2], image[i + 1], image[i]);
        words += w;
    }
    words += " }";
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%x 0x%x", kAt, static_cast<unsigned>(kBytes));

    benchocd::Counts base;
    double baseMs = 0;
    if (!RunOpenocd(openocd, server, "", &base, &baseMs)) return 1;
    const Figure theirRead =
        OpenocdFigure(openocd, server, "dump_image " + TempFile("read.bin") + " " + hex, base, baseMs);
    const Figure theirWrite = OpenocdFigure(openocd, server, words, base, baseMs);
    const Figure theirDownload = OpenocdFigure(openocd, server, "load_image " + bin + " 0x10000 bin", base, baseMs);
    const Figure theirVerified = OpenocdFigure(
        openocd, server, "load_image " + bin + " 0x10000 bin\nverify_image " + bin + " 0x10000 bin", base, baseMs);

    // OpenOCD's comms-channel download runs its loader in a work area: the
    // same one ours borrows.
    char area[96];
    std::snprintf(area, sizeof area, "sim.cpu configure -work-area-phys 0x%x -work-area-size 0x%x -work-area-backup 1\n",
                  kWorkArea.base, kWorkArea.size);
    const std::string dcc = area + ("arm7_9 dcc_downloads enable\nload_image " + bin + " 0x10000 bin");
    const Figure theirStreamed = OpenocdFigure(openocd, server, dcc, base, baseMs);
    benchocd::CountingServer fastServer(fastBoard);
    if (!fastServer.Start()) return 1;
    benchocd::Counts fastBase;
    double fastBaseMs = 0;
    if (!RunOpenocd(openocd, fastServer, "", &fastBase, &fastBaseMs)) return 1;
    const Figure theirStreamedFast = OpenocdFigure(openocd, fastServer, dcc, fastBase, fastBaseMs);
    const Figure theirCrcVerified = OpenocdFigure(
        openocd, fastServer, area + ("load_image " + bin + " 0x10000 bin\nverify_image " + bin + " 0x10000 bin"),
        fastBase, fastBaseMs);

    std::printf("64 KiB on the simulated ARM7TDMI; port accesses per KiB and wall time (ms)\n");
    std::printf("OpenOCD session baseline (init, halt, shutdown): %llu accesses, %.0f ms, taken off below\n",
                static_cast<unsigned long long>(base.Total()), baseMs);
    std::printf(
        "| operation | ours accesses/KiB | OpenOCD accesses/KiB | ratio | ours pauses (ms) | ours model "
        "ms/KiB | OpenOCD model ms/KiB | ratio | ours wall ms | OpenOCD wall ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    Row("read", ourRead, theirRead);
    Row("read, fast reads", ourFastRead, theirRead);
    Row("write", ourWrite, theirWrite);
    Row("download", ourDownload, theirDownload);
    Row("verified download", ourVerified, theirVerified);
    Row("verified, fast reads", ourFastVerified, theirVerified);
    Row("download (streamed)", ourStreamed, theirStreamed);
    Row("streamed, clock=20", ourStreamedFast, theirStreamedFast);
    Row("streamed 256K, clock=20", ourStreamedLong, theirStreamedFast);
    Row("verified, streamed, clock=20", ourStreamedFast, theirCrcVerified);
    Row("verified, crc, clock=20", ourCrcVerified, theirCrcVerified);
    for (const char* name : {"target.cfg", "op.tcl", "openocd.log", "image.bin", "read.bin"})
        std::remove(TempFile(name).c_str());
    return 0;
}
