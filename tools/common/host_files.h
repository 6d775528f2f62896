// The tool's own side of semihosting: the program's console is the tool's
// stdin and stdout (stderr for ":tt" in append mode), and its files are
// files in one folder of the host (--semihosting-root, by default the
// current folder), which the program cannot leave: an absolute name, a ".."
// part and a symbolic link that points outside the folder are refused with
// EACCES.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tools/common/semihost_io.h"

namespace tools {

class HostFiles : public HostIo {
public:
    HostFiles(SemihostMemory& memory, const std::filesystem::path& root, std::FILE* out, std::FILE* err, std::FILE* in);
    ~HostFiles() override;
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // False when the folder does not exist.
    bool ok() const { return !root_.empty(); }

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
    // The host path of a name inside the folder; false (and *error) when it
    // would lead outside.
    bool Resolve(const std::string& name, std::filesystem::path* host, int* error) const;
    std::FILE* Stream(int fd) const;

    SemihostMemory& memory_;
    std::filesystem::path root_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    std::map<int, std::FILE*> files_;
    int nextFd_ = kHostStderr + 1;
};

// The host's errno value as a File-I/O number.
int FileIoError(int hostErrno);

}  // namespace tools
