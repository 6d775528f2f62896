// What a program's own exit status (SYS_EXIT_EXTENDED carries all 32 bits)
// becomes where only 8 bits fit: the CLI's process exit status and the
// exit code of the GDB bridge's W packet. The low 8 bits, as a process
// exit keeps them; a status that is not 0 but whose low 8 bits are (256,
// 512, ...) gives 1, so a program's failure never reads as success.
#pragma once

namespace tools {

constexpr int kProgramFailedExit = 1;

constexpr int EightBitExitStatus(int programStatus) {
    const int low = static_cast<int>(static_cast<unsigned>(programStatus) & 0xFFu);
    return programStatus != 0 && low == 0 ? kProgramFailedExit : low;
}

}  // namespace tools
