#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/image.h"

namespace tools {

Status ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return Status::Fail("cannot open " + path + ": " + std::strerror(errno));
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes->size() + n > 0x7FFFFFFFu) {
            std::fclose(f);
            return Status::Fail(path + ": file too large");
        }
        bytes->insert(bytes->end(), buf, buf + n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Status::Fail("cannot read " + path);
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
    *image = Image{};
    if (file.empty()) return Status::Fail(path + ": empty file");
    if (static_cast<std::uint64_t>(rawAddress) + file.size() > 0x100000000ull)
        return Status::Fail(path + ": image runs past the end of the address space");
    image->entry = rawAddress;
    image->segments.push_back(Segment{rawAddress, std::move(file)});
    return Status::Ok();
}

}  // namespace tools
