/*
 * Wraps the Winsock and POSIX socket calls behind two owning classes that keep the socket as an
 * intptr_t, where a negative value means there is none. Listen has to succeed before Accept, which
 * waits for a client and moves the new socket into the caller's TcpConnection. Bytes then pass
 * through Receive and SendAll until one of them reports failure or the connection is closed. The
 * listener's calls also explain a failure in words, taken from LastError.
 */
#include "tools/arm7jtag-gdbserver/tcp.h"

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

namespace gdb {

namespace {

#if defined(_WIN32)
using Native = SOCKET;
// The function-local static runs WSAStartup on the first call and keeps the result, so later calls
// repeat a failed start's answer without trying again.
bool StartSockets() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
void CloseNative(std::intptr_t fd) { closesocket(static_cast<Native>(fd)); }
std::string LastError() { return "socket error " + std::to_string(WSAGetLastError()); }
int WaitReadable(std::intptr_t fd, int timeoutMs) {
    WSAPOLLFD p{};
    p.fd = static_cast<Native>(fd);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, timeoutMs);
}
#else
using Native = int;
bool StartSockets() { return true; }
void CloseNative(std::intptr_t fd) { close(static_cast<int>(fd)); }
std::string LastError() { return std::strerror(errno); }
// Gives a positive value when there is something to read, 0 on timeout and a negative value on
// failure. A signal restarts poll with the full timeoutMs instead of counting as a failure.
int WaitReadable(std::intptr_t fd, int timeoutMs) {
    pollfd p{};
    p.fd = static_cast<int>(fd);
    p.events = POLLIN;
    int r;
    do r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r;
}
#endif

}  // namespace

TcpConnection::~TcpConnection() { Close(); }

// The source gives up its handle, so its destructor does not close the socket that now belongs to
// this object.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    // Without this test a self-move would close the socket and lose it.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void TcpConnection::Close() {
    if (fd_ >= 0) CloseNative(fd_);
    fd_ = -1;
}

// When the peer closes, the socket becomes readable and recv returns 0. That is turned into -1,
// because 0 already means that the time ran out.
long TcpConnection::Receive(char* buf, std::size_t size, int timeoutMs) {
    if (fd_ < 0) return -1;
    int ready = WaitReadable(fd_, timeoutMs);
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    long n = recv(static_cast<Native>(fd_), buf, static_cast<int>(size), 0);
    return n > 0 ? n : -1;
}

// One send may take only part of the data: of 1000 bytes it may accept 600, and the next round
// offers the 400 that start at offset 600. After a false result some bytes may already have gone
// out.
bool TcpConnection::SendAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        long n = send(static_cast<Native>(fd_), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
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
    Native s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // INVALID_SOCKET has all bits set, so as an intptr_t it is -1 and one test serves both
    // platforms.
    if (static_cast<std::intptr_t>(s) < 0) {
        *error = "socket: " + LastError();
        return false;
    }
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + LastError();
        // The message is built before this call, since closing the socket could replace the error
        // code.
        CloseNative(static_cast<std::intptr_t>(s));
        return false;
    }
    // With port 0 the system picks the port during bind, so the real number has to be asked for
    // afterwards.
    SockLen len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    fd_ = static_cast<std::intptr_t>(s);
    return true;
}

// The listening socket stays open, so this can be called again for the next client. The move
// assignment closes whatever connection the caller's object still held.
bool TcpListener::Accept(TcpConnection* connection, std::string* error) {
    Native c;
    do c = accept(static_cast<Native>(fd_), nullptr, nullptr);
#if defined(_WIN32)
    while (false);
#else
    while (c < 0 && errno == EINTR);
#endif
    if (static_cast<std::intptr_t>(c) < 0) {
        *error = "accept: " + LastError();
        return false;
    }
    int one = 1;
    // Packets are small and answered one by one: send them at once.
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    *connection = TcpConnection(static_cast<std::intptr_t>(c));
    return true;
}

}  // namespace gdb
