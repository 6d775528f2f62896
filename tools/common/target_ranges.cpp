#include "tools/common/target_ranges.h"

#include <algorithm>

#include "base/numbers.h"
#include "tools/common/board_description.h"
#include "tools/common/sim_options.h"

namespace tools {

namespace {

constexpr std::uint64_t kAddressSpace = 0x100000000ull;
constexpr const char* kReadOnlySuffix = ":ro";

}  // namespace

bool TargetRanges::Contains(std::uint32_t address, std::uint64_t length) const {
    const std::uint64_t end = static_cast<std::uint64_t>(address) + length;
    if (end > kAddressSpace) return false;
    if (ranges_.empty()) return true;
    for (const MemoryRange& r : ranges_)
        if (address >= r.base && end <= static_cast<std::uint64_t>(r.base) + r.size) return true;
    return false;
}

bool TargetRanges::TouchesReadOnly(std::uint32_t address, std::uint64_t length) const {
    const std::uint64_t end = static_cast<std::uint64_t>(address) + length;
    for (const MemoryRange& r : ranges_)
        if (r.readOnly && length != 0 && address < r.base + r.size && end > r.base) return true;
    return false;
}

bool ParseRanges(const std::string& text, TargetRanges* ranges) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool readOnly = false;
        const std::size_t suffix = std::char_traits<char>::length(kReadOnlySuffix);
        if (item.size() > suffix && item.compare(item.size() - suffix, suffix, kReadOnlySuffix) == 0) {
            readOnly = true;
            item.resize(item.size() - suffix);
        }
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) return false;
        auto first = base::ParseU32(item.substr(0, colon));
        auto size = base::ParseU64(item.substr(colon + 1));
        if (!first || !size || *size == 0 || *first + *size > kAddressSpace) return false;
        ranges->Add(*first, *size, readOnly);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

TargetRanges SimBoardRanges() {
    constexpr const char* kSimDefaultRam = "0:0x100000";
    TargetRanges ranges;
    std::string ram = SimBoardSetting("ram");
    if (ram.empty() || !ParseRanges(ram, &ranges)) {
        ranges = TargetRanges{};
        ParseRanges(kSimDefaultRam, &ranges);
    }
    // The board's ROM keeps what it holds whatever the bus writes.
    TargetRanges rom;
    if (std::string text = SimBoardSetting("rom"); !text.empty() && ParseRanges(text, &rom))
        for (const MemoryRange& r : rom.ranges()) ranges.Add(r.base, r.size, true);
    return ranges;
}

TargetRanges BoardRanges(const BoardDescription& board) {
    TargetRanges ranges;
    const std::vector<BoardRegion> regions = board.Regions();
    const bool ram = std::any_of(regions.begin(), regions.end(),
                                 [](const BoardRegion& r) { return r.kind == RegionKind::Ram; });
    if (!board.described() || !ram) return ranges;  // RAM unknown: the whole address space, as without one
    for (const BoardRegion& r : regions) ranges.Add(r.base, r.size, r.kind != RegionKind::Ram);
    return ranges;
}

}  // namespace tools
