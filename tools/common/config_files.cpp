#include "tools/common/config_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "arm7jtag/arm7jtag.h"
#include "base/numbers.h"
#include "tools/common/library.h"

namespace tools {

namespace {

struct ConfigFile {
    const char* name;
    const char* variable;  // read by the library (lpt.ini) or its simulated board
};

constexpr ConfigFile kFiles[] = {
    {"lpt.ini", JTAG_LPT_INI_VARIABLE},
    {"arm7sim.ini", "ARM7SIM_INI"},
};

constexpr char kXdgVariable[] = "XDG_CONFIG_HOME";
constexpr char kSubfolder[] = "arm7jtag";
constexpr char kSystemFolder[] = "/etc/arm7jtag";

bool SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
    return _putenv_s(name, value.c_str()) == 0;
#else
    return setenv(name, value.c_str(), 1) == 0;
#endif
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string Join(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

// The folders of step 5, in order.
std::string UserFolder() {
    const std::string xdg = Env(kXdgVariable);
    if (!xdg.empty()) return Join(xdg, kSubfolder);
    const std::string home = Env("HOME");
    return home.empty() ? std::string() : Join(Join(home, ".config"), kSubfolder);
}

// The file a search finds, "" when the library's own search (or nothing) applies.
std::string Find(const ConfigFile& f, const std::string& folder, bool installed) {
    if (!folder.empty() && IsFile(Join(folder, f.name))) return Join(folder, f.name);
    if (!Env(f.variable).empty()) return "";  // the user's own choice stays
    const std::string dir = Env(kConfigDirVariable);
    if (!dir.empty() && IsFile(Join(dir, f.name))) return Join(dir, f.name);
    if (IsFile(ExecutableFolder() + f.name) || !installed) return "";
    for (const std::string& d : {UserFolder(), std::string(kSystemFolder)})
        if (!d.empty() && IsFile(Join(d, f.name))) return Join(d, f.name);
    return "";
}

}  // namespace

bool ParseConfigOption(const std::string& value, ConfigOption* option, std::string* error) {
    if (const std::optional<std::uint32_t> number = base::ParseU32(value)) {
        option->adapterValue = *number;
        return true;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(value, ec)) {
        *error = "--config: no folder " + value;
        return false;
    }
    option->folder = value;
    return true;
}

bool LocateConfigFiles(const std::string& folder, bool installed, std::string* error) {
    for (const ConfigFile& f : kFiles) {
        const std::string path = Find(f, folder, installed);
        if (!path.empty() && !SetEnv(f.variable, path)) {
            *error = std::string("cannot set ") + f.variable;
            return false;
        }
    }
    return true;
}

std::string ConfigFileInUse(const char* fileName) {
    for (const ConfigFile& f : kFiles) {
        if (std::string(f.name) != fileName) continue;
        const std::string named = Env(f.variable);
        if (!named.empty()) return IsFile(named) ? named : std::string();
        return IsFile(ExecutableFolder() + f.name) ? ExecutableFolder() + f.name : std::string();
    }
    return "";
}

}  // namespace tools
