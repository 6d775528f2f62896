// The texts the host is shown. Only the dispatcher turns result codes into
// these; nothing below the host layer formats text.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace host {

// Message numbers of the dispatcher's table.
enum class Message : std::uint8_t {
    None = 0,
    InvalidParameters = 1,
    EmulatorNotFound = 2,
    LptDriverInitFailed = 3,
    TargetNotFound = 4,
    AlreadySysDown = 5,
    SysDownFailed = 6,
    StatusError = 7,
    StopFailed = 8,
    WriteOnlyArea = 9,
    WriteBusError = 10,
    VerifyFailed = 11,
    ReadBusError = 12,
    AllocFailed = 13,
    // The answers of command 85, outside the numbered table.
    RegionOverlap,
    RegionsFull,
    // A watchpoint unit leased for something else (commands 49, 50, 100, 102).
    UnitBusy,
};

// The text of a message; an empty text for Message::None.
const char* MessageText(Message message);

// The answer of a copy that is not the active instance.
extern const char kRefusalText[];

// The fixed answers of commands 17 and 18.
extern const char kProcessorName[];
extern const char kLibraryVersion[];

// Status s and, unless message is None, its text as a text result.
void Report(ResultRecord& out, std::int32_t status, Message message);

}  // namespace host
