// arm7sim-bitbang: the simulated ARM7TDMI target served over the
// remote-bitbang protocol on 127.0.0.1 (or --bind), for OpenOCD and other
// JTAG tools. A client that stops reading its answers is dropped once a
// send has waited kSendDeadlineMs (or what is left of --timeout).
//
// Exit status: 0 after --once, 1 when it cannot listen, 2 for
// bad arguments or a board that cannot be built (a region too large, an
// image that does not load) and when --timeout ends it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "sim/target/config_text.h"
#include "sim/target/real_time_pace.h"
#include "sim/target/target.h"
#include "tools/arm7sim-bitbang/bitbang_session.h"
#include "tools/common/command_line.h"
#include "tools/common/tcp.h"
#include "tools/common/version.h"

namespace {

using tools::kExitFailed;
using tools::kExitOk;
using tools::kExitUsage;
constexpr int kExitTimeLimit = 2;
constexpr std::uint16_t kDefaultPort = 3335;
constexpr int kPollMs = 100;
// While a client is connected the board runs at its own clock, as hardware
// would: the real time between its requests, and a slice at a time while it
// is quiet (also the most one catch-up runs).
constexpr int kQuietSliceMs = 10;
constexpr std::size_t kChunk = 4096;
// How long an answer may wait for the client to read it.
constexpr int kSendDeadlineMs = 10000;

struct Options {
    std::uint16_t port = kDefaultPort;
    std::string bind = tools::kLoopbackAddress;
    bool once = false;
    double timeout_s = 0;
    sim::TargetConfig target;
};

int Usage(const std::string& message) {
    std::fprintf(stderr, "arm7sim-bitbang: %s\n(try arm7sim-bitbang --help)\n", message.c_str());
    return kExitUsage;
}

// Parses argv into *o; returns -1 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options* o) {
    std::string port, timeout;
    std::vector<std::string> images;
    // The board settings, in the order the options are written in README.
    struct Setting {
        const char* key;
        const char* help;
        std::string value;
    } settings[] = {
        // flash first: the on-chip flash sets the RAM to its SRAM, which --ram may change
        {"flash", "am29lv160db@BASE[,protect=SECTORS] or at91sam7s256, then optionally ,file=PATH: the flash", {}},
        {"ram", "BASE:SIZE of the RAM (default 0:0x100000)", {}},
        {"rom", "read-only regions BASE:SIZE[,BASE:SIZE...]", {}},
        {"endian", "byte order: little (default) or big", {}},
        {"irq", "1 fits the periodic IRQ timer", {}},
        {"flashtime", "flash operations N times faster than the data sheet's typical times", {}},
        {"clock", "core cycles per port access (default 1)", {}},
        {"chain", "the JTAG chain from TDO to TDI: arm and IRLEN:IDCODE items, e.g. 8:0x1234567f,arm", {}},
    };
    CLI::App app(
        "arm7sim-bitbang: the simulated ARM7TDMI target over the remote-bitbang protocol on 127.0.0.1 (or --bind)",
        "arm7sim-bitbang");
    app.add_option("--port", port, "TCP port on 127.0.0.1 (default 3335; 0 picks a free one)");
    app.add_option("--bind", o->bind,
                   "listen on this IPv4 address (default 127.0.0.1; the protocol has no authentication)");
    app.add_flag("--once", o->once, "exit when the first client disconnects");
    app.add_option("--timeout", timeout, "exit after this many seconds in any case (default: no limit)");
    for (Setting& s : settings) app.add_option(std::string("--") + s.key, s.value, s.help);
    app.add_option("--image", images, "PATH[@ADDR]: an ELF by its own addresses, a raw binary at ADDR (repeatable)");
    app.set_version_flag("--version", tools::VersionLine("arm7sim-bitbang"), "print the version and exit");
    app.footer("The program prints \"listening on ADDRESS:PORT\" once it accepts clients.");
    if (const int status = tools::ParseCommandLine(app, argc, argv); status >= 0) return status;
    if (!port.empty()) {
        const auto n = base::ParseU32(port);
        if (!n || *n > 0xFFFF) return Usage("bad port '" + port + "'");
        o->port = static_cast<std::uint16_t>(*n);
    }
    if (!timeout.empty()) {
        const auto n = base::ParseU32(timeout);
        if (!n) return Usage("bad timeout '" + timeout + "'");
        o->timeout_s = *n;
    }
    for (const Setting& s : settings)
        if (!s.value.empty() && !sim::ApplyTargetSetting(o->target, s.key, s.value))
            return Usage(std::string("bad option --") + s.key + " " + s.value);
    std::string joined;
    for (const std::string& i : images) joined += (joined.empty() ? "" : ";") + i;
    if (!joined.empty() && !sim::ApplyTargetSetting(o->target, "image", joined))
        return Usage("bad option --image " + joined);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::PrintVersionIfAsked(argc, argv, "arm7sim-bitbang")) return 0;
    Options o;
    const int parsed = ParseOptions(argc, argv, &o);
    if (parsed >= 0) return parsed;
    sim::Target target(o.target);
    if (!target.LoadErrors().empty()) {
        std::fprintf(stderr, "arm7sim-bitbang: %s", target.LoadErrors().c_str());
        return kExitUsage;
    }
    tools::TcpListener listener;
    std::string error;
    if (!listener.Listen(o.bind, o.port, &error)) {
        std::fprintf(stderr, "arm7sim-bitbang: %s\n", error.c_str());
        return kExitFailed;
    }
    tools::WarnIfReachable("arm7sim-bitbang", o.bind, "drive the simulated target's JTAG pins");
    std::printf("listening on %s:%u\n", o.bind.c_str(), listener.port());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto expired = [&] {
        if (o.timeout_s <= 0) return false;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        return d.count() >= o.timeout_s;
    };
    // A send waits kSendDeadlineMs at most, and never past the time limit.
    auto sendDeadlineMs = [&] {
        if (o.timeout_s <= 0) return kSendDeadlineMs;
        const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
        const double left = o.timeout_s * 1000.0 - d.count();
        return left <= 0 ? 0 : left < kSendDeadlineMs ? static_cast<int>(left) : kSendDeadlineMs;
    };
    bitbang::Session session(target);
    std::string replies;
    char buf[kChunk];
    while (!expired()) {
        tools::TcpConnection client = listener.Accept(kPollMs);
        if (!client.open()) continue;
        // One client until it quits ('Q', which OpenOCD sends at every
        // shutdown) or goes away; then the next, unless --once.
        sim::RealTimePace pace(target.CyclesPerMs(), kQuietSliceMs);
        while (!expired()) {
            const long n = client.Receive(buf, sizeof buf, kQuietSliceMs);
            // The board runs the real time it waited at its own clock; the
            // requests' own cycles are part of the next wait's.
            target.RunSystemCycles(pace.Take());
            pace.Ran();
            if (n == 0) continue;
            pace.Spent(static_cast<std::uint64_t>(n) * target.CyclesPerAccess());
            if (n < 0) break;  // the client went away
            replies.clear();
            const bool more = session.Feed(buf, static_cast<std::size_t>(n), replies);
            client.set_send_deadline_ms(sendDeadlineMs());
            if (!replies.empty() && !client.SendAll(replies.data(), replies.size())) {
                if (client.SendTimedOut())
                    std::fprintf(stderr, "arm7sim-bitbang: the client read none of its answers for %d ms: dropped\n",
                                 client.send_deadline_ms());
                break;  // as if the client had gone
            }
            if (!more) break;
        }
        if (o.once) return kExitOk;
    }
    std::fprintf(stderr, "arm7sim-bitbang: time limit reached\n");
    return kExitTimeLimit;
}
