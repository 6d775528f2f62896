// Instance guard on Linux: a unix socket bound to the guard's name in the
// abstract namespace. The name lives exactly as long as the socket, and the
// kernel closes the socket when its process ends in any way (exit, crash,
// SIGKILL), so a dead owner can never lock out a later copy. The socket is
// close-on-exec: a program that the host starts does not inherit the guard.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/handle_fd.h"

namespace platform {

GuardResult CreateGuard(const char* name, std::size_t /*size: nothing is mapped*/, Handle* handle) {
    if (name == nullptr || handle == nullptr) return GuardResult::Failed;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t len = std::strlen(name);
    // sun_path[0] stays 0: the abstract namespace, no file in the file system.
    if (len == 0 || len + 1 > sizeof(addr.sun_path)) return GuardResult::Failed;
    std::memcpy(addr.sun_path + 1, name, len);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return GuardResult::Failed;
    const auto addrLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), addrLen) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EADDRINUSE ? GuardResult::AlreadyExists : GuardResult::Failed;
    }
    *handle = posix::HandleFromFd(fd);
    return GuardResult::Created;
}

void CloseGuard(Handle handle) {
    if (handle != nullptr) ::close(posix::FdFromHandle(handle));
}

}  // namespace platform
