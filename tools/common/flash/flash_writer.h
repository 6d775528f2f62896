// Writing an image's pieces into one flash part: erase, program, verify,
// the same way for the CLI's download and flash write and for GDB's
// vFlashDone.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/flash/flash_driver.h"

namespace tools {

struct FlashPiece {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct FlashRange {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
};

// Erases the ranges given (none given: the erase blocks the pieces touch;
// everything else in those blocks reads 0xFF afterwards), programs the
// pieces and, with verify, reads them back. A piece outside every erased
// range is programmed over what the flash holds (bits only go from 1 to 0).
// The driver's routine is taken out of the work area at the end, also on
// failure.
Status WriteFlash(FlashDriver& driver, const std::vector<FlashPiece>& pieces, const std::vector<FlashRange>* erase,
                  bool verify);

}  // namespace tools
