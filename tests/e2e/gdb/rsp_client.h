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

class RspClient : public e2e::LoopbackClient {
public:
    void SendRaw(const std::string& bytes) {
        ASSERT_EQ(send(fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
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
            pollfd p{fd(), POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            ssize_t n = recv(fd(), buf, sizeof buf, 0);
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

private:
    rsp::PacketDecoder decoder_;
    std::vector<rsp::Event> events_;
    bool noAck_ = false;
    int acks_ = 0;
};

}  // namespace e2egdb
