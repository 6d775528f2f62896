// A download's bytes through the comms channel: a loader of ours in the
// board's work area takes blocks of words streamed by the library's command
// 110 (fast adapter scans, no handshake per word; 12 port accesses a word
// against the fast write's 29) and answers each block with a checksum.
//
// The loader runs as a target routine (flash/target_routine.h): registers
// and the work area are saved first and put back afterwards, the core runs
// it in SVC mode with IRQ and FIQ masked in ARM state. A block whose answer
// does not come (words lost: the target too slow for the pad bits) goes
// again with more pad bits, the loader restarted in place; one whose answer
// does not match, or a loss beyond the pad bits allowed, ends the stream:
// the core is stopped, everything put back, and the rest of the range is
// written by the fast write, so a lost word never reads as success. Nothing is streamed (the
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

// The shortest range worth the loader's placing and the registers' saving.
inline constexpr std::uint32_t kMinStreamBytes = 4096;

struct StreamOptions {
    // Bits shifted before each word, for a target too slow to take a word in
    // the adapter's 12 accesses (0..JTAG_DCC_STREAM_MAX_PAD).
    int pad = 0;
    // A block whose words were lost goes again with more pad bits (the
    // loader restarted in place), up to this many; beyond it the fast write
    // takes over.
    int maxPad = JTAG_DCC_STREAM_MAX_PAD;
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
    // The shortest range streamed (below it the fast write does it all);
    // shorter for a caller whose other write is the library's slow one.
    std::uint32_t minBytes = kMinStreamBytes;
};

struct StreamOutcome {
    // Bytes the loader confirmed: its checksum is of the memory read back
    // after each store, so these bytes are verified on the target too.
    std::uint32_t streamed = 0;
    std::uint32_t written = 0;   // bytes the fast write wrote instead
    std::string fallback;        // why the fast write took over, when it did
    bool lost = false;           // a block lost words on the way: the target was too slow for its pad bits
    int pad = 0;                 // the pad bits the stream ended with (where a later stream starts)
};

// The core cycles the loader's word loop (dcc_loader.S: comms control read,
// test, branch, comms data read, store, load back, checksum, count, branch
// back) needs between two words: on the simulated board at one cycle a port
// access, 17 accesses a word keep it fed and 16 lose words.
inline constexpr std::uint32_t kLoaderCyclesPerWord = 17;
// An unpadded streamed word is one adapter scan of 12 port accesses; each
// 4 pad bits add one.
inline constexpr std::uint32_t kStreamAccessesPerWord = 12;
inline constexpr int kPadBitsPerAccess = 4;

// The fewest pad bits (whole accesses) that give the loader its cycles per
// word on a board that runs cyclesPerAccess core cycles per port access.
int StreamPadForClock(std::uint32_t cyclesPerAccess);
// The next pad bits to try after a block lost words at `pad`: the pad of a
// board that runs one cycle per access, then doubling, at most maxPad.
int NextStreamPad(int pad, int maxPad);

// Writes [address, address + length): through the loader as far as it
// confirms, the rest by the fast write. Fails only when the bytes did not
// all reach the target (or the registers or work area could not be put
// back, or the user interrupted).
Status StreamedWrite(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                     const std::uint8_t* bytes, std::uint32_t length, const StreamOptions& options,
                     StreamOutcome* outcome);

// The loader's block checksum: from the word count, rotate left by one, add the word.
std::uint32_t StreamChecksum(const std::uint32_t* words, std::uint32_t count);

}  // namespace tools
