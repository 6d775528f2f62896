// A download's bytes through the comms channel: a loader of ours in the
// board's work area takes blocks of words streamed by the library's command
// 110 (fast adapter scans, no handshake per word; 12 port accesses a word
// against the fast write's 29) and answers each block with a checksum.
//
// The loader runs as a target routine (flash/target_routine.h): registers
// and the work area are saved first and put back afterwards, the core runs
// it in SVC mode with IRQ and FIQ masked in ARM state. A block whose answer
// does not match, or does not come, ends the stream: the core is stopped,
// everything put back, and the rest of the range is written by the fast
// write, so a lost word never reads as success. Nothing is streamed (the
// fast write does it all) when the work area overlaps the range, when the
// program has a word in the comms channel in either direction, or when the
// range is too short to pay for the loader. The loader reads every word
// back after storing it and answers the checksum of what memory holds, so a
// confirmed block needs no verify of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/console.h"
#include "tools/common/jtag_client.h"

namespace tools {

struct StreamOptions {
    // Bits shifted before each word, for a target too slow to take a word in
    // the adapter's 12 accesses (0..JTAG_DCC_STREAM_MAX_PAD).
    int pad = 0;
    // Words a checksum covers: each answer costs a few reads of comms
    // control, a loss rewrites the block by the fast write.
    std::uint32_t blockWords = 4096;
    // How long the loader's answer to a block may take, in reads of comms
    // control and in time: a loader that lost a word never answers.
    int answerPolls = 32;
    std::chrono::milliseconds answerTimeout{500};
    // Asked before each block: true ends the stream as a failure (the user's
    // Ctrl-C by default).
    std::function<bool()> stopRequested = Interrupted;
};

struct StreamOutcome {
    // Bytes the loader confirmed: its checksum is of the memory read back
    // after each store, so these bytes are verified on the target too.
    std::uint32_t streamed = 0;
    std::uint32_t written = 0;   // bytes the fast write wrote instead
    std::string fallback;        // why the fast write took over, when it did
    bool lost = false;           // words were lost on the way: the target is too slow for the pad bits
};

// The shortest range worth the loader's placing and the registers' saving.
inline constexpr std::uint32_t kMinStreamBytes = 4096;

// Writes [address, address + length): through the loader as far as it
// confirms, the rest by the fast write. Fails only when the bytes did not
// all reach the target (or the registers or work area could not be put
// back, or the user interrupted).
Status StreamedWrite(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                     const std::uint8_t* bytes, std::uint32_t length, const StreamOptions& options,
                     StreamOutcome* outcome);

// The loader's block checksum: rotate left by one, add the word.
std::uint32_t StreamChecksum(const std::uint32_t* words, std::uint32_t count);

}  // namespace tools
