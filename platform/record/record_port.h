// A recording io half for tests: every PortOut, PortIn, SleepMs and
// ArrangePortAccess the driver makes is kept in order, reads are answered
// from scripts, and sleeps return at once. Link a7_io_record instead of a
// real or simulated port to check exact port sequences.
//
//   RecordPort::Reset();
//   RecordPort::EchoWrites(0x378);                 // data register reads back
//   RecordPort::QueueReads(0x379, {0x00, 0x80});  // then the status rule
//   ... run driver code ...
//   EXPECT_EQ(RecordPort::Accesses(), expected);
//
// Tests are expected to reset it at the start of each case. Calls are
// serialised internally, so a driver thread may use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/jtag/tap_state.h"

namespace record {

struct Access {
    enum class Kind : std::uint8_t { Out, In, Sleep, Arrange };
    Kind kind;
    std::uint16_t port;  // Out, In, Arrange (the base asked for)
    std::uint8_t value;  // Out: byte written; In: byte answered
    int ms;              // Sleep

    static Access Write(std::uint16_t port, std::uint8_t value) { return {Kind::Out, port, value, 0}; }
    static Access Read(std::uint16_t port, std::uint8_t value) { return {Kind::In, port, value, 0}; }
    static Access Sleep(int ms) { return {Kind::Sleep, 0, 0, ms}; }
    static Access Arrange(std::uint16_t base) { return {Kind::Arrange, base, 0, 0}; }

    bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Access& a);

// Bits a TAP sees on one rising TCK edge.
struct TapEdge {
    int tms;
    int tdi;
    bool operator==(const TapEdge&) const = default;
};

// Which data-register bits carry the TAP signals, so that the decoder knows
// nothing of one particular cable.
struct TapPins {
    std::uint8_t tck;
    std::uint8_t tms;
    std::uint8_t tdi;
};

// The TAP controller's states and transitions, as the simulated TAP has
// them: the walker follows the same IEEE 1149.1 table.
using sim::NextTapState;
using sim::TapState;

// One instruction or data scan as a TAP saw it: the TDI bits taken in its
// Shift state (bit 0 first), and how it ended.
struct TapScan {
    bool ir;               // instruction register scan
    std::vector<int> tdi;  // shifted bits, first on the wire first
    bool updated = false;  // passed through Update-IR/Update-DR
    int idleClocks = 0;    // rising edges that found the TAP in Run-Test/Idle after it
    bool operator==(const TapScan&) const = default;
};

// The TAP's walk through a run of edges from a known state.
struct TapWalk {
    std::vector<TapScan> scans;
    int resets = 0;            // entries into Test-Logic-Reset
    int idleClocksBefore = 0;  // edges in Run-Test/Idle before the first scan
    TapState end = TapState::TestLogicReset;
};

class RecordPort {
public:
    // Forgets the record and every script: reads answer 0xFF (an empty
    // port), port access is granted.
    static void Reset();
    // Forgets the record only; scripts and read counts stay.
    static void ClearRecord();

    static std::vector<Access> Accesses();
    // Only the PortOut and PortIn entries.
    static std::vector<Access> PortAccesses();
    static std::vector<int> Sleeps();
    static int PortAccessCount();

    // ---- answers to reads, per port; first the queue, then the rule ------
    static void QueueReads(std::uint16_t port, std::initializer_list<std::uint8_t> values);
    static void QueueReads(std::uint16_t port, const std::vector<std::uint8_t>& values);
    // Reads answer the last byte written to the same port (0xFF before any).
    static void EchoWrites(std::uint16_t port);
    static void Constant(std::uint16_t port, std::uint8_t value);
    // The first n reads answer before, all later ones after.
    static void AfterReads(std::uint16_t port, int n, std::uint8_t before, std::uint8_t after);
    // Any rule: called with the 0-based number of this read of the port
    // (counted since Reset). It runs under the recorder's lock and must not
    // call RecordPort itself.
    static void Rule(std::uint16_t port, std::function<std::uint8_t(int readIndex)> rule);
    // Reads of port made so far (since Reset).
    static int ReadCount(std::uint16_t port);

    // ArrangePortAccess answers grant (and is recorded either way).
    static void GrantPortAccess(bool grant);
    // ArrangePortAccess refuses, and LastPortAccessFault tells fault and
    // device (what the native half says of a ppdev device it could not use).
    static void RefusePortAccess(platform::PortAccessFault fault, const std::string& device);

    // ---- TAP decoding --------------------------------------------------------
    // The TMS/TDI bits on every rising TCK edge among the writes to dataPort,
    // TCK taken as low before the first write.
    static std::vector<TapEdge> TapEdges(const std::vector<Access>& record, std::uint16_t dataPort, TapPins pins);
    static std::vector<int> TmsBits(const std::vector<TapEdge>& edges);
    static std::vector<int> TdiBits(const std::vector<TapEdge>& edges);
    // Follows the sixteen-state machine over edges from start.
    static TapWalk Walk(const std::vector<TapEdge>& edges, TapState start);
};

}  // namespace record
