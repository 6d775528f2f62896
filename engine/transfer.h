// The transfer bodies behind the host's memory commands: read, write with
// optional read-back verification, and the image download that leaves the
// core ready to run the image. The host's transfer starters run them in the
// caller's thread or in the background worker.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// The write and download bodies ask for the adapter's fast scans from this
// many bytes on (the download always does).
inline constexpr std::int32_t kFastWriteBytes = 4096;
// Exactly this verify flag asks for the read-back.
inline constexpr std::int32_t kVerifyRequested = 1;

// ReadMemory with progress and break reset first; a failure while the sense
// lines do not read healthy drops the session to sys down. -1 for a null
// destination.
ReadResult TargetReadMem(std::uint32_t address, std::uint8_t* dest, std::int32_t length);

// WriteMemory (fast from 4096 bytes on, or whatever the length when `fast`),
// then the read-back when asked. 0, 2 (verify failed), or WriteMemory's
// failure code.
WriteResult TargetWriteMem(std::uint32_t address, const std::uint8_t* source, std::int32_t length, std::int32_t width,
                           std::int32_t verify, bool fast = false);

// Writes the image (fast), verifies when asked, keeps r0 and r1, sets the PC
// to entry and leaves the session stopped (0x400) in ARM state, unless the
// write released the core (a failed batch) or lost the cable: the session
// then stays down (0x200). A length of 0 does nothing at all.
WriteResult TargetDownload(std::uint32_t loadAddress, std::uint32_t entry, const std::uint8_t* image,
                           std::int32_t length, std::int32_t verify);

}  // namespace engine
