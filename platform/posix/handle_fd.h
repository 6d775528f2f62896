// File descriptors carried in a platform::Handle. Descriptor 0 is valid, so
// the handle holds fd + 1 and a null handle means "none".
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::posix {

inline Handle HandleFromFd(int fd) { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(fd) + 1); }

inline int FdFromHandle(Handle h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h) - 1); }

}  // namespace platform::posix
