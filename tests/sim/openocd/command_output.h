// What a shell command prints (stdout and, with 2>&1 in it, stderr), for the
// OpenOCD checks.
#pragma once

#include <cstdio>
#include <string>

namespace openocd_check {

inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) output += buf;
        pclose(p);
    }
    return output;
}

// The same with its errors in the output, in the order they came.
inline std::string CommandOutputAndErrors(const std::string& command) { return CommandOutput(command + " 2>&1"); }

}  // namespace openocd_check
