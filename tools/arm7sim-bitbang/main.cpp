// arm7sim-bitbang: the simulated ARM7TDMI target served over the
// remote-bitbang protocol on 127.0.0.1, for OpenOCD and other JTAG tools.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/target/config_text.h"
#include "sim/target/target.h"
#include "tools/arm7sim-bitbang/bitbang_session.h"
#include "tools/arm7sim-bitbang/tcp.h"
#include "tools/common/version.h"

namespace {

constexpr std::uint16_t kDefaultPort = 3335;
constexpr int kPollMs = 100;
// While the client is quiet the board keeps running, as hardware would:
// each quiet slice of wall time is the same span of simulated time.
constexpr int kQuietSliceMs = 10;
constexpr std::size_t kChunk = 4096;

const char kUsage[] =
    "usage: arm7sim-bitbang [options]\n"
    "  --port N              TCP port on 127.0.0.1 (default 3335; 0 picks a free one)\n"
    "  --once                exit when the first client disconnects\n"
    "  --timeout SECONDS     exit after this long in any case (default: no limit)\n"
    "  --ram BASE:SIZE       RAM region (default 0:0x100000)\n"
    "  --rom BASE:SIZE[,..]  read-only regions\n"
    "  --endian little|big   byte order\n"
    "  --image PATH[@ADDR]   load an ELF, or a raw binary at ADDR (repeatable)\n"
    "  --irq 0|1             fit the periodic IRQ timer\n"
    "  --version             print the version and exit\n"
    "The program prints \"listening on 127.0.0.1:PORT\" once it accepts clients.\n";

struct Options {
    std::uint16_t port = kDefaultPort;
    bool once = false;
    double timeout_s = 0;
    sim::TargetConfig target;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    std::string images;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--once") {
            o.once = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fprintf(stderr, "arm7sim-bitbang: bad argument '%s'\n%s", arg.c_str(), kUsage);
            return false;
        }
        const std::string key = arg.substr(2), value = argv[++i];
        std::uint32_t n = 0;
        if (key == "port") {
            if (!sim::ParseNumber(value, &n) || n > 0xFFFF) {
                std::fprintf(stderr, "arm7sim-bitbang: bad port '%s'\n", value.c_str());
                return false;
            }
            o.port = static_cast<std::uint16_t>(n);
        } else if (key == "timeout") {
            if (!sim::ParseNumber(value, &n)) {
                std::fprintf(stderr, "arm7sim-bitbang: bad timeout '%s'\n", value.c_str());
                return false;
            }
            o.timeout_s = n;
        } else {
            std::string v = value;
            if (key == "image") v = images = images.empty() ? value : images + ";" + value;
            if (!sim::ApplyTargetSetting(o.target, key, v)) {
                std::fprintf(stderr, "arm7sim-bitbang: bad option --%s %s\n%s", key.c_str(),
                             value.c_str(), kUsage);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::PrintVersionIfAsked(argc, argv, "arm7sim-bitbang")) return 0;
    Options o;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!ParseOptions(argc, argv, o)) return 1;
    sim::Target target(o.target);
    if (!target.LoadErrors().empty()) {
        std::fprintf(stderr, "arm7sim-bitbang: %s", target.LoadErrors().c_str());
        return 1;
    }
    bitbang::Listener listener;
    if (!listener.Open(o.port)) {
        std::fprintf(stderr, "arm7sim-bitbang: cannot listen on 127.0.0.1:%u\n", o.port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", listener.Port());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto expired = [&] {
        if (o.timeout_s <= 0) return false;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        return d.count() >= o.timeout_s;
    };
    bitbang::Session session(target);
    std::string replies;
    char buf[kChunk];
    while (!expired()) {
        bitbang::Connection client = listener.Accept(kPollMs);
        if (!client.Valid()) continue;
        bool quit = false;
        while (!expired()) {
            const long n = client.Receive(buf, sizeof buf, kQuietSliceMs);
            if (n == 0) {
                target.AdvanceMs(kQuietSliceMs);
                continue;
            }
            if (n < 0) break;  // the client went away
            replies.clear();
            quit = !session.Feed(buf, static_cast<std::size_t>(n), replies);
            if (!replies.empty() && !client.SendAll(replies.data(), replies.size())) break;
            if (quit) break;
        }
        if (quit || o.once) return 0;
    }
    std::fprintf(stderr, "arm7sim-bitbang: time limit reached\n");
    return 2;
}
