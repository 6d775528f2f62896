#include "tools/common/sim_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "sim/target/config_text.h"
#include "tools/common/library.h"

namespace tools {

namespace {

constexpr const char* kPrefix = "ARM7SIM_";
constexpr const char* kKeys[] = {"flash", "ram",  "rom",   "endian", "image",     "irq",   "port",
                                 "fault", "sense", "wait", "realtime", "flashtime", "clock", "ini"};

}  // namespace

bool SetEnvironment(const std::string& name, const std::string& value) {
#if defined(_WIN32)
    return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
    return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

bool PassSimOption(const std::string& option, std::string* error) {
    std::size_t eq = option.find('=');
    if (eq == 0 || eq == std::string::npos) {
        *error = "--sim-opt expects KEY=VALUE, got " + option;
        return false;
    }
    std::string key = option.substr(0, eq);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
        std::string known;
        for (const char* k : kKeys) known += (known.empty() ? "" : ", ") + std::string(k);
        *error = "--sim-opt: unknown key " + key + " (" + known + ")";
        return false;
    }
    // The board's own keys are checked as the board reads them: a value it
    // would skip is a bad argument here, not a silently different board.
    const std::string value = option.substr(eq + 1);
    sim::TargetConfig scratch;
    const bool boardKey = key != "port" && key != "realtime" && key != "ini";
    if (boardKey && !sim::ApplyTargetSetting(scratch, key, value)) {
        *error = "--sim-opt: bad value for " + key + ": " + value;
        return false;
    }
    std::string name = kPrefix;
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!SetEnvironment(name, value)) {
        *error = "cannot set " + name;
        return false;
    }
    return true;
}

std::string SimBoardSetting(const std::string& key) {
    std::string name = kPrefix;
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* v = std::getenv(name.c_str())) return v;
    const char* ini = std::getenv("ARM7SIM_INI");
    std::ifstream in(ini != nullptr && *ini ? std::string(ini) : ExecutableFolder() + "arm7sim.ini");
    // Line by line as the board reads the file: the last line of the key
    // that the board would take.
    std::string line, k, v, value;
    while (std::getline(in, line)) {
        if (!sim::SplitSettingLine(line, &k, &v)) continue;
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        sim::TargetConfig scratch;
        if (k == key && sim::ApplyTargetSetting(scratch, k, v)) value = v;
    }
    return value;
}

}  // namespace tools
