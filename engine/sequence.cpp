#include "engine/sequence.h"

#include "engine/scan_chain.h"

namespace engine {
namespace {

std::uint32_t WordOf(const ScanStep& row, const SequenceArgs& args) {
    switch (row.bus) {
        case Bus::Given: return args.instruction;
        case Bus::Listed: return row.word | args.list;
        case Bus::Load:
        case Bus::LoadPc: return args.data;
        default: return row.word;
    }
}

void Run(std::span<const ScanStep> rows, const SequenceArgs& args, std::uint32_t* captured, bool feed) {
    std::size_t k = 0;
    for (const ScanStep& row : rows) {
        const std::uint32_t word = WordOf(row, args);
        const bool kept = row.bus == Bus::Capture && captured != nullptr;
        if (feed && !kept) {
            FeedChain1(word, row.breakpt);
            continue;
        }
        const std::uint32_t bus = ScanChain1(word, row.breakpt);
        if (kept) captured[k++] = bus;
    }
}

}  // namespace

void ScanSequence(std::span<const ScanStep> rows, const SequenceArgs& args, std::uint32_t* captured) {
    Run(rows, args, captured, false);
}

void FeedSequence(std::span<const ScanStep> rows, const SequenceArgs& args, std::uint32_t* captured) {
    Run(rows, args, captured, true);
}

}  // namespace engine
