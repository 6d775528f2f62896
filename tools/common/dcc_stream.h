// Words streamed into the target's comms channel by the library's command
// 110 (as fast adapter scans, without waiting for each to be taken), and the
// target's answers read back: the two halves of talking to a routine of
// ours that runs on the target.
#pragma once

#include <chrono>
#include <cstdint>

#include "tools/common/jtag_client.h"

namespace tools {

// count words (up to JTAG_DCC_STREAM_MAX_WORDS), each after pad bits.
Status DccStream(JtagClient& client, const std::uint32_t* words, std::uint32_t count, int pad);

// The next word the target sends; false in *arrived when none came in
// `polls` reads of comms control (each about 240 port accesses) or within
// timeout, whichever ends first. Reads as fast as the cable allows: a
// routine's answer is due a few instructions after the last word it took.
Status DccAwaitWord(JtagClient& client, int polls, std::chrono::milliseconds timeout, std::uint32_t* word,
                    bool* arrived);

// Comms control as the EmbeddedICE shows it now (bit 0 R: a word for the
// target not yet taken; bit 1 W: a word from the target waiting). Reading it
// takes no word (one the dump's capture took is delivered by the next read).
Status DccControl(JtagClient& client, std::uint32_t* control);

}  // namespace tools
