#include "tools/common/work_area.h"

namespace tools {

std::optional<WorkArea> ToolWorkArea(const BoardDescription& board, bool simulated) {
    if (board.work_area()) return board.work_area();
    if (!simulated) return std::nullopt;
    for (const BoardRegion& r : board.Regions())
        if (r.kind == RegionKind::Ram && r.size >= kSimWorkAreaBytes)
            return WorkArea{r.base + r.size - kSimWorkAreaBytes, kSimWorkAreaBytes};
    return std::nullopt;
}

bool WorkAreaOverlaps(const WorkArea& area, std::uint32_t address, std::uint32_t length) {
    const std::uint64_t a0 = area.base, a1 = a0 + area.size, b0 = address, b1 = b0 + length;
    return a0 < b1 && b0 < a1;
}

}  // namespace tools
