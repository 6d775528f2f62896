// What the ppdev path costs per port access: the cable's operations through
// the native io half (port table, device lookup, one ioctl per access)
// against a bare loop making the same ioctl system calls. Each access is a
// real system call on a real descriptor; see ppdev_bench_os.h.
#include <unistd.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cable/state.h"
#include "operations.h"
#include "platform/native/ppdev.h"
#include "ppdev_bench_os.h"

namespace {

using cablebench::Clock;
namespace fs = std::filesystem;

Clock::duration Replay(const std::vector<ppdevbench::Ioctl>& calls, int repeats) {
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r)
        for (const ppdevbench::Ioctl& c : calls) {
            std::uint8_t v = c.value;
            ::ioctl(ppdevbench::g_fd, c.request, &v);
        }
    return Clock::now() - start;
}

}  // namespace

int main() {
    // LPT1 as the kernel would list it, in a /proc of our own.
    const fs::path root = fs::temp_directory_path() / ("a7-bench-parport-" + std::to_string(getpid()));
    fs::create_directories(root / "parport0" / "devices");
    std::ofstream(root / "parport0" / "base-addr") << "888\t1912\n";
    std::ofstream(root / "parport0" / "devices" / "active") << "none\n";
    ppdevbench::g_procRoot = root.string();
    if (const char* device = std::getenv("A7_BENCH_PARPORT")) {
        ppdevbench::g_devicePath = device;
        ppdevbench::g_realDevice = true;
    }

    cable::CableResetForTest();
    const cable::OpenResult opened = cable::LptOpen(0);
    fs::remove_all(root);
    if (opened != cable::OpenResult::kCableOk) {
        std::printf("open through ppdev failed (%d)\n", static_cast<int>(opened));
        return 1;
    }
    ppdevbench::g_status = cable::kStatusAdapterReady;

    constexpr int kRepeats = 20000;
    std::printf("CPU per port access through ppdev (%s), library against a bare ioctl loop\n\n",
                ppdevbench::g_devicePath.c_str());
    std::printf("%-28s %8s %12s %12s %8s\n", "operation", "ioctls", "ns/acc lib", "ns/acc bare", "ratio");
    for (const cablebench::Operation& op : cablebench::CableOperations()) {
        if (std::string(op.name).find("fresh") != std::string::npos) continue;
        const cablebench::AccessCost c =
            cablebench::CostAgainstBare(op, kRepeats, ppdevbench::g_capture, ppdevbench::g_ioctls, Replay);
        std::printf("%-28s %8zu %12.2f %12.2f %8.2f\n", op.name, c.calls, c.layerNs, c.bareNs, c.layerNs / c.bareNs);
    }
    std::printf("(goal: ratio <= 2)\n");
    platform::ppdev::ReleaseAll();
    return 0;
}
