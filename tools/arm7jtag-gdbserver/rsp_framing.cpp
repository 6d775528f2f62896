#include "tools/arm7jtag-gdbserver/rsp_framing.h"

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
