// TCP for the servers (the GDB bridge, the remote-bitbang server): one
// listening socket, on 127.0.0.1 unless told otherwise, and its connections.
//
// A peer may go away at any moment, also in the middle of a reply: sending
// to it then fails (false), it never raises SIGPIPE. A peer that stops
// reading makes a send fail once its deadline has passed. A signal arriving
// while a call waits (EINTR) only makes the call wait on, unless it is one
// that ends the tool (end_signals.h): then a wait for input ends early as
// one in which nothing came.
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
    // False when the peer has gone, or has not taken all of it within the
    // send deadline (then SendTimedOut() is true).
    bool SendAll(const char* data, std::size_t size);
    bool SendAll(const std::string& bytes) { return SendAll(bytes.data(), bytes.size()); }
    // The longest one SendAll may wait for the peer to read (-1: without
    // limit, the default).
    void set_send_deadline_ms(int ms) { sendDeadlineMs_ = ms; }
    int send_deadline_ms() const { return sendDeadlineMs_; }
    bool SendTimedOut() const { return sendTimedOut_; }
    void Close();

private:
    std::intptr_t fd_ = -1;
    int sendDeadlineMs_ = -1;
    bool sendTimedOut_ = false;
};

inline constexpr const char* kLoopbackAddress = "127.0.0.1";

// True for an IPv4 address in 127.0.0.0/8: only this machine can reach it.
bool IsLoopbackAddress(const std::string& address);
// For a server bound elsewhere than loopback: one line on stderr that the
// protocol has no authentication (anyone who connects can `what`).
void WarnIfReachable(const char* tool, const std::string& address, const char* what);

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on address:port, address an IPv4 address in dotted form (0
    // picks a free port, see port()).
    bool Listen(const std::string& address, std::uint16_t port, std::string* error);
    bool Listen(std::uint16_t port, std::string* error) { return Listen(kLoopbackAddress, port, error); }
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
