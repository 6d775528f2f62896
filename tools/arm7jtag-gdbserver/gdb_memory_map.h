// GDB's memory map (qXfer:memory-map:read) from the board description:
// RAM, ROM and flash regions, flash grouped by erase block size with its
// blocksize, so that GDB loads flash through vFlash packets and puts
// hardware breakpoints there by itself. Memory the description does not
// name is listed as RAM, so GDB reaches devices and unknown memory as it
// does without a map.
#pragma once

#include <string>

#include "tools/common/flash/flash_set.h"

namespace gdb {

// The XML document; flash that cannot be probed is listed as one block.
std::string MemoryMapXml(tools::FlashSet& flash);

}  // namespace gdb
