#include "tools/common/host_files.h"

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "tools/common/console.h"
#include "tools/common/console_input.h"
#include "tools/common/errno_map.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Data moves between target and host in pieces of this size.
constexpr std::uint32_t kChunk = 64 * 1024;
// The largest length or position a program's word carries as a
// non-negative number (newlib's off_t on the target is 32 bits).
constexpr std::int64_t kMaxProgramOffset = 0x7FFFFFFF;

IoResult HostError() { return IoResult::Fail(FileIoError(errno)); }

// 64-bit positions on every host.
int Seek64(std::FILE* f, std::int64_t position, int whence) {
#if defined(_WIN32)
    return _fseeki64(f, position, whence);
#else
    return fseeko(f, static_cast<off_t>(position), whence);
#endif
}
std::int64_t Tell64(std::FILE* f) {
#if defined(_WIN32)
    return _ftelli64(f);
#else
    return static_cast<std::int64_t>(ftello(f));
#endif
}

fs::path Canonical(const fs::path& root) {
    std::error_code ec;
    fs::path canonical = fs::canonical(root, ec);
    return ec ? fs::path() : canonical;
}

}  // namespace

// The 64-bit offsets are the build's: a 32-bit host without them cannot
// open a file of 2 GiB or more.
static_assert(sizeof(off_t) == 8, "the tools are built with 64-bit file offsets");

HostFiles::HostFiles(SemihostMemory& memory, const fs::path& root, std::FILE* out, std::FILE* err, std::FILE* in,
                     RootDir::Resolution resolution)
    : memory_(memory), dir_(Canonical(root), resolution), out_(out), err_(err), in_(in), giveUp_(Interrupted) {}

HostFiles::~HostFiles() {
    for (auto& f : files_) std::fclose(f.second);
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
    if (!CheckRelativePath(path.text)) return IoResult::Fail(fio::kEacces);
    RootDir::Opened opened = dir_.Open(path.text, mode);
    if (opened.outside)
        std::fprintf(err_, "semihosting: SYS_OPEN: \"%s\" is outside the semihosting folder\n", path.text.c_str());
    if (opened.file == nullptr) return IoResult::Fail(opened.error);
    const int fd = nextFd_++;
    files_[fd] = opened.file;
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
    if (fd > kHostStderr) Seek64(f, 0, SEEK_CUR);  // a read may have come before
    std::uint32_t done = 0;
    std::vector<std::uint8_t> bytes;
    errno = 0;
    while (done < length) {
        const std::uint32_t n = length - done < kChunk ? length - done : kChunk;
        if (!memory_.Read(address + done, n, &bytes)) return IoResult::Fail(fio::kEfault);
        const std::size_t written = std::fwrite(bytes.data(), 1, n, f);
        done += static_cast<std::uint32_t>(written);
        if (written != n) break;
    }
    const int writeErrno = errno;
    std::fflush(f);
    if (done == 0 && length != 0) return IoResult::Fail(FileIoError(writeErrno != 0 ? writeErrno : errno));
    return IoResult::Ok(done);
}

long HostFiles::ReadConsoleLine(std::uint8_t* bytes, std::uint32_t want, int* error) {
    std::uint32_t got = 0;
    while (got < want) {
        std::uint8_t c = 0;
        const ConsoleRead r = ReadConsoleByte(in_, &c, giveUp_);
        if (r != ConsoleRead::Byte) {
            if (got == 0 && r != ConsoleRead::End) {
                *error = r == ConsoleRead::Interrupted ? fio::kEintr : FileIoError(errno);
                return -1;
            }
            break;
        }
        bytes[got++] = c;
        if (c == '\n') break;
    }
    return static_cast<long>(got);
}

IoResult HostFiles::Read(int fd, std::uint32_t address, std::uint32_t length) {
    std::FILE* f = Stream(fd);
    if (f == nullptr || fd == kHostStdout || fd == kHostStderr) return IoResult::Fail(fio::kEbadf);
    if (fd > kHostStderr) Seek64(f, 0, SEEK_CUR);  // a write may have come before
    std::uint32_t done = 0;
    std::vector<std::uint8_t> bytes;
    while (done < length) {
        const std::uint32_t want = length - done < kChunk ? length - done : kChunk;
        bytes.resize(want);
        // The console gives what one line holds; a file fills the buffer.
        std::size_t got = 0;
        if (fd == kHostStdin) {
            int error = 0;
            const long n = ReadConsoleLine(bytes.data(), want, &error);
            if (n < 0) return IoResult::Fail(error);
            got = static_cast<std::size_t>(n);
        } else {
            errno = 0;
            got = std::fread(bytes.data(), 1, want, f);
        }
        if (got != 0 && !memory_.Write(address + done, bytes.data(), static_cast<std::uint32_t>(got)))
            return IoResult::Fail(fio::kEfault);
        done += static_cast<std::uint32_t>(got);
        if (got != want || fd == kHostStdin) break;
    }
    if (std::ferror(f)) {
        const int readErrno = errno;
        std::clearerr(f);
        if (done == 0) return IoResult::Fail(FileIoError(readErrno));
    }
    return IoResult::Ok(done);
}

IoResult HostFiles::ReadConsoleChar() {
    std::uint8_t c = 0;
    switch (ReadConsoleByte(in_, &c, giveUp_)) {
        case ConsoleRead::Byte: return IoResult::Ok(c);
        case ConsoleRead::Interrupted: return IoResult::Fail(fio::kEintr);
        case ConsoleRead::End: return IoResult::Fail(fio::kEio);  // no more input: -1 to the program
        case ConsoleRead::Error: break;
    }
    return HostError();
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
    if (Seek64(f, static_cast<std::int64_t>(position), SEEK_SET) != 0) return HostError();
    return IoResult::Ok(0);
}

IoResult HostFiles::Length(int fd) {
    if (fd <= kHostStderr) return IoResult::Fail(fio::kEspipe);
    std::FILE* f = Stream(fd);
    if (f == nullptr) return IoResult::Fail(fio::kEbadf);
    const std::int64_t here = Tell64(f);
    if (here < 0 || Seek64(f, 0, SEEK_END) != 0) return HostError();
    const std::int64_t end = Tell64(f);
    Seek64(f, here, SEEK_SET);
    if (end < 0) return HostError();
    // A length the program's word would carry as negative, an error.
    if (end > kMaxProgramOffset) return IoResult::Fail(fio::kEoverflow);
    return IoResult::Ok(end);
}

IoResult HostFiles::Remove(const HostPath& path) {
    if (!CheckRelativePath(path.text)) return IoResult::Fail(fio::kEacces);
    const int error = dir_.Remove(path.text);
    return error == 0 ? IoResult::Ok(0) : IoResult::Fail(error);
}

IoResult HostFiles::Rename(const HostPath& from, const HostPath& to) {
    if (!CheckRelativePath(from.text) || !CheckRelativePath(to.text)) return IoResult::Fail(fio::kEacces);
    const int error = dir_.Rename(from.text, to.text);
    return error == 0 ? IoResult::Ok(0) : IoResult::Fail(error);
}

}  // namespace tools
