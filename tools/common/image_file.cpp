#include "base/file_bytes.h"
#include "tools/common/image.h"

namespace tools {

Status ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    std::string error;
    if (!base::ReadFileBytes(path, bytes, &error)) return Status::Fail(error);
    return Status::Ok();
}

Status ParseRecords(const std::vector<std::uint8_t>& file, Image* image) {
    *image = Image{};
    base::records::File parsed;
    const base::records::Result r = base::records::Parse(file, &parsed);
    if (!r.ok()) {
        const auto format = base::records::Detect(file);
        return Status::Fail(std::string(format ? base::records::FormatName(*format) : "records") + " " + r.message);
    }
    Image out;
    out.records = parsed.format;
    out.entry = parsed.entry.value_or(parsed.blocks.front().address);
    for (base::records::Block& b : parsed.blocks) out.segments.push_back(Segment{b.address, std::move(b.bytes)});
    *image = std::move(out);
    return Status::Ok();
}

Status LoadImageFile(const std::string& path, std::uint32_t rawAddress, Image* image) {
    std::vector<std::uint8_t> file;
    Status s = ReadWholeFile(path, &file);
    if (!s) return s;
    if (LooksLikeElf(file)) {
        s = ParseElf(file, image);
        if (!s) return Status::Fail(path + ": " + s.message());
        return s;
    }
    if (base::records::Detect(file)) {
        s = ParseRecords(file, image);
        if (!s) return Status::Fail(path + ": " + s.message());
        return s;
    }
    *image = Image{};
    if (file.empty()) return Status::Fail(path + ": empty file");
    if (static_cast<std::uint64_t>(rawAddress) + file.size() > 0x100000000ull)
        return Status::Fail(path + ": image runs past the end of the address space");
    image->entry = rawAddress;
    image->segments.push_back(Segment{rawAddress, std::move(file)});
    return Status::Ok();
}

}  // namespace tools
