/*
 * Builds a tool's version line from the build's version macro and prints it on request.
 */
#include "tools/common/version.h"

#include <cstdio>
#include <cstring>

#include "arm7jtag_version.h"

namespace tools {

const char* Version() { return ARM7JTAG_VERSION; }

std::string VersionLine(const char* tool) { return std::string(tool) + " " + Version(); }

bool PrintVersionIfAsked(int argc, char** argv, const char* tool) {
    // Starts at 1 to skip the program name, and stops at the first match.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", VersionLine(tool).c_str());
            return true;
        }
    }
    return false;
}

}  // namespace tools
