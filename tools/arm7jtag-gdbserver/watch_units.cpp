// The bridge's use of the two EmbeddedICE units beyond GDB's one hardware
// breakpoint: a data watchpoint (Z2, Z3, Z4), a second hardware breakpoint
// (Z1 on unit 1), the units a single step borrows, and what a watchpoint
// stop tells GDB.
//
// Unit 0 serves Z1 first; unit 1 serves every software breakpoint (the
// pattern matcher), so it is free for a watchpoint, a second Z1 or the catch
// of a vector in ROM only while no software breakpoint is in memory; a
// software breakpoint moves what unit 1 holds to unit 0 when that is free. A watchpoint goes on unit 1 when that
// is free, else on unit 0 when no hardware breakpoint holds it; otherwise it
// is refused and GDB says it cannot insert it.
//
// The unit stops the core after the access instruction has completed. GDB
// on ARM expects a watchpoint to stop before the access and steps over it
// itself, so the bridge shows GDB the PC of the access (when the instruction
// before the stop is a load or store that did not write the PC) and answers
// the step that follows without running the core: GDB then reads the value
// the access left and prints exactly the old and new values at the access.
// A read or access watchpoint compares a block widened to a power of two;
// an access that missed the watched bytes is decoded and the core runs on.
#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/common/data_access.h"
#include "tools/common/unit_client.h"

namespace gdb {

using tools::Status;

namespace {

tools::WatchKind KindOf(WatchType type) {
    switch (type) {
        case WatchType::Read: return tools::WatchKind::Read;
        case WatchType::Access: return tools::WatchKind::Access;
        case WatchType::Write: break;
    }
    return tools::WatchKind::Write;
}

const char* ReplyName(WatchType type) {
    switch (type) {
        case WatchType::Read: return "rwatch";
        case WatchType::Access: return "awatch";
        case WatchType::Write: break;
    }
    return "watch";
}

std::string Hex(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

}  // namespace

bool GdbTarget::Unit0Free() const { return !breaks_.Hardware() && !(watch_ && watch_->unit == 0); }

bool GdbTarget::Unit1Free() const {
    return !breaks_.HasAnySoftware() && !Unit1Break() && !(watch_ && watch_->unit == 1);
}

GdbTarget::Catching* GdbTarget::Unit1Catch() {
    for (Catching& c : catches_)
        if (c.how == CatchHow::Unit1) return &c;
    return nullptr;
}

std::optional<std::uint32_t> GdbTarget::Unit1Break() const {
    if (secondHardware_) return secondHardware_;
    for (const Catching& c : catches_)
        if (c.how == CatchHow::Unit1) return c.vector.address;
    return std::nullopt;
}

Status GdbTarget::FreeUnit1ForPatterns() {
    const bool watchOn1 = watch_ && watch_->unit == 1;
    if (!watchOn1 && !Unit1Break()) return Status::Ok();
    if (!Unit0Free()) return Status::Fail("watchpoint unit 1 serves a watchpoint or a hardware breakpoint");
    Status s = tools::ClearUnit(client_, 1);
    if (!s) return s;
    if (watchOn1) {
        watch_->unit = 0;
        return tools::SetWatchpoint(client_, 0, watch_->address, watch_->length, KindOf(watch_->type));
    }
    const std::uint32_t address = *Unit1Break();
    // The breakpoint moves to unit 0 as the book's hardware breakpoint; a
    // catch moved there is a unit-0 catch from now on.
    if (Catching* c = Unit1Catch()) {
        c->how = CatchHow::Unit0;
        if (suspended_ && suspended_->vector.address == address) suspended_->how = CatchHow::Unit0;
    } else {
        secondHardware_.reset();
    }
    return breaks_.SetHardware(address);
}

Status GdbTarget::InsertWatch(WatchType type, std::uint32_t address, std::uint32_t length) {
    if (watch_) {
        if (watch_->type == type && watch_->address == address && watch_->length == length) return Status::Ok();
        return Status::Fail("one watchpoint at a time");
    }
    if (length == 0) return Status::Fail("watchpoint of no bytes");
    const int unit = Unit1Free() ? 1 : Unit0Free() ? 0 : -1;
    if (unit < 0) return Status::Fail("both watchpoint units are in use");
    Status s = tools::SetWatchpoint(client_, unit, address, length, KindOf(type));
    if (s) watch_ = Watch{type, address, length, unit};
    return s;
}

Status GdbTarget::RemoveWatch(WatchType type, std::uint32_t address, std::uint32_t length) {
    if (!watch_ || watch_->type != type || watch_->address != address || watch_->length != length) return Status::Ok();
    const int unit = watch_->unit;
    watch_.reset();
    return tools::ClearUnit(client_, unit);
}

Status GdbTarget::StartStepOn(std::uint32_t address, bool thumb) {
    stepOnUnit1_ = false;
    stepPattern_.reset();
    if (!(watch_ && watch_->unit == 0)) return client_.SetHardwareBreak(address);
    if (!breaks_.HasAnySoftware() && !(watch_ && watch_->unit == 1)) {
        // A second hardware breakpoint or a catch on unit 1 gives way: the
        // step stops after one instruction anyway.
        stepOnUnit1_ = true;
        if (Unit1Break()) {
            if (Status s = tools::ClearUnit(client_, 1); !s) return s;
        }
        return tools::SetUnitBreak(client_, address);
    }
    // Unit 1 matches the pattern wherever it is: one at the next instruction.
    if (breaks_.HasSoftware(address)) return Status::Ok();
    Status s = breaks_.SetSoftware(address, thumb ? tools::BreakForm::ThumbPattern : tools::BreakForm::ArmPattern);
    if (s) stepPattern_ = address;
    return s;
}

Status GdbTarget::FinishStepUnits() {
    if (stepPattern_) {
        const std::uint32_t address = *stepPattern_;
        stepPattern_.reset();
        return breaks_.ClearSoftware(address);
    }
    if (stepOnUnit1_) {
        stepOnUnit1_ = false;
        Status s = tools::ClearUnit(client_, 1);
        // A catch lifted for this step is put back by RestoreSuspendedCatch.
        const bool lifted = suspended_ && suspended_->how == CatchHow::Unit1;
        if (s && Unit1Break() && !lifted) s = tools::SetUnitBreak(client_, *Unit1Break());
        return s;
    }
    return breaks_.RestoreHardware();
}

Status GdbTarget::AfterStop(bool* runOn) {
    *runOn = false;
    stopReply_ = "S05";
    if (!catches_.empty() && !stepping_) {
        CoreRegisters r{};
        if (Status s = Registers(&r); !s) return s;
        for (const Catching& c : catches_) {
            if (c.vector.address != r[15]) continue;
            char reply[8];
            std::snprintf(reply, sizeof reply, "S%02x", static_cast<unsigned>(c.vector.signal));
            stopReply_ = reply;
            return Status::Ok();
        }
    }
    if (!watch_ || tools::QueryStopReason(client_) != tools::StopReason::Watchpoint) return Status::Ok();
    CoreRegisters r{};
    Status s = Registers(&r);
    if (!s) return s;
    const bool thumb = (r[kCoreCpsr] & arm::kPsrThumb) != 0;
    const std::uint32_t width = thumb ? 2 : 4;
    const std::uint32_t pc = r[15];
    const std::uint32_t at = pc - width;  // the instruction before the stop
    std::uint32_t word = 0;
    const bool read = words_.Instruction(at, thumb, &word).ok();
    std::array<std::uint32_t, 16> after{};
    for (std::size_t i = 0; i < after.size(); ++i) after[i] = r[i];
    const tools::DataAccess access = read ? tools::DecodeDataAccess(word, thumb, after) : tools::DataAccess{};
    std::uint32_t reported = watch_->address;
    if (access.loadStore && access.known) {
        const std::uint64_t first = access.address, end = first + access.size;
        const std::uint64_t wfirst = watch_->address, wend = wfirst + watch_->length;
        const bool hits = first < wend && wfirst < end;
        // A write watchpoint is GDB's to judge: it compares the value.
        if (!hits && watch_->type != WatchType::Write && !stepping_) {
            *runOn = true;
            return Status::Ok();
        }
        if (hits) reported = static_cast<std::uint32_t>(std::max(first, wfirst));
    }
    if (access.loadStore && !access.writesPc) shownPc_ = at;
    stopReply_ = std::string("T05") + ReplyName(watch_->type) + ":" + Hex(reported) + ";";
    return Status::Ok();
}

Status GdbTarget::ReapplyUnits() {
    Status s;
    if (watch_) s = tools::SetWatchpoint(client_, watch_->unit, watch_->address, watch_->length, KindOf(watch_->type));
    if (s && Unit1Break()) s = tools::SetUnitBreak(client_, *Unit1Break());
    return s;
}

Status GdbTarget::ResetHalt(std::string* text) {
    regs_.reset();
    shownPc_.reset();
    if (running_) {
        if (Status s = StopSession(); !s) return s;
    }
    running_ = false;
    stepping_ = false;
    Status s = tools::ResetHalt(client_, text);
    // The hardware breakpoint stays in unit 0; the leases were not touched.
    return s;
}

}  // namespace gdb
