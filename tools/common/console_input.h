// The console's input for the program (SYS_READC, SYS_READ of ":tt"),
// read so that Ctrl-C ends the wait: a program blocked reading an open pipe
// or terminal must not make the tool deaf to the user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace tools {

enum class ConsoleRead { Byte, End, Interrupted, Error };

// One byte from in, bypassing its stdio buffer (the tool reads its console
// only through here). Waits in short slices and gives up (Interrupted) when
// giveUp says so: Ctrl-C, or the deadline of the user's wait.
ConsoleRead ReadConsoleByte(std::FILE* in, std::uint8_t* byte, const std::function<bool()>& giveUp);

}  // namespace tools
