/*
 * Wraps the Winsock and POSIX socket calls behind one set of small helpers and builds a loopback
 * listener and its connections on them. Listen must succeed before Accept can hand out a
 * connection, which then owns its descriptor and closes it when destroyed. Waiting is done by
 * polling first, so a timeout can be told from a failure. In both classes a descriptor of -1 means
 * there is no socket.
 */
#include "tools/common/tcp.h"

#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using SockLen = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
using SockLen = socklen_t;
#endif

namespace tools {

namespace {

#if defined(_WIN32)
using Native = SOCKET;
constexpr int kSendFlags = 0;  // Windows raises no signal for a gone peer
bool StartSockets() {
    // The local static runs WSAStartup once per process and keeps its result for later calls.
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
bool Bad(Native s) { return s == INVALID_SOCKET; }
bool Interrupted() { return false; }
void CloseNative(std::intptr_t fd) { closesocket(static_cast<Native>(fd)); }
std::string LastError() { return "socket error " + std::to_string(WSAGetLastError()); }
int PollOnce(std::intptr_t fd, int timeoutMs) {
    WSAPOLLFD p{};
    p.fd = static_cast<Native>(fd);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, timeoutMs);
}
#else
using Native = int;
// A send to a peer that has gone fails with EPIPE instead of killing us.
constexpr int kSendFlags = MSG_NOSIGNAL;
bool StartSockets() { return true; }
bool Bad(Native s) { return s < 0; }
bool Interrupted() { return errno == EINTR; }
void CloseNative(std::intptr_t fd) { close(static_cast<int>(fd)); }
std::string LastError() { return std::strerror(errno); }
int PollOnce(std::intptr_t fd, int timeoutMs) {
    pollfd p{};
    p.fd = static_cast<int>(fd);
    p.events = POLLIN;
    return poll(&p, 1, timeoutMs);
}
#endif

// Waits for input; a signal does not end the wait early with an error.
int WaitReadable(std::intptr_t fd, int timeoutMs) {
    int r;
    do r = PollOnce(fd, timeoutMs);
    while (r < 0 && Interrupted());
    return r;
}

}  // namespace

TcpConnection::~TcpConnection() { Close(); }

// The source is set to -1 so that its destructor does not close the descriptor that has just moved
// here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    // Without this check, self-assignment would close the very socket it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void TcpConnection::Close() {
    if (fd_ >= 0) CloseNative(fd_);
    // Resetting the descriptor makes a second Close do nothing and lets Receive and SendAll fail
    // at once.
    fd_ = -1;
}

long TcpConnection::Receive(char* buf, std::size_t size, int timeoutMs) {
    if (fd_ < 0) return -1;
    const int ready = WaitReadable(fd_, timeoutMs);
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    long n;
    do n = static_cast<long>(recv(static_cast<Native>(fd_), buf, static_cast<int>(size), 0));
    while (n < 0 && Interrupted());
    // A recv result of 0 means the peer has closed. It becomes -1 here because 0 already tells the
    // caller that the wait timed out.
    return n > 0 ? n : -1;
}

bool TcpConnection::SendAll(const char* data, std::size_t size) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    // One send may take only part of the data, so the loop goes on from the first unsent byte.
    // With size 0 nothing is sent and the result is true.
    while (done < size) {
        const long n =
            static_cast<long>(send(static_cast<Native>(fd_), data + done, static_cast<int>(size - done), kSendFlags));
        if (n < 0 && Interrupted()) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) CloseNative(fd_);
}

bool TcpListener::Listen(std::uint16_t port, std::string* error) {
    if (!StartSockets()) {
        *error = "cannot start the socket library";
        return false;
    }
    const Native s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (Bad(s)) {
        *error = "socket: " + LastError();
        return false;
    }
    int one = 1;
    // On POSIX systems this lets a restarted server bind its port while connections of the
    // previous run are still in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + LastError();
        CloseNative(static_cast<std::intptr_t>(s));
        return false;
    }
    // With port 0 the system chooses the port during bind, so the real number is read back from
    // the socket.
    SockLen len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    fd_ = static_cast<std::intptr_t>(s);
    return true;
}

TcpConnection TcpListener::Accept(int timeoutMs, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "not listening";
        return TcpConnection();
    }
    const int ready = WaitReadable(fd_, timeoutMs);
    if (ready <= 0) {
        // A timeout leaves *error untouched; only a failed wait writes a message.
        if (ready < 0 && error) *error = "accept: " + LastError();
        return TcpConnection();
    }
    Native c;
    do c = accept(static_cast<Native>(fd_), nullptr, nullptr);
    while (Bad(c) && Interrupted());
    if (Bad(c)) {
        if (error) *error = "accept: " + LastError();
        return TcpConnection();
    }
    int one = 1;
    // Answers are small and each one is waited for: send them at once.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return TcpConnection(static_cast<std::intptr_t>(c));
}

}  // namespace tools
