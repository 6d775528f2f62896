// Port accesses of a 64 KiB download and of 64 KiB reads (both protocols)
// on each cable kind and on a chain with a second device, measured on the
// simulated board answering as that cable and chain. The library's open
// reads them from an lpt.ini this program writes beside itself (and
// removes). The per-KiB figure is the difference between a 64 KiB and a
// 16 KiB transfer over 48 KiB, so the fixed cost of a transfer drops out.
//
// What the figures are judged against (bench/RESULTS.md, "Memory transfers:
// cost model and phases"): on the adapter the download takes the fast
// bracket; a plain cable takes the bit-banged path everywhere, so its
// download costs what the adapter's slow write costs (measured here too),
// and its fast reads what the fast read protocol costs on the port alone.
// A second device adds one bypass bit to every data scan and its IR length
// to every instruction scan: three accesses per bit.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "engine/transfer.h"
#include "platform/platform.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/library_reset.h"

namespace {

constexpr std::int32_t kShort = 16 * 1024;
constexpr std::int32_t kLong = 64 * 1024;
constexpr double kKiBs = (kLong - kShort) / 1024.0;
constexpr std::uint32_t kAt = 0x10000;

std::string IniPath() {
    char path[4096] = {};
    if (!platform::HostProgramPath(path, sizeof path)) return {};
    std::string s(path);
    return s.substr(0, s.rfind(platform::PathSeparator()) + 1) + "lpt.ini";
}

struct Setup {
    const char* name;
    const char* ini;  // lpt.ini's lines
    sim::CableKind cable;
    const char* chain;  // the board's chain
};

bool StartSession(const Setup& s, std::int32_t reads) {
    if (std::FILE* f = std::fopen(IniPath().c_str(), "w")) {
        std::fputs(s.ini, f);
        std::fclose(f);
    }
    testsupport::ResetEngineAndCableForTest();
    platform::simbind::BindingConfig binding;
    binding.target.ram_size = 4u << 20;
    binding.target.cable = s.cable;
    if (!sim::ParseChainText(s.chain, &binding.target.chain)) return false;
    platform::simbind::RecreateSimTarget(binding);
    if (engine::OpenSession(cable::kInterfaceLpt, 0, 0) != 0) return false;
    cable::SetReadProtocol(reads);
    return engine::TargetAttach() == 0;
}

enum class Op { Download, SlowWrite, Read, FastRead };

// Port accesses of one transfer of length bytes on a fresh session; -1 when
// it failed.
long Accesses(const Setup& s, Op op, std::int32_t length) {
    if (!StartSession(s, op == Op::FastRead ? cable::kReadsFast : cable::kReadsDescribed)) return -1;
    static std::vector<std::uint8_t> buffer(kLong, 0x5A);
    const std::uint64_t before = platform::simbind::SimPortAccesses();
    std::int32_t r = 0;
    switch (op) {
        case Op::Download: r = engine::TargetWriteMem(kAt, buffer.data(), length, 4, 0); break;
        case Op::SlowWrite: r = engine::WriteMemory(kAt, length, buffer.data(), 4, false); break;
        case Op::Read:
        case Op::FastRead: r = engine::TargetReadMem(kAt, buffer.data(), length); break;
    }
    if (r != 0) return -1;
    return static_cast<long>(platform::simbind::SimPortAccesses() - before);
}

double PerKiB(const Setup& s, Op op) {
    const long a = Accesses(s, op, kShort), b = Accesses(s, op, kLong);
    return a < 0 || b < 0 ? -1 : (b - a) / kKiBs;
}

}  // namespace

int main() {
    const Setup setups[] = {
        {"adapter", "", sim::CableKind::Adapter, "arm"},
        {"wiggler", "cable=wiggler\n", sim::CableKind::Wiggler, "arm"},
        {"arm-jtag", "cable=arm-jtag\n", sim::CableKind::ArmJtag, "arm"},
        {"dlc5", "cable=dlc5\n", sim::CableKind::Dlc5, "arm"},
        {"adapter, 8-bit-IR device nearest TDO", "chain=8:0x1234567f,arm\n", sim::CableKind::Adapter,
         "8:0x1234567f,arm"},
        {"wiggler, 8-bit-IR device nearest TDO", "cable=wiggler\nchain=8:0x1234567f,arm\n", sim::CableKind::Wiggler,
         "8:0x1234567f,arm"},
    };
    std::printf("port accesses per KiB (64 KiB less 16 KiB, over 48 KiB)\n");
    std::printf("%-40s %12s %12s %12s %12s\n", "cable / chain", "download", "slow write", "read", "read (fast)");
    double solo[2][4] = {};
    int row = 0;
    for (const Setup& s : setups) {
        const double v[4] = {PerKiB(s, Op::Download), PerKiB(s, Op::SlowWrite), PerKiB(s, Op::Read),
                             PerKiB(s, Op::FastRead)};
        std::printf("%-40s %12.0f %12.0f %12.0f %12.0f\n", s.name, v[0], v[1], v[2], v[3]);
        // The chain rows against the same cable alone: adapter (row 0), wiggler (row 1).
        if (row == 0 || row == 1)
            for (int i = 0; i < 4; ++i) solo[row][i] = v[i];
        if (row >= 4) {
            const double* base = solo[row - 4];
            std::printf("%-40s %11.1f%% %11.1f%% %11.1f%% %11.1f%%\n", "  against the ARM alone",
                        100.0 * (v[0] / base[0] - 1), 100.0 * (v[1] / base[1] - 1), 100.0 * (v[2] / base[2] - 1),
                        100.0 * (v[3] / base[3] - 1));
        }
        ++row;
    }
    std::remove(IniPath().c_str());
    return 0;
}
