// Target memory access while the core is halted in debug state.
//
// The debugger cannot reach the target's bus: it feeds instructions and data
// to the core over scan chain 1 and lets the core make the accesses. A read
// batch loads eight registers with one LDM run at system speed and shifts
// them out with an STM run at debug speed; a write batch loads up to
// fourteen registers at debug speed and stores them with one STM at system
// speed. Callers: the breakpoints (engine/breakpoints.*) and the transfer
// bodies (engine/transfer.*).
//
// Host-side bytes are always in target address order; a word on scan chain 1
// is the core's data-bus value, so a big-endian target takes each word
// byte-reversed (g_bigEndian).
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// Words per read batch (the described read protocol) ...
inline constexpr std::int32_t kReadBatchWords = 8;
// ... and at most per batch of the fast read protocol (r1..r14).
inline constexpr std::int32_t kFastReadBatchWords = 14;
// Most words per write batch (r1..r14).
inline constexpr std::int32_t kWriteBatchWords = 14;
// Progress and break are looked at when the words read so far are a
// multiple of this: every 32nd read batch, 1024 bytes.
inline constexpr std::int32_t kReadProgressWords = 256;
// A write looks at them after the batches whose start offset is a multiple
// of this many bytes: with 56-byte batches (width 4) the first and then every
// 32nd, at offsets 0, 1792, 3584, ...
inline constexpr std::int32_t kWriteProgressBytes = 256;

// Reads count words from address upwards into dest (4 bytes a word, in target
// address order), by the read protocol in force (cable::ReadProtocol()). 0 done; kBatchRefused count
// negative (nothing done); -17 the core did
// not come back from a batch's load; -19 stopped by ReportProgress (the
// words read so far are stored).
std::int32_t ArmGetData(std::uint32_t address, std::uint8_t* dest, std::int32_t count);

// One write batch: n (1..14) words to address, word k taken from source at
// byte offset k * width. Inside a fast bracket (cable/scan_path.h) the
// adapter runs its scans and the return poll reads the status on the data
// register. 0 done; kBatchRefused width negative or n out of range (nothing sent); -17
// a fast scan was dropped or the store did not finish.
std::int32_t SetData(std::uint32_t address, std::int32_t width, std::int32_t n, const std::uint8_t* source);

// Session-checked block read of length bytes into dest, which must hold
// length bytes. Any alignment. 0 done (bytes a region or the host's break
// kept from the bus read 0xFF); kReadWriteOnly (2) wholly inside a
// write-only region (dest all 0xFF); -9 no scratch memory; -16 not halted;
// -17 failed, dest not written: a batch failed (the core is released, the
// TAP parked and the session left at sys down), or the core took a data
// abort (undone: the core stays halted as the program left it), or the
// sense lines stopped the read.
std::int32_t ReadMemory(std::uint32_t address, std::int32_t length, std::uint8_t* dest);

// Session-checked block write. With width 4 (a contiguous copy) every byte
// of [address, address + length) is written, at any alignment: the part
// words at either end are merged into the words read back (unless a
// write-only region keeps them from being read). With another width, source
// word k of a batch is read at byte offset k * width, never outside
// [source, source + length), and only whole words are stored. fast runs
// the batches in a fast bracket on the parallel-port cable. 0 done; -1
// width 0 or negative; -16 not halted; -17 a batch failed (a dropped fast
// scan, a store that never finished: the core is released, the TAP parked
// and the session left at sys down) or the core took a data abort (undone:
// the core stays halted as the program left it); -19 stopped by
// ReportProgress; -23 wholly inside a read-only region (nothing sent).
std::int32_t WriteMemory(std::uint32_t address, std::int32_t length, const std::uint8_t* source, std::int32_t width,
                         bool fast);

// Publishes done / total as a percentage (engine/progress.h; capped at 100; a
// total of 0 or below counts as complete) and answers true when the
// transfer must stop: the host asked for a break, or the sense lines last
// read show a fault.
bool ReportProgress(std::int32_t done, std::int32_t total);

// Puts the memory map and the breakpoint pattern back to their load-time
// state (part of the engine's reset for tests).
void MemoryResetForTest();

}  // namespace engine
