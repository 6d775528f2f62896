#include "tools/common/sim_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tools {

namespace {

constexpr const char* kPrefix = "ARM7SIM_";
constexpr const char* kKeys[] = {"ram", "rom", "endian", "image", "irq", "port", "fault", "sense", "ini"};

bool SetEnv(const std::string& name, const std::string& value) {
#if defined(_WIN32)
    return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
    return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

}  // namespace

bool PassSimOption(const std::string& option, std::string* error) {
    std::size_t eq = option.find('=');
    if (eq == 0 || eq == std::string::npos) {
        *error = "--sim-opt expects KEY=VALUE, got " + option;
        return false;
    }
    std::string key = option.substr(0, eq);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
        *error = "--sim-opt: unknown key " + key + " (ram, rom, endian, image, irq, port, fault, sense, ini)";
        return false;
    }
    std::string name = kPrefix;
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!SetEnv(name, option.substr(eq + 1))) {
        *error = "cannot set " + name;
        return false;
    }
    return true;
}

}  // namespace tools
