// The session's use of the two EmbeddedICE units beyond the one hardware
// breakpoint: a data watchpoint, unit 1 as a second hardware breakpoint,
// halt in place and reset-halt, and what a watchpoint stop printed.
#include "base/byte_order.h"
#include "base/numbers.h"
#include "tools/arm7jtag/format.h"
#include "tools/arm7jtag/session.h"
#include "tools/common/data_access.h"
#include "tools/common/next_pc.h"
#include "tools/common/target_memory.h"
#include "tools/common/target_words.h"

namespace cli {

using tools::Status;

namespace {

const char* KindName(tools::WatchKind kind) {
    switch (kind) {
        case tools::WatchKind::Read: return "read";
        case tools::WatchKind::Access: return "access";
        case tools::WatchKind::Write: break;
    }
    return "write";
}

}  // namespace

Status Session::Watch(std::uint32_t address, std::uint32_t length, tools::WatchKind kind) {
    if (watch_) return Status::Fail("watch: one watchpoint at a time (clear " + base::Hex32(watch_->address) + ")");
    const bool unit1Free = !breaks_.HasAnySoftware() && !secondHardware_;
    const bool unit0Free = !breaks_.Hardware() && !OutputHoldsHardwareUnit();
    if (!unit1Free && !unit0Free)
        return Status::Fail("watch: both watchpoint units are in use (software and hardware breakpoints)");
    const int unit = unit1Free ? 1 : 0;
    std::uint32_t mask = 0;
    Status s = tools::SetWatchpoint(client_, unit, address, length, kind, &mask);
    if (!s) return Context("watch", s);
    watch_ = WatchLease{address, length, kind, unit};
    std::fprintf(out_, "watchpoint (%s) at %s, %u byte%s (unit %d compares %s..%s)\n", KindName(kind),
                 base::Hex32(address).c_str(), length, length == 1 ? "" : "s", unit,
                 base::Hex32(address & ~mask).c_str(), base::Hex32((address & ~mask) | mask).c_str());
    return s;
}

Status Session::SecondHardwareBreak(std::uint32_t address) {
    if (secondHardware_ == address) return Status::Ok();
    if (secondHardware_ || breaks_.HasAnySoftware() || (watch_ && watch_->unit == 1))
        return Status::Fail(
            "break: both watchpoint units are in use (a second hardware breakpoint needs unit 1, "
            "free only while no software breakpoint is set)");
    Status s = tools::SetUnitBreak(client_, address);
    if (!s) return Context("break", s);
    secondHardware_ = address;
    std::fprintf(out_, "hardware breakpoint at %s (unit 1)\n", base::Hex32(address).c_str());
    return s;
}

Status Session::ClearUnitAt(std::uint32_t address, bool* handled) {
    *handled = true;
    if (secondHardware_ == address) {
        Status s = tools::ClearUnit(client_, 1);
        if (!s) return Context("clear", s);
        secondHardware_.reset();
        std::fprintf(out_, "hardware breakpoint at %s cleared\n", base::Hex32(address).c_str());
        return s;
    }
    if (watch_ && watch_->address == address) {
        Status s = tools::ClearUnit(client_, watch_->unit);
        if (!s) return Context("clear", s);
        watch_.reset();
        std::fprintf(out_, "watchpoint at %s cleared\n", base::Hex32(address).c_str());
        return s;
    }
    *handled = false;
    return Status::Ok();
}

Status Session::HaltInPlace(bool bigEndian) {
    std::uint32_t pc = 0;
    Status s = tools::HaltInPlace(client_, bigEndian, &pc);
    if (!s) return Context("attach", s);
    std::fprintf(out_, "attached (%s-endian target), halted in place at %s, status %s\n", bigEndian ? "big" : "little",
                 base::Hex32(pc).c_str(), DescribeStatus(client_.GetStatus().word).c_str());
    return s;
}

Status Session::ResetHalt() {
    std::string text;
    Status s = tools::ResetHalt(client_, &text);
    if (!s) return Context("reset", s);
    std::fprintf(out_, "reset: %s", text.c_str());
    return s;
}

// The core stops after the accessing instruction; the one before the PC is
// decoded for the address and the size it used.
void Session::ReportWatchStop(std::uint32_t pc) {
    if (!watch_ || tools::QueryStopReason(client_) != tools::StopReason::Watchpoint) return;
    std::vector<std::uint32_t> regs;
    tools::CpuState cpu;
    if (!client_.ReadBank("usr", &regs) || !tools::CpuStateOfBank(regs, &cpu)) return;
    const bool thumb = (cpu.cpsr & arm::kPsrThumb) != 0;
    const std::uint32_t at = pc - (thumb ? 2 : 4);
    std::uint32_t word = 0;
    if (!tools::TargetWords(client_).Instruction(at, thumb, &word)) return;
    const tools::DataAccess a = tools::DecodeDataAccess(word, thumb, cpu.r);
    std::uint32_t address = watch_->address, size = std::min<std::uint32_t>(watch_->length, 4);
    if (a.loadStore && a.known && a.size <= 4) {
        address = a.address;
        size = a.size;
    }
    std::vector<std::uint8_t> value;
    if (!tools::ReadTarget(client_, address, size, &value)) return;
    const std::uint32_t v = base::LoadTarget(value.data(), value.size(), client_.big_endian());
    const char* what = a.loadStore ? (a.write && a.read ? "swap" : a.write ? "write" : "read") : "access";
    char digits[16];
    std::snprintf(digits, sizeof digits, thumb ? "0x%04x" : "0x%08x", word);
    std::fprintf(out_, "watchpoint: %s at %s by %s at %s, value %s\n", what, base::Hex32(address).c_str(), digits,
                 base::Hex32(at).c_str(), base::Hex32(v).c_str());
}

Status Session::Catch(const std::vector<tools::CaughtVector>& vectors) {
    for (const tools::CaughtVector& v : vectors) {
        if (tools::VectorAt(catches_, v.address) != nullptr) continue;
        if (OutputHoldsHardwareUnit() || (output_ != nullptr && v.kind == tools::VectorKind::Swi))
            return Status::Fail("catch: semihosting serves the SWI vector");
        bool ram = false;
        Status s = tools::PlaceVectorPattern(client_, breaks_, v.address, &ram);
        if (!s) return Context("catch", s);
        const char* how = "pattern";
        if (!ram) {
            if (!breaks_.Hardware() && !Unit0HoldsWatch()) {
                s = breaks_.SetHardware(v.address);
                how = "unit 0";
            } else {
                s = SecondHardwareBreak(v.address);
                how = "unit 1";
            }
            if (!s)
                return Status::Fail("catch: the vector at " + base::Hex32(v.address) +
                                    " is read-only and no watchpoint unit is free (" + s.message() + ")");
        }
        catches_.push_back(v);
        std::fprintf(out_, "catching the vector at %s (%s)\n", base::Hex32(v.address).c_str(), how);
    }
    return Status::Ok();
}

void Session::ReportVectorStop(std::uint32_t pc) {
    const tools::CaughtVector* v = tools::VectorAt(catches_, pc);
    if (v == nullptr) return;
    std::string text;
    if (tools::DescribeVectorStop(client_, *v, &text)) std::fprintf(out_, "%s\n", text.c_str());
}

}  // namespace cli
