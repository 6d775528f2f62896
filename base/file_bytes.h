// A whole file in memory, its size checked before anything is read: a
// program image can use no more than the target's 4 GiB address space, and
// a file this host cannot hold is refused with a message, not an abort.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace base {

// The largest file any image of a 32-bit target can use.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{1} << 32;

// Reads path into *bytes. False with *error set ("cannot open PATH: ...",
// "PATH: file too large ...", "PATH: not enough memory ...").
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

}  // namespace base
