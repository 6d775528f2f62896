// Where a streamed download's port accesses go: the tools' streamed write of
// 64 KiB into the in-process simulated board, each library command the
// tools send (and each status read) booked by its code, so the loader's
// fixed cost (registers, work area, resume and stop, answers) shows beside
// the stream itself. One board a run, its clock (core cycles per port
// access) from the first argument: clock=1 is the default board's, 20 a
// fast core's.
//
//   bench_stream_phases [clock] [pad]   (defaults: 20 and 0)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "bench/openocd/inproc_session.h"
#include "tests/common/in_process_exports.h"
#include "tools/common/streamed_write.h"

namespace {

constexpr std::uint32_t kBytes = 64 * 1024;
constexpr std::uint32_t kAt = 0x10000;
constexpr tools::WorkArea kWorkArea{0x80000, 0x800};

struct Booked {
    std::uint64_t calls = 0, accesses = 0;
};
std::map<int, Booked> gByCode;  // command code; -1: status reads

void ARM7JTAG_CALL CountingEntry(void* in, void* out) {
    std::int32_t code = 0;
    std::memcpy(&code, static_cast<const std::uint8_t*>(in) + JTAG_IN_CODE, 4);
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    Dll_Jtag_Entry(in, out);
    Booked& b = gByCode[code];
    ++b.calls;
    b.accesses += platform::simbind::SimPortAccesses() - a0;
}

int ARM7JTAG_CALL CountingStatus(int which) {
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    const int r = getDbgStatus(which);
    Booked& b = gByCode[-1];
    ++b.calls;
    b.accesses += platform::simbind::SimPortAccesses() - a0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchsession::RunWithOwnScope(argv, "bench_stream_phases")) return 1;
    sim::TargetConfig board;
    board.cycles_per_access = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    tools::StreamOptions options;
    options.pad = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!benchsession::OpenAndAttach(board)) {
        std::fprintf(stderr, "bench_stream_phases: open and attach failed\n");
        return 1;
    }
    tools::Exports exports = testsupport::InProcessExports();
    exports.entry = &CountingEntry;
    exports.dbg_status = &CountingStatus;
    tools::JtagClient client(exports);
    if (!client.SetReadProtocol(true)) return 1;
    std::vector<std::uint8_t> image(kBytes);
    std::uint32_t x = 12345;
    for (auto& b : image) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    gByCode.clear();
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    tools::StreamOutcome outcome;
    const tools::Status s = tools::StreamedWrite(client, kWorkArea, nullptr, kAt, image.data(), kBytes, options, &outcome);
    const std::uint64_t total = platform::simbind::SimPortAccesses() - a0;
    std::printf("clock=%u pad=%d: %s, streamed %u, fast write %u, %s, ended at pad %d%s%s\n", board.cycles_per_access,
                options.pad, s ? "ok" : s.message().c_str(), outcome.streamed, outcome.written,
                outcome.lost ? "words lost" : "none lost", outcome.pad, outcome.fallback.empty() ? "" : ": ",
                outcome.fallback.c_str());
    std::printf("| command | calls | accesses | per KiB |\n|---|---:|---:|---:|\n");
    for (const auto& [code, b] : gByCode)
        std::printf("| %s | %llu | %llu | %.0f |\n", code < 0 ? "status" : std::to_string(code).c_str(),
                    static_cast<unsigned long long>(b.calls), static_cast<unsigned long long>(b.accesses),
                    b.accesses / (kBytes / 1024.0));
    std::printf("| total | | %llu | %.0f |\n", static_cast<unsigned long long>(total), total / (kBytes / 1024.0));
    return s ? 0 : 1;
}
