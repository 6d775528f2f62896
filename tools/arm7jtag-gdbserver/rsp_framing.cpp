#include "tools/arm7jtag-gdbserver/rsp_framing.h"

#include <cstdio>
#include <iterator>

#include "tools/common/end_signals.h"

namespace rsp {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// "x*n" with n printable and neither '$' nor '#'; n up to '~'.
constexpr int kMaxRepeat = '~' - kRunLengthBias;
constexpr int kMinRunWorthEncoding = 4;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool NeedsEscape(char c) { return c == kPacketStart || c == kChecksumMark || c == kEscape || c == kRunLength; }

}  // namespace

void PacketDecoder::Reset() {
    state_ = State::Idle;
    body_.clear();
    sum_ = 0;
    overflow_ = false;
}

void PacketDecoder::Feed(const char* data, std::size_t n, std::vector<Event>* events) {
    for (std::size_t i = 0; i < n; ++i) {
        char c = data[i];
        switch (state_) {
            case State::Idle:
                if (c == kPacketStart) {
                    state_ = State::Body;
                    body_.clear();
                    sum_ = 0;
                    overflow_ = false;
                } else if (c == kInterrupt) {
                    events->push_back({EventKind::Interrupt, {}});
                } else if (c == kAck) {
                    events->push_back({EventKind::Ack, {}});
                } else if (c == kNak) {
                    events->push_back({EventKind::Nak, {}});
                }
                break;  // anything else between packets is line noise
            case State::Body:
                if (c == kChecksumMark) {
                    state_ = State::Checksum1;
                } else if (c == kPacketStart) {
                    // A fresh start inside a packet: the sender gave up on the old one.
                    body_.clear();
                    sum_ = 0;
                    overflow_ = false;
                } else {
                    sum_ = static_cast<std::uint8_t>(sum_ + static_cast<std::uint8_t>(c));
                    if (body_.size() < kMaxPacketBytes)
                        body_ += c;
                    else
                        overflow_ = true;
                }
                break;
            case State::Checksum1:
                high_ = HexValue(c);
                state_ = State::Checksum2;
                break;
            case State::Checksum2: {
                int low = HexValue(c);
                state_ = State::Idle;
                bool good = high_ >= 0 && low >= 0 && (high_ * 16 + low) == sum_ && !overflow_;
                if (good)
                    events->push_back({EventKind::Packet, DecodeBody(body_)});
                else
                    events->push_back({EventKind::BadPacket, {}});
                body_.clear();
                break;
            }
        }
    }
}

std::uint8_t Checksum(std::string_view bytes) {
    std::uint8_t sum = 0;
    for (char c : bytes) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return sum;
}

std::string DecodeBody(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == kEscape && i + 1 < body.size()) {
            out += static_cast<char>(body[++i] ^ kEscapeXor);
        } else if (c == kRunLength && !out.empty() && i + 1 < body.size()) {
            int repeat = static_cast<unsigned char>(body[++i]) - kRunLengthBias;
            if (repeat > 0 && repeat <= kMaxRepeat) out.append(static_cast<std::size_t>(repeat), out.back());
        } else {
            out += c;
        }
    }
    return out;
}

std::string FramePacket(std::string_view payload, bool binary) {
    std::string body;
    body.reserve(payload.size() + 8);
    if (binary) {
        for (char c : payload) {
            if (NeedsEscape(c)) {
                body += kEscape;
                body += static_cast<char>(c ^ kEscapeXor);
            } else {
                body += c;
            }
        }
    } else {
        for (std::size_t i = 0; i < payload.size();) {
            char c = payload[i];
            std::size_t run = 1;
            while (i + run < payload.size() && payload[i + run] == c) ++run;
            int extra = static_cast<int>(run) - 1;
            if (extra > kMaxRepeat) extra = kMaxRepeat;
            // Counts whose character would be '#' or '$' are not allowed.
            while (extra + kRunLengthBias == kChecksumMark || extra + kRunLengthBias == kPacketStart) --extra;
            if (extra + 1 >= kMinRunWorthEncoding) {
                body += c;
                body += kRunLength;
                body += static_cast<char>(extra + kRunLengthBias);
                i += static_cast<std::size_t>(extra) + 1;
            } else {
                body += c;
                ++i;
            }
        }
    }
    std::uint8_t sum = Checksum(body);
    std::string out;
    out.reserve(body.size() + 4);
    out += kPacketStart;
    out += body;
    out += kChecksumMark;
    out += kHexDigits[sum >> 4];
    out += kHexDigits[sum & 0xF];
    return out;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0xF];
    }
    return out;
}

std::string ToHex(std::string_view text) {
    return ToHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool FromHex(std::string_view hex, std::vector<std::uint8_t>* bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes->clear();
    bytes->reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

}  // namespace rsp

namespace gdb {

namespace {

// What a second GDB is told (GDB shows the text of an "E." reply).
constexpr const char* kBusyReply = "E.arm7jtag-gdbserver is busy: another GDB is connected";
constexpr int kTurnAwayWaitMs = 2000;
constexpr int kTurnAwayDrainMs = 200;

}  // namespace

bool Connection::Send(const std::string& payload, bool binary) {
    lastSent_ = rsp::FramePacket(payload, binary);
    if (verbose_) std::fprintf(stderr, "<- %s\n", payload.substr(0, 200).c_str());
    return SendRaw(lastSent_);
}

bool Connection::SendRaw(const std::string& bytes) {
    if (gone_) return false;
    if (tcp_.SendAll(bytes)) return true;
    // A GDB that stops reading is dropped as one that has gone.
    if (tcp_.SendTimedOut())
        std::fprintf(stderr, "arm7jtag-gdbserver: GDB read nothing for %d s: dropping the connection\n",
                     kSendDeadlineMs / 1000);
    gone_ = true;
    return false;
}

bool Connection::Read(int timeoutMs, std::vector<rsp::Event>* events) {
    if (!early_.empty()) {
        events->insert(events->end(), std::make_move_iterator(early_.begin()), std::make_move_iterator(early_.end()));
        early_.clear();
        return true;
    }
    if (gone_) return false;
    char buf[4096];
    long n = tcp_.Receive(buf, sizeof buf, timeoutMs);
    if (n < 0) return false;
    return Take(buf, static_cast<std::size_t>(n), events);
}

bool Connection::InterruptRequested() {
    if (gone_ || tools::Interrupted()) return true;
    char buf[4096];
    const long n = tcp_.Receive(buf, sizeof buf, 0);
    if (n == 0) return false;
    std::vector<rsp::Event> events;
    if (n < 0 || !Take(buf, static_cast<std::size_t>(n), &events)) {
        gone_ = true;
        return true;
    }
    bool interrupt = false;
    for (rsp::Event& e : events) {
        if (e.kind == rsp::EventKind::Interrupt)
            interrupt = true;
        else
            early_.push_back(std::move(e));
    }
    return interrupt;
}

bool Connection::Take(const char* data, std::size_t size, std::vector<rsp::Event>* events) {
    std::vector<rsp::Event> raw;
    decoder_.Feed(data, size, &raw);
    for (rsp::Event& e : raw) {
        switch (e.kind) {
            case rsp::EventKind::Ack: break;
            case rsp::EventKind::Nak:
                if (!noAck_ && !lastSent_.empty() && !SendRaw(lastSent_)) return false;
                break;
            case rsp::EventKind::BadPacket:
                if (!noAck_ && !SendRaw(std::string(1, rsp::kNak))) return false;
                break;
            case rsp::EventKind::Packet:
                if (verbose_) std::fprintf(stderr, "-> %s\n", e.payload.substr(0, 200).c_str());
                if (!noAck_ && !SendRaw(std::string(1, rsp::kAck))) return false;
                events->push_back(std::move(e));
                break;
            case rsp::EventKind::Interrupt: events->push_back(std::move(e)); break;
        }
    }
    return true;
}

void TurnAway(tools::TcpConnection& tcp) {
    // GDB opens with a packet and shows the reply's text; the connection is
    // closed only after GDB has had time to read it. One that reads nothing
    // cannot hold the doorman past the send deadline.
    tcp.set_send_deadline_ms(kSendDeadlineMs);
    char buf[512];
    rsp::PacketDecoder decoder;
    std::vector<rsp::Event> events;
    const auto packetSeen = [&] {
        for (const rsp::Event& e : events)
            if (e.kind == rsp::EventKind::Packet) return true;
        return false;
    };
    for (int waited = 0; waited < kTurnAwayWaitMs && !packetSeen(); waited += kTurnAwayDrainMs) {
        const long n = tcp.Receive(buf, sizeof buf, kTurnAwayDrainMs);
        if (n < 0) return;
        decoder.Feed(buf, static_cast<std::size_t>(n), &events);
    }
    if (!tcp.SendAll(std::string(1, rsp::kAck) + rsp::FramePacket(kBusyReply))) return;
    // What GDB sends after it (its acknowledgement) is read, for a while at
    // most, so that the close does not reset the connection under the reply.
    for (int waited = 0; waited < kTurnAwayWaitMs && tcp.Receive(buf, sizeof buf, kTurnAwayDrainMs) > 0;
         waited += kTurnAwayDrainMs) {
    }
    tcp.Close();
}

}  // namespace gdb
