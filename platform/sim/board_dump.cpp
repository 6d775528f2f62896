#include "platform/sim/board_dump.h"

#include <cstdio>
#include <vector>

namespace platform::simbind {

void DumpBoard(sim::Target& target, const std::string& path) {
    const sim::TargetConfig& c = target.Config();
    std::vector<std::uint8_t> ram(c.ram_size);
    if (!target.Mem().PeekBytes(c.ram_base, ram)) ram.clear();
    if (std::FILE* f = std::fopen((path + ".ram").c_str(), "wb")) {
        if (!ram.empty()) std::fwrite(ram.data(), 1, ram.size(), f);
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fprintf(f, "tap %s\ncore %s\nram 0x%08x 0x%zx\n",
                     sim::kTapTransitions[static_cast<int>(target.JtagTap().State())].name,
                     target.InDebug() ? "debug" : "running", static_cast<unsigned>(c.ram_base), ram.size());
        std::fclose(f);
    }
}

}  // namespace platform::simbind
