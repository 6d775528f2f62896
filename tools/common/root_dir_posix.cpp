// The folder's names resolved beneath its descriptor (see root_dir.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tools/common/errno_map.h"
#include "tools/common/root_dir.h"
#include "tools/common/semihost_io.h"

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define A7_HAVE_OPENAT2 1
#endif

namespace tools {

namespace {

constexpr unsigned kCreateMode = 0666;  // less the user's umask, as fopen creates

// open(2) flags by SYS_OPEN mode: [update '+'][read, write, append].
constexpr int kAccess[2][3] = {
    {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND},
    {O_RDWR, O_RDWR | O_CREAT | O_TRUNC, O_RDWR | O_CREAT | O_APPEND},
};
constexpr const char* kStreamModes[kOpenModes] = {"rb",  "rb",  "r+b", "r+b", "wb",  "wb",
                                                  "w+b", "w+b", "ab",  "ab",  "a+b", "a+b"};

// The name's parts, without empty and "." parts.
std::vector<std::string> Parts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) path += (i != 0 ? "/" : "") + parts[i];
    return path;
}

// A folder of the walk: the entry itself, never what a link names, and
// told apart by the object opened (a name looked at twice may have changed
// in between): ELOOP for a link, ENOTDIR for anything else not a folder.
int OpenFolderPart(int dir, const std::string& part, int* hostErrno) {
#if defined(O_PATH)
    const int fd = openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    const int fd = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#endif
    if (fd < 0) {
        *hostErrno = errno;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *hostErrno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        close(fd);
        return -1;
    }
    return fd;
}

// A step out of the folder: the kernel's resolution answers EXDEV (and
// ELOOP for a magic link), the walk ELOOP for a link it will not follow.
bool LeadsOut(int hostErrno) { return hostErrno == EXDEV || hostErrno == ELOOP; }

}  // namespace

RootDir::RootDir(const std::filesystem::path& root, Resolution resolution) : resolution_(resolution) {
    fd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RootDir::~RootDir() {
    if (fd_ >= 0) close(fd_);
}

bool RootDir::ok() const { return fd_ >= 0; }

int RootDir::OpenBeneath(const std::string& path, int flags, unsigned mode, int* hostErrno) const {
#if defined(A7_HAVE_OPENAT2)
    if (resolution_ == Resolution::Kernel) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(__NR_openat2, fd_, path.empty() ? "." : path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS) {
            *hostErrno = errno;
            return -1;
        }
        // A kernel before 5.6: the walk below.
    }
#endif
    std::vector<std::string> parts = Parts(path);
    if (parts.empty()) parts.push_back(".");
    // A folder wanted (the parent of a name to remove or rename): every
    // part is a folder part.
    const bool folder = (flags & O_DIRECTORY) != 0;
    const std::size_t folders = folder ? parts.size() : parts.size() - 1;
    int dir = fd_;
    for (std::size_t i = 0; i < folders; ++i) {
        const int next = OpenFolderPart(dir, parts[i], hostErrno);
        if (dir != fd_) close(dir);
        if (next < 0) return -1;
        dir = next;
    }
    if (folder) return dir == fd_ ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : dir;
    const int fd = openat(dir, parts.back().c_str(), flags | O_NOFOLLOW, mode);
    const int e = errno;
    if (dir != fd_) close(dir);
    if (fd < 0) *hostErrno = e;
    return fd;
}

int RootDir::Parent(const std::string& name, std::string* last, int* error) const {
    const std::vector<std::string> parts = Parts(name);
    *last = parts.empty() ? "." : parts.back();
    int hostErrno = 0;
    const int dir = OpenBeneath(Join(parts, parts.empty() ? 0 : parts.size() - 1), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                                0, &hostErrno);
    if (dir < 0) *error = LeadsOut(hostErrno) ? fio::kEacces : FileIoError(hostErrno);
    return dir;
}

RootDir::Opened RootDir::Open(const std::string& name, std::uint32_t mode) {
    Opened r;
    if (mode >= kOpenModes) {
        r.error = fio::kEinval;
        return r;
    }
    int hostErrno = 0;
    // Not blocking in the open itself (a FIFO without a writer); the
    // stream blocks as a file does.
    const int fd = OpenBeneath(name, kAccess[OpenModeUpdate(mode)][OpenModeKind(mode)] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                               kCreateMode, &hostErrno);
    if (fd < 0) {
        r.outside = LeadsOut(hostErrno);
        r.error = r.outside ? fio::kEacces : FileIoError(hostErrno);
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? fio::kEisdir : FileIoError(errno);
        close(fd);
        return r;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    r.file = fdopen(fd, kStreamModes[mode]);
    if (r.file == nullptr) {
        r.error = FileIoError(errno);
        close(fd);
    }
    return r;
}

int RootDir::Remove(const std::string& name) {
    std::string last;
    int error = 0;
    const int dir = Parent(name, &last, &error);
    if (dir < 0) return error;
    // The last part itself, never what a link names: a file or a link is
    // unlinked, an empty folder removed.
    int rc = unlinkat(dir, last.c_str(), 0);
    if (rc != 0 && (errno == EISDIR || errno == EPERM)) {
        const int unlinkErrno = errno;
        struct stat st {};
        if (fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            rc = unlinkat(dir, last.c_str(), AT_REMOVEDIR);
        else
            errno = unlinkErrno;
    }
    error = rc == 0 ? 0 : FileIoError(errno);
    close(dir);
    return error;
}

int RootDir::Rename(const std::string& from, const std::string& to) {
    std::string a, b;
    int error = 0;
    const int da = Parent(from, &a, &error);
    if (da < 0) return error;
    const int db = Parent(to, &b, &error);
    if (db < 0) {
        close(da);
        return error;
    }
    error = renameat(da, a.c_str(), db, b.c_str()) == 0 ? 0 : FileIoError(errno);
    close(da);
    close(db);
    return error;
}

}  // namespace tools
