// Loopback TCP for the servers (the GDB bridge, the remote-bitbang server):
// one listening socket on 127.0.0.1 and its connections.
//
// A peer may go away at any moment, also in the middle of a reply: sending
// to it then fails (false), it never raises SIGPIPE, and a signal arriving
// while a call waits (EINTR) only makes the call wait on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tools {

class TcpConnection {
public:
    TcpConnection() = default;
    explicit TcpConnection(std::intptr_t fd) : fd_(fd) {}
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    bool open() const { return fd_ >= 0; }
    // Waits up to timeoutMs (-1: without limit) for bytes. Returns the count
    // read, 0 when none arrived in time, -1 when the peer closed or failed.
    long Receive(char* buf, std::size_t size, int timeoutMs);
    bool SendAll(const char* data, std::size_t size);
    bool SendAll(const std::string& bytes) { return SendAll(bytes.data(), bytes.size()); }
    void Close();

private:
    std::intptr_t fd_ = -1;
};

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port, see port()).
    bool Listen(std::uint16_t port, std::string* error);
    std::uint16_t port() const { return port_; }
    // Waits up to timeoutMs (-1: without limit) for the next client. An open
    // connection, or a closed one when none came in time or the listener
    // failed (then *error, when given, says why).
    TcpConnection Accept(int timeoutMs, std::string* error = nullptr);

private:
    std::intptr_t fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tools
