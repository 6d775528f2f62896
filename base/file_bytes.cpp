#include "base/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace base {
namespace {

// The file's size from the open stream, or -1 when it has none (a pipe).
long long StreamSize(std::FILE* f) {
#if defined(_WIN32)
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFREG) == 0) return -1;
#else
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
#endif
    return static_cast<long long>(st.st_size);
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    bytes->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const long long size = StreamSize(f);
    const auto tooLarge = [&](std::uint64_t n) {
        *error = path + ": file too large (" + std::to_string(n) + " bytes; a 32-bit target has 4 GiB)";
        std::fclose(f);
        return false;
    };
    if (size > 0 && static_cast<std::uint64_t>(size) > kMaxImageFileBytes)
        return tooLarge(static_cast<std::uint64_t>(size));
    if (size > 0 && static_cast<std::uint64_t>(size) > bytes->max_size()) {
        *error = path + ": file too large for this host (" + std::to_string(size) + " bytes)";
        std::fclose(f);
        return false;
    }
    try {
        if (size > 0) bytes->reserve(static_cast<std::size_t>(size));
        std::uint8_t buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (bytes->size() + std::uint64_t{n} > kMaxImageFileBytes)
                return tooLarge(bytes->size() + std::uint64_t{n});
            bytes->insert(bytes->end(), buf, buf + n);
        }
    } catch (const std::bad_alloc&) {
        *error = path + ": not enough memory to read the file (" + std::to_string(size) + " bytes)";
        bytes->clear();
        bytes->shrink_to_fit();
        std::fclose(f);
        return false;
    } catch (const std::length_error&) {
        *error = path + ": file too large for this host (" + std::to_string(size) + " bytes)";
        bytes->clear();
        std::fclose(f);
        return false;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace base
