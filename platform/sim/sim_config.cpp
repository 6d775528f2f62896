// Settings of the simulated target: arm7sim.ini beside the host program,
// then the ARM7SIM_... environment variables, which win.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_binding.h"
#include "sim/target/config_text.h"

namespace platform::simbind {
namespace {

constexpr const char* kIniName = "arm7sim.ini";
constexpr const char* kEnvPrefix = "ARM7SIM_";
constexpr std::size_t kPathBuffer = 4096;

// Every key the binding knows; each is also an environment variable
// ARM7SIM_<KEY in upper case>. flash comes before ram: the on-chip flash
// sets the RAM to its SRAM, and a ram= of its own wins over that.
constexpr const char* kKeys[] = {"flash", "ram",      "rom",       "endian", "image", "irq",   "port",  "fault",
                                 "sense", "wait",     "realtime",  "flashtime", "clock", "dump", "cable", "chain"};

bool Apply(BindingConfig& config, const std::string& key, const std::string& value, const std::string& base_dir) {
    if (key == "port") {
        std::uint32_t port = 0;
        if (!sim::ParseNumber(value, &port) || port > 0xFFFD) return false;
        config.port_base = static_cast<std::uint16_t>(port);
        return true;
    }
    if (key == "dump") {
        config.dump_path = value;
        return true;
    }
    if (key == "realtime") {
        if (value != "0" && value != "1") return false;
        config.real_time = value == "1";
        return true;
    }
    return sim::ApplyTargetSetting(config.target, key, value, base_dir);
}

// The folder of the host program, with its trailing separator; empty when
// the path cannot be had.
std::string HostFolder() {
    std::vector<char> buf(kPathBuffer, '\0');
    if (!platform::HostProgramPath(buf.data(), buf.size())) return {};
    const std::string path(buf.data());
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string{} : path.substr(0, cut + 1);
}

void ApplyIniFile(BindingConfig& config, const std::string& path, const std::string& base_dir) {
    std::ifstream in(path);
    std::string line, key, value;
    while (std::getline(in, line)) {
        if (!sim::SplitSettingLine(line, &key, &value)) continue;
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        Apply(config, key, value, base_dir);  // a bad line is skipped
    }
}

}  // namespace

bool ApplySetting(BindingConfig& config, const std::string& key, const std::string& value) {
    return Apply(config, key, value, {});
}

BindingConfig ConfigFromEnvironment() {
    BindingConfig config;
    config.real_time = true;  // a host's board runs on while the host waits
    const char* ini_override = std::getenv("ARM7SIM_INI");
    if (ini_override && *ini_override) {
        const std::string p(ini_override);
        const std::size_t cut = p.find_last_of("/\\");
        ApplyIniFile(config, p, cut == std::string::npos ? std::string{} : p.substr(0, cut + 1));
    } else {
        const std::string folder = HostFolder();
        if (!folder.empty()) ApplyIniFile(config, folder + kIniName, folder);
    }
    for (const char* key : kKeys) {
        std::string name = kEnvPrefix;
        for (const char* p = key; *p; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        const char* value = std::getenv(name.c_str());
        if (value) Apply(config, key, value, {});
    }
    return config;
}

}  // namespace platform::simbind
