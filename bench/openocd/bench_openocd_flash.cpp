// 64 KiB erased, programmed and verified in the simulated board's flash:
// the tools' default path (tools/common/flash: the CFI and EFC routines in
// the work area fed through the comms channel, their checksums or the CRC
// routine as the verify) on the in-process board
// against OpenOCD's own flash drivers (`flash write_image erase` with a
// work area, then `verify_image`) on the same board over remote-bitbang,
// with the same clock= and flashtime=.
//
// Counted as in bench_openocd: port accesses (ours: the board's port reads
// and writes; OpenOCD's: pin writes and TDO reads, a session with no
// operation taken off), and the modelled time: 1 us per access, plus the
// board time that passed without accesses (ours: the pauses the library
// asked for; OpenOCD's: the quiet time between its requests). The flash's
// own busy time is in both, as the accesses or the quiet time that carried
// the board through it. The physical limit beside them is the larger of the
// part's own typical time for the job and our fastest download of 64 KiB.
//
//   bench_openocd_flash [openocd-executable | -]   (-: ours alone)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/openocd/bench_files.h"
#include "bench/openocd/counting_server.h"
#include "bench/openocd/inproc_session.h"
#include "sim/target/config_text.h"
#include "tests/common/in_process_exports.h"
#include "tests/common/openocd_config.h"
#include "tools/common/board_description.h"
#include "tools/common/flash/flash_set.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBytes = 64 * 1024;
constexpr std::uint32_t kClock = 20;     // a 20 MHz core behind a 1 us port access
constexpr std::uint32_t kFlashTime = 1;  // the data sheets' typical times

struct Board {
    const char* name;
    std::string settings;  // board keys, for the board and the tools alike
    std::uint32_t at;      // where the 64 KiB go (one erase block or whole pages)
    std::string openocdBank;
    double partMs;  // the part's own typical time for the job (data sheet)
};

std::string Common() { return "clock=" + std::to_string(kClock) + "\nflashtime=" + std::to_string(kFlashTime) + "\n"; }

const Board kBoards[] = {
    // Am29LV160DB: one 64 KiB sector erased (0.7 s typical), 32 768 words
    // programmed (11 us typical each, the simulated part's figure).
    {"flash program (cfi)", "ram=0:0x100000\nflash=am29lv160db@0x00100000\nwork-area=0x80000:0x8000\n" + Common(),
     0x00110000,
     "flash bank sim.flash cfi 0x00100000 0x200000 2 2 sim.cpu\n"
     "sim.cpu configure -work-area-phys 0x80000 -work-area-size 0x8000 -work-area-backup 0\n",
     700.0 + 32768 * 0.011},
    // AT91SAM7S256: 256 pages written, each erased first by the controller
    // (about 6 ms each with the erase).
    {"flash program (efc)", "ram=0:0x100000\nflash=at91sam7s256\nwork-area=0x200000:0x8000\n" + Common(), 0x00110000,
     "flash bank sim.efc at91sam7 0 0 0 0 sim.cpu 0 0 0 0 0 0 0 18432\n"
     "sim.cpu configure -work-area-phys 0x200000 -work-area-size 0x8000 -work-area-backup 0\n",
     256 * 6.0},
};

struct Figure {
    double accesses = 0;  // per KiB
    double pauseMs = 0;   // the whole job
    double wallMs = 0;
    bool ok = false;
    std::string error;
    std::vector<double> phases;  // ours: accesses/KiB of probe, erase, program, put-back, verify
    double ModelMsPerKiB() const { return accesses / 1000.0 + pauseMs / (kBytes / 1024); }
};

std::vector<std::uint8_t> Image() { return benchocd::PatternImage(kBytes); }

using benchocd::TempFile;

bool ConfigOf(const std::string& settings, sim::TargetConfig* config) {
    std::istringstream lines(settings);
    std::string line, key, value;
    while (std::getline(lines, line))
        if (sim::SplitSettingLine(line, &key, &value) && !sim::ApplyTargetSetting(*config, key, value) &&
            key != "work-area")
            return false;
    return true;
}

// The tools' path on the in-process board: what `arm7jtag flash write` does.
Figure Ours(const Board& b, const std::vector<std::uint8_t>& image) {
    Figure f;
    const std::string file = TempFile("board.ini");
    std::ofstream(file) << b.settings;
    tools::BoardDescription board;
    platform::simbind::BindingConfig binding;
    if (tools::Status s = tools::BoardDescription::FromFile(file, &board);
        !s || !ConfigOf(b.settings, &binding.target)) {
        f.error = s ? "the simulated board does not take these keys" : s.message();
        return f;
    }
    testsupport::ResetLibraryForTest();
    platform::simbind::RecreateSimTarget(binding);
    tools::JtagClient client(testsupport::InProcessExports());
    if (!client.Open("lpt1", 0) || !client.Attach(false)) {
        f.error = "open/attach failed (is the board built?)";
        return f;
    }
    (void)client.SetReadProtocol(true);
    tools::FlashSet flash(tools::FlashContext{client, board, nullptr});
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    const std::uint64_t c0 = platform::simbind::SimTarget().SystemCycles();
    const auto t0 = Clock::now();
    // The writer's steps for one piece that fills its erase blocks: probe,
    // erase (unless page writes erase), program, verify; each one's accesses.
    tools::FlashDriver* d = nullptr;
    std::vector<std::uint64_t> marks{a0};
    auto mark = [&marks] { marks.push_back(platform::simbind::SimPortAccesses()); };
    tools::Status s = flash.DriverAt(b.at, &d, true);
    mark();
    if (s && !d->ProgramErases()) s = d->Erase(b.at, kBytes);
    mark();
    if (s) s = d->Program(b.at, image.data(), kBytes);
    mark();
    if (d != nullptr) {
        const tools::Status finished = d->Finish();
        if (s) s = finished;
    }
    mark();
    if (s) s = d->Verify(b.at, image.data(), kBytes);
    mark();
    for (std::size_t i = 1; i < marks.size(); ++i)
        f.phases.push_back(static_cast<double>(marks[i] - marks[i - 1]) / (kBytes / 1024));
    f.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const std::uint64_t accesses = platform::simbind::SimPortAccesses() - a0;
    const std::uint64_t cycles = platform::simbind::SimTarget().SystemCycles() - c0;
    f.accesses = static_cast<double>(accesses) / (kBytes / 1024);
    f.pauseMs = static_cast<double>(cycles - accesses * kClock) /
                static_cast<double>(platform::simbind::SimTarget().CyclesPerMs());
    f.ok = s.ok();
    f.error = s.message();
    return f;
}

// One OpenOCD session: init, halt, the script, shutdown.
bool RunOpenocd(const std::string& openocd, benchocd::CountingServer& server, const std::string& bank,
                const std::string& script, benchocd::Counts* c, double* ms) {
    const std::string cfg = TempFile("target.cfg");
    std::ofstream(cfg) << openocd_config::OpenocdConfig(server.Port(), "disabled") << bank;
    const std::string op = TempFile("op.tcl");
    std::ofstream(op) << script << "\n";
    const std::string log = TempFile("openocd.log");
    const std::string cmd =
        "timeout 1200 " + openocd + " -f " + cfg + " -c init -c halt -f " + op + " -c shutdown >" + log + " 2>&1";
    server.ExpectSession();
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    *c = server.WaitSession();
    if (rc != 0) std::fprintf(stderr, "bench_openocd_flash: openocd failed (%d); see %s\n", rc, log.c_str());
    return rc == 0;
}

Figure Theirs(const std::string& openocd, const Board& b, const std::string& bin) {
    Figure f;
    sim::TargetConfig config;
    if (!ConfigOf(b.settings, &config)) {
        f.error = "the simulated board does not take these keys";
        return f;
    }
    benchocd::CountingServer server(config, benchocd::CountingServer::Pace::Modelled);
    if (!server.Start()) {
        f.error = "cannot listen on loopback";
        return f;
    }
    benchocd::Counts base, c;
    double baseMs = 0, ms = 0;
    char at[16];
    std::snprintf(at, sizeof at, "0x%x", b.at);
    if (!RunOpenocd(openocd, server, b.openocdBank, "flash probe 0", &base, &baseMs) ||
        !RunOpenocd(openocd, server, b.openocdBank,
                    "flash probe 0\nflash write_image erase " + bin + " " + at + " bin\nverify_image " + bin + " " +
                        at + " bin",
                    &c, &ms)) {
        f.error = "OpenOCD failed";
        return f;
    }
    f.accesses = static_cast<double>(c.Total() - base.Total()) / (kBytes / 1024);
    f.pauseMs = static_cast<double>(c.quietMs) - static_cast<double>(base.quietMs);
    f.wallMs = ms - baseMs;
    f.ok = true;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchsession::RunWithOwnScope(argv, "bench_openocd_flash")) return 1;
    const std::string openocd = argc > 1 ? argv[1] : "openocd";
    const std::vector<std::uint8_t> image = Image();
    const std::string bin = TempFile("image.bin");
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), kBytes);

    // The physical limit's other half: our fastest download of the same bytes.
    double downloadMsPerKiB = 0;
    {
        benchsession::OpenAndAttach();
        const std::uint64_t a0 = platform::simbind::SimPortAccesses();
        if (benchsession::StartDownload(0x10000, image.data(), kBytes) == 0 &&
            benchsession::WaitForJob() == JTAG_JOB_OK)
            downloadMsPerKiB =
                static_cast<double>(platform::simbind::SimPortAccesses() - a0) / 1000.0 / (kBytes / 1024);
    }

    std::printf("64 KiB erased, programmed and verified; clock=%u, flashtime=%u; per KiB\n", kClock, kFlashTime);
    std::printf(
        "| operation | ours accesses/KiB | OpenOCD accesses/KiB | ours model ms/KiB | OpenOCD model ms/KiB | ratio | "
        "limit ms/KiB | ours / limit | ours wall ms | OpenOCD wall ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Board& b : kBoards) {
        const Figure ours = Ours(b, image);
        const Figure theirs = ours.ok && openocd != "-" ? Theirs(openocd, b, bin) : Figure{};
        // The part's time runs on the board's microsecond while an access is
        // kClock cycles and 1 us of the model: at clock=20 both are 20 cycles.
        const double partModelMs =
            b.partMs * static_cast<double>(platform::simbind::SimTarget().CyclesPerUs()) / kClock;
        const double limit = std::max(partModelMs / (kBytes / 1024), downloadMsPerKiB);
        if (ours.ok && openocd == "-") {  // ours alone, for quick looks
            std::printf("| %s | %.0f | - | %.2f | - | - | %.2f | %.2f | %.0f | - |\n", b.name, ours.accesses,
                        ours.ModelMsPerKiB(), limit, ours.ModelMsPerKiB() / limit, ours.wallMs);
        } else if (!ours.ok || !theirs.ok) {
            std::printf("| %s | %s |\n", b.name, (!ours.ok ? "ours failed: " + ours.error : theirs.error).c_str());
            continue;
        } else {
            std::printf("| %s | %.0f | %.0f | %.2f | %.2f | %.3f | %.2f | %.2f | %.0f | %.0f |\n", b.name, ours.accesses,
                    theirs.accesses, ours.ModelMsPerKiB(), theirs.ModelMsPerKiB(),
                    ours.ModelMsPerKiB() / theirs.ModelMsPerKiB(), limit, ours.ModelMsPerKiB() / limit, ours.wallMs,
                    theirs.wallMs);
        }
        std::printf(
            "|   ours by step (accesses/KiB) | probe %.0f, erase %.0f, program %.0f, put-back %.0f, verify %.0f |\n",
            ours.phases[0], ours.phases[1], ours.phases[2], ours.phases[3], ours.phases[4]);
    }
    for (const char* name : {"target.cfg", "op.tcl", "openocd.log", "image.bin", "board.ini"})
        std::remove(TempFile(name).c_str());
    return 0;
}
