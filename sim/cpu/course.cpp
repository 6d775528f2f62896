// The core's course: its state without the counters, for the board's skip
// over running that repeats itself, and the counters of repeated stretches.
#include "sim/cpu/arm7tdmi.h"

namespace sim {
namespace {

// A fetch serial as its distance from the newest fetch, plus one (0 stays
// "none").
std::uint64_t Relative(std::uint64_t serial, std::uint64_t newest) { return serial == 0 ? 0 : newest - serial + 1; }

}  // namespace

void Arm7tdmi::TakeCourse(Course& c) const {
    c.r = r_;
    c.userHigh = userHigh_;
    c.fiqHigh = fiqHigh_;
    c.bankedSpLr = bankedSpLr_;
    c.spsr = spsr_;
    c.cpsr = cpsr_;
    c.irq = irq_;
    c.fiq = fiq_;
    c.dbgrq = dbgrq_;
    c.bigEndian = bigEndian_;
    // The four slots by their part (execute, decode, fetch latch, current),
    // not by where they sit: the parts pass the slots round, so the same
    // pipeline may sit in another order after a stretch. Only the serials of
    // instructions in the pipeline take part; an empty slot keeps the serial
    // of whatever it held last, which no rule reads.
    // (Parts that share a slot keep the slots where they sit.)
    std::uint8_t parts[4] = {execIdx_, decodeIdx_, latchIdx_, currentIdx_};
    const unsigned held = (1u << parts[0]) | (1u << parts[1]) | (1u << parts[2]) | (1u << parts[3]);
    if (held != 0xFu)
        for (std::uint8_t k = 0; k < 4; ++k) parts[k] = k;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::uint8_t i = parts[k];
        c.slots[k] = slots_[i];
        c.slots[k].serial = SerialInUse(i) ? Relative(slots_[i].serial, fetchSerial_) : 0;
    }
    auto part = [&](std::uint8_t idx) {
        for (std::uint8_t k = 0; k < 4; ++k)
            if (parts[k] == idx) return k;
        return idx;
    };
    c.execIdx = part(execIdx_);
    c.decodeIdx = part(decodeIdx_);
    c.latchIdx = part(latchIdx_);
    c.currentIdx = part(currentIdx_);
    c.fetchAddr = fetchAddr_;
    c.lastWasData = lastWasData_;
    c.fetchTemplate = fetchTemplate_;
    c.fetchKey = fetchKey_;
    c.flushed = flushed_;
    // Steps past the plan's length are never read: they compare as empty.
    for (unsigned i = 0; i < plan_.size(); ++i) c.plan[i] = i < planLen_ ? plan_[i] : Step{};
    c.planLen = planLen_;
    c.planPos = planPos_;
    c.finish = finish_;
    c.finishUsed = finishUsed_;
    c.dataAborted = dataAborted_;
    c.instructionPlan = instructionPlan_;
    c.exceptionPlan = exceptionPlan_;
    c.lastData = lastData_;
    c.boundary = boundary_;
    c.state = state_;
    c.entryReason = entryReason_;
    c.completedSinceStep = completedSinceStep_;
}

bool Arm7tdmi::SameCourse(const Course& c) const {
    // The cheap differences first: most boundaries differ in the PC.
    if (Current().addr != c.slots[c.currentIdx].addr || r_ != c.r || cpsr_ != c.cpsr) return false;
    Course now;
    TakeCourse(now);
    return now == c;
}

Arm7tdmi::Counters Arm7tdmi::CountersNow() const { return {cycles_, instructions_, exceptions_, fetchSerial_}; }

void Arm7tdmi::RepeatStretch(const Counters& start, std::uint64_t times) {
    cycles_ += (cycles_ - start.cycles) * times;
    instructions_ += (instructions_ - start.instructions) * times;
    exceptions_ += (exceptions_ - start.exceptions) * times;
    const std::uint64_t shift = (fetchSerial_ - start.fetches) * times;
    fetchSerial_ += shift;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (SerialInUse(i)) slots_[i].serial += shift;
}

namespace {

// The addresses a stretch of straight-line code moves: the pipeline's slots,
// the next fetch and the bus cycles of the plan under way (prefetches and
// internal cycles drive the fetch address).
template <typename Slots, typename Plan>
void MoveAddresses(Slots& slots, std::uint32_t& fetchAddr, Plan& plan, unsigned planLen, std::uint32_t distance) {
    for (auto& s : slots) s.addr += distance;
    fetchAddr += distance;
    for (unsigned i = 0; i < planLen; ++i) plan[i].bus.address += distance;
}

}  // namespace

bool Arm7tdmi::SameCourseMoved(const Course& c, std::uint32_t distance) const {
    Course moved = c;
    MoveAddresses(moved.slots, moved.fetchAddr, moved.plan, moved.planLen, distance);
    Course now;
    TakeCourse(now);
    return now == moved;
}

void Arm7tdmi::SlideStretch(const Counters& start, std::uint64_t times, std::uint32_t distance) {
    RepeatStretch(start, times);
    MoveAddresses(slots_, fetchAddr_, plan_, planLen_, static_cast<std::uint32_t>(std::uint64_t{distance} * times));
}

bool Arm7tdmi::SerialInUse(std::size_t slot) const {
    return slots_[slot].valid || (slot == currentIdx_ && instructionPlan_);
}

}  // namespace sim
