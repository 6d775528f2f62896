#include "tools/arm7sim-bitbang/tcp.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SockLen = int;
using Socket = SOCKET;
static bool BadSocket(Socket s) { return s == INVALID_SOCKET; }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using SockLen = socklen_t;
using Socket = int;
static bool BadSocket(Socket s) { return s < 0; }
#endif

namespace bitbang {
namespace {

#ifdef _WIN32
struct WinsockUp {
    WinsockUp() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~WinsockUp() { WSACleanup(); }
};
void EnsureSockets() { static WinsockUp up; }
void CloseFd(std::intptr_t fd) { closesocket(static_cast<SOCKET>(fd)); }
int WaitReadable(std::intptr_t fd, int timeout_ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(fd), &set);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv);
}
#else
void EnsureSockets() {}
void CloseFd(std::intptr_t fd) { close(static_cast<int>(fd)); }
int WaitReadable(std::intptr_t fd, int timeout_ms) {
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    return poll(&p, 1, timeout_ms);
}
#endif

}  // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) CloseFd(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Connection::~Connection() {
    if (fd_ >= 0) CloseFd(fd_);
}

long Connection::Receive(char* buf, std::size_t size, int timeout_ms) {
    const int ready = WaitReadable(fd_, timeout_ms);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    const auto n = recv(static_cast<Socket>(fd_), buf, static_cast<int>(size), 0);
    return n > 0 ? static_cast<long>(n) : -1;
}

bool Connection::SendAll(const char* data, std::size_t size) {
    while (size > 0) {
        const auto n = send(static_cast<Socket>(fd_), data, static_cast<int>(size), 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Listener::~Listener() {
    if (fd_ >= 0) CloseFd(fd_);
}

bool Listener::Open(std::uint16_t port) {
    EnsureSockets();
    const Socket s = socket(AF_INET, SOCK_STREAM, 0);
    if (BadSocket(s)) return false;
    fd_ = static_cast<std::intptr_t>(s);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) return false;
    SockLen len = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    port_ = ntohs(a.sin_port);
    return true;
}

Connection Listener::Accept(int timeout_ms) {
    if (fd_ < 0 || WaitReadable(fd_, timeout_ms) <= 0) return Connection();
    const Socket c = accept(static_cast<Socket>(fd_), nullptr, nullptr);
    if (BadSocket(c)) return Connection();
    int on = 1;
    // Every answer to 'R' must leave at once: the client waits for it.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return Connection(static_cast<std::intptr_t>(c));
}

}  // namespace bitbang
