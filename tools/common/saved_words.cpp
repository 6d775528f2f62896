#include "tools/common/saved_words.h"

#include "tools/common/pattern_break.h"

namespace tools {

void SavedWords::ShowSaved(std::uint32_t address, std::vector<std::uint8_t>* bytes) const {
    const std::uint64_t readEnd = static_cast<std::uint64_t>(address) + bytes->size();
    ForEachSpan([&](const SavedSpan& span) {
        for (std::uint32_t k = 0; k < span.count; ++k) {
            const std::uint64_t at = static_cast<std::uint64_t>(span.at) + k;
            if (at < address || at >= readEnd) continue;
            std::uint8_t& b = (*bytes)[static_cast<std::size_t>(at - address)];
            if (b == JTAG_BREAK_PATTERN_BYTE) b = span.saved[k];
        }
    });
}

void ShowSavedAll(const std::vector<const SavedWords*>& sources, std::uint32_t address,
                  std::vector<std::uint8_t>* bytes) {
    for (const SavedWords* s : sources)
        if (s != nullptr) s->ShowSaved(address, bytes);
}

bool SavedWithin(const std::vector<const SavedWords*>& sources, std::uint32_t address, std::uint32_t length) {
    // A saved byte equal to the pattern byte leaves the memory as the
    // program had it; any other inside the range does not.
    const std::uint64_t end = static_cast<std::uint64_t>(address) + length;
    bool within = false;
    for (const SavedWords* s : sources) {
        if (s == nullptr) continue;
        s->ForEachSpan([&](const SavedSpan& span) {
            for (std::uint32_t k = 0; k < span.count; ++k) {
                const std::uint64_t at = static_cast<std::uint64_t>(span.at) + k;
                if (at >= address && at < end && span.saved[k] != JTAG_BREAK_PATTERN_BYTE) within = true;
            }
        });
    }
    return within;
}

}  // namespace tools
