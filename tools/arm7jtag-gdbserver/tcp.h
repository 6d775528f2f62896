// Loopback TCP for the GDB bridge: one listening socket on 127.0.0.1 and
// one connection at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gdb {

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
    bool SendAll(const std::string& bytes);
    void Close();

private:
    std::intptr_t fd_ = -1;
};

class TcpListener {
public:
    ~TcpListener();
    // Listens on 127.0.0.1:port (0 picks a free port, see port()).
    bool Listen(std::uint16_t port, std::string* error);
    std::uint16_t port() const { return port_; }
    // Waits for the next client; false when the listener failed.
    bool Accept(TcpConnection* connection, std::string* error);

private:
    std::intptr_t fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace gdb
