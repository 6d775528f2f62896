#include "tools/common/host_files.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include "tools/common/console.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Data moves between target and host in pieces of this size.
constexpr std::uint32_t kChunk = 64 * 1024;

// fopen modes by SYS_OPEN mode number; always binary, as the program sees
// bytes.
constexpr const char* kFopenModes[kOpenModes] = {"rb",  "rb",  "r+b", "r+b", "wb",  "wb",
                                                 "w+b", "w+b", "ab",  "ab",  "a+b", "a+b"};

// Within: every part of root is the same first part of path.
bool Within(const fs::path& root, const fs::path& path) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

IoResult HostError() { return IoResult::Fail(FileIoError(errno)); }

}  // namespace

int FileIoError(int hostErrno) {
    switch (hostErrno) {
        case EPERM: return fio::kEperm;
        case ENOENT: return fio::kEnoent;
        case EINTR: return fio::kEintr;
        case EBADF: return fio::kEbadf;
        case EACCES: return fio::kEacces;
        case EFAULT: return fio::kEfault;
        case EEXIST: return fio::kEexist;
        case ENOTDIR: return fio::kEnotdir;
        case EISDIR: return fio::kEisdir;
        case EINVAL: return fio::kEinval;
        case EMFILE: return fio::kEmfile;
        case ENOSPC: return fio::kEnospc;
        case ESPIPE: return fio::kEspipe;
        case ENAMETOOLONG: return fio::kEnametoolong;
        default: return fio::kEunknown;
    }
}

HostFiles::HostFiles(SemihostMemory& memory, const fs::path& root, std::FILE* out, std::FILE* err, std::FILE* in)
    : memory_(memory), out_(out), err_(err), in_(in) {
    std::error_code ec;
    fs::path canonical = fs::canonical(root, ec);
    if (!ec && fs::is_directory(canonical, ec)) root_ = canonical;
}

HostFiles::~HostFiles() {
    for (auto& f : files_) std::fclose(f.second);
}

bool HostFiles::Resolve(const std::string& name, fs::path* host, int* error) const {
    *error = fio::kEacces;
    if (root_.empty() || !CheckRelativePath(name)) return false;
    std::error_code ec;
    // Resolves every link of the part that exists; what is left is taken as
    // written, and holds no "..".
    fs::path resolved = fs::weakly_canonical(root_ / fs::path(name), ec);
    if (ec || !Within(root_, resolved)) return false;
    // A link whose target does not exist is left unresolved above; opening
    // it for writing would create its target, wherever that is.
    if (fs::is_symlink(fs::symlink_status(resolved, ec))) return false;
    *host = resolved;
    return true;
}

std::FILE* HostFiles::Stream(int fd) const {
    if (fd == kHostStdin) return in_;
    if (fd == kHostStdout) return out_;
    if (fd == kHostStderr) return err_;
    auto it = files_.find(fd);
    return it == files_.end() ? nullptr : it->second;
}

IoResult HostFiles::Open(const HostPath& path, std::uint32_t mode) {
    if (mode >= kOpenModes) return IoResult::Fail(fio::kEinval);
    fs::path host;
    int error = 0;
    if (!Resolve(path.text, &host, &error)) {
        std::fprintf(err_, "semihosting: SYS_OPEN: \"%s\" is outside the semihosting folder\n", path.text.c_str());
        return IoResult::Fail(error);
    }
    std::error_code ec;
    if (fs::is_directory(host, ec)) return IoResult::Fail(fio::kEisdir);
    std::FILE* f = std::fopen(host.string().c_str(), kFopenModes[mode]);
    if (f == nullptr) return HostError();
    const int fd = nextFd_++;
    files_[fd] = f;
    return IoResult::Ok(fd);
}

IoResult HostFiles::Close(int fd) {
    auto it = files_.find(fd);
    if (it == files_.end()) return IoResult::Fail(fio::kEbadf);
    const int rc = std::fclose(it->second);
    files_.erase(it);
    return rc == 0 ? IoResult::Ok(0) : HostError();
}

IoResult HostFiles::Write(int fd, std::uint32_t address, std::uint32_t length) {
    std::FILE* f = Stream(fd);
    if (f == nullptr || fd == kHostStdin) return IoResult::Fail(fio::kEbadf);
    if (fd > kHostStderr) std::fseek(f, 0, SEEK_CUR);  // a read may have come before
    std::uint32_t done = 0;
    std::vector<std::uint8_t> bytes;
    while (done < length) {
        const std::uint32_t n = length - done < kChunk ? length - done : kChunk;
        if (!memory_.Read(address + done, n, &bytes)) return IoResult::Fail(fio::kEfault);
        const std::size_t written = std::fwrite(bytes.data(), 1, n, f);
        done += static_cast<std::uint32_t>(written);
        if (written != n) break;
    }
    std::fflush(f);
    if (done == 0 && length != 0) return HostError();
    return IoResult::Ok(done);
}

IoResult HostFiles::Read(int fd, std::uint32_t address, std::uint32_t length) {
    std::FILE* f = Stream(fd);
    if (f == nullptr || fd == kHostStdout || fd == kHostStderr) return IoResult::Fail(fio::kEbadf);
    if (fd > kHostStderr) std::fseek(f, 0, SEEK_CUR);  // a write may have come before
    std::uint32_t done = 0;
    std::vector<std::uint8_t> bytes;
    while (done < length) {
        const std::uint32_t want = length - done < kChunk ? length - done : kChunk;
        bytes.resize(want);
        // The console gives what one line holds; a file fills the buffer.
        std::size_t got = 0;
        if (fd == kHostStdin) {
            int c = 0;
            while (got < want && (c = std::fgetc(f)) != EOF) {
                bytes[got++] = static_cast<std::uint8_t>(c);
                if (c == '\n') break;
            }
        } else {
            got = std::fread(bytes.data(), 1, want, f);
        }
        if (got != 0 && !memory_.Write(address + done, bytes.data(), static_cast<std::uint32_t>(got)))
            return IoResult::Fail(fio::kEfault);
        done += static_cast<std::uint32_t>(got);
        if (got != want || fd == kHostStdin) break;
    }
    if (std::ferror(f)) {
        std::clearerr(f);
        if (done == 0) return IoResult::Fail(fio::kEunknown);
    }
    return IoResult::Ok(done);
}

IoResult HostFiles::ReadConsoleChar() {
    const int c = std::fgetc(in_);
    if (c == EOF) return IoResult::Fail(fio::kEunknown);
    return IoResult::Ok(c);
}

IoResult HostFiles::IsTty(int fd) {
    std::FILE* f = Stream(fd);
    if (f == nullptr) return IoResult::Fail(fio::kEbadf);
    return IoResult::Ok(fd <= kHostStderr && IsTerminal(f) ? 1 : 0);
}

IoResult HostFiles::Seek(int fd, std::uint32_t position) {
    if (fd <= kHostStderr) return IoResult::Fail(fio::kEspipe);
    std::FILE* f = Stream(fd);
    if (f == nullptr) return IoResult::Fail(fio::kEbadf);
    if (std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) return HostError();
    return IoResult::Ok(0);
}

IoResult HostFiles::Length(int fd) {
    if (fd <= kHostStderr) return IoResult::Fail(fio::kEspipe);
    std::FILE* f = Stream(fd);
    if (f == nullptr) return IoResult::Fail(fio::kEbadf);
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return HostError();
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    if (end < 0) return HostError();
    return IoResult::Ok(end);
}

IoResult HostFiles::Remove(const HostPath& path) {
    fs::path host;
    int error = 0;
    if (!Resolve(path.text, &host, &error)) return IoResult::Fail(error);
    if (std::remove(host.string().c_str()) != 0) return HostError();
    return IoResult::Ok(0);
}

IoResult HostFiles::Rename(const HostPath& from, const HostPath& to) {
    fs::path a, b;
    int error = 0;
    if (!Resolve(from.text, &a, &error) || !Resolve(to.text, &b, &error)) return IoResult::Fail(error);
    if (std::rename(a.string().c_str(), b.string().c_str()) != 0) return HostError();
    return IoResult::Ok(0);
}

}  // namespace tools
