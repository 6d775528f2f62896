#include "host/messages.h"

#include <array>
#include <cstddef>

namespace host {

namespace {

// Indexed by message number. Messages 10 and 12 have two blanks after
// "occur"; the texts are the host's, byte for byte.
constexpr std::array<const char*, 17> kMessages = {
    "",
    "invalid parameters are used",
    "emulator not found, please check power and hardware connection",
    "LPT driver initialization failed",
    "target not found, please check power and hardware connection",
    "the target already in sys down status",
    "failed when target sys down, please power off and connect again",
    "status error",
    "failed when stop target, please power off and connect again",
    "the memory area is set to write only",
    "some errors occur  when writing bus",
    "verify failed, please check hardware or memory configurature(mem.set)",
    "some errors occur  when reading bus",
    "serious system error, memory allocate failed",
    "overlap memory configuration",
    "too many configurations(must less than 50)",
    "the watchpoint unit is in use",
};

}  // namespace

const char kRefusalText[] =
    "the debugger is debuggering program by another zem instance, please close it and try again";
const char kProcessorName[] = "Arm7tdmi";
const char kLibraryVersion[] = "V1.2";

const char* MessageText(Message message) {
    const auto i = static_cast<std::size_t>(message);
    return i < kMessages.size() ? kMessages[i] : "";
}

void Report(ResultRecord& out, std::int32_t status, Message message) {
    out.SetStatus(status);
    if (message != Message::None) out.SetText(MessageText(message));
}

}  // namespace host
