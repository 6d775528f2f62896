#include "tools/arm7jtag-gdbserver/write_gather.h"

namespace gdb {

using tools::Status;

namespace {
constexpr std::uint32_t kWordMask = 3;
}


Status WriteGather::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return Status::Ok();  // GDB's probe for binary writes
    const std::uint64_t end = std::uint64_t{start_} + held_.size();
    if (!held_.empty() && std::uint64_t{address} != end) {
        Status s = Flush();
        if (!s) return s;
    }
    if (held_.empty()) start_ = address;
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    if (held_.size() < kRunBytes) return Status::Ok();
    // All whole words now; a part word at the end waits for the packet that
    // continues it.
    const std::uint32_t runEnd = start_ + static_cast<std::uint32_t>(held_.size());
    const std::size_t keep = (runEnd & kWordMask) != 0 && held_.size() > kWordMask ? (runEnd & kWordMask) : 0;
    std::vector<std::uint8_t> tail(held_.end() - static_cast<std::ptrdiff_t>(keep), held_.end());
    held_.resize(held_.size() - keep);
    Status s = sink_(start_, held_);
    held_.clear();
    if (!s) return s;
    held_ = std::move(tail);
    start_ = runEnd - static_cast<std::uint32_t>(held_.size());
    return Status::Ok();
}

Status WriteGather::Flush() {
    if (held_.empty()) return Status::Ok();
    std::vector<std::uint8_t> run;
    run.swap(held_);
    return sink_(start_, run);
}

}  // namespace gdb
