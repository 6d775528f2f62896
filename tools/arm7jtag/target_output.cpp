#include "tools/arm7jtag/target_output.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "tools/common/library.h"

namespace cli {

using tools::Status;

namespace {

// The simulated board's RAM when nothing configures it.
constexpr const char* kSimDefaultRam = "0:0x100000";

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A key of the simulated board's configuration as the board reads it: the
// environment wins over the ini file.
std::string SimKey(const std::string& key) {
    std::string upper;
    for (char c : key) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* v = std::getenv(("ARM7SIM_" + upper).c_str())) return v;
    const char* ini = std::getenv("ARM7SIM_INI");
    std::ifstream in(ini != nullptr ? std::string(ini) : tools::ExecutableFolder() + "arm7sim.ini");
    std::string line, value;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find_first_of("#;"));
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && Trim(line.substr(0, eq)) == key) value = Trim(line.substr(eq + 1));
    }
    return value;
}

}  // namespace

tools::TargetRanges DefaultRanges(bool simulated) {
    tools::TargetRanges ranges;
    if (!simulated) return ranges;
    std::string ram = SimKey("ram");
    if (ram.empty() || !tools::ParseRanges(ram, &ranges)) tools::ParseRanges(kSimDefaultRam, &ranges);
    std::string rom = SimKey("rom");
    if (!rom.empty()) tools::ParseRanges(rom, &ranges);
    return ranges;
}

TargetOutput::TargetOutput(tools::JtagClient& client, const TargetOutputOptions& options, std::FILE* out,
                           std::function<std::optional<std::uint32_t>()> userHardwareBreak)
    : client_(client),
      options_(options),
      out_(out),
      memory_(client),
      files_(memory_, options.root, out, stderr, stdin),
      semihost_(memory_, files_, ranges_, stderr),
      catch_(client, ranges_, std::move(userHardwareBreak)) {
    semihost_.set_command_line(options.commandLine);
}

Status TargetOutput::Check() {
    if (!options_.semihosting) return Status::Ok();
    if (!files_.ok()) return Status::Fail("--semihosting-root: " + options_.root + " is not a folder");
    if (options_.memory.empty()) {
        ranges_ = DefaultRanges(options_.simulated);
    } else if (!tools::ParseRanges(options_.memory, &ranges_)) {
        return Status::Fail("--semihosting-memory: expected BASE:SIZE[,BASE:SIZE...], got " + options_.memory);
    }
    return Status::Ok();
}

Status TargetOutput::BeforeRun() {
    if (!options_.semihosting || exit_) return Status::Ok();
    return catch_.Arm();
}

Status TargetOutput::AtStop(bool* resumed) {
    *resumed = false;
    if (!options_.semihosting || exit_) return Status::Ok();
    bool served = false;
    Status s = catch_.Serve(semihost_, true, &served, &exit_);
    std::fflush(out_);
    *resumed = served && !exit_ && s.ok();
    return s;
}

Status TargetOutput::Disarm() { return catch_.Disarm(); }

}  // namespace cli
