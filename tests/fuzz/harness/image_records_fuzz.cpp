// Arbitrary Intel HEX and S-record files through the one reader the tools'
// download and the board's image= key use. Whatever the bytes, the reader
// either refuses them naming a line of the file, or hands out blocks that
// are sorted, apart (never touching or overlapping), inside the 4 GiB
// address space and no larger in all than the file's hex digits can carry.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    base::records::File file;
    const base::records::Result r = base::records::Parse(bytes, &file);
    if (!r.ok()) {
        std::size_t lines = 1;
        for (std::uint8_t b : bytes) lines += b == '\n';
        if (r.line == 0 || r.line > lines + 1) std::abort();
        if (r.message.rfind("line " + std::to_string(r.line) + ": ", 0) != 0) std::abort();
        if (!file.blocks.empty()) std::abort();
        return 0;
    }
    if (!base::records::Detect(bytes) || file.blocks.empty()) std::abort();
    std::uint64_t end = 0, total = 0;
    for (std::size_t i = 0; i < file.blocks.size(); ++i) {
        const base::records::Block& b = file.blocks[i];
        if (b.bytes.empty()) std::abort();
        if (i > 0 && b.address <= end) std::abort();  // adjacent blocks are joined, so never equal
        end = std::uint64_t{b.address} + b.bytes.size();
        if (end > (std::uint64_t{1} << 32)) std::abort();
        total += b.bytes.size();
    }
    if (total > size / 2) std::abort();
    return 0;
}
