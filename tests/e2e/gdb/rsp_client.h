// A GDB spoken for packet by packet over loopback TCP: what gdb-multiarch in
// batch mode cannot do on cue (Ctrl-C while the target runs, a signal to
// the bridge while it serves).
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "process.h"
#include "tools/arm7jtag-gdbserver/rsp_framing.h"

namespace e2egdb {

class RspClient {
public:
    ~RspClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool Connect(int port, const char* address = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = e2e::ConnectLoopback(port, address, receiveBuffer);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }
    void SendRaw(const std::string& bytes) {
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    // Sends a packet and returns the reply's payload ("<timeout>" if none).
    std::string Request(const std::string& payload, int timeoutMs = 20000) {
        SendRaw(rsp::FramePacket(payload));
        return Reply(timeoutMs);
    }
    std::string Reply(int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto it = events_.begin(); it != events_.end(); ++it)
                if (it->kind == rsp::EventKind::Packet) {
                    std::string p = it->payload;
                    events_.erase(events_.begin(), it + 1);
                    if (!noAck_) SendRaw("+");
                    return p;
                }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return "<closed>";
            std::vector<rsp::Event> ev;
            decoder_.Feed(buf, static_cast<std::size_t>(n), &ev);
            for (auto& e : ev) {
                if (e.kind == rsp::EventKind::Ack)
                    ++acks_;
                else
                    events_.push_back(e);
            }
        }
        return "<timeout>";
    }
    void set_no_ack() { noAck_ = true; }
    int acks() const { return acks_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    rsp::PacketDecoder decoder_;
    std::vector<rsp::Event> events_;
    bool noAck_ = false;
    int acks_ = 0;
};

}  // namespace e2egdb
