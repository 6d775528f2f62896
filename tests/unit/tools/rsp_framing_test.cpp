// Packet framing of the GDB bridge on its own: what GDB puts on the wire and
// what it must get back.
#include "tools/arm7jtag-gdbserver/rsp_framing.h"

#include <gtest/gtest.h>

namespace {

using rsp::EventKind;

// Passes the text in one Feed call, by size, so zero bytes would go through too. The decoder
// belongs to the caller and keeps its state from one call to the next.
std::vector<rsp::Event> FeedAll(rsp::PacketDecoder& d, const std::string& bytes) {
    std::vector<rsp::Event> events;
    d.Feed(bytes.data(), bytes.size(), &events);
    return events;
}

// The checksum is the byte sum modulo 256 in two hex digits: 'O' 0x4f + 'K' 0x4b = 0x9a. An empty
// payload sums to 00.
TEST(RspFraming, FramesWithTheModulo256Checksum) {
    EXPECT_EQ(rsp::FramePacket("OK"), "$OK#9a");
    EXPECT_EQ(rsp::FramePacket(""), "$#00");
    EXPECT_EQ(rsp::FramePacket("S05"), "$S05#b8");
}

// A count character is the number of repeats plus 29. Six repeats would give '#' (35) and seven
// '$' (36), which would break the framing, so such runs must be written another way. Lengths up to
// 300 also pass what a single printable count can hold.
TEST(RspFraming, RunLengthEncodesLongRunsAndAvoidsHashAndDollarCounts) {
    EXPECT_EQ(rsp::FramePacket("0000000000").substr(0, 5), "$0*&#");  // ten zeros: '0' and 9 more (' '+6)
    for (int n = 1; n <= 300; ++n) {
        std::string payload = "x" + std::string(static_cast<std::size_t>(n), '0') + "y";
        std::string framed = rsp::FramePacket(payload);
        // Drops the leading '$' and the three closing characters, '#' and two checksum digits:
        // four in all.
        std::string body = framed.substr(1, framed.size() - 4);
        EXPECT_EQ(body.find('#'), std::string::npos) << n;
        EXPECT_EQ(body.find('$'), std::string::npos) << n;
        EXPECT_EQ(rsp::DecodeBody(body), payload) << n;
        // From four zeros on encoding pays: '0', '*' and a space (3 + 29 = 32) take three
        // characters instead of four.
        if (n >= 4) {
            EXPECT_LT(body.size(), payload.size()) << n;
        }
    }
}

// An escaped byte is sent as '}' and the byte XOR 0x20: '$' 0x24 becomes 0x04, '*' 0x2a becomes
// 0x0a.
TEST(RspFraming, BinaryRepliesEscapeTheFourSpecialBytes) {
    // The zero byte is appended as a char because a C string would end there.
    std::string payload = std::string("a$b#c}d*e") + '\0' + "\xff";
    std::string framed = rsp::FramePacket(payload, true);
    // The literal is split after each hex escape, as a following 'b', 'c' or 'e' would be read as
    // another hex digit.
    EXPECT_EQ(framed.substr(0, 14),
              "$a}\x04"
              "b}\x03"
              "c}]d}\x0a"
              "e");
    std::string body = framed.substr(1, framed.size() - 4);
    EXPECT_EQ(rsp::DecodeBody(body), payload);
}

// A packet may arrive in any pieces, so the decoder must keep its place between calls, even inside
// the checksum digits.
TEST(RspFraming, DecoderJoinsAPacketSplitIntoSingleBytes) {
    rsp::PacketDecoder d;
    std::uint8_t sum = rsp::Checksum("m8000,4");
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", sum);
    std::string wire = "$m8000,4#" + std::string(hex);
    std::vector<rsp::Event> events;
    for (char c : wire) d.Feed(&c, 1, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Packet);
    EXPECT_EQ(events[0].payload, "m8000,4");
}

// Events come out in wire order. The stray text between packets produces none, hence five.
TEST(RspFraming, DecoderSeparatesAcksInterruptsAndPacketsInOneChunk) {
    rsp::PacketDecoder d;
    auto events = FeedAll(d, "+" + rsp::FramePacket("g") + "-\x03" + "noise" + rsp::FramePacket("?"));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, EventKind::Ack);
    EXPECT_EQ(events[1].kind, EventKind::Packet);
    EXPECT_EQ(events[1].payload, "g");
    EXPECT_EQ(events[2].kind, EventKind::Nak);
    EXPECT_EQ(events[3].kind, EventKind::Interrupt);
    EXPECT_EQ(events[4].payload, "?");
}

// The sum for "g" is 0x67, not 00, and "zz" is no hex number. Each gives one BadPacket, and the
// good packet between them still arrives.
TEST(RspFraming, DecoderRefusesABadChecksumAndCarriesOn) {
    rsp::PacketDecoder d;
    auto events = FeedAll(d, "$g#00" + rsp::FramePacket("c") + "$s#zz");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, EventKind::BadPacket);
    EXPECT_EQ(events[1].kind, EventKind::Packet);
    EXPECT_EQ(events[1].payload, "c");
    EXPECT_EQ(events[2].kind, EventKind::BadPacket);
}

TEST(RspFraming, DecoderUnescapesBinaryWriteData) {
    rsp::PacketDecoder d;
    std::string data = "X100,4:";
    data += "}\x03}\x04}]}\x0a";  // '#', '$', '}', '*'
    // The sum covers the escaped bytes as sent, not the four data bytes they stand for.
    std::uint8_t sum = rsp::Checksum(data);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", sum);
    auto events = FeedAll(d, "$" + data + "#" + hex);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "X100,4:#$}*");
}

TEST(RspFraming, DecoderExpandsRunLengthFromThePeer) {
    rsp::PacketDecoder d;
    std::string body = "M0,8:0*'";  // '0' and 10 more ('\'' is 39 = 29 + 10)
    // Here too the sum is taken over the encoded text, before the run is expanded.
    std::uint8_t sum = rsp::Checksum(body);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", sum);
    auto events = FeedAll(d, "$" + body + "#" + hex);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "M0,8:" + std::string(11, '0'));
}

// A '$' inside a packet starts a new one, and the broken-off text gives no event of its own.
TEST(RspFraming, DecoderRestartsOnADollarInsideAPacketAndBoundsItsSize) {
    rsp::PacketDecoder d;
    auto events = FeedAll(d, "$garbage" + rsp::FramePacket("?"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "?");

    // Ten bytes over the limit must yield a single BadPacket, after which the same decoder still
    // reads the next packet.
    std::string huge = "$" + std::string(rsp::kMaxPacketBytes + 10, 'a') + "#00";
    events = FeedAll(d, huge + rsp::FramePacket("g"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::BadPacket);
    EXPECT_EQ(events[1].payload, "g");
}

// Two digits make a byte, in either case, so "abc" leaves half a byte over and is refused.
TEST(RspFraming, HexConversionRefusesOddOrNonHexText) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(rsp::FromHex("00ff7A", &bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));
    EXPECT_FALSE(rsp::FromHex("abc", &bytes));
    EXPECT_FALSE(rsp::FromHex("zz", &bytes));
    EXPECT_EQ(rsp::ToHex("OK"), "4f4b");
}

}  // namespace
