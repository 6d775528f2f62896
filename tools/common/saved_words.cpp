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
        if (b == JTAG_BREAK_PATTERN_BYTE) b = saved[k];
    }
}

void ShowSavedAll(const std::vector<const SavedWords*>& sources, std::uint32_t address,
                  std::vector<std::uint8_t>* bytes) {
    for (const SavedWords* s : sources)
        if (s != nullptr) s->ShowSaved(address, bytes);
}

bool SavedWithin(const std::vector<const SavedWords*>& sources, std::uint32_t address, std::uint32_t length) {
    // Every span shows its saved bytes over a pattern byte: a range read as
    // all pattern bytes changes where a span lies in it (a saved byte equal
    // to the pattern byte leaves the memory as the program had it anyway).
    std::vector<std::uint8_t> probe(length, JTAG_BREAK_PATTERN_BYTE);
    ShowSavedAll(sources, address, &probe);
    for (std::uint8_t b : probe)
        if (b != JTAG_BREAK_PATTERN_BYTE) return true;
    return false;
}

}  // namespace tools
