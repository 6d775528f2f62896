#include "tools/common/tcp.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tools/common/end_signals.h"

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
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
bool Bad(Native s) { return s == INVALID_SOCKET; }
bool CallInterrupted() { return false; }
void CloseNative(std::intptr_t fd) { closesocket(static_cast<Native>(fd)); }
std::string LastError() { return "socket error " + std::to_string(WSAGetLastError()); }
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
int PollOnce(std::intptr_t fd, int timeoutMs, bool write = false) {
    WSAPOLLFD p{};
    p.fd = static_cast<Native>(fd);
    p.events = write ? POLLWRNORM : POLLRDNORM;
    return WSAPoll(&p, 1, timeoutMs);
}
// Sends never block: a send that finds the peer's window full waits in
// WaitWritable, which has the deadline.
void MakeNonBlocking(Native s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
bool ParseAddress(const std::string& text, in_addr* out) { return InetPtonA(AF_INET, text.c_str(), out) == 1; }
#else
using Native = int;
// A send to a peer that has gone fails with EPIPE instead of killing us;
// sends never block: one that finds the peer's window full waits in
// WaitWritable, which has the deadline.
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
bool StartSockets() { return true; }
bool Bad(Native s) { return s < 0; }
bool CallInterrupted() { return errno == EINTR; }
void CloseNative(std::intptr_t fd) { close(static_cast<int>(fd)); }
std::string LastError() { return std::strerror(errno); }
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
int PollOnce(std::intptr_t fd, int timeoutMs, bool write = false) {
    pollfd p{};
    p.fd = static_cast<int>(fd);
    p.events = write ? POLLOUT : POLLIN;
    return poll(&p, 1, timeoutMs);
}
void MakeNonBlocking(Native) {}
bool ParseAddress(const std::string& text, in_addr* out) { return inet_pton(AF_INET, text.c_str(), out) == 1; }
#endif

using Clock = std::chrono::steady_clock;
// A wait without limit looks this often whether a signal asks the tool to end.
constexpr int kSignalCheckMs = 100;

// Milliseconds left until deadline (0 once passed).
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for input (or, with write, for room to send) up to timeoutMs, -1
// without limit. A signal does not end the wait early with an error; one
// that ends the tool ends it as a wait in which nothing came (0).
int WaitReady(std::intptr_t fd, int timeoutMs, bool write = false) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const int left = timeoutMs < 0 ? kSignalCheckMs : MsLeft(deadline);
        const int r = PollOnce(fd, left < kSignalCheckMs ? left : kSignalCheckMs, write);
        if (r > 0 || (r < 0 && !CallInterrupted())) return r;
        if (tools::Interrupted() || (timeoutMs >= 0 && MsLeft(deadline) == 0)) return 0;
    }
}

int WaitReadable(std::intptr_t fd, int timeoutMs) { return WaitReady(fd, timeoutMs); }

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
    while (n < 0 && CallInterrupted());
    return n > 0 ? n : -1;
}

bool TcpConnection::SendAll(const char* data, std::size_t size) {
    sendTimedOut_ = false;
    if (fd_ < 0) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(sendDeadlineMs_);
    std::size_t done = 0;
    while (done < size) {
        const long n =
            static_cast<long>(send(static_cast<Native>(fd_), data + done, static_cast<int>(size - done), kSendFlags));
        if (n < 0 && CallInterrupted()) continue;
        if (n < 0 && WouldBlock()) {
            // The peer's window is full: wait for room, within the deadline.
            const int left = sendDeadlineMs_ < 0 ? kSignalCheckMs : MsLeft(deadline);
            if (left == 0) {
                sendTimedOut_ = true;
                return false;
            }
            if (WaitReady(fd_, left < kSignalCheckMs ? left : kSignalCheckMs, true) < 0) return false;
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool IsLoopbackAddress(const std::string& address) {
    in_addr a{};
    return ParseAddress(address, &a) && (ntohl(a.s_addr) >> 24) == 127;
}

void WarnIfReachable(const char* tool, const std::string& address, const char* what) {
    if (IsLoopbackAddress(address)) return;
    std::fprintf(stderr,
                 "%s: warning: listening on %s, which other machines may reach: the protocol has no "
                 "authentication, anyone who connects can %s\n",
                 tool, address.c_str(), what);
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) CloseNative(fd_);
}

bool TcpListener::Listen(const std::string& address, std::uint16_t port, std::string* error) {
    if (!StartSockets()) {
        *error = "cannot start the socket library";
        return false;
    }
    sockaddr_in addr{};
    if (!ParseAddress(address, &addr.sin_addr)) {
        *error = "'" + address + "' is not an IPv4 address";
        return false;
    }
    const Native s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (Bad(s)) {
        *error = "socket: " + LastError();
        return false;
    }
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + LastError();
        CloseNative(static_cast<std::intptr_t>(s));
        return false;
    }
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
        if (ready < 0 && error) *error = "accept: " + LastError();
        return TcpConnection();
    }
    Native c;
    do c = accept(static_cast<Native>(fd_), nullptr, nullptr);
    while (Bad(c) && CallInterrupted());
    if (Bad(c)) {
        if (error) *error = "accept: " + LastError();
        return TcpConnection();
    }
    int one = 1;
    // Answers are small and each one is waited for: send them at once.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    MakeNonBlocking(c);
    return TcpConnection(static_cast<std::intptr_t>(c));
}

}  // namespace tools
