// The recording io half: the port functions of platform.h bound to a record
// and to scripted answers.
#include "platform/record/record_port.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace record {

namespace {

// Replaces the port functions with ones that log to a shared State and answer reads from per-port
// scripts. RecordPort sets up the scripts and copies the log out; TapEdges and Walk then work on
// such a copy alone, turning data port writes into clock edges and those into scans. One
// non-recursive mutex guards the State, so a method that holds it must not call another that takes
// it.
constexpr std::uint8_t kUndrivenPort = 0xFF;

struct PortScript {
    std::deque<std::uint8_t> queue;
    std::function<std::uint8_t(int)> rule;
    bool echo = false;
    // -1 means nothing written yet, which keeps a written 0x00 apart from no write at all.
    int lastWritten = -1;
    int reads = 0;
};

struct State {
    std::mutex lock;
    std::vector<Access> record;
    std::map<std::uint16_t, PortScript> ports;
    bool grant = true;
    platform::PortAccessFault fault = platform::PortAccessFault::None;
    std::string faultDevice;
};

// Never destroyed: the library's unload steps may still touch the port
// while static objects are being torn down.
State& S() {
    static State* state = new State;
    return *state;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Access& a) {
    switch (a.kind) {
        case Access::Kind::Out:
            return os << "out(0x" << std::hex << a.port << ", 0x" << int(a.value) << std::dec << ")";
        case Access::Kind::In: return os << "in(0x" << std::hex << a.port << ") = 0x" << int(a.value) << std::dec;
        case Access::Kind::Sleep: return os << "sleep(" << a.ms << " ms)";
        case Access::Kind::Arrange: return os << "arrange(0x" << std::hex << a.port << std::dec << ")";
    }
    return os;
}

// Fields are cleared one by one because the State holds the mutex locked here and can't be
// assigned as a whole.
void RecordPort::Reset() {
    std::lock_guard<std::mutex> g(S().lock);
    S().record.clear();
    S().ports.clear();
    S().grant = true;
    S().fault = platform::PortAccessFault::None;
    S().faultDevice.clear();
}

void RecordPort::ClearRecord() {
    std::lock_guard<std::mutex> g(S().lock);
    S().record.clear();
}

std::vector<Access> RecordPort::Accesses() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().record;
}

// Works on the copy that Accesses returns and takes no lock itself; holding the lock here would
// deadlock in that call.
std::vector<Access> RecordPort::PortAccesses() {
    std::vector<Access> out;
    for (const Access& a : Accesses())
        if (a.kind == Access::Kind::Out || a.kind == Access::Kind::In) out.push_back(a);
    return out;
}

std::vector<int> RecordPort::Sleeps() {
    std::vector<int> out;
    for (const Access& a : Accesses())
        if (a.kind == Access::Kind::Sleep) out.push_back(a.ms);
    return out;
}

int RecordPort::PortAccessCount() { return static_cast<int>(PortAccesses().size()); }

void RecordPort::QueueReads(std::uint16_t port, std::initializer_list<std::uint8_t> values) {
    QueueReads(port, std::vector<std::uint8_t>(values));
}

void RecordPort::QueueReads(std::uint16_t port, const std::vector<std::uint8_t>& values) {
    std::lock_guard<std::mutex> g(S().lock);
    auto& q = S().ports[port].queue;
    q.insert(q.end(), values.begin(), values.end());
}

// Echo and rule exclude each other, and the later setting wins. Queued reads stay and are still
// answered first. Bytes written before this call count too, since PortOut notes them regardless of
// echo.
void RecordPort::EchoWrites(std::uint16_t port) {
    std::lock_guard<std::mutex> g(S().lock);
    S().ports[port].echo = true;
    S().ports[port].rule = nullptr;
}

void RecordPort::Constant(std::uint16_t port, std::uint8_t value) {
    Rule(port, [value](int) { return value; });
}

// n counts from the port's first read since Reset, including reads the queue answered. With n = 2
// and one queued value, read 0 takes the queue, read 1 gives before and read 2 gives after.
void RecordPort::AfterReads(std::uint16_t port, int n, std::uint8_t before, std::uint8_t after) {
    Rule(port, [n, before, after](int i) { return i < n ? before : after; });
}

void RecordPort::Rule(std::uint16_t port, std::function<std::uint8_t(int)> rule) {
    std::lock_guard<std::mutex> g(S().lock);
    S().ports[port].echo = false;
    S().ports[port].rule = std::move(rule);
}

int RecordPort::ReadCount(std::uint16_t port) {
    std::lock_guard<std::mutex> g(S().lock);
    // Uses find so that asking about an untouched port does not create a script for it.
    auto it = S().ports.find(port);
    return it == S().ports.end() ? 0 : it->second.reads;
}

// Also clears a fault left by RefusePortAccess, so a plain refusal reports None as its fault.
void RecordPort::GrantPortAccess(bool grant) {
    std::lock_guard<std::mutex> g(S().lock);
    S().grant = grant;
    S().fault = platform::PortAccessFault::None;
    S().faultDevice.clear();
}

void RecordPort::RefusePortAccess(platform::PortAccessFault fault, const std::string& device) {
    std::lock_guard<std::mutex> g(S().lock);
    S().grant = false;
    S().fault = fault;
    S().faultDevice = device;
}

// TMS and TDI are taken from the very write that raises TCK. With tck 1, tms 2 and tdi 4, the
// writes 0x02, 0x03, 0x07, 0x00 give one edge, tms 1 and tdi 0; the 0x07 comes while TCK is
// already high.
std::vector<TapEdge> RecordPort::TapEdges(const std::vector<Access>& record, std::uint16_t dataPort, TapPins pins) {
    std::vector<TapEdge> edges;
    bool tckHigh = false;
    for (const Access& a : record) {
        if (a.kind != Access::Kind::Out || a.port != dataPort) continue;
        const bool high = (a.value & pins.tck) != 0;
        if (high && !tckHigh) edges.push_back({(a.value & pins.tms) ? 1 : 0, (a.value & pins.tdi) ? 1 : 0});
        tckHigh = high;
    }
    return edges;
}

std::vector<int> RecordPort::TmsBits(const std::vector<TapEdge>& edges) {
    std::vector<int> bits;
    for (const TapEdge& e : edges) bits.push_back(e.tms);
    return bits;
}

std::vector<int> RecordPort::TdiBits(const std::vector<TapEdge>& edges) {
    std::vector<int> bits;
    for (const TapEdge& e : edges) bits.push_back(e.tdi);
    return bits;
}

// Each edge is judged by the state it finds the TAP in, and only then moves it on. From
// Run-Test/Idle, TMS 1,0,0,0,1,1,0 gives one idle clock before, then one updated data scan of two
// bits.
TapWalk RecordPort::Walk(const std::vector<TapEdge>& edges, TapState start) {
    using T = TapState;
    TapWalk walk;
    TapState state = start;
    for (const TapEdge& e : edges) {
        if (state == T::RunTestIdle) {
            if (walk.scans.empty())
                ++walk.idleClocksBefore;
            else
                ++walk.scans.back().idleClocks;
        }
        // A scan begins at Capture, so coming back to Shift by way of Pause adds bits to the same
        // scan.
        if (state == T::CaptureDr || state == T::CaptureIr) walk.scans.push_back({state == T::CaptureIr, {}});
        // The edge that leaves Shift with TMS high still carries a bit, the last one. Bits seen
        // before any Capture, as when start is a Shift state, belong to no scan and are skipped.
        if ((state == T::ShiftDr || state == T::ShiftIr) && !walk.scans.empty()) walk.scans.back().tdi.push_back(e.tdi);
        const TapState next = NextTapState(state, e.tms);
        if ((next == T::UpdateDr || next == T::UpdateIr) && !walk.scans.empty()) walk.scans.back().updated = true;
        // Only the entry counts: further TMS high edges in Test-Logic-Reset, or starting there,
        // add nothing.
        if (next == T::TestLogicReset && state != T::TestLogicReset) ++walk.resets;
        state = next;
    }
    walk.end = state;
    return walk;
}

}  // namespace record

// ---- the io half of the platform seam ---------------------------------------

namespace platform {

using record::Access;
using record::S;

// The recorded port behaves like the real one: on the NT family the grant
// is the device open.
bool PortAccessNeedsDevice() { return IsNtFamily(); }

bool ArrangePortAccess(std::uint16_t base) {
    std::lock_guard<std::mutex> g(S().lock);
    S().record.push_back(Access::Arrange(base));
    return S().grant;
}

// device points into the State's string and is good only until the next Reset, GrantPortAccess or
// RefusePortAccess.
PortAccessFault LastPortAccessFault(const char** device) {
    std::lock_guard<std::mutex> g(S().lock);
    *device = S().faultDevice.c_str();
    return S().grant ? PortAccessFault::None : S().fault;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    std::lock_guard<std::mutex> g(S().lock);
    S().record.push_back(Access::Write(port, value));
    S().ports[port].lastWritten = value;
}

std::uint8_t PortIn(std::uint16_t port) {
    std::lock_guard<std::mutex> g(S().lock);
    record::PortScript& p = S().ports[port];
    // The index advances on queued reads too, so a rule sees the port's true read number.
    const int index = p.reads++;
    std::uint8_t value = record::kUndrivenPort;
    if (!p.queue.empty()) {
        value = p.queue.front();
        p.queue.pop_front();
    } else if (p.rule) {
        // The rule runs with the lock held; a call from it into RecordPort would deadlock.
        value = p.rule(index);
    } else if (p.echo && p.lastWritten >= 0) {
        value = static_cast<std::uint8_t>(p.lastWritten);
    }
    S().record.push_back(Access::Read(port, value));
    return value;
}

// Does not wait; the requested time is only logged, in order with the port accesses.
void SleepMs(int ms) {
    std::lock_guard<std::mutex> g(S().lock);
    S().record.push_back(Access::Sleep(ms));
}

// The record outlives the library's unload steps, so tests can read what
// they wrote.
bool PortQuiesce() { return true; }
void PortShutdown() {}

}  // namespace platform
