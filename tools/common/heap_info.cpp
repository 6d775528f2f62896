#include "tools/common/heap_info.h"

#include <algorithm>

#include "base/numbers.h"

namespace tools {

namespace {

constexpr std::uint64_t kAlignMask = kStackAlign - 1;
// The highest stack base a 32-bit stack pointer can hold, aligned: RAM that
// ends at the top of the address space would otherwise give 0, which the
// start-up reads as "nothing known".
constexpr std::uint64_t kHighestStackBase = 0x100000000ull - kStackAlign;

bool Holds(const MemoryRange& r, std::uint32_t address) {
    return address >= r.base && address - r.base < r.size;
}

}  // namespace

std::optional<std::uint32_t> ParseStackSize(const std::string& text) {
    const auto size = base::ParseU32(text);
    if (!size || *size == 0 || *size > kMaxStackBytes) return std::nullopt;
    return size;
}

std::string StackSizeUsage() {
    return "--semihosting-stack must be 1 to " + std::to_string(kMaxStackBytes) + " bytes";
}

void ProgramMemory::set_stack_size(std::uint32_t bytes) {
    stackBytes_ = static_cast<std::uint32_t>(std::min<std::uint64_t>((bytes + kAlignMask) & ~kAlignMask, 0xFFFFFFF8u));
}

void ProgramMemory::NoteLoaded(std::uint32_t address, std::uint64_t size) {
    if (size != 0) image_.push_back({address, size, false});
}

std::optional<HeapInfoWords> ProgramMemory::HeapInfo() const {
    std::vector<MemoryRange> ram;
    for (const MemoryRange& r : ranges_.ranges())
        if (!r.readOnly) ram.push_back(r);
    // The RAM range holding the program's highest piece that lies in RAM.
    const MemoryRange* region = nullptr;
    std::uint64_t imageEnd = 0;
    for (const MemoryRange& piece : image_) {
        for (const MemoryRange& r : ram) {
            if (!Holds(r, piece.base)) continue;
            const std::uint64_t end = std::min<std::uint64_t>(piece.base + piece.size, r.base + r.size);
            if (end > imageEnd) {
                imageEnd = end;
                region = &r;
            }
        }
    }
    if (region == nullptr) {
        if (ram.size() != 1) return std::nullopt;
        region = &ram[0];
    }
    HeapInfoWords w;
    const std::uint64_t top = std::min(region->base + region->size, kHighestStackBase);
    const std::uint64_t stackBase = top & ~kAlignMask;
    const std::uint64_t heapBase = imageEnd != 0 ? (imageEnd + kAlignMask) & ~kAlignMask : 0;
    const std::uint64_t floor = std::max<std::uint64_t>(heapBase, region->base);
    const std::uint64_t stackLimit =
        stackBase >= floor + stackBytes_ ? stackBase - stackBytes_ : std::min(floor, stackBase);
    w.stackBase = static_cast<std::uint32_t>(stackBase);
    w.stackLimit = static_cast<std::uint32_t>(stackLimit);
    w.heapBase = static_cast<std::uint32_t>(std::min(heapBase, stackLimit));
    w.heapLimit = w.stackLimit;
    return w;
}

}  // namespace tools
