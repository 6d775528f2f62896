// A loopback-only TCP listener and its connections, just enough for one
// remote-bitbang client at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitbang {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::intptr_t fd) : fd_(fd) {}
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();
    bool Valid() const { return fd_ >= 0; }
    // Waits up to timeout_ms for data. Returns the bytes read (>0), 0 when
    // nothing came in time, -1 when the peer closed or the link failed.
    long Receive(char* buf, std::size_t size, int timeout_ms);
    bool SendAll(const char* data, std::size_t size);

private:
    std::intptr_t fd_ = -1;
};

class Listener {
public:
    Listener() = default;
    ~Listener();
    // Listens on 127.0.0.1:port (0 picks a free port). False on failure.
    bool Open(std::uint16_t port);
    std::uint16_t Port() const { return port_; }
    // Waits up to timeout_ms for a client; an invalid Connection if none.
    Connection Accept(int timeout_ms);

private:
    std::intptr_t fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace bitbang
