// GDB remote serial protocol framing, apart from what the packets mean, and
// one GDB's connection that carries the frames.
//
// On the wire a packet is $payload#cc: cc the modulo-256 sum of the payload
// bytes in two hex digits. Inside the payload '}' escapes the next byte
// (XOR 0x20) and "x*n" repeats x another n - 29 times. Between packets GDB
// sends '+' and '-' to acknowledge (until no-ack mode) and the byte 0x03 to
// interrupt the running target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/tcp.h"

namespace rsp {

constexpr char kPacketStart = '$';
constexpr char kChecksumMark = '#';
constexpr char kEscape = '}';
constexpr char kRunLength = '*';
constexpr char kAck = '+';
constexpr char kNak = '-';
constexpr char kInterrupt = 0x03;
constexpr std::uint8_t kEscapeXor = 0x20;
constexpr int kRunLengthBias = 29;

// The largest packet body we take; a longer one is dropped and refused, so a
// peer cannot make us grow without bound.
constexpr std::size_t kMaxPacketBytes = 1 << 17;

enum class EventKind {
    Packet,     // payload holds the decoded body
    Interrupt,  // the 0x03 byte
    Ack,        // '+'
    Nak,        // '-'
    BadPacket,  // checksum wrong or body too long: answer '-'
};

struct Event {
    EventKind kind;
    std::string payload;
};

// Turns bytes, in whatever pieces they arrive, into events.
class PacketDecoder {
public:
    void Feed(const char* data, std::size_t n, std::vector<Event>* events);
    void Reset();

private:
    enum class State { Idle, Body, Checksum1, Checksum2 };
    State state_ = State::Idle;
    std::string body_;
    std::uint8_t sum_ = 0;
    int high_ = 0;
    bool overflow_ = false;
};

std::uint8_t Checksum(std::string_view bytes);

// Undoes escapes and run-length encoding of a packet body.
std::string DecodeBody(std::string_view body);

// A whole packet ready to send. Text replies are run-length encoded; binary
// replies (memory, qXfer data) are escaped instead.
std::string FramePacket(std::string_view payload, bool binary = false);

std::string ToHex(const std::uint8_t* bytes, std::size_t n);
std::string ToHex(std::string_view text);
// False (and *bytes unspecified) unless hex is an even count of hex digits.
bool FromHex(std::string_view hex, std::vector<std::uint8_t>* bytes);

}  // namespace rsp

namespace gdb {

// How long a reply may wait for GDB to read: a GDB that reads nothing for
// this long is dropped as one that has gone, so it cannot pin the bridge.
inline constexpr int kSendDeadlineMs = 10000;

// One connection's framing state: acknowledgements, no-ack mode, resends.
class Connection {
public:
    explicit Connection(tools::TcpConnection tcp, bool verbose) : tcp_(std::move(tcp)), verbose_(verbose) {
        tcp_.set_send_deadline_ms(kSendDeadlineMs);
    }
    bool Send(const std::string& payload, bool binary = false);
    // Waits up to timeoutMs for input; false when the peer has gone.
    bool Read(int timeoutMs, std::vector<rsp::Event>* events);
    // True when GDB has sent Ctrl-C (or has gone) since the last Read: a
    // long request gives up. Packets that came meanwhile wait for Read.
    bool InterruptRequested();
    void set_no_ack(bool on) { noAck_ = on; }
    void Close() { tcp_.Close(); }

private:
    // Sends within the deadline; false, and the peer counted as gone, else.
    bool SendRaw(const std::string& bytes);
    // Acknowledges and decodes what arrived; false when the peer has gone.
    bool Take(const char* data, std::size_t size, std::vector<rsp::Event>* events);

    tools::TcpConnection tcp_;
    rsp::PacketDecoder decoder_;
    std::vector<rsp::Event> early_;  // read while a request ran
    bool gone_ = false;
    std::string lastSent_;
    bool noAck_ = false;
    bool verbose_;
};

// Tells a GDB that connects while another is served that the server is
// busy (it shows the text), then closes its connection.
void TurnAway(tools::TcpConnection& tcp);

}  // namespace gdb
