// The tool's own side of semihosting: the program's console is the tool's
// stdin and stdout (stderr for ":tt" in append mode), and its files are
// files in one folder of the host (--semihosting-root, by default the
// current folder), which the program cannot leave: an absolute name, a ".."
// part and a symbolic link that leads outside the folder are refused with
// EACCES, also while another process changes the folder (root_dir.h).
// Files use 64-bit offsets: a file of 2 GiB or more opens, and a length or
// position the program's 32-bit words cannot carry is an error (EOVERFLOW).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tools/common/root_dir.h"
#include "tools/common/semihost_io.h"

namespace tools {

class HostFiles : public HostIo {
public:
    HostFiles(SemihostMemory& memory, const std::filesystem::path& root, std::FILE* out, std::FILE* err, std::FILE* in,
              RootDir::Resolution resolution = RootDir::Resolution::Kernel);
    ~HostFiles() override;
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // False when the folder does not exist.
    bool ok() const { return dir_.ok(); }
    // When a wait for console input ends unanswered (EINTR to the program);
    // by default at Ctrl-C.
    void set_give_up(std::function<bool()> giveUp) { giveUp_ = std::move(giveUp); }

    IoResult Open(const HostPath& path, std::uint32_t mode) override;
    IoResult Close(int fd) override;
    IoResult Write(int fd, std::uint32_t address, std::uint32_t length) override;
    IoResult Read(int fd, std::uint32_t address, std::uint32_t length) override;
    IoResult ReadConsoleChar() override;
    IoResult IsTty(int fd) override;
    IoResult Seek(int fd, std::uint32_t position) override;
    IoResult Length(int fd) override;
    IoResult Remove(const HostPath& path) override;
    IoResult Rename(const HostPath& from, const HostPath& to) override;

private:
    std::FILE* Stream(int fd) const;
    // A line of the console, at most `want` bytes; the count, or -1 (and
    // *error) when nothing came.
    long ReadConsoleLine(std::uint8_t* bytes, std::uint32_t want, int* error);

    SemihostMemory& memory_;
    RootDir dir_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    std::map<int, std::FILE*> files_;
    int nextFd_ = kHostStderr + 1;
    std::function<bool()> giveUp_;
};

}  // namespace tools
