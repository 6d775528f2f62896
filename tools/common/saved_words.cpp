#include "tools/common/saved_words.h"

#include "tools/common/pattern_break.h"

namespace tools {

void ShowSavedSpan(std::uint32_t span, const std::uint8_t* saved, std::uint32_t count, std::uint32_t address,
                   std::vector<std::uint8_t>* bytes) {
    const std::uint64_t readEnd = static_cast<std::uint64_t>(address) + bytes->size();
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t at = static_cast<std::uint64_t>(span) + k;
        if (at < address || at >= readEnd) continue;
        std::uint8_t& b = (*bytes)[static_cast<std::size_t>(at - address)];
        if (b == kBreakPatternByte) b = saved[k];
    }
}

void ShowSavedAll(const std::vector<const SavedWords*>& sources, std::uint32_t address,
                  std::vector<std::uint8_t>* bytes) {
    for (const SavedWords* s : sources)
        if (s != nullptr) s->ShowSaved(address, bytes);
}

}  // namespace tools
