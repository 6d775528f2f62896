// The debug comms channel as a console: what the target's program sends
// through coprocessor 14, read by the library's command 97 while the core
// runs, and the two ways programs frame text in it.
//
//   raw        one character per word, in the low byte (the Linux kernel's
//              low-level DCC console writes so);
//   debugmsgs  OpenOCD's target requests: a header word, low byte the kind
//              (0 trace point, 1 debug message, 2 one character in bits
//              23..16); a debug message has its item size in bits 15..8
//              (0 text, 1/2/4 hex items) and its item count in bits 31..16,
//              and its bytes follow packed four to a word, lowest byte first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools {

enum class DccFraming { Raw, DebugMsgs };

// "raw" or "debugmsgs".
bool ParseDccFraming(const std::string& text, DccFraming* framing);

// Turns words, in whatever pieces they arrive, into console text; *errors
// receives a line for a request it does not know.
class DccDecoder {
public:
    virtual ~DccDecoder() = default;
    virtual void Feed(std::uint32_t word, std::string* text, std::string* errors) = 0;
};

std::unique_ptr<DccDecoder> MakeDccDecoder(DccFraming framing);

}  // namespace tools
