// One host folder that a program's file names cannot leave, even while
// another process on the host changes the folder under it.
//
// A check of the name followed by an open by name can be raced: between
// the two, a name in the folder can become a link to a file outside. So
// the names are resolved from an open handle of the folder, and the check
// and the use are one step: on Linux the kernel resolves the name beneath
// the folder's descriptor (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_MAGICLINKS: links that stay inside are followed, any step out
// fails); where the kernel lacks that, the name is walked one part at a
// time with O_NOFOLLOW and O_DIRECTORY (then every link is refused). Remove
// and rename work on the last part of the name inside its folder's
// descriptor, so they never follow a link. On Windows the file is opened
// and its handle's final path is compared with the folder's final path;
// a file that turns out to be outside is closed again (and, when the open
// created it, deleted) before anything is read or written.
//
// Names have passed CheckRelativePath: no absolute name, no "..".
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tools {

class RootDir {
public:
    // How names are resolved where both ways exist (Linux): the kernel's
    // resolution when it has it, or always the walk.
    enum class Resolution { Kernel, Walk };

    explicit RootDir(const std::filesystem::path& root, Resolution resolution = Resolution::Kernel);
    ~RootDir();
    RootDir(const RootDir&) = delete;
    RootDir& operator=(const RootDir&) = delete;

    // False when the folder could not be opened.
    bool ok() const;

    struct Opened {
        std::FILE* file = nullptr;
        int error = 0;         // a File-I/O number when file is null
        bool outside = false;  // refused: the name leads out of the folder
    };
    // mode: SYS_OPEN's mode number (an ISO C fopen mode, always binary).
    Opened Open(const std::string& name, std::uint32_t mode);
    // 0, or a File-I/O number. A folder is removed when it is empty.
    int Remove(const std::string& name);
    int Rename(const std::string& from, const std::string& to);

private:
#if defined(_WIN32)
    std::filesystem::path root_;
    std::wstring final_;  // the folder's final path, as the handle check compares it
#else
    int fd_ = -1;
    Resolution resolution_;
    // The descriptor of the folder holding the name's last part, and that
    // part; -1 and *error on failure.
    int Parent(const std::string& name, std::string* last, int* error) const;
    int OpenBeneath(const std::string& path, int flags, unsigned mode, int* hostErrno) const;
#endif
};

}  // namespace tools
