// What the corpus's semihosting program (firmware/progs/semihost_hello.c)
// prints, returns and leaves behind, for the tests that run it under each
// host: our CLI, our bridge with gdb, OpenOCD, qemu.
#pragma once

#include <string>
#include <vector>

namespace testsupport::hello {

inline const std::vector<std::string> kLines = {
    "hello from the target, 20 + 22 = 42\n",
    "read back 30 bytes: written by the target, line 1\n",
    "exit status 7\n",
};
inline constexpr int kExitStatus = 7;
inline constexpr const char* kFileName = "semihost_hello.txt";  // in the host's working folder
inline constexpr const char* kFileText = "written by the target, line 1\n";

// The program's lines that a host printed, in their order, up to the first
// one missing: kLines when all came in order.
inline std::vector<std::string> LinesInOrder(const std::string& out) {
    std::vector<std::string> found;
    std::size_t at = 0;
    for (const std::string& line : kLines) {
        const std::size_t p = out.find(line, at);
        if (p == std::string::npos) break;
        found.push_back(line);
        at = p + line.size();
    }
    return found;
}

}  // namespace testsupport::hello
