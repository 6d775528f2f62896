// Data for a flash routine of ours through the comms channel: the protocol
// of the drivers' stream operations (firmware/flash/*.S). The routine, once
// started, takes blocks: a header of three words (flash address, count of
// the block's units, address ^ count ^ key) and the block's words, streamed
// by the library's command 110 without waiting for each word to be taken.
// It answers each block twice: kStreamReceived once all its words are in (a
// block that lost a word never gets it: a core too slow for the adapter's
// pace misses words), then, once programmed, a checksum (rotate left by one,
// add the unit) of what the flash holds there, so a confirmed block is a
// verified one. A header of count 0 ends the stream; on a failure the
// routine ends unanswered, its registers saying why.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "firmware/routines/routine_calls.h"
#include "tools/common/flash/target_routine.h"
#include "tools/common/jtag_client.h"

namespace tools {

inline constexpr std::uint32_t kStreamReceived = ROUTINE_STREAM_RECEIVED;

struct StreamProtocol {
    std::uint32_t key = 0;         // the header's check
    std::uint32_t blockBytes = 0;  // a block (the last may be shorter)
    std::uint32_t unitBytes = 2;   // what the header counts and the checksum adds: 2 or 4 bytes
    // How long programming n bytes may take before the routine is lost.
    std::function<std::chrono::milliseconds(std::uint32_t n)> limit;
    // The failure the routine's registers (r0-r3 as it stopped) report.
    std::function<Status(const std::array<std::uint32_t, 4>& out)> failure;
    // One header for the whole range instead of one a block: the blocks
    // follow back to back and take turns in two halves of the routine's
    // buffer, so the next one is streamed while the routine programs one
    // (without pad bits; with them, one block at a time). The routine ends
    // by itself after the last block's checksum.
    bool range = false;
};

// Streams [address, address + length) from *done on, the routine already
// placed; start: its registers for the stream operation. *done grows by
// each block confirmed (confirmed(at, n) told of it). *lost, with the
// routine stopped and ok returned, when a block lost words: the caller may
// try again with more pad bits. A failure stops the routine where it is;
// the caller puts the board back.
Status StreamBlocks(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                    const StreamProtocol& protocol, int pad, std::uint32_t address, const std::uint8_t* bytes,
                    std::uint32_t length, std::uint32_t* done, bool* lost,
                    const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed);

// The same for a protocol with one header for the range (StreamProtocol::range).
Status StreamRange(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                   const StreamProtocol& protocol, int pad, std::uint32_t address, const std::uint8_t* bytes,
                   std::uint32_t length, std::uint32_t* done, bool* lost,
                   const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed);

// StreamBlocks (or StreamRange) with pad bits tried in turn from *padStep on (none, then
// enough for a core that runs a cycle an access), *padStep left at the one
// that kept the routine fed, for the next range. Stops at the first step
// that loses no words; what is left after the last is for the caller.
Status StreamWithPads(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                      const StreamProtocol& protocol, std::uint32_t address, const std::uint8_t* bytes,
                      std::uint32_t length, std::uint32_t* done,
                      const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed, int* padStep);

}  // namespace tools
